'use strict';
// Store operations that only the game server needs, written on the store's own handle.
const secrets = require('../secrets');

function createQueries(store) {
  const { db } = store;
  const setLanguage = db.prepare('UPDATE users SET language = ? WHERE id = ?');
  const botByName = db.prepare("SELECT * FROM users WHERE loginType = 'bot' AND userNameKey = ?");
  const nameInUse = db.prepare('SELECT 1 FROM users WHERE userNameKey = ? LIMIT 1');
  const blocks = db.prepare('SELECT blockedId AS id FROM blocks WHERE blockerId = ? UNION SELECT blockerId FROM blocks WHERE blockedId = ?').pluck();

  return {
    setLanguage: (userId, language) => setLanguage.run(language, userId).changes > 0,

    // Everyone the user blocked or is blocked by: never his random partner.
    blockedEither: (userId) => blocks.all(userId, userId),

    refundTournament: (tournamentId) => store.refundTournament(tournamentId).map((p) => p.userId),

    // House bots are accounts of their own kind ('bot'), which no login reaches, so that
    // matches, coins and stakes need no special case; their balance is topped up when it
    // runs low. A name some player already holds is skipped.
    houseBot: (index, minCoins) => {
      for (let i = index; ; i++) {
        const name = `HouseBot${i}`;
        let user = botByName.get(name.toLowerCase());
        if (!user) {
          if (nameInUse.get(name.toLowerCase())) continue;
          user = store.createUser({ loginType: 'bot', userName: name, fullName: 'House bot', avatarId: `avatar${(i % 5) + 1}`, coins: 0, completeProfile: true });
        }
        if (user.coins < minCoins) store.adjustCoins(user.id, minCoins * 10 - user.coins, 'house');
        return store.userById(user.id);
      }
    },

    newMatchId: () => secrets.newId(),
  };
}

module.exports = { createQueries };
