// The same function for ES modules: import osinfo from 'zorvik-osinfo'.
import osinfo from './index.js';

export const { json, errors, program } = osinfo;
export default osinfo;
