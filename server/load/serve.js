'use strict';
// The server side of the load script: one ordinary backend process (REST and game
// server) on a loopback port with an in-memory store and `count` players, each with a
// session. Prints one line of JSON, { port, players: [{ id, token }] }, once it listens. Timings come from
// the environment (TARQUELL_* of src/game/settings.js), set by run.js.
const { createStore } = require('../src/store');
const { loadConfig } = require('../src/config');
const { createServer } = require('../src/index');

const fs = require('fs');
const os = require('os');
const path = require('path');

const count = Math.max(2, Number(process.argv[2]) || 1000);
// A folder of its own for what the server writes beside the database (the identity key,
// the outbox): a fresh clone has no server/data, and a load run must not touch a developer's.
const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarquell-load-'));
process.on('exit', () => fs.rmSync(dataDir, { recursive: true, force: true }));
const config = loadConfig({ ...process.env, TARQUELL_SERVER_DATA: dataDir }, {});
const store = createStore({ file: ':memory:', config, seed: false });
const players = [];
store.db.transaction(() => {
  for (let i = 0; i < count; i++) {
    const u = store.createUser({ loginType: 'email', email: `load${i}@load.local`, userName: `load${i}`, coins: 1000000 });
    players.push({ id: u.id, token: `Bearer ${store.createSession(u.id)}` });
  }
})();
const { httpServer } = createServer({ store, config, log: () => {} });
httpServer.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${JSON.stringify({ port: httpServer.address().port, players })}\n`);
});
// How long the server's event loop was held up: the part of the latency that is the
// server's own, whatever the clients' processes add. Written to stderr at the end.
const { monitorEventLoopDelay, performance } = require('perf_hooks');
const delay = monitorEventLoopDelay({ resolution: 5 });
delay.enable();
const startElu = performance.eventLoopUtilization();
const startCpu = process.cpuUsage();
const report = () => {
  const elu = performance.eventLoopUtilization(startElu);
  const cpu = process.cpuUsage(startCpu);
  process.stderr.write(`server event loop: busy ${(elu.utilization * 100).toFixed(0)}%, delay p50 ${(delay.percentile(50) / 1e6).toFixed(1)} ms, p99 ${(delay.percentile(99) / 1e6).toFixed(1)} ms, max ${(delay.max / 1e6).toFixed(1)} ms; processor ${(cpu.user / 1e6).toFixed(1)} s user, ${(cpu.system / 1e6).toFixed(1)} s system\n`);
  process.exit(0);
};
process.on('SIGTERM', report);
process.on('SIGINT', report);
process.on('disconnect', () => process.exit(0));
