'use strict';
// The game server keeps a player who follows the client's own rules from being stranded:
// a short drop while queued, a challenge nobody answers or closed by a block, the state asked for before the
// match begins, the rejoin offer only outside a match, and pauses between the events that
// each open a screen.
const test = require('node:test');
const assert = require('node:assert/strict');
const { performance } = require('node:perf_hooks');
const { startTestbed } = require('../load/testbed');
const { manualClock, quiet, until } = require('../test-support/clock');

// Whether `event` reached p among the events it has not read yet, once everything the
// server sent it so far has arrived.
async function got(p, event) {
  await quiet(p);
  return p.log.some((e, i) => !p.read.has(i) && e.event === event);
}

// Fay challenges Gus for 100 coins, both connected, and Gus has the request.
async function challengeDelivered(friendRequestWaitMs) {
  const bed = await startTestbed({ options: { friendRequestWaitMs } });
  const uf = bed.user('Fay');
  const ug = bed.user('Gus');
  const f = await bed.connect(uf);
  const g = await bed.connect(ug);
  const roomId = bed.store.createGameRequest(uf.id, ug.id, 100);
  bed.bus.emit('gameRequest', { fromUserId: uf.id, toUserId: ug.id, roomId, coins: 100 });
  await g.next('gameRequest');
  return { bed, ug, f, g, roomId };
}

test('a short drop while queued keeps the seat', async (t) => {
  const clock = manualClock();
  const bed = await startTestbed({ options: { queueGraceMs: 800 }, clock });
  t.after(() => bed.close());
  const dropped = (online) => until('the drop', () => bed.game.inspect().online === online - 1);

  await t.test('a partner who queues meanwhile is paired once the player is back', async () => {
    const ua = bed.user('Ann');
    const ub = bed.user('Bob');
    const a = await bed.connect(ua);
    a.emit('randomMatch', { coins: 50 });
    await a.next('findMatchSuccess');
    const online = bed.game.inspect().online;
    a.close();
    await dropped(online);
    const b = await bed.connect(ub);
    b.emit('randomMatch', { coins: 50 });
    await b.next('findMatchSuccess');
    clock.tick(799);
    assert.equal(await got(b, 'findMatchStatus'), false, 'nobody is paired with a seat whose player is away');
    const back = await bed.connect(ua);
    await until('the return', () => bed.game.inspect().online === online + 1);
    clock.tick(0);
    const [startA, startB] = [await back.next('gameStart'), await b.next('gameStart')];
    assert.equal(startA.matchId, startB.matchId);
    assert.equal((await back.next('findMatchStatus')).userName, ub.row.userName);
    b.emit('selfExit');
    await back.next('gameWin');
    back.close();
    b.close();
  });

  await t.test('a drop longer than the grace gives the seat up', async () => {
    const ua = bed.user('Cat');
    const a = await bed.connect(ua);
    a.emit('randomMatch', { coins: 50 });
    await a.next('findMatchSuccess');
    const online = bed.game.inspect().online;
    a.close();
    await dropped(online);
    clock.tick(799);
    assert.equal(bed.game.inspect().queued, 1, 'kept to the end of the grace');
    clock.tick(1);
    assert.equal(bed.game.inspect().queued, 0);
  });
});

test('a house bot due while the player was away is seated when he is back', async (t) => {
  const clock = manualClock();
  const bed = await startTestbed({ options: { houseBots: true, houseBotWaitMs: 50, queueGraceMs: 2000 }, clock });
  t.after(() => bed.close());
  const u = bed.user('Solo');
  const p = await bed.connect(u);
  p.emit('randomMatch', { coins: 50 });
  await p.next('findMatchSuccess');
  p.close();
  await until('the drop', () => bed.game.inspect().online === 0);
  clock.tick(1999); // the bot long due, the grace not over
  assert.equal(bed.game.inspect().matches, 0, 'no match starts without him');
  assert.equal(bed.game.inspect().queued, 1, 'his seat is kept');
  const back = await bed.connect(u);
  await until('the return', () => bed.game.inspect().online === 1);
  clock.tick(0);
  assert.match((await back.next('findMatchStatus')).userName, /^HouseBot\d+$/);
  await back.next('gameStart');
});

