'use strict';
// Knock-out tournaments over the socket: opening, joining, fixtures, rounds, the
// `tournamentEnd` of each player's last trick, prizes and the final result.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startTestbed } = require('../load/testbed');

async function tournamentWith(bed, names, { fee = 100, totalPlayers = 4 } = {}) {
  const id = bed.store.createTournament({ name: `Cup ${names.join('')}`, startAt: bed.store.now() + 60000, totalPlayers, registerCoins: fee });
  const users = names.map((n) => bed.user(n));
  for (const u of users) bed.store.toggleRegistration(id, u.id);
  const players = [];
  for (const u of users) {
    const p = await bed.connect(u);
    p.autoPlay();
    players.push(p);
  }
  // The start time passes.
  bed.store.db.prepare('UPDATE tournaments SET startAt = ? WHERE id = ?').run(bed.store.now() - 1, id);
  bed.game.tournaments.poll();
  return { id, users, players };
}

const lastTrick = (p, matchId) => {
  let inMatch = false;
  let last = null;
  for (const e of p.log) {
    if (e.event === 'gameStart') inMatch = e.body.matchId === matchId;
    if (inMatch && e.event === 'roundWinner') last = e.body;
  }
  return last;
};

test('a four-player knock-out to its tournamentResult', async (t) => {
  const bed = await startTestbed();
  t.after(() => bed.close());
  const { id, users, players } = await tournamentWith(bed, ['Ada', 'Ben', 'Cat', 'Dan']);
  const coinsAfterFee = 900;

  for (const p of players) assert.deepEqual(await p.next('tournamentStart'), { tournamentIds: [id] });
  assert.equal(bed.store.tournamentById(id).status, 'running');
  for (const [i, p] of players.entries()) {
    p.emit('randomMatch', { tournament: id });
    const fixture = await p.next('fixtureScreen');
    assert.equal(fixture.tournament._id, id);
    assert.equal(fixture.tournament.joinedPlayers, i + 1);
    assert.equal(fixture.fixture.length, 4);
    assert.equal(fixture.winner, '');
  }

  // Round one: two semi-finals.
  const semis = new Map();
  for (const p of players) {
    const found = await p.next('findMatchStatus');
    assert.equal(found.status, true);
    const start = await p.next('gameStart');
    semis.set(p.id, start.matchId);
  }
  assert.equal(new Set(semis.values()).size, 2);

  // Both semi-finals end; their winners play the final and get the result.
  const semiEnds = await Promise.all(players.map((p) => p.next('roundWinner', (w) => w.gameComplete, 20000)));
  const finalists = players.filter((p, i) => semiEnds[i].gameWinner === p.id);
  assert.equal(finalists.length, 2);
  // One semi-final loser leaves from the fixture; the other waits on it for the result.
  const [quitter, waiter] = players.filter((p) => !finalists.includes(p));
  await quitter.next('fixtureScreen');
  quitter.emit('selfExit');
  await quitter.next('selfExitSuccess');
  const results = new Map();
  for (const p of finalists) results.set(p.id, await p.next('tournamentResult', () => true, 20000));
  const over = await waiter.next('tournamentResult');

  for (const p of players) {
    const semi = lastTrick(p, semis.get(p.id));
    assert.equal(semi.gameComplete, true);
    const wonSemi = finalists.includes(p);
    assert.equal(semi.tournamentEnd, !wonSemi, `${p.name}: tournamentEnd of the semi-final`);
    assert.equal(semi.gameWinner === p.id, wonSemi);
    assert.deepEqual(p.errors, []);
    if (!wonSemi) {
      // Knocked out: the fixture follows at once; the result of the whole tournament comes
      // when the final ends, unless the player has left it.
      const after = p.log.slice(p.log.findIndex((e) => e.event === 'roundWinner' && e.body.gameComplete));
      const fx = after.find((e) => e.event === 'fixtureScreen').body;
      assert.equal(fx.fixture.find((f) => f._id === p.id).status.icon, 'eliminated');
      assert.equal(p.events().includes('tournamentResult'), p === waiter, p.name);
    }
  }

  // The final: both are told their tournament is over; the winner gets the prize.
  const finalId = finalists[0].log.filter((e) => e.event === 'gameStart').pop().body.matchId;
  const winnerId = lastTrick(finalists[0], finalId).gameWinner;
  const runnerId = finalists.find((p) => p.id !== winnerId).id;
  for (const p of finalists) {
    assert.equal(lastTrick(p, finalId).tournamentEnd, true);
    assert.match(p.events().join(' '), /fixtureScreen findMatchStatus gameStart( \w+)* roundWinner matchReveal( coinsUpdate)? tournamentResult( screenRefresh)?$/);
    p.emit('gameWinSuccess');
  }
  const t0 = bed.store.tournamentById(id);
  // A full cup: the prizes and, in equal parts to every entrant, what they leave of the fees.
  const share = (4 * t0.registerCoins - t0.winnerAmount - t0.runnerAmount) / 4;
  assert.equal(over.isWinner, false);
  assert.equal(over.winCoins, coinsAfterFee + share);
  assert.equal(over.message, `${t0.name} is over. ${bed.store.userById(winnerId).userName} won the tournament. ${share} coins of the fees not paid out as prizes came back to you.`);
  waiter.emit('gameWinSuccess');
  const won = results.get(winnerId);
  assert.equal(won.isWinner, true);
  assert.equal(won.winCoins, coinsAfterFee + t0.winnerAmount + share);
  assert.match(won.message, new RegExp(`${t0.winnerAmount} coins`));
  assert.equal(results.get(runnerId).isWinner, false);
  assert.equal(bed.store.userById(winnerId).coins, coinsAfterFee + t0.winnerAmount + share);
  assert.equal(bed.store.userById(runnerId).coins, coinsAfterFee + t0.runnerAmount + share);
  for (const u of users) if (u.id !== winnerId && u.id !== runnerId) assert.equal(bed.store.userById(u.id).coins, coinsAfterFee + share);
  assert.equal(t0.status, 'ended');
  assert.equal(t0.winnerId, winnerId);
  const stored = bed.store.fixtureOf(id);
  assert.equal(stored.winner, winnerId);
  assert.equal(stored.fixture[0]._id, winnerId);
  assert.equal(stored.fixture[0].totalWins, 2);
  assert.equal(bed.store.db.prepare('SELECT COUNT(*) AS n FROM matches WHERE tournamentId = ?').get(id).n, 3);
});

