'use strict';
// No fault or trick creates or destroys coins: every balance is the sum of its ledger
// rows, and all balances plus the coins held for matches and tournaments equal what was
// granted (opening coins, welcome and referral bonuses) less what left the game
// (purchases, closed accounts).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { fork, spawnSync } = require('child_process');
const { setTimeout: sleep } = require('node:timers/promises');
const { loadConfig } = require('../src/config');
const { createStore } = require('../src/store');
const { startServer } = require('../test-support/rest');

function assertConserved(store, label) {
  assert.deepEqual(store.ledgerMismatches(), [], `${label}: every balance equals its ledger`);
  const t = store.coinTotals();
  assert.equal(t.balances + t.held, t.granted - t.spent, `${label}: ${JSON.stringify(t)}`);
}

test('random matches, stops, purchases, tournaments, referrals and deletions keep every coin accounted for', async (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-ledger-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const file = path.join(root, 'tarquell.sqlite');
  const worker = path.join(__dirname, '..', 'test-support', 'ledger-worker.js');
  const config = loadConfig(process.env, {});
  const seeds = (process.env.TARQUELL_LEDGER_SEEDS || '11,23,37,41,59,67').split(',').map(Number);
  for (const [i, seed] of seeds.entries()) {
    const signal = i % 2 ? 'SIGTERM' : 'SIGKILL';
    const child = fork(worker, [file, String(seed)], { stdio: ['ignore', 'ignore', 'pipe', 'ipc'] });
    let errors = '';
    child.stderr.on('data', (d) => { errors += d; });
    await new Promise((resolve) => child.once('message', resolve));
    await sleep(150 + (seed % 5) * 60);
    const exit = new Promise((resolve) => child.once('exit', (code, sig) => resolve({ code, sig })));
    child.kill(signal);
    const { code, sig } = await exit;
    assert.equal(errors, '', `seed ${seed}: the worker failed`);
    assert.ok(sig === signal || code === 0, `seed ${seed}: ${code} ${sig}`);

    const store = createStore({ file, config, seed: false });
    try {
      assertConserved(store, `seed ${seed} after ${signal}`);
      store.checkLedger();
      store.recoverInterrupted();
      assertConserved(store, `seed ${seed} after recovery`);
      assert.equal(store.db.prepare('SELECT COUNT(*) AS n FROM stakes').get().n, 0);
      const rows = store.db.prepare('SELECT reason, COUNT(*) AS n FROM ledger GROUP BY reason').all();
      if (i === seeds.length - 1) {
        // The runs together went through every kind of movement.
        const reasons = new Set(rows.map((r) => r.reason));
        for (const r of ['opening', 'welcome', 'referral', 'stake', 'win', 'stake-return', 'refund', 'purchase', 'tournament-fee',
          'tournament-prize', 'tournament-refund', 'account-closed']) assert.ok(reasons.has(r), `no ${r} row in ${[...reasons]}`);
      }
    } finally {
      store.close();
    }
  }
});

test('a balance that does not match its ledger stops the server with a message', (t) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-ledger-'));
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const dataDir = path.join(root, 'data');
  const config = loadConfig({ ...process.env, TARQUELL_SERVER_DATA: dataDir });
  const store = createStore({ file: config.databaseFile, config });
  const amani = store.userByEmail('amani@tarquell.local');
  assertConserved(store, 'seeded');
  store.db.prepare('UPDATE users SET coins = coins + 1000 WHERE id = ?').run(amani.id);
  store.close();
  const run = spawnSync(process.execPath, [path.join(__dirname, '..', 'src', 'index.js')], {
    env: { ...process.env, TARQUELL_SERVER_DATA: dataDir, PORT: '0' }, encoding: 'utf8', timeout: 20000,
  });
  assert.equal(run.status, 1);
  assert.match(run.stderr, new RegExp(`cannot start: the coin ledger does not match 1 balance\\(s\\): ${amani.id} holds 3500 coins, its ledger sums to 2500`));
});

