'use strict';
// No mail service exists here: every message for a player is appended to a file in the
// data folder and written to the server log, where a person reads the link or the code.
const fs = require('fs');
const path = require('path');

function createOutbox({ file, log = console.log }) {
  const sent = [];
  return {
    sent,
    // Extra fields (the kind, the link or code) stay in memory for tests to read.
    send({ to, subject, body, ...extra }) {
      const entry = { at: new Date().toISOString(), to, subject, body };
      sent.push({ ...entry, ...extra });
      if (sent.length > 200) sent.shift();
      log(`[outbox] to ${to}: ${subject} - ${body}`);
      try {
        // Reset codes and verification links are secrets: owner-only, whatever the umask.
        fs.mkdirSync(path.dirname(file), { recursive: true, mode: 0o700 });
        fs.appendFileSync(file, `${JSON.stringify(entry)}\n`, { mode: 0o600 });
      } catch (err) {
        log(`[outbox] could not write ${file}: ${err.message}`);
      }
      return entry;
    },
  };
}

module.exports = { createOutbox };
