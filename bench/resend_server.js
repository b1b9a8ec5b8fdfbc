'use strict';
// A Socket.IO server that is never the bottleneck: Engine.IO 3 over WebSocket, written by
// hand with no library, that answers "burst" {count} by resending one pre-encoded event
// frame as fast as the socket takes it. A real server spends most of its time encoding
// each event; this one leaves the whole cost to the client being measured.
//   node bench/resend_server.js [--port N]
// Prints {"ev":"listening","port":N} once ready; stops when standard input closes.
// Speaks only what the benchmark clients need: the open and connect packets, pings, and
// "burst"; everything else from the client is ignored.
const crypto = require('crypto');
const http = require('http');

const args = process.argv.slice(2);
const portArg = args.indexOf('--port');
const port = portArg >= 0 ? Number(args[portArg + 1]) : 0;

// The same body the socket.io peers send in their bursts (tests/peers/peer.js).
const BODY = {
  i: 0, winner: true, gameComplete: false, gameWinner: '', gameDraw: false, points: 14,
  tournamentEnd: false, specialMove: '',
  deck: [
    { name: 'Ace', points: 11, suit: 'hearts', value: 'h1', cardvalue: 14, _id: '64f0c0ffee01' },
    { name: 'Seven', points: 10, suit: 'spades', value: 's7', cardvalue: 7, _id: '64f0c0ffee02' },
  ],
};

// One unmasked WebSocket text frame.
function textFrame(text) {
  const payload = Buffer.from(text, 'utf8');
  let header;
  if (payload.length < 126) {
    header = Buffer.from([0x81, payload.length]);
  } else if (payload.length < 65536) {
    header = Buffer.alloc(4);
    header[0] = 0x81;
    header[1] = 126;
    header.writeUInt16BE(payload.length, 2);
  } else {
    header = Buffer.alloc(10);
    header[0] = 0x81;
    header[1] = 127;
    header.writeBigUInt64BE(BigInt(payload.length), 2);
  }
  return Buffer.concat([header, payload]);
}

function eventFrame(name) {
  return textFrame('42' + JSON.stringify([name, BODY]));
}

// Frames written per call: large writes keep the server's own cost per event negligible.
const PER_WRITE = 512;
const chunks = new Map();  // event name -> PER_WRITE copies of its frame
function chunkFor(name) {
  if (!chunks.has(name)) {
    const one = eventFrame(name);
    chunks.set(name, { one, many: Buffer.concat(Array(PER_WRITE).fill(one)) });
  }
  return chunks.get(name);
}

function resend(socket, name, count) {
  const { one, many } = chunkFor(name);
  let left = count;
  const pump = () => {
    while (left > 0 && !socket.destroyed) {
      let ok;
      if (left >= PER_WRITE) {
        ok = socket.write(many);
        left -= PER_WRITE;
      } else {
        ok = socket.write(Buffer.concat(Array(left).fill(one)));
        left = 0;
      }
      if (!ok) {
        socket.once('drain', pump);
        return;
      }
    }
  };
  pump();
}

// Client frames are masked; only text frames and close matter here.
function onClientText(socket, text) {
  if (text === '2') {
    socket.write(textFrame('3'));
    return;
  }
  if (!text.startsWith('42')) return;
  let packet;
  try {
    packet = JSON.parse(text.slice(2).replace(/^\d+/, ''));
  } catch (e) {
    return;
  }
  if (!Array.isArray(packet) || packet[0] !== 'burst') return;
  const body = packet[1] || {};
  resend(socket, String(body.event || 'seq'), Math.max(0, Math.floor(Number(body.count) || 0)));
}

function readFrames(socket) {
  let pending = Buffer.alloc(0);
  socket.on('data', (data) => {
    pending = pending.length ? Buffer.concat([pending, data]) : data;
    for (;;) {
      if (pending.length < 2) return;
      const opcode = pending[0] & 0x0f;
      const masked = (pending[1] & 0x80) !== 0;
      let length = pending[1] & 0x7f;
      let at = 2;
      if (length === 126) {
        if (pending.length < 4) return;
        length = pending.readUInt16BE(2);
        at = 4;
      } else if (length === 127) {
        if (pending.length < 10) return;
        length = Number(pending.readBigUInt64BE(2));
        at = 10;
      }
      const maskAt = at;
      if (masked) at += 4;
      if (pending.length < at + length) return;
      const payload = Buffer.from(pending.subarray(at, at + length));
      if (masked) {
        for (let i = 0; i < payload.length; i++) payload[i] ^= pending[maskAt + (i & 3)];
      }
      pending = pending.subarray(at + length);
      if (opcode === 0x8) {
        socket.end();
        return;
      }
      if (opcode === 0x9) socket.write(Buffer.concat([Buffer.from([0x8a, payload.length]), payload]));
      if (opcode === 0x1) onClientText(socket, payload.toString('utf8'));
    }
  });
}

const server = http.createServer((req, res) => {
  res.writeHead(400);
  res.end();
});
server.on('upgrade', (req, socket) => {
  const key = req.headers['sec-websocket-key'];
  if (!key || !/[?&]EIO=3(&|$)/.test(req.url) || !/transport=websocket/.test(req.url)) {
    socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
    return;
  }
  const accept = crypto.createHash('sha1').update(key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
  socket.setNoDelay(true);
  socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
               `Sec-WebSocket-Accept: ${accept}\r\n\r\n`);
  const sid = crypto.randomBytes(10).toString('hex');
  socket.write(textFrame('0' + JSON.stringify({ sid, upgrades: [], pingInterval: 25000, pingTimeout: 60000 })));
  socket.write(textFrame('40'));
  socket.on('error', () => socket.destroy());
  readFrames(socket);
});
server.listen(port, '127.0.0.1', () => {
  process.stdout.write(JSON.stringify({ ev: 'listening', port: server.address().port }) + '\n');
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
