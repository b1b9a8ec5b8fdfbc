'use strict';
// Load script: N pairs of socket.io-client 2.x bots (Engine.IO 3 over WebSocket, like the
// phone client) play whole random matches at the same time against the real server
// (src/index.js) on loopback: one process, or with --workers N a cluster of N workers over
// a Redis server it starts itself. Prints the matches completed, the errors, the time
// from a move (playCard or bidCard) to its echo (p50, p99) and the server's processor time,
// then checks the results: every match the bots saw is recorded with the same result, the
// same result a lone referee gives for the same deal (replayed from the match's reveal),
// and every coin is where the results put it (no coin made or lost, no stake left held,
// every balance equal to its ledger).
//
//   node load/run.js [--pairs 500] [--workers 1] [--clients N] [--think-min 50] [--think-max 250] [--timeout 600]
//   node load/run.js --pairs 500,1000,2000,4000 --workers 1,8 [--runs 1]    a table, modes taken in turn
//   node load/run.js --help
//
// The bots run in several client processes so that the clients' own event loops do not
// pass for the server's latency. The server runs its real timings except the pauses that
// only wait for the phone's animations, which are zero here so that a match lasts as
// long as its moves. The data lives in a temporary folder of its own, so a fresh clone
// runs it, and a developer's server/data is never touched. LOAD_SERVER_NODE_ARGS passes
// flags to the server's node (for example "--cpu-prof").
const { spawn, fork } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');

const USAGE = `Usage: node load/run.js [options]

Plays whole random matches between pairs of socket.io-client 2.x bots against the server on a
free loopback port, reports the time from each move to its echo, and checks every result and
coin against the database and a lone referee's replay of each deal.

Options:
  --pairs N[,N...]    pairs of players, each pair one match (default 500)
  --workers N[,N...]  server worker processes: 1 is one process as by default, more a
                      cluster over a Redis server of its own (default 1)
  --clients N         client processes the bots are spread over (default: one per 1,000
                      players, at least 4)
  --runs N            times each combination runs (default 1); the worker counts take turns
  --think-min MS      shortest thinking time of a bot before a move (default 50)
  --think-max MS      longest thinking time (default 250)
  --timeout S         give up on matches still running after S seconds (default 600)
  --help              print this text

With several pair or worker counts it prints a table (markdown) at the end.
Exit status: 0 when every match completed without an error and every check held, 1 otherwise.
Environment: LOAD_SERVER_NODE_ARGS passes flags to the server's node (e.g. "--cpu-prof").`;

const OPTIONS = new Set(['pairs', 'workers', 'clients', 'runs', 'think-min', 'think-max', 'timeout']);
const LISTS = new Set(['pairs', 'workers']);
const STAKE = 50;
const START_COINS = 1000000;

function arg(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  if (i < 0) return fallback;
  const v = Number(process.argv[i + 1]);
  return Number.isFinite(v) && v >= 0 ? v : fallback;
}

function list(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  if (i < 0) return [fallback];
  return process.argv[i + 1].split(',').map(Number);
}

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// ---- a client process: one slice of the bots ----

async function clientProcess() {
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
  const seen = new Map(); // matchId -> { winner, draw, reveal }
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
      p.socket.on('roundWinner', (b) => {
        if (b.gameComplete) seen.set(p.matchId, { ...seen.get(p.matchId), winner: b.gameWinner || '', draw: !!b.gameDraw });
      });
      p.socket.on('matchReveal', (b) => { seen.set(b.matchId, { ...seen.get(b.matchId), reveal: b }); });
    }
    setTimeout(resolve, job.timeoutS * 1000).unref();
    if (players.length === 0) resolve();
  });
  process.send({ type: 'ready' });
  await new Promise((resolve) => process.once('message', resolve));
  const { monitorEventLoopDelay } = require('perf_hooks');
  const delay = monitorEventLoopDelay({ resolution: 5 });
  delay.enable();
  const cpuAt = process.cpuUsage();
  const wallAt = Date.now();
  for (const p of players) p.emit('randomMatch', { coins: STAKE });
  await done;
  const cpu = process.cpuUsage(cpuAt);
  const busy = (cpu.user + cpu.system) / 1000 / (Date.now() - wallAt);
  delay.disable();
  // The reveal follows the last trick's result: a moment for the last ones to arrive.
  await new Promise((resolve) => setTimeout(resolve, 500));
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
    seen: [...seen],
    busy,
    delayP99: delay.percentile(99) / 1e6,
  }, (err) => {
    if (err) console.error(`client ${process.pid}: result not sent: ${err.message}`);
    process.disconnect();
    process.exitCode = err ? 1 : 0;
  });
}

