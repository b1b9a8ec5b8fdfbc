'use strict';
// A small development identity provider, so that social logins on this machine work the
// way they do against Google or Apple: the client sends the player to a sign-in page, the
// player consents, the page redirects to the client's loopback address with a signed ID
// token, and the login endpoint trusts the token's subject only after checking its
// signature, issuer, audience, expiry and nonce.
//
// Tokens are ES256 JSON Web Tokens. The signing key is made at the first start and kept
// in the data folder (owner-only); its public half is published as a JWKS at
// /.well-known/jwks.json.
//
// createIdentity({ config, now, keyFile }) -> { router, jwks, issuer, sign, verify, consume }
const crypto = require('crypto');
const fs = require('fs');
const express = require('express');

const PROVIDERS = { google: 'Google', apple: 'Apple' };
const TOKEN_TTL_S = 10 * 60;
const REQUEST_TTL_MS = 10 * 60 * 1000;
const MAX_PENDING = 1000;
const OPAQUE = /^[A-Za-z0-9._~-]{8,200}$/;
const EMAIL_PATTERN = /^[^\s@<>"']+@[^\s@<>"']+\.[^\s@<>"']+$/;

const b64url = (buf) => Buffer.from(buf).toString('base64url');
const escapeHtml = (s) => String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));

function loadKey(keyFile) {
  if (keyFile) {
    try {
      return crypto.createPrivateKey(fs.readFileSync(keyFile, 'utf8'));
    } catch (err) {
      if (err.code !== 'ENOENT') throw new Error(`cannot read the identity key ${keyFile}: ${err.message}`);
    }
  }
  const { privateKey } = crypto.generateKeyPairSync('ec', { namedCurve: 'P-256' });
  if (keyFile) {
    // Written whole under another name, then linked into place: two servers starting on
    // one folder (the workers of a cluster) must neither overwrite each other's key nor
    // read one half written. A link fails where the name exists.
    const partial = `${keyFile}.${process.pid}.${crypto.randomBytes(4).toString('hex')}`;
    fs.writeFileSync(partial, privateKey.export({ type: 'pkcs8', format: 'pem' }), { mode: 0o600, flag: 'wx' });
    try {
      fs.linkSync(partial, keyFile);
    } catch (err) {
      if (err.code === 'EEXIST') return crypto.createPrivateKey(fs.readFileSync(keyFile, 'utf8'));
      throw err;
    } finally {
      fs.rmSync(partial, { force: true });
    }
  }
  return privateKey;
}

// Only the client's own loopback listener may receive a token.
function loopbackRedirect(text) {
  if (typeof text !== 'string' || text.length > 300) return null;
  let url;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' || !['127.0.0.1', '[::1]', 'localhost'].includes(url.hostname)) return null;
  if (!url.port || url.username || url.password || url.hash) return null;
  return url;
}

