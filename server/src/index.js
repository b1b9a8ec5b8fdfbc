'use strict';
// Entry point of the stand-in backend: the REST interface on express and, when present,
// the Socket.IO game server on the same HTTP server.
//
// createServer({ store, config, log }) -> { app, httpServer, outbox } builds without
// listening (tests listen on an ephemeral port); running this file listens on
// config.host:config.port with the data file in config.dataDir.
const fs = require('fs');
const http = require('http');
const path = require('path');
const bus = require('./bus');
const { buildApp } = require('./rest');
const { createOutbox } = require('./outbox');

function createServer({ store, config = require('./config'), log = console.log } = {}) {
  const outbox = createOutbox({ file: config.outboxFile, log });
  const app = buildApp({ store, config, bus, outbox, log });
  const httpServer = http.createServer(app);
  if (fs.existsSync(path.join(__dirname, 'game', 'index.js'))) {
    require('./game').attach(httpServer, { store, bus, config });
  }
  return { app, httpServer, outbox };
}

function main() {
  const config = require('./config');
  const { createStore } = require('./store');
  fs.mkdirSync(config.dataDir, { recursive: true });
  const store = createStore({ file: config.databaseFile, config });
  const { httpServer } = createServer({ store, config });

  // Keep a few tournaments ahead in time for as long as the server runs.
  const topUp = setInterval(() => {
    try {
      if (store.ensureUpcomingTournaments() > 0) bus.emit('tournamentsChanged');
    } catch (err) {
      console.error(`tournament top-up failed: ${err.message}`);
    }
  }, 5 * 60 * 1000);
  topUp.unref();

  httpServer.on('error', (err) => {
    console.error(`cannot listen on ${config.host}:${config.port}: ${err.message}`);
    process.exit(1);
  });
  httpServer.listen(config.port, config.host, () => {
    const { address, port } = httpServer.address();
    console.log(`Tarquell stand-in backend listening on http://${address.includes(':') ? `[${address}]` : address}:${port}/ (data in ${config.dataDir})`);
  });

  const stop = (signal) => {
    console.log(`${signal} received, shutting down`);
    httpServer.close(() => {
      store.close();
      process.exit(0);
    });
    // Open sockets may hold the close; the data file is consistent at every commit anyway.
    setTimeout(() => {
      store.close();
      process.exit(0);
    }, 2000).unref();
  };
  process.on('SIGINT', () => stop('SIGINT'));
  process.on('SIGTERM', () => stop('SIGTERM'));
}

if (require.main === module) main();

module.exports = { createServer };
