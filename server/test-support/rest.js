'use strict';
// A whole server on an ephemeral loopback port over an in-memory database, with a clock
// the test moves by hand and a cheap password hash. With TARQUELL_TEST_WORKERS above 1
// (and TARQUELL_REDIS_URL) its game server is a worker of a cluster, joined through that
// Redis server: queues and presence in Redis, every connection placed through it.
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { loadConfig } = require('../src/config');
const { createStore } = require('../src/store');
const { createServer } = require('../src/index');
const secrets = require('../src/secrets');
const bus = require('../src/bus');

async function startServer({ seed = false, startAt = Date.UTC(2026, 5, 10, 12, 0, 0), file = ':memory:' } = {}) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-server-'));
  const shopDir = path.join(dataDir, 'shop');
  fs.mkdirSync(path.join(shopDir, 'decks'), { recursive: true });
  fs.writeFileSync(path.join(shopDir, 'decks', 'royal.png'), Buffer.from('89504e470d0a1a0a', 'hex'));
  const config = loadConfig({ ...process.env, TARQUELL_SERVER_DATA: dataDir, TARQUELL_SHOP_PICTURES: shopDir, PORT: '0' },
    { scrypt: { N: 1024, r: 8, p: 1 } });
  const clock = { t: startAt };
  const store = createStore({ file, config, seed, now: () => clock.t });
  if (!seed) require('../src/seed').syncShop(store);
  const logs = [];
  const link = Number(process.env.TARQUELL_TEST_WORKERS || 1) > 1
    ? await require('../src/game/link').createLink({ url: process.env.TARQUELL_REDIS_URL, prefix: `tarquell-test:${crypto.randomBytes(6).toString('hex')}`, workerId: '1' })
    : null;
  const { httpServer, outbox, game, identity, push } = createServer({ store, config, link, log: (line) => logs.push(line) });
  await new Promise((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${httpServer.address().port}/`;

  // One request as the client makes it: a URL-encoded form (or multipart when a file is
  // given) for POST, a GET otherwise; the token as "Bearer ..." in x-access-token.
  async function api(method, route, { form, file, token, lang = 'en', raw = false } = {}) {
    const headers = { language: lang };
    if (token !== undefined) headers['x-access-token'] = token === '' ? '' : `Bearer ${token}`;
    let body;
    if (file) {
      body = new FormData();
      for (const [k, v] of Object.entries(form || {})) body.append(k, String(v));
      body.append(file.field || 'profileImage', new Blob([file.bytes], { type: file.type || 'image/png' }), file.name || 'profileImage.png');
    } else if (form) {
      headers['content-type'] = 'application/x-www-form-urlencoded';
      body = new URLSearchParams(Object.entries(form).map(([k, v]) => [k, String(v)])).toString();
    }
    const res = await fetch(base + route, { method, headers, body });
    if (raw) return res;
    const text = await res.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch {
      json = undefined;
    }
    return { status: res.status, body: json, text };
  }

  // A verified e-mail account with a session, made directly in the store.
  function makeUser(userName, { coins = 1000, loginType = 'email' } = {}) {
    const user = store.createUser({
      loginType,
      email: loginType === 'email' ? `${userName.toLowerCase()}@example.test` : null,
      passwordHash: secrets.hashPasswordSync('Secret#123', config.scrypt),
      emailVerified: true,
      userName,
      coins,
    });
    return { user, id: user.id, token: store.createSession(user.id) };
  }

  async function close() {
    if (game) game.close();
    push.close();
    await new Promise((resolve) => httpServer.close(resolve));
    if (link) {
      await link.clear().catch(() => {});
      await link.close();
    }
    store.close();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }

  return { api, makeUser, store, config, clock, outbox, logs, bus, base, close, dataDir, identity, push };
}

module.exports = { startServer };
