'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('../test-support/rest');

const DAY = 24 * 60 * 60 * 1000;

test('social', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const me = s.makeUser('Me');
  const ann = s.makeUser('Ann');
  const bob = s.makeUser('Bob');
  const cy = s.makeUser('Cy_x');
  const guest = s.makeUser('Guesty', { loginType: 'guest' });
  const board = async (who, status, search = '') => (await s.api('POST', 'api/v1/friend/leaderBoard', { token: who.token, form: { status, search } })).body;

  await t.test('the leaderboard counts recorded wins per period, in rank order', async () => {
    // Now is Wednesday 2026-06-10 12:00 UTC; the week began on Monday the 8th.
    const at = (ms, match) => {
      const saved = s.clock.t;
      s.clock.t = ms;
      assert.equal(s.store.recordMatch(match), true);
      s.clock.t = saved;
    };
    const now = s.clock.t;
    at(now - 1000, { matchId: 'm1', winnerId: ann.id, loserId: bob.id, stake: 50, gameType: 'random' });
    at(now - 1 * DAY, { matchId: 'm2', winnerId: bob.id, loserId: ann.id, stake: 50, gameType: 'random' });
    at(now - 1 * DAY - 1, { matchId: 'm3', winnerId: bob.id, loserId: ann.id, stake: 50, gameType: 'random' });
    at(now - 5 * DAY, { matchId: 'm4', winnerId: cy.id, loserId: ann.id, stake: 50, gameType: 'random' });
    at(now - 5 * DAY - 1, { matchId: 'm5', winnerId: cy.id, loserId: ann.id, stake: 50, gameType: 'random' });
    at(now - 5 * DAY - 2, { matchId: 'm6', winnerId: cy.id, loserId: ann.id, stake: 50, gameType: 'random' });
    at(now - 200 * DAY, { matchId: 'm7', winnerId: me.id, loserId: ann.id, isDraw: false });
    for (let i = 0; i < 4; i++) at(now - 400 * DAY - i, { matchId: `old${i}`, winnerId: me.id, loserId: ann.id });
    at(now, { matchId: 'draw', winnerId: me.id, loserId: ann.id, isDraw: true });
    assert.equal(s.store.recordMatch({ matchId: 'm1', winnerId: ann.id, loserId: bob.id }), false, 'a match counts once');

    const wins = (body) => Object.fromEntries(body.data.map((u) => [u.userName, u.wins]));
    const top = (body) => body.data[0].userName;
    const cases = [
      ['daily', 'Ann', { Ann: 1, Bob: 0, Cy_x: 0, Me: 0 }],
      ['weekly', 'Bob', { Ann: 1, Bob: 2, Cy_x: 0, Me: 0 }],
      ['monthly', 'Cy_x', { Ann: 1, Bob: 2, Cy_x: 3, Me: 0 }],
      ['yearly', 'Cy_x', { Ann: 1, Bob: 2, Cy_x: 3, Me: 0 }],
      ['all', 'Me', { Ann: 1, Bob: 2, Cy_x: 3, Me: 5 }],
    ];
    for (const [status, leader, expected] of cases) {
      const body = await board(me, status);
      assert.equal(body.success, true);
      assert.equal(top(body), leader, status);
      const got = wins(body);
      for (const [name, n] of Object.entries(expected)) assert.equal(got[name], n, `${status} ${name}`);
      assert.equal(got.Guesty, undefined, 'guests are not ranked');
      const sorted = body.data.map((u) => u.wins);
      assert.deepEqual(sorted, [...sorted].sort((a, b) => b - a));
    }
    const entry = (await board(me, 'all')).data[0];
    assert.deepEqual(Object.keys(entry).sort(), ['_id', 'avatar', 'badge', 'isBlock', 'isFriends', 'profileImage', 'userName', 'wins']);
    assert.equal((await s.api('POST', 'api/v1/friend/leaderBoard', { token: me.token, form: { status: 'hourly' } })).body.success, false);
  });

  await t.test('search matches names literally, LIKE wildcards included', async () => {
    assert.deepEqual((await board(me, 'all', 'an')).data.map((u) => u.userName), ['Ann']);
    assert.deepEqual((await board(me, 'all', '_')).data.map((u) => u.userName), ['Cy_x']);
    assert.deepEqual((await board(me, 'all', '%')).data, []);
  });

  await t.test('add friend, friend list with search, and isFriends', async () => {
    const add = await s.api('POST', 'api/v1/friend/addFriend', { token: me.token, form: { userId: ann.id } });
    assert.equal(add.body.success, true);
    assert.equal((await s.api('POST', 'api/v1/friend/addFriend', { token: me.token, form: { userId: ann.id } })).body.success, false);
    assert.equal((await s.api('POST', 'api/v1/friend/addFriend', { token: me.token, form: { userId: me.id } })).body.success, false);
    assert.equal((await s.api('POST', 'api/v1/friend/addFriend', { token: me.token, form: { userId: guest.id } })).body.success, false);
    assert.equal((await s.api('POST', 'api/v1/friend/addFriend', { token: me.token, form: { userId: 'ffffffffffffffffffffffff' } })).body.success, false);
    await s.api('POST', 'api/v1/friend/addFriend', { token: me.token, form: { userId: bob.id } });

    const list = await s.api('POST', 'api/v1/friend/list', { token: me.token, form: { search: '' } });
    assert.deepEqual(list.body.data.map((u) => u.userName), ['Ann', 'Bob']);
    assert.deepEqual(Object.keys(list.body.data[0]).sort(), ['_id', 'avatar', 'badge', 'profileImage', 'userName', 'wins']);
    assert.equal(list.body.data[0].wins, 1);
    const searched = await s.api('POST', 'api/v1/friend/list', { token: me.token, form: { search: 'BO' } });
    assert.deepEqual(searched.body.data.map((u) => u.userName), ['Bob']);
    const theirs = await s.api('POST', 'api/v1/friend/list', { token: ann.token, form: { search: '' } });
    assert.deepEqual(theirs.body.data.map((u) => u.userName), ['Me'], 'friendship goes both ways');
    const flags = Object.fromEntries((await board(me, 'all')).data.map((u) => [u.userName, u.isFriends]));
    assert.deepEqual([flags.Ann, flags.Bob, flags.Cy_x], [true, true, false]);
  });

  await t.test('game requests: a room with a stake, the received list, the bus event', async () => {
    const events = [];
    const listener = (e) => events.push(e);
    s.bus.on('gameRequest', listener);
    t.after(() => s.bus.off('gameRequest', listener));
    const sent = await s.api('POST', 'api/v1/friend/game-request', { token: me.token, form: { userId: ann.id, coins: '500' } });
    assert.equal(sent.body.success, true);
    assert.equal(events.length, 1);
    assert.deepEqual(events[0], { fromUserId: me.id, toUserId: ann.id, roomId: sent.body.data.roomId, coins: 500 });
    assert.equal(s.store.gameRequestByRoom(events[0].roomId).status, 'pending');
    for (const coins of ['75', '-50', 'abc', '']) {
      const r = await s.api('POST', 'api/v1/friend/game-request', { token: me.token, form: { userId: ann.id, coins } });
      assert.equal(r.body.success, false, coins);
    }
    const poor = s.makeUser('Poor', { coins: 10 });
    assert.equal((await s.api('POST', 'api/v1/friend/game-request', { token: poor.token, form: { userId: ann.id, coins: 50 } })).body.success, false);
    await s.api('POST', 'api/v1/friend/addFriend', { token: bob.token, form: { userId: ann.id } });
    await s.api('POST', 'api/v1/friend/game-request', { token: bob.token, form: { userId: ann.id, coins: 50 } });

    const list = await s.api('POST', 'api/v1/friend/game-request-list', { token: ann.token, form: { searchKey: '' } });
    assert.equal(list.body.success, true);
    assert.deepEqual(list.body.data.map((r) => [r.userName, r.coins]), [['Bob', 50], ['Me', 500]]);
    const row = list.body.data.find((r) => r.userName === 'Me');
    assert.deepEqual(Object.keys(row).sort(), ['_id', 'avatar', 'badge', 'coins', 'profileImage', 'userId', 'userName', 'wins']);
    assert.deepEqual([row._id, row.userId], [sent.body.data.roomId, me.id]);
    const searched = await s.api('POST', 'api/v1/friend/game-request-list', { token: ann.token, form: { searchKey: 'bo' } });
    assert.deepEqual(searched.body.data.map((r) => r.userName), ['Bob']);
    const notes = await s.api('POST', 'api/v1/user/notification-list', { token: ann.token, form: { offset: 0, limit: 10 } });
    assert.ok(notes.body.data.data.some((n) => n.type === 'gameRequest'));

    s.clock.t += s.config.gameRequestTtlMs + 1;
    const stale = await s.api('POST', 'api/v1/friend/game-request-list', { token: ann.token, form: { searchKey: '' } });
    assert.deepEqual(stale.body.data, [], 'old requests lapse');
    s.clock.t -= s.config.gameRequestTtlMs + 1;
  });

  await t.test('blocking: the blocker vanishes from the other\'s lists and requests stop both ways', async () => {
    const pending = s.store.db.prepare("SELECT roomId FROM game_requests WHERE fromUserId = ? AND toUserId = ? AND status = 'pending'")
      .all(me.id, ann.id).map((r) => r.roomId);
    assert.ok(pending.length > 0);
    const closed = [];
    const listener = (e) => closed.push(e);
    s.bus.on('gameRequestsClosed', listener);
    t.after(() => s.bus.off('gameRequestsClosed', listener));
    const blocked = await s.api('POST', 'api/v1/friend/block-user', { token: ann.token, form: { user: me.id } });
    assert.equal(blocked.body.success, true);
    assert.deepEqual(closed, [{ byUserId: ann.id, roomIds: pending }], 'the game server hears of the requests the block closed');
    assert.equal(s.store.gameRequestByRoom(pending[0]).status, 'rejected');
    assert.equal((await s.api('POST', 'api/v1/friend/block-user', { token: ann.token, form: { user: me.id } })).body.success, false);

    const annBoard = Object.fromEntries((await board(ann, 'all')).data.map((u) => [u.userName, u.isBlock]));
    assert.equal(annBoard.Me, true, 'the blocker still sees the blocked player, marked');
    assert.ok(!(await board(me, 'all')).data.some((u) => u.userName === 'Ann'), 'the blocked player no longer sees the blocker');
    assert.ok(!(await s.api('POST', 'api/v1/friend/list', { token: me.token, form: { search: '' } })).body.data.some((u) => u.userName === 'Ann'));
    assert.ok(!(await s.api('POST', 'api/v1/friend/list', { token: ann.token, form: { search: '' } })).body.data.some((u) => u.userName === 'Me'));
    const requests = await s.api('POST', 'api/v1/friend/game-request-list', { token: ann.token, form: { searchKey: '' } });
    assert.ok(!requests.body.data.some((r) => r.userName === 'Me'), 'pending requests from the blocked player vanish');
    for (const [who, other] of [[me, ann], [ann, me]]) {
      assert.equal((await s.api('POST', 'api/v1/friend/game-request', { token: who.token, form: { userId: other.id, coins: 50 } })).body.success, false);
      assert.equal((await s.api('POST', 'api/v1/friend/addFriend', { token: who.token, form: { userId: other.id } })).body.success, false);
    }

    const list = await s.api('GET', 'api/v1/friend/blocked-list', { token: ann.token });
    assert.deepEqual(list.body.data.map((u) => u.userName), ['Me']);
    assert.deepEqual(Object.keys(list.body.data[0]).sort(), ['_id', 'avatar', 'badge', 'profileImage', 'userName', 'wins']);
    assert.deepEqual((await s.api('GET', 'api/v1/friend/blocked-list?search=zz', { token: ann.token })).body.data, []);

    const un = await s.api('POST', 'api/v1/friend/unblock-user', { token: ann.token, form: { user: me.id } });
    assert.equal(un.body.success, true);
    assert.equal((await s.api('POST', 'api/v1/friend/unblock-user', { token: ann.token, form: { user: me.id } })).body.success, false);
    assert.ok((await board(me, 'all')).data.some((u) => u.userName === 'Ann'));
    // The block ended the friendship: challenges wait until they are friends again.
    assert.match((await s.api('POST', 'api/v1/friend/game-request', { token: me.token, form: { userId: ann.id, coins: 50 } })).body.message, /only challenge your friends/);
    await s.api('POST', 'api/v1/friend/addFriend', { token: me.token, form: { userId: ann.id } });
    assert.equal((await s.api('POST', 'api/v1/friend/game-request', { token: me.token, form: { userId: ann.id, coins: 50 } })).body.success, true);
  });
});
