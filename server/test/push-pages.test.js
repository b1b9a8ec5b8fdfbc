'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('../test-support/rest');

async function register(s, offered) {
  const r = await s.api('POST', 'api/v1/push/register', { form: offered ? { deviceToken: offered } : {} });
  assert.equal(r.body.success, true);
  return r.body.data.deviceToken;
}
async function next(s, deviceToken) {
  const res = await fetch(`${s.base}api/v1/push/next`, { headers: deviceToken ? { 'x-device-token': deviceToken } : {} });
  return { status: res.status, body: await res.json() };
}

test('pushes reach the device the player logged in from: game requests and administrator notices', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  s.config.devEndpoints = true;
  s.config.pushPollMs = 50;

  const device = await register(s);
  assert.match(device, /^[A-Za-z0-9_-]{32,}$/);
  assert.equal(await register(s, device), device, 'a device keeps its token');
  const bob = s.makeUser('Bob');
  const ann = s.makeUser('Ann');
  // Bob logs in from the device: the backend learns its token from the login.
  s.store.db.prepare('UPDATE users SET deviceToken = ? WHERE id = ?').run(device, bob.id);

  // Nothing waiting: the poll is held, then answered empty.
  assert.deepEqual((await next(s, device)).body.data.messages, []);

  // A poll that is waiting is answered as soon as a friend's challenge arrives.
  s.config.pushPollMs = 5000;
  const waiting = next(s, device);
  await new Promise((r) => setTimeout(r, 30));
  await s.api('POST', 'api/v1/friend/addFriend', { token: ann.token, form: { userId: bob.id } });
  const sent = await s.api('POST', 'api/v1/friend/game-request', { token: ann.token, form: { userId: bob.id, coins: 50 } });
  assert.equal(sent.body.success, true, sent.text);
  const got = (await waiting).body.data.messages;
  assert.equal(got.length, 1);
  const request = JSON.parse(got[0].data.payload);
  assert.equal(request.roomId, sent.body.data.roomId);
  assert.match(request.message, /Ann challenged you to a game for 50 coins/);
  assert.equal(request.admin, undefined);

  // An administrator notice: listed for the player and pushed as { admin: true }.
  const admin = await s.api('POST', 'api/v1/dev/push/admin', { form: { userId: bob.id, title: 'News', description: 'A new tournament' } });
  assert.equal(admin.body.data.pushed, 1);
  assert.deepEqual(JSON.parse((await next(s, device)).body.data.messages[0].data.payload), { admin: true });
  const list = await s.api('POST', 'api/v1/user/notification-list', { token: bob.token, form: { offset: 0, limit: 10 } });
  assert.match(JSON.stringify(list.body), /A new tournament/);

  assert.equal((await next(s, 'x'.repeat(40))).status, 404);
  assert.equal((await next(s, '')).status, 404);
  assert.ok(!s.logs.some((l) => l.includes(device)), 'the device token never reaches the log');

  s.config.devEndpoints = false;
  assert.equal((await s.api('POST', 'api/v1/dev/push/admin', { form: { userId: bob.id } })).status, 404);
});

test('the web pages are served in English and Swahili; the download page too', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const get = async (route, headers = {}) => {
    const res = await fetch(s.base + route, { headers });
    return { status: res.status, type: res.headers.get('content-type') || '', text: await res.text() };
  };
  for (const page of ['howToPlay', 'privacy', 'terms', 'tournamentRules']) {
    const en = await get(`pages/${page}`);
    assert.equal(en.status, 200, page);
    assert.match(en.type, /text\/html/);
    assert.match(en.text, /<html lang="en">/);
    const sw = await get(`pages/${page}`, { language: 'sw' });
    assert.match(sw.text, /<html lang="sw">/, page);
    assert.match((await get(`pages/${page}.html?lang=sw`)).text, /<html lang="sw">/, page);
  }
  const rules = (await get('pages/howToPlay')).text;
  for (const must of [/bid/i, /<td>A \(Ace\)<\/td><td>11<\/td>/, /<td>3<\/td><td>10<\/td>/, /<td>K \(King\)<\/td><td>4<\/td>/,
    /<td>Q \(Queen\)<\/td><td>3<\/td>/, /<td>J \(Jack\)<\/td><td>2<\/td>/, /<td>7, 6, 5, 4, 2<\/td><td>0<\/td>/,
    /3 outranks the King/, /61 points or more wins/, /draw one card/, /60 points the match is a draw/]) {
    assert.match(rules, must);
  }
  assert.equal((await get('appDownload.html')).status, 200);
  assert.equal((await get('pages/secret')).status, 404);
  assert.equal((await get('pages/..%2Fsrc%2Findex.js')).status, 404);
});

test('push devices: tokens are made here, a device is its account\'s, and making room drops nobody\'s messages', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  s.config.pushPollMs = 50;
  const ann = s.makeUser('Ann');
  const bob = s.makeUser('Bob');

  // A token of the caller's choosing is not taken.
  const chosen = 'a'.repeat(40);
  assert.notEqual(await register(s, chosen), chosen);

  // Registered signed in, the device is Ann's: Bob naming it as his own sends nothing to it.
  const signedIn = await s.api('POST', 'api/v1/push/register', { token: ann.token, form: {} });
  const annDevice = signedIn.body.data.deviceToken;
  s.store.db.prepare('UPDATE users SET deviceToken = ? WHERE id IN (?, ?)').run(annDevice, ann.id, bob.id);
  assert.equal(s.push.sendToUser(ann.id, { admin: true }), true);
  assert.equal(s.push.sendToUser(bob.id, { admin: true }), false, 'not Bob\'s device');

  // A flood of registrations makes room only among the unclaimed ones: Ann's device and
  // its queued message stay.
  const MAX = 10000;
  for (let i = 0; i < MAX + 50; i++) s.push.devices.set(`flood-${i}`.padEnd(40, 'x'), { queue: [], waiter: null, ownerId: null, claimedAt: 0, createdAt: Date.now() });
  await register(s);
  assert.ok(s.push.devices.has(annDevice));
  assert.equal((await next(s, annDevice)).body.data.messages.length, 1);
  // Full of claimed devices and devices holding messages, a registration is refused.
  for (const d of s.push.devices.values()) if (!d.ownerId) d.queue.push({ data: {} });
  assert.equal((await s.api('POST', 'api/v1/push/register', { form: {} })).status, 503);
  s.push.devices.clear();

  // An account keeps its five newest devices.
  const mine = [];
  for (let i = 0; i < 7; i++) {
    const token = await register(s);
    const login = await s.api('POST', 'api/v1/user/login', { form: { type: 'email', email: 'ann@example.test', password: 'Secret#123', deviceToken: token, deviceType: 'android', language: 'en' } });
    assert.equal(login.body.success, true, login.text);
    mine.push(token);
  }
  assert.deepEqual(mine.map((token) => s.push.devices.has(token)), [false, false, true, true, true, true, true]);
});
