'use strict';
// The seeded deal: the shared test vectors, the seeds a match accepts, and whole matches
// in which each player sends a seed on the pairing's commitment and redoes the deal from
// the reveal at the end (and sees the test mode's other deck for what it is).
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const path = require('node:path');
const { startTestbed } = require('../load/testbed');
const { FairDeal, shuffle, commitmentOf } = require('../src/game/fairdeal');

const { vectors } = require(path.join(__dirname, '..', '..', 'tests', 'data', 'fair_deal_vectors.json'));

test('the shuffle gives the shared vectors', () => {
  assert.ok(vectors.length >= 5);
  for (const v of vectors) {
    assert.equal(commitmentOf(v.serverSeed), v.commitment, v.name);
    assert.deepEqual(shuffle(v), { deck: v.deck, firstSeat: v.firstSeat, turnIndex: v.turnIndex, noBidSuit: v.noBidSuit, leaderSeat: v.leaderSeat }, v.name);
    assert.deepEqual([...v.deck].sort(), [...v.cardIds].sort(), `${v.name}: a permutation`);
  }
});

test('a deal takes one well-formed seed per seat, before it is dealt', () => {
  const good = 'ab'.repeat(16);
  const cases = [
    ['too short (120 bits)', 'p1', 'm', 'ab'.repeat(15), false],
    ['too long', 'p1', 'm', 'ab'.repeat(65), false],
    ['odd length', 'p1', 'm', `${good}a`, false],
    ['not hex', 'p1', 'm', `${'zz'}${'ab'.repeat(15)}`, false],
    ['a number', 'p1', 'm', 12345, false],
    ['an object', 'p1', 'm', { seed: good }, false],
    ['another match', 'p1', 'other', good, false],
    ['not a seat', 'p3', 'm', good, false],
    ['upper case is read as lower case', 'p1', 'm', good.toUpperCase(), true],
  ];
  for (const [label, userId, matchId, seed, taken] of cases) {
    const d = new FairDeal({ matchId: 'm', seats: ['p1', 'p2'] });
    assert.equal(d.addClientSeed(userId, matchId, seed), taken, label);
  }
  const d = new FairDeal({ matchId: 'm', seats: ['p1', 'p2'] });
  assert.equal(d.addClientSeed('p1', 'm', good), true);
  assert.equal(d.addClientSeed('p1', 'm', 'cd'.repeat(16)), false, 'a second seed of one seat');
  assert.equal(d.seeded, false);
  assert.equal(d.addClientSeed('p2', 'm', 'cd'.repeat(16)), true);
  assert.equal(d.seeded, true);
  const library = { cards: vectors[0].cardIds.map((cardId) => ({ cardId, cardPoints: 0, cardvalue: 0 })), totalCardsInDeck: 40, cardsPerPlayer: 5 };
  d.deal(library);
  assert.equal(d.addClientSeed('p2', 'm', 'ef'.repeat(16)), false, 'no seed after the deal');
  assert.deepEqual(d.reveal().clientSeeds.map((s) => s.clientSeed).sort(), [good, 'cd'.repeat(16)]);
  assert.equal(d.reveal().jointlySeeded, true);
});

// Plays one match; `seeds` says which of the two players send a seed on the pairing.
async function playSeeded(bed, seeds) {
  const users = [bed.user('Ann'), bed.user('Bob')];
  const players = [];
  const sent = [];
  for (const [i, u] of users.entries()) {
    const p = await bed.connect(u);
    players.push(p);
    sent.push(seeds[i] ? crypto.randomBytes(16).toString('hex') : '');
  }
  const ended = players.map((p) => new Promise((resolve) => p.autoPlay({ onMatchEnd: resolve })));
  players.forEach((p, i) => {
    p.next('findMatchStatus').then((found) => {
      if (sent[i]) p.emit('clientSeed', { matchId: found.matchId, clientSeed: sent[i] });
    });
  });
  players[0].emit('randomMatch', { coins: 50 });
  await players[0].next('findMatchSuccess');
  players[1].emit('randomMatch', { coins: 50 });
  await Promise.all(ended);
  const reveals = await Promise.all(players.map((p) => p.next('matchReveal')));
  return { players, users, sent, reveals };
}

