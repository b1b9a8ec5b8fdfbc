'use strict';
// The server stopped under load: killed outright (SIGKILL) or told to stop (SIGTERM)
// with a staked match and a tournament running. Money is never created or destroyed by
// a stop: stakes and fees come back exactly once, and the data folder stays private.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const Database = require('better-sqlite3');
const { setTimeout: sleep } = require('node:timers/promises');
const { loadConfig } = require('../src/config');
const { createStore } = require('../src/store');
const { SEED_PASSWORD } = require('../src/seed');
const { Player } = require('../load/client');
const { spawnServer, login } = require('../test-support/child');
const { tinyPng } = require('../test-support/pictures');

const ENV = { TARQUELL_TOURNAMENT_POLL_MS: '100', TARQUELL_TOURNAMENT_JOIN_WINDOW_MS: '600000' };
const STAKE = 50;

function freshFolder(t) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-stop-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  return path.join(root, 'data');
}

// A seeded data folder with two players registered for a tournament that starts in a
// moment, so that it is running once the server is up.
function prepare(dataDir) {
  fs.mkdirSync(dataDir, { recursive: true });
  const config = loadConfig({ ...process.env, TARQUELL_SERVER_DATA: dataDir });
  const store = createStore({ file: config.databaseFile, config });
  const original = Object.fromEntries(store.db.prepare("SELECT email, coins FROM users WHERE loginType = 'email'").all().map((r) => [r.email.split('@')[0], r.coins]));
  const id = store.createTournament({ name: 'Stop Cup', startAt: Date.now() + 1500, totalPlayers: 4, registerCoins: 100 });
  for (const name of ['zawadi', 'jabari']) store.toggleRegistration(id, store.userByEmail(`${name}@tarquell.local`).id);
  store.close();
  return { file: config.databaseFile, tournamentId: id, original };
}

function read(file, fn) {
  const db = new Database(file, { readonly: true, fileMustExist: true });
  try {
    return fn(db);
  } finally {
    db.close();
  }
}

const ledger = (file) => read(file, (db) => ({
  coins: Object.fromEntries(db.prepare("SELECT email, coins FROM users WHERE loginType = 'email'").all().map((r) => [r.email.split('@')[0], r.coins])),
  stakes: db.prepare('SELECT COALESCE(SUM(amount), 0) AS n FROM stakes').get().n,
  fees: db.prepare('SELECT COALESCE(SUM(fee), 0) AS n FROM tournament_players').get().n,
  total: db.prepare('SELECT SUM(coins) AS n FROM users').get().n
    + db.prepare('SELECT COALESCE(SUM(amount), 0) AS n FROM stakes').get().n
    + db.prepare('SELECT COALESCE(SUM(fee), 0) AS n FROM tournament_players').get().n,
}));

