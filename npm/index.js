'use strict';
// Which Windows this is, from zorvik-osinfo.dll through a small Node-API
// addon, both prebuilt for ia32 and x64 Windows and shipped in the package:
// nothing is compiled or downloaded on the user's machine. On any other
// system it installs, and calling it throws.
const path = require('path');
const updates = require('./updates.json');

let addon = null;

function failure(message, code) {
  const error = new Error(message);
  error.code = code;
  return error;
}

function load() {
  if (addon !== null) return addon;
  if (process.platform !== 'win32') {
    throw failure(`zorvik-osinfo answers on Windows only, not on ${process.platform}`,
                  'ZORVIK_OSINFO_NOT_WINDOWS');
  }
  if (process.arch !== 'ia32' && process.arch !== 'x64') {
    throw failure(`zorvik-osinfo has no build for ${process.arch} Node (ia32 and x64 only)`,
                  'ZORVIK_OSINFO_UNSUPPORTED_ARCH');
  }
  addon = require(path.join(__dirname, 'prebuilds', `win32-${process.arch}`, 'zorvik_osinfo.node'));
  return addon;
}

// "20260811" as "2026-08-11".
function day(yyyymmdd) {
  return String(yyyymmdd).replace(/(\d{4})(\d\d)(\d\d)/, '$1-$2-$3');
}

// The installed update by the package's copy of the updates table, as osinfo --json's "update":
// the same rows and rules as osinfo's own copy.
function installedUpdate(build, ubr, support) {
  const start = updates.lineStarts[build];
  const line = start && ubr >= start[0] ? ` ${start[1]}` : '';
  const rows = updates.lines[`${build}${line}`] || []; // UBR, day, KB, kind, for each update
  const update = {state: 'build-not-in-table', released: '', kb: '', kind: '',
                  newerSecurityUpdates: null, extendedSecurityUpdates: false,
                  tableDate: updates.tableDate};
  if (rows.length === 0) return update;
  const kinds = updates.kinds;
  // The day of the security fixes that the update holds: a security update's or hotpatch's own,
  // the security update's at or below the UBR for a preview or out-of-band one, the newest
  // security update's for a newer UBR.
  let fixes = 0;
  let below = 0;
  let newest = 0;
  for (let i = 0; i < rows.length; i += 4) {
    if (kinds[rows[i + 3]] !== 'security') continue;
    if (rows[i] <= ubr) below = rows[i + 1];
    newest = rows[i + 1];
  }
  if (ubr > rows[rows.length - 4]) {
    update.state = 'newer-than-table';
    update.newerSecurityUpdates = 0;
    fixes = newest;
  } else {
    let installed = -1;
    for (let i = 0; i < rows.length; i += 4) {
      if (rows[i] === ubr) installed = i;
    }
    // Only security updates are counted; a hotpatch's UBR may be below its month's security
    // update: a machine on one lacks those released after it.
    const hotpatched = installed >= 0 && kinds[rows[installed + 3]] === 'hotpatch';
    let newer = 0;
    for (let i = 0; i < rows.length; i += 4) {
      if (kinds[rows[i + 3]] !== 'security') continue;
      if (hotpatched ? rows[i + 1] > rows[installed + 1] : rows[i] > ubr) ++newer;
    }
    update.state = installed >= 0 ? 'listed' : 'not-listed';
    update.newerSecurityUpdates = newer;
    if (installed >= 0) {
      fixes = ['security', 'hotpatch'].includes(kinds[rows[installed + 3]])
        ? rows[installed + 1] : below;
      update.released = day(rows[installed + 1]);
      update.kb = rows[installed + 2] ? `KB${rows[installed + 2]}` : '';
      update.kind = kinds[rows[installed + 3]];
    }
  }
  update.extendedSecurityUpdates = fixes !== 0 && !!support &&
    support.securityUpdatesEnd !== '' && support.extendedSecurityUpdatesEnd !== '' &&
    day(fixes) > support.securityUpdatesEnd;
  return update;
}

// The object that osinfo --json prints.
function osinfo() {
  return JSON.parse(osinfo.json());
}

// That object's JSON text, as osinfo --json prints it (with "\n" line ends): the DLL's, and
// the "update" that osinfo adds last.
osinfo.json = function json() {
  const text = load().json();
  const info = JSON.parse(text);
  const update = installedUpdate(info.build, info.ubr, info.support);
  const lines = Object.entries(update)
    .map(([key, value]) => `    ${JSON.stringify(key)}: ${JSON.stringify(value)}`);
  const close = text.lastIndexOf('\n}');
  return `${text.slice(0, close)},\n  "update": {\n${lines.join(',\n')}\n  }${text.slice(close)}`;
};

// The messages of the questions that fail now (their keys are missing), or [].
osinfo.errors = function errors() {
  return load().errors().split('\n').filter((message) => message !== '');
};

module.exports = osinfo;
module.exports.default = osinfo;
