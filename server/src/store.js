'use strict';
// Storage of the stand-in backend: one SQLite file (':memory:' in tests), reached only
// through bound parameters. Every multi-step change runs in one transaction, so a
// balance never goes below zero and an item is never bought twice, whichever request
// gets there first.
//
// createStore({ file, config, seed = true, now = Date.now }) returns:
//   db                                   the better-sqlite3 handle
//   now()                                the clock the store uses (ms)
//   advanceClock(ms) -> now()            moves that clock forward (developer endpoint)
// Users and sessions
//   userByToken(token) -> user | null    token with or without the "Bearer " prefix
//   userById(id) -> user | null
//   userByEmail(email), userByReferralCode(code), userByName(name)
//   createSession(userId) -> token       revokeToken(token) -> bool
//   revokeAllSessions(userId) -> count   sessions live config.sessionTtlMs from creation
//   badgeFor(coins) -> badge name
//   adjustCoins(userId, delta, reason = 'adjustment', refId) -> balance   one transaction with
//                                        its ledger row; throws Error with code
//                                        'INSUFFICIENT_COINS' (balance stays) or 'NO_USER'
//   deleteUser(userId)                   closes the balance, keeps only identity hashes
// The ledger (every coin movement is a row written with the balance)
//   ledgerOf(userId) -> [{ amount, reason, refId, createdAt }]
//   ledgerMismatches() -> [{ userId, coins, ledger }]   checkLedger() throws LEDGER_MISMATCH
//   coinTotals() -> { balances, held, granted, spent }  balances + held = granted - spent
//   heldCoins() -> stakes of running matches plus fees and pots of tournaments
//   referralRefusal(user, referrer) -> message key | null
// Stake controls (a player's own daily limits and cool-down)
//   stakeControls(userId) -> { dailyStakeLimit, dailyLossLimit, coolDownUntil, pending, staked, lost, resetsAt }
//   setStakeControls(userId, { dailyStakeLimit?, dailyLossLimit?, coolDownMs? }) -> the same
//   stakeRefusal(userId, amount) -> { key, vars } | null   holdStakes and toggleRegistration
//                                        throw STAKE_LIMIT (err.userId, err.refusal) for it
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
//   addNotification(userId, { title, description, type, textKey }) -> id (textKey: texts
//     <key>Title and <key>Text of messages.js, shown in the reader's language)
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
//   startTournament(id)                  running, with the fees collected as its pot
//   startTournamentNow(id) -> bool       an upcoming tournament's start moved to now (developer endpoint)
//   payTournament(id, winnerId, runnerUpId) -> { prizes, refunds }   pays out of the pot
//                                        only and ends the tournament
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
-- Every coin movement, written in the transaction that changes the balance: a balance
-- always equals the sum of its rows. Rows of a closed account lose their owner (NULL) and
-- end with the closing row, so they still sum to zero. No foreign key, for that reason.
CREATE TABLE IF NOT EXISTS ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  userId TEXT,
  amount INTEGER NOT NULL,
  reason TEXT NOT NULL,
  refId TEXT,
  createdAt INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ledger_user ON ledger(userId, createdAt);
