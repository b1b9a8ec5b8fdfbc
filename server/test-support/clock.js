'use strict';
// Absences checked on a clock the test moves, never after a real pause: a pause proves
// nothing on a machine slow enough that the event had not come yet.
//
//   const clock = manualClock()           the game server's waits on it:
//   const bed = await startTestbed({ clock })
//   await until('the drop', () => bed.game.inspect().online === 1)
//   clock.tick(ms)                        fires every wait due by then, in order
//   await quiet(p)                        everything the server sent p before now has arrived
//
// Only the game server's own waits follow this clock; sockets keep their real timers.
const { performance } = require('node:perf_hooks');

function manualClock(start = Date.now()) {
  let now = start;
  let seq = 0;
  const pending = new Map(); // handle -> { at, seq, fn }
  return {
    now: () => now,
    setTimeout(fn, ms = 0) {
      const handle = { id: ++seq };
      pending.set(handle, { at: now + Math.max(0, Number(ms) || 0), seq, fn });
      return handle;
    },
    clearTimeout(handle) {
      pending.delete(handle);
    },
    // Moves the clock by `ms`, running each wait as its moment comes (waits set meanwhile
    // included), the clock standing at that moment while it runs.
    tick(ms) {
      const end = now + ms;
      for (;;) {
        const next = [...pending.values()].filter((w) => w.at <= end).sort((a, b) => a.at - b.at || a.seq - b.seq)[0];
        if (!next) break;
        for (const [handle, w] of pending) if (w === next) pending.delete(handle);
        now = Math.max(now, next.at);
        next.fn();
      }
      now = end;
    },
  };
}

// Real input and output (a socket that closes, a packet on its way) still take real time:
// yields to them until `cond` holds, and fails naming `what` when it never does.
async function until(what, cond, ms = 5000) {
  const end = performance.now() + ms;
  while (!cond()) {
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setImmediate(resolve));
  }
}

// A round trip on p's connection: its answer comes after everything the server sent p
// before it, so an event that has not arrived by then was never sent.
async function quiet(p) {
  const from = p.log.length;
  p.emit('setLanguage', { language: 'en' });
  await until(`${p.name}'s round trip`, () => p.log.slice(from).some((e) => e.event === 'setLanguageSuccess'));
  // The answer itself is no news for the test.
  p.log.forEach((e, i) => { if (i >= from && e.event === 'setLanguageSuccess') p.read.add(i); });
}

module.exports = { manualClock, quiet, until };
