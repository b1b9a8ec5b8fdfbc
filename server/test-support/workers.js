'use strict';
// The whole suite again with the game server as a cluster: a Redis server of its own on a
// free port and in a fresh folder for the run, TARQUELL_TEST_WORKERS (default 2) workers
// in every test bed (test-support/rest.js, load/testbed.js, test-support/child.js), and
// the Redis server stopped at the end whatever the result.
//
//   node test-support/workers.js [node --test arguments...]     (npm run test:workers)
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startRedis } = require('../src/redis-server');

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarquell-redis-'));
  const redis = await startRedis({ dir });
  const workers = process.env.TARQUELL_TEST_WORKERS || '2';
  console.log(`# the suite with ${workers} workers, Redis at ${redis.url}`);
  const args = process.argv.slice(2);
  const child = spawn(process.execPath, ['--test', ...(args.length ? args : [path.join(__dirname, '..', 'test')])], {
    stdio: 'inherit',
    env: { ...process.env, TARQUELL_TEST_WORKERS: workers, TARQUELL_REDIS_URL: redis.url },
  });
  const stop = () => child.kill('SIGTERM');
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  const code = await new Promise((resolve) => child.once('exit', (c, signal) => resolve(c ?? (signal ? 1 : 0))));
  await redis.stop();
  fs.rmSync(dir, { recursive: true, force: true });
  process.exit(code);
}

main().catch((err) => {
  console.error(err.stack || err.message);
  process.exit(1);
});
