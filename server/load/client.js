'use strict';
// A player of the game server over socket.io-client 2.x (Engine.IO 3, WebSocket only),
// the protocol generation of the phone client. Used by the load script and the tests.
//
//   const p = await Player.connect(url, token)
//   p.emit('randomMatch', { coins: 50 })
//   await p.next('gameStart')            the next unread event of that name (body)
//   p.log                                every event received, in order: { event, body, at }
//   p.autoPlay()                         answers every turn with the plain strategy,
//                                        tracking its hand from the events alone
const ioClient = require('socket.io-client');
const { performance } = require('perf_hooks');
const strategy = require('../src/game/strategy');

// The card catalogue, as the phone client has it: the server names cards by id alone
// when it shows them (played, drawn), and hides the rest.
let catalogue = null;
function cardsById() {
  if (!catalogue) {
    catalogue = new Map(require('../src/config').library.cards.map((c) => [c.cardId, { value: c.cardId, points: c.cardPoints, cardvalue: c.cardvalue }]));
  }
  return catalogue;
}

class Player {
  constructor(socket, { name = '' } = {}) {
    this.socket = socket;
    this.name = name;
    this.log = [];
    this.read = new Set();
    this.waiters = [];
    this.id = '';
    this.mirror = null;
    this.sentAt = new Map(); // card id -> time of our move, to time its echo
    this.echoTimes = [];
    this.errors = [];
    const original = socket.onevent;
    socket.onevent = (packet) => {
      const [event, body] = packet.data || [];
      this.receive(event, body);
      original.call(socket, packet);
    };
  }

  static connect(url, token, { name = '', timeoutMs = 5000 } = {}) {
    const socket = ioClient(url, {
      path: '/socket.io',
      transports: ['websocket'],
      extraHeaders: token === undefined ? {} : { 'x-access-token': token },
      reconnection: false,
      forceNew: true,
      timeout: timeoutMs,
    });
    const player = new Player(socket, { name });
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${name}: no connection`)), timeoutMs);
      socket.once('connect', () => {
        clearTimeout(timer);
        resolve(player);
      });
      socket.once('connect_error', (err) => {
        clearTimeout(timer);
        reject(err);
      });
    });
  }

  receive(event, body) {
    const entry = { event, body, at: performance.now() };
    this.log.push(entry);
    if (event === 'error') this.errors.push(body);
    if (this.mirror) this.track(entry);
    for (const w of [...this.waiters]) w();
  }

  emit(event, body) {
    if (body === undefined) this.socket.emit(event);
    else this.socket.emit(event, body);
  }

  // Resolves with the body of the first unread event named `event` that passes `match`.
  next(event, match = () => true, timeoutMs = 5000) {
    return new Promise((resolve, reject) => {
      const look = () => {
        for (let i = 0; i < this.log.length; i++) {
          const e = this.log[i];
          if (!this.read.has(i) && e.event === event && match(e.body)) {
            this.read.add(i);
            return e;
          }
        }
        return null;
      };
      const found = look();
      if (found) return resolve(found.body);
      const waiter = () => {
        const e = look();
        if (!e) return;
        clearTimeout(timer);
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        resolve(e.body);
      };
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        reject(new Error(`${this.name}: no ${event} within ${timeoutMs} ms; got ${this.log.map((e) => e.event).join(', ')}`));
      }, timeoutMs);
      this.waiters.push(waiter);
      return undefined;
    });
  }

  events(from = 0) {
    return this.log.slice(from).map((e) => e.event);
  }

  // ---- playing by itself ----

  autoPlay({ bid = (hand) => strategy.wantsBid(hand), thinkMs = () => 0, onMatchEnd = () => {} } = {}) {
    this.mirror = { hand: [], known: new Map(cardsById()), table: null, dominant: '', firstBid: null, inBid: false, bid, thinkMs, onMatchEnd };
    return this;
  }

  act(fn) {
    const delay = this.mirror.thinkMs();
    if (delay > 0) setTimeout(fn, delay);
    else setImmediate(fn);
  }

  move(event, card) {
    this.sentAt.set(card.value, performance.now());
    this.emit(event, { card: card.value });
  }

  track({ event, body, at }) {
    const m = this.mirror;
    const b = body || {};
    const learn = (list) => { for (const c of list || []) if (c && c.value) m.known.set(c.value, { value: c.value, points: c.points, cardvalue: c.cardvalue }); };
    switch (event) {
      case 'gameStart':
        m.known = new Map(cardsById());
        learn(b.cards); learn(b.opponentCards); learn(b.deck);
        m.hand = (b.cards || []).map((c) => m.known.get(c.value));
        m.table = null; m.dominant = ''; m.firstBid = null; m.inBid = true;
        break;
      case 'playBidTurn':
        if (b.turn === this.id) this.act(() => this.emit('bidRound', { status: !!m.bid(m.hand) }));
        break;
      case 'playBidCard':
        if (b.turn === this.id) {
          this.act(() => {
            const card = strategy.bidCard(m.hand, m.firstBid);
            if (card) this.move('bidCard', card);
          });
        }
        break;
      case 'gameTurn':
        if (b.turn === this.id) {
          this.act(() => {
            const card = strategy.playCard(m.hand, m.table, m.dominant);
            if (card) this.move('playCard', card);
          });
        }
        break;
      case 'playCard': {
        const card = m.known.get(b.card);
        if (b.turn === this.id) {
          m.hand = m.hand.filter((c) => c.value !== b.card);
          const sent = this.sentAt.get(b.card);
          if (sent !== undefined) {
            this.echoTimes.push(at - sent);
            this.sentAt.delete(b.card);
          }
        } else if (m.inBid) {
          m.firstBid = card || null;
        } else {
          m.table = card || null;
        }
        break;
      }
      case 'updatedMatchDetails':
        learn(b.cards);
        m.hand = (b.cards || []).map((c) => m.known.get(c.value));
        m.dominant = b.dominantSuite || '';
        m.inBid = false; m.firstBid = null; m.table = null;
        break;
      case 'roundWinner':
        m.table = null;
        if (b.gameComplete) m.onMatchEnd(b);
        break;
      case 'deckCard':
        if (b.card && m.known.has(b.card)) m.hand.push(m.known.get(b.card));
        break;
      case 'gameWin':
        m.onMatchEnd(b);
        break;
      case 'selfMatchDetails': {
        // A snapshot replaces everything tracked so far, and may hand us the turn.
        const d = b.matchDetails || {};
        if (b.isGameEnd) break;
        learn(d.deck); learn(d.cards); learn(d.opponentCards);
        for (const c of [d.myCardPlayed, d.opponentCardPlayed]) if (c && c.value) learn([c]);
        m.hand = (d.cards || []).map((c) => m.known.get(c.value));
        m.dominant = d.dominantSuite || '';
        m.inBid = !!d.bidRound;
        const theirs = d.opponentCardPlayed && d.opponentCardPlayed.value ? m.known.get(d.opponentCardPlayed.value) : null;
        m.firstBid = m.inBid ? theirs : null;
        m.table = m.inBid ? null : theirs;
        if (d.turn === this.id) {
          if (m.inBid && !d.bidStatus) this.track({ event: 'playBidTurn', body: { turn: this.id }, at });
          else this.track({ event: m.inBid ? 'playBidCard' : 'gameTurn', body: { turn: this.id }, at });
        }
        break;
      }
      default:
    }
  }

  close() {
    this.socket.close();
  }
}

module.exports = { Player };
