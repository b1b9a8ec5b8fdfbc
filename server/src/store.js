'use strict';
// Storage of the stand-in backend: one SQLite file (':memory:' in tests), reached only
// through bound parameters. Every multi-step change runs in one transaction, so a
// balance never goes below zero and an item is never bought twice, whichever request
// gets there first.
//
// createStore({ file, config, seed = true, now = Date.now }) returns:
//   db                                   the better-sqlite3 handle
//   now()                                the clock the store uses (ms)
// Users and sessions
//   userByToken(token) -> user | null    token with or without the "Bearer " prefix
//   userById(id) -> user | null
//   userByEmail(email), userByReferralCode(code), userByName(name)
//   createSession(userId) -> token       revokeToken(token) -> bool
//   revokeAllSessions(userId) -> count   sessions live config.sessionTtlMs from creation
//   badgeFor(coins) -> badge name
//   adjustCoins(userId, delta) -> balance   one transaction; throws Error with code
//                                        'INSUFFICIENT_COINS' (balance stays) or 'NO_USER'
// Matches and leaderboard
//   recordMatch({ matchId, winnerId, loserId, isDraw, stake, gameType, tournamentId }) -> bool
//                                        idempotent per matchId; wins feed the leaderboard
//   winsOf(userId, sinceMs = 0) -> int   tournamentWins(tournamentId, userId) -> int
//   holdStakes(matchId, userIds, amount, gameType)   takes the stake from every player in
//                                        one transaction; throws INSUFFICIENT_COINS with
//                                        err.userId naming who could not pay (nobody paid)
//   settleMatch({ matchId, winnerId, loserId, isDraw, gameType, tournamentId })
//                                        pays the held stakes to the winner (back on a draw)
//                                        and records the match; a second call pays nothing
//                                        -> { paid: [{ userId, amount }] }
//   refundMatch(matchId, gameType?) -> [{ userId, amount }]   gives held stakes back
//   recoverInterrupted() -> { matches, tournaments }   at start-up: refunds the stakes of
//                                        matches and the fees of tournaments that were
//                                        running when the server stopped
// Friends and blocking
//   areFriends(a, b), hasBlocked(blocker, blocked), isBlockedEither(a, b) -> bool
// Game requests
//   createGameRequest(fromUserId, toUserId, coins) -> roomId
//   gameRequestByRoom(roomId) -> { roomId, fromUserId, toUserId, coins, status, createdAt } | null
//   setGameRequestStatus(roomId, status)  'pending' | 'accepted' | 'rejected' | 'expired'
// Shop and emoji
//   shopItems(userId) -> { skins, cardDecks, emojis }   purchase(userId, itemId) -> { coins, badge }
//   ownsEmoji(userId, emojiId) -> bool   emojisOf(userId) -> [{ _id, name, imageUrl }]
// Notifications
//   addNotification(userId, { title, description, type }) -> id
//   notifications(userId, offset, limit) -> { rows, totalCount }
// Tournaments (times in ms since the epoch)
//   createTournament({...}) -> id        listTournaments() -> [tournament]
//   tournamentById(id) -> tournament | null   (with `players`, the number registered)
//   registeredUsers(tournamentId) -> [user & { state, registeredAt }] in registration order
//   isRegistered(tournamentId, userId) -> state | null
//   toggleRegistration(tournamentId, userId) -> { registered, coins, badge, count }
//   setFixture(tournamentId, fixture)    an array of fixture entries, or { fixture, winner },
//                                        as an object or JSON text; fixtureOf(id) -> { fixture, winner } | null
//   setTournamentStatus(id, 'upcoming' | 'running' | 'ended', winnerId?)
//   setTournamentPlayerState(tournamentId, userId, 'registered' | 'playing' | 'eliminated' | 'winner')
//   ensureUpcomingTournaments() -> number created
const fs = require('fs');
const path = require('path');
const Database = require('better-sqlite3');
const secrets = require('./secrets');
const { nameKey } = require('./names');

