'use strict';
// One seat per player at a time, and the edges of a session on the socket: a newer
// connection, a log-out and an account deletion each end the older sockets at once,
// say why, and a deleted player's match ends for the opponent at once.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startTestbed } = require('../load/testbed');
const { startServer } = require('../test-support/rest');
const { Player } = require('../load/client');

test('a player waiting in a tournament is not seated in a random match, and gets one match only', async (t) => {
  const bed = await startTestbed();
  t.after(() => bed.close());
  const id = bed.store.createTournament({ name: 'Seat Cup', startAt: bed.store.now() + 60000, totalPlayers: 4, registerCoins: 0 });
  const users = ['Ada', 'Ben', 'Cat', 'Dan'].map((n) => bed.user(n));
  for (const u of users) bed.store.toggleRegistration(id, u.id);
  const [ada, ben, cat, dan] = await Promise.all(users.map((u) => bed.connect(u)));
  bed.store.db.prepare('UPDATE tournaments SET startAt = ? WHERE id = ?').run(bed.store.now() - 1, id);
  bed.game.tournaments.poll();
  for (const p of [ada, ben]) {
    p.emit('randomMatch', { tournament: id });
    await p.next('fixtureScreen');
  }
  // Ada waits for the first round; a random match would give her a second seat.
  const eve = await bed.connect(bed.user('Eve'));
  eve.emit('randomMatch', { coins: 100 });
  await eve.next('findMatchSuccess');
  ada.emit('randomMatch', { coins: 100 });
  assert.match((await ada.next('error')).message, /already in a game/);
  assert.equal(bed.game.inspect().matches, 0, 'Eve still waits alone');

  // Everyone joins: the first round pairs all four.
  for (const p of [cat, dan]) p.emit('randomMatch', { tournament: id });
  const start = await ada.next('gameStart');
  const match = bed.game.matchOf(ada.id);
  assert.equal(match.id, start.matchId);
  assert.equal(match.tournamentId, id);
  assert.equal(ada.log.filter((e) => e.event === 'gameStart').length, 1);
});

test('a newer connection ends the older one at once; its events no longer count', async (t) => {
  const bed = await startTestbed();
  t.after(() => bed.close());
  const ann = bed.user('Ann');
  const first = await bed.connect(ann);
  const refused = first.next('error', (e) => e.status === 401, 3000);
  const gone = new Promise((resolve) => first.socket.once('disconnect', resolve));
  const second = await bed.connect(ann);
  const told = await refused;
  assert.equal(told.reason, 'replaced');
  // Sent after the newer connection: dropped, as it would be once closed.
  first.emit('setLanguage', { language: 'sw' });
  await gone;
  assert.equal(bed.store.userById(ann.id).language, 'en');
  second.emit('setLanguage', { language: 'sw' });
  assert.deepEqual(await second.next('setLanguageSuccess'), { language: 'sw' });
});

test('log-out, expiry and deletion each end the socket with their own reason; a deleted player forfeits at once', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const url = s.base.replace(/\/$/, '');
  const open = async (token) => {
    const p = await Player.connect(url, `Bearer ${token}`);
    t.after(() => p.close());
    const told = p.next('error', (e) => e.status === 401, 3000);
    told.catch(() => {}); // awaited only where the socket is to be ended
    return { p, told };
  };

  const leaving = s.makeUser('Leaver');
  const one = await open(leaving.token);
  assert.equal((await s.api('GET', 'api/v1/user/logout', { token: leaving.token })).body.success, true);
  assert.deepEqual(await one.told, { message: 'You have logged out.', status: 401, reason: 'loggedOut' });
  const stale = await open('no-such-token');
  assert.equal((await stale.told).reason, 'sessionExpired');
  assert.match((await stale.told).message, /session has expired/);

  // A match between two players; one deletes the account in the middle of it.
  const stay = s.makeUser('Stayer');
  const go = s.makeUser('Goner');
  const a = await open(stay.token);
  const b = await open(go.token);
  for (const p of [a.p, b.p]) p.emit('randomMatch', { coins: 100 });
  for (const p of [a.p, b.p]) assert.equal((await p.next('findMatchStatus')).status, true);
  const started = Date.now();
  assert.equal((await s.api('GET', 'api/v1/user/delete', { token: go.token })).body.success, true);
  assert.equal((await b.told).reason, 'accountDeleted');
  assert.deepEqual(await a.p.next('gameWin', () => true, 5000), { winnerId: stay.id });
  assert.ok(Date.now() - started < 5000, 'not after the rejoin window');
  assert.equal(s.store.userById(stay.id).coins, 1100, 'the held stakes go to the opponent');
});