test('a challenge nobody answers ends after the waiting time, with a message to the sender', async (t) => {
  const { bed, ug, f, g, roomId } = await challengeDelivered(300);
  t.after(() => bed.close());
  const sentAt = performance.now();
  const ended = await f.next('findMatchStatus', () => true, 3000);
  assert.ok(performance.now() - sentAt >= 250, 'not before the waiting time');
  assert.deepEqual([ended.status, ended.message], [false, 'Gus did not answer your game request.']);
  assert.equal(bed.store.gameRequestByRoom(roomId).status, 'expired');
  g.emit('requestStatus', { roomId, status: true });
  assert.equal((await g.next('error')).status, 400, 'a late answer finds the request gone');
  assert.equal(bed.game.matchOf(ug.id), null);
});

test('a challenge closed by a block ends the sender\'s wait at once, and turning it down again is quiet', async (t) => {
  const { bed, ug, f, g, roomId } = await challengeDelivered(60000);
  t.after(() => bed.close());
  // What the REST side does when Gus blocks Fay.
  bed.store.setGameRequestStatus(roomId, 'rejected');
  bed.bus.emit('gameRequestsClosed', { byUserId: ug.id, roomIds: [roomId, 'no-such-room', 7] });
  const ended = await f.next('findMatchStatus', () => true, 1000);
  assert.deepEqual([ended.status, ended.message], [false, 'Gus declined your game request.']);
  g.emit('requestStatus', { roomId, status: false });
  // Gus's round trip first: his "no" has been handled before Fay's own begins.
  assert.equal(await got(g, 'error'), false, 'a second "no" has nothing to report');
  assert.equal(await got(f, 'findMatchStatus'), false, 'nor is the sender told twice');
  g.emit('requestStatus', { roomId, status: true });
  assert.equal((await g.next('error')).status, 400, 'a "yes" still finds the request gone');
});

test('gameState before the match begins is answered with the snapshot right after gameStart', async (t) => {
  const bed = await startTestbed({ options: { screenGapMs: 200 } });
  t.after(() => bed.close());
  const ua = bed.user('Ann');
  const ub = bed.user('Bob');
  const a = await bed.connect(ua);
  const b = await bed.connect(ub);
  a.emit('randomMatch', { coins: 50 });
  await a.next('findMatchSuccess');
  a.emit('gameState'); // queued
  assert.equal(await got(a, 'selfMatchDetails'), false, 'no "over" snapshot while queued');
  b.emit('randomMatch', { coins: 50 });
  await b.next('findMatchStatus');
  b.emit('gameState'); // matched, not yet dealt
  for (const [p, u] of [[a, ua], [b, ub]]) {
    const start = await p.next('gameStart');
    const i = p.log.findIndex((e) => e.event === 'gameStart');
    assert.equal(p.log[i + 1].event, 'selfMatchDetails', `${u.name}: the snapshot follows the deal`);
    const snap = p.log[i + 1].body;
    assert.equal(snap.isGameEnd, false);
    assert.deepEqual(snap.matchDetails.cards, start.cards);
  }
  // With nothing at all going on, the answer is the empty snapshot, at once.
  const c = await bed.connect(bed.user('Cid'));
  c.emit('gameState');
  assert.equal((await c.next('selfMatchDetails')).isGameEnd, true);
});

test('rejoin is offered only to a player who is not in the match', async (t) => {
  const clock = manualClock();
  const bed = await startTestbed({ options: { rejoinOfferDelayMs: 300, rejoinWindowMs: 10000 }, clock });
  t.after(() => bed.close());
  const ua = bed.user('Ann');
  const ub = bed.user('Bob');
  const a = await bed.connect(ua);
  const b = await bed.connect(ub);
  a.emit('randomMatch', { coins: 50 });
  await a.next('findMatchSuccess');
  b.emit('randomMatch', { coins: 50 });
  clock.tick(0);
  const start = await a.next('gameStart');

  // Back in the match scene after a drop: the client asks for the state at once.
  a.close();
  await until('the drop', () => bed.game.inspect().online === 1);
  const inMatch = await bed.connect(ua);
  await until('the return', () => bed.game.inspect().online === 2);
  inMatch.emit('gameState');
  assert.equal((await inMatch.next('selfMatchDetails')).isGameEnd, false);
  clock.tick(600); // twice the offer's delay
  assert.equal(await got(inMatch, 'rejoin'), false, 'no rejoin inside the match');

  // A restarted client sits in the menu and says nothing about the match: it is offered.
  inMatch.close();
  await until('the second drop', () => bed.game.inspect().online === 1);
  const restarted = await bed.connect(ua);
  await until('the second return', () => bed.game.inspect().online === 2);
  clock.tick(300);
  const offer = await restarted.next('rejoin');
  assert.equal(offer.matchId, start.matchId);
  assert.ok(offer.joinLeftTime > 0 && offer.joinLeftTime <= 10);
});

