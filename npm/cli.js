#!/usr/bin/env node
'use strict';
// npx zorvik-osinfo [--json]: what osinfo prints, from the package. Plain, the
// one line, a few answers, the lines on Wine, the compatibility layer, support,
// the update (by the record's "update", from the package's copy of the updates
// table) and a restart, and the 31-line report; with --json, the JSON object.
// Lines end as Windows ends them.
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

// The same line as osinfo's, its words chosen by the record's reason and the installed update.
function supportLine(support, featureUpdate, build, ubr, update) {
  if (!support) return 'Support: unknown.';
  const end = support.securityUpdatesEnd;
  const paid = support.extendedSecurityUpdatesEnd;
  if (support.state === 'ended' && update.extendedSecurityUpdates) {
    const installed = `${build}.${ubr}` + (update.state === 'listed' ? ` of ${update.released}`
      : `, newer than the table of ${update.tableDate}`);
    // Against the ESU's last day, in UTC days as the library counts them.
    if (new Date().toISOString().slice(0, 10) > paid) {
      return `Support: ended on ${end}; the Extended Security Updates that this machine ` +
             `installed (${installed}) ended on ${paid}.`;
    }
    return `Support: security updates ended ${end}; this machine installs Extended Security ` +
           `Updates (${installed}), sold until ${paid}.`;
  }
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
  if (paid) line += `; paid Extended Security Updates until ${paid}`;
  return line + '.';
}

// The installed update, in osinfo's words.
function updateLine(build, ubr, update) {
  const table = `the table of ${update.tableDate}`;
  if (update.state === 'build-not-in-table') return `Update: build ${build} is not in ${table}.`;
  const version = `${build}.${ubr}`;
  if (update.state === 'newer-than-table') return `Update: ${version} is newer than ${table}.`;
  const newer = update.newerSecurityUpdates;
  const count = newer === 0 ? 'no newer security update'
    : `${newer} newer security update${newer === 1 ? '' : 's'}`;
  if (update.state === 'not-listed') {
    return `Update: ${version} is not in ${table}; ${count} in it.`;
  }
  const what = [update.kb, update.kind === 'hotpatch' ? 'a hotpatch' : ''].filter((w) => w);
  return `Update: ${version} of ${update.released}${what.length ? ` (${what.join(', ')})` : ''}; ` +
         `${count} in ${table}.`;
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
  lines.push(wineLine(info.wine), layerLine(info.compatibilityLayer),
             supportLine(info.support, info.featureUpdate, info.build, info.ubr, info.update),
             updateLine(info.build, info.ubr, info.update), ...restartLines(info.restart), '');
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
