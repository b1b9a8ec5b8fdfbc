'use strict';
// The referee of one online match. It owns the deck, both hands, the bid round, the
// table, the scores and the turn clock, and tells each side what happened from that
// side's point of view through `hub.send(userId, event, body)`. A side is told its own
// cards, every card once it is played or turned by the bid, and the number of the others:
// the opponent's hand and the deck go out as hidden cards, the opponent's draws as "".
//
// Every move, from a socket, a house bot or the clock, enters through bidRound, bidCard
// or playCard; each returns null when the move was taken and a message when it was
// refused (the caller answers with an `error`). Nothing here touches sockets or coins:
// the end of the match is reported once through onEnd(match, result).
const { SUITS, suitOf, trickWinner, bidAnswerAllowed, canAnswerBid, buildDeck, specialMove, wireCard } = require('./rules');
const strategy = require('./strategy');
const texts = require('./texts');
const { clientSeconds } = require('./settings');

const wireList = (cards) => cards.map(wireCard);
// What a player is told of a card he may not see: the record's shape with every field
// at its default, so a reader of the full record still reads it.
const hiddenCard = () => wireCard(null);
const hiddenList = (cards) => cards.map(hiddenCard);

class Match {
  // players: [{ id, info: { _id, userName, profileImage, avatar, badge }, language }, x2]
  // options: stake, gameType, tournamentId, noDraws (ties go to the last trick's winner),
  // tournamentEnd(userId, result) -> bool, onEnd(match, result), fairDeal (fairdeal.js:
  // the deal and every chance of the match come from its seeds, shown at the end)
  constructor({ id, players, settings, library, hub, random = Math.random, now = Date.now, log = () => {}, ...options }) {
    this.id = id;
    this.players = players;
    this.ids = players.map((p) => p.id);
    this.settings = settings;
    this.library = library;
    this.hub = hub;
    this.random = random;
    this.now = now;
    this.log = log;
    this.stake = options.stake || 0;
    this.gameType = options.gameType || 'random';
    this.tournamentId = options.tournamentId || '';
    this.noDraws = !!options.noDraws;
    this.tournamentEnd = options.tournamentEnd || (() => false);
    this.onEnd = options.onEnd || (() => {});
    this.fairDeal = options.fairDeal || null;
    this.draws = null;

    this.deck = [];
    this.hands = new Map(this.ids.map((u) => [u, []]));
    this.scores = new Map(this.ids.map((u) => [u, 0]));
    this.table = []; // [{ userId, card }] in the order played
    this.dominant = '';
    this.phase = 'dealing'; // dealing | bidQuestion | bidCard | trick | wait | over
    this.inBid = true;
    this.bidders = [];
    this.bidIndex = 0;
    this.bidCards = new Map();
    this.turn = '';
    this.turnStartedAt = 0;
    this.turnTimer = null;
    this.timers = new Set();
    this.lastTrickWinner = '';
    this.result = null;
    this.seen = new Set(); // card ids both sides have seen face up (played or turned by the bid)
  }

  get started() {
    return this.phase !== 'dealing';
  }

  // A hand as `userId` may see it: his own in full, another's with only the seen faces.
  handFor(userId, owner) {
    const cards = this.hands.get(owner);
    if (owner === userId) return wireList(cards);
    return cards.map((c) => (this.seen.has(c.value) ? wireCard(c) : hiddenCard()));
  }

  has(userId) {
    return this.ids.includes(userId);
  }

  other(userId) {
    return this.ids[0] === userId ? this.ids[1] : this.ids[0];
  }

  player(userId) {
    return this.players.find((p) => p.id === userId);
  }

  get over() {
    return this.phase === 'over';
  }

  send(userId, event, body) {
    this.hub.send(userId, event, body);
  }

  // What both sides see alike goes out once for the match's room (one encoding, one
  // write to each socket), where the hub has rooms; a bare hub is told per player.
  both(event, body) {
    if (this.hub.room) this.hub.room(this, event, body);
    else for (const u of this.ids) this.send(u, event, body);
  }

  later(ms, fn) {
    const t = setTimeout(() => {
      this.timers.delete(t);
      if (!this.over) fn();
    }, Math.max(0, ms));
    this.timers.add(t);
  }

  startClock(userId) {
    this.stopClock();
    this.turn = userId;
    this.turnStartedAt = this.now();
    this.turnTimer = setTimeout(() => this.autoMove(), this.settings.turnTimeMs + this.settings.graceMs);
  }

