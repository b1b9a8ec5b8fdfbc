'use strict';
// The game server: a Socket.IO 4 server (also speaking Engine.IO 3 for the phone client)
// on the REST server's port. It knows each connection by its "x-access-token" handshake
// header, pairs players for random, friend and tournament matches, hands each match to a
// referee (match.js), pays stakes out, and keeps a match alive across dropped
// connections for a rejoin window.
//
// attach(httpServer, { store, bus, config, options, log, random, link }) -> { io, settings, close(), ... }
// `options` replaces timings of settings.js (tests use short ones) and may set houseBots.
//
// With `link` (link.js) this is one worker of several behind one port. A connection is then
// served in two parts: its own worker (the edge) checks the token, the rate and newer
// connections of the account and keeps the socket; the player's game (queue seat,
// challenge, match, tournament place) is held by one worker, the holder, to which the edge
// passes the player's arrival, events and departure. A player is handed to another worker
// when his game must meet someone else's there: a random partner waiting on it, the sender
// of the challenge he accepts, a tournament (held by the first worker). A match is thus
// owned by one worker, which alone referees and settles it; its events reach the sockets
// on other workers through the Redis adapter, once per room. The random queues and who is
// online are in Redis; the database is the one file all workers share.
const { Server } = require('socket.io');
const { Match, emptySnapshot } = require('./match');
const { HouseBot } = require('./bot');
const { createQueries } = require('./queries');
const { createTournaments } = require('./tournaments');
const { gameSettings, clientSeconds } = require('./settings');
const { FairDeal } = require('./fairdeal');
const texts = require('./texts');
const { batchWrites } = require('./batching');

const STAKES = new Set([50, 100, 200, 500]);
const LANGUAGES = new Set(['en', 'sw']);
const MAX_BODY_BYTES = 64 * 1024;
// Events that only a client showing the match sends.
const IN_MATCH_EVENTS = new Set(['gameState', 'bidRound', 'bidCard', 'playCard', 'chat', 'selfExit']);

// The room of a match's sockets: its events for both players are sent once to it.
const roomOf = (matchId) => `m:${matchId}`;

const infoOf = (u) => ({
  _id: u.id,
  userName: u.userName,
  profileImage: u.profilePicture || '',
  avatar: u.avatarId || '',
  badge: u.badge || '',
});

// Bodies are untrusted: an object is taken as it is, JSON text is parsed, anything else
// reads as an empty body so that every field falls back to its check below.
function readBody(raw) {
  if (raw && typeof raw === 'object' && !Array.isArray(raw)) return raw;
  if (typeof raw === 'string' && raw.length <= MAX_BODY_BYTES) {
    try {
      const parsed = JSON.parse(raw);
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) return parsed;
    } catch {
      // falls through to the empty body
    }
  }
  return {};
}

const str = (v, max = 200) => (typeof v === 'string' && v.length <= max ? v : '');

// A client's id for a request it may see refused: short text of letters, digits, '-' and
// '_', echoed unchanged; anything else is no id.
const requestIdOf = (body) => {
  const id = body.requestId;
  return typeof id === 'string' && /^[A-Za-z0-9_-]{1,40}$/.test(id) ? id : '';
};

function stakeOf(v) {
  const n = typeof v === 'string' && /^\d{1,4}$/.test(v) ? Number(v) : v;
  return Number.isInteger(n) && STAKES.has(n) ? n : 0;
}

// The clock of the game server's own waits: tests hand in a manual one (test-support/clock.js)
// so that what did not happen is checked after the clock has passed its moment.
const REAL_CLOCK = { now: () => Date.now(), setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (t) => clearTimeout(t) };

// The worker that runs the tournaments, and the room of one player's sockets.
const TOURNAMENT_WORKER = '1';
const userRoom = (userId) => `u:${userId}`;

