'use strict';
// A house bot seated in one match. It receives the same events as a socket would and
// answers through the same entry points of the match, after a short thinking time, using
// only its own hand, the table and the dominant suit.
const strategy = require('./strategy');

class HouseBot {
  constructor({ userId, settings, random = Math.random, log = () => {} }) {
    this.userId = userId;
    this.settings = settings;
    this.random = random;
    this.log = log;
    this.match = null;
    this.timer = null;
  }

  think(fn) {
    if (this.timer) clearTimeout(this.timer);
    const { botThinkMinMs: lo, botThinkMaxMs: hi } = this.settings;
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.match && !this.match.over) fn(this.match);
    }, lo + this.random() * (hi - lo));
  }

  deliver(event, body) {
    if (!this.match || !body || body.turn !== this.userId) return;
    const me = this.userId;
    if (event === 'playBidTurn') {
      this.think((m) => this.report(m.bidRound(me, strategy.wantsBid(m.viewFor(me).hand))));
    } else if (event === 'playBidCard') {
      this.think((m) => {
        const v = m.viewFor(me);
        const card = strategy.bidCard(v.hand, v.firstBidCard);
        if (card) this.report(m.bidCard(me, card.value));
      });
    } else if (event === 'gameTurn') {
      this.think((m) => {
        const v = m.viewFor(me);
        const card = strategy.playCard(v.hand, v.tableCard, v.dominant);
        if (card) this.report(m.playCard(me, card.value));
      });
    }
  }

  report(refused) {
    if (refused) this.log(`house bot ${this.userId}: move refused (${refused})`);
  }

  leave() {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.match = null;
  }
}

module.exports = { HouseBot };
