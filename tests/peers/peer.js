'use strict';
// A plain Socket.IO server that the client's interop tests and benchmarks drive.
//
//   node peer.js --gen 2|4 [--port N] [--cert F --key F] [--ping-interval MS]
//                [--ping-timeout MS] [--quiet]
//
// Prints one JSON object per line on stdout: first {"ev":"listening","port":N}, then
// what happens ("connection" with the handshake headers, "event" for every event a
// client sends, "disconnect"). Takes one JSON command per line on stdin and applies it
// to every connected socket, answering {"ev":"done","cmd":...}:
//   emit {event, body?}        emit an event, with or without a body
//   large {event, size}        emit {"data": "<size characters>"}
//   burst {event, count}       emit {"i": 0..count-1} in one go
//   raw {frame}                write one WebSocket text frame as it stands
//   close                      close the Engine.IO connection
//   drop                       destroy the TCP connection without a word
//   disconnect                 send the Socket.IO disconnect packet
//   mute                       stop answering pings on the current connections
//   exit                       stop the process
// A client may itself send "echo" (answered by "echoed" with the same arguments) and
// "burst" {event, count} (answered as the command above), which the benchmarks use.
const fs = require('fs');
const http = require('http');
const https = require('https');
const readline = require('readline');

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf('--' + name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}
const gen = option('gen', '4');
const port = Number(option('port', '0'));
const cert = option('cert', '');
const key = option('key', '');
const pingInterval = Number(option('ping-interval', '25000'));
const pingTimeout = Number(option('ping-timeout', '20000'));
const quiet = args.includes('--quiet');

function say(obj) {
  process.stdout.write(JSON.stringify(obj) + '\n');
}

const server = cert
  ? https.createServer({ cert: fs.readFileSync(cert), key: fs.readFileSync(key) })
  : http.createServer();

let io;
if (gen === '2') {
  io = require('sio2')(server, { pingInterval, pingTimeout, serveClient: false });
} else {
  const { Server } = require('sio4');
  io = new Server(server, { allowEIO3: true, pingInterval, pingTimeout, serveClient: false });
}

const sockets = new Set();
let connections = 0;

const BENCH_BODY = {
  winner: true, gameComplete: false, gameWinner: '', gameDraw: false, points: 14,
  tournamentEnd: false, specialMove: '',
  deck: [
    { name: 'Ace', points: 11, suit: 'hearts', value: 'h1', cardvalue: 14, _id: '64f0c0ffee01' },
    { name: 'Seven', points: 10, suit: 'spades', value: 's7', cardvalue: 7, _id: '64f0c0ffee02' },
  ],
};

function burst(socket, event, count, withBody) {
  for (let i = 0; i < count; i++) {
    socket.emit(event, withBody ? Object.assign({ i }, BENCH_BODY) : { i });
  }
}

io.on('connection', (socket) => {
  connections += 1;
  sockets.add(socket);
  say({ ev: 'connection', id: socket.id, count: connections, headers: socket.handshake.headers });
  socket.use((packet, next) => {
    const [name, ...rest] = packet;
    if (!(quiet && name === 'burst')) say({ ev: 'event', id: socket.id, name, args: rest });
    next();
  });
  socket.on('echo', (...a) => socket.emit('echoed', ...a));
  socket.on('burst', (body) => {
    const b = body || {};
    burst(socket, String(b.event || 'seq'), Number(b.count || 0), Boolean(b.body));
  });
  socket.on('disconnect', (reason) => {
    sockets.delete(socket);
    say({ ev: 'disconnect', id: socket.id, reason });
  });
});

function apply(cmd) {
  for (const socket of sockets) {
    const conn = socket.conn;
    switch (cmd.cmd) {
      case 'emit':
        if (cmd.body === undefined) socket.emit(cmd.event);
        else socket.emit(cmd.event, cmd.body);
        break;
      case 'large':
        socket.emit(cmd.event, { data: 'x'.repeat(Number(cmd.size)) });
        break;
      case 'burst':
        burst(socket, cmd.event, Number(cmd.count), Boolean(cmd.body));
        break;
      case 'raw':
        conn.transport.socket.send(cmd.frame);
        break;
      case 'close':
        conn.close();
        break;
      case 'drop':
        conn.transport.socket._socket.destroy();
        break;
      case 'disconnect':
        socket.disconnect(true);
        break;
      case 'mute': {
        const send = conn.sendPacket.bind(conn);
        conn.sendPacket = (type, ...rest) => (type === 'pong' ? undefined : send(type, ...rest));
        break;
      }
      default:
        break;
    }
  }
  if (cmd.cmd === 'exit') process.exit(0);
  say({ ev: 'done', cmd: cmd.cmd });
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (!line.trim()) return;
  try {
    apply(JSON.parse(line));
  } catch (e) {
    say({ ev: 'failed', error: String(e && e.message) });
  }
});
process.stdin.on('end', () => process.exit(0));

server.listen(port, '127.0.0.1', () => say({ ev: 'listening', port: server.address().port }));