test('challenges: friends only, a few a minute, and a newer one ends the older, which can no longer be accepted', async (t) => {
  const s = await startServer();
  const players = [];
  // The server goes first: it ends the sockets while its store is still open.
  t.after(async () => {
    await s.close();
    for (const p of players) p.close();
  });
  const url = s.base.replace(/\/$/, '');
  const [sender, friend, other, stranger] = ['Sender', 'Friend', 'Other', 'Stranger'].map((n) => s.makeUser(n));
  for (const u of [friend, other]) await s.api('POST', 'api/v1/friend/addFriend', { token: sender.token, form: { userId: u.id } });
  const challenge = (to) => s.api('POST', 'api/v1/friend/game-request', { token: sender.token, form: { userId: to.id, coins: 50 } });

  assert.match((await challenge(stranger)).body.message, /only challenge your friends/);
  assert.equal(s.store.db.prepare('SELECT COUNT(*) AS n FROM game_requests WHERE toUserId = ?').get(stranger.id).n, 0);

  const f = await Player.connect(url, `Bearer ${friend.token}`);
  const a = await Player.connect(url, `Bearer ${sender.token}`);
  players.push(f, a);
  const older = (await challenge(friend)).body.data.roomId;
  await f.next('gameRequest');
  const newer = (await challenge(other)).body.data.roomId;
  assert.equal(s.store.gameRequestByRoom(older).status, 'expired', 'the newer challenge ends the older');
  assert.equal(s.store.gameRequestByRoom(newer).status, 'pending');
  // The friend accepts the older one: nothing starts, the sender's stake stays his.
  f.emit('requestStatus', { roomId: older, status: true });
  assert.equal((await f.next('error')).status, 400);
  assert.equal(s.store.db.prepare('SELECT COUNT(*) AS n FROM stakes').get().n, 0, 'no match was started');
  assert.equal(s.store.userById(sender.id).coins, 1000);
  const list = await s.api('POST', 'api/v1/friend/game-request-list', { token: friend.token, form: { searchKey: '' } });
  assert.deepEqual(list.body.data, []);

  // A few a minute, then a wait.
  for (let i = 2; i < s.config.challengesPerMinute; i++) assert.equal((await challenge(other)).body.success, true);
  assert.match((await challenge(other)).body.message, /too quickly/);
  s.clock.t += 60 * 1000;
  assert.equal((await challenge(other)).body.success, true);
});

test('a socket sending events far too fast: the surplus is dropped, the player warned, then the socket closed', async (t) => {
  const burst = 40;
  const bed = await startTestbed({ options: { socketEventsPerSecond: 20, socketEventBurst: burst, socketCloseAfterDropped: 200 } });
  t.after(() => bed.close());
  const ann = bed.user('Ann');
  const p = await bed.connect(ann);
  let answered = 0;
  p.socket.on('setLanguageSuccess', () => { answered += 1; });
  const warned = p.next('error', (e) => e.status === 429, 3000);
  const closed = new Promise((resolve) => p.socket.once('disconnect', resolve));
  const started = Date.now();
  for (let i = 0; i < 1000; i++) p.emit('setLanguage', { language: 'en' });
  assert.match((await warned).message, /Too many actions/);
  await closed;
  const seconds = (Date.now() - started) / 1000;
  assert.ok(answered >= burst, `the burst is served (${answered})`);
  assert.ok(answered <= burst + Math.ceil(seconds * 20) + 1, `no more than the rate allows: ${answered} in ${seconds} s`);
  assert.equal(p.log.filter((e) => e.event === 'error' && e.body.status === 429).length, 1, 'one warning, not one per event');
  // Another socket is not held back by it.
  const bob = await bed.connect(bed.user('Bob'));
  bob.emit('setLanguage', { language: 'sw' });
  assert.deepEqual(await bob.next('setLanguageSuccess'), { language: 'sw' });
});
