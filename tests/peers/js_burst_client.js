'use strict';
// The reference client of the same generation (socket.io-client 2.x) receiving bursts
// from a peer.js server, for the side-by-side benchmark of the C++ client.
//   node js_burst_client.js URL COUNT ROUNDS
// Prints {"client":"socket.io-client 2.x","events":COUNT,"rates":[...],"median":R}.
const io = require('sio2-client');

const [url, countArg, roundsArg] = process.argv.slice(2);
const count = Number(countArg || 20000);
const rounds = Number(roundsArg || 5);
const socket = io(url, { transports: ['websocket'], forceNew: true, reconnection: false });

const rates = [];
let received = 0;
let started = 0n;
let checksum = 0;

function round() {
  received = 0;
  started = process.hrtime.bigint();
  socket.emit('burst', { event: 'seq', count, body: true });
}

socket.on('seq', (body) => {
  // Touch the fields a handler would read, as the C++ side reads its record.
  checksum += body.i + body.points + (body.winner ? 1 : 0) + body.deck.length;
  received += 1;
  if (received === count) {
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    rates.push(count / seconds);
    if (rates.length < rounds) {
      round();
    } else {
      const sorted = [...rates].sort((a, b) => a - b);
      const median = sorted[Math.floor(sorted.length / 2)];
      process.stdout.write(JSON.stringify({ client: 'socket.io-client 2.x', events: count, rates, median, checksum }) + '\n');
      socket.close();
      process.exit(0);
    }
  }
});
socket.on('connect', round);
socket.on('connect_error', (e) => { process.stderr.write('connect_error ' + e + '\n'); process.exit(1); });
setTimeout(() => { process.stderr.write('timed out\n'); process.exit(1); }, 120000);
