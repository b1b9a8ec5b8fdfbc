'use strict';
// A Redis server of the stand-in's own (Debian's redis-server) on a free loopback port,
// with a folder of its own, for the game server's workers when no TARQUELL_REDIS_URL
// names one. It keeps nothing on disk: queues and presence live only while the server
// runs. It ends with the process that started it, even one that is killed: it runs under
// a shell that waits on a pipe from this process and stops it once the pipe closes.
//
//   const redis = await startRedis({ dir })   { url, port, stop() }
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const readline = require('readline');

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

const LIFELINE = '"$0" "$@" & r=$!; read -r _; kill "$r" 2>/dev/null; wait "$r"';

async function startOnce(dir, binary) {
  const port = await freePort();
  const args = ['--port', String(port), '--bind', '127.0.0.1', '--dir', dir, '--save', '', '--appendonly', 'no',
    '--daemonize', 'no', '--protected-mode', 'yes', '--loglevel', 'warning', '--databases', '1'];
  const child = spawn('bash', ['-c', LIFELINE, binary, ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
  const lines = [];
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.stdin.end();
    await exited;
  };
  for (const stream of [child.stdout, child.stderr]) readline.createInterface({ input: stream }).on('line', (l) => lines.push(l));
  // Ready once it answers on its port.
  const deadline = Date.now() + 10000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`redis-server exited: ${lines.join(' | ')}`);
    const ok = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1');
      s.once('connect', () => { s.write('PING\r\n'); });
      s.once('data', (d) => { s.destroy(); resolve(String(d).startsWith('+PONG')); });
      s.once('error', () => resolve(false));
    });
    if (ok) return { url: `redis://127.0.0.1:${port}`, port, stop };
    if (Date.now() > deadline) {
      await stop();
      throw new Error(`redis-server did not start on port ${port}: ${lines.join(' | ')}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function startRedis({ dir, binary = process.env.TARQUELL_REDIS_SERVER || 'redis-server' } = {}) {
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  // A port taken between the probe and the start: another try on another port.
  let last;
  for (let attempt = 0; attempt < 3; attempt++) {
    try {
      return await startOnce(dir, binary);
    } catch (err) {
      last = err;
    }
  }
  throw last;
}

module.exports = { startRedis };
