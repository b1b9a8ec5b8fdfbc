'use strict';
// The card rules of a match, as small pure functions so that the referee, the house bot
// and the tests share one reading of them.
//
// A card is { value, points, cardvalue } where value is the catalogue id; its first
// letter (either case) names the suit.

const SUITS = ['d', 'c', 's', 'h'];

function suitOf(cardId) {
  if (typeof cardId !== 'string' || cardId.length === 0) return '';
  const s = cardId[0].toLowerCase();
  return SUITS.includes(s) ? s : '';
}

// Decides a trick. `lead` was played first; a full tie (two cards of one suit with equal
// points and equal rank value, which the catalogue cannot produce) goes to the card that
// led, so the result never depends on which seat a player sits in. The client decides
// practice tricks alike: tests/data/rule-cases.json holds both to the same cases.
// Returns 'lead' or 'answer'.
function trickWinner(lead, answer, dominant) {
  const ls = suitOf(lead.value);
  const as = suitOf(answer.value);
  if (ls === as) {
    if (answer.points !== lead.points) return answer.points > lead.points ? 'answer' : 'lead';
    if (answer.cardvalue !== lead.cardvalue) return answer.cardvalue > lead.cardvalue ? 'answer' : 'lead';
    return 'lead';
  }
  if (dominant && as === dominant) return 'answer';
  return 'lead';
}

// The second bid card must not share the suit of the first one; a bidder whose hand
// holds no other suit is not asked (see canAnswerBid).
function bidAnswerAllowed(firstBidCard, card) {
  return !firstBidCard || suitOf(firstBidCard.value) !== suitOf(card.value);
}

function canAnswerBid(firstBidCard, hand) {
  return hand.some((c) => bidAnswerAllowed(firstBidCard, c));
}

// The deck of a match: the first totalCardsInDeck catalogue entries, shuffled.
function buildDeck(library, random = Math.random) {
  const count = Math.max(0, Math.min(library.totalCardsInDeck, library.cards.length));
  const deck = library.cards.slice(0, count).map((c) => ({ value: c.cardId, points: c.cardPoints, cardvalue: c.cardvalue }));
  for (let i = deck.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [deck[i], deck[j]] = [deck[j], deck[i]];
  }
  return deck;
}

// Names of special tricks shown by the client as effects (compared in lower case there).
// Only the first that applies is named.
const SPECIAL_MOVES = {
  trumpCut: 'trumpcut', // a dominant card takes a lead of another suit worth 10 points or more
  bigTrick: 'bigtrick', // the trick holds 21 points or more
  aceCapture: 'acecapture', // an ace (11 points) is taken by the other side
};

function specialMove(lead, answer, dominant, winnerSide) {
  const winCard = winnerSide === 'lead' ? lead : answer;
  const loseCard = winnerSide === 'lead' ? answer : lead;
  if (dominant && suitOf(winCard.value) === dominant && suitOf(loseCard.value) !== dominant && loseCard.points >= 10) {
    return SPECIAL_MOVES.trumpCut;
  }
  if (lead.points + answer.points >= 21) return SPECIAL_MOVES.bigTrick;
  if (loseCard.points === 11) return SPECIAL_MOVES.aceCapture;
  return '';
}

// The record of a card on the wire.
function wireCard(card) {
  if (!card) return { name: '', points: 0, suit: '', value: '', cardvalue: 0, _id: '' };
  return { name: card.value, points: card.points, suit: suitOf(card.value), value: card.value, cardvalue: card.cardvalue, _id: card.value };
}

module.exports = { SUITS, suitOf, trickWinner, bidAnswerAllowed, canAnswerBid, buildDeck, specialMove, SPECIAL_MOVES, wireCard };
