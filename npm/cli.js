#!/usr/bin/env node
'use strict';
// npx zorvik-osinfo [--json]: what osinfo prints, from the package. It runs the package's own
// osinfo.exe for Node's architecture, which writes straight to this command's standard output
// and error: one formatter of osinfo's lines, osinfo's own. --help and --version are the
// package's.
const { spawnSync } = require('child_process');
const os = require('os');
const osinfo = require('./index.js');

const usage = [
  'usage: zorvik-osinfo [--json | --help | --version]',
  '  (none)     the one line, a few answers and the 31-line report',
  '  --json     one JSON object, for scripts',
  '  --help     this text (also -h and /?)',
  '  --version  the package\'s version',
  '',
].join('\n');

function write(stream, text) {
  stream.write(text.replace(/\n/g, os.EOL));
}

function main(args) {
  if (args.length === 1 && ['--help', '-h', '/?'].includes(args[0])) {
    write(process.stdout, usage);
    return 0;
  }
  if (args.length === 1 && args[0] === '--version') {
    write(process.stdout, `zorvik-osinfo ${require('./package.json').version}\n`);
    return 0;
  }
  if (args.length > 1 || (args.length === 1 && args[0] !== '--json')) {
    write(process.stderr, usage);
    return 2;
  }
  let program;
  try {
    program = osinfo.program();
  } catch (error) {
    write(process.stderr, `zorvik-osinfo: ${error.message}\n`);
    return 1;
  }
  // Its output goes to this command's own handles, not through a pipe: nothing is copied.
  const run = spawnSync(program, args, { stdio: 'inherit', windowsHide: true });
  if (run.error) {
    write(process.stderr, `zorvik-osinfo: cannot run ${program}: ${run.error.message}\n`);
    return 1;
  }
  return run.status === null ? 1 : run.status;
}

process.exitCode = main(process.argv.slice(2));
