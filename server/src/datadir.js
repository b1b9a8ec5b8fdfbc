'use strict';
// The data folder holds the database, the outbox (reset codes and verification links)
// and uploaded pictures: nobody but the server's own user may read it.
const fs = require('fs');
const path = require('path');

// server.log is where scripts/play.sh sends this server's output, reset codes included.
const OWN_ENTRIES = ['tarquell.sqlite', 'tarquell.sqlite-wal', 'tarquell.sqlite-shm', 'outbox.log', 'server.log', 'identity-key.pem', 'uploads'];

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

// Creates the folder owner-only. A folder that already exists is tightened only when it
// is empty or is one of ours (it holds our files); someone else's folder is left as it
// is, with a warning, and only our own files in it are tightened.
function secureDataDir(dir, log = console.log) {
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const entries = fs.readdirSync(dir);
  const ours = entries.length === 0 || entries.some((e) => OWN_ENTRIES.includes(e));
  if (ours) tighten(dir, 0o700);
  else if (fs.statSync(dir).mode & 0o077) log(`warning: the data folder ${dir} is open to other users; use a folder of its own`);
  for (const name of OWN_ENTRIES) {
    const p = path.join(dir, name);
    if (name === 'uploads') tightenTree(p);
    else tighten(p, 0o600);
  }
}

module.exports = { secureDataDir };
