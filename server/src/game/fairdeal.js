'use strict';
// A deal neither side can choose. The server draws a secret seed and, with the pairing,
// tells both players its SHA-256 (the commitment); each client answers with a random
// seed of its own; the deck order and the match's other draws come from HMAC-SHA-256 of
// the server's seed over the match id and the client seeds; at the end the server shows
// every seed, so each player can redo the shuffle and compare it with what he saw.
// docs/fair-deal.md describes the scheme byte by byte; the C++ client has the same
// shuffle, and tests/data/fair_deal_vectors.json pins both to the same results.
const crypto = require('node:crypto');

const CONTEXT_LABEL = 'tarquell-deal-v1';
const SERVER_SEED_BYTES = 32;
// A client seed is 16 to 64 bytes, in hexadecimal.
const CLIENT_SEED = /^(?:[0-9a-f]{2}){16,64}$/;

const newServerSeed = () => crypto.randomBytes(SERVER_SEED_BYTES).toString('hex');
const commitmentOf = (serverSeedHex) => crypto.createHash('sha256').update(Buffer.from(serverSeedHex, 'hex')).digest('hex');

// An untrusted seed from a client: its lower-case hex text, or '' when it is not one.
function clientSeedOf(v) {
  if (typeof v !== 'string' || v.length > 128) return '';
  const s = v.toLowerCase();
  return CLIENT_SEED.test(s) ? s : '';
}

const u32 = (n) => {
  const b = Buffer.alloc(4);
  b.writeUInt32BE(n >>> 0);
  return b;
};
const field = (buf) => Buffer.concat([u32(buf.length), buf]);

// The draws of one match: 32-bit words from HMAC-SHA-256(serverSeed, context || counter).
// Client seeds enter in ascending order, so the server has no choice of their order.
function stream(serverSeedHex, matchId, clientSeeds) {
  const key = Buffer.from(serverSeedHex, 'hex');
  const context = Buffer.concat([
    field(Buffer.from(CONTEXT_LABEL, 'utf8')),
    field(Buffer.from(String(matchId), 'utf8')),
    ...[...clientSeeds].sort().map((s) => field(Buffer.from(s, 'hex'))),
  ]);
  let counter = 0;
  let block = null;
  let at = 8;
  const word = () => {
    if (at === 8) {
      block = crypto.createHmac('sha256', key).update(Buffer.concat([context, u32(counter++)])).digest();
      at = 0;
    }
    return block.readUInt32BE(4 * at++);
  };
  // A uniform integer in [0, n) by rejection, so that no value is favoured.
  const below = (n) => {
    const limit = Math.floor(0x100000000 / n) * n;
    for (;;) {
      const w = word();
      if (w < limit) return w % n;
    }
  };
  return { below };
}

// Shuffles `cardIds` (catalogue order) and draws the rest of the match's chances:
// the first bidder's seat, the card turned by the bid (an index into the stock left
// after dealing perPlayer cards each), the suit drawn when nobody bids and the seat
// that leads when no bid card matches the turned one.
function shuffle({ serverSeed, matchId, clientSeeds = [], cardIds, perPlayer }) {
  const { below } = stream(serverSeed, matchId, clientSeeds);
  const deck = [...cardIds];
  for (let i = deck.length - 1; i > 0; i--) {
    const j = below(i + 1);
    [deck[i], deck[j]] = [deck[j], deck[i]];
  }
  const stock = Math.max(1, deck.length - 2 * perPlayer);
  return { deck, firstSeat: below(2), turnIndex: below(stock), noBidSuit: below(4), leaderSeat: below(2) };
}

// The scheme for one match. `otherDeck` is a test mode: the cards dealt are not the
// seeds' shuffle (the first two are swapped) while the reveal still shows the shuffle,
// as a cheating server would, so that clients are seen to notice.
class FairDeal {
  constructor({ matchId, seats, humans = seats, otherDeck = false, serverSeed = newServerSeed() }) {
    this.matchId = matchId;
    this.seats = [...seats];
    this.humans = new Set(humans);
    this.otherDeck = otherDeck;
    this.serverSeed = serverSeed;
    this.commitment = commitmentOf(serverSeed);
    this.clientSeeds = new Map(); // userId -> seed, in the order received
    this.dealt = null;
  }

  // Takes one seat's seed while the deal is still open. Returns whether it was taken.
  addClientSeed(userId, matchId, raw) {
    const seed = clientSeedOf(raw);
    if (this.dealt || !seed || matchId !== this.matchId || !this.seats.includes(userId) || this.clientSeeds.has(userId)) return false;
    this.clientSeeds.set(userId, seed);
    return true;
  }

  // Every player at the table (house bots send none) has sent a seed.
  get seeded() {
    return [...this.humans].every((u) => this.clientSeeds.has(u));
  }

  // The deck as card records (catalogue order in, dealt order out) and the other draws.
  deal(library) {
    const count = Math.max(0, Math.min(library.totalCardsInDeck, library.cards.length));
    const catalogue = library.cards.slice(0, count);
    const perPlayer = Math.max(0, Math.min(library.cardsPerPlayer, Math.floor((count - 1) / 2)));
    const out = shuffle({ serverSeed: this.serverSeed, matchId: this.matchId, clientSeeds: [...this.clientSeeds.values()], cardIds: catalogue.map((c) => c.cardId), perPlayer });
    this.dealt = { ...out, perPlayer };
    const ids = [...out.deck];
    if (this.otherDeck && ids.length > 1) [ids[0], ids[1]] = [ids[1], ids[0]];
    const byId = new Map(catalogue.map((c) => [c.cardId, c]));
    const cards = ids.map((id) => {
      const c = byId.get(id);
      return { value: c.cardId, points: c.cardPoints, cardvalue: c.cardvalue };
    });
    return { cards, firstSeat: out.firstSeat, turnIndex: out.turnIndex, noBidSuit: out.noBidSuit, leaderSeat: out.leaderSeat };
  }

  // The body of "matchReveal": everything a player needs to redo the deal.
  reveal() {
    const d = this.dealt;
    const deck = d ? d.deck : [];
    const hands = this.seats.map((userId, seat) => ({
      userId,
      cards: d ? deck.slice(0, 2 * d.perPlayer).filter((_, i) => i % 2 === seat) : [],
    }));
    return {
      matchId: this.matchId,
      commitment: this.commitment,
      serverSeed: this.serverSeed,
      clientSeeds: [...this.clientSeeds].map(([userId, clientSeed]) => ({ userId, clientSeed })),
      jointlySeeded: this.seats.every((u) => this.clientSeeds.has(u)),
      seats: this.seats,
      deck,
      hands,
      firstBidder: d ? this.seats[d.firstSeat] : '',
      turnIndex: d ? d.turnIndex : 0,
    };
  }
}

module.exports = { FairDeal, shuffle, commitmentOf, clientSeedOf, newServerSeed, CONTEXT_LABEL };
