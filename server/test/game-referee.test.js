'use strict';
// The referee on its own, with chosen hands and deck: the bid exchange in each of its
// outcomes (with what each side is shown of it), and the second bidder who has no card
// that may answer.
const test = require('node:test');
const assert = require('node:assert/strict');
const { setTimeout: sleep } = require('node:timers/promises');

// Zero-delay steps of the referee run on timers.
const tick = () => sleep(5);
const { Match } = require('../src/game/match');
const { gameSettings } = require('../src/game/settings');
const { loadConfig } = require('../src/config');

const { library } = loadConfig(process.env, {});
const settings = gameSettings(library, {}, { dealDelayMs: 0, bidSettleDelayMs: 0, bidRevealDelayMs: 0, trickDecideDelayMs: 0, trickNextDelayMs: 0 });
const card = (value) => {
  const c = library.cards.find((x) => x.cardId === value);
  return { value, points: c.cardPoints, cardvalue: c.cardvalue };
};

// A match whose first bidder is "p1" (random() = 0) and whose hands and deck are set
// before the bid question is asked; the revealed card is deck[0].
function rigged(hand1, hand2, deck) {
  const sent = [];
  const hub = { send: (userId, event, body) => sent.push({ userId, event, body }) };
  const info = (id) => ({ _id: id, userName: id, profileImage: '', avatar: '', badge: '' });
  const m = new Match({ id: 'm', players: [{ id: 'p1', info: info('p1') }, { id: 'p2', info: info('p2') }], settings, library, hub, random: () => 0 });
  m.start();
  m.hands.set('p1', hand1.map(card));
  m.hands.set('p2', hand2.map(card));
  m.deck = deck.map(card);
  return { m, sent, of: (userId, event) => sent.filter((e) => e.userId === userId && e.event === event).map((e) => e.body) };
}

const values = (cards) => cards.map((c) => c.value).sort();

test('the bid exchange', async () => {
  const cases = [
    // label, p1 bids, p2 bids (or null), revealed, winner, p1 hand after, p2 hand after, revealed card at the deck's end
    ['the first bidder matches the revealed suit', 'h2', 's2', 'hA', 'p1', ['hA', 'c2'], ['s2', 'd2'], false],
    ['only the second bidder matches', 'h2', 's2', 'sA', 'p2', ['h2', 'c2'], ['sA', 'd2'], false],
    ['nobody matches: both keep their cards', 'h2', 's2', 'dA', '', ['h2', 'c2'], ['s2', 'd2'], true],
    ['the second bidder declined and the first matches', 'h2', null, 'hA', 'p1', ['hA', 'c2'], ['s2', 'd2'], false],
  ];
  for (const [label, bid1, bid2, revealed, winner, after1, after2, revealedLast] of cases) {
    const { m, of } = rigged(['h2', 'c2'], ['s2', 'd2'], [revealed, 'c7', 'c6']);
    await tick();
    assert.equal(m.bidRound('p1', true), null, label);
    assert.equal(m.bidCard('p1', bid1), null, label);
    if (bid2) {
      assert.equal(m.bidRound('p2', true), null, label);
      assert.equal(m.bidCard('p2', bid2), null, label);
    } else {
      assert.equal(m.bidRound('p2', false), null, label);
    }
    const told = of('p1', 'updatedMatchDetails')[0];
    assert.equal(told.bidWinner, winner, label);
    assert.equal(told.randomCardFromDeck.value, revealed, label);
    assert.equal(told.dominantSuite, revealed[0], label);
    assert.deepEqual(values(m.hands.get('p1')), [...after1].sort(), label);
    assert.deepEqual(values(m.hands.get('p2')), [...after2].sort(), label);
    assert.deepEqual(values(told.cards), [...after1].sort(), `${label}: p1 is told its hand`);
    assert.equal(m.deck.length, 3, `${label}: the deck keeps its size`);
    assert.equal(m.deck[m.deck.length - 1].value === revealed, revealedLast, label);
    // Of the other hand, a side sees the faces the bid showed and nothing else.
    const shown = new Set([bid1, bid2, revealed].filter(Boolean));
    const view = m.snapshot('p2').matchDetails;
    assert.deepEqual(view.opponentCards.map((c) => c.value).filter(Boolean).sort(), after1.filter((v) => shown.has(v)).sort(), `${label}: p2's view of p1's hand`);
    assert.equal(view.opponentCards.length, after1.length);
    assert.ok(view.deck.every((c) => c.value === ''), `${label}: the deck stays hidden`);
    await tick();
    assert.equal(of('p1', 'gameTurn')[0].turn, winner || 'p1', `${label}: the winner leads (a drawn leader otherwise)`);
    m.abort();
  }
});

test('a second bidder with nothing that may answer is not asked', async () => {
  const { m, of } = rigged(['h2', 'c2'], ['h3', 'hK'], ['sA', 'c7', 'c6']);
  await tick();
  m.bidRound('p1', true);
  m.bidCard('p1', 'h2');
  assert.equal(of('p2', 'playBidTurn').length, 1, 'only the first question was put');
  assert.equal(of('p2', 'updatedMatchDetails').length, 1);
  assert.match(m.bidRound('p2', true), /notYourBid/);
  m.abort();
});
