'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { startServer } = require('../test-support/rest');
const { createIdentity } = require('../src/identity');
const { loadConfig } = require('../src/config');

// A one-request loopback listener, as the client runs it, that hands back the query.
function loopback() {
  let resolveQuery;
  const query = new Promise((r) => { resolveQuery = r; });
  const server = http.createServer((req, res) => {
    resolveQuery(new URL(req.url, 'http://127.0.0.1').searchParams);
    res.end('done');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    redirect: `http://127.0.0.1:${server.address().port}/callback`, query, close: () => server.close(),
  })));
}

// The sign-in page as a browser sees it, the consent (or cancel) button pressed, and the
// redirect followed to the loopback listener.
async function signIn(s, provider, { decision = 'allow', email = 'ann@dev.test', nonce = crypto.randomBytes(12).toString('hex') } = {}) {
  const lb = await loopback();
  const state = crypto.randomBytes(12).toString('hex');
  const q = new URLSearchParams({ client_id: s.config.identityClientId, redirect_uri: lb.redirect, state, nonce, response_type: 'id_token' });
  const page = await fetch(`${s.base}identity/${provider}/authorize?${q}`);
  assert.equal(page.status, 200);
  const html = await page.text();
  const request = /name="request" value="([^"]+)"/.exec(html)[1];
  const consent = await fetch(`${s.base}identity/${provider}/consent`, {
    method: 'POST', redirect: 'manual', headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ request, decision, email, name: 'Ann Dev' }).toString(),
  });
  assert.equal(consent.status, 303);
  await fetch(consent.headers.get('location'));
  const got = await lb.query;
  lb.close();
  assert.equal(got.get('state'), state);
  return { idToken: got.get('id_token'), error: got.get('error'), nonce, html };
}

const login = (s, form) => s.api('POST', 'api/v1/user/login', {
  form: { deviceToken: '', language: 'en', deviceType: 'linux', country: '', ...form },
});

test('development sign-in: consent gives a token that logs in once; cancel gives an error', async (t) => {
  const s = await startServer();
  t.after(() => s.close());

  const jwks = await (await fetch(`${s.base}.well-known/jwks.json`)).json();
  assert.equal(jwks.keys.length, 1);
  assert.equal(jwks.keys[0].alg, 'ES256');
  assert.equal(jwks.keys[0].d, undefined, 'the private part is never published');
  const keyFile = path.join(s.dataDir, 'identity-key.pem');
  assert.equal(fs.statSync(keyFile).mode & 0o777, 0o600);

  const g = await signIn(s, 'google');
  assert.ok(g.idToken);
  assert.match(g.html, /Sign in with Google/);
  const claims = JSON.parse(Buffer.from(g.idToken.split('.')[1], 'base64url').toString());
  assert.equal(claims.aud, s.config.identityClientId);
  assert.equal(claims.nonce, g.nonce);
  assert.ok(claims.exp > claims.iat);

  const first = await login(s, { type: 'google', idToken: g.idToken, socialId: claims.sub });
  assert.equal(first.body.success, true, first.text);
  assert.equal(first.body.data.firstLogin, true);
  const profile = await s.api('GET', 'api/v1/user/getProfile', { token: first.body.data.token });
  assert.equal(profile.body.data.coins, s.config.startingCoins + s.config.welcomeBonus);
  assert.equal(profile.body.data.email, 'ann@dev.test');

  // A token is spent by its login: the same one again is a replay.
  const replay = await login(s, { type: 'google', idToken: g.idToken });
  assert.equal(replay.body.success, false);

  // The same person again with a fresh token: the same account.
  const again = await login(s, { type: 'google', idToken: (await signIn(s, 'google')).idToken });
  assert.equal(again.body.data.firstLogin, false);
  const p2 = await s.api('GET', 'api/v1/user/getProfile', { token: again.body.data.token });
  assert.equal(p2.body.data.userId, profile.body.data.userId);

  // Apple is a provider of its own: a Google token does not log in to Apple.
  const crossed = await login(s, { type: 'apple', idToken: (await signIn(s, 'google')).idToken });
  assert.equal(crossed.body.success, false);
  const apple = await login(s, { type: 'apple', idToken: (await signIn(s, 'apple')).idToken });
  assert.equal(apple.body.success, true);

  const cancelled = await signIn(s, 'google', { decision: 'cancel' });
  assert.equal(cancelled.idToken, null);
  assert.equal(cancelled.error, 'access_denied');
});

