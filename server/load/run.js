'use strict';
// Load script: N pairs of socket.io-client 2.x bots (Engine.IO 3 over WebSocket, like the
// phone client) play whole random matches at the same time against one game server
// process on loopback. Prints the matches completed, the errors, and the time from a
// move (playCard or bidCard) to its echo (p50, p99).
//
//   node load/run.js [--pairs 500] [--workers 4] [--think-min 50] [--think-max 250] [--timeout 600]
//   node load/run.js --help
//
// The bots run in several worker processes so that the clients' own event loops do not
// pass for the server's latency. The server runs its real timings except the pauses that
// only wait for the phone's animations, which are zero here so that a match lasts as
// long as its moves. LOAD_SERVER_NODE_ARGS passes flags to the server's node (for
// example "--cpu-prof").
const { spawn, fork } = require('child_process');
const path = require('path');
const readline = require('readline');

const USAGE = `Usage: node load/run.js [options]

Plays whole random matches between pairs of socket.io-client 2.x bots against one game
server process on a free loopback port, and reports the time from each move to its echo.

Options:
  --pairs N        pairs of players, each pair one match (default 500)
  --workers N      client processes the bots are spread over (default 4)
  --think-min MS   shortest thinking time of a bot before a move (default 50)
  --think-max MS   longest thinking time (default 250)
  --timeout S      give up on matches still running after S seconds (default 600)
  --help           print this text

Exit status: 0 when every match completed without an error, 1 otherwise.
Environment: LOAD_SERVER_NODE_ARGS passes flags to the server's node (e.g. "--cpu-prof").`;

const OPTIONS = new Set(['pairs', 'workers', 'think-min', 'think-max', 'timeout']);

function arg(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  const v = i >= 0 ? Number(process.argv[i + 1]) : NaN;
  return Number.isFinite(v) && v >= 0 ? v : fallback;
}

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// ---- a worker: one slice of the bots ----

async function worker() {
  const { Player } = require('./client');
  const job = await new Promise((resolve) => process.once('message', resolve));
  const players = [];
  let connectErrors = 0;
  // Connect in batches, as a crowd arriving, not as one burst of handshakes.
  for (let i = 0; i < job.players.length; i += 25) {
    await Promise.all(job.players.slice(i, i + 25).map(({ id, token }) => Player.connect(job.url, token, { name: id, timeoutMs: 20000 })
      .then((p) => { p.id = id; players.push(p); })
      .catch(() => { connectErrors += 1; })));
  }
  const started = new Set();
  const completed = new Set();
  let ended = 0;
  const done = new Promise((resolve) => {
    for (const p of players) {
      p.autoPlay({
        thinkMs: () => job.thinkMin + Math.random() * (job.thinkMax - job.thinkMin),
        onMatchEnd: () => {
          ended += 1;
          if (ended === players.length) resolve();
        },
      });
      p.socket.on('gameStart', (b) => { started.add(b.matchId); p.matchId = b.matchId; });
      p.socket.on('roundWinner', (b) => { if (b.gameComplete) completed.add(p.matchId); });
    }
    setTimeout(resolve, job.timeoutS * 1000).unref();
    if (players.length === 0) resolve();
  });
  process.send({ type: 'ready' });
  await new Promise((resolve) => process.once('message', resolve));
  for (const p of players) p.emit('randomMatch', { coins: 50 });
  await done;
  for (const p of players) p.close();
  // The result is large (every echo time): exit only once it has been handed to the
  // channel, or the coordinator would wait for a message that never comes.
  process.send({
    type: 'result',
    connected: players.length,
    connectErrors,
    errorEvents: players.reduce((n, p) => n + p.errors.length, 0),
    echoes: players.flatMap((p) => p.echoTimes),
    started: [...started],
    completed: [...completed],
  }, (err) => {
    if (err) console.error(`worker ${process.pid}: result not sent: ${err.message}`);
    process.disconnect();
    process.exitCode = err ? 1 : 0;
  });
}

// ---- the coordinator ----

