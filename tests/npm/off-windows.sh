#!/usr/bin/env bash
# off-windows.sh USER-DIR: under this system's own Node, where the package was
# installed as on Windows: require and import work, calling throws the
# documented Error, and the command says so with status 1. Nothing crashes.
set -euo pipefail
cd "$1"
node -e "
const osinfo = require('zorvik-osinfo');
try { osinfo(); console.log('FAILED: it answered'); process.exit(1); } catch (error) {
  if (!(error instanceof Error) || error.code !== 'ZORVIK_OSINFO_NOT_WINDOWS' ||
      !/Windows only/.test(error.message)) { console.log('FAILED:', error); process.exit(1); }
  console.log('require: ' + error.code + ': ' + error.message);
}"
node --input-type=module -e "
const { default: osinfo } = await import('./esm.mjs');
try { osinfo(); process.exit(1); } catch (error) {
  if (error.code !== 'ZORVIK_OSINFO_NOT_WINDOWS') process.exit(1);
  console.log('import: ' + error.code);
}"
status=0
message=$(npx --no-install zorvik-osinfo 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] && [[ $message == *"Windows only"* ]] ||
  { echo "FAILED: npx zorvik-osinfo: status $status, $message"; exit 1; }
echo "npx zorvik-osinfo: status 1, $message"
