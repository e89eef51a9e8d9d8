'use strict';
// Which Windows this is, from zorvik-osinfo.dll through a small Node-API
// addon, both prebuilt for ia32 and x64 Windows and shipped in the package:
// nothing is compiled or downloaded on the user's machine. On any other
// system it installs, and calling it throws.
const path = require('path');

let addon = null;

function failure(message, code) {
  const error = new Error(message);
  error.code = code;
  return error;
}

// Throws where the package has no build for this Node.
function check() {
  if (process.platform !== 'win32') {
    throw failure(`zorvik-osinfo answers on Windows only, not on ${process.platform}`,
                  'ZORVIK_OSINFO_NOT_WINDOWS');
  }
  if (process.arch !== 'ia32' && process.arch !== 'x64') {
    throw failure(`zorvik-osinfo has no build for ${process.arch} Node (ia32 and x64 only)`,
                  'ZORVIK_OSINFO_UNSUPPORTED_ARCH');
  }
}

function load() {
  if (addon !== null) return addon;
  check();
  addon = require(path.join(__dirname, 'prebuilds', `win32-${process.arch}`, 'zorvik_osinfo.node'));
  return addon;
}

// The object that osinfo --json prints, but osinfo's "update", which comes from osinfo's own
// copy of the updates table (run osinfo.program() for it).
function osinfo() {
  return JSON.parse(load().json());
}

// That object's JSON text (with "\n" line ends).
osinfo.json = function json() {
  return load().json();
};

// The path of the package's osinfo.exe for this Node's architecture, which prints osinfo's lines.
osinfo.program = function program() {
  check();
  return path.join(__dirname, 'prebuilds', `win32-${process.arch}`, 'osinfo.exe');
};

// The messages of the questions that fail now (their keys are missing), or [].
osinfo.errors = function errors() {
  return load().errors().split('\n').filter((message) => message !== '');
};

module.exports = osinfo;
module.exports.default = osinfo;
