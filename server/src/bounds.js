'use strict';
// Numbers from the environment, each held to the range its setting can work with. A
// value outside it, or no number at all, is refused with a sentence naming the variable,
// and the default stands; so TARQUELL_SESSION_TTL_DAYS=1e308 cannot make tokens eternal
// nor a turn time overflow the timers. The sentences (taken and refused values alike)
// are logged at start.

// Node's timers hold at most 2^31 - 1 ms; a larger delay fires at once.
const MAX_TIMER_MS = 2147483647;

// readNumber(env, name, { fallback, min, max, integer, minExclusive }, notes) -> number
function readNumber(env, name, { fallback, min, max, integer = true, minExclusive = false }, notes) {
  const raw = env[name];
  if (raw === undefined || raw === null || raw === '') return fallback;
  const text = String(raw).trim();
  const n = text === '' ? NaN : Number(text);
  const low = minExclusive ? n > min : n >= min;
  if (Number.isFinite(n) && low && n <= max && (!integer || Number.isInteger(n))) {
    notes?.push(`setting ${name}=${n}`);
    return n;
  }
  const kind = integer ? 'a whole number' : 'a number';
  const range = minExclusive ? `above ${min} and at most ${max}` : `from ${min} to ${max}`;
  notes?.push(`setting ${name}=${JSON.stringify(String(raw).slice(0, 40))} refused: it should be ${kind} ${range}; ${fallback} is used`);
  return fallback;
}

module.exports = { readNumber, MAX_TIMER_MS };