test('no-shows are out when the join window closes; a tournament without players is refunded', async (t) => {
  const bed = await startTestbed({ options: { tournamentJoinWindowMs: 300 } });
  t.after(() => bed.close());
  const { id, users, players } = await tournamentWith(bed, ['Eve', 'Fox', 'Gil'], { totalPlayers: 4 });
  const [eve, fox, gil] = players;
  for (const p of [eve, fox]) p.emit('randomMatch', { tournament: id });
  const result = await Promise.all([eve, fox].map((p) => p.next('tournamentResult', () => true, 20000)));
  assert.equal(result.filter((r) => r.isWinner).length, 1);
  assert.equal(gil.events().includes('gameStart'), false);
  gil.emit('randomMatch', { tournament: id });
  assert.match((await gil.next('error')).message, /not open/);
  assert.equal(bed.store.isRegistered(id, users[2].id), 'eliminated');

  const lone = bed.store.createTournament({ name: 'Empty Cup', startAt: bed.store.now() + 60000, totalPlayers: 4, registerCoins: 50 });
  const u = bed.user('Hal');
  bed.store.toggleRegistration(lone, u.id);
  assert.equal(bed.store.userById(u.id).coins, 950);
  bed.store.db.prepare('UPDATE tournaments SET startAt = ? WHERE id = ?').run(bed.store.now() - 1, lone);
  bed.game.tournaments.poll();
  assert.equal(bed.store.userById(u.id).coins, 1000);
  assert.equal(bed.store.tournamentById(lone).status, 'ended');
});

test('every fixture status icon names a picture of the client configuration', () => {
  const fs = require('node:fs');
  const path = require('node:path');
  const { STATUS } = require('../src/game/tournaments');
  const { library, libraryPath } = require('../src/config');
  const pictures = new Map((library.raw.spriteLibrary || []).map((s) => [s.uniqueID, s.sprite]));
  for (const [state, { icon }] of Object.entries(STATUS)) {
    assert.ok(pictures.has(icon), `${state}: no picture "${icon}"`);
    const file = path.join(path.dirname(libraryPath), 'pictures', pictures.get(icon));
    assert.ok(fs.existsSync(file), `${state}: ${file} is missing`);
  }
});
