'use strict';
// The real server as its own process (src/index.js) on a free loopback port, over a data
// folder the test names, so that it can be stopped by a signal and started again.
const { spawn } = require('child_process');
const path = require('path');
const readline = require('readline');

const ENTRY = path.join(__dirname, '..', 'src', 'index.js');

// With TARQUELL_TEST_WORKERS above 1 the server is a cluster of that many workers, which
// starts and stops a Redis server of its own, as a deployment without TARQUELL_REDIS_URL.
function workers() {
  const n = Number(process.env.TARQUELL_TEST_WORKERS || 1);
  return n > 1 ? { TARQUELL_WORKERS: String(n), TARQUELL_REDIS_URL: '' } : { TARQUELL_WORKERS: '1' };
}

async function spawnServer({ dataDir, env = {} }) {
  const child = spawn(process.execPath, [ENTRY], {
    env: { ...process.env, HOST: '127.0.0.1', PORT: '0', TARQUELL_SERVER_DATA: dataDir, TARQUELL_HOUSE_BOTS: '0', ...workers(), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const lines = [];
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  let listening;
  const port = new Promise((resolve, reject) => {
    listening = resolve;
    const timer = setTimeout(() => reject(new Error(`server did not start:\n${lines.join('\n')}`)), 20000);
    timer.unref();
    exited.then(({ code, signal }) => reject(new Error(`server exited (${code ?? signal}) before listening:\n${lines.join('\n')}`)));
  });
  for (const stream of [child.stdout, child.stderr]) {
    readline.createInterface({ input: stream }).on('line', (l) => {
      lines.push(l);
      const m = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(l);
      if (m) listening(Number(m[1]));
    });
  }
  try {
    await port;
  } catch (err) {
    child.kill('SIGKILL');
    throw err;
  }
  const portNumber = await port;
  const base = `http://127.0.0.1:${portNumber}/`;
  return {
    child, port: portNumber, base, lines, exited,
    async kill(signal) {
      child.kill(signal);
      return exited;
    },
  };
}

// A token for one of the seeded players, by e-mail login.
async function login(base, email, password) {
  const res = await fetch(`${base}api/v1/user/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ deviceToken: '', type: 'email', language: 'en', deviceType: 'android', email, password }).toString(),
  });
  const body = await res.json();
  if (!body.success) throw new Error(`login of ${email} failed: ${body.message}`);
  return body.data.token;
}

module.exports = { spawnServer, login };