  stopClock() {
    if (this.turnTimer) clearTimeout(this.turnTimer);
    this.turnTimer = null;
  }

  // ---- start ----

  // A chance of the match: the seeded draw when the deal is seeded, else `random`.
  pick(name, n) {
    return this.draws ? this.draws[name] % n : Math.floor(this.random() * n);
  }

  start() {
    if (this.fairDeal) {
      const { cards, ...draws } = this.fairDeal.deal(this.library);
      this.deck = cards;
      this.draws = draws;
    } else {
      this.deck = buildDeck(this.library, this.random);
    }
    const perPlayer = Math.max(0, Math.min(this.library.cardsPerPlayer, Math.floor((this.deck.length - 1) / 2)));
    for (let i = 0; i < perPlayer; i++) {
      for (const u of this.ids) this.hands.get(u).push(this.deck.shift());
    }
    const first = this.ids[this.pick('firstSeat', 2)];
    this.bidders = [first, this.other(first)];
    for (const u of this.ids) {
      this.send(u, 'gameStart', {
        matchId: this.id,
        deck: hiddenList(this.deck),
        turn: first,
        bidRound: true,
        cards: wireList(this.hands.get(u)),
        opponentCards: this.handFor(u, this.other(u)),
        opponentInfo: this.player(this.other(u)).info,
      });
    }
    this.phase = 'wait';
    this.later(this.settings.dealDelayMs, () => this.askBid(0));
  }

  // ---- bid round ----

  askBid(index) {
    this.bidIndex = index;
    this.phase = 'bidQuestion';
    this.startClock(this.bidders[index]);
    this.both('playBidTurn', { playBidTurn: true, turn: this.turn });
  }

  bidRound(userId, status) {
    if (this.over) return texts.key('matchOver');
    if (this.phase !== 'bidQuestion' || this.turn !== userId) return texts.key('notYourBid');
    if (typeof status !== 'boolean') return texts.key('badMove');
    if (status && this.bidIndex === 1) {
      const first = this.bidCards.get(this.bidders[0]);
      if (!canAnswerBid(first, this.hands.get(userId))) return texts.key('noBidAnswer');
    }
    this.stopClock();
    if (!status) {
      if (this.bidIndex === 0) this.settleWithoutBid();
      else this.resolveBid();
      return null;
    }
    this.phase = 'bidCard';
    this.startClock(userId);
    this.both('playBidCard', { playBidCard: true, turn: userId });
    return null;
  }

  bidCard(userId, cardId, automatic = false) {
    if (this.over) return texts.key('matchOver');
    if (this.phase !== 'bidCard' || this.turn !== userId) return texts.key('notYourTurn');
    const hand = this.hands.get(userId);
    const at = hand.findIndex((c) => c.value === cardId);
    if (at < 0) return texts.key('notInHand');
    const first = this.bidIndex === 1 ? this.bidCards.get(this.bidders[0]) : null;
    if (!bidAnswerAllowed(first, hand[at])) return texts.key('bidSuit');
    this.stopClock();
    const [card] = hand.splice(at, 1);
    this.seen.add(card.value);
    this.bidCards.set(userId, card);
    this.table.push({ userId, card });
    this.both('playCard', automatic ? { turn: userId, card: card.value, automatic: true } : { turn: userId, card: card.value });
    // A second bidder whose whole hand shares the first bid card's suit could only
    // decline, so the question is not put to him.
    const second = this.bidders[1];
    if (this.bidIndex === 0 && canAnswerBid(card, this.hands.get(second))) this.askBid(1);
    else this.resolveBid();
    return null;
  }

  // The first bidder declined: a suit is drawn and that player leads.
  settleWithoutBid() {
    this.dominant = SUITS[this.pick('noBidSuit', SUITS.length)];
    this.inBid = false;
    this.phase = 'wait';
    for (const u of this.ids) {
      this.send(u, 'updatedMatchDetails', {
        dominantSuite: this.dominant,
        deck: hiddenList(this.deck),
        cards: wireList(this.hands.get(u)),
        bidRound: false,
        randomCardFromDeck: wireCard(null),
        bidWinner: '',
      });
    }
    const leader = this.bidders[0];
    this.later(this.settings.bidSettleDelayMs, () => this.startTrick(leader));
  }