test('the login refuses tokens that are forged, expired, for another app, without a nonce, or absent', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const nowS = Math.floor(s.clock.t / 1000);
  const good = { iss: s.identity.issuer('google'), aud: s.config.identityClientId, sub: '1234567', nonce: 'nonce-0123456789', iat: nowS, exp: nowS + 600 };
  const otherKey = crypto.generateKeyPairSync('ec', { namedCurve: 'P-256' }).privateKey;
  const stranger = createIdentity({ config: s.config, keyFile: null });
  const valid = s.identity.sign(good);
  const [h, b] = valid.split('.');
  const cases = [
    ['signed by another key under our key id', s.identity.sign(good, { key: otherKey })],
    ['signed by another provider instance', stranger.sign(good)],
    ['claims changed after signing', `${h}.${Buffer.from(JSON.stringify({ ...good, sub: '999' })).toString('base64url')}.${valid.split('.')[2]}`],
    ['alg none', `${Buffer.from(JSON.stringify({ alg: 'none', kid: s.identity.kid })).toString('base64url')}.${b}.`],
    ['expired', s.identity.sign({ ...good, exp: nowS - 1 })],
    ['wrong audience', s.identity.sign({ ...good, aud: 'someone-else.apps.example' })],
    ['wrong issuer', s.identity.sign({ ...good, iss: 'https://accounts.example' })],
    ['no nonce', s.identity.sign({ ...good, nonce: undefined })],
    ['issued in the future', s.identity.sign({ ...good, iat: nowS + 3600, exp: nowS + 4000 })],
    ['not a token', 'abc.def'],
  ];
  for (const [what, idToken] of cases) {
    const r = await login(s, { type: 'google', idToken, socialId: '1234567' });
    assert.equal(r.body.success, false, what);
    assert.equal(r.body.data, undefined, what);
  }
  // A valid token whose subject differs from the socialId sent beside it.
  const mismatch = await login(s, { type: 'google', idToken: s.identity.sign({ ...good, nonce: 'nonce-mismatch-1' }), socialId: 'someone-else' });
  assert.equal(mismatch.body.success, false);

  // The old login, a bare socialId, logs nobody in, not even an existing account.
  const made = await login(s, { type: 'google', idToken: s.identity.sign({ ...good, nonce: 'nonce-abcdefghij' }), socialId: '1234567' });
  assert.equal(made.body.success, true);
  for (const type of ['google', 'apple']) {
    const bare = await login(s, { type, socialId: '1234567' });
    assert.equal(bare.body.success, false, type);
    assert.match(bare.body.message, /sign in with/i);
  }
});

test('the sign-in page accepts only this app and loopback redirects, and requests are single use', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const base = { client_id: s.config.identityClientId, redirect_uri: 'http://127.0.0.1:5555/cb', state: 'state-0123456789', nonce: 'nonce-0123456789' };
  const cases = [
    [{}, 200],
    [{ client_id: 'other' }, 400],
    [{ redirect_uri: 'https://evil.example/cb' }, 400],
    [{ redirect_uri: 'http://127.0.0.1/cb' }, 400],
    [{ state: '<x>' }, 400],
    [{ nonce: '' }, 400],
  ];
  for (const [change, status] of cases) {
    const r = await fetch(`${s.base}identity/google/authorize?${new URLSearchParams({ ...base, ...change })}`);
    assert.equal(r.status, status, JSON.stringify(change));
    assert.match(r.headers.get('content-security-policy'), /frame-ancestors 'none'/);
  }
  assert.equal((await fetch(`${s.base}identity/facebook/authorize?${new URLSearchParams(base)}`)).status, 404);
  // Markup in the hint never reaches the page as markup.
  const hinted = await (await fetch(`${s.base}identity/google/authorize?${new URLSearchParams({ ...base, login_hint: '"><script>@x.y' })}`)).text();
  assert.doesNotMatch(hinted, /<script>/);

  const html = await (await fetch(`${s.base}identity/google/authorize?${new URLSearchParams(base)}`)).text();
  const request = /name="request" value="([^"]+)"/.exec(html)[1];
  const post = () => fetch(`${s.base}identity/google/consent`, {
    method: 'POST', redirect: 'manual', headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ request, decision: 'allow', email: 'a@b.cd' }).toString(),
  });
  assert.equal((await post()).status, 303);
  assert.equal((await post()).status, 400);
});

test('the signing key survives a restart on the same data folder', () => {
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'tq-id-'));
  try {
    const config = { identityClientId: 'c', identityIssuerBase: 'http://x/identity/' };
    const a = createIdentity({ config, keyFile: path.join(dir, 'k.pem') });
    const b = createIdentity({ config, keyFile: path.join(dir, 'k.pem') });
    assert.equal(a.kid, b.kid);
    const token = a.sign({ iss: a.issuer('google'), aud: 'c', sub: 's', nonce: 'nonce-0123456789', exp: Math.floor(Date.now() / 1000) + 60 });
    assert.ok(b.verify(token, 'google'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a spent ID token stays spent after a restart on the same database', () => {
  const { createStore } = require('../src/store');
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'tq-nonce-'));
  try {
    const config = { ...loadConfig({ ...process.env, TARQUELL_SERVER_DATA: dir }), identityClientId: 'c', identityIssuerBase: 'http://x/identity/' };
    const file = path.join(dir, 'db.sqlite');
    const keyFile = path.join(dir, 'k.pem');
    let nowMs = Date.UTC(2026, 5, 1);
    const start = () => {
      const store = createStore({ file, config, seed: false, now: () => nowMs });
      return { store, identity: createIdentity({ config, keyFile, now: () => nowMs, db: store.db }) };
    };
    const first = start();
    const claims = { iss: first.identity.issuer('google'), aud: 'c', sub: 's', nonce: 'nonce-0123456789', exp: Math.floor(nowMs / 1000) + 600 };
    assert.equal(first.identity.consume(claims), true);
    assert.equal(first.identity.consume(claims), false);
    first.store.close();

    const again = start();
    assert.equal(again.identity.consume(claims), false, 'spent before the restart');
    assert.equal(again.identity.consume({ ...claims, nonce: 'nonce-other-12345' }), true);
    // Once the token has expired its nonce is forgotten (the token is refused anyway).
    nowMs += 601 * 1000;
    assert.equal(again.identity.consume({ ...claims, exp: Math.floor(nowMs / 1000) + 600 }), true);
    assert.equal(again.store.db.prepare('SELECT COUNT(*) AS n FROM spent_nonces').get().n, 1);
    again.store.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