// ---- the server ----

// A data folder of its own with `count` players and their sessions, made before the
// server starts.
function prepareData(count) {
  const { createStore } = require('../src/store');
  const { loadConfig } = require('../src/config');
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarquell-load-'));
  const config = loadConfig({ ...process.env, TARQUELL_SERVER_DATA: dataDir }, {});
  const store = createStore({ file: config.databaseFile, config, seed: false });
  const players = [];
  store.db.transaction(() => {
    for (let i = 0; i < count; i++) {
      const u = store.createUser({ loginType: 'email', email: `load${i}@load.local`, userName: `load${i}`, coins: START_COINS });
      players.push({ id: u.id, token: `Bearer ${store.createSession(u.id)}` });
    }
  })();
  store.close();
  return { dataDir, file: config.databaseFile, players };
}

function startServer({ dataDir, workers, timeoutS }) {
  const env = {
    ...process.env,
    HOST: '127.0.0.1',
    PORT: '0',
    TARQUELL_SERVER_DATA: dataDir,
    TARQUELL_WORKERS: String(workers),
    TARQUELL_REDIS_URL: '',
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
  const child = spawn(process.execPath, [...nodeArgs, path.join(__dirname, '..', 'src', 'index.js')], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      const m = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(line);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.once('exit', (code) => reject(new Error(`server exited with ${code}`)));
  });
}

// Processor seconds of a process and everything under it (the workers, Redis), from /proc.
function treeSeconds(rootPid) {
  const tick = 100; // USER_HZ on Linux
  const rows = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      rows.push({ pid: Number(name), ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / tick, comm: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) });
    } catch {
      // gone meanwhile
    }
  }
  const inTree = new Set([rootPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const r of rows) if (!inTree.has(r.pid) && inTree.has(r.ppid)) { inTree.add(r.pid); grew = true; }
  }
  const mine = rows.filter((r) => inTree.has(r.pid));
  return { node: mine.filter((r) => r.comm === 'node').reduce((n, r) => n + r.cpu, 0), redis: mine.filter((r) => r.comm.startsWith('redis')).reduce((n, r) => n + r.cpu, 0) };
}

// ---- the checks ----

// What a lone referee makes of a revealed deal with the bots' own strategy: the result a
// single process gives for the same match.
function replay(reveal, library) {
  const { Match } = require('../src/game/match');
  const { FairDeal } = require('../src/game/fairdeal');
  const { gameSettings } = require('../src/game/settings');
  const strategy = require('../src/game/strategy');
  const settings = gameSettings(library, {}, { dealDelayMs: 0, bidSettleDelayMs: 0, bidRevealDelayMs: 0, trickDecideDelayMs: 0, trickNextDelayMs: 0, turnTimeMs: 600000 });
  return new Promise((resolve) => {
    const fairDeal = new FairDeal({ matchId: reveal.matchId, seats: reveal.seats, serverSeed: reveal.serverSeed });
    for (const { userId, clientSeed } of reveal.clientSeeds || []) fairDeal.addClientSeed(userId, reveal.matchId, clientSeed);
    let match;
    const move = (event, body) => setImmediate(() => {
      if (match.over || !body || !body.turn) return;
      const v = match.viewFor(body.turn);
      if (event === 'playBidTurn') match.bidRound(body.turn, !!strategy.wantsBid(v.hand));
      else if (event === 'playBidCard') match.bidCard(body.turn, strategy.bidCard(v.hand, v.firstBidCard).value);
      else if (event === 'gameTurn') match.playCard(body.turn, strategy.playCard(v.hand, v.tableCard, v.dominant).value);
    });
    // Each side answers only its own turn, as each bot does.
    const hub = { send: (userId, event, body) => body && body.turn === userId && move(event, body) };
    match = new Match({
      id: reveal.matchId,
      players: reveal.seats.map((id) => ({ id, info: { _id: id, userName: id, profileImage: '', avatar: '', badge: '' } })),
      settings, library, hub, fairDeal, stake: STAKE,
      onEnd: (m, result) => { m.stopClock(); resolve({ winner: result.draw ? '' : result.winnerId, draw: result.draw }); },
    });
    match.start();
  });
}

