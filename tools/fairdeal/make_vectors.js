'use strict';
// Writes tests/data/fair_deal_vectors.json: fixed seeds in, the deck order and the
// match's draws out, from the stand-in's shuffle. Both the C++ and the node suites
// check their shuffle against this file, so a change to either one shows at once.
//   node tools/fairdeal/make_vectors.js
const fs = require('node:fs');
const path = require('node:path');
const { shuffle, commitmentOf } = require('../../server/src/game/fairdeal');

const root = path.join(__dirname, '..', '..');
const library = JSON.parse(fs.readFileSync(path.join(root, 'assets', 'GameLibrary.json'), 'utf8'));
const full = library.cards.slice(0, library.totalCardsInDeck).map((c) => c.cardId);
const hex = (byte, n) => byte.repeat(n);

const inputs = [
  { name: 'two client seeds', serverSeed: hex('00', 32), matchId: 'm1', clientSeeds: [hex('11', 16), hex('22', 16)], cardIds: full, perPlayer: 5 },
  { name: 'the same seeds given in the other order', serverSeed: hex('00', 32), matchId: 'm1', clientSeeds: [hex('22', 16), hex('11', 16)], cardIds: full, perPlayer: 5 },
  { name: 'another match id', serverSeed: hex('00', 32), matchId: 'm2', clientSeeds: [hex('11', 16), hex('22', 16)], cardIds: full, perPlayer: 5 },
  { name: 'no client seed', serverSeed: '7f'.repeat(32), matchId: '42', clientSeeds: [], cardIds: full, perPlayer: 5 },
  { name: 'one long client seed', serverSeed: '0123456789abcdef'.repeat(4), matchId: 'match-7', clientSeeds: ['fe'.repeat(64)], cardIds: full, perPlayer: 5 },
  { name: 'a small deck', serverSeed: 'a5'.repeat(32), matchId: 'x', clientSeeds: [hex('01', 32), hex('ff', 16)], cardIds: ['dA', 'd3', 'dK', 'cA', 'c3', 'cK'], perPlayer: 2 },
];

const vectors = inputs.map((v) => {
  const out = shuffle(v);
  return { ...v, commitment: commitmentOf(v.serverSeed), ...out };
});
const file = path.join(root, 'tests', 'data', 'fair_deal_vectors.json');
// One vector a line, so that a change shows as a one-line difference.
fs.writeFileSync(file, `{"vectors": [\n${vectors.map((v) => `  ${JSON.stringify(v)}`).join(',\n')}\n]}\n`);
console.log(`wrote ${vectors.length} vectors to ${file}`);
