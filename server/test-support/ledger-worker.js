'use strict';
// Runs random coin movements on a data file until it is stopped: new accounts (some with
// a referral code, some with an identity whose account was deleted before), welcome
// bonuses, matches for coins won, drawn, refunded or left running, purchases,
// tournaments with 1..N entrants, referrals and deletions. SIGTERM ends what is running
// as the server's own stop does; SIGKILL may land anywhere, inside a transaction too.
//
//   node ledger-worker.js FILE SEED
const { loadConfig } = require('../src/config');
const { createStore } = require('../src/store');

const [file, seedText] = process.argv.slice(2);
let seed = Number(seedText) >>> 0 || 1;
// A small seeded generator (mulberry32), so that a failing run can be repeated.
const random = () => {
  seed = (seed + 0x6d2b79f5) >>> 0;
  let x = seed;
  x = Math.imul(x ^ (x >>> 15), x | 1);
  x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
  return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
};
const pick = (list) => list[Math.floor(random() * list.length)];
const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));

const config = loadConfig(process.env, {});
const store = createStore({ file, config, seed: false });
require('../src/seed').syncShop(store);
const { db } = store;
const users = () => db.prepare("SELECT id, coins, referralCode FROM users WHERE loginType <> 'bot'").all();
const running = new Set();
let n = 0;

function stop() {
  // The server's own stop: live matches and running tournaments give their money back.
  for (const m of running) store.refundMatch(m);
  for (const t of db.prepare("SELECT id FROM tournaments WHERE status = 'running'").all()) {
    db.transaction(() => {
      store.refundTournament(t.id);
      store.setTournamentStatus(t.id, 'ended');
    })();
  }
  store.close();
  process.exit(0);
}
process.on('SIGTERM', stop);

const steps = {
  account() {
    const identity = `person${int(1, 12)}`;
    const social = random() < 0.5;
    const code = random() < 0.4 && users().length ? pick(users()).referralCode : '';
    try {
      const u = store.createUser(social
        ? { loginType: 'google', socialId: identity, userName: `g${n++}`, coins: config.startingCoins }
        : { loginType: 'email', email: `${identity}-${int(1, 3)}@x.test`, emailVerified: true, userName: `e${n++}`, coins: config.startingCoins });
      db.prepare('UPDATE users SET deviceToken = ?, firstDevice = ? WHERE id = ?').run(`device${int(1, 6)}`, `device${int(1, 6)}`, u.id);
      if (code) store.applyReferral(u.id, code);
    } catch (err) {
      if (err.code !== 'SQLITE_CONSTRAINT_UNIQUE') throw err;
    }
  },
  welcome() {
    const all = users();
    if (all.length) store.giveWelcomeBonus(pick(all).id);
  },
  referral() {
    const all = users();
    if (all.length > 1) store.applyReferral(pick(all).id, pick(all).referralCode);
  },
  match() {
    const all = users();
    if (all.length < 2) return;
    const a = pick(all);
    const b = pick(all.filter((u) => u.id !== a.id));
    const stake = pick([10, 50, 100, 500]);
    const id = `m${n++}`;
    try {
      store.holdStakes(id, [a.id, b.id], stake, 'random');
    } catch (err) {
      if (err.code === 'INSUFFICIENT_COINS') return;
      throw err;
    }
    running.add(id);
  },
  endMatch() {
    if (!running.size) return;
    const id = pick([...running]);
    const held = store.heldStakes(id);
    running.delete(id);
    const r = random();
    if (r < 0.6 && held.length) store.settleMatch({ matchId: id, winnerId: pick(held).userId, loserId: held[0].userId });
    else if (r < 0.8) store.settleMatch({ matchId: id, isDraw: true });
    else store.refundMatch(id);
  },
  purchase() {
    const all = users();
    const items = db.prepare('SELECT id FROM shop_items WHERE active = 1').all();
    if (!all.length || !items.length) return;
    try {
      store.purchase(pick(all).id, pick(items).id);
    } catch (err) {
      if (!['INSUFFICIENT_COINS', 'ALREADY_OWNED'].includes(err.code)) throw err;
    }
  },
  tournament() {
    const places = pick([2, 4, 8]);
    const id = store.createTournament({ name: `Cup ${n++}`, startAt: store.now() + 60000, totalPlayers: places, registerCoins: pick([0, 50, 100, 500]) });
    const entrants = [];
    for (const u of users().slice(0, int(1, places))) {
      try {
        store.toggleRegistration(id, u.id);
        entrants.push(u.id);
      } catch (err) {
        if (err.code !== 'INSUFFICIENT_COINS') throw err;
      }
    }
    if (random() < 0.2) return; // left upcoming, its fees held
    if (entrants.length < 2) {
      store.refundTournament(id);
      store.setTournamentStatus(id, 'ended');
      return;
    }
    store.startTournament(id);
    if (random() < 0.3) return; // left running
    const winner = pick(entrants);
    const runner = random() < 0.8 ? pick(entrants.filter((u) => u !== winner)) : '';
    store.payTournament(id, random() < 0.9 ? winner : '', runner);
  },
  remove() {
    const all = users();
    if (all.length > 3) store.deleteUser(pick(all).id);
  },
};
const weights = [['account', 5], ['welcome', 3], ['referral', 2], ['match', 6], ['endMatch', 5], ['purchase', 2], ['tournament', 2], ['remove', 1]];
const total = weights.reduce((s, [, w]) => s + w, 0);

function step() {
  let r = random() * total;
  for (const [name, w] of weights) {
    r -= w;
    if (r < 0) return steps[name]();
  }
  return undefined;
}

process.send?.('ready');
// Runs in bursts, so that a signal is handled between them and a kill may still land
// inside a transaction.
const loop = () => {
  for (let i = 0; i < 20; i++) step();
  setImmediate(loop);
};
loop();