const SCHEMA = `
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  loginType TEXT NOT NULL,
  email TEXT,
  passwordHash TEXT,
  emailVerified INTEGER NOT NULL DEFAULT 0,
  socialId TEXT,
  userName TEXT NOT NULL,
  userNameKey TEXT NOT NULL,
  fullName TEXT NOT NULL DEFAULT '',
  day TEXT NOT NULL DEFAULT '',
  month TEXT NOT NULL DEFAULT '',
  year TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '',
  profilePicture TEXT NOT NULL DEFAULT '',
  avatarId TEXT NOT NULL DEFAULT '',
  coins INTEGER NOT NULL DEFAULT 0 CHECK (coins >= 0),
  badge TEXT NOT NULL DEFAULT '',
  referralCode TEXT NOT NULL UNIQUE,
  referredBy TEXT,
  completeProfile INTEGER NOT NULL DEFAULT 0,
  welcomeBonusGiven INTEGER NOT NULL DEFAULT 0,
  loginCount INTEGER NOT NULL DEFAULT 0,
  language TEXT NOT NULL DEFAULT 'en',
  deviceToken TEXT NOT NULL DEFAULT '',
  deviceType TEXT NOT NULL DEFAULT '',
  createdAt INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS users_email ON users(email) WHERE loginType = 'email';
CREATE UNIQUE INDEX IF NOT EXISTS users_social ON users(loginType, socialId) WHERE socialId IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS users_name ON users(userNameKey) WHERE loginType <> 'guest';
CREATE UNIQUE INDEX IF NOT EXISTS users_guest_name ON users(userNameKey) WHERE loginType = 'guest';
CREATE TABLE IF NOT EXISTS sessions (
  tokenHash TEXT PRIMARY KEY,
  userId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  createdAt INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(userId);
CREATE TABLE IF NOT EXISTS email_tokens (
  tokenHash TEXT PRIMARY KEY,
  userId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expiresAt INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS password_otps (
  userId TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  otpHash TEXT NOT NULL,
  expiresAt INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  grantAddress TEXT,
  grantExpiresAt INTEGER,
  windowStart INTEGER NOT NULL DEFAULT 0,
  windowCount INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS friends (
  userId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  friendId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  createdAt INTEGER NOT NULL,
  PRIMARY KEY (userId, friendId)
);
CREATE TABLE IF NOT EXISTS blocks (
  blockerId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  blockedId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  createdAt INTEGER NOT NULL,
  PRIMARY KEY (blockerId, blockedId)
);
CREATE TABLE IF NOT EXISTS matches (
  matchId TEXT PRIMARY KEY,
  winnerId TEXT,
  loserId TEXT,
  isDraw INTEGER NOT NULL DEFAULT 0,
  stake INTEGER NOT NULL DEFAULT 0,
  gameType TEXT NOT NULL DEFAULT '',
  tournamentId TEXT,
  playedAt INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS matches_winner ON matches(winnerId, playedAt);
CREATE TABLE IF NOT EXISTS game_requests (
  roomId TEXT PRIMARY KEY,
  fromUserId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  toUserId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  coins INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',
  createdAt INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS game_requests_to ON game_requests(toUserId, status);
CREATE TABLE IF NOT EXISTS shop_items (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  cost INTEGER NOT NULL CHECK (cost >= 0),
  costType TEXT NOT NULL DEFAULT 'coins',
  imageUrl TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  sortOrder INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS purchases (
  userId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  itemId TEXT NOT NULL REFERENCES shop_items(id),
  purchasedAt INTEGER NOT NULL,
  PRIMARY KEY (userId, itemId)
);
CREATE TABLE IF NOT EXISTS notifications (
  id TEXT PRIMARY KEY,
  userId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  title TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  type TEXT NOT NULL DEFAULT '',
  createdAt INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS notifications_user ON notifications(userId, createdAt);
CREATE TABLE IF NOT EXISTS tournaments (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  startAt INTEGER NOT NULL,
  totalPlayers INTEGER NOT NULL,
  winningAmount INTEGER NOT NULL,
  winnerAmount INTEGER NOT NULL,
  runnerAmount INTEGER NOT NULL,
  registerCoins INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'upcoming',
  fixture TEXT,
  winnerId TEXT,
  createdAt INTEGER NOT NULL
);
-- Stakes of running matches, taken from the balances when a match starts and paid out
-- (or back) in the transaction that ends it; rows left at start-up belong to matches
-- that were running when the server stopped. No foreign key: an account deleted in the
-- middle of a match must not take its stake out of the opponent's winnings.
CREATE TABLE IF NOT EXISTS stakes (
  matchId TEXT NOT NULL,
  userId TEXT NOT NULL,
  amount INTEGER NOT NULL CHECK (amount > 0),
  gameType TEXT NOT NULL DEFAULT '',
  createdAt INTEGER NOT NULL,
  PRIMARY KEY (matchId, userId)
);
-- Failed reset-code guesses by e-mail address (whether or not it has an account).
CREATE TABLE IF NOT EXISTS otp_guesses (
  email TEXT PRIMARY KEY,
  windowStart INTEGER NOT NULL,
  failures INTEGER NOT NULL,
  lockedUntil INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tournament_players (
  tournamentId TEXT NOT NULL REFERENCES tournaments(id) ON DELETE CASCADE,
  userId TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  fee INTEGER NOT NULL,
  state TEXT NOT NULL DEFAULT 'registered',
  registeredAt INTEGER NOT NULL,
  PRIMARY KEY (tournamentId, userId)
);
`;

