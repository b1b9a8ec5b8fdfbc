'use strict';
const { readNumber, MAX_TIMER_MS } = require('../bounds');
// Timings of the game server. Defaults follow the client's own configuration (turn time,
// matchmaking wait) and leave room for the client's animations between steps; every
// value can be replaced from the environment (TARQUELL_<NAME IN UPPER SNAKE CASE>, for
// example TARQUELL_TURN_TIME_MS=1000) or by the options given to attach().
//
// TARQUELL_TIME_SCALE (option timeScale) runs the whole game server's clock faster: every
// default wait is multiplied by it, and the seconds the server tells a client (the turn
// time left, the rejoin time left) are divided by it. A client whose own time runs
// 1/scale as fast (the end-to-end tests advance their virtual time so) then meets the
// production timings, in a tenth of the time at 0.1. A wait set on its own is taken as
// it stands, in real milliseconds.
const DEFAULTS = (library) => ({
  turnTimeMs: Math.round((library.turnTime || 30) * 1000),
  graceMs: 2000, // the client's clock starts when the event arrives, so allow for the trip
  rejoinWindowMs: 60000,
  // A connection lost while queued or waiting for a friend keeps the seat this long.
  queueGraceMs: 15000,
  // How long a friend's challenge waits for an answer (the client's own waiting screen).
  friendRequestWaitMs: Math.round((library.waitingScreenPlayWithFriendsTime || 60) * 1000),
  // A player who connects with a match running is offered the rejoin only if in this
  // time he does not show that he is in the match (a client still in the match scene
  // after a drop asks for the state instead).
  rejoinOfferDelayMs: 5000,
  // Between events that each open a screen (the opponent found, then the match; the
  // last trick's result, then the tournament's), so that the first is seen.
  screenGapMs: 2000,
  // After that gap, how long the deal still waits for a client seed that has not come.
  seedWaitMs: 1500,
  houseBotWaitMs: 5000,
  matchmakingTimeoutMs: Math.round((library.waitingScreenRandomTime || 60) * 1000),
  dealDelayMs: 3500, // dealing ten cards takes the client about 3 s
  bidSettleDelayMs: 1000,
  bidRevealDelayMs: 4000, // the bid exchange waits 2 s and then moves three cards
  trickDecideDelayMs: 700, // lets the second card reach the table first
  trickNextDelayMs: 1200, // collecting and drawing
  botThinkMinMs: 800,
  botThinkMaxMs: 2500,
  tokenRecheckMs: 2000,
  chatCooldownMs: 1000,
  tournamentPollMs: 5000,
  tournamentJoinWindowMs: 60000,
  tournamentRoundGapMs: 5000,
});

const snake = (name) => name.replace(/[A-Z]/g, (c) => `_${c}`).toUpperCase();

const MIN_SCALE = 0.001;
const MAX_SCALE = 100;

// Every wait is a whole number of ms a timer can hold; `notes` (when given) gets a
// sentence for each value the environment set or that was refused.
function gameSettings(library, env = process.env, options = {}, notes = undefined) {
  const timeScale = Number.isFinite(options.timeScale) && options.timeScale >= MIN_SCALE && options.timeScale <= MAX_SCALE
    ? options.timeScale
    : readNumber(env, 'TARQUELL_TIME_SCALE', { fallback: 1, min: MIN_SCALE, max: MAX_SCALE, integer: false }, notes);
  const out = DEFAULTS(library);
  for (const name of Object.keys(out)) {
    out[name] = readNumber(env, `TARQUELL_${snake(name)}`, { fallback: Math.round(out[name] * timeScale), min: 0, max: MAX_TIMER_MS }, notes);
    if (Number.isFinite(options[name]) && options[name] >= 0) out[name] = Math.min(options[name], MAX_TIMER_MS);
  }
  if (out.botThinkMaxMs < out.botThinkMinMs) out.botThinkMaxMs = out.botThinkMinMs;
  out.timeScale = timeScale;
  return out;
}

// Real milliseconds as the seconds a client counts (see TARQUELL_TIME_SCALE).
function clientSeconds(settings, ms) {
  return ms / 1000 / (settings.timeScale || 1);
}

module.exports = { gameSettings, clientSeconds, DEFAULTS };