-- Salted hashes of the sign-in identities of deleted accounts, and nothing else of them:
-- enough to refuse the same identity a second set of opening coins.
CREATE TABLE IF NOT EXISTS closed_identities (
  hash TEXT PRIMARY KEY,
  closedAt INTEGER NOT NULL
);
-- A player's own limits on play for coins. A limit lowered or a cool-down started applies
-- at once; a limit raised or removed waits in pending (JSON: { dailyStakeLimit?,
-- dailyLossLimit?, at }) until its time. NULL is no limit.
CREATE TABLE IF NOT EXISTS stake_controls (
  userId TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  dailyStakeLimit INTEGER,
  dailyLossLimit INTEGER,
  coolDownUntil INTEGER NOT NULL DEFAULT 0,
  pending TEXT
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
// Where coins come from, where they leave the game, and how they move between players.
const GRANT_REASONS = ['opening', 'welcome', 'referral', 'house', 'adjustment'];
const SINK_REASONS = ['purchase', 'account-closed'];
const MOVE_REASONS = ['stake', 'win', 'stake-return', 'refund', 'tournament-fee', 'tournament-unregister',
  'tournament-prize', 'tournament-refund'];
const LEDGER_REASONS = new Set([...GRANT_REASONS, ...SINK_REASONS, ...MOVE_REASONS]);

function createStore({ file = ':memory:', config = require('./config'), seed = true, now: baseNow = Date.now } = {}) {
  // Tests of day limits move the clock forward (the developer endpoint api/v1/dev/clock).
  let clockOffset = 0;
  const now = () => baseNow() + clockOffset;
  if (file !== ':memory:') fs.mkdirSync(path.dirname(file), { recursive: true });
  const db = new Database(file);
  // Several processes may write one file (the game server's workers): a transaction takes
  // the write lock at its start, so that one which read first and writes later never finds
  // the file changed under it (which SQLite answers with an error, not a wait).
  const transaction = db.transaction.bind(db);
  db.transaction = (fn) => {
    const tx = transaction(fn);
    const run = (...args) => tx.immediate(...args);
    return Object.assign(run, { deferred: tx.deferred, immediate: tx.immediate, exclusive: tx.exclusive, default: tx.immediate });
  };
  if (file !== ':memory:') {
    db.pragma('journal_mode = WAL');
    // A commit is in the log file at once, safe from a killed process; only a crash of
    // the machine itself could lose the last ones. Waiting for the disk at every commit
    // held up the game server's event loop (stakes and results are commits).
    db.pragma('synchronous = NORMAL');
  }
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
  // The fees a running tournament holds, fixed when it starts: its prizes come out of them.
  if (!hasColumn('tournaments', 'pot')) db.exec('ALTER TABLE tournaments ADD COLUMN pot INTEGER NOT NULL DEFAULT 0');
  // The device an account first signed in from, and whether its referral has been paid.
  if (!hasColumn('users', 'firstDevice')) db.exec("ALTER TABLE users ADD COLUMN firstDevice TEXT NOT NULL DEFAULT ''");
  if (!hasColumn('users', 'referralPaid')) db.exec('ALTER TABLE users ADD COLUMN referralPaid INTEGER NOT NULL DEFAULT 0');
  // A notification the stand-in writes itself names its texts by key, so that it reads in
  // the language of whoever lists it; the welcome of older data files gains its key here.
  if (!hasColumn('notifications', 'textKey')) {
    db.exec("ALTER TABLE notifications ADD COLUMN textKey TEXT NOT NULL DEFAULT ''");
    db.prepare("UPDATE notifications SET textKey = 'welcome' WHERE type = 'admin' AND title = 'Welcome' AND description = ?")
      .run('Welcome to Tarquell! Good luck at the tables.');
  }
  // A data file from before the ledger: each balance is carried forward as its first row.
  if (!db.prepare("SELECT 1 FROM meta WHERE key = 'ledger'").get()) {
    db.transaction(() => {
      db.exec(`INSERT INTO ledger (userId, amount, reason, refId, createdAt)
               SELECT id, coins, 'opening', NULL, createdAt FROM users WHERE coins <> 0`);
      db.exec(`UPDATE tournaments SET pot = (SELECT COALESCE(SUM(fee), 0) FROM tournament_players tp WHERE tp.tournamentId = tournaments.id)
               WHERE status = 'running'`);
      db.prepare("INSERT INTO meta (key, value) VALUES ('ledger', '1')").run();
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
    insertNotification: q('INSERT INTO notifications (id, userId, title, description, type, createdAt, textKey) VALUES (?, ?, ?, ?, ?, ?, ?)'),
    countNotifications: q('SELECT COUNT(*) AS n FROM notifications WHERE userId = ?'),
    pageNotifications: q(`SELECT id, title, description, type, createdAt, textKey FROM notifications WHERE userId = ?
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
  store.advanceClock = (ms) => {
    if (!Number.isInteger(ms) || ms < 0) throw storeError('BAD_TIME', 'the clock only moves forward');
    clockOffset += ms;
    return now();
  };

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
  store.createUser = db.transaction((fields) => {
    const id = secrets.newId();
    const userName = fields.userName;
    // An identity whose account was deleted starts again with nothing to give away.
    const returning = store.identityClosed(fields);
    const opening = returning ? 0 : (fields.coins ?? 0);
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
        coins: opening,
        badge: store.badgeFor(opening),
        welcomeBonusGiven: returning ? 1 : 0,
        referralCode: code,
        completeProfile: fields.completeProfile ? 1 : 0,
        language: fields.language ?? 'en',
        createdAt: now(),
      };
      q(`INSERT INTO users (id, loginType, email, passwordHash, emailVerified, socialId, userName, userNameKey, fullName,
           country, profilePicture, avatarId, coins, badge, referralCode, completeProfile, welcomeBonusGiven, language, createdAt)
         VALUES (@id, @loginType, @email, @passwordHash, @emailVerified, @socialId, @userName, @userNameKey, @fullName,
           @country, @profilePicture, @avatarId, @coins, @badge, @referralCode, @completeProfile, @welcomeBonusGiven, @language, @createdAt)`).run(row);
      if (opening !== 0) insertLedger.run(id, opening, 'opening', null, now());
      return stmt.userById.get(id);
    }
  });
  // The sign-in identities of an account (its e-mail address, its social subject), each
  // as a hash salted with this server's own secret.
  const identitySalt = () => {
    let row = q("SELECT value FROM meta WHERE key = 'identitySalt'").get();
    if (!row) {
      q("INSERT OR IGNORE INTO meta (key, value) VALUES ('identitySalt', ?)").run(secrets.newToken());
      row = q("SELECT value FROM meta WHERE key = 'identitySalt'").get();
    }
    return row.value;
  };
  store.identityHashes = ({ loginType, email, socialId }) => {
    const names = [];
    if (typeof email === 'string' && email) names.push(`email:${email.trim().toLowerCase()}`);
    if (typeof socialId === 'string' && socialId && loginType) names.push(`${loginType}:${socialId}`);
    const salt = identitySalt();
    return names.map((n) => require('crypto').createHmac('sha256', salt).update(n).digest('hex'));
  };
  store.identityClosed = (fields) => {
    const hashes = store.identityHashes(fields);
    return hashes.some((h) => q('SELECT 1 FROM closed_identities WHERE hash = ?').get(h));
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

  // ---- the ledger ----
  const insertLedger = q('INSERT INTO ledger (userId, amount, reason, refId, createdAt) VALUES (?, ?, ?, ?, ?)');
  // Must run inside a transaction when combined with other writes; on its own it is one.
  const adjustCoinsInner = (userId, delta, reason, refId = null) => {
    if (!Number.isInteger(delta)) throw storeError('BAD_AMOUNT', 'coin change must be an integer');
    if (!LEDGER_REASONS.has(reason)) throw storeError('BAD_REASON', `unknown reason for a coin movement: ${reason}`);
    const row = stmt.coinsOf.get(userId);
    if (!row) throw storeError('NO_USER', 'no such user');
    if (stmt.addCoins.run({ id: userId, delta }).changes === 0) throw storeError('INSUFFICIENT_COINS', 'not enough coins');
    if (delta !== 0) insertLedger.run(userId, delta, reason, refId == null ? null : String(refId), now());
    const coins = stmt.coinsOf.get(userId).coins;
    stmt.setBadge.run(store.badgeFor(coins), userId);
    return coins;
  };
  // Coins owed to an account that is gone: they stop at its closed rows, in and out at
  // once, rather than vanish without a trace.
  const forfeitToClosed = (amount, reason, refId) => {
    if (amount <= 0) return;
    insertLedger.run(null, amount, reason, refId == null ? null : String(refId), now());
    insertLedger.run(null, -amount, 'account-closed', refId == null ? null : String(refId), now());
  };
  // Tests and operators may adjust a balance by hand; the reason says so.
  store.adjustCoins = db.transaction((userId, delta, reason = 'adjustment', refId = null) => adjustCoinsInner(userId, delta, reason, refId));
  store.ledgerOf = (userId) => q('SELECT amount, reason, refId, createdAt FROM ledger WHERE userId = ? ORDER BY id').all(userId);
  // Accounts whose balance is not the sum of their ledger rows: [{ userId, coins, ledger }].
  store.ledgerMismatches = () => q(`SELECT u.id AS userId, u.coins, COALESCE(l.total, 0) AS ledger FROM users u
                                    LEFT JOIN (SELECT userId, SUM(amount) AS total FROM ledger WHERE userId IS NOT NULL GROUP BY userId) l
                                    ON l.userId = u.id WHERE u.coins <> COALESCE(l.total, 0)`).all();
  // At start-up: a balance that is not the sum of its rows means coins were made or lost
  // outside the ledger, and the server must not go on paying from it.
  store.checkLedger = () => {
    const bad = store.ledgerMismatches();
    if (bad.length === 0) return;
    const shown = bad.slice(0, 5).map((r) => `${r.userId} holds ${r.coins} coins, its ledger sums to ${r.ledger}`).join('; ');
    throw storeError('LEDGER_MISMATCH', `the coin ledger does not match ${bad.length} balance(s): ${shown}${bad.length > 5 ? '; ...' : ''}`);
  };
  // Coins that only wait for an outcome: stakes of running matches, fees of tournaments
  // not yet started and the pots of running ones.
  store.heldCoins = () => q('SELECT COALESCE(SUM(amount), 0) AS n FROM stakes').get().n
    + q(`SELECT COALESCE(SUM(tp.fee), 0) AS n FROM tournament_players tp JOIN tournaments t ON t.id = tp.tournamentId
         WHERE t.status = 'upcoming'`).get().n
    + q("SELECT COALESCE(SUM(pot), 0) AS n FROM tournaments WHERE status = 'running'").get().n;
  // Coins that came from outside the players' balances (grants) and went out of them for
  // good (sinks): balances plus held coins always equal the two together.
  store.coinTotals = () => {
    const sum = (reasons) => q(`SELECT COALESCE(SUM(amount), 0) AS n FROM ledger WHERE reason IN (${reasons.map(() => '?').join(', ')})`).get(...reasons).n;
    return {
      balances: q('SELECT COALESCE(SUM(coins), 0) AS n FROM users').get().n,
      held: store.heldCoins(),
      granted: sum(GRANT_REASONS),
      spent: -sum(SINK_REASONS),
    };
  };

  // ---- referrals ----
  // Why a referral code may not count for an account (a message key), or null. A code
  // from the same device or identity, or one that closes a ring of referrals, is a way
  // of paying oneself.
  store.referralRefusal = (user, referrer) => {
    if (!user || !referrer) return 'invalidReferral';
    if (user.id === referrer.id) return 'referralOwn';
    const devices = new Set([referrer.firstDevice, referrer.deviceToken].filter(Boolean));
    if ([user.firstDevice, user.deviceToken].some((d) => d && devices.has(d))) return 'referralSameDevice';
    if (user.email && referrer.email && user.email.toLowerCase() === referrer.email.toLowerCase()) return 'referralSameDevice';
    const seen = new Set();
    for (let up = referrer; up && up.referredBy && !seen.has(up.id); up = stmt.userById.get(up.referredBy)) {
      if (up.referredBy === user.id) return 'referralRing';
      seen.add(up.id);
    }
    return null;
  };
  // Pays a referral once its account has played for coins; inside the caller's transaction.
  const payReferralInner = (userId) => {
    const user = stmt.userById.get(userId);
    if (!user || !user.referredBy || user.referralPaid || user.loginType === 'guest' || user.loginType === 'bot') return null;
    const referrer = stmt.userById.get(user.referredBy);
    if (store.referralRefusal(user, referrer)) return null;
    if (q('UPDATE users SET referralPaid = 1 WHERE id = ? AND referralPaid = 0').run(userId).changes === 0) return null;
    const bonus = config.referralBonus;
    adjustCoinsInner(referrer.id, bonus, 'referral', user.id);
    adjustCoinsInner(user.id, bonus, 'referral', referrer.id);
    const texts = require('./messages');
    store.addNotification(referrer.id, {
      title: texts.text(referrer.language, 'referralTitle'),
      description: texts.text(referrer.language, 'referralText', { name: user.userName, coins: bonus }),
      type: 'referral',
    });
    return { referrerId: referrer.id, userId: user.id, bonus };
  };

  // Sets the account's referrer: null when done, or the message key of the refusal.
  store.applyReferral = db.transaction((userId, code) => {
    const user = stmt.userById.get(userId);
    const referrer = store.userByReferralCode(code);
    if (!user || !referrer) return 'invalidReferral';
    if (user.referredBy) return 'referralUsed';
    const refusal = store.referralRefusal(user, referrer);
    if (refusal) return refusal;
    // The bonus is paid when this account has played its first match for coins.
    return q('UPDATE users SET referredBy = ? WHERE id = ? AND referredBy IS NULL').run(referrer.id, userId).changes ? null : 'referralUsed';
  });
  // Once per account; the flag and the coins move together, so a stop between them
  // cannot lose the bonus or pay it twice.
  store.giveWelcomeBonus = db.transaction((userId) => {
    if (q('UPDATE users SET welcomeBonusGiven = 1 WHERE id = ? AND welcomeBonusGiven = 0').run(userId).changes === 0) return 0;
    adjustCoinsInner(userId, config.welcomeBonus, 'welcome');
    return config.welcomeBonus;
  });

  // ---- closing an account ----
  // Gives back what the account holds in tournaments not yet started, closes its
  // balance with one row, strips its rows of their owner and keeps only the salted hashes
  // of its identities. Stakes of a running match stay held; what they return later stops
  // at the closed rows.
  store.deleteUser = db.transaction((userId) => {
    const user = stmt.userById.get(userId);
    if (!user) return false;
    const regs = q(`SELECT tp.tournamentId, tp.fee FROM tournament_players tp JOIN tournaments t ON t.id = tp.tournamentId
                    WHERE tp.userId = ? AND t.status = 'upcoming'`).all(userId);
    for (const r of regs) {
      stmt.deleteRegistration.run(r.tournamentId, userId);
      if (r.fee > 0) adjustCoinsInner(userId, r.fee, 'tournament-unregister', r.tournamentId);
    }
    const { coins } = stmt.coinsOf.get(userId);
    if (coins > 0) insertLedger.run(userId, -coins, 'account-closed', null, now());
    q('UPDATE ledger SET userId = NULL WHERE userId = ?').run(userId);
    for (const hash of store.identityHashes(user)) q('INSERT OR IGNORE INTO closed_identities (hash, closedAt) VALUES (?, ?)').run(hash, now());
    stmt.deleteUserSessions.run(userId);
    q('DELETE FROM users WHERE id = ?').run(userId);
    q('UPDATE users SET referredBy = NULL WHERE referredBy = ? AND referralPaid = 0').run(userId);
    return true;
  });

  // ---- stake controls ----
  const DAY = 24 * 60 * 60 * 1000;
  const controlsRow = q('SELECT * FROM stake_controls WHERE userId = ?');
  const writeControls = q(`INSERT INTO stake_controls (userId, dailyStakeLimit, dailyLossLimit, coolDownUntil, pending)
                           VALUES (@userId, @dailyStakeLimit, @dailyLossLimit, @coolDownUntil, @pending)
                           ON CONFLICT(userId) DO UPDATE SET dailyStakeLimit = @dailyStakeLimit, dailyLossLimit = @dailyLossLimit,
                             coolDownUntil = @coolDownUntil, pending = @pending`);
  const LIMITS = ['dailyStakeLimit', 'dailyLossLimit'];
  const readPending = (text) => {
    try {
      const p = JSON.parse(text || 'null');
      return p && typeof p === 'object' && Number.isFinite(p.at) ? p : null;
    } catch {
      return null;
    }
  };
  // The controls in force now; a pending change whose time has come is applied first.
  const controlsNow = (userId) => {
    const row = controlsRow.get(userId);
    const c = { userId, dailyStakeLimit: null, dailyLossLimit: null, coolDownUntil: 0, pending: null };
    if (!row) return c;
    Object.assign(c, { dailyStakeLimit: row.dailyStakeLimit, dailyLossLimit: row.dailyLossLimit, coolDownUntil: row.coolDownUntil, pending: readPending(row.pending) });
    if (c.pending && c.pending.at <= now()) {
      for (const k of LIMITS) if (k in c.pending) c[k] = c.pending[k];
      c.pending = null;
      writeControls.run({ ...c, pending: null });
    }
    return c;
  };
  const dayStart = (t) => Math.floor(t / DAY) * DAY;
  // What the account staked and lost today (UTC), from its ledger: stakes and fees count
  // as staked unless they came back unplayed; the loss is the net of all play.
  store.playToday = (userId) => {
    const since = dayStart(now());
    const sum = (reasons) => q(`SELECT COALESCE(SUM(amount), 0) AS n FROM ledger WHERE userId = ? AND createdAt >= ?
                                AND reason IN (${reasons.map(() => '?').join(', ')})`).get(userId, since, ...reasons).n;
    const staked = -sum(['stake', 'tournament-fee', 'refund', 'tournament-unregister']);
    const net = sum(MOVE_REASONS);
    return { staked: Math.max(0, staked), lost: Math.max(0, -net), resetsAt: since + DAY };
  };
  store.stakeControls = (userId) => ({ ...controlsNow(userId), ...store.playToday(userId) });
  // Changes the controls: { dailyStakeLimit?, dailyLossLimit? } (a positive integer or
  // null for none) and coolDownMs (a cool-down from now). Tighter applies at once, looser
  // after a day; a cool-down is never shortened.
  store.setStakeControls = db.transaction((userId, { coolDownMs, ...limits } = {}) => {
    const c = controlsNow(userId);
    const pending = c.pending ? { ...c.pending } : {};
    for (const k of LIMITS) {
      if (!(k in limits)) continue;
      const want = limits[k];
      if (want !== null && (!Number.isInteger(want) || want <= 0)) throw storeError('BAD_LIMIT', `${k} must be a positive integer or none`);
      const tighter = want !== null && (c[k] === null || want <= c[k]);
      if (tighter) {
        c[k] = want;
        delete pending[k];
      } else if (want !== c[k]) {
        pending[k] = want;
        pending.at = now() + DAY;
      } else {
        delete pending[k];
      }
    }
    if (coolDownMs !== undefined) {
      if (!Number.isInteger(coolDownMs) || coolDownMs <= 0) throw storeError('BAD_LIMIT', 'a cool-down must be a positive time');
      c.coolDownUntil = Math.max(c.coolDownUntil, now() + coolDownMs);
    }
    const stillPending = LIMITS.some((k) => k in pending);
    c.pending = stillPending ? pending : null;
    writeControls.run({ ...c, pending: stillPending ? JSON.stringify(pending) : null });
    return store.stakeControls(userId);
  });
  // Why the account may not stake this amount now: { key, vars } of a message, or null.
  store.stakeRefusal = (userId, amount) => {
    if (!controlsRow.get(userId)) return null;
    const c = controlsNow(userId);
    if (c.coolDownUntil > now()) {
      const until = new Date(c.coolDownUntil).toISOString().replace('T', ' ').slice(0, 16);
      return { key: 'coolDownActive', vars: { until: `${until} UTC` } };
    }
    const today = store.playToday(userId);
    if (c.dailyStakeLimit !== null && today.staked + amount > c.dailyStakeLimit) return { key: 'stakeLimitReached', vars: { limit: c.dailyStakeLimit } };
    if (c.dailyLossLimit !== null && today.lost + amount > c.dailyLossLimit) return { key: 'lossLimitReached', vars: { limit: c.dailyLossLimit } };
    return null;
  };
  const refuseStake = (userId, amount) => {
    const refusal = store.stakeRefusal(userId, amount);
    if (!refusal) return;
    const err = storeError('STAKE_LIMIT', refusal.key);
    Object.assign(err, { userId, refusal });
    throw err;
  };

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
    for (const userId of userIds) refuseStake(userId, amount);
    for (const userId of userIds) {
      try {
        adjustCoinsInner(userId, -amount, 'stake', matchId);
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
  const payBack = (rows, matchId, reason) => {
    const paid = [];
    for (const r of rows) {
      if (!userExists(r.userId)) {
        forfeitToClosed(r.amount, reason, matchId);
        continue;
      }
      adjustCoinsInner(r.userId, r.amount, reason, matchId);
      paid.push({ userId: r.userId, amount: r.amount });
    }
    return paid;
  };
  store.settleMatch = db.transaction(({ matchId, winnerId = null, loserId = null, isDraw = false, gameType = '', tournamentId = null }) => {
    const rows = claimStakes(matchId);
    const stake = rows.length ? rows[0].amount : 0;
    let paid = [];
    if (isDraw || !winnerId || !userExists(winnerId)) {
      paid = payBack(rows, matchId, 'stake-return');
    } else if (rows.length) {
      const pot = rows.reduce((n, r) => n + r.amount, 0);
      adjustCoinsInner(winnerId, pot, 'win', matchId);
      paid = [{ userId: winnerId, amount: pot }];
    }
    store.recordMatch({ matchId, winnerId, loserId, isDraw, stake, gameType, tournamentId });
    // A match played for coins is what makes a referred account count.
    const referrals = [];
    if (rows.length) for (const r of rows) { const done = payReferralInner(r.userId); if (done) referrals.push(done); }
    return { paid, referrals };
  });
  store.refundMatch = db.transaction((matchId, gameType) => {
    const rows = claimStakes(matchId);
    if (rows.length === 0) return [];
    const paid = payBack(rows, matchId, 'refund');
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
    const t = stmt.tournamentById.get(tournamentId);
    const rows = q('SELECT userId, fee FROM tournament_players WHERE tournamentId = ?').all(tournamentId);
    const paid = [];
    let back = 0;
    for (const r of rows) {
      if (r.fee > 0) adjustCoinsInner(r.userId, r.fee, 'tournament-refund', tournamentId);
      back += r.fee;
      paid.push({ userId: r.userId, amount: r.fee });
    }
    // The fees of entrants who deleted their accounts since the start stay in the pot.
    if (t && t.status === 'running') forfeitToClosed(t.pot - back, 'tournament-refund', tournamentId);
    q('DELETE FROM tournament_players WHERE tournamentId = ?').run(tournamentId);
    q('UPDATE tournaments SET pot = 0 WHERE id = ?').run(tournamentId);
    return paid;
  });
  store.startTournamentNow = (tournamentId) =>
    q("UPDATE tournaments SET startAt = MIN(startAt, ?) WHERE id = ? AND status = 'upcoming'").run(now(), tournamentId).changes > 0;
  // A tournament starts with the fees it collected as its pot.
  store.startTournament = db.transaction((tournamentId) => {
    q(`UPDATE tournaments SET status = 'running',
         pot = (SELECT COALESCE(SUM(fee), 0) FROM tournament_players WHERE tournamentId = tournaments.id) WHERE id = ?`).run(tournamentId);
  });
  // The prizes of a finished tournament come out of its pot alone: the advertised prizes
  // are those of a full tournament, scaled by the share of places taken; whatever the
  // prizes leave of the pot goes back to the entrants in equal parts (the odd coins to
  // the winner). Ends the tournament in the same transaction.
  // -> { prizes: Map(userId -> amount), refunds: Map(userId -> amount) }
  store.payTournament = db.transaction((tournamentId, winnerId, runnerUpId) => {
    const t = stmt.tournamentById.get(tournamentId);
    const prizes = new Map();
    const refunds = new Map();
    if (!t || t.status === 'ended') return { prizes, refunds };
    const pot = t.status === 'running' ? t.pot : 0;
    const full = t.registerCoins * t.totalPlayers;
    const entrants = t.registerCoins > 0 ? Math.round(pot / t.registerCoins) : 0;
    const scaled = (amount) => (full > 0 ? Math.floor((Math.max(0, amount) * Math.min(entrants, t.totalPlayers)) / t.totalPlayers) : 0);
    const members = new Set(q('SELECT userId FROM tournament_players WHERE tournamentId = ? ORDER BY registeredAt, rowid').all(tournamentId).map((r) => r.userId));
    let left = pot;
    const give = (userId, amount, into) => {
      const n = Math.min(amount, left);
      if (n <= 0 || !userId || !userExists(userId)) return;
      adjustCoinsInner(userId, n, into === prizes ? 'tournament-prize' : 'tournament-refund', tournamentId);
      into.set(userId, (into.get(userId) || 0) + n);
      left -= n;
    };
    if (winnerId) give(winnerId, scaled(t.winnerAmount), prizes);
    if (runnerUpId && runnerUpId !== winnerId) give(runnerUpId, scaled(t.runnerAmount), prizes);
    const alive = [...members].filter(userExists);
    if (alive.length && left > 0) {
      const each = Math.floor(left / alive.length);
      for (const u of alive) give(u, each, refunds);
      give(winnerId && userExists(winnerId) ? winnerId : alive[0], left, refunds);
    }
    forfeitToClosed(left, 'tournament-refund', tournamentId);
    q('UPDATE tournaments SET pot = 0 WHERE id = ?').run(tournamentId);
    if (winnerId && members.has(winnerId)) store.setTournamentPlayerState(tournamentId, winnerId, 'winner');
    store.setTournamentStatus(tournamentId, 'ended', winnerId || undefined);
    return { prizes, refunds };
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
    const coins = adjustCoinsInner(userId, -item.cost, 'purchase', itemId);
    stmt.insertPurchase.run(userId, itemId, now());
    return { coins, badge: store.badgeFor(coins), item };
  });
  store.ownsEmoji = (userId, emojiId) => !!stmt.ownsEmoji.get(userId, emojiId);
  store.emojisOf = (userId) => stmt.emojisOf.all(userId);

  // ---- notifications ----
  store.addNotification = (userId, { title = '', description = '', type = '', textKey = '' } = {}) => {
    const id = secrets.newId();
    stmt.insertNotification.run(id, userId, String(title), String(description), String(type), now(), String(textKey));
    return id;
  };
  store.notifications = (userId, offset, limit) => ({
    rows: stmt.pageNotifications.all(userId, limit, offset),
    totalCount: stmt.countNotifications.get(userId).n,
  });

  // ---- tournaments ----
  store.createTournament = ({ name, startAt, totalPlayers = 8, winnerAmount, runnerAmount, registerCoins, winningAmount }) => {
    const id = secrets.newId();
    // The prizes of a full tournament never add up to more than its fees.
    const full = registerCoins * totalPlayers;
    const win = Math.min(winnerAmount ?? full * 0.6, full);
    const run = Math.min(runnerAmount ?? full * 0.3, full - Math.round(win));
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
      coins = adjustCoinsInner(userId, existing.fee, 'tournament-unregister', tournamentId);
    } else {
      if (stmt.countRegistered.get(tournamentId).n >= t.totalPlayers) throw storeError('TOURNAMENT_FULL', 'tournament full');
      if (t.registerCoins > 0) refuseStake(userId, t.registerCoins);
      coins = adjustCoinsInner(userId, -t.registerCoins, 'tournament-fee', tournamentId);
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
