'use strict';
// A player's own stake controls: a daily stake limit, a daily loss limit and a cool-down.
// Tighter applies at once and looser only a day later; the server refuses matchmaking,
// friend challenges and tournament registration beyond them, with a message that says why.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('../test-support/rest');
const { startTestbed } = require('../load/testbed');
const { text } = require('../src/messages');

const HOUR = 60 * 60 * 1000;

test('stake controls over REST', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const me = s.makeUser('Careful', { coins: 5000 });
  const get = async () => (await s.api('GET', 'api/v1/user/stake-controls', { token: me.token })).body;
  const set = async (form) => (await s.api('POST', 'api/v1/user/stake-controls', { token: me.token, form })).body;

  await t.test('lower at once, higher or off after 24 hours, and a cool-down is never shortened', async () => {
    const fresh = await get();
    assert.equal(fresh.success, true);
    assert.deepEqual([fresh.data.dailyStakeLimit, fresh.data.dailyLossLimit, fresh.data.coolDownUntil, fresh.data.pendingAt], [0, 0, 0, 0]);
    const start = s.clock.t;
    // [what is sent, hours passed before, [stake limit, loss limit] in force (0 off),
    //  [stake limit, loss limit] waiting (-1 nothing, 0 off), when they apply]
    const steps = [
      [{ dailyStakeLimit: '500' }, 0, [500, 0], [-1, -1], 0],
      [{ dailyStakeLimit: '1000', dailyLossLimit: '300' }, 0, [500, 300], [1000, -1], start + 24 * HOUR],
      [{}, 23, [500, 300], [1000, -1], start + 24 * HOUR],
      [{}, 1, [1000, 300], [-1, -1], 0],
      [{ dailyLossLimit: 'off' }, 0, [1000, 300], [-1, 0], start + 48 * HOUR],
      // A lower limit replaces what waited for the same limit.
      [{ dailyLossLimit: '200' }, 0, [1000, 200], [-1, -1], 0],
      [{ dailyStakeLimit: '' }, 0, [1000, 200], [0, -1], start + 48 * HOUR],
      [{}, 24, [0, 200], [-1, -1], 0],
    ];
    for (const [i, [form, hours, now, waiting, at]] of steps.entries()) {
      s.clock.t += hours * HOUR;
      const r = Object.keys(form).length ? await set(form) : await get();
      assert.equal(r.success, true, `step ${i}: ${r.message}`);
      const d = r.data;
      assert.deepEqual([[d.dailyStakeLimit, d.dailyLossLimit], [d.pendingStakeLimit, d.pendingLossLimit], d.pendingAt], [now, waiting, at], `step ${i}`);
    }
    const week = await set({ coolDown: '7d' });
    assert.equal(week.data.coolDownUntil, s.clock.t + 7 * 24 * HOUR);
    assert.equal(week.data.coolDownLeftSeconds, 7 * 24 * 3600);
    assert.equal((await set({ coolDown: '24h' })).data.coolDownUntil, s.clock.t + 7 * 24 * HOUR);
    s.clock.t += 7 * 24 * HOUR;
    assert.equal((await get()).data.coolDownUntil, 0);
  });

  await t.test('values that are no limit are refused with a message', async () => {
    for (const [form, key] of [[{ dailyStakeLimit: '0' }, 'stakeControlInvalid'], [{ dailyLossLimit: '-5' }, 'stakeControlInvalid'],
      [{ dailyStakeLimit: '12abc' }, 'stakeControlInvalid'], [{ coolDown: '1h' }, 'coolDownInvalid']]) {
      const r = await set(form);
      assert.deepEqual([r.success, r.message], [false, text('en', key)], JSON.stringify(form));
    }
  });

  await t.test('a cool-down refuses a friend challenge and a tournament registration; they come back after it', async () => {
    const friend = s.makeUser('Friendly', { coins: 5000 });
    s.store.db.prepare('INSERT INTO friends (userId, friendId, createdAt) VALUES (?, ?, 0), (?, ?, 0)').run(me.id, friend.id, friend.id, me.id);
    const tid = s.store.createTournament({ name: 'Cup', startAt: s.clock.t + 48 * HOUR, totalPlayers: 4, registerCoins: 100 });
    assert.equal((await set({ coolDown: '24h' })).success, true);
    const until = new Date(s.clock.t + 24 * HOUR).toISOString().replace('T', ' ').slice(0, 16);
    const message = `You are taking a break from games for coins until ${until} UTC.`;
    const challenge = () => s.api('POST', 'api/v1/friend/game-request', { token: me.token, form: { userId: friend.id, coins: '50' } });
    const register = () => s.api('POST', 'api/v1/user/register-tournament', { token: me.token, form: { tournamentId: tid } });
    const coins = s.store.userById(me.id).coins;
    for (const call of [challenge, register]) assert.deepEqual([(await call()).body.success, (await call()).body.message], [false, message]);
    assert.equal(s.store.userById(me.id).coins, coins, 'no fee taken');
    s.clock.t += 24 * HOUR;
    for (const call of [challenge, register]) assert.equal((await call()).body.success, true);
  });

  await t.test('the developer clock moves only when developer endpoints are on', async () => {
    assert.equal((await s.api('POST', 'api/v1/dev/clock', { form: { advanceMs: '1000' } })).status, 404);
    process.env.TARQUELL_DEV_ENDPOINTS = '1';
    const dev = await startServer();
    delete process.env.TARQUELL_DEV_ENDPOINTS;
    t.after(() => dev.close());
    const before = dev.store.now();
    const r = await dev.api('POST', 'api/v1/dev/clock', { form: { advanceMs: String(25 * HOUR) } });
    assert.deepEqual([r.body.success, r.body.data.now], [true, before + 25 * HOUR]);
    assert.equal(dev.store.now(), before + 25 * HOUR);
    assert.equal((await dev.api('POST', 'api/v1/dev/clock', { form: { advanceMs: '-1' } })).status, 400);
  });
});