async function check({ file, players, seen }) {
  const Database = require('better-sqlite3');
  const { library } = require('../src/config');
  const problems = [];
  const db = new Database(file, { readonly: true, fileMustExist: true });
  try {
    const rows = new Map(db.prepare('SELECT matchId, winnerId, isDraw, stake, outcome FROM matches').all().map((r) => [r.matchId, r]));
    const ids = new Set(players.map((p) => p.id));
    const expected = new Map([...ids].map((id) => [id, START_COINS]));
    let replayed = 0;
    // The replays wait on timers only (every step of a match is a timer), so a few hundred
    // run at once.
    const alone = new Map();
    const withReveal = [...seen].filter(([, s]) => s.reveal);
    for (let i = 0; i < withReveal.length; i += 500) {
      const part = withReveal.slice(i, i + 500);
      const results = await Promise.all(part.map(([, s]) => replay(s.reveal, library)));
      part.forEach(([matchId], k) => alone.set(matchId, results[k]));
    }
    for (const [matchId, s] of seen) {
      const row = rows.get(matchId);
      if (!row) { problems.push(`match ${matchId} is not recorded`); continue; }
      if (row.outcome !== 'played') problems.push(`match ${matchId} was ${row.outcome}`);
      if ((row.winnerId || '') !== (s.winner || '') || !!row.isDraw !== !!s.draw) problems.push(`match ${matchId}: the bots saw ${s.draw ? 'a draw' : s.winner}, the database holds ${row.isDraw ? 'a draw' : row.winnerId}`);
      if (!s.reveal) { problems.push(`match ${matchId}: no reveal`); continue; }
      const lone = alone.get(matchId);
      replayed += 1;
      if (lone.winner !== (s.winner || '') || lone.draw !== !!s.draw) problems.push(`match ${matchId}: a lone referee gives ${lone.draw ? 'a draw' : lone.winner} for its deal, the server ${s.draw ? 'a draw' : s.winner}`);
      if (!row.isDraw && row.winnerId) {
        const loser = s.reveal.seats.find((u) => u !== row.winnerId);
        expected.set(row.winnerId, expected.get(row.winnerId) + STAKE);
        expected.set(loser, expected.get(loser) - STAKE);
      }
    }
    const coins = new Map(db.prepare('SELECT id, coins FROM users').all().map((r) => [r.id, r.coins]));
    let wrong = 0;
    for (const [id, want] of expected) if (coins.get(id) !== want) wrong += 1;
    if (wrong) problems.push(`${wrong} players hold other coins than their results give`);
    const total = [...ids].reduce((n, id) => n + (coins.get(id) || 0), 0);
    if (total !== START_COINS * ids.size) problems.push(`coins in all: ${total}, ${total - START_COINS * ids.size} made or lost`);
    const held = db.prepare('SELECT COALESCE(SUM(amount), 0) AS n FROM stakes').get().n;
    if (held) problems.push(`${held} coins still held as stakes`);
    const ledgerWrong = db.prepare('SELECT COUNT(*) AS n FROM users u WHERE u.coins != (SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.userId = u.id)').get().n;
    if (ledgerWrong) problems.push(`${ledgerWrong} balances differ from their ledger`);
    return { problems, replayed, total };
  } finally {
    db.close();
  }
}

// ---- one run ----

