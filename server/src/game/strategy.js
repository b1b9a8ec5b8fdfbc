'use strict';
// A plain card player used for house bots, automatic moves and the load script. It reads
// only what a client sees of a match: its own hand, the card on the table and the
// dominant suit.
const { suitOf, trickWinner, bidAnswerAllowed } = require('./rules');

const cheapestFirst = (a, b) => a.points - b.points || a.cardvalue - b.cardvalue;

// Bid when the hand is long in one suit: a revealed card of that suit is then likely.
function wantsBid(hand) {
  const counts = {};
  for (const c of hand) counts[suitOf(c.value)] = (counts[suitOf(c.value)] || 0) + 1;
  return Object.values(counts).some((n) => n >= 3);
}

// The bid card: a cheap card of the longest suit, never one the rule forbids.
function bidCard(hand, firstBidCard) {
  const allowed = hand.filter((c) => bidAnswerAllowed(firstBidCard, c));
  if (allowed.length === 0) return null;
  const counts = {};
  for (const c of allowed) counts[suitOf(c.value)] = (counts[suitOf(c.value)] || 0) + 1;
  return [...allowed].sort((a, b) => counts[suitOf(b.value)] - counts[suitOf(a.value)] || cheapestFirst(a, b))[0];
}

// Leading: the cheapest card outside the dominant suit. Answering: the cheapest card that
// wins the trick when the trick is worth taking, otherwise the cheapest card.
function playCard(hand, tableCard, dominant) {
  if (hand.length === 0) return null;
  const sorted = [...hand].sort(cheapestFirst);
  if (!tableCard) return sorted.find((c) => suitOf(c.value) !== dominant) || sorted[0];
  const winners = sorted.filter((c) => trickWinner(tableCard, c, dominant) === 'answer');
  if (winners.length && (tableCard.points > 0 || winners[0].points > 0)) return winners[0];
  return sorted[0];
}

module.exports = { wantsBid, bidCard, playCard };