async function until(what, fn, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// The tournament running and Amani and Baraka in a staked match.
async function liveGames(t, server, { file, tournamentId }) {
  await until('the tournament to start', () => read(file, (db) => db.prepare('SELECT status FROM tournaments WHERE id = ?').get(tournamentId).status === 'running'));
  const url = server.base.replace(/\/$/, '');
  const players = [];
  for (const name of ['amani', 'baraka']) {
    const p = await Player.connect(url, `Bearer ${await login(server.base, `${name}@tarquell.local`, SEED_PASSWORD)}`, { name });
    t.after(() => p.close());
    players.push(p);
  }
  players[0].emit('randomMatch', { coins: STAKE });
  await players[0].next('findMatchSuccess');
  players[1].emit('randomMatch', { coins: STAKE });
  await Promise.all(players.map((p) => p.next('gameStart')));
  return players;
}

test('SIGKILL in the middle of a staked match and a tournament: the restart gives everything back, once', async (t) => {
  const dataDir = freshFolder(t);
  const setup = prepare(dataDir);
  const before = ledger(setup.file);
  const first = await spawnServer({ dataDir, env: ENV });
  t.after(() => first.child.kill('SIGKILL'));
  await liveGames(t, first, setup);

  const during = ledger(setup.file);
  assert.equal(during.coins.amani, before.coins.amani - STAKE);
  assert.equal(during.stakes, 2 * STAKE, 'the stakes are held in the database');
  assert.equal(during.total, before.total);
  assert.equal((await first.kill('SIGKILL')).signal, 'SIGKILL');

  for (let start = 0; start < 2; start++) {
    const again = await spawnServer({ dataDir, env: ENV });
    t.after(() => again.child.kill('SIGKILL'));
    const after = ledger(setup.file);
    assert.deepEqual(after.coins, setup.original, `start ${start + 1}: every stake and fee back, and nothing more`);
    assert.deepEqual([after.stakes, after.fees, after.total], [0, 0, before.total]);
    read(setup.file, (db) => {
      assert.equal(db.prepare('SELECT status FROM tournaments WHERE id = ?').get(setup.tournamentId).status, 'ended');
      assert.equal(db.prepare("SELECT COUNT(*) AS n FROM matches WHERE outcome = 'refunded'").get().n, 1);
      assert.equal(db.prepare("SELECT COUNT(*) AS n FROM notifications WHERE type IN ('match', 'tournament')").get().n, 4, 'each player is told');
    });
    const list = await fetch(`${again.base}api/v1/admin/tournament-list`, {
      headers: { 'x-access-token': `Bearer ${await login(again.base, 'zawadi@tarquell.local', SEED_PASSWORD)}` },
    }).then((r) => r.json());
    const cup = list.data.tournamentList.find((x) => x._id === setup.tournamentId);
    assert.deepEqual([cup.canJoin, cup.isSelfRegistered], [false, false], 'the cancelled tournament is not offered for joining');
    assert.equal((await again.kill('SIGTERM')).code, 0);
  }
});

test('SIGTERM ends the live match with its stakes back and a message, then exits', async (t) => {
  const dataDir = freshFolder(t);
  const setup = prepare(dataDir);
  const before = ledger(setup.file);
  const server = await spawnServer({ dataDir, env: ENV });
  t.after(() => server.child.kill('SIGKILL'));
  const players = await liveGames(t, server, setup);

  const exit = server.kill('SIGTERM');
  for (const p of players) {
    const told = await p.next('lastGameStatus', () => true, 3000);
    assert.match(told.message, new RegExp(`stopping.*${STAKE} coins`));
    assert.equal((await p.next('coinsUpdate', (c) => c.coins === before.coins[p.name], 3000)).coins, before.coins[p.name]);
  }
  assert.equal((await exit).code, 0);
  const after = ledger(setup.file);
  assert.deepEqual(after.coins, setup.original, 'stakes and fees are back');
  assert.deepEqual([after.stakes, after.fees, after.total], [0, 0, before.total]);

  const again = await spawnServer({ dataDir, env: ENV });
  t.after(() => again.child.kill('SIGKILL'));
  assert.deepEqual(ledger(setup.file).coins, setup.original, 'the restart pays nothing twice');
  assert.equal((await again.kill('SIGTERM')).code, 0);
});

test('the data folder and everything in it are private to the server\'s user', async (t) => {
  const mode = (p) => fs.statSync(p).mode & 0o777;
  const check = async (dataDir, folderMode = 0o700) => {
    const server = await spawnServer({ dataDir });
    t.after(() => server.child.kill('SIGKILL'));
    const token = await login(server.base, 'amani@tarquell.local', SEED_PASSWORD);
    const form = new FormData();
    form.append('fullName', 'Amani');
    form.append('profileImage', new Blob([tinyPng()], { type: 'image/png' }), 'p.png');
    assert.equal((await (await fetch(`${server.base}api/v1/user/editProfile`, { method: 'POST', headers: { 'x-access-token': `Bearer ${token}` }, body: form })).json()).success, true);
    await fetch(`${server.base}api/v1/user/forgot`, { method: 'POST', headers: { 'content-type': 'application/x-www-form-urlencoded' }, body: 'email=baraka%40tarquell.local' });
    assert.equal(mode(dataDir), folderMode);
    const profile = path.join(dataDir, 'uploads', 'profile');
    for (const f of ['tarquell.sqlite', 'tarquell.sqlite-wal', 'outbox.log']) assert.equal(mode(path.join(dataDir, f)), 0o600, f);
    assert.equal(mode(path.join(dataDir, 'uploads')), 0o700);
    assert.equal(mode(profile), 0o700);
    for (const f of fs.readdirSync(profile)) assert.equal(mode(path.join(profile, f)), 0o600, f);
    assert.equal((await server.kill('SIGTERM')).code, 0);
  };

  await t.test('made by the server', () => check(freshFolder(t)));

  // A folder without the marker may be the user's own: it keeps its mode, and only the
  // server's files in it are made private.
  await t.test('left open by an older version', async () => {
    const dataDir = freshFolder(t);
    prepare(dataDir);
    fs.mkdirSync(path.join(dataDir, 'uploads', 'profile'), { recursive: true });
    fs.writeFileSync(path.join(dataDir, 'uploads', 'profile', 'old.png'), 'x');
    fs.writeFileSync(path.join(dataDir, 'outbox.log'), '');
    for (const [p, m] of [[dataDir, 0o755], [path.join(dataDir, 'uploads'), 0o755], [path.join(dataDir, 'uploads', 'profile'), 0o755],
      [path.join(dataDir, 'uploads', 'profile', 'old.png'), 0o644], [path.join(dataDir, 'outbox.log'), 0o644], [path.join(dataDir, 'tarquell.sqlite'), 0o644]]) {
      fs.chmodSync(p, m);
    }
    await check(dataDir, 0o755);
  });
});
