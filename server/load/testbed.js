'use strict';
// An in-process game server on an ephemeral loopback port with an in-memory store, for
// the tests and for the load script's --in-process mode.
//
//   const bed = await startTestbed({ options })   options: timings of settings.js, houseBots;
//                                                  clock: the game server's waits (test-support/clock.js)
//   const ann = bed.user('Ann', { coins: 1000 })   { id, token, row }
//   const p = await bed.connect(ann)               a Player (client.js) whose id is set
//   await bed.close()
//
// With TARQUELL_TEST_WORKERS=N (N > 1) and TARQUELL_REDIS_URL, or `workers` and
// `redisUrl`, the game server is N workers joined through that Redis server (each on its
// own port, with its own bus, sharing the store), and the players connect to them in
// turn, so that every test also plays across workers. `bed.game` then answers for all of
// them, and `bed.bus` is the first worker's (the REST side of one worker).
const http = require('http');
const crypto = require('crypto');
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

function workersWanted(workers) {
  const n = workers ?? Number(process.env.TARQUELL_TEST_WORKERS || 1);
  return Number.isInteger(n) && n > 1 ? n : 1;
}

// One answer for every worker: the tests' look at what the game server holds.
function together(games) {
  if (games.length === 1) return games[0];
  const first = games[0];
  return {
    io: first.io,
    settings: first.settings,
    tournaments: first.tournaments,
    workers: games,
    inspect: () => games.map((g) => g.inspect()).reduce((a, b) => ({ online: a.online + b.online, matches: a.matches + b.matches, queued: a.queued + b.queued })),
    matchOf: (userId) => games.map((g) => g.matchOf(userId)).find(Boolean) || null,
    shutdown: () => games.forEach((g) => g.shutdown()),
    close: () => games.forEach((g) => g.close()),
  };
}

async function startTestbed({ options = {}, log = () => {}, random, clock, workers, redisUrl = process.env.TARQUELL_REDIS_URL } = {}) {
  const config = loadConfig(process.env, {});
  const store = createStore({ file: ':memory:', config, seed: false });
  syncShop(store);
  const count = workersWanted(workers);
  if (count > 1 && !redisUrl) throw new Error('a game server of several workers needs TARQUELL_REDIS_URL');
  const prefix = `tarquell-test:${crypto.randomBytes(6).toString('hex')}`;
  const parts = [];
  for (let i = 1; i <= count; i++) {
    // Required only for a cluster: a single process needs no Redis client.
    const link = count > 1 ? await require('../src/game/link').createLink({ url: redisUrl, prefix, workerId: String(i) }) : null;
    const bus = new EventEmitter();
    const httpServer = http.createServer();
    const game = attach(httpServer, { store, bus, config, options: { ...FAST, ...options }, log, random, clock, link });
    await new Promise((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
    parts.push({ link, bus, httpServer, game, url: `http://127.0.0.1:${httpServer.address().port}` });
  }
  const game = together(parts.map((p) => p.game));
  const players = [];
  let n = 0;
  let turn = 0;

  return {
    url: parts[0].url, store, bus: parts[0].bus, game, config, httpServer: parts[0].httpServer, workers: parts,
    user(name, { coins = 1000, language = 'en' } = {}) {
      n += 1;
      // A name already taken gets a number, so tests may reuse their names.
      const userName = store.userByName(name) ? `${name}${n}` : name;
      const row = store.createUser({ loginType: 'email', email: `${name.toLowerCase()}${n}@test.local`, userName, coins, language });
      return { id: row.id, name, token: `Bearer ${store.createSession(row.id)}`, row };
    },
    // Each connection goes to the next worker, as connections spread over a cluster.
    async connect(user, opts = {}) {
      const url = parts[turn++ % parts.length].url;
      const p = await Player.connect(url, user.token, { name: user.name, ...opts });
      p.id = user.id;
      players.push(p);
      return p;
    },
    async close() {
      for (const p of players) p.close();
      for (const part of parts) part.game.close();
      await Promise.all(parts.map((part) => new Promise((resolve) => part.httpServer.close(() => resolve()))));
      for (const part of parts) if (part.link) await part.link.clear().catch(() => {});
      for (const part of parts) if (part.link) await part.link.close();
      store.close();
    },
  };
}

module.exports = { startTestbed, FAST };