function attach(httpServer, { store, bus, config, options = {}, log = console.log, random = Math.random, clock = REAL_CLOCK, link = null } = {}) {
  // Shadows the timer functions for everything below.
  const { setTimeout, clearTimeout } = clock;
  const library = config.library;
  const settingNotes = [];
  const settings = gameSettings(library, process.env, options, settingNotes);
  for (const note of settingNotes) log(note);
  const houseBots = options.houseBots ?? !!config.houseBots;
  // Tests only: deal another deck than the seeds' shuffle (see fairdeal.js).
  const otherDeck = options.dealOtherDeck ?? process.env.TARQUELL_DEAL_TEST_OTHER_DECK === '1';
  const queries = createQueries(store);
  const io = new Server(httpServer, {
    path: '/socket.io',
    allowEIO3: true,
    serveClient: false,
    maxHttpBufferSize: MAX_BODY_BYTES,
    ...(link ? { adapter: link.adapter } : {}),
  });
  batchWrites(io.engine);
  const here = link ? link.workerId : '';
  const routes = new Map(); // userId -> worker holding the game of a user with a socket here
  const movedTo = new Map(); // userId -> worker this one handed the user's game to
  const latestSeq = new Map(); // userId -> number of the newest connection the holder took
  const holds = (userId) => !movedTo.has(userId);
  // Set by close(): an answer from Redis that comes after it finds nothing to do.
  let closed = false;

  const sockets = new Map(); // userId -> the user's latest socket (on another worker: remoteSocket)
  const everySocket = new Map(); // userId -> Set of the user's open sockets, older ones included
  const bots = new Map(); // userId -> HouseBot seated in a match
  const people = new Map(); // userId -> { queue, friendRoom, tournamentId, match, away, lastChatAt }
  const queues = new Map([...STAKES].map((s) => [s, []]));
  const pendingStatus = new Map(); // userId -> text of lastGameStatus for a player who was away
  const liveMatches = new Set();

  const state = (userId) => {
    let st = people.get(userId);
    if (!st) {
      st = {
        queue: null, friendRoom: null, tournamentId: '', match: null, away: null, lastChatAt: 0,
        grace: null, // timer ending a wait kept across a lost connection
        wantsState: false, // asked for the state before the match began: answered after gameStart
        rejoinOffer: null, // timer of a rejoin offer not yet made
      };
      people.set(userId, st);
    }
    return st;
  };
  const runningMatch = (userId) => {
    const m = people.get(userId)?.match;
    return m && !m.over ? m : null;
  };
  const langOf = (userId) => {
    const s = sockets.get(userId);
    if (s && s.data.language) return s.data.language;
    const u = store.userById(userId);
    return u && u.language === 'sw' ? 'sw' : 'en';
  };
  const text = (userId, key, vars) => texts.text(langOf(userId), key, vars);

  // Emits to a user's sockets wherever they are (on this worker or through the adapter).
  const toUser = (userId, event, body) => {
    if (body === undefined) io.to(userRoom(userId)).emit(event);
    else io.to(userRoom(userId)).emit(event, body);
  };

  const hub = {
    send(userId, event, body) {
      const bot = bots.get(userId);
      if (bot) return bot.deliver(event, body);
      const s = sockets.get(userId);
      // In a cluster a player held elsewhere (a tournament's registered player) is reached
      // through his room.
      if (!s || s.remote) return link ? toUser(userId, event, body) : undefined;
      if (body === undefined) s.emit(event);
      else s.emit(event, body);
      return undefined;
    },
    // An event both players of a match see alike: bots are handed it, the sockets get it
    // through the match's room.
    room(match, event, body) {
      for (const u of match.ids) {
        const bot = bots.get(u);
        if (bot) bot.deliver(event, body);
      }
      const room = roomOf(match.id);
      if (!link) {
        io.to(room).emit(event, body);
        return;
      }
      // The adapter hands a room's event to this worker's own sockets only once Redis has
      // taken it, later than what is emitted straight to a socket: the sockets here get it
      // at once, the other workers' through the adapter.
      io.local.to(room).emit(event, body);
      if (match.ids.some((u) => sockets.get(u)?.remote)) {
        const mine = io.of('/').adapter.rooms.get(room);
        io.to(room).except(mine ? [...mine] : []).emit(event, body);
      }
    },
    isBot: (userId) => bots.has(userId),
    isOnline: (userId) => bots.has(userId) || sockets.has(userId),
  };

  // The request being handled: a refusal sent to its sender while it is handled answers
  // it, and carries its id so that the client hands it to the screen that asked. Refusals
  // sent later (a wait that times out) or to someone else carry none.
  let answering = null;
  const answerId = (userId) => (answering && answering.userId === userId && answering.requestId ? { requestId: answering.requestId } : {});
  const fail = (userId, key, vars, status = 400) => hub.send(userId, 'error', { message: text(userId, key, vars), status, ...answerId(userId) });
  const noMatch = (userId, key, vars) => {
    const st = people.get(userId);
    if (st) st.wantsState = false;
    return hub.send(userId, 'findMatchStatus', {
      status: false, userName: '', profileImage: '', avatar: '', badge: '', message: text(userId, key, vars), ...answerId(userId),
    });
  };
  // A match that could not take a stake: its player is told his own limit, or his balance.
  const refused = (r) => noMatch(r.shortId, r.refusal ? r.refusal.key : 'notEnoughCoins', r.refusal ? r.refusal.vars : undefined);
  const sendCoins = (userId) => {
    const u = store.userById(userId);
    if (u) hub.send(userId, 'coinsUpdate', { coins: u.coins, badge: u.badge || '' });
  };

  // ---- away and back ----

  function cancelRejoinOffer(userId) {
    const st = people.get(userId);
    if (st && st.rejoinOffer) {
      clearTimeout(st.rejoinOffer);
      st.rejoinOffer = null;
    }
  }

  function startAway(userId, match) {
    const st = state(userId);
    if (st.away || bots.has(userId)) return;
    const timer = setTimeout(() => {
      st.away = null;
      if (!match.over) match.forfeit(userId, 'away');
    }, settings.rejoinWindowMs);
    st.away = { until: clock.now() + settings.rejoinWindowMs, timer, matchId: match.id };
  }

  function stopAway(userId) {
    const st = people.get(userId);
    if (st && st.away) {
      clearTimeout(st.away.timer);
      st.away = null;
    }
  }

  // ---- matches ----

  function lastStatusText(userId, match, result) {
    const name = match.player(match.other(userId)).info.userName;
    if (result.draw) return text(userId, 'lastDraw', { name });
    if (result.winnerId === userId) return text(userId, 'lastWon', { name });
    return text(userId, result.reason === 'away' ? 'lastLostAway' : 'lastLost', { name });
  }

  function onEnd(match, result) {
    liveMatches.delete(match);
    io.in(roomOf(match.id)).socketsLeave(roomOf(match.id));
    const { stake } = match;
    try {
      // The stakes are in escrow since the start; this pays them out exactly once.
      store.settleMatch({
        matchId: match.id,
        winnerId: result.draw ? null : result.winnerId,
        loserId: result.draw ? null : result.loserId,
        isDraw: result.draw,
        gameType: match.gameType,
        tournamentId: match.tournamentId || null,
      });
    } catch (err) {
      log(`match ${match.id}: settling failed: ${err.message}`);
    }
    for (const u of match.ids) {
      const st = state(u);
      if (st.match === match) st.match = null;
      stopAway(u);
      cancelRejoinOffer(u);
      const bot = bots.get(u);
      if (bot) {
        bot.leave();
        bots.delete(u);
        continue;
      }
      if (stake > 0) sendCoins(u);
      if (!sockets.has(u)) pendingStatus.set(u, lastStatusText(u, match, result));
    }
    if (match.tournamentId) tournaments.matchEnded(match, result);
  }

  // Takes the stakes, seats both players and starts the referee. Returns the match, or
  // { shortId } naming a player who could not pay (nobody has paid anything then).
  // A player already seated in a running match is never seated in a second one: { busyId }
  // names him, and nothing was taken.
  function startMatch(ua, ub, { stake = 0, gameType = 'random', tournamentId = '', noDraws = false, tournamentEnd } = {}) {
    const busy = [ua, ub].find((u) => runningMatch(u.id));
    if (busy) {
      log(`a match for ${busy.id} was refused: already seated in match ${runningMatch(busy.id).id}`);
      return { busyId: busy.id };
    }
    const id = queries.newMatchId();
    if (stake > 0) {
      // Both stakes move into escrow in one transaction, so a stop at any moment leaves
      // them either on the balances or held for this match, never lost.
      try {
        store.holdStakes(id, [ua.id, ub.id], stake, gameType);
      } catch (err) {
        if (err.code !== 'INSUFFICIENT_COINS' && err.code !== 'STAKE_LIMIT') log(`stakes for match ${id} failed: ${err.message}`);
        return { shortId: err.userId || ua.id, refusal: err.refusal };
      }
    }
    const seats = [ua.id, ub.id];
    const fairDeal = new FairDeal({ matchId: id, seats, humans: seats.filter((u) => !bots.has(u)), otherDeck });
    const match = new Match({
      id,
      players: [ua, ub].map((u) => ({ id: u.id, info: infoOf(u) })),
      settings, library, hub, random, log,
      stake, gameType, tournamentId, noDraws, tournamentEnd, onEnd, fairDeal,
    });
    liveMatches.add(match);
    // A socket on another worker hears the room once that worker listens to its channel:
    // the deal waits for it.
    const joins = seats.map((u) => sockets.get(u)?.join(roomOf(id))).filter(Boolean);
    const joined = joins.length ? Promise.all(joins) : null;
    for (const [me, other] of [[ua, ub], [ub, ua]]) {
      leaveWaiting(me.id);
      const st = state(me.id);
      st.match = match;
      const bot = bots.get(me.id);
      if (bot) bot.match = match;
      if (stake > 0) sendCoins(me.id);
      const o = infoOf(other);
      hub.send(me.id, 'findMatchStatus', {
        status: true, userName: o.userName, profileImage: o.profileImage, avatar: o.avatar, badge: o.badge, message: '',
        matchId: id, commitment: fairDeal.commitment,
      });
    }
    // The deal follows after a pause, so that the client shows the opponent it found
    // before the match screen replaces it, and once both seeds are in (or the seed wait
    // is over: a client that sends none still plays).
    const begin = () => {
      if (match.started || match.over) return;
      match.start();
      for (const u of match.ids) {
        const st = state(u);
        if (st.wantsState && st.match === match) {
          st.wantsState = false;
          hub.send(u, 'selfMatchDetails', match.snapshot(u));
        }
      }
    };
    const deal = () => {
      if (fairDeal.seeded) return begin();
      match.onSeeded = () => fairDeal.seeded && begin();
      return match.later(settings.seedWaitMs, begin);
    };
    match.later(settings.screenGapMs, () => (joined ? joined.then(() => !match.over && deal()) : deal()));
    for (const u of match.ids) if (!hub.isOnline(u)) startAway(u, match);
    return { match };
  }

  // ---- random queue and friend waits ----

  function removeFromQueue(userId) {
    const st = people.get(userId);
    const entry = st && st.queue;
    if (!entry) return;
    clearTimeout(entry.timeout);
    if (entry.botTimer) clearTimeout(entry.botTimer);
    const q = queues.get(entry.stake);
    const at = q.indexOf(entry);
    if (at >= 0) q.splice(at, 1);
    st.queue = null;
    if (link) link.leaveQueue(entry.stake, userId).catch((err) => log(`game server: leaving the queue failed: ${err.message}`));
  }

  // The sender stops waiting for the friend's answer (accepted, declined or given up).
  function endFriendWait(userId) {
    const st = people.get(userId);
    if (!st || !st.friendRoom) return null;
    const room = st.friendRoom;
    clearTimeout(room.timer);
    st.friendRoom = null;
    return room;
  }

  function cancelFriendWait(userId) {
    const room = endFriendWait(userId);
    if (!room) return;
    const req = store.gameRequestByRoom(room.roomId);
    if (req && req.status === 'pending') store.setGameRequestStatus(room.roomId, 'expired');
  }

  // Nobody answered the challenge in time: it ends, and the sender is told so.
  function friendWaitExpired(userId, roomId) {
    const st = people.get(userId);
    if (!st || !st.friendRoom || st.friendRoom.roomId !== roomId) return;
    const { toUserId } = st.friendRoom;
    cancelFriendWait(userId);
    const friend = store.userById(toUserId);
    noMatch(userId, 'requestUnanswered', { name: friend ? friend.userName : '' });
  }

  function stopGrace(userId) {
    const st = people.get(userId);
    if (st && st.grace) {
      clearTimeout(st.grace);
      st.grace = null;
    }
  }

  function leaveWaiting(userId) {
    stopGrace(userId);
    removeFromQueue(userId);
    cancelFriendWait(userId);
  }

  // The waiting `partnerId` (his seat just left the queue) and `userId` play for `stake`.
  function pair(partnerId, userId, stake) {
    const a = store.userById(partnerId);
    const b = store.userById(userId);
    if (!a) return enqueue(userId, stake);
    if (!b) return enqueue(partnerId, stake);
    const r = startMatch(a, b, { stake, gameType: 'random' });
    if (r.busyId) return enqueue(r.busyId === a.id ? userId : partnerId, stake);
    if (r.shortId) {
      refused(r);
      const other = r.shortId === a.id ? b.id : a.id;
      enqueue(other, stake);
    }
    return undefined;
  }

  // `keep` carries the deadlines of a seat kept across a lost connection.
  function enqueue(userId, stake, keep = null) {
    if (link) return enqueueShared(userId, stake, keep);
    const q = queues.get(stake);
    // A seat whose player is between connections is kept, but nobody is paired with it.
    const partner = q.find((e) => e.userId !== userId && sockets.has(e.userId) && !store.isBlockedEither(e.userId, userId));
    if (partner) {
      removeFromQueue(partner.userId);
      return pair(partner.userId, userId, stake);
    }
    return wait(userId, stake, keep);
  }

  // The queue of a cluster is in Redis: one step takes a partner from it or queues the
  // player. The seat and its waits are kept here meanwhile, so that leaving at once works.
  function enqueueShared(userId, stake, keep) {
    const entry = wait(userId, stake, keep);
    const st = state(userId);
    link.pairOrWait(stake, userId, queries.blockedEither(userId)).then((found) => {
      if (!found || closed) return;
      if (st.queue !== entry || !holds(userId)) {
        // He left while the partner was taken: the partner's seat goes back to the front.
        link.requeue(stake, found.partner);
        return;
      }
      const q = queues.get(stake);
      const at = q.indexOf(entry);
      if (at >= 0) q.splice(at, 1);
      clearTimeout(entry.timeout);
      if (entry.botTimer) clearTimeout(entry.botTimer);
      st.queue = null;
      if (!found.holder || found.holder === here) pairHere(found.partner, userId, stake);
      else handOver(userId, found.holder, { pair: { partnerId: found.partner, stake } });
    }).catch((err) => log(`game server: the queue failed: ${err.message}`));
  }

  // The partner's seat is held here: he still waits for this stake, or has just left (then
  // the player waits on).
  function pairHere(partnerId, userId, stake) {
    const entry = people.get(partnerId)?.queue;
    if (!entry || entry.stake !== stake) return enqueue(userId, stake);
    clearTimeout(entry.timeout);
    if (entry.botTimer) clearTimeout(entry.botTimer);
    const q = queues.get(stake);
    const at = q.indexOf(entry);
    if (at >= 0) q.splice(at, 1);
    people.get(partnerId).queue = null;
    return pair(partnerId, userId, stake);
  }

  function wait(userId, stake, keep) {
    const q = queues.get(stake);
    const now = clock.now();
    const entry = {
      userId, stake, since: keep ? keep.since : now, timeout: null, botTimer: null, botDue: false,
      giveUpAt: keep ? keep.giveUpAt : now + settings.matchmakingTimeoutMs,
      botAt: keep ? keep.botAt : now + settings.houseBotWaitMs,
    };
    entry.timeout = setTimeout(() => {
      removeFromQueue(userId);
      noMatch(userId, 'noOpponent');
    }, Math.max(0, entry.giveUpAt - now));
    if (houseBots) {
      if (keep && keep.botDue) entry.botAt = now;
      entry.botTimer = setTimeout(() => seatHouseBot(entry), Math.max(0, entry.botAt - now));
    }
    q.push(entry);
    state(userId).queue = entry;
    return entry;
  }

  function seatHouseBot(entry) {
    const st = people.get(entry.userId);
    if (!st || st.queue !== entry) return;
    // Not while the player is between connections: he would miss the start.
    if (!sockets.has(entry.userId)) {
      entry.botDue = true;
      return;
    }
    removeFromQueue(entry.userId);
    const human = store.userById(entry.userId);
    if (!human) return;
    let index = 1;
    const seated = new Set([...bots.values()].map((b) => b.userId));
    let botUser = queries.houseBot(index, entry.stake);
    while (seated.has(botUser.id)) botUser = queries.houseBot(++index, entry.stake);
    const bot = new HouseBot({ userId: botUser.id, settings, random, log });
    bots.set(botUser.id, bot);
    const r = startMatch(human, botUser, { stake: entry.stake, gameType: 'random' });
    if (r.busyId) bots.delete(botUser.id);
    if (r.shortId) {
      bots.delete(botUser.id);
      if (r.shortId === entry.userId) refused(r);
      else noMatch(entry.userId, 'notEnoughCoins');
    }
  }

  const tournaments = createTournaments({
    store, queries, settings, hub, io, log, random, state, runningMatch, startMatch, text, langOf, fail, leaveWaiting, sendCoins,
    handedOn: (userId) => movedTo.has(userId),
  });

  // One seat per player at a time: a running match, or a place in a tournament that
  // waits for its next round.
  const seated = (userId) => !!runningMatch(userId) || tournaments.isWaiting(userId);

  // ---- events from players ----

  function requestStatusHere(userId, body) {
    const roomId = str(body.roomId, 100);
    const req = roomId ? store.gameRequestByRoom(roomId) : null;
    const fresh = req && req.status === 'pending' && req.toUserId === userId
      && clock.now() - req.createdAt <= (config.gameRequestTtlMs || 10 * 60 * 1000);
    // Turning down a request of one's own that is already closed (answered, ended or
    // closed by a block) leaves nothing to do and nothing to report.
    if (!fresh && body.status === false && req && req.toUserId === userId) return undefined;
    if (!fresh || typeof body.status !== 'boolean') return fail(userId, 'requestGone');
    const me = store.userById(userId);
    const from = store.userById(req.fromUserId);
    const senderWaits = people.get(req.fromUserId)?.friendRoom?.roomId === roomId;
    if (!body.status) {
      store.setGameRequestStatus(roomId, 'rejected');
      if (senderWaits) {
        endFriendWait(req.fromUserId);
        noMatch(req.fromUserId, 'requestDeclined', { name: me.userName });
      }
      return undefined;
    }
    if (!from || !sockets.has(from.id) || seated(from.id) || seated(userId) || !senderWaits) {
      store.setGameRequestStatus(roomId, 'expired');
      return noMatch(userId, seated(userId) ? 'alreadyPlaying' : 'friendAway', { name: from ? from.userName : '' });
    }
    store.setGameRequestStatus(roomId, 'accepted');
    endFriendWait(from.id);
    leaveWaiting(userId);
    const r = startMatch(from, me, { stake: req.coins, gameType: 'friend' });
    if (r.busyId) return noMatch(userId, 'alreadyPlaying');
    if (r.shortId) {
      // The player whose limit or balance stood in the way is told why; the other that
      // the game cannot be played.
      refused(r);
      const other = r.shortId === userId ? from : me;
      noMatch(other.id, 'friendCannotPlay', { name: (r.shortId === userId ? me : from).userName });
    }
    return undefined;
  }

  const handlers = {
    randomMatch(userId, body) {
      const tournamentId = str(body.tournament);
      if (tournamentId && link && here !== TOURNAMENT_WORKER) {
        if (runningMatch(userId)) return fail(userId, 'alreadyPlaying');
        return handOver(userId, TOURNAMENT_WORKER, { event: 'randomMatch', body });
      }
      if (tournamentId) return tournaments.join(userId, tournamentId);
      if (seated(userId)) return fail(userId, 'alreadyPlaying');
      const stake = stakeOf(body.coins);
      if (!stake) return fail(userId, 'badStake');
      const user = store.userById(userId);
      leaveWaiting(userId);
      if (!user || user.coins < stake) return noMatch(userId, 'notEnoughCoins');
      const limit = store.stakeRefusal(userId, stake);
      if (limit) return noMatch(userId, limit.key, limit.vars);
      hub.send(userId, 'findMatchSuccess');
      return enqueue(userId, stake);
    },

    bidRound(userId, body) {
      const m = runningMatch(userId);
      if (!m) return fail(userId, 'notInMatch');
      stopAway(userId);
      const refused = m.bidRound(userId, body.status);
      return refused ? fail(userId, refused) : undefined;
    },

    bidCard(userId, body) {
      const m = runningMatch(userId);
      if (!m) return fail(userId, 'notInMatch');
      stopAway(userId);
      const refused = m.bidCard(userId, str(body.card, 10));
      return refused ? fail(userId, refused) : undefined;
    },

    playCard(userId, body) {
      const m = runningMatch(userId);
      if (!m) return fail(userId, 'notInMatch');
      stopAway(userId);
      const refused = m.playCard(userId, str(body.card, 10));
      return refused ? fail(userId, refused) : undefined;
    },

    selfExit(userId) {
      state(userId).wantsState = false;
      const m = runningMatch(userId);
      if (m) m.forfeit(userId, 'quit');
      leaveWaiting(userId);
      tournaments.withdraw(userId);
      if (link && here !== TOURNAMENT_WORKER) link.send(TOURNAMENT_WORKER, { op: 'withdraw', userId });
      hub.send(userId, 'selfExitSuccess');
    },

    // Someone still waiting for an opponent, a friend or the next round of a tournament
    // is answered with the snapshot of his match right after its gameStart: a snapshot
    // saying "over" now would send the client home from its waiting screen, and the
    // pairing that it waits for still comes.
    gameState(userId) {
      const st = state(userId);
      const m = runningMatch(userId);
      if (m && m.started) {
        stopAway(userId);
        return hub.send(userId, 'selfMatchDetails', m.snapshot(userId));
      }
      if (m || st.queue || st.friendRoom || tournaments.isWaiting(userId)) {
        st.wantsState = true;
        return undefined;
      }
      return hub.send(userId, 'selfMatchDetails', emptySnapshot());
    },

    chat(userId, body) {
      const m = runningMatch(userId);
      if (!m) return fail(userId, 'notInMatch');
      const emoji = str(body.emoji, 100);
      const st = state(userId);
      const now = clock.now();
      if (now - st.lastChatAt < settings.chatCooldownMs) return fail(userId, 'tooFast');
      const owned = emoji && store.ownsEmoji(userId, emoji) ? store.emojisOf(userId).find((e) => e._id === emoji) : null;
      if (!owned) return fail(userId, 'emojiNotOwned');
      st.lastChatAt = now;
      return hub.send(m.other(userId), 'chatMessage', { imageUrl: owned.imageUrl });
    },

    setLanguage(userId, body, socket) {
      const language = str(body.language, 5);
      if (!LANGUAGES.has(language)) return fail(userId, 'badLanguage');
      queries.setLanguage(userId, language);
      socket.data.language = language;
      return hub.send(userId, 'setLanguageSuccess', { language });
    },

    requestStatus(userId, body) {
      const roomId = str(body.roomId, 100);
      const req = roomId ? store.gameRequestByRoom(roomId) : null;
      // In a cluster the answer is taken where the sender's wait is held: an acceptance
      // goes there with the player, a refusal is told there.
      if (link && req && req.toUserId === userId && typeof body.status === 'boolean' && !people.get(req.fromUserId)?.friendRoom) {
        const answer = { userId, requestId: requestIdOf(body) };
        link.holder(req.fromUserId).then((holder) => {
          if (closed || !holds(userId)) return undefined;
          if (holder && holder !== here && body.status && !seated(userId)) return handOver(userId, holder, { event: 'requestStatus', body });
          if (holder && holder !== here && !body.status) {
            const name = store.userById(userId)?.userName || '';
            link.send(holder, { op: 'declined', userId: req.fromUserId, roomId, name });
          }
          return answered(answer, () => requestStatusHere(userId, body));
        }).catch((err) => log(`game server: a challenge's answer failed: ${err.message}`));
        return undefined;
      }
      return requestStatusHere(userId, body);
    },


    // A seed for the deal of the match just paired; one that comes late, twice or
    // malformed is left out (the reveal shows which seeds were used).
    clientSeed(userId, body) {
      const m = runningMatch(userId);
      if (!m || !m.fairDeal.addClientSeed(userId, str(body.matchId, 100), body.clientSeed)) {
        log(`game server: a client seed from ${userId} was not taken`);
        return undefined;
      }
      return m.onSeeded && m.onSeeded();
    },

    // Only written down: tests count the client's acknowledgements of results.
    gameWinSuccess(userId) {
      log(`gameWinSuccess from ${userId}`);
    },
  };

  // ---- connections ----

  // Ends a socket's session. The 401 "error" tells the client to sign out; `reason` says
  // why, so that a client can tell its own log-out from an expiry: "sessionExpired" (the
  // token is unknown or has run out), "loggedOut" (the user logged out, here or
  // everywhere), "accountDeleted", "replaced" (a newer connection of the same account).
  // From this moment the socket's events are dropped.
  const REFUSALS = { sessionExpired: 'sessionExpired', loggedOut: 'loggedOut', accountDeleted: 'accountDeleted', replaced: 'sessionReplaced' };
  function refuse(socket, reason = 'sessionExpired') {
    socket.data.closed = true;
    // Nothing more reaches it through a match's room either.
    for (const room of [...socket.rooms]) if (room !== socket.id) socket.leave(room);
    const lang = socket.data.language || 'en';
    socket.emit('error', { message: texts.text(lang, REFUSALS[reason] || 'sessionExpired'), status: 401, reason });
    // Let the packet leave before the close; the client ends its session on it anyway.
    globalThis.setTimeout(() => socket.disconnect(true), 100);
  }

  // Every event a socket sends takes a token from its bucket, which holds eventBurst and
  // fills at eventsPerSecond. An event with no token left is dropped; the first drop (and
  // one every few seconds after) warns the player, and a socket that goes on past
  // closeAfterDropped dropped events is closed.
  const eventsPerSecond = options.socketEventsPerSecond ?? 20;
  const eventBurst = options.socketEventBurst ?? 40;
  const closeAfterDropped = options.socketCloseAfterDropped ?? 200;
  function withinRate(socket) {
    const b = socket.data.bucket;
    const now = Date.now();
    b.tokens = Math.min(eventBurst, b.tokens + ((now - b.at) / 1000) * eventsPerSecond);
    b.at = now;
    if (b.tokens >= 1) {
      b.tokens -= 1;
      return true;
    }
    b.dropped += 1;
    if (b.dropped > closeAfterDropped) {
      log(`game server: a socket of ${socket.data.userId} sent events far too fast and was closed`);
      socket.data.closed = true;
      // In a cluster the events taken before are still on their way to the holder: they
      // are answered first.
      if (!link) socket.disconnect(true);
      else globalThis.setTimeout(() => socket.disconnect(true), 100);
    } else if (now - b.warnedAt >= 5000) {
      b.warnedAt = now;
      socket.emit('error', { message: texts.text(socket.data.language || 'en', 'tooManyEvents'), status: 429 });
    }
    return false;
  }

  function stillValid(socket) {
    const now = clock.now();
    if (now - socket.data.checkedAt < settings.tokenRecheckMs) return true;
    const u = store.userByToken(socket.data.token);
    if (!u || u.id !== socket.data.userId) {
      refuse(socket);
      return false;
    }
    socket.data.checkedAt = now;
    return true;
  }

  // ---- the holder's side: a player's arrival, events and departure ----

  // A socket on another worker as the holder sees it: what is sent to it goes through the
  // player's room; joining a match's room is asked of its worker, which answers once it
  // listens to the room's channel.
  const pendingJoins = new Map(); // ticket -> resolve
  let tickets = 0;
  function remoteSocket(userId, id, edge, language) {
    return {
      id,
      edge,
      remote: true,
      data: { userId, language },
      emit: (event, body) => toUser(userId, event, body),
      join(room) {
        const ticket = `${here}:${++tickets}`;
        return new Promise((resolve) => {
          // A worker that never answers (stopped) holds nothing up for long.
          const timer = globalThis.setTimeout(() => { pendingJoins.delete(ticket); resolve(); }, 2000);
          pendingJoins.set(ticket, () => { clearTimeout(timer); resolve(); });
          link.send(edge, { op: 'join', userId, socketId: id, room, ticket });
        });
      },
    };
  }

  function arrive(userId, socket) {
    sockets.set(userId, socket);
    const st = state(userId);
    cancelRejoinOffer(userId);
    const m = runningMatch(userId);
    if (m) {
      socket.join(roomOf(m.id));
      // A rejoin offer is for a player outside the match (a restarted app). One still in
      // the match scene after a drop asks for the state or moves within the delay, and
      // is never asked whether to give the match up.
      st.rejoinOffer = setTimeout(() => {
        st.rejoinOffer = null;
        if (sockets.get(userId) !== socket || runningMatch(userId) !== m) return;
        const left = st.away ? st.away.until - clock.now() : settings.rejoinWindowMs;
        socket.emit('rejoin', {
          matchId: m.id,
          joinLeftTime: Math.max(0, Math.ceil(clientSeconds(settings, left))),
          tournamentId: m.tournamentId || '',
          isTournament: !!m.tournamentId,
        });
      }, settings.rejoinOfferDelayMs);
    } else if (st.grace) {
      // Back within the grace period: the seat in the queue (or the friend's wait) goes on.
      stopGrace(userId);
      if (st.queue) {
        const keep = st.queue;
        removeFromQueue(userId);
        enqueue(userId, keep.stake, keep);
      }
    }
    if (pendingStatus.has(userId)) {
      socket.emit('lastGameStatus', { message: pendingStatus.get(userId) });
      pendingStatus.delete(userId);
    }
  }

  function handle(userId, event, raw, socket) {
    try {
      if (IN_MATCH_EVENTS.has(event)) cancelRejoinOffer(userId);
      const body = readBody(raw);
      answering = { userId, requestId: requestIdOf(body) };
      handlers[event](userId, body, socket);
    } catch (err) {
      log(`game server: ${event} from ${userId} failed: ${err.stack || err.message}`);
      fail(userId, 'serverError', {}, 500);
    } finally {
      answering = null;
    }
  }

  // Work that answers a request after a wait (a look-up in Redis): a refusal still
  // carries the request's id.
  function answered(answer, fn) {
    const before = answering;
    answering = answer;
    try {
      return fn();
    } catch (err) {
      log(`game server: answering ${answer.userId} failed: ${err.stack || err.message}`);
      return fail(answer.userId, 'serverError', {}, 500);
    } finally {
      answering = before;
    }
  }

  function depart(userId, socketId) {
    const current = sockets.get(userId);
    if (!current || current.id !== socketId) return;
    sockets.delete(userId);
    cancelRejoinOffer(userId);
    const running = runningMatch(userId);
    if (running) {
      leaveWaiting(userId);
      startAway(userId, running);
      return;
    }
    // A short drop while waiting keeps the seat; only a long one gives it up.
    const waiting = people.get(userId);
    if (waiting && (waiting.queue || waiting.friendRoom) && settings.queueGraceMs > 0) {
      stopGrace(userId);
      waiting.grace = setTimeout(() => {
        waiting.grace = null;
        if (!sockets.has(userId)) leaveWaiting(userId);
      }, settings.queueGraceMs);
    } else {
      leaveWaiting(userId);
    }
  }

  // Hands the user's game to worker `to`, with `then` to do there: the event that needs
  // it there, or the pairing with a partner waiting there. Only a player without a
  // running match moves; whatever reaches this worker for him later is passed on.
  function handOver(userId, to, then) {
    const st = people.get(userId);
    const socket = sockets.get(userId);
    const carry = {
      wantsState: !!(st && st.wantsState),
      lastChatAt: st ? st.lastChatAt : 0,
      pendingStatus: pendingStatus.get(userId) ?? null,
      socket: socket ? { id: socket.id, edge: socket.remote ? socket.edge : here, language: socket.data.language } : null,
      seq: latestSeq.get(userId) || 0,
    };
    latestSeq.delete(userId);
    leaveWaiting(userId);
    cancelRejoinOffer(userId);
    people.delete(userId);
    sockets.delete(userId);
    pendingStatus.delete(userId);
    movedTo.set(userId, to);
    link.setHolder(userId, to);
    link.send(to, { op: 'adopt', userId, carry, then });
  }

  function adopt(userId, carry = {}, then = {}) {
    movedTo.delete(userId);
    latestSeq.set(userId, Math.max(latestSeq.get(userId) || 0, Number(carry.seq) || 0));
    const st = state(userId);
    st.wantsState = !!carry.wantsState;
    st.lastChatAt = Number(carry.lastChatAt) || 0;
    if (typeof carry.pendingStatus === 'string') pendingStatus.set(userId, carry.pendingStatus);
    const c = carry.socket;
    if (c) {
      const socket = c.edge === here ? localSocket(userId, c.id) : remoteSocket(userId, c.id, c.edge, c.language);
      if (socket) sockets.set(userId, socket);
      if (c.edge === here) {
        if (everySocket.has(userId)) routes.set(userId, here);
      } else {
        link.send(c.edge, { op: 'route', userId, holder: here });
      }
    }
    if (then.pair) return answered({ userId, requestId: '' }, () => pairHere(then.pair.partnerId, userId, then.pair.stake));
    if (then.event && handlers[then.event]) return handle(userId, then.event, then.body, sockets.get(userId) || null);
    return undefined;
  }

  // What the holder is told about a user; a user handed on is followed.
  function atHolder(msg) {
    const { userId } = msg;
    if (typeof userId !== 'string') return;
    if (msg.op !== 'adopt' && movedTo.has(userId)) {
      link.send(movedTo.get(userId), msg);
      return;
    }
    switch (msg.op) {
      case 'adopt':
        adopt(userId, msg.carry, msg.then);
        break;
      case 'arrive': {
        // An older connection placed after a newer one is not served.
        if (!(msg.seq > (latestSeq.get(userId) || 0))) break;
        latestSeq.set(userId, msg.seq);
        const socket = msg.edge === here ? localSocket(userId, msg.socketId) : remoteSocket(userId, msg.socketId, msg.edge, msg.language);
        if (socket) arrive(userId, socket);
        break;
      }
      case 'event': {
        const socket = sockets.get(userId);
        // Events of a socket that a newer one replaced are not taken.
        if (socket && socket.id === msg.socketId && Object.hasOwn(handlers, msg.event)) handle(userId, msg.event, msg.body, socket);
        break;
      }
      case 'leave':
        depart(userId, msg.socketId);
        break;
      case 'gameRequest':
        onGameRequestHere(msg.payload);
        break;
      case 'declined':
        if (people.get(userId)?.friendRoom?.roomId === msg.roomId) {
          endFriendWait(userId);
          noMatch(userId, 'requestDeclined', { name: String(msg.name || '') });
        }
        break;
      default:
    }
  }

  // ---- the edge's side: the sockets of this worker ----

  function localSocket(userId, socketId) {
    for (const s of everySocket.get(userId) || []) if (s.id === socketId) return s;
    return null;
  }

  // To the user's holder: this worker itself at once, another through its channel.
  function toHolder(userId, msg) {
    const holder = routes.get(userId) ?? here;
    if (holder === here) atHolder(msg);
    else link.send(holder, msg);
  }

  // A newer connection replaces the older ones at once: they would get no more events,
  // and their moves must not count either.
  function replaceOlder(userId, keep) {
    for (const old of everySocket.get(userId) || []) if (old !== keep && old.id !== keep && !old.data.closed) refuse(old, 'replaced');
  }
  // In a cluster "newer" is the connection's number: one of a lower number is refused, and
  // one not yet numbered learns the number it must exceed.
  const placing = new Map(); // userId -> sockets of the user being placed (cluster)
  function replaceBelow(userId, seq) {
    for (const old of placing.get(userId) || []) if (!(old.data.seq > seq)) old.data.above = Math.max(old.data.above || 0, seq);
    for (const old of everySocket.get(userId) || []) {
      if (old.data.closed) continue;
      if (old.data.seq === undefined) old.data.above = Math.max(old.data.above || 0, seq);
      else if (old.data.seq < seq) refuse(old, 'replaced');
    }
  }

  io.on('connection', (socket) => {
    const token = socket.handshake.headers['x-access-token'];
    const user = typeof token === 'string' ? store.userByToken(token) : null;
    if (!user || (socket.data.userId && socket.data.userId !== user.id)) {
      // Ended between its placement and now: the presence it wrote goes.
      if (link && socket.data.tag) link.clearPresence(socket.data.userId, socket.data.tag);
      return refuse(socket);
    }
    const userId = user.id;
    socket.data.userId = userId;
    socket.data.token = token;
    socket.data.checkedAt = clock.now();
    socket.data.language = user.language === 'sw' ? 'sw' : 'en';
    if (!link) replaceOlder(userId, socket);
    const open = everySocket.get(userId) || new Set();
    open.add(socket);
    everySocket.set(userId, open);
    socket.data.bucket = { tokens: eventBurst, at: Date.now(), dropped: 0, warnedAt: 0 };
    for (const event of Object.keys(handlers)) socket.on(event, (raw) => onSocketEvent(socket, event, raw));
    socket.on('disconnect', () => onSocketGone(socket));
    if (!link) return arrive(userId, socket);

    // Placed before it was accepted (below): its holder is known and its room heard.
    socket.join(userRoom(userId));
    if (closed) return undefined;
    if (!socket.data.holder || socket.data.above > socket.data.seq) {
      if (socket.data.above > socket.data.seq) return refuse(socket, 'replaced');
      log(`game server: a connection of ${userId} could not be placed`);
      return socket.disconnect(true);
    }
    routes.set(userId, socket.data.holder);
    toHolder(userId, { op: 'arrive', userId, socketId: socket.id, seq: socket.data.seq, edge: here, language: socket.data.language });
    return undefined;
  });

  // In a cluster a connection is placed before it is accepted: numbered, its room's
  // channel heard, its presence written and its holder known. Only then is the client
  // told that it is connected, so that nothing sent to it from that moment on is lost,
  // and no event of it comes before its holder is known.
  if (link) {
    io.use((socket, next) => {
      const token = socket.handshake.headers['x-access-token'];
      let user = null;
      try {
        user = typeof token === 'string' ? store.userByToken(token) : null;
      } catch {
        user = null;
      }
      if (!user) return next(); // refused once connected
      const userId = user.id;
      socket.data.userId = userId;
      const mine = placing.get(userId) || new Set();
      mine.add(socket);
      placing.set(userId, mine);
      (async () => {
        const seq = Number(await link.nextSeq(userId));
        socket.data.seq = seq;
        replaceBelow(userId, seq);
        link.broadcast({ op: 'replaced', userId, seq });
        // A newer connection was numbered first: this one is over before it began.
        if (socket.data.above > seq) return;
        await link.subscribed(userRoom(userId));
        const tag = `${seq}:${here}:${socket.id}`;
        if (!(await link.setPresence(userId, seq, tag))) return;
        socket.data.holder = String(await link.claimHolder(userId));
        socket.data.tag = tag;
      })().catch((err) => {
        log(`game server: placing a connection of ${userId} failed: ${err.message}`);
      }).finally(() => {
        mine.delete(socket);
        if (mine.size === 0 && placing.get(userId) === mine) placing.delete(userId);
        // A client gone meanwhile is never connected: its presence goes with it.
        if (socket.conn.readyState !== 'open' && socket.data.tag) {
          link.clearPresence(userId, socket.data.tag);
          socket.data.tag = '';
        }
        next();
      });
      return undefined;
    });
  }

  function onSocketEvent(socket, event, raw) {
    const { userId } = socket.data;
    try {
      if (socket.data.closed || !withinRate(socket) || !stillValid(socket)) return;
    } catch (err) {
      log(`game server: ${event} from ${userId} failed: ${err.stack || err.message}`);
      fail(userId, 'serverError', {}, 500);
      return;
    }
    if (!link) {
      handle(userId, event, raw, socket);
      return;
    }
    // The edge's own texts (a refusal, the rate warning) follow the player's language too.
    if (event === 'setLanguage') {
      const language = readBody(raw).language;
      if (LANGUAGES.has(language)) socket.data.language = language;
    }
    toHolder(userId, { op: 'event', userId, socketId: socket.id, event, body: raw });
  }

  function onSocketGone(socket) {
    const { userId } = socket.data;
    const open = everySocket.get(userId);
    if (open) {
      open.delete(socket);
      if (open.size === 0) everySocket.delete(userId);
    }
    if (!link) {
      depart(userId, socket.id);
      return;
    }
    if (!socket.data.tag) return; // never placed: its holder never heard of it
    link.clearPresence(userId, socket.data.tag);
    toHolder(userId, { op: 'leave', userId, socketId: socket.id });
    if (!everySocket.has(userId)) routes.delete(userId);
  }

  // ---- news from the REST side ----
  // In a cluster the REST request came to any worker: what concerns one player's game is
  // passed to its holder, what concerns sockets to every worker, the tournaments to theirs.

  const onGameRequestHere = ({ fromUserId, toUserId, roomId, coins } = {}) => {
    const from = typeof fromUserId === 'string' ? store.userById(fromUserId) : null;
    if (!from || typeof roomId !== 'string') return;
    removeFromQueue(fromUserId);
    endFriendWait(fromUserId);
    const timer = setTimeout(() => friendWaitExpired(fromUserId, roomId), settings.friendRequestWaitMs);
    state(fromUserId).friendRoom = { roomId, toUserId, coins, timer };
    hub.send(toUserId, 'gameRequest', { roomId, message: text(toUserId, 'requestText', { name: from.userName, coins }) });
  };
  const onGameRequest = (payload = {}) => {
    if (!link) return onGameRequestHere(payload);
    const { fromUserId } = payload;
    if (typeof fromUserId !== 'string') return undefined;
    return link.claimHolder(fromUserId)
      .then((holder) => (closed ? undefined : String(holder) === here ? atHolder({ op: 'gameRequest', userId: fromUserId, payload }) : link.send(holder, { op: 'gameRequest', userId: fromUserId, payload })))
      .catch((err) => log(`game server: a challenge could not be placed: ${err.message}`));
  };
  // Requests closed on the REST side (a block): whoever waits on one stops waiting.
  const requestsClosedHere = ({ byUserId, roomIds } = {}) => {
    if (!Array.isArray(roomIds)) return;
    for (const roomId of roomIds) {
      const req = typeof roomId === 'string' ? store.gameRequestByRoom(roomId) : null;
      if (!req || people.get(req.fromUserId)?.friendRoom?.roomId !== roomId) continue;
      endFriendWait(req.fromUserId);
      const friend = store.userById(req.toUserId);
      noMatch(req.fromUserId, byUserId === req.toUserId ? 'requestDeclined' : 'requestGone', { name: friend ? friend.userName : '' });
    }
  };
  const onRequestsClosed = (payload = {}) => {
    requestsClosedHere(payload);
    if (link) link.broadcast({ op: 'requestsClosed', payload });
  };
  const onRegistered = ({ tournamentId, count } = {}) => {
    io.emit('registeredUsers', { tournament: String(tournamentId || ''), playersCount: Number.isInteger(count) ? count : 0 });
  };
  // A tournament whose start was moved to now opens at once, not at the next poll.
  const onTournamentsChanged = () => {
    if (!link || here === TOURNAMENT_WORKER) tournaments.poll();
    else link.send(TOURNAMENT_WORKER, { op: 'poll' });
    io.emit('screenRefresh');
  };
  const bareToken = (t) => (typeof t === 'string' ? t.replace(/^Bearer\s+/i, '').trim() : '');
  // A logout, a logout everywhere or a deletion ends the sockets made with those tokens
  // at once, not at their next event.
  // A deleted account's match ends at once, a forfeit paid to the opponent, who would
  // otherwise wait out the rejoin window for a player who cannot come back.
  const revokedHere = ({ userId, token, reason = 'loggedOut' } = {}) => {
    for (const s of [...(everySocket.get(userId) || [])]) {
      if (!s.data.closed && (!token || bareToken(s.data.token) === bareToken(token))) refuse(s, reason);
    }
    if (reason !== 'accountDeleted') return;
    // Only the holder has his game, and only the tournaments' worker his places.
    if (link && !(holds(userId) && people.has(userId)) && here !== TOURNAMENT_WORKER) return;
    const m = runningMatch(userId);
    if (m) m.forfeit(userId, 'quit');
    leaveWaiting(userId);
    if (!link || here === TOURNAMENT_WORKER) tournaments.withdraw(userId);
  };
  const onSessionRevoked = (payload = {}) => {
    revokedHere(payload);
    if (link) link.broadcast({ op: 'revoked', payload });
  };
  if (bus) {
    bus.on('gameRequest', onGameRequest);
    bus.on('gameRequestsClosed', onRequestsClosed);
    bus.on('tournamentRegistered', onRegistered);
    bus.on('tournamentsChanged', onTournamentsChanged);
    bus.on('sessionRevoked', onSessionRevoked);
  }

  // ---- messages from the other workers ----

  const fromWorkers = (msg) => {
    if (closed) return;
    try {
      switch (msg.op) {
        case 'replaced':
          if (Number.isInteger(msg.seq)) replaceBelow(msg.userId, msg.seq);
          break;
        case 'revoked':
          revokedHere(msg.payload || {});
          break;
        case 'requestsClosed':
          requestsClosedHere(msg.payload || {});
          break;
        case 'route':
          if (everySocket.has(msg.userId)) routes.set(msg.userId, String(msg.holder));
          break;
        case 'join': {
          // Joined here, then answered once this worker listens to the room's channel.
          const socket = localSocket(msg.userId, msg.socketId);
          const answer = () => link.send(msg.from, { op: 'joined', ticket: msg.ticket });
          if (socket && !socket.data.closed && typeof msg.room === 'string') {
            socket.join(msg.room);
            link.subscribed(msg.room).then(answer);
          } else {
            answer();
          }
          break;
        }
        case 'joined': {
          const resolve = pendingJoins.get(msg.ticket);
          pendingJoins.delete(msg.ticket);
          if (resolve) resolve();
          break;
        }
        case 'poll':
          tournaments.poll();
          break;
        case 'withdraw':
          if (typeof msg.userId === 'string') tournaments.withdraw(msg.userId);
          break;
        default:
          atHolder(msg);
      }
    } catch (err) {
      log(`game server: a message from worker ${msg.from} (${msg.op}) failed: ${err.stack || err.message}`);
    }
  };
  if (link) link.listen(fromWorkers);

  // The server is stopping: every live match ends without a result, its stakes go back,
  // and each player is told why; players still waiting are told there will be no match.
  function shutdown() {
    for (const m of [...liveMatches]) {
      m.abort();
      liveMatches.delete(m);
      let paid = [];
      try {
        paid = store.refundMatch(m.id, m.gameType);
      } catch (err) {
        log(`match ${m.id}: refund at shutdown failed: ${err.message}`);
      }
      for (const u of m.ids) {
        const st = state(u);
        if (st.match === m) st.match = null;
        stopAway(u);
        if (bots.has(u)) continue;
        const back = paid.find((p) => p.userId === u);
        hub.send(u, 'lastGameStatus', { message: back ? text(u, 'stoppingRefund', { coins: back.amount }) : text(u, 'stopping') });
        if (back) sendCoins(u);
      }
    }
    for (const q of queues.values()) {
      for (const e of [...q]) {
        removeFromQueue(e.userId);
        noMatch(e.userId, 'stoppingQueue');
      }
    }
    tournaments.shutdown();
  }

  if (!link || here === TOURNAMENT_WORKER) tournaments.startPolling();

  return {
    io,
    settings,
    tournaments,
    // For tests and tools: what the server holds right now.
    inspect: () => ({ online: sockets.size, matches: liveMatches.size, queued: [...queues.values()].reduce((n, q) => n + q.length, 0) }),
    matchOf: (userId) => runningMatch(userId),
    // Whether this worker holds the game of the user (always, in a single process).
    holds: (userId) => holds(userId) && (people.has(userId) || sockets.has(userId)),
    shutdown,
    close() {
      closed = true;
      if (bus) {
        bus.off('gameRequest', onGameRequest);
        bus.off('gameRequestsClosed', onRequestsClosed);
        bus.off('tournamentRegistered', onRegistered);
        bus.off('tournamentsChanged', onTournamentsChanged);
        bus.off('sessionRevoked', onSessionRevoked);
      }
      tournaments.stop();
      for (const m of liveMatches) m.abort();
      liveMatches.clear();
      for (const q of queues.values()) for (const e of [...q]) removeFromQueue(e.userId);
      for (const st of people.values()) {
        if (st.away) clearTimeout(st.away.timer);
        if (st.grace) clearTimeout(st.grace);
        if (st.rejoinOffer) clearTimeout(st.rejoinOffer);
        if (st.friendRoom) clearTimeout(st.friendRoom.timer);
        // The sockets' own ends come after this, when the store may be closed already.
        st.friendRoom = null;
        st.grace = null;
      }
      for (const b of bots.values()) b.leave();
      // This worker's own sockets only: the others' go with their workers.
      io.local.disconnectSockets(true);
      io.engine.close();
    },
  };
}

module.exports = { attach, readBody, STAKES };
