'use strict';
// Password hashing and random secrets. Passwords use scrypt with a per-password salt
// and the cost parameters stored beside the hash, so the cost can be raised later
// without breaking existing accounts. Tokens and codes are kept only as SHA-256 hashes.
const crypto = require('crypto');

const KEY_LENGTH = 64;

function scryptOptions({ N, r, p }) {
  // Node refuses scrypt work above its default memory ceiling unless told otherwise.
  return { N, r, p, maxmem: 256 * N * r + 1024 * 1024 };
}

function encode(params, salt, key) {
  return `scrypt$${params.N}$${params.r}$${params.p}$${salt.toString('base64')}$${key.toString('base64')}`;
}

function hashPassword(password, params) {
  const salt = crypto.randomBytes(16);
  return new Promise((resolve, reject) => {
    crypto.scrypt(password, salt, KEY_LENGTH, scryptOptions(params), (err, key) => {
      if (err) reject(err);
      else resolve(encode(params, salt, key));
    });
  });
}

function hashPasswordSync(password, params) {
  const salt = crypto.randomBytes(16);
  return encode(params, salt, crypto.scryptSync(password, salt, KEY_LENGTH, scryptOptions(params)));
}

function parse(stored) {
  const parts = typeof stored === 'string' ? stored.split('$') : [];
  if (parts.length !== 6 || parts[0] !== 'scrypt') return null;
  const [N, r, p] = parts.slice(1, 4).map(Number);
  if (![N, r, p].every(Number.isInteger)) return null;
  return { params: { N, r, p }, salt: Buffer.from(parts[4], 'base64'), key: Buffer.from(parts[5], 'base64') };
}

// Resolves false for a wrong password and for a missing or damaged hash alike.
function verifyPassword(password, stored) {
  const parsed = parse(stored);
  if (!parsed || typeof password !== 'string') return Promise.resolve(false);
  return new Promise((resolve) => {
    crypto.scrypt(password, parsed.salt, parsed.key.length, scryptOptions(parsed.params), (err, key) => {
      resolve(!err && crypto.timingSafeEqual(key, parsed.key));
    });
  });
}

const sha256 = (text) => crypto.createHash('sha256').update(String(text)).digest('hex');
const newToken = () => crypto.randomBytes(32).toString('base64url');
const newId = () => crypto.randomBytes(12).toString('hex');
const newOtp = () => String(crypto.randomInt(0, 10000)).padStart(4, '0');

const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
function newReferralCode() {
  let code = '';
  for (let i = 0; i < 8; i++) code += CODE_ALPHABET[crypto.randomInt(0, CODE_ALPHABET.length)];
  return code;
}

// Constant-time comparison of two hex digests of equal length.
function sameHash(a, b) {
  if (typeof a !== 'string' || typeof b !== 'string' || a.length !== b.length) return false;
  return crypto.timingSafeEqual(Buffer.from(a), Buffer.from(b));
}

module.exports = { hashPassword, hashPasswordSync, verifyPassword, sha256, newToken, newId, newOtp, newReferralCode, sameHash };