async function runOnce({ pairs, workers, clients, thinkMin, thinkMax, timeoutS }) {
  const t0 = Date.now();
  const data = prepareData(pairs * 2);
  const server = await startServer({ dataDir: data.dataDir, workers, timeoutS });
  const url = `http://127.0.0.1:${server.port}`;
  const children = [];
  for (let w = 0; w < clients; w++) {
    const child = fork(__filename, ['--client']);
    const slice = data.players.filter((_, i) => i % clients === w);
    child.send({ url, players: slice, thinkMin, thinkMax, timeoutS });
    children.push(child);
  }
  // A client that dies (or the server) ends the wait for its message, with the reason.
  const lost = [];
  const serverExit = new Promise((resolve) => server.child.once('exit', (code, signal) => resolve({ code, signal })));
  const next = (child, type) => new Promise((resolve) => {
    let over = false;
    const on = (m) => {
      if (m && m.type === type) {
        done();
        resolve(m);
      }
    };
    const onExit = (code, signal) => {
      done();
      lost.push(`client ${child.pid} exited (${signal || code}) before sending its ${type}`);
      resolve(null);
    };
    serverExit.then(({ code, signal }) => {
      if (over) return;
      done();
      lost.push(`the server exited (${signal || code}) while waiting for ${type}`);
      resolve(null);
    });
    const done = () => {
      over = true;
      child.off('message', on);
      child.off('exit', onExit);
    };
    child.on('message', on);
    child.on('exit', onExit);
  });
  const ready = await Promise.all(children.map((c) => next(c, 'ready')));
  const startCpu = treeSeconds(server.child.pid);
  const goAt = Date.now();
  const results = children.map((c, i) => (ready[i] ? next(c, 'result') : Promise.resolve(null)));
  for (const [i, c] of children.entries()) if (ready[i]) c.send({ type: 'go' });
  const all = (await Promise.all(results)).filter(Boolean);
  const wall = (Date.now() - goAt) / 1000;
  const endCpu = treeSeconds(server.child.pid);
  server.child.kill('SIGTERM');
  await serverExit;
  for (const c of children) if (c.exitCode === null && c.signalCode === null) c.kill('SIGKILL');
  for (const line of lost) console.error(line);

  const echoes = all.flatMap((r) => r.echoes).sort((a, b) => a - b);
  const started = new Set(all.flatMap((r) => r.started));
  const seen = new Map();
  for (const r of all) for (const [id, s] of r.seen) seen.set(id, { ...seen.get(id), ...s });
  const completed = [...seen].filter(([, s]) => s.winner !== undefined).length;
  const connected = all.reduce((n, r) => n + r.connected, 0);
  const connectErrors = all.reduce((n, r) => n + r.connectErrors, 0);
  const errorEvents = all.reduce((n, r) => n + r.errorEvents, 0);
  const unfinished = [...started].filter((m) => !seen.get(m) || seen.get(m).winner === undefined).length;
  const checkAt = Date.now();
  const checked = await check({ file: data.file, players: data.players, seen });
  const checkS = (Date.now() - checkAt) / 1000;
  fs.rmSync(data.dataDir, { recursive: true, force: true });
  const errors = connectErrors + errorEvents + unfinished + lost.length;
  const row = {
    pairs, workers, completed, errors, moves: echoes.length,
    p50: percentile(echoes, 50), p90: percentile(echoes, 90), p99: percentile(echoes, 99), max: echoes[echoes.length - 1],
    wall, cpu: endCpu.node - startCpu.node, redisCpu: endCpu.redis - startCpu.redis, problems: checked.problems,
  };
  console.log(`pairs: ${pairs}, server workers: ${workers}, players connected: ${connected}/${pairs * 2} in ${clients} client processes`);
  console.log(`matches completed: ${completed} of ${pairs} (started ${started.size})`);
  console.log(`errors: ${errors} (connect ${connectErrors}, error events ${errorEvents}, unfinished matches ${unfinished}, lost processes ${lost.length})`);
  if (echoes.length) {
    console.log(`move to echo over ${echoes.length} moves: p50 ${row.p50.toFixed(2)} ms, p90 ${row.p90.toFixed(2)} ms, p99 ${row.p99.toFixed(2)} ms, max ${row.max.toFixed(2)} ms`);
  } else {
    console.log('move to echo: no moves measured');
  }
  console.log(`server processor time while playing: ${row.cpu.toFixed(1)} s in node${workers > 1 ? `, ${row.redisCpu.toFixed(1)} s in Redis` : ''}`);
  // The clients' own share of the echo time: a client process near a whole core adds its queue to every echo.
  if (all.length) console.log(`client processes: processor ${all.map((r) => `${Math.round(r.busy * 100)}%`).join(' ')}, event-loop delay p99 up to ${Math.max(...all.map((r) => r.delayP99)).toFixed(1)} ms`);
  console.log(`checks: ${checked.replayed} matches replayed by a lone referee, coins in all ${checked.total}: ${checked.problems.length ? `${checked.problems.length} problems` : 'every result and coin as it should be'}`);
  for (const p of checked.problems.slice(0, 10)) console.log(`  ${p}`);
  console.log(`bots think ${thinkMin}-${thinkMax} ms; matches played in ${wall.toFixed(1)} s, checked in ${checkS.toFixed(1)} s, ${((Date.now() - t0) / 1000).toFixed(1)} s in all`);
  row.ok = errors === 0 && completed === pairs && checked.problems.length === 0;
  return row;
}

