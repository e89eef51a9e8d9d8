#!/usr/bin/env node
'use strict';
// npx zorvik-osinfo [--json]: what osinfo prints, from the package. Plain, the
// one line, a few answers, the lines on Wine, the compatibility layer, support,
// the update (by the package's copy of the updates table) and a restart, and the
// 31-line report; with --json, the JSON object. Lines end as Windows ends them.
const os = require('os');
const osinfo = require('./index.js');
const updates = require('./updates.json');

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

// The value of a report line "Label                  : value", or undefined.
function item(report, label) {
  const line = (report || []).find((l) => l.startsWith(label.padEnd(22) + ' : '));
  return line === undefined ? undefined : line.slice(25);
}

function wineLine(wine) {
  if (wine === null) return 'Wine: no.';
  let line = `Wine: ${wine.version}`;
  if (wine.buildId) line += ` (${wine.buildId})`;
  if (wine.hostSystem) line += `, on ${wine.hostSystem}`;
  if (wine.hostRelease) line += ` ${wine.hostRelease}`;
  return line + '.';
}

function layerLine(layer) {
  if (!layer) return 'Compatibility layer: none.';
  let line = `Compatibility layer: told ${layer.release} ${layer.version}`;
  if (layer.servicePack) line += `, ${layer.servicePack}`;
  if (layer.layers) line += ` (__COMPAT_LAYER=${layer.layers})`;
  return line + '.';
}

// The same line as osinfo's, its words chosen by the record's reason.
function supportLine(support, featureUpdate) {
  if (!support) return 'Support: unknown.';
  const end = support.securityUpdatesEnd;
  let line = 'Support: ';
  if (support.state === 'supported') {
    line += `security updates until ${end} (${support.scope})`;
  } else if (support.state === 'ended') {
    line += end ? `ended on ${end}` : 'ended, on a service pack older than osinfo\'s lifecycle table';
  } else if (support.reason === 'clock-unread') {
    line += `unknown, the clock unread; security updates until ${end} (${support.scope})`;
  } else if (support.reason === 'edition-names-no-channel') {
    line += 'unknown: the edition tells no servicing channel, and the channels\' dates of ' +
            `version ${featureUpdate} differ`;
  } else {
    line += `unknown to osinfo's lifecycle table of ${support.tableDate}`;
  }
  if (support.extendedSecurityUpdatesEnd) {
    line += `; paid Extended Security Updates until ${support.extendedSecurityUpdatesEnd}`;
  }
  return line + '.';
}

// The installed update by the package's copy of the updates table, in osinfo's words.
function updateLine(build, ubr) {
  const line = build === 26100 && ubr >= 30000 ? ' server-2025' : '';
  const rows = updates.lines[`${build}${line}`] || []; // UBR, day, KB, kind, for each update
  const table = `the table of ${updates.tableDate}`;
  if (rows.length === 0) return `Update: build ${build} is not in ${table}.`;
  const version = `${build}.${ubr}`;
  if (ubr > rows[rows.length - 4]) return `Update: ${version} is newer than ${table}.`;
  let newer = 0;
  let installed = -1;
  for (let i = 0; i < rows.length; i += 4) {
    if (rows[i] > ubr && updates.kinds[rows[i + 3]] === 'security') ++newer;
    if (rows[i] === ubr) installed = i;
  }
  const count = newer === 0 ? 'no newer security update'
    : `${newer} newer security update${newer === 1 ? '' : 's'}`;
  if (installed < 0) return `Update: ${version} is not in ${table}; ${count} in it.`;
  const day = String(rows[installed + 1]).replace(/(\d{4})(\d\d)(\d\d)/, '$1-$2-$3');
  return `Update: ${version} of ${day} (KB${rows[installed + 2]}); ${count} in ${table}.`;
}

// What waits for a restart, in osinfo's words; nothing where the question failed.
function restartLines(restart) {
  if (!restart) return [];
  const what = [['windowsUpdate', 'Windows Update'], ['servicing', 'component servicing'],
    ['fileRenames', 'files to replace']].filter(([key]) => restart[key]).map(([, words]) => words);
  if (what.length === 0) return ['Restart: none pending.'];
  const last = what.pop();
  return [`Restart: pending, for ${what.length ? what.join(', ') + ' and ' : ''}${last}.`];
}

function plain(info) {
  const lines = [info.name, ''];
  const product = item(info.report, 'Product');
  const edition = item(info.report, 'Edition');
  const build = item(info.report, 'BuildNumber');
  const servicePack = item(info.report, 'ServicePack');
  if ([product, edition, build, servicePack, info.server, info.wow64].every((v) => v !== undefined)) {
    lines.push(`This is ${product}${edition ? ' ' : ''}${edition}, build ${build}` +
               `${servicePack ? ', ' : ''}${servicePack}.`);
    lines.push(`A server: ${info.server ? 'yes' : 'no'}. ` +
               `A 32-bit program on 64-bit Windows: ${info.wow64 ? 'yes' : 'no'}.`);
  }
  lines.push(wineLine(info.wine), layerLine(info.compatibilityLayer), supportLine(info.support, info.featureUpdate),
             updateLine(info.build, info.ubr), ...restartLines(info.restart), '');
  return lines.concat(info.report || []).map((line) => line + '\n').join('');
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
  try {
    write(process.stdout, args.length === 1 ? osinfo.json() : plain(osinfo()));
    const errors = osinfo.errors();
    for (const message of errors) write(process.stderr, `zorvik-osinfo: ${message}\n`);
    return errors.length === 0 ? 0 : 1;
  } catch (error) {
    write(process.stderr, `zorvik-osinfo: ${error.message}\n`);
    return 1;
  }
}

process.exitCode = main(process.argv.slice(2));
