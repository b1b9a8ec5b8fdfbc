'use strict';
// Entry point of the stand-in backend: the REST interface on express and, when present,
// the Socket.IO game server on the same HTTP server.
//
// createServer({ store, config, log, link, bus, prepared }) -> { app, httpServer, outbox, game, identity, push }
// builds without listening (tests listen on an ephemeral port); running this file listens
// on config.host:config.port with the data file in config.dataDir: one process, or with
// TARQUELL_WORKERS=N a cluster of N workers (cluster.js). A worker is given the `link` to
// the others and its data `prepared` (checked and recovered by the primary).
const fs = require('fs');
const http = require('http');
const path = require('path');
const { buildApp } = require('./rest');
const { createOutbox } = require('./outbox');
const { createIdentity } = require('./identity');
const { createPush } = require('./rest/push');

// The start-up's checks of the data: the ledger, and whatever a stop left running,
// settled before the first request can see it. Once per start, whatever the workers.
function prepareData(store, log = console.log) {
  store.checkLedger();
  const recovered = store.recoverInterrupted();
  for (const m of recovered.matches) log(`match ${m.matchId} was running at the last stop: stakes returned (${m.paid.map((p) => p.amount).join(' + ') || 'none'})`);
  for (const t of recovered.tournaments) log(`tournament ${t.tournamentId} was running at the last stop: cancelled, ${t.paid.length} fees returned`);
}

function createServer({ store, config = require('./config'), log = console.log, link = null, bus = require('./bus'), prepared = false } = {}) {
  const outbox = createOutbox({ file: config.outboxFile, log });
  const identity = createIdentity({ config, now: store.now, db: store.db });
  const push = createPush({ store, config, bus });
  const app = buildApp({ store, config, bus, outbox, log, identity, push });
  const httpServer = http.createServer(app);
  if (!prepared) prepareData(store, log);
  let game = null;
  if (fs.existsSync(path.join(__dirname, 'game', 'index.js'))) {
    game = require('./game').attach(httpServer, { store, bus, config, log, link });
  }
  return { app, httpServer, outbox, game, identity, push };
}

function main() {
  const config = require('./config');
  if (config.workers > 1) {
    // The primary prepares the data and starts the workers; each worker comes back here
    // and serves through serve() below.
    require('./cluster').run(config, { prepareData, serve });
    return;
  }
  const { createStore } = require('./store');
  // Everything the server writes (the database and its journal included) is owner-only.
  process.umask(0o077);
  require('./datadir').secureDataDir(config.dataDir);
  for (const note of config.settingNotes) console.log(note);
  const store = createStore({ file: config.databaseFile, config });
  serve({ config, store });
}

// Serves on config.host:config.port until SIGTERM or SIGINT. A worker of a cluster gives
// its `link` and `workerId`, its data prepared, and is told once it listens (onListening);
// it keeps the tournaments topped up only as the first worker.
function serve({ config, store, link = null, workerId = '', onListening = null }) {
  const bus = require('./bus');
  let server;
  try {
    server = createServer({ store, config, link, prepared: !!link });
  } catch (err) {
    console.error(`cannot start: ${err.message}`);
    store.close();
    process.exit(1);
  }
  const { httpServer, game, push } = server;

  // Keep a few tournaments ahead in time for as long as the server runs.
  if (!link || workerId === '1') {
    const topUp = setInterval(() => {
      try {
        if (store.ensureUpcomingTournaments() > 0) bus.emit('tournamentsChanged');
      } catch (err) {
        console.error(`tournament top-up failed: ${err.message}`);
      }
    }, 5 * 60 * 1000);
    topUp.unref();
  }

  httpServer.on('error', (err) => {
    console.error(`cannot listen on ${config.host}:${config.port}: ${err.message}`);
    process.exit(1);
  });
  httpServer.listen(config.port, config.host, () => {
    const { address, port } = httpServer.address();
    if (onListening) onListening(port);
    else console.log(`Tarquell stand-in backend listening on http://${address.includes(':') ? `[${address}]` : address}:${port}/ (data in ${config.dataDir})`);
  });

  let stopping = false;
  const stop = (signal) => {
    if (stopping) return;
    stopping = true;
    console.log(`${workerId ? `worker ${workerId}: ` : ''}${signal} received, shutting down`);
    // Live matches end here with their stakes returned and a word to each player; the
    // refunds are committed before anything else happens.
    if (game) {
      try {
        game.shutdown();
      } catch (err) {
        console.error(`ending live games failed: ${err.message}`);
      }
    }
    let closed = false;
    const finish = () => {
      if (closed) return;
      closed = true;
      try {
        store.close();
      } finally {
        if (link) link.close().finally(() => process.exit(0));
        else process.exit(0);
      }
    };
    // A moment for the last messages to leave, then the sockets go and the port closes.
    setTimeout(() => {
      if (game) game.close();
      // Held push polls are answered so that they do not hold the close.
      push.close();
      httpServer.close(finish);
      httpServer.closeAllConnections?.();
    }, game ? 300 : 0).unref();
    // Open sockets may hold the close; the data file is consistent at every commit anyway.
    setTimeout(finish, 3000).unref();
  };
  process.on('SIGINT', () => stop('SIGINT'));
  process.on('SIGTERM', () => stop('SIGTERM'));
  return server;
}

if (require.main === module) main();

module.exports = { createServer, prepareData, serve };