test('the opponent found and the deal are spaced by the screen gap', async (t) => {
  const bed = await startTestbed({ options: { screenGapMs: 300 } });
  t.after(() => bed.close());
  const a = await bed.connect(bed.user('Ann'));
  const b = await bed.connect(bed.user('Bob'));
  a.emit('randomMatch', { coins: 50 });
  await a.next('findMatchSuccess');
  b.emit('randomMatch', { coins: 50 });
  for (const p of [a, b]) {
    await p.next('gameStart');
    const at = (event) => p.log.find((e) => e.event === event).at;
    assert.ok(at('gameStart') - at('findMatchStatus') >= 250, `${p.name}: ${at('gameStart') - at('findMatchStatus')} ms`);
  }
});

test('the tournament\'s result follows the final\'s last trick after the screen gap', async (t) => {
  const bed = await startTestbed({ options: { screenGapMs: 300 } });
  t.after(() => bed.close());
  const id = bed.store.createTournament({ name: 'Gap Cup', startAt: bed.store.now() + 60000, totalPlayers: 2, registerCoins: 50 });
  const players = [];
  for (const name of ['Ann', 'Bob']) {
    const u = bed.user(name);
    bed.store.toggleRegistration(id, u.id);
    const p = await bed.connect(u);
    p.autoPlay();
    players.push(p);
  }
  bed.store.db.prepare('UPDATE tournaments SET startAt = ? WHERE id = ?').run(bed.store.now() - 1, id);
  bed.game.tournaments.poll();
  for (const p of players) {
    await p.next('tournamentStart');
    p.emit('randomMatch', { tournament: id });
  }
  for (const p of players) {
    await p.next('tournamentResult', () => true, 15000);
    const last = p.log.filter((e) => e.event === 'roundWinner').pop();
    assert.equal(last.body.gameComplete, true);
    const result = p.log.find((e) => e.event === 'tournamentResult');
    assert.ok(result.at - last.at >= 250, `${p.name}: ${result.at - last.at} ms`);
  }
});

test('a tournament whose end cannot be written pays no prize, and its fees come back at the next start', async (t) => {
  const bed = await startTestbed();
  t.after(() => bed.close());
  const id = bed.store.createTournament({ name: 'Fault Cup', startAt: bed.store.now() + 60000, totalPlayers: 2, registerCoins: 100 });
  const money = () => bed.store.db.prepare('SELECT SUM(coins) AS n FROM users').get().n + bed.store.db.prepare('SELECT COALESCE(SUM(fee), 0) AS n FROM tournament_players').get().n;
  const players = [];
  for (const name of ['Ann', 'Bob']) {
    const u = bed.user(name);
    bed.store.toggleRegistration(id, u.id);
    const p = await bed.connect(u);
    p.autoPlay();
    players.push(p);
  }
  const before = money();
  const setStatus = bed.store.setTournamentStatus;
  bed.store.setTournamentStatus = (tid, status, ...rest) => {
    if (status === 'ended') throw new Error('disk full');
    return setStatus(tid, status, ...rest);
  };
  bed.store.db.prepare('UPDATE tournaments SET startAt = ? WHERE id = ?').run(bed.store.now() - 1, id);
  bed.game.tournaments.poll();
  for (const p of players) {
    await p.next('tournamentStart');
    p.emit('randomMatch', { tournament: id });
  }
  for (const p of players) await p.next('tournamentResult', () => true, 15000);
  assert.equal(money(), before, 'no prize paid beside the fees still held');
  bed.store.setTournamentStatus = setStatus;
  bed.store.recoverInterrupted();
  assert.equal(money(), before);
  assert.equal(bed.store.tournamentById(id).status, 'ended');
  for (const p of players) assert.equal(bed.store.userById(p.id).coins, 1000, `${p.name}: the fee is back`);
});
