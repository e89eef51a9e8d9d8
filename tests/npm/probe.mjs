// probe.mjs OUT USER-DIR COMPARE-DIR [OSINFO-EXE]: run by Windows's Node under
// Wine. Asks zorvik-osinfo, installed in USER-DIR as a user installs it,
// through require and through import, and what os.release(), os.version(),
// os-name and windows-release (in COMPARE-DIR) answer beside it; given
// osinfo.exe, also times one call against os.release() and against starting
// osinfo.exe --json and parsing its output. Writes it all as JSON to OUT:
// Node's standard output to a pipe fails under Wine.
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [out, userDir, compareDir, osinfoExe] = process.argv.slice(2);
const require = createRequire(path.join(userDir, 'package.json'));
const compare = createRequire(path.join(compareDir, 'package.json'));

function attempt(question) {
  try {
    return { value: question() };
  } catch (error) {
    return { error: `${error.code || error.name}: ${error.message.split('\n')[0]}` };
  }
}

// The median of the times of rounds of runs of question, in nanoseconds per run.
function median(question, rounds, runs) {
  const times = [];
  for (let round = 0; round < rounds; ++round) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < runs; ++i) question();
    times.push(Number(process.hrtime.bigint() - start) / runs);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(rounds / 2)];
}

const osinfo = require('zorvik-osinfo');
const result = {
  arch: process.arch,
  nodeVersion: process.version,
  required: osinfo(),
  errors: osinfo.errors(),
  // esm.mjs in USER-DIR: import osinfo from 'zorvik-osinfo'.
  imported: (await import(pathToFileURL(path.join(userDir, 'esm.mjs')).href)).default(),
  osRelease: os.release(),
  osVersion: os.version(),
};
const osName = (await import(pathToFileURL(compare.resolve('os-name')).href)).default;
const windowsRelease = (await import(pathToFileURL(compare.resolve('windows-release')).href)).default;
result.osName = attempt(() => osName());
result.windowsRelease = attempt(() => windowsRelease());
if (osinfoExe) {
  osinfo();  // the addon loaded before timing
  result.timing = {
    call: median(() => osinfo(), 21, 20),
    osRelease: median(() => os.release(), 21, 20),
    osinfoExe: median(() => JSON.parse(execFileSync(osinfoExe, ['--json'])), 11, 1),
  };
}
writeFileSync(out, JSON.stringify(result, null, 2));
