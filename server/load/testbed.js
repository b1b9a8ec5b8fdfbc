'use strict';
// An in-process game server on an ephemeral loopback port with an in-memory store, for
// the tests and for the load script's --in-process mode.
//
//   const bed = await startTestbed({ options })   options: timings of settings.js, houseBots;
//                                                  clock: the game server's waits (test-support/clock.js)
//   const ann = bed.user('Ann', { coins: 1000 })   { id, token, row }
//   const p = await bed.connect(ann)               a Player (client.js) whose id is set
//   await bed.close()
const http = require('http');
const { EventEmitter } = require('events');
const { createStore } = require('../src/store');
const { loadConfig } = require('../src/config');
const { syncShop } = require('../src/seed');
const { attach } = require('../src/game');
const { Player } = require('./client');

// Steps without waits for animations, so that whole matches run in milliseconds.
const FAST = {
  dealDelayMs: 0,
  bidSettleDelayMs: 0,
  bidRevealDelayMs: 0,
  trickDecideDelayMs: 0,
  trickNextDelayMs: 0,
  botThinkMinMs: 0,
  botThinkMaxMs: 5,
  tokenRecheckMs: 0,
  chatCooldownMs: 0,
  tournamentPollMs: 0,
  tournamentRoundGapMs: 0,
  screenGapMs: 0,
  seedWaitMs: 0,
  rejoinOfferDelayMs: 100,
  // Whole matches in milliseconds send far more events a second than a player does.
  socketEventsPerSecond: 1e6,
  socketEventBurst: 1e6,
};

async function startTestbed({ options = {}, log = () => {}, random, clock } = {}) {
  const config = loadConfig(process.env, {});
  const store = createStore({ file: ':memory:', config, seed: false });
  syncShop(store);
  const bus = new EventEmitter();
  const httpServer = http.createServer();
  const game = attach(httpServer, { store, bus, config, options: { ...FAST, ...options }, log, random, clock });
  await new Promise((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${httpServer.address().port}`;
  const players = [];
  let n = 0;

  return {
    url, store, bus, game, config, httpServer,
    user(name, { coins = 1000, language = 'en' } = {}) {
      n += 1;
      // A name already taken gets a number, so tests may reuse their names.
      const userName = store.userByName(name) ? `${name}${n}` : name;
      const row = store.createUser({ loginType: 'email', email: `${name.toLowerCase()}${n}@test.local`, userName, coins, language });
      return { id: row.id, name, token: `Bearer ${store.createSession(row.id)}`, row };
    },
    async connect(user, opts = {}) {
      const p = await Player.connect(url, user.token, { name: user.name, ...opts });
      p.id = user.id;
      players.push(p);
      return p;
    },
    async close() {
      for (const p of players) p.close();
      game.close();
      await new Promise((resolve) => httpServer.close(() => resolve()));
      store.close();
    },
  };
}

module.exports = { startTestbed, FAST };