// What one player can check on his own: the commitment, the seeds' shuffle, his hand.
function check(p, reveal, library) {
  const found = p.log.find((e) => e.event === 'findMatchStatus').body;
  const start = p.log.find((e) => e.event === 'gameStart').body;
  const ids = library.cards.slice(0, library.totalCardsInDeck).map((c) => c.cardId);
  const redone = shuffle({ serverSeed: reveal.serverSeed, matchId: reveal.matchId, clientSeeds: reveal.clientSeeds.map((s) => s.clientSeed), cardIds: ids, perPlayer: library.cardsPerPlayer });
  const seat = reveal.seats.indexOf(p.id);
  const hand = redone.deck.slice(0, 2 * library.cardsPerPlayer).filter((_, i) => i % 2 === seat);
  return {
    committed: commitmentOf(reveal.serverSeed) === found.commitment && found.matchId === start.matchId && reveal.matchId === start.matchId,
    deckAsShuffled: JSON.stringify(redone.deck) === JSON.stringify(reveal.deck),
    handAsShuffled: JSON.stringify(hand.sort()) === JSON.stringify(start.cards.map((c) => c.value).sort()),
    firstBidder: reveal.seats[redone.firstSeat] === start.turn,
  };
}

test('whole seeded matches', async (t) => {
  const bed = await startTestbed({ options: { seedWaitMs: 1000 } });
  t.after(() => bed.close());
  const { library } = bed.config;

  await t.test('both players seed the deal and can redo it', async () => {
    const { players, sent, reveals } = await playSeeded(bed, [true, true]);
    assert.deepEqual(reveals[0], reveals[1], 'both are shown the same deal');
    const r = reveals[0];
    assert.equal(r.jointlySeeded, true);
    assert.deepEqual(r.clientSeeds.map((s) => s.clientSeed).sort(), [...sent].sort());
    assert.deepEqual(r.hands.map((h) => h.userId), r.seats);
    for (const p of players) {
      assert.deepEqual(check(p, r, library), { committed: true, deckAsShuffled: true, handAsShuffled: true, firstBidder: true }, p.name);
      // Nothing before the reveal carries a seed, and the reveal is the match's last word.
      const at = p.log.findIndex((e) => e.event === 'matchReveal');
      const before = JSON.stringify(p.log.slice(0, at).map((e) => e.body));
      const othersSeed = sent[1 - players.indexOf(p)];
      for (const secret of [r.serverSeed, othersSeed]) assert.ok(!before.includes(secret), `${p.name} learnt a seed before the end`);
      assert.equal(at, p.log.length - 1 - p.log.slice(at + 1).filter((e) => e.event === 'coinsUpdate').length);
      const details = p.log.find((e) => e.event === 'updatedMatchDetails').body;
      if (details.randomCardFromDeck.value) {
        assert.equal(details.randomCardFromDeck.value, r.deck.slice(2 * library.cardsPerPlayer)[r.turnIndex], 'the turned card is the seeded one');
      }
      assert.deepEqual(p.errors, []);
    }
  });

  await t.test('a player who sends no seed still plays; the deal says it was not joint', async () => {
    const { players, sent, reveals } = await playSeeded(bed, [true, false]);
    const r = reveals[0];
    assert.equal(r.jointlySeeded, false);
    assert.deepEqual(r.clientSeeds, [{ userId: players[0].id, clientSeed: sent[0] }]);
    for (const p of players) assert.equal(check(p, r, library).handAsShuffled, true, p.name);
  });
});

test('the test mode deals another deck than the one revealed', async (t) => {
  const bed = await startTestbed({ options: { seedWaitMs: 1000, dealOtherDeck: true } });
  t.after(() => bed.close());
  const { players, reveals } = await playSeeded(bed, [true, true]);
  for (const p of players) {
    const c = check(p, reveals[0], bed.config.library);
    assert.equal(c.committed && c.deckAsShuffled, true, `${p.name}: the reveal itself is consistent`);
    assert.equal(c.handAsShuffled, false, `${p.name}: but the hand dealt is not the shuffle's`);
  }
});
