'use strict';
// The rule cases the client's own rules are held to as well (tests/data/rule-cases.json):
// both sides must decide every row alike.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { trickWinner, bidAnswerAllowed, canAnswerBid } = require('../src/game/rules');

const table = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'tests', 'data', 'rule-cases.json'), 'utf8'));
const card = ([value, points, cardvalue]) => ({ value, points, cardvalue });

test('tricks are decided as the client decides them', () => {
  assert.ok(table.trick.length > 0);
  for (const row of table.trick) {
    assert.equal(trickWinner(card(row.lead), card(row.answer), row.dominant), row.winner, row.case);
  }
});

test('bid answers are allowed as the client allows them', () => {
  assert.ok(table.bidAnswer.length > 0);
  for (const row of table.bidAnswer) {
    assert.equal(bidAnswerAllowed(card(row.bidCard), card(row.card)), row.allowed, row.case);
    assert.equal(canAnswerBid(card(row.bidCard), row.hand.map(card)), row.canAnswer, row.case);
  }
});
