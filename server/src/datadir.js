'use strict';
// The data folder holds the database, the outbox (reset codes and verification links)
// and uploaded pictures: nobody but the server's own user may read it.
const fs = require('fs');
const path = require('path');

// server.log is where scripts/play.sh sends this server's output, reset codes included.
const OWN_ENTRIES = ['.tarquell-data', 'tarquell.sqlite', 'tarquell.sqlite-wal', 'tarquell.sqlite-shm', 'outbox.log', 'server.log', 'identity-key.pem', 'uploads'];

function tighten(target, mode) {
  try {
    const st = fs.lstatSync(target);
    if (st.isSymbolicLink()) return;
    if ((st.mode & 0o777) !== mode) fs.chmodSync(target, mode);
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
  }
}

function tightenTree(dir) {
  let entries;
  try {
    entries = fs.readdirSync(dir, { withFileTypes: true });
  } catch (err) {
    if (err.code === 'ENOENT') return;
    throw err;
  }
  tighten(dir, 0o700);
  for (const e of entries) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) tightenTree(p);
    else if (e.isFile()) tighten(p, 0o600);
  }
}

// The file that says the stand-in made the folder; only such a folder is tightened.
const MARKER = '.tarquell-data';

// Creates the folder owner-only and marks it as made here. A folder that already exists
// is tightened only when it carries the marker or is empty (then it is marked); any other
// folder, even one holding files of the same names, is the user's and is left as the
// user set it, with a warning when others can read it. The stand-in's own files in it
// are owner-only either way.
function secureDataDir(dir, log = console.log) {
  const existed = fs.existsSync(dir);
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const marker = path.join(dir, MARKER);
  const ours = !existed || fs.existsSync(marker) || fs.readdirSync(dir).length === 0;
  if (ours) {
    if (!fs.existsSync(marker)) {
      fs.writeFileSync(marker, 'This folder was made by the Tarquell stand-in backend for its data.\n', { mode: 0o600 });
    }
    tighten(dir, 0o700);
  } else if (fs.statSync(dir).mode & 0o077) {
    log(`warning: the data folder ${dir} was not made by this server and is open to other users; it is left as it is: use a folder of its own`);
  }
  for (const name of OWN_ENTRIES) {
    const p = path.join(dir, name);
    if (name === 'uploads') tightenTree(p);
    else tighten(p, 0o600);
  }
}

module.exports = { secureDataDir, MARKER };