test('limits in matchmaking: a stake limit of 100 lets two 50-coin matches start and refuses the third', async (t) => {
  const bed = await startTestbed();
  t.after(() => bed.close());
  const ua = bed.user('Ann', { coins: 1000 });
  const ub = bed.user('Bob', { coins: 1000 });
  bed.store.setStakeControls(ua.id, { dailyStakeLimit: 100 });
  for (const m of ['m1', 'm2']) {
    bed.store.holdStakes(m, [ua.id, ub.id], 50, 'random');
    bed.store.settleMatch({ matchId: m, winnerId: ub.id, loserId: ua.id });
  }
  assert.throws(() => bed.store.holdStakes('m3', [ub.id, ua.id], 50, 'random'), (err) => err.code === 'STAKE_LIMIT' && err.userId === ua.id);
  assert.equal(bed.store.userById(ub.id).coins, 1100, 'nobody paid for the refused match');
  const a = await bed.connect(ua);
  a.emit('randomMatch', { coins: 50 });
  const refused = await a.next('findMatchStatus');
  assert.deepEqual([refused.status, refused.message], [false, 'You reached your daily stake limit of 100 coins. It resets at 00:00.']);

  // The loss limit counts the net of the day's play: 100 lost, a limit of 120, a 50 stake.
  bed.store.setStakeControls(ua.id, { dailyStakeLimit: null });
  bed.store.advanceClock(25 * HOUR);
  const uc = bed.user('Cy', { coins: 1000 });
  bed.store.setStakeControls(uc.id, { dailyLossLimit: 120 });
  bed.store.holdStakes('m4', [uc.id, ub.id], 100, 'random');
  bed.store.settleMatch({ matchId: 'm4', winnerId: ub.id, loserId: uc.id });
  const c = await bed.connect(uc);
  c.emit('randomMatch', { coins: 50 });
  assert.equal((await c.next('findMatchStatus')).message, 'You reached your daily loss limit of 120 coins. It resets at 00:00.');
  // A new day starts from nothing.
  bed.store.advanceClock(24 * HOUR);
  c.emit('randomMatch', { coins: 50 });
  await c.next('findMatchSuccess');
});
