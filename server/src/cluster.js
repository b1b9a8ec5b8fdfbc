'use strict';
// The stand-in as a cluster (TARQUELL_WORKERS=N, N > 1): one primary process and N
// workers behind the one port (node's cluster module hands each new connection to the
// next worker; the clients speak WebSocket only, so a connection never needs to find its
// worker again). The primary checks and recovers the data once, starts a Redis server of
// its own unless TARQUELL_REDIS_URL names one, then starts the workers; each worker
// serves REST and its share of the sockets, on the shared SQLite file (WAL), and the
// game server's workers meet through Redis (src/game/link.js).
//
// A stop (SIGTERM, SIGINT) is passed to every worker, which ends its own live matches
// with their stakes returned; then Redis stops. A worker that dies stops the rest: the
// next start settles whatever it had running, as after any crash. Killing the primary
// outright ends the workers and Redis with it.
const cluster = require('node:cluster');
const path = require('path');

const PREFIX = 'tarquell';

async function runPrimary(config, { prepareData }) {
  const { createStore } = require('./store');
  process.umask(0o077);
  require('./datadir').secureDataDir(config.dataDir);
  for (const note of config.settingNotes) console.log(note);
  const store = createStore({ file: config.databaseFile, config });
  try {
    prepareData(store);
  } catch (err) {
    console.error(`cannot start: ${err.message}`);
    store.close();
    process.exit(1);
  }
  store.close();

  let redis = null;
  let url = config.redisUrl;
  try {
    if (!url) {
      redis = await require('./redis-server').startRedis({ dir: path.join(config.dataDir, 'redis') });
      url = redis.url;
    }
    // A cluster starts with empty queues and nobody online.
    const { createClient } = require('redis');
    const client = createClient({ url });
    client.on('error', () => {});
    await client.connect();
    for await (const key of client.scanIterator({ MATCH: `${PREFIX}:*`, COUNT: 500 })) await client.del(key);
    await client.quit();
  } catch (err) {
    console.error(`cannot start: no Redis server for the workers: ${err.message}`);
    if (redis) await redis.stop();
    process.exit(1);
  }

  const workers = new Map(); // id -> cluster worker
  let stopping = false;
  let listening = 0;
  const stopAll = async (code) => {
    if (stopping) return;
    stopping = true;
    const exits = [...workers.values()].map((w) => new Promise((resolve) => {
      if (w.isDead()) return resolve();
      w.once('exit', resolve);
      w.process.kill('SIGTERM');
      // One that does not stop in time is ended; its matches are settled at the next start.
      setTimeout(() => { if (!w.isDead()) w.process.kill('SIGKILL'); }, 5000).unref();
      return undefined;
    }));
    await Promise.all(exits);
    if (redis) await redis.stop();
    process.exit(code);
  };

  cluster.setupPrimary({ exec: path.join(__dirname, 'index.js') });
  for (let i = 1; i <= config.workers; i++) {
    const id = String(i);
    const w = cluster.fork({ TARQUELL_WORKER_ID: id, TARQUELL_REDIS_URL: url, TARQUELL_REDIS_PREFIX: PREFIX });
    workers.set(id, w);
    w.on('message', (m) => {
      if (!m || m.type !== 'listening') return;
      listening += 1;
      if (listening === config.workers) {
        const host = config.host.includes(':') ? `[${config.host}]` : config.host;
        console.log(`Tarquell stand-in backend listening on http://${host}:${m.port}/ (data in ${config.dataDir}, ${config.workers} workers, Redis at ${url})`);
      }
    });
    w.on('exit', (code, signal) => {
      if (stopping) return;
      console.error(`worker ${id} exited (${signal || code}); stopping the others`);
      stopAll(1);
    });
  }
  process.on('SIGINT', () => { console.log('SIGINT received, stopping the workers'); stopAll(0); });
  process.on('SIGTERM', () => { console.log('SIGTERM received, stopping the workers'); stopAll(0); });
}

async function runWorker(config, { serve }) {
  const { createStore } = require('./store');
  const { createLink } = require('./game/link');
  process.umask(0o077);
  const workerId = process.env.TARQUELL_WORKER_ID || String(cluster.worker.id);
  // The primary killed outright: this worker goes too, without settling anything (the
  // next start does it, as after a crash).
  process.on('disconnect', () => process.exit(1));
  let link;
  try {
    link = await createLink({ url: process.env.TARQUELL_REDIS_URL, prefix: process.env.TARQUELL_REDIS_PREFIX || PREFIX, workerId });
  } catch (err) {
    console.error(`worker ${workerId}: cannot reach Redis: ${err.message}`);
    process.exit(1);
  }
  const store = createStore({ file: config.databaseFile, config, seed: false });
  serve({ config, store, link, workerId, onListening: (port) => process.send({ type: 'listening', port }) });
}

function run(config, parts) {
  const started = cluster.isPrimary ? runPrimary(config, parts) : runWorker(config, parts);
  started.catch((err) => {
    console.error(`cannot start: ${err.stack || err.message}`);
    process.exit(1);
  });
}

module.exports = { run };
