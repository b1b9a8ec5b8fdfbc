'use strict';
// Fewer writes per socket: the events one handler sends a player (a played card, the next
// turn, a trick's result and the draw) leave together in one write of the connection, not
// one system call each. Most of the game server's time under load went into those calls.
//
// Each Engine.IO connection's flush waits for the end of the current piece of work
// (process.nextTick), so that whatever is sent meanwhile is queued, and the WebSocket
// frames of one flush are written with the TCP socket corked: one writev for them all.
// The order of the packets is untouched.
function batchWrites(engine) {
  engine.on('connection', (conn) => {
    const flush = conn.flush.bind(conn);
    let due = false;
    const run = () => {
      due = false;
      const tcp = conn.transport && conn.transport.socket && conn.transport.socket._socket;
      if (!tcp || typeof tcp.cork !== 'function') return flush();
      tcp.cork();
      try {
        return flush();
      } finally {
        tcp.uncork();
      }
    };
    conn.flush = () => {
      if (due) return;
      due = true;
      process.nextTick(run);
    };
  });
}

module.exports = { batchWrites };
