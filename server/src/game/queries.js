'use strict';
// Store operations that only the game server needs, written on the store's own handle.
const secrets = require('../secrets');

function createQueries(store) {
  const { db } = store;
  const setLanguage = db.prepare('UPDATE users SET language = ? WHERE id = ?');
  const registrations = db.prepare('SELECT userId, fee FROM tournament_players WHERE tournamentId = ?');
  const dropRegistrations = db.prepare('DELETE FROM tournament_players WHERE tournamentId = ?');
  const botByName = db.prepare("SELECT * FROM users WHERE loginType = 'guest' AND userNameKey = ?");

  return {
    setLanguage: (userId, language) => setLanguage.run(language, userId).changes > 0,

    // A tournament that cannot be played gives every fee back, in one transaction.
    refundTournament: db.transaction((tournamentId) => {
      const rows = registrations.all(tournamentId);
      for (const r of rows) if (r.fee > 0) store.adjustCoins(r.userId, r.fee);
      dropRegistrations.run(tournamentId);
      return rows.map((r) => r.userId);
    }),

    // House bots are ordinary (guest) accounts, so that matches, coins and the
    // leaderboard need no special case; their balance is topped up when it runs low.
    houseBot: (index, minCoins) => {
      const name = `HouseBot${index}`;
      let user = botByName.get(name.toLowerCase());
      if (!user) {
        user = store.createUser({ loginType: 'guest', userName: name, fullName: 'House bot', avatarId: `avatar${(index % 5) + 1}`, coins: 0, completeProfile: true });
      }
      if (user.coins < minCoins) store.adjustCoins(user.id, minCoins * 10 - user.coins);
      return store.userById(user.id);
    },

    newMatchId: () => secrets.newId(),
  };
}

module.exports = { createQueries };
