'use strict';
// The game server as two workers joined through a Redis server of the test's own, each
// player on the worker his connection reached: pairs made across workers, one owner per
// match, coins settled once however many workers hear of the same event, and players who
// must never meet kept apart across workers too.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startTestbed } = require('../load/testbed');
const { startRedis } = require('../src/redis-server');
const { until, quiet } = require('../test-support/clock');

let redis;
test.before(async () => {
  redis = await startRedis({ dir: fs.mkdtempSync(path.join(os.tmpdir(), 'tq-workers-')) });
});
test.after(async () => {
  if (redis) await redis.stop();
});

const STAKE = 50;
const owners = (bed, userId) => bed.game.workers.filter((g) => g.matchOf(userId)).length;

// A whole match played by both players to its end, each on his own worker.
async function playOut(bed, a, b) {
  let ended = 0;
  const done = new Promise((resolve) => {
    for (const p of [a, b]) p.autoPlay({ onMatchEnd: () => { ended += 1; if (ended === 2) resolve(); } });
  });
  a.emit('randomMatch', { coins: STAKE });
  await a.next('findMatchSuccess');
  b.emit('randomMatch', { coins: STAKE });
  await done;
}

test('players on two workers are paired and play a whole match owned by one worker, whose coins move once', async (t) => {
  const bed = await startTestbed({ workers: 2, redisUrl: redis.url });
  t.after(() => bed.close());
  const ua = bed.user('Ann', { coins: 1000 });
  const ub = bed.user('Ben', { coins: 1000 });
  const a = await bed.connect(ua); // the first worker
  const b = await bed.connect(ub); // the second
  const reveal = Promise.all([a.next('matchReveal', () => true, 20000), b.next('matchReveal', () => true, 20000)]);
  const started = Promise.all([a.next('gameStart'), b.next('gameStart')]);
  await playOut(bed, a, b);
  const [ga, gb] = await started;
  assert.equal(ga.matchId, gb.matchId, 'one match for both');
  await reveal;
  // Both were told the same moves, in the same order.
  const moves = (p) => p.log.filter((e) => e.event === 'playCard').map((e) => `${e.body.turn}:${e.body.card}`);
  assert.deepEqual(moves(a), moves(b));
  await until('the settlement', () => bed.store.db.prepare('SELECT COUNT(*) AS n FROM matches WHERE matchId = ?').get(ga.matchId).n === 1);
  const row = bed.store.db.prepare('SELECT winnerId, isDraw FROM matches WHERE matchId = ?').get(ga.matchId);
  const coins = [ua, ub].map((u) => bed.store.userById(u.id).coins);
  if (row.isDraw) assert.deepEqual(coins, [1000, 1000]);
  else assert.deepEqual(coins, [ua, ub].map((u) => (u.id === row.winnerId ? 1000 + STAKE : 1000 - STAKE)));
  assert.deepEqual(bed.store.ledgerMismatches(), []);
  assert.equal(bed.store.db.prepare('SELECT COUNT(*) AS n FROM stakes').get().n, 0, 'nothing left held');
});

test('a deletion heard by every worker forfeits the match once: the winner is paid one pot', async (t) => {
  const bed = await startTestbed({ workers: 2, redisUrl: redis.url });
  t.after(() => bed.close());
  const ua = bed.user('Ann', { coins: 1000 });
  const ub = bed.user('Ben', { coins: 1000 });
  const a = await bed.connect(ua);
  const b = await bed.connect(ub);
  a.emit('randomMatch', { coins: STAKE });
  await a.next('findMatchSuccess');
  b.emit('randomMatch', { coins: STAKE });
  await Promise.all([a.next('gameStart'), b.next('gameStart')]);
  assert.equal(owners(bed, ua.id), 1, 'the match has one owner');
  // Each worker's REST side reports the same deletion (as two requests reaching two workers would).
  for (const part of bed.workers) part.bus.emit('sessionRevoked', { userId: ub.id, reason: 'accountDeleted' });
  const win = await a.next('gameWin');
  assert.equal(win.winnerId, ua.id);
  await until('the match to end everywhere', () => bed.game.matchOf(ua.id) === null);
  await quiet(a);
  assert.equal(a.log.filter((e) => e.event === 'gameWin').length, 1, 'one win');
  assert.equal(bed.store.userById(ua.id).coins, 1000 + STAKE);
  const wins = bed.store.db.prepare("SELECT COUNT(*) AS n FROM ledger WHERE userId = ? AND reason = 'win'").get(ua.id).n;
  assert.equal(wins, 1, 'one credit of the pot');
  assert.deepEqual(bed.store.ledgerMismatches(), []);
});

test('the queue is one for all workers: waiting players on different workers meet, a blocked pair never does', async (t) => {
  const bed = await startTestbed({ workers: 2, redisUrl: redis.url });
  t.after(() => bed.close());
  const [ua, ub, uc] = ['Ann', 'Ben', 'Cy'].map((n) => bed.user(n));
  bed.store.db.prepare('INSERT INTO blocks (blockerId, blockedId, createdAt) VALUES (?, ?, ?)').run(ua.id, ub.id, Date.now());
  const a = await bed.connect(ua); // first worker
  const b = await bed.connect(ub); // second
  const c = await bed.connect(uc); // first again
  a.emit('randomMatch', { coins: STAKE });
  await a.next('findMatchSuccess');
  b.emit('randomMatch', { coins: STAKE });
  await b.next('findMatchSuccess');
  await quiet(a);
  await quiet(b);
  assert.equal(bed.game.inspect().matches, 0, 'Ann and Ben are never paired');
  assert.equal(bed.game.inspect().queued, 2, 'both wait');
  c.emit('randomMatch', { coins: STAKE });
  const status = await c.next('findMatchStatus');
  assert.equal(status.status, true);
  assert.equal(status.userName, 'Ann', 'the first to wait is taken first');
  assert.equal((await a.next('findMatchStatus')).userName, 'Cy');
  assert.equal(bed.game.inspect().queued, 1, 'Ben still waits');
});

test('servers starting together on a fresh folder (a cluster\'s workers) share one whole identity key', async (t) => {
  const { spawn } = require('child_process');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-identity-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const script = `
    const { loadConfig } = require(${JSON.stringify(path.join(__dirname, '..', 'src', 'config'))});
    const { createIdentity } = require(${JSON.stringify(path.join(__dirname, '..', 'src', 'identity'))});
    const config = loadConfig({ ...process.env, TARQUELL_SERVER_DATA: ${JSON.stringify(dir)} });
    // All of them at one moment, as workers forked together reach it.
    while (Date.now() < Number(process.env.GO_AT));
    process.stdout.write(JSON.stringify(createIdentity({ config }).jwks().keys[0]));`;
  const goAt = String(Date.now() + 2000);
  const runs = await Promise.all(Array.from({ length: 16 }, () => new Promise((resolve) => {
    const child = spawn(process.execPath, ['-e', script], { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, GO_AT: goAt } });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => resolve({ code, out, err }));
  })));
  for (const r of runs) assert.equal(r.code, 0, r.err);
  assert.equal(new Set(runs.map((r) => r.out)).size, 1, 'one key for all');
  assert.deepEqual(fs.readdirSync(dir).filter((f) => f.startsWith('identity-key')), ['identity-key.pem'], 'no half-written file left');
});