  // A card is turned from the deck and names the dominant suit. A bidder whose card has
  // that suit swaps it for the turned card (the first bidder is checked first); every
  // other bid card goes back to its owner, and the turned card, when nobody takes it,
  // goes to the bottom of the deck.
  resolveBid() {
    this.phase = 'wait';
    const at = this.pick('turnIndex', this.deck.length);
    const [revealed] = this.deck.splice(at, 1);
    this.seen.add(revealed.value);
    this.dominant = suitOf(revealed.value);
    let winner = '';
    for (const u of this.bidders) {
      const card = this.bidCards.get(u);
      if (!winner && card && suitOf(card.value) === this.dominant) {
        winner = u;
        this.deck.push(card);
        this.hands.get(u).push(revealed);
      } else if (card) {
        this.hands.get(u).push(card);
      }
    }
    if (!winner) this.deck.push(revealed);
    this.table = [];
    this.bidCards.clear();
    this.inBid = false;
    for (const u of this.ids) {
      this.send(u, 'updatedMatchDetails', {
        dominantSuite: this.dominant,
        deck: hiddenList(this.deck),
        cards: wireList(this.hands.get(u)),
        bidRound: false,
        randomCardFromDeck: wireCard(revealed),
        bidWinner: winner,
      });
    }
    const leader = winner || this.ids[this.pick('leaderSeat', 2)];
    this.later(this.settings.bidRevealDelayMs, () => this.startTrick(leader));
  }

  // ---- tricks ----

  startTrick(userId) {
    this.phase = 'trick';
    this.startClock(userId);
    this.both('gameTurn', { turn: userId });
  }

  playCard(userId, cardId, automatic = false) {
    if (this.over) return texts.key('matchOver');
    if (this.phase !== 'trick' || this.turn !== userId) return texts.key('notYourTurn');
    const hand = this.hands.get(userId);
    const at = hand.findIndex((c) => c.value === cardId);
    if (at < 0) return texts.key('notInHand');
    this.stopClock();
    const [card] = hand.splice(at, 1);
    this.seen.add(card.value);
    this.table.push({ userId, card });
    this.both('playCard', automatic ? { turn: userId, card: card.value, automatic: true } : { turn: userId, card: card.value });
    if (this.table.length === 1) {
      this.startTrick(this.other(userId));
    } else {
      this.phase = 'wait';
      this.turn = '';
      this.later(this.settings.trickDecideDelayMs, () => this.finishTrick());
    }
    return null;
  }

  finishTrick() {
    const [lead, answer] = this.table;
    const side = trickWinner(lead.card, answer.card, this.dominant);
    const winnerId = side === 'lead' ? lead.userId : answer.userId;
    this.scores.set(winnerId, this.scores.get(winnerId) + lead.card.points + answer.card.points);
    const effect = specialMove(lead.card, answer.card, this.dominant, side);
    this.table = [];
    this.lastTrickWinner = winnerId;

    const complete = this.ids.every((u) => this.hands.get(u).length === 0);
    let result = null;
    if (complete) result = this.finalResult();
    for (const u of this.ids) {
      this.send(u, 'roundWinner', {
        winner: u === winnerId,
        deck: hiddenList(this.deck),
        gameComplete: complete,
        gameWinner: result ? result.winnerId || '' : '',
        gameDraw: result ? result.draw : false,
        points: this.scores.get(winnerId),
        tournamentEnd: result ? !!this.tournamentEnd(u, result) : false,
        specialMove: effect,
      });
    }
    if (result) {
      this.end(result);
      return;
    }
    if (this.deck.length > 0) {
      const loserId = this.other(winnerId);
      const drawn = new Map([[winnerId, this.deck.shift() || null], [loserId, this.deck.shift() || null]]);
      for (const [u, c] of drawn) if (c) this.hands.get(u).push(c);
      for (const u of this.ids) {
        const mine = drawn.get(u);
        const theirs = drawn.get(this.other(u));
        this.send(u, 'deckCard', { card: mine ? mine.value : '', opponentCard: theirs && this.seen.has(theirs.value) ? theirs.value : '' });
      }
    }
    this.phase = 'wait';
    this.later(this.settings.trickNextDelayMs, () => this.startTrick(winnerId));
  }

  finalResult() {
    const [a, b] = this.ids;
    const sa = this.scores.get(a);
    const sb = this.scores.get(b);
    if (sa === sb) {
      if (this.noDraws) return { winnerId: this.lastTrickWinner, loserId: this.other(this.lastTrickWinner), draw: false, reason: 'tiebreak' };
      return { winnerId: '', loserId: '', draw: true, reason: 'complete' };
    }
    const winnerId = sa > sb ? a : b;
    return { winnerId, loserId: this.other(winnerId), draw: false, reason: 'complete' };
  }