test('tricks that used to make coins', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const coins = (id) => s.store.userById(id)?.coins;
  const sum = (ids) => ids.reduce((n, id) => n + (coins(id) || 0), 0);
  const play = (ids, id) => {
    s.store.holdStakes(id, ids, 10, 'random');
    s.store.settleMatch({ matchId: id, isDraw: true });
  };

  await t.test('a tournament pays its prizes out of the fees collected, scaled by its entrants', () => {
    // [places, fee, entrants]: the sum over the entrants never grows; a full cup pays the
    // advertised prizes; the rest of the fees comes back.
    for (const [places, fee, entrants, winnerGets] of [[4, 100, 2, 120 + 10], [8, 500, 2, 600 + 50], [4, 100, 4, 240 + 10], [2, 100, 1, 100]]) {
      const ids = Array.from({ length: entrants }, (_, i) => s.makeUser(`Cup${places}${fee}${entrants}${i}`, { coins: 3400 }).id);
      const tid = s.store.createTournament({ name: 'Cup', startAt: s.clock.t + 1000, totalPlayers: places, registerCoins: fee });
      for (const id of ids) s.store.toggleRegistration(tid, id);
      const before = sum(ids) + entrants * fee;
      if (entrants > 1) {
        s.store.startTournament(tid);
        s.store.payTournament(tid, ids[0], ids[1]);
      } else {
        s.store.refundTournament(tid);
      }
      assert.equal(sum(ids), before, `${places} places, ${fee} fee, ${entrants} entrants`);
      assert.equal(coins(ids[0]), 3400 - fee + winnerGets, `${places}/${fee}/${entrants}: the winner`);
    }
    assertConserved(s.store, 'tournaments');
  });

  await t.test('referrals: once per account that played for coins; never the same device, identity or a ring', async () => {
    const owner = s.makeUser('Owner', { coins: 0 });
    const code = s.store.userById(owner.id).referralCode;
    // Twenty throw-away accounts apply the code and never play: nothing is paid.
    for (let i = 0; i < 20; i++) {
      const u = s.makeUser(`Throw${i}`, { coins: 0 });
      assert.equal((await s.api('POST', 'api/v1/user/refferal', { token: u.token, form: { refferal: code } })).body.success, true);
    }
    assert.equal(coins(owner.id), 0);

    const cases = [
      ['the same device', (a, b) => s.store.db.prepare("UPDATE users SET firstDevice = 'phone-1' WHERE id IN (?, ?)").run(a, b), 'referralSameDevice', [100, 100]],
      // B joined with A's code, which B's first match pays; A may not join with B's.
      ['a ring of two', (a, b) => s.store.applyReferral(b, s.store.userById(a).referralCode), 'referralRing', [200, 200]],
      ['a ring of three', (a, b) => {
        const c = s.makeUser(`Ring${a.slice(0, 6)}`, { coins: 0 }).id;
        s.store.applyReferral(b, s.store.userById(c).referralCode);
        s.store.applyReferral(c, s.store.userById(a).referralCode);
      }, 'referralRing', [100, 200]],
    ];
    for (const [label, arrange, key, after] of cases) {
      const a = s.makeUser(`A${label.replace(/\W/g, '')}`, { coins: 100 });
      const b = s.makeUser(`B${label.replace(/\W/g, '')}`, { coins: 100 });
      arrange(a.id, b.id);
      const r = await s.api('POST', 'api/v1/user/refferal', { token: a.token, form: { refferal: s.store.userById(b.id).referralCode } });
      assert.equal(r.body.success, false, label);
      assert.equal(r.body.message, require('../src/messages').text('en', key), label);
      play([a.id, b.id], `ref-${label}`);
      assert.equal(s.store.userById(a.id).referredBy, null, label);
      assert.deepEqual([coins(a.id), coins(b.id)], after, label);
    }
    assertConserved(s.store, 'referrals');
  });

  await t.test('a deleted identity signs in again to an account without opening coins or welcome bonus', async () => {
    let nonce = 0;
    const login = async () => {
      const nowS = Math.floor(s.clock.t / 1000);
      const idToken = s.identity.sign({ iss: s.identity.issuer('google'), aud: s.config.identityClientId, sub: 'google-sub-7',
        email: 'seven@example.test', nonce: `deleted-identity-${nonce++}`, iat: nowS, exp: nowS + 600 });
      const r = await s.api('POST', 'api/v1/user/login', { form: { type: 'google', idToken, language: 'en', deviceType: 'android', deviceToken: '' } });
      assert.equal(r.body.success, true, r.text);
      return r.body.data.token;
    };
    const first = await login();
    const profile = await s.api('GET', 'api/v1/user/getProfile', { token: first });
    assert.equal(profile.body.data.coins, s.config.startingCoins + s.config.welcomeBonus);
    assert.equal((await s.api('GET', 'api/v1/user/delete', { token: first })).body.success, true);
    const again = await s.api('GET', 'api/v1/user/getProfile', { token: await login() });
    assert.equal(again.body.data.coins, 0);
    const stored = JSON.stringify(s.store.db.prepare('SELECT * FROM closed_identities').all());
    assert.ok(!stored.includes('google-sub-7') && !stored.includes('seven@'), 'only hashes are kept');
    assertConserved(s.store, 'deletion');
  });

  await t.test('the server refuses an impossible or too young date of birth, and pays no bonus for it', async () => {
    const year = new Date(s.clock.t).getUTCFullYear();
    const cases = [
      [{ day: '31', month: 'February', year: '2026' }, 'Please select a valid date of birth.'],
      [{ day: '31', month: '4', year: '1990' }, 'Please select a valid date of birth.'],
      [{ day: '7', month: 'March', year: '' }, 'Please select a valid date of birth.'],
      [{ day: '1', month: 'Januari', year: String(year - 5) }, 'You must be at least 13 years old to play Tarquell.'],
      // Thirteen this year, but the birthday is still to come.
      [{ day: '31', month: 'December', year: String(year - 13) }, 'You must be at least 13 years old to play Tarquell.'],
    ];
    for (const [date, message] of cases) {
      const u = s.makeUser(`Kid${date.day}${date.month}${date.year}`.slice(0, 20), { coins: 0 });
      s.store.db.prepare('UPDATE users SET completeProfile = 0 WHERE id = ?').run(u.id);
      const r = await s.api('POST', 'api/v1/user/completeProfile', { token: u.token, form: { fullName: 'Kid', userName: `Kid${u.id.slice(0, 8)}`, country: 'Kenya', ...date } });
      assert.deepEqual([r.body.success, r.body.message], [false, message], JSON.stringify(date));
      assert.equal(coins(u.id), 0);
    }
    const adult = s.makeUser('Adult', { coins: 0 });
    const r = await s.api('POST', 'api/v1/user/completeProfile', { token: adult.token, form: { fullName: 'Adult', userName: 'Adult', country: 'Kenya', day: '1', month: 'Machi', year: String(year - 13) } });
    assert.equal(r.body.success, true, r.text);
  });
});
