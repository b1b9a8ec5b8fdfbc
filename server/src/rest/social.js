'use strict';
// Leaderboard, friends, blocking and game requests between players.
const express = require('express');
const { fail, handler, ok, field, idField, intField, authenticate, notGuest, pictureOf, likePattern, text } = require('./common');

const PERIODS = new Set(['all', 'daily', 'weekly', 'monthly', 'yearly']);
const STAKES = new Set([50, 100, 200, 500]);

// Start of the period in UTC, in ms.
function periodStart(period, nowMs) {
  const d = new Date(nowMs);
  const y = d.getUTCFullYear();
  const m = d.getUTCMonth();
  switch (period) {
    case 'daily': return Date.UTC(y, m, d.getUTCDate());
    case 'weekly': return Date.UTC(y, m, d.getUTCDate() - ((d.getUTCDay() + 6) % 7)); // weeks start on Monday
    case 'monthly': return Date.UTC(y, m, 1);
    case 'yearly': return Date.UTC(y, 0, 1);
    default: return 0;
  }
}

function socialRoutes({ store, config, bus }) {
  const router = express.Router();
  const { db } = store;
  router.use(authenticate(store));

  const userRecord = (u) => ({ _id: u.id, userName: u.userName, ...pictureOf(u), wins: u.wins, badge: u.badge });

  // Another registered player that the request may concern.
  const target = (req, name) => {
    const id = idField(req, name);
    if (id === req.user.id) throw fail('notYourself');
    const other = store.userById(id);
    if (!other || other.loginType === 'guest' || other.loginType === 'bot') throw fail('userNotFound');
    return other;
  };

  // Players who blocked the asker are left out of every list the asker sees.
  const leaderboard = db.prepare(`
    SELECT u.*, (SELECT COUNT(*) FROM matches m WHERE m.winnerId = u.id AND m.isDraw = 0 AND m.playedAt >= @since) AS wins,
           EXISTS (SELECT 1 FROM blocks b WHERE b.blockerId = @me AND b.blockedId = u.id) AS isBlock,
           EXISTS (SELECT 1 FROM friends f WHERE f.userId = @me AND f.friendId = u.id) AS isFriends
    FROM users u
    WHERE u.loginType NOT IN ('guest', 'bot')
      AND NOT EXISTS (SELECT 1 FROM blocks b WHERE b.blockerId = u.id AND b.blockedId = @me)
      AND (@search = '' OR u.userNameKey LIKE @like ESCAPE '\\')
    ORDER BY wins DESC, u.userNameKey
    LIMIT 100`);
  router.post('/leaderBoard', handler(async (req) => {
    const status = (field(req, 'status', { max: 10 }) || 'all').toLowerCase();
    if (!PERIODS.has(status)) throw fail('fieldInvalid', { field: 'status' }, 400);
    const search = field(req, 'search', { max: 50 }) || '';
    const rows = leaderboard.all({ me: req.user.id, since: periodStart(status, store.now()), search, like: likePattern(search) });
    return ok(req, 'listFetched', rows.map((u) => ({ ...userRecord(u), isBlock: !!u.isBlock, isFriends: !!u.isFriends })));
  }));

  router.post('/addFriend', handler(async (req) => {
    notGuest(req);
    const other = target(req, 'userId');
    if (store.isBlockedEither(req.user.id, other.id)) throw fail('blocked');
    if (store.areFriends(req.user.id, other.id)) throw fail('alreadyFriends');
    const at = store.now();
    db.prepare('INSERT OR IGNORE INTO friends (userId, friendId, createdAt) VALUES (?, ?, ?), (?, ?, ?)')
      .run(req.user.id, other.id, at, other.id, req.user.id, at);
    return ok(req, 'friendAdded', { userId: other.id });
  }));

  router.post('/block-user', handler(async (req) => {
    const other = target(req, 'user');
    const between = `status = 'pending' AND ((fromUserId = ? AND toUserId = ?) OR (fromUserId = ? AND toUserId = ?))`;
    const closed = db.transaction(() => {
      if (db.prepare('INSERT OR IGNORE INTO blocks (blockerId, blockedId, createdAt) VALUES (?, ?, ?)').run(req.user.id, other.id, store.now()).changes === 0) return null;
      db.prepare('DELETE FROM friends WHERE (userId = ? AND friendId = ?) OR (userId = ? AND friendId = ?)').run(req.user.id, other.id, other.id, req.user.id);
      const pair = [req.user.id, other.id, other.id, req.user.id];
      const rooms = db.prepare(`SELECT roomId FROM game_requests WHERE ${between}`).all(...pair).map((r) => r.roomId);
      db.prepare(`UPDATE game_requests SET status = 'rejected' WHERE ${between}`).run(...pair);
      return rooms;
    })();
    if (!closed) throw fail('alreadyBlocked');
    // A sender still waiting on one of these requests is told now, not when the wait runs out.
    if (closed.length) bus.emit('gameRequestsClosed', { byUserId: req.user.id, roomIds: closed });
    return ok(req, 'userBlocked', { userId: other.id });
  }));

  router.post('/unblock-user', handler(async (req) => {
    const id = idField(req, 'user');
    if (db.prepare('DELETE FROM blocks WHERE blockerId = ? AND blockedId = ?').run(req.user.id, id).changes === 0) throw fail('notBlocked');
    return ok(req, 'userUnblocked', { userId: id });
  }));

  const friends = db.prepare(`
    SELECT u.*, (SELECT COUNT(*) FROM matches m WHERE m.winnerId = u.id AND m.isDraw = 0) AS wins
    FROM friends f JOIN users u ON u.id = f.friendId
    WHERE f.userId = @me
      AND NOT EXISTS (SELECT 1 FROM blocks b WHERE (b.blockerId = @me AND b.blockedId = u.id) OR (b.blockerId = u.id AND b.blockedId = @me))
      AND (@search = '' OR u.userNameKey LIKE @like ESCAPE '\\')
    ORDER BY u.userNameKey`);
  router.post('/list', handler(async (req) => {
    const search = field(req, 'search', { max: 50 }) || '';
    return ok(req, 'listFetched', friends.all({ me: req.user.id, search, like: likePattern(search) }).map(userRecord));
  }));

  const blockedList = db.prepare(`
    SELECT u.*, (SELECT COUNT(*) FROM matches m WHERE m.winnerId = u.id AND m.isDraw = 0) AS wins
    FROM blocks b JOIN users u ON u.id = b.blockedId
    WHERE b.blockerId = @me AND (@search = '' OR u.userNameKey LIKE @like ESCAPE '\\')
    ORDER BY b.createdAt DESC, u.userNameKey`);
  router.get('/blocked-list', handler(async (req) => {
    const search = typeof req.query.search === 'string' ? req.query.search.trim().slice(0, 50) : '';
    return ok(req, 'listFetched', blockedList.all({ me: req.user.id, search, like: likePattern(search) }).map(userRecord));
  }));

  router.post('/game-request', handler(async (req) => {
    notGuest(req);
    const other = target(req, 'userId');
    const coins = intField(req, 'coins', { min: 0, max: 1000000 });
    if (!STAKES.has(coins)) throw fail('badStake');
    if (store.isBlockedEither(req.user.id, other.id)) throw fail('blocked');
    if (req.user.coins < coins) throw fail('notEnoughCoins');
    const limit = store.stakeRefusal(req.user.id, coins);
    if (limit) throw fail(limit.key, limit.vars);
    // Challenges go to friends only (the client offers its friends list and nobody else),
    // a few a minute from one sender, and a newer one ends the sender's older ones: the
    // sender waits for one answer at a time, and an older challenge must not pull its
    // friend into a match the sender no longer waits for.
    if (!store.areFriends(req.user.id, other.id)) throw fail('notFriends');
    const recent = db.prepare('SELECT COUNT(*) AS n FROM game_requests WHERE fromUserId = ? AND createdAt > ?')
      .get(req.user.id, store.now() - 60 * 1000).n;
    if (recent >= config.challengesPerMinute) throw fail('tooManyChallenges');
    const ended = db.prepare("SELECT roomId FROM game_requests WHERE fromUserId = ? AND status = 'pending'").all(req.user.id).map((r) => r.roomId);
    for (const roomId of ended) store.setGameRequestStatus(roomId, 'expired');
    const roomId = store.createGameRequest(req.user.id, other.id, coins);
    store.addNotification(other.id, {
      title: text(other.language, 'requestTitle'),
      description: text(other.language, 'requestText', { name: req.user.userName, coins }),
      type: 'gameRequest',
    });
    bus.emit('gameRequest', { fromUserId: req.user.id, toUserId: other.id, roomId, coins });
    return ok(req, 'requestSent', { roomId, userId: other.id, coins });
  }));

  const requests = db.prepare(`
    SELECT u.*, r.roomId, r.coins AS stake, (SELECT COUNT(*) FROM matches m WHERE m.winnerId = u.id AND m.isDraw = 0) AS wins
    FROM game_requests r JOIN users u ON u.id = r.fromUserId
    WHERE r.toUserId = @me AND r.status = 'pending' AND r.createdAt >= @since
      AND NOT EXISTS (SELECT 1 FROM blocks b WHERE (b.blockerId = @me AND b.blockedId = u.id) OR (b.blockerId = u.id AND b.blockedId = @me))
      AND (@search = '' OR u.userNameKey LIKE @like ESCAPE '\\')
    ORDER BY r.createdAt DESC, r.rowid DESC`);
  router.post('/game-request-list', handler(async (req) => {
    const search = field(req, 'searchKey', { max: 50 }) || '';
    const rows = requests.all({ me: req.user.id, since: store.now() - config.gameRequestTtlMs, search, like: likePattern(search) });
    return ok(req, 'listFetched', rows.map((r) => ({
      _id: r.roomId, userId: r.id, userName: r.userName, ...pictureOf(r), wins: r.wins, coins: r.stake, badge: r.badge,
    })));
  }));

  return router;
}

module.exports = { socialRoutes, periodStart };