async function main() {
  if (process.argv.includes('--help') || process.argv.includes('-h')) {
    console.log(USAGE);
    process.exit(0);
  }
  for (let i = 2; i < process.argv.length; i += 2) {
    const name = process.argv[i].replace(/^--/, '');
    const value = process.argv[i + 1];
    const good = value !== undefined && (LISTS.has(name) ? value.split(',') : [value]).every((v) => v !== '' && Number.isFinite(Number(v)) && Number(v) >= 0);
    if (!process.argv[i].startsWith('--') || !OPTIONS.has(name) || !good) {
      console.error(`unknown option or bad value: ${process.argv.slice(i, i + 2).join(' ')}\n\n${USAGE}`);
      process.exit(2);
    }
  }
  const pairsList = list('pairs', 500).map((n) => Math.max(1, Math.floor(n)));
  const workersList = list('workers', 1).map((n) => Math.max(1, Math.min(64, Math.floor(n))));
  const runs = Math.max(1, arg('runs', 1));
  const thinkMin = arg('think-min', 50);
  const thinkMax = Math.max(thinkMin, arg('think-max', 250));
  const timeoutS = arg('timeout', 600);
  const rows = [];
  const load = () => os.loadavg().map((n) => n.toFixed(1)).join(', ');
  const loadAtStart = load();
  for (const pairs of pairsList) {
    for (let r = 0; r < runs; r++) {
      for (const workers of workersList) {
        const clients = Math.max(1, Math.min(arg('clients', Math.max(4, Math.ceil((pairs * 2) / 1000))), pairs * 2));
        if (rows.length) console.log('');
        console.log(`# ${pairs} pairs, ${workers} worker${workers > 1 ? 's' : ''} (load average ${load()})`);
        rows.push(await runOnce({ pairs, workers, clients, thinkMin, thinkMax, timeoutS }));
      }
    }
  }
  if (rows.length > 1) {
    console.log(`\nload average at the start ${loadAtStart}, at the end ${load()} (1, 5, 15 minutes; ${os.cpus().length} cores)\n`);
    console.log('| pairs | workers | matches | moves | p50 ms | p90 ms | p99 ms | max ms | server cpu s | checks |');
    console.log('|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|');
    for (const r of rows) {
      const cpu = r.workers > 1 ? `${r.cpu.toFixed(1)} + ${r.redisCpu.toFixed(1)} Redis` : r.cpu.toFixed(1);
      console.log(`| ${r.pairs} | ${r.workers} | ${r.completed} | ${r.moves} | ${r.p50.toFixed(1)} | ${r.p90.toFixed(1)} | ${r.p99.toFixed(1)} | ${r.max.toFixed(1)} | ${cpu} | ${r.ok ? 'ok' : `${r.problems.length} problems, ${r.errors} errors`} |`);
    }
  }
  process.exit(rows.every((r) => r.ok) ? 0 : 1);
}

if (process.argv.includes('--client')) clientProcess();
else main().catch((err) => { console.error(err); process.exit(1); });