  // ---- ends other than the last trick ----

  // The loser left (selfExit) or stayed away too long; the other side wins at once.
  forfeit(loserId, reason) {
    if (this.over || !this.has(loserId)) return false;
    const winnerId = this.other(loserId);
    this.send(winnerId, 'gameWin', { winnerId });
    this.end({ winnerId, loserId, draw: false, reason });
    return true;
  }

  end(result) {
    this.phase = 'over';
    this.turn = '';
    this.result = result;
    this.stopClock();
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
    // Only now may the players learn the seeds and the deck.
    if (this.fairDeal && this.draws) this.both('matchReveal', this.fairDeal.reveal());
    this.onEnd(this, result);
  }

  // The server is shutting down: stop every timer without settling anything.
  abort() {
    this.phase = 'over';
    this.stopClock();
    for (const t of this.timers) clearTimeout(t);
    this.timers.clear();
  }

  // ---- the clock ----

  // A card played here reaches both players with `automatic: true` (their screens say the
  // time ran out); a move of the house bot is an ordinary one.
  autoMove() {
    this.turnTimer = null;
    if (this.over) return;
    const u = this.turn;
    const view = this.viewFor(u);
    let refused = null;
    if (this.phase === 'bidQuestion') {
      refused = this.bidRound(u, false);
    } else if (this.phase === 'bidCard') {
      // bidRound lets a bidder in only with a card that may answer, so there is one.
      const card = strategy.bidCard(view.hand, view.firstBidCard);
      refused = card ? this.bidCard(u, card.value, true) : 'no bid card';
    } else if (this.phase === 'trick') {
      const card = strategy.playCard(view.hand, view.tableCard, view.dominant);
      refused = card ? this.playCard(u, card.value, true) : 'empty hand';
    }
    this.log(`match ${this.id}: automatic move for ${u} (${this.phase})${refused ? ` refused: ${refused}` : ''}`);
  }

  // ---- what one side sees ----

  viewFor(userId) {
    const lead = this.table.length === 1 ? this.table[0] : null;
    const firstBid = this.bidIndex === 1 ? this.bidCards.get(this.bidders[0]) || null : null;
    return {
      phase: this.phase,
      turn: this.turn,
      hand: [...(this.hands.get(userId) || [])],
      tableCard: lead && lead.userId !== userId ? lead.card : null,
      firstBidCard: firstBid,
      dominant: this.dominant,
    };
  }

  turnLeftSeconds() {
    if (!this.turnTimer) return 0;
    const left = clientSeconds(this.settings, this.turnStartedAt + this.settings.turnTimeMs - this.now());
    return Math.max(0, Math.round(left * 1000) / 1000);
  }

  snapshot(userId) {
    const opp = this.other(userId);
    const onTable = (u) => {
      const e = this.table.find((t) => t.userId === u);
      const c = wireCard(e ? e.card : null);
      delete c._id;
      return c;
    };
    const running = ['bidQuestion', 'bidCard', 'trick'].includes(this.phase);
    return {
      matchDetails: {
        deck: hiddenList(this.deck),
        cards: wireList(this.hands.get(userId)),
        opponentCards: this.handFor(userId, opp),
        bidRound: this.inBid,
        bidStatus: this.phase !== 'bidQuestion',
        turn: running ? this.turn : '',
        myPoints: this.scores.get(userId),
        opponentPoints: this.scores.get(opp),
        myCardPlayed: onTable(userId),
        opponentCardPlayed: onTable(opp),
        turnleftTime: running ? this.turnLeftSeconds() : 0,
        opponent: this.player(opp).info,
        dominantSuite: this.dominant,
      },
      isGameEnd: this.over,
    };
  }
}

// What a player with no running match is told: a snapshot of nothing, marked over.
function emptySnapshot() {
  const table = wireCard(null);
  delete table._id;
  return {
    matchDetails: {
      deck: [], cards: [], opponentCards: [], bidRound: false, bidStatus: false, turn: '', myPoints: 0, opponentPoints: 0,
      myCardPlayed: table, opponentCardPlayed: { ...table }, turnleftTime: 0,
      opponent: { _id: '', userName: '', profileImage: '', avatar: '', badge: '' }, dominantSuite: '',
    },
    isGameEnd: true,
  };
}

module.exports = { Match, emptySnapshot };