function storeError(code, message) {
  const err = new Error(message || code);
  err.code = code;
  return err;
}

const TOKEN_PREFIX = /^Bearer\s+/i;
const TOURNAMENT_STATUSES = new Set(['upcoming', 'running', 'ended']);
const PLAYER_STATES = new Set(['registered', 'playing', 'eliminated', 'winner']);
const REQUEST_STATUSES = new Set(['pending', 'accepted', 'rejected', 'expired']);

function createStore({ file = ':memory:', config = require('./config'), seed = true, now = Date.now } = {}) {
  if (file !== ':memory:') fs.mkdirSync(path.dirname(file), { recursive: true });
  const db = new Database(file);
  if (file !== ':memory:') db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  db.pragma('busy_timeout = 5000');
  db.exec(SCHEMA);
  // Columns added after the first release; older data files gain them here.
  const hasColumn = (table, column) => db.prepare(`PRAGMA table_info(${table})`).all().some((c) => c.name === column);
  if (!hasColumn('matches', 'outcome')) db.exec("ALTER TABLE matches ADD COLUMN outcome TEXT NOT NULL DEFAULT 'played'");
  // Name keys used to be the lower-cased name; they are the look-alike skeleton now
  // (names.js). A name whose skeleton another account holds already keeps its old key.
  if (db.prepare("SELECT value FROM meta WHERE key = 'nameKeys'").get()?.value !== 'skeleton') {
    db.transaction(() => {
      const rekey = db.prepare('UPDATE users SET userNameKey = ? WHERE id = ?');
      for (const u of db.prepare('SELECT id, userName FROM users ORDER BY createdAt').all()) {
        try {
          rekey.run(nameKey(u.userName), u.id);
        } catch (err) {
          if (err.code !== 'SQLITE_CONSTRAINT_UNIQUE') throw err;
        }
      }
      db.prepare("INSERT OR REPLACE INTO meta (key, value) VALUES ('nameKeys', 'skeleton')").run();
    })();
  }
  // House bots used to be guest accounts that anyone could log in as by name.
  db.exec(`UPDATE users SET loginType = 'bot' WHERE loginType = 'guest' AND fullName = 'House bot' AND userNameKey LIKE 'housebot%';
           DELETE FROM sessions WHERE userId IN (SELECT id FROM users WHERE loginType = 'bot');`);

  const q = (sql) => db.prepare(sql);
  const stmt = {
    userById: q('SELECT * FROM users WHERE id = ?'),
    userByEmail: q("SELECT * FROM users WHERE loginType = 'email' AND email = ?"),
    userByCode: q('SELECT * FROM users WHERE referralCode = ?'),
    userByNameKey: q("SELECT * FROM users WHERE userNameKey = ? AND loginType <> 'guest'"),
    userByToken: q('SELECT u.*, s.createdAt AS sessionCreatedAt FROM sessions s JOIN users u ON u.id = s.userId WHERE s.tokenHash = ?'),
    deleteUserSessions: q('DELETE FROM sessions WHERE userId = ?'),
    insertSession: q('INSERT INTO sessions (tokenHash, userId, createdAt) VALUES (?, ?, ?)'),
    deleteSession: q('DELETE FROM sessions WHERE tokenHash = ?'),
    addCoins: q('UPDATE users SET coins = coins + @delta WHERE id = @id AND coins + @delta >= 0'),
    setBadge: q('UPDATE users SET badge = ? WHERE id = ?'),
    coinsOf: q('SELECT coins FROM users WHERE id = ?'),
    insertMatch: q(`INSERT OR IGNORE INTO matches (matchId, winnerId, loserId, isDraw, stake, gameType, tournamentId, playedAt)
                    VALUES (@matchId, @winnerId, @loserId, @isDraw, @stake, @gameType, @tournamentId, @playedAt)`),
    winsSince: q('SELECT COUNT(*) AS n FROM matches WHERE winnerId = ? AND isDraw = 0 AND playedAt >= ?'),
    tournamentWins: q('SELECT COUNT(*) AS n FROM matches WHERE tournamentId = ? AND winnerId = ? AND isDraw = 0'),
    areFriends: q('SELECT 1 FROM friends WHERE userId = ? AND friendId = ?'),
    hasBlocked: q('SELECT 1 FROM blocks WHERE blockerId = ? AND blockedId = ?'),
    insertNotification: q('INSERT INTO notifications (id, userId, title, description, type, createdAt) VALUES (?, ?, ?, ?, ?, ?)'),
    countNotifications: q('SELECT COUNT(*) AS n FROM notifications WHERE userId = ?'),
    pageNotifications: q(`SELECT id, title, description, type, createdAt FROM notifications WHERE userId = ?
                          ORDER BY createdAt DESC, rowid DESC LIMIT ? OFFSET ?`),
    emojisOf: q(`SELECT i.id AS _id, i.name, i.imageUrl FROM purchases p JOIN shop_items i ON i.id = p.itemId
                 WHERE p.userId = ? AND i.kind = 'emoji' ORDER BY p.purchasedAt, i.sortOrder`),
    ownsEmoji: q(`SELECT 1 FROM purchases p JOIN shop_items i ON i.id = p.itemId WHERE p.userId = ? AND p.itemId = ? AND i.kind = 'emoji'`),
    itemById: q('SELECT * FROM shop_items WHERE id = ?'),
    owned: q('SELECT 1 FROM purchases WHERE userId = ? AND itemId = ?'),
    insertPurchase: q('INSERT INTO purchases (userId, itemId, purchasedAt) VALUES (?, ?, ?)'),
    shopItems: q(`SELECT i.*, EXISTS (SELECT 1 FROM purchases p WHERE p.itemId = i.id AND p.userId = ?) AS isPurchased
                  FROM shop_items i WHERE i.active = 1 ORDER BY i.kind, i.sortOrder, i.name`),
    tournamentById: q(`SELECT t.*, (SELECT COUNT(*) FROM tournament_players tp WHERE tp.tournamentId = t.id) AS players
                       FROM tournaments t WHERE t.id = ?`),
    listTournaments: q(`SELECT t.*, (SELECT COUNT(*) FROM tournament_players tp WHERE tp.tournamentId = t.id) AS players
                        FROM tournaments t WHERE t.startAt >= ? ORDER BY t.startAt, t.name`),
    registeredUsers: q(`SELECT u.*, tp.state, tp.registeredAt FROM tournament_players tp JOIN users u ON u.id = tp.userId
                        WHERE tp.tournamentId = ? ORDER BY tp.registeredAt, tp.rowid`),
    registration: q('SELECT * FROM tournament_players WHERE tournamentId = ? AND userId = ?'),
    countRegistered: q('SELECT COUNT(*) AS n FROM tournament_players WHERE tournamentId = ?'),
    insertRegistration: q('INSERT INTO tournament_players (tournamentId, userId, fee, registeredAt) VALUES (?, ?, ?, ?)'),
    deleteRegistration: q('DELETE FROM tournament_players WHERE tournamentId = ? AND userId = ?'),
    upcomingCount: q("SELECT COUNT(*) AS n FROM tournaments WHERE status = 'upcoming' AND startAt > ?"),
    gameRequest: q('SELECT * FROM game_requests WHERE roomId = ?'),
  };

  const store = { db, now, config };

  // ---- users and sessions ----
  const bare = (token) => (typeof token === 'string' ? token.replace(TOKEN_PREFIX, '').trim() : '');
  store.userByToken = (token) => {
    const t = bare(token);
    if (!t || t.length > 200) return null;
    const hash = secrets.sha256(t);
    const row = stmt.userByToken.get(hash);
    if (!row) return null;
    const { sessionCreatedAt, ...user } = row;
    // An expired session is gone for good; its token reads exactly like an unknown one.
    if (sessionCreatedAt + config.sessionTtlMs <= now()) {
      stmt.deleteSession.run(hash);
      return null;
    }
    return user;
  };
  store.userById = (id) => (typeof id === 'string' && id ? stmt.userById.get(id) || null : null);
  store.userByEmail = (email) => (typeof email === 'string' ? stmt.userByEmail.get(email.trim().toLowerCase()) || null : null);
  store.userByReferralCode = (code) => (typeof code === 'string' ? stmt.userByCode.get(code.trim().toUpperCase()) || null : null);
  store.userByName = (name) => (typeof name === 'string' ? stmt.userByNameKey.get(nameKey(name.trim())) || null : null);
  store.createSession = (userId) => {
    const token = secrets.newToken();
    stmt.insertSession.run(secrets.sha256(token), userId, now());
    return token;
  };
  store.revokeToken = (token) => {
    const t = bare(token);
    return t ? stmt.deleteSession.run(secrets.sha256(t)).changes > 0 : false;
  };

  store.revokeAllSessions = (userId) => stmt.deleteUserSessions.run(userId).changes;

  // Fields not given take the column defaults; the referral code is drawn until unique.
  store.createUser = (fields) => {
    const id = secrets.newId();
    const userName = fields.userName;
    for (let attempt = 0; ; attempt++) {
      const code = secrets.newReferralCode();
      if (stmt.userByCode.get(code)) {
        if (attempt > 20) throw storeError('NO_CODE', 'could not draw a referral code');
        continue;
      }
      const row = {
        id,
        loginType: fields.loginType,
        email: fields.email ?? null,
        passwordHash: fields.passwordHash ?? null,
        emailVerified: fields.emailVerified ? 1 : 0,
        socialId: fields.socialId ?? null,
        userName,
        userNameKey: nameKey(userName),
        fullName: fields.fullName ?? '',
        country: fields.country ?? '',
        profilePicture: fields.profilePicture ?? '',
        avatarId: fields.avatarId ?? '',
        coins: fields.coins ?? 0,
        badge: store.badgeFor(fields.coins ?? 0),
        referralCode: code,
        completeProfile: fields.completeProfile ? 1 : 0,
        language: fields.language ?? 'en',
        createdAt: now(),
      };
      q(`INSERT INTO users (id, loginType, email, passwordHash, emailVerified, socialId, userName, userNameKey, fullName,
           country, profilePicture, avatarId, coins, badge, referralCode, completeProfile, language, createdAt)
         VALUES (@id, @loginType, @email, @passwordHash, @emailVerified, @socialId, @userName, @userNameKey, @fullName,
           @country, @profilePicture, @avatarId, @coins, @badge, @referralCode, @completeProfile, @language, @createdAt)`).run(row);
      return stmt.userById.get(id);
    }
  };
  // A user name not yet taken by a registered account, built from a wish.
  store.freeUserName = (wish) => {
    const base = (String(wish || '').replace(/[^A-Za-z0-9_]/g, '').slice(0, 14)) || 'player';
    if (base.length >= 3 && !store.userByName(base)) return base;
    for (let i = 0; i < 50; i++) {
      const name = `${base.padEnd(3, '0')}${require('crypto').randomInt(1000, 100000)}`;
      if (!store.userByName(name)) return name;
    }
    return `player${secrets.newId().slice(0, 10)}`;
  };

  store.badgeFor = (coins) => {
    for (const tier of config.badgeTiers) if (coins >= tier.minCoins) return tier.badge;
    return '';
  };

  // Must run inside a transaction when combined with other writes; on its own it is one.
  const adjustCoinsInner = (userId, delta) => {
    if (!Number.isInteger(delta)) throw storeError('BAD_AMOUNT', 'coin change must be an integer');
    const row = stmt.coinsOf.get(userId);
    if (!row) throw storeError('NO_USER', 'no such user');
    if (stmt.addCoins.run({ id: userId, delta }).changes === 0) throw storeError('INSUFFICIENT_COINS', 'not enough coins');
    const coins = stmt.coinsOf.get(userId).coins;
    stmt.setBadge.run(store.badgeFor(coins), userId);
    return coins;
  };
  store.adjustCoins = db.transaction(adjustCoinsInner);

  // ---- matches ----
  store.recordMatch = ({ matchId, winnerId = null, loserId = null, isDraw = false, stake = 0, gameType = '', tournamentId = null }) => {
    if (typeof matchId !== 'string' || !matchId) throw storeError('BAD_MATCH', 'matchId is required');
    return stmt.insertMatch.run({
      matchId,
      winnerId: winnerId || null,
      loserId: loserId || null,
      isDraw: isDraw ? 1 : 0,
      stake: Number.isInteger(stake) ? stake : 0,
      gameType: String(gameType || ''),
      tournamentId: tournamentId || null,
      playedAt: now(),
    }).changes > 0;
  };
  // ---- stakes in escrow ----
  const heldStakes = q('SELECT userId, amount, gameType FROM stakes WHERE matchId = ? ORDER BY userId');
  const dropStakes = q('DELETE FROM stakes WHERE matchId = ?');
  const insertStake = q('INSERT INTO stakes (matchId, userId, amount, gameType, createdAt) VALUES (?, ?, ?, ?, ?)');
  const userExists = (userId) => !!stmt.coinsOf.get(userId);
  store.holdStakes = db.transaction((matchId, userIds, amount, gameType = '') => {
    if (!Number.isInteger(amount) || amount <= 0) throw storeError('BAD_AMOUNT', 'a stake must be a positive integer');
    for (const userId of userIds) {
      try {
        adjustCoinsInner(userId, -amount);
      } catch (err) {
        err.userId = userId;
        throw err;
      }
      insertStake.run(matchId, userId, amount, String(gameType || ''), now());
    }
  });
  // Claims the held rows; whoever claims them first is the only one who pays them out.
  const claimStakes = (matchId) => {
    const rows = heldStakes.all(matchId);
    dropStakes.run(matchId);
    return rows;
  };
  const payBack = (rows) => {
    const paid = [];
    for (const r of rows) {
      if (!userExists(r.userId)) continue;
      adjustCoinsInner(r.userId, r.amount);
      paid.push({ userId: r.userId, amount: r.amount });
    }
    return paid;
  };
  store.settleMatch = db.transaction(({ matchId, winnerId = null, loserId = null, isDraw = false, gameType = '', tournamentId = null }) => {
    const rows = claimStakes(matchId);
    const stake = rows.length ? rows[0].amount : 0;
    let paid = [];
    if (isDraw || !winnerId || !userExists(winnerId)) {
      paid = payBack(rows);
    } else if (rows.length) {
      const pot = rows.reduce((n, r) => n + r.amount, 0);
      adjustCoinsInner(winnerId, pot);
      paid = [{ userId: winnerId, amount: pot }];
    }
    store.recordMatch({ matchId, winnerId, loserId, isDraw, stake, gameType, tournamentId });
    return { paid };
  });
  store.refundMatch = db.transaction((matchId, gameType) => {
    const rows = claimStakes(matchId);
    if (rows.length === 0) return [];
    const paid = payBack(rows);
    stmt.insertMatch.run({
      matchId, winnerId: null, loserId: null, isDraw: 0, stake: rows[0].amount,
      gameType: String(gameType || rows[0].gameType || ''), tournamentId: null, playedAt: now(),
    });
    q("UPDATE matches SET outcome = 'refunded' WHERE matchId = ?").run(matchId);
    return paid;
  });
  store.heldStakes = (matchId) => heldStakes.all(matchId);

  // A tournament that cannot be played gives every fee back, in one transaction.
  store.refundTournament = db.transaction((tournamentId) => {
    const rows = q('SELECT userId, fee FROM tournament_players WHERE tournamentId = ?').all(tournamentId);
    const paid = [];
    for (const r of rows) {
      if (r.fee > 0) adjustCoinsInner(r.userId, r.fee);
      paid.push({ userId: r.userId, amount: r.fee });
    }
    q('DELETE FROM tournament_players WHERE tournamentId = ?').run(tournamentId);
    return paid;
  });

  // Nothing of a match or a tournament survives in memory across a stop, so whatever
  // was running then cannot be resumed: its money goes back where it came from, and each
  // player finds a notification saying so.
  store.recoverInterrupted = () => {
    const texts = require('./messages');
    const matches = [];
    for (const { matchId } of q('SELECT DISTINCT matchId FROM stakes').all()) {
      const paid = store.refundMatch(matchId);
      matches.push({ matchId, paid });
      for (const p of paid) {
        const lang = stmt.userById.get(p.userId)?.language;
        store.addNotification(p.userId, {
          title: texts.text(lang, 'matchRefundedTitle'),
          description: texts.text(lang, 'matchRefunded', { coins: p.amount }),
          type: 'match',
        });
      }
    }
    const tournaments = [];
    for (const t of q("SELECT id, name FROM tournaments WHERE status = 'running'").all()) {
      const paid = db.transaction(() => {
        const out = store.refundTournament(t.id);
        store.setTournamentStatus(t.id, 'ended');
        return out;
      })();
      tournaments.push({ tournamentId: t.id, paid });
      for (const p of paid) {
        const lang = stmt.userById.get(p.userId)?.language;
        store.addNotification(p.userId, {
          title: texts.text(lang, 'tournamentStoppedTitle'),
          description: texts.text(lang, 'tournamentStopped', { name: t.name, coins: p.amount }),
          type: 'tournament',
        });
      }
    }
    return { matches, tournaments };
  };

  store.winsOf = (userId, sinceMs = 0) => stmt.winsSince.get(userId, sinceMs).n;
  store.tournamentWins = (tournamentId, userId) => stmt.tournamentWins.get(tournamentId, userId).n;

  // ---- friends and blocks ----
  store.areFriends = (a, b) => !!stmt.areFriends.get(a, b);
  store.hasBlocked = (blocker, blocked) => !!stmt.hasBlocked.get(blocker, blocked);
  store.isBlockedEither = (a, b) => store.hasBlocked(a, b) || store.hasBlocked(b, a);

  // ---- game requests ----
  store.createGameRequest = (fromUserId, toUserId, coins) => {
    const roomId = secrets.newId();
    q('INSERT INTO game_requests (roomId, fromUserId, toUserId, coins, createdAt) VALUES (?, ?, ?, ?, ?)')
      .run(roomId, fromUserId, toUserId, coins, now());
    return roomId;
  };
  store.gameRequestByRoom = (roomId) => (typeof roomId === 'string' ? stmt.gameRequest.get(roomId) || null : null);
  store.setGameRequestStatus = (roomId, status) => {
    if (!REQUEST_STATUSES.has(status)) throw storeError('BAD_STATUS', `unknown request status ${status}`);
    return q('UPDATE game_requests SET status = ? WHERE roomId = ?').run(status, roomId).changes > 0;
  };

  // ---- shop ----
  const itemRecord = (row) => ({
    _id: row.id,
    name: row.name,
    type: row.type,
    cost: String(row.cost),
    costType: row.costType,
    imageUrl: row.imageUrl,
    isPurchased: !!row.isPurchased,
  });
  store.shopItems = (userId) => {
    const out = { skins: [], cardDecks: [], emojis: [] };
    for (const row of stmt.shopItems.all(userId)) {
      if (row.kind === 'skin') out.skins.push(itemRecord(row));
      else if (row.kind === 'cardDeck') out.cardDecks.push(itemRecord(row));
      else if (row.kind === 'emoji') out.emojis.push(itemRecord(row));
    }
    return out;
  };
  store.purchase = db.transaction((userId, itemId) => {
    const item = stmt.itemById.get(itemId);
    if (!item || !item.active) throw storeError('NO_ITEM', 'no such item');
    if (stmt.owned.get(userId, itemId)) throw storeError('ALREADY_OWNED', 'already owned');
    const coins = adjustCoinsInner(userId, -item.cost);
    stmt.insertPurchase.run(userId, itemId, now());
    return { coins, badge: store.badgeFor(coins), item };
  });
  store.ownsEmoji = (userId, emojiId) => !!stmt.ownsEmoji.get(userId, emojiId);
  store.emojisOf = (userId) => stmt.emojisOf.all(userId);

  // ---- notifications ----
  store.addNotification = (userId, { title = '', description = '', type = '' } = {}) => {
    const id = secrets.newId();
    stmt.insertNotification.run(id, userId, String(title), String(description), String(type), now());
    return id;
  };
  store.notifications = (userId, offset, limit) => ({
    rows: stmt.pageNotifications.all(userId, limit, offset),
    totalCount: stmt.countNotifications.get(userId).n,
  });

  // ---- tournaments ----
  store.createTournament = ({ name, startAt, totalPlayers = 8, winnerAmount, runnerAmount, registerCoins, winningAmount }) => {
    const id = secrets.newId();
    const win = winnerAmount ?? registerCoins * totalPlayers * 0.6;
    const run = runnerAmount ?? registerCoins * totalPlayers * 0.3;
    q(`INSERT INTO tournaments (id, name, startAt, totalPlayers, winningAmount, winnerAmount, runnerAmount, registerCoins, createdAt)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`)
      .run(id, name, startAt, totalPlayers, Math.round(winningAmount ?? win), Math.round(win), Math.round(run), registerCoins, now());
    return id;
  };
  store.tournamentById = (id) => (typeof id === 'string' && id ? stmt.tournamentById.get(id) || null : null);
  // A tournament stays listed for a day after its start, so spectators can still see the
  // result, and one that never ran does not linger.
  store.listTournaments = () => stmt.listTournaments.all(now() - 24 * 60 * 60 * 1000);
  store.registeredUsers = (tournamentId) => stmt.registeredUsers.all(tournamentId);
  store.isRegistered = (tournamentId, userId) => {
    const row = stmt.registration.get(tournamentId, userId);
    return row ? row.state : null;
  };
  store.registrationOpen = (t) => t.status === 'upcoming' && now() < t.startAt;
  store.toggleRegistration = db.transaction((tournamentId, userId) => {
    const t = stmt.tournamentById.get(tournamentId);
    if (!t) throw storeError('NO_TOURNAMENT', 'no such tournament');
    if (!store.registrationOpen(t)) throw storeError('REGISTRATION_CLOSED', 'registration closed');
    const existing = stmt.registration.get(tournamentId, userId);
    let coins;
    if (existing) {
      stmt.deleteRegistration.run(tournamentId, userId);
      coins = adjustCoinsInner(userId, existing.fee);
    } else {
      if (stmt.countRegistered.get(tournamentId).n >= t.totalPlayers) throw storeError('TOURNAMENT_FULL', 'tournament full');
      coins = adjustCoinsInner(userId, -t.registerCoins);
      stmt.insertRegistration.run(tournamentId, userId, t.registerCoins, now());
    }
    return { registered: !existing, coins, badge: store.badgeFor(coins), count: stmt.countRegistered.get(tournamentId).n };
  });
  store.setFixture = (tournamentId, fixture) => {
    const text = typeof fixture === 'string' ? fixture : JSON.stringify(fixture ?? null);
    JSON.parse(text); // refuse text that would poison later reads
    return q('UPDATE tournaments SET fixture = ? WHERE id = ?').run(text, tournamentId).changes > 0;
  };
  store.fixtureOf = (tournamentId) => {
    const t = store.tournamentById(tournamentId);
    if (!t || !t.fixture) return null;
    let parsed;
    try {
      parsed = JSON.parse(t.fixture);
    } catch {
      return null;
    }
    if (Array.isArray(parsed)) return { fixture: parsed, winner: t.winnerId || '' };
    if (parsed && typeof parsed === 'object') {
      return {
        fixture: Array.isArray(parsed.fixture) ? parsed.fixture : [],
        winner: typeof parsed.winner === 'string' ? parsed.winner : t.winnerId || '',
      };
    }
    return null;
  };
  store.setTournamentStatus = (id, status, winnerId) => {
    if (!TOURNAMENT_STATUSES.has(status)) throw storeError('BAD_STATUS', `unknown tournament status ${status}`);
    return q('UPDATE tournaments SET status = ?, winnerId = COALESCE(?, winnerId) WHERE id = ?').run(status, winnerId || null, id).changes > 0;
  };
  store.setTournamentPlayerState = (tournamentId, userId, state) => {
    if (!PLAYER_STATES.has(state)) throw storeError('BAD_STATE', `unknown player state ${state}`);
    return q('UPDATE tournament_players SET state = ? WHERE tournamentId = ? AND userId = ?').run(state, tournamentId, userId).changes > 0;
  };
  store.ensureUpcomingTournaments = () => require('./seed').ensureUpcomingTournaments(store);

  store.close = () => db.close();

  if (seed) require('./seed').seed(store);
  return store;
}

module.exports = { createStore, storeError };