function startServer(count, timeoutS) {
  const env = {
    ...process.env,
    TARQUELL_HOUSE_BOTS: '0',
    TARQUELL_DEAL_DELAY_MS: '0',
    TARQUELL_BID_SETTLE_DELAY_MS: '0',
    TARQUELL_BID_REVEAL_DELAY_MS: '0',
    TARQUELL_TRICK_DECIDE_DELAY_MS: '0',
    TARQUELL_TRICK_NEXT_DELAY_MS: '0',
    TARQUELL_SCREEN_GAP_MS: '0',
    TARQUELL_MATCHMAKING_TIMEOUT_MS: String(timeoutS * 1000),
  };
  const nodeArgs = process.env.LOAD_SERVER_NODE_ARGS ? process.env.LOAD_SERVER_NODE_ARGS.split(' ') : [];
  const child = spawn(process.execPath, [...nodeArgs, path.join(__dirname, 'serve.js'), String(count)], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once('line', (line) => resolve({ child, ...JSON.parse(line) }));
    child.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
}

async function main() {
  if (process.argv.includes('--help') || process.argv.includes('-h')) {
    console.log(USAGE);
    process.exit(0);
  }
  for (let i = 2; i < process.argv.length; i += 2) {
    const name = process.argv[i].replace(/^--/, '');
    if (!process.argv[i].startsWith('--') || !OPTIONS.has(name) || !Number.isFinite(Number(process.argv[i + 1])) || Number(process.argv[i + 1]) < 0) {
      console.error(`unknown option or bad value: ${process.argv.slice(i, i + 2).join(' ')}\n\n${USAGE}`);
      process.exit(2);
    }
  }
  const pairs = Math.max(1, arg('pairs', 500));
  const workers = Math.max(1, Math.min(arg('workers', 4), pairs * 2));
  const thinkMin = arg('think-min', 50);
  const thinkMax = Math.max(thinkMin, arg('think-max', 250));
  const timeoutS = arg('timeout', 600);
  const t0 = Date.now();
  const server = await startServer(pairs * 2, timeoutS);
  const url = `http://127.0.0.1:${server.port}`;

  const children = [];
  for (let w = 0; w < workers; w++) {
    const child = fork(__filename, ['--worker']);
    const slice = server.players.filter((_, i) => i % workers === w);
    child.send({ url, players: slice, thinkMin, thinkMax, timeoutS });
    children.push(child);
  }
  // A worker that dies (or the server) ends the wait for its message, with the reason.
  const lost = [];
  const serverExit = new Promise((resolve) => server.child.once('exit', (code, signal) => resolve({ code, signal })));
  const next = (child, type) => new Promise((resolve) => {
    const on = (m) => {
      if (m && m.type === type) {
        done();
        resolve(m);
      }
    };
    const onExit = (code, signal) => {
      done();
      lost.push(`worker ${child.pid} exited (${signal || code}) before sending its ${type}`);
      resolve(null);
    };
    let serverGone = false;
    serverExit.then(({ code, signal }) => {
      if (serverGone) return;
      done();
      lost.push(`the server exited (${signal || code}) while waiting for ${type}`);
      resolve(null);
    });
    const done = () => {
      serverGone = true;
      child.off('message', on);
      child.off('exit', onExit);
    };
    child.on('message', on);
    child.on('exit', onExit);
  });
  const ready = await Promise.all(children.map((c) => next(c, 'ready')));
  const goAt = Date.now();
  const results = children.map((c, i) => (ready[i] ? next(c, 'result') : Promise.resolve(null)));
  for (const [i, c] of children.entries()) if (ready[i]) c.send({ type: 'go' });
  const all = (await Promise.all(results)).filter(Boolean);
  const wall = (Date.now() - goAt) / 1000;
  server.child.kill('SIGTERM');
  await serverExit;
  for (const c of children) if (c.exitCode === null && c.signalCode === null) c.kill('SIGKILL');
  for (const line of lost) console.error(line);

  const echoes = all.flatMap((r) => r.echoes).sort((a, b) => a - b);
  const started = new Set(all.flatMap((r) => r.started));
  const completed = new Set(all.flatMap((r) => r.completed));
  const connected = all.reduce((n, r) => n + r.connected, 0);
  const connectErrors = all.reduce((n, r) => n + r.connectErrors, 0);
  const errorEvents = all.reduce((n, r) => n + r.errorEvents, 0);
  const unfinished = [...started].filter((m) => !completed.has(m)).length;
  const errors = connectErrors + errorEvents + unfinished + lost.length;
  console.log(`pairs: ${pairs}, players connected: ${connected}/${pairs * 2} in ${workers} client processes`);
  console.log(`matches completed: ${completed.size} of ${pairs} (started ${started.size})`);
  console.log(`errors: ${errors} (connect ${connectErrors}, error events ${errorEvents}, unfinished matches ${unfinished}, lost processes ${lost.length})`);
  if (echoes.length) {
    console.log(`move to echo over ${echoes.length} moves: p50 ${percentile(echoes, 50).toFixed(2)} ms, p90 ${percentile(echoes, 90).toFixed(2)} ms, p99 ${percentile(echoes, 99).toFixed(2)} ms, max ${echoes[echoes.length - 1].toFixed(2)} ms`);
  } else {
    console.log('move to echo: no moves measured');
  }
  console.log(`bots think ${thinkMin}-${thinkMax} ms; matches played in ${wall.toFixed(1)} s, ${((Date.now() - t0) / 1000).toFixed(1)} s in all`);
  process.exit(errors === 0 && completed.size === pairs ? 0 : 1);
}

if (process.argv.includes('--worker')) worker();
else main().catch((err) => { console.error(err); process.exit(1); });
