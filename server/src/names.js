'use strict';
// The key a user name is stored and compared under: its look-alike skeleton. NFKC folds
// compatibility forms (full-width "ＡＭＡＮＩ" is "AMANI"), the confusables map of the
// `confusables` package replaces characters that look like Latin letters with those
// letters (Cyrillic "А" is "A", "í" is "i"), and case goes last. Two names with one key
// cannot both be held by registered accounts; names in scripts the map leaves alone
// (Chinese, say) keep their own characters.
const { remove } = require('confusables');

function nameKey(name) {
  const text = String(name ?? '').normalize('NFKC');
  return remove(text).toLowerCase().normalize('NFKC');
}

module.exports = { nameKey };
