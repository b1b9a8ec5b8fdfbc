'use strict';
// Knock-out tournaments. When a tournament's start time has passed, its registered
// players are told (`tournamentStart`) and may join with `randomMatch` { tournament }.
// Once every registered player has joined, or the join window has closed, the players
// who joined are paired round by round; a player without an opponent in a round passes
// to the next. Losers are out; the last two play the final, and the prizes are paid.
//
// The fixture (every registered player with wins and status) is kept in the store for
// the REST side after every change, and sent as `fixtureScreen` to the players still in
// the tournament and to a player the moment he is knocked out. When it ends, everyone who
// played in it and did not leave it (nor is playing another match) is sent the result
// (`tournamentResult`): a player knocked out in an early round waits on the fixture for it.
const STATUS = {
  registered: { key: 'statusWaiting', icon: 'waiting', code: 0 },
  waiting: { key: 'statusWaiting', icon: 'waiting', code: 0 },
  playing: { key: 'statusPlaying', icon: 'playing', code: 1 },
  eliminated: { key: 'statusEliminated', icon: 'eliminated', code: 2 },
  winner: { key: 'statusWinner', icon: 'winner', code: 3 },
};
const ALIVE = new Set(['winner', 'playing', 'waiting', 'registered']);

function createTournaments(ctx) {
  const { store, queries, settings, hub, io, log, random, state, runningMatch, startMatch, text, langOf, fail, leaveWaiting, sendCoins } = ctx;
  // In a cluster: a player whose game went to another worker (to play there) since.
  const gone = ctx.handedOn || (() => false);
  const texts = require('./texts');
  const active = new Map(); // tournament id -> session
  let poller = null;
  const pending = new Set(); // timers of results not yet sent

  const setPlayerState = (s, userId, st) => {
    try {
      store.setTournamentPlayerState(s.id, userId, st === 'waiting' ? 'registered' : st);
    } catch (err) {
      log(`tournament ${s.id}: player state not saved: ${err.message}`);
    }
  };

  function fixtureOf(s, lang, winnerId = '') {
    const regs = store.registeredUsers(s.id);
    const rows = regs.map((u, order) => {
      const p = s.players.get(u.id) || { state: 'eliminated', wins: 0 };
      const st = u.id === winnerId ? 'winner' : p.state;
      return { u, order, st, wins: p.wins };
    });
    rows.sort((a, b) => (ALIVE.has(b.st) - ALIVE.has(a.st)) || b.wins - a.wins || a.order - b.order);
    return rows.map(({ u, st, wins }, i) => {
      const status = STATUS[st] || STATUS.waiting;
      return {
        _id: u.id,
        userName: u.userName,
        profileImage: u.profilePicture || '',
        avatar: u.avatarId || '',
        rank: i + 1,
        totalWins: wins,
        badge: u.badge || '',
        status: { message: texts.text(lang, status.key), icon: status.icon },
        socketId: '',
        language: u.language || 'en',
        statusCode: status.code,
      };
    });
  }

  function fixtureBody(s, userId, winnerId = '') {
    const t = store.tournamentById(s.id) || s.t;
    return {
      success: true,
      message: '',
      fixture: fixtureOf(s, langOf(userId), winnerId),
      tournament: { _id: s.id, name: t.name, totalPlayers: t.totalPlayers, winningAmount: t.winningAmount, joinedPlayers: s.joined.length },
      winner: winnerId,
    };
  }

  function saveFixture(s, winnerId = '') {
    try {
      store.setFixture(s.id, { fixture: fixtureOf(s, 'en', winnerId), winner: winnerId });
    } catch (err) {
      log(`tournament ${s.id}: fixture not saved: ${err.message}`);
    }
  }

  const stillIn = (s) => s.joined.filter((u) => ALIVE.has(s.players.get(u).state));

  function sendFixture(s, extra = []) {
    saveFixture(s);
    for (const u of new Set([...stillIn(s), ...extra])) hub.send(u, 'fixtureScreen', fixtureBody(s, u));
  }

  function open(id) {
    const t = store.tournamentById(id);
    if (!t || t.status !== 'upcoming' || active.has(id)) return false;
    const regs = store.registeredUsers(id);
    if (regs.length < 2) {
      const refunded = queries.refundTournament(id);
      store.setTournamentStatus(id, 'ended');
      for (const u of refunded) {
        const lang = langOf(u);
        store.addNotification(u, {
          title: texts.text(lang, 'tournamentCancelledTitle'),
          description: texts.text(lang, 'tournamentCancelled', { name: t.name }),
          type: 'tournament',
        });
        sendCoins(u);
      }
      io.emit('screenRefresh');
      return false;
    }
    store.startTournament(id);
    const s = {
      id, t, phase: 'joining', joined: [], left: new Set(), round: 0, matches: new Set(), joinTimer: null, roundTimer: null, finalLoser: '',
      players: new Map(regs.map((u) => [u.id, { state: 'registered', wins: 0 }])),
    };
    active.set(id, s);
    saveFixture(s);
    for (const u of regs) hub.send(u.id, 'tournamentStart', { tournamentIds: [id] });
    io.emit('screenRefresh');
    s.joinTimer = setTimeout(() => beginRounds(s), settings.tournamentJoinWindowMs);
    return true;
  }

  function poll() {
    const now = store.now();
    try {
      for (const t of store.listTournaments()) if (t.status === 'upcoming' && t.startAt <= now) open(t.id);
    } catch (err) {
      log(`tournament poll failed: ${err.message}`);
    }
  }

  const everyoneJoined = (s) => [...s.players.values()].every((p) => p.state !== 'registered');

  function join(userId, id) {
    const s = active.get(id);
    if (!s) return fail(userId, 'tournamentClosed');
    const p = s.players.get(userId);
    if (!p) return fail(userId, 'tournamentNotRegistered');
    if (!ALIVE.has(p.state) || p.state === 'winner' || (s.phase !== 'joining' && p.state === 'registered')) {
      return fail(userId, 'tournamentOut');
    }
    if (runningMatch(userId)) return fail(userId, 'alreadyPlaying');
    leaveWaiting(userId);
    state(userId).tournamentId = id;
    if (p.state === 'registered') {
      p.state = 'waiting';
      s.joined.push(userId);
      sendFixture(s);
    } else {
      hub.send(userId, 'fixtureScreen', fixtureBody(s, userId));
    }
    if (s.phase === 'joining' && everyoneJoined(s)) beginRounds(s);
    return undefined;
  }

  function beginRounds(s) {
    if (s.phase !== 'joining') return;
    clearTimeout(s.joinTimer);
    s.joinTimer = null;
    s.phase = 'playing';
    for (const [u, p] of s.players) {
      if (p.state === 'registered') {
        p.state = 'eliminated';
        setPlayerState(s, u, 'eliminated');
      }
    }
    s.roundTimer = setTimeout(() => nextRound(s), settings.tournamentRoundGapMs);
  }

  function nextRound(s) {
    s.roundTimer = null;
    if (s.phase !== 'playing') return;
    const alive = s.joined.filter((u) => s.players.get(u).state === 'waiting');
    if (alive.length < 2) {
      finish(s, alive[0] || '', s.finalLoser);
      return;
    }
    for (let i = alive.length - 1; i > 0; i--) {
      const j = Math.floor(random() * (i + 1));
      [alive[i], alive[j]] = [alive[j], alive[i]];
    }
    s.round += 1;
    const isFinal = alive.length === 2;
    const pairs = [];
    for (let i = 0; i + 1 < alive.length; i += 2) pairs.push([alive[i], alive[i + 1]]);
    for (const pair of pairs) for (const u of pair) s.players.get(u).state = 'playing';
    for (const pair of pairs) for (const u of pair) setPlayerState(s, u, 'playing');
    sendFixture(s);
    for (const [a, b] of pairs) {
      const ua = store.userById(a);
      const ub = store.userById(b);
      const r = ua && ub ? startMatch(ua, ub, {
        gameType: 'tournament',
        tournamentId: s.id,
        noDraws: true,
        tournamentEnd: (userId, result) => isFinal || userId !== result.winnerId,
      }) : {};
      if (r.match) {
        s.matches.add(r.match);
      } else {
        // An account that vanished gives its opponent the round.
        for (const [u, row] of [[a, ua], [b, ub]]) s.players.get(u).state = row ? 'waiting' : 'eliminated';
      }
    }
    if (s.matches.size === 0) s.roundTimer = setTimeout(() => nextRound(s), settings.tournamentRoundGapMs);
  }

  function matchEnded(match, result) {
    const s = active.get(match.tournamentId);
    if (!s || !s.matches.delete(match)) return;
    const w = s.players.get(result.winnerId);
    const l = s.players.get(result.loserId);
    if (w) {
      w.wins += 1;
      w.state = 'waiting';
      setPlayerState(s, result.winnerId, 'waiting');
    }
    if (l) {
      l.state = 'eliminated';
      setPlayerState(s, result.loserId, 'eliminated');
      state(result.loserId).tournamentId = '';
      s.finalLoser = result.loserId;
    }
    const left = s.joined.filter((u) => ALIVE.has(s.players.get(u).state));
    if (s.matches.size === 0 && left.length < 2) {
      finish(s, left[0] || '', result.loserId);
      return;
    }
    sendFixture(s, l ? [result.loserId] : []);
    if (s.matches.size === 0) s.roundTimer = setTimeout(() => nextRound(s), settings.tournamentRoundGapMs);
  }

  function finish(s, winnerId, runnerUpId) {
    s.phase = 'done';
    clearTimeout(s.joinTimer);
    clearTimeout(s.roundTimer);
    active.delete(s.id);
    const t = store.tournamentById(s.id) || s.t;
    // Prizes and the end go together: a stop between them would otherwise pay the
    // prizes and, at the next start, give the fees of a "running" tournament back too.
    let paid = new Map();
    let refunds = new Map();
    try {
      ({ prizes: paid, refunds } = store.payTournament(s.id, winnerId, runnerUpId));
      if (winnerId) s.players.get(winnerId).state = 'winner';
    } catch (err) {
      paid = new Map();
      refunds = new Map();
      log(`tournament ${s.id}: settling failed: ${err.message}`);
    }
    saveFixture(s, winnerId);
    const winner = winnerId ? store.userById(winnerId) : null;
    // A player knocked out earlier who is in another match by now is left alone: the
    // result would take him out of the match scene. So is one who went to play on another
    // worker of a cluster.
    const waitedOn = s.joined.filter((u) => !s.left.has(u) && !runningMatch(u) && !gone(u));
    const told = new Set([winnerId, runnerUpId, ...waitedOn].filter(Boolean));
    const results = [];
    for (const u of told) {
      const st = state(u);
      if (st.tournamentId === s.id) st.tournamentId = '';
      st.wantsState = false; // no next match is coming to answer it
      const user = store.userById(u);
      let message;
      if (u === winnerId) message = text(u, 'tournamentWon', { name: t.name, coins: paid.get(u) || 0 });
      else if (paid.has(u)) message = text(u, 'tournamentRunnerUp', { name: t.name, coins: paid.get(u) });
      else if (winner) message = text(u, 'tournamentOver', { name: t.name, winner: winner.userName });
      else message = text(u, 'tournamentNoWinner', { name: t.name });
      if (refunds.has(u)) message = `${message} ${text(u, 'tournamentShareBack', { coins: refunds.get(u) })}`;
      if (paid.has(u) || refunds.has(u)) sendCoins(u);
      // The client writes winCoins into its coin counter, so it carries the balance
      // after the prize, not the prize alone.
      results.push([u, { message, isWinner: u === winnerId, winCoins: user ? user.coins : 0 }]);
    }
    for (const u of refunds.keys()) if (!told.has(u)) sendCoins(u);
    // The final's last trick opens the result popup; the tournament's result follows
    // after a pause so that the popup is seen.
    const tell = () => { for (const [u, body] of results) hub.send(u, 'tournamentResult', body); };
    if (settings.screenGapMs > 0) {
      const timer = setTimeout(() => {
        pending.delete(timer);
        tell();
      }, settings.screenGapMs);
      pending.add(timer);
    } else {
      tell();
    }
    io.emit('screenRefresh');
  }

  function withdraw(userId) {
    const st = state(userId);
    const s = active.get(st.tournamentId);
    st.tournamentId = '';
    // Whoever leaves is not called back to Home by the result later, a player knocked out
    // in an earlier round (no longer bound to the tournament) included.
    for (const other of active.values()) if (other.players.has(userId)) other.left.add(userId);
    if (!s) return;
    const p = s.players.get(userId);
    if (!p || !['waiting', 'registered'].includes(p.state)) return;
    p.state = 'eliminated';
    setPlayerState(s, userId, 'eliminated');
    sendFixture(s);
    if (s.phase === 'joining' && everyoneJoined(s)) beginRounds(s);
  }

  function isWaiting(userId) {
    const s = active.get(state(userId).tournamentId);
    return !!s && s.players.get(userId)?.state === 'waiting';
  }

  return {
    open,
    poll,
    join,
    withdraw,
    isWaiting,
    matchEnded,
    startPolling() {
      if (!poller && settings.tournamentPollMs > 0) {
        poller = setInterval(poll, settings.tournamentPollMs);
        poller.unref();
      }
    },
    stop() {
      if (poller) clearInterval(poller);
      poller = null;
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
      for (const s of active.values()) {
        clearTimeout(s.joinTimer);
        clearTimeout(s.roundTimer);
      }
    },
    // The server is stopping: a running tournament cannot be resumed later, so it is
    // cancelled now with every fee returned, and its players are told.
    shutdown() {
      for (const s of [...active.values()]) {
        clearTimeout(s.joinTimer);
        clearTimeout(s.roundTimer);
        s.phase = 'done';
        active.delete(s.id);
        let paid = [];
        try {
          paid = store.db.transaction(() => {
            const out = store.refundTournament(s.id);
            store.setTournamentStatus(s.id, 'ended');
            return out;
          })();
        } catch (err) {
          log(`tournament ${s.id}: refund at shutdown failed: ${err.message}`);
        }
        for (const p of paid) {
          state(p.userId).tournamentId = '';
          const user = store.userById(p.userId);
          hub.send(p.userId, 'tournamentResult', {
            message: text(p.userId, 'tournamentStopping', { name: s.t.name, coins: p.amount }), isWinner: false, winCoins: user ? user.coins : 0,
          });
          sendCoins(p.userId);
        }
      }
    },
    session: (id) => active.get(id),
  };
}

module.exports = { createTournaments, STATUS };