// `db` (the store's database) keeps the spent nonces across restarts; without it they
// live in memory, for tools that make tokens only.
function createIdentity({ config, now = Date.now, keyFile = config.identityKeyFile, db = null } = {}) {
  const privateKey = loadKey(keyFile);
  const publicKey = crypto.createPublicKey(privateKey);
  const jwk = publicKey.export({ format: 'jwk' });
  const kid = crypto.createHash('sha256').update(`${jwk.x}.${jwk.y}`).digest('base64url').slice(0, 16);
  const audience = config.identityClientId;
  const issuer = (provider) => `${config.identityIssuerBase}${provider}`;
  const jwks = () => ({ keys: [{ kty: jwk.kty, crv: jwk.crv, x: jwk.x, y: jwk.y, kid, alg: 'ES256', use: 'sig' }] });

  function sign(claims, { key = privateKey, keyId = kid } = {}) {
    const head = b64url(JSON.stringify({ alg: 'ES256', typ: 'JWT', kid: keyId }));
    const body = b64url(JSON.stringify(claims));
    const signature = crypto.sign('sha256', Buffer.from(`${head}.${body}`), { key, dsaEncoding: 'ieee-p1363' });
    return `${head}.${body}.${b64url(signature)}`;
  }

  // The claims of a token this provider issued for `provider` and this game's client id,
  // or null. Nothing of the token is believed before its signature checks out.
  function verify(token, provider) {
    if (typeof token !== 'string' || token.length > 4096 || !PROVIDERS[provider]) return null;
    const parts = token.split('.');
    if (parts.length !== 3 || !parts.every((p) => /^[A-Za-z0-9_-]+$/.test(p))) return null;
    let header;
    let claims;
    try {
      header = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
    } catch {
      return null;
    }
    // The algorithm is ours to choose, never the token's: "none" and HMAC tricks end here.
    if (!header || header.alg !== 'ES256' || header.kid !== kid) return null;
    const good = crypto.verify('sha256', Buffer.from(`${parts[0]}.${parts[1]}`),
      { key: publicKey, dsaEncoding: 'ieee-p1363' }, Buffer.from(parts[2], 'base64url'));
    if (!good) return null;
    try {
      claims = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    } catch {
      return null;
    }
    if (!claims || typeof claims !== 'object') return null;
    const nowS = Math.floor(now() / 1000);
    const aud = Array.isArray(claims.aud) ? claims.aud : [claims.aud];
    if (claims.iss !== issuer(provider) || !audience || !aud.includes(audience)) return null;
    if (!Number.isFinite(claims.exp) || claims.exp <= nowS) return null;
    if (Number.isFinite(claims.iat) && claims.iat > nowS + 60) return null;
    if (typeof claims.sub !== 'string' || !claims.sub || claims.sub.length > 200) return null;
    if (typeof claims.nonce !== 'string' || !OPAQUE.test(claims.nonce)) return null;
    return claims;
  }

  // A token logs in once: its nonce is spent until the token would have expired anyway,
  // a restart of the server in between included.
  const spent = new Map();
  if (db) db.exec('CREATE TABLE IF NOT EXISTS spent_nonces (key TEXT PRIMARY KEY, exp INTEGER NOT NULL)');
  function consume(claims) {
    const nowS = Math.floor(now() / 1000);
    const key = `${claims.iss} ${claims.nonce}`;
    if (db) {
      db.prepare('DELETE FROM spent_nonces WHERE exp <= ?').run(nowS);
      return db.prepare('INSERT OR IGNORE INTO spent_nonces (key, exp) VALUES (?, ?)').run(key, claims.exp).changes === 1;
    }
    for (const [nonce, exp] of spent) if (exp <= nowS) spent.delete(nonce);
    if (spent.has(key)) return false;
    spent.set(key, claims.exp);
    return true;
  }

  // Sign-in requests waiting for the player's answer, by a random id the page carries.
  const pending = new Map();
  function prune() {
    const t = now();
    for (const [id, r] of pending) if (r.expires <= t) pending.delete(id);
    while (pending.size > MAX_PENDING) pending.delete(pending.keys().next().value);
  }

  const router = express.Router();
  const pageHeaders = (res) => res.set({
    'Content-Security-Policy': "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' http://127.0.0.1:* http://localhost:* http://[::1]:*; frame-ancestors 'none'",
    'X-Frame-Options': 'DENY',
    'Cache-Control': 'no-store',
    'Referrer-Policy': 'no-referrer',
  });
  const errorPage = (res, status, message) => {
    pageHeaders(res);
    res.status(status).type('html').send(`<!doctype html><meta charset="utf-8"><title>Sign-in</title><p>${escapeHtml(message)}</p>`);
  };

  router.get('/:provider/authorize', (req, res) => {
    const provider = req.params.provider;
    if (!PROVIDERS[provider]) return errorPage(res, 404, 'Unknown sign-in provider.');
    const q = req.query;
    const redirect = loopbackRedirect(q.redirect_uri);
    if (q.client_id !== audience) return errorPage(res, 400, 'This app is not known to the sign-in service.');
    if (!redirect) return errorPage(res, 400, 'The app asked to be answered at an address that is not allowed.');
    if (q.response_type !== undefined && q.response_type !== 'id_token') return errorPage(res, 400, 'Only ID tokens are issued here.');
    if (typeof q.state !== 'string' || !OPAQUE.test(q.state) || typeof q.nonce !== 'string' || !OPAQUE.test(q.nonce)) {
      return errorPage(res, 400, 'The sign-in request is incomplete.');
    }
    prune();
    const id = crypto.randomBytes(18).toString('base64url');
    pending.set(id, { provider, redirect: redirect.href, state: q.state, nonce: q.nonce, expires: now() + REQUEST_TTL_MS });
    const name = PROVIDERS[provider];
    const hint = typeof q.login_hint === 'string' && EMAIL_PATTERN.test(q.login_hint) ? q.login_hint : 'player@dev.tarquell.local';
    pageHeaders(res);
    res.type('html').send(`<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Sign in with ${name} (development)</title>
<style>body{font-family:sans-serif;max-width:26rem;margin:3rem auto;padding:0 1rem;color:#222}
label{display:block;margin:.8rem 0 .2rem}input{width:100%;padding:.5rem;box-sizing:border-box}
button{margin-top:1.2rem;padding:.6rem 1.2rem;font-size:1rem}.note{color:#666;font-size:.9rem}</style></head>
<body><h1>Sign in with ${name}</h1>
<p class="note">Development sign-in of the Tarquell stand-in backend. No password is asked: whoever uses this page
chooses the account.</p>
<p>Tarquell wants to know your name and e-mail address.</p>
<form id="consent" method="post" action="/identity/${provider}/consent">
<input type="hidden" name="request" value="${escapeHtml(id)}">
<label for="email">E-mail</label><input id="email" name="email" type="email" value="${escapeHtml(hint)}" required>
<label for="name">Name</label><input id="name" name="name" value="Dev Player" maxlength="40">
<button type="submit" name="decision" value="allow">Continue</button>
<button type="submit" name="decision" value="cancel" formnovalidate>Cancel</button>
</form></body></html>`);
  });

  router.post('/:provider/consent', (req, res) => {
    const provider = req.params.provider;
    const body = req.body && typeof req.body === 'object' ? req.body : {};
    const id = typeof body.request === 'string' ? body.request : '';
    prune();
    const request = pending.get(id);
    if (!request || request.provider !== provider) return errorPage(res, 400, 'This sign-in request has expired. Please start again from the game.');
    pending.delete(id);
    const answer = new URL(request.redirect);
    answer.searchParams.set('state', request.state);
    if (body.decision !== 'allow') {
      answer.searchParams.set('error', 'access_denied');
      return res.redirect(303, answer.href);
    }
    const email = typeof body.email === 'string' ? body.email.trim().toLowerCase() : '';
    if (!EMAIL_PATTERN.test(email) || email.length > 254) return errorPage(res, 400, 'Please enter a valid e-mail address.');
    const name = typeof body.name === 'string' ? body.name.trim().slice(0, 40) : '';
    const iat = Math.floor(now() / 1000);
    // A stable subject per provider and address, as a real provider keeps one per account.
    const sub = `${provider === 'google' ? '1' : '0'}${BigInt(`0x${crypto.createHash('sha256').update(`${provider}:${email}`).digest('hex').slice(0, 15)}`)}`;
    const token = sign({
      iss: issuer(provider), aud: audience, sub, email, email_verified: true,
      ...(name ? { name } : {}), nonce: request.nonce, iat, exp: iat + TOKEN_TTL_S,
    });
    answer.searchParams.set('id_token', token);
    res.redirect(303, answer.href);
  });

  return { router, jwks, issuer, sign, verify, consume, audience, kid };
}

module.exports = { createIdentity, PROVIDERS };
