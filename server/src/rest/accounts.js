'use strict';
// Accounts: sign-up with e-mail verification, the four kinds of login, password
// recovery by a four-digit code, the profile, logout, deletion and referral codes.
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const express = require('express');
const multer = require('multer');
const secrets = require('../secrets');
const { checkPicture } = require('./pictures');
const { nameKey } = require('../names');
const { fail, handler, ok, field, authenticate, notGuest, text } = require('./common');

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
// Letters of any script, digits and a few joiners; no control or markup characters.
const USER_NAME_PATTERN = /^[\p{L}\p{N}_.\- ]{3,20}$/u;
const LOGIN_TYPES = new Set(['guest', 'email', 'google', 'apple']);

function passwordAcceptable(password) {
  return typeof password === 'string' && password.length >= 8 && password.length <= 128
    && /[A-Z]/.test(password) && /[a-z]/.test(password) && /\d/.test(password) && /[^A-Za-z0-9]/.test(password);
}

const MONTH_KEYS = ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october', 'november', 'december'];

// Month names as the client sends them (its drop-down's caption, in English or Swahili),
// read from the client's own texts beside the game library.
function monthNames(config) {
  const names = new Map(MONTH_KEYS.map((k, i) => [k, i + 1]));
  for (const lang of ['en', 'sw']) {
    try {
      const file = path.join(path.dirname(config.libraryPath || ''), 'localization', `${lang}.json`);
      const texts = JSON.parse(fs.readFileSync(file, 'utf8'));
      MONTH_KEYS.forEach((k, i) => { if (typeof texts[k] === 'string') names.set(texts[k].trim().toLowerCase(), i + 1); });
    } catch {
      // Without the texts only numbers and the English names are understood.
    }
  }
  return names;
}

// A birth date of day, month (name or number) and year: null when all three are empty,
// otherwise { year, month, day } or undefined when it is no real date.
function birthDate({ day, month, year }, months) {
  const parts = [day, month, year].map((v) => String(v ?? '').trim());
  if (parts.every((v) => v === '')) return null;
  const d = /^\d{1,2}$/.test(parts[0]) ? Number(parts[0]) : NaN;
  const m = /^\d{1,2}$/.test(parts[1]) ? Number(parts[1]) : months.get(parts[1].toLowerCase());
  const y = /^\d{4}$/.test(parts[2]) ? Number(parts[2]) : NaN;
  if (!Number.isInteger(d) || !Number.isInteger(m) || !Number.isInteger(y) || y < 1900) return undefined;
  const at = new Date(Date.UTC(y, m - 1, d));
  if (at.getUTCFullYear() !== y || at.getUTCMonth() !== m - 1 || at.getUTCDate() !== d) return undefined;
  return { year: y, month: m, day: d };
}

// Whole years between a birth date and a moment (UTC).
function ageAt(born, nowMs) {
  const now = new Date(nowMs);
  const y = now.getUTCFullYear();
  const hadBirthday = now.getUTCMonth() + 1 > born.month || (now.getUTCMonth() + 1 === born.month && now.getUTCDate() >= born.day);
  return y - born.year - (hadBirthday ? 0 : 1);
}

function emailField(req, required = true) {
  const email = field(req, 'email', { max: 254, required });
  if (email === undefined || email === '') return email;
  if (!EMAIL_PATTERN.test(email)) throw fail('invalidEmail');
  return email.toLowerCase();
}

function accountRoutes({ store, config, bus, outbox, log, identity }) {
  const router = express.Router();
  const auth = authenticate(store);
  const { db } = store;
  const profileDir = path.join(config.uploadsDir, 'profile');
  // A hash to check against when no account matches, so both cases take as long.
  const dummyHash = secrets.hashPasswordSync('no-such-account', config.scrypt);
  const months = monthNames(config);
  const configuredAge = Number(config.library?.raw?.minimumAge);
  const minimumAge = Number.isInteger(configuredAge) && configuredAge >= 0 && configuredAge <= 120 ? configuredAge : 13;

  const upload = multer({
    storage: multer.memoryStorage(),
    limits: { fileSize: config.maxUploadBytes, files: 1, fields: 20, fieldSize: 2000, parts: 25 },
  }).single('profileImage');

  const userData = (u) => ({
    userId: u.id,
    userName: u.userName,
    country: u.country,
    day: u.day,
    month: u.month,
    year: u.year,
    fullName: u.fullName,
    profileImage: u.profilePicture,
    avatar: u.avatarId,
    coins: u.coins,
    completeProfile: !!u.completeProfile,
    selfRefferalCode: u.referralCode,
    emojiPurchased: store.emojisOf(u.id),
    badge: u.badge || store.badgeFor(u.coins),
    firstLogin: u.loginCount <= 1,
    email: u.email || '',
    loginType: u.loginType,
  });

  // Login guesses and verification mails are counted in tables of their own, so that a
  // restart forgets neither.
  db.exec(`CREATE TABLE IF NOT EXISTS login_guesses (key TEXT PRIMARY KEY, failures INTEGER NOT NULL, lastAt INTEGER NOT NULL, lockedUntil INTEGER NOT NULL);
           CREATE TABLE IF NOT EXISTS mail_sends (email TEXT PRIMARY KEY, windowStart INTEGER NOT NULL, count INTEGER NOT NULL);`);

  // Verification mails to one address: a few an hour, however many sign-ups and logins
  // name it (the address may well be someone else's).
  const hourMs = 60 * 60 * 1000;
  const mayMail = (email) => {
    const now = store.now();
    const row = db.prepare('SELECT * FROM mail_sends WHERE email = ?').get(email);
    const fresh = !row || row.windowStart <= now - hourMs;
    const count = fresh ? 1 : row.count + 1;
    db.prepare(`INSERT INTO mail_sends (email, windowStart, count) VALUES (@email, @windowStart, @count)
                ON CONFLICT(email) DO UPDATE SET windowStart = @windowStart, count = @count`)
      .run({ email, windowStart: fresh ? now : row.windowStart, count });
    return count <= config.verificationMailsPerHour;
  };

  const sendVerification = (user, lang) => {
    if (!mayMail(user.email)) {
      log('[outbox] verification mail limit reached for an address; no mail sent');
      return;
    }
    const token = secrets.newToken();
    db.prepare('DELETE FROM email_tokens WHERE userId = ?').run(user.id);
    db.prepare('INSERT INTO email_tokens (tokenHash, userId, expiresAt) VALUES (?, ?, ?)')
      .run(secrets.sha256(token), user.id, store.now() + config.emailTokenTtlMs);
    const link = `${config.publicBaseUrl}api/v1/user/verify-email?token=${encodeURIComponent(token)}`;
    outbox.send({ to: user.email, subject: text(lang, 'emailSubjectVerify'), body: text(lang, 'emailBodyVerify', { link }), kind: 'verify', link });
  };

  const giveWelcomeBonus = store.giveWelcomeBonus;

  router.post('/signup', handler(async (req) => {
    const email = emailField(req);
    const password = field(req, 'password', { max: 128, required: true, trim: false });
    const code = field(req, 'refferal', { max: 20 }) || '';
    if (!passwordAcceptable(password)) throw fail('passwordFormat');
    let referrer = null;
    if (code) {
      referrer = store.userByReferralCode(code);
      if (!referrer) throw fail('invalidReferral');
    }
    if (store.userByEmail(email)) throw fail('emailTaken');
    const passwordHash = await secrets.hashPassword(password, config.scrypt);
    let user;
    try {
      user = store.createUser({
        loginType: 'email', email, passwordHash, userName: store.freeUserName(email.split('@')[0]),
        coins: config.startingCoins, language: req.lang,
      });
    } catch (err) {
      // Two sign-ups of one address racing: the unique index decides.
      if (err.code === 'SQLITE_CONSTRAINT_UNIQUE') throw fail('emailTaken');
      throw err;
    }
    if (referrer) db.prepare('UPDATE users SET referredBy = ? WHERE id = ?').run(referrer.id, user.id);
    sendVerification(user, req.lang);
    return ok(req, 'signupDone', { userId: user.id });
  }));

  router.get('/verify-email', (req, res) => {
    const token = typeof req.query.token === 'string' ? req.query.token : '';
    const row = token && token.length <= 200
      ? db.prepare('SELECT * FROM email_tokens WHERE tokenHash = ?').get(secrets.sha256(token)) : null;
    const page = (key) => `<!DOCTYPE html><html><head><meta charset="utf-8"><title>Tarquell</title></head><body><p>${text(req.lang, key)}</p></body></html>`;
    if (!row || row.expiresAt < store.now()) return res.status(400).type('html').send(page('emailLinkInvalid'));
    db.transaction(() => {
      db.prepare('DELETE FROM email_tokens WHERE userId = ?').run(row.userId);
      db.prepare('UPDATE users SET emailVerified = 1 WHERE id = ?').run(row.userId);
    })();
    res.type('html').send(page('emailVerified'));
  });

  // Wrong passwords, per account and per source address: a few are free, then each
  // locks the key for twice as long as the one before (up to a ceiling). While locked,
  // an attempt is refused before any hashing, the right password included; once the lock
  // has run out the right password works again and clears its account's count. Counts
  // of a key left alone for a day start over.
  const guessRules = (key) => (key.startsWith('account:') ? config.loginGuesses.account : config.loginGuesses.address);
  const chargeGuess = db.transaction((keys) => {
    const now = store.now();
    const rows = keys.map((key) => db.prepare('SELECT * FROM login_guesses WHERE key = ?').get(key));
    if (rows.some((row) => row && row.lockedUntil > now)) return false;
    keys.forEach((key, i) => {
      const row = rows[i];
      const rules = guessRules(key);
      const failures = (row && row.lastAt > now - config.loginGuesses.forgetMs ? row.failures : 0) + 1;
      const over = failures - rules.free;
      const lockedUntil = over > 0 ? now + Math.min(config.loginGuesses.firstDelayMs * 2 ** Math.min(over - 1, 30), config.loginGuesses.maxDelayMs) : 0;
      db.prepare(`INSERT INTO login_guesses (key, failures, lastAt, lockedUntil) VALUES (@key, @failures, @now, @lockedUntil)
                  ON CONFLICT(key) DO UPDATE SET failures = @failures, lastAt = @now, lockedUntil = @lockedUntil`)
        .run({ key, failures, now, lockedUntil });
      if (over === 1) log(`[login] too many wrong passwords for ${key.startsWith('account:') ? 'an account' : 'a source address'}; further attempts wait`);
    });
    return true;
  });
  // A right password clears its account's count and takes back its own charge on the
  // address (whose other wrong guesses stand).
  const guessWasRight = db.transaction(([accountKey, addressKey]) => {
    db.prepare('DELETE FROM login_guesses WHERE key = ?').run(accountKey);
    db.prepare(`UPDATE login_guesses SET failures = MAX(failures - 1, 0),
                  lockedUntil = CASE WHEN failures - 1 <= @free THEN 0 ELSE lockedUntil END WHERE key = @key`)
      .run({ key: addressKey, free: config.loginGuesses.address.free });
  });

  router.post('/login', handler(async (req) => {
    const type = (field(req, 'type', { max: 10, required: true }) || '').toLowerCase();
    if (!LOGIN_TYPES.has(type)) throw fail('badLoginType');
    const deviceToken = field(req, 'deviceToken', { max: 500 }) || '';
    const deviceType = (field(req, 'deviceType', { max: 20 }) || '').toLowerCase();
    const language = (field(req, 'language', { max: 5 }) || req.lang).toLowerCase().startsWith('sw') ? 'sw' : 'en';
    let user;

    if (type === 'email') {
      const email = emailField(req);
      const password = field(req, 'password', { max: 128, required: true, trim: false });
      const keys = [`account:${email}`, `address:${req.ip || ''}`];
      // The attempt is counted before the hash is checked, so a burst of guesses sent at
      // once meets the lock as surely as one sent after another.
      if (!chargeGuess(keys)) throw fail('loginLocked');
      const found = store.userByEmail(email);
      const good = await secrets.verifyPassword(password, found ? found.passwordHash : dummyHash);
      if (!found || !good) throw fail('wrongLogin');
      guessWasRight(keys);
      if (!found.emailVerified) {
        sendVerification(found, req.lang);
        throw fail('verifyEmail');
      }
      user = found;
    } else if (type === 'guest') {
      const userName = field(req, 'userName', { max: 20, required: true });
      if (!USER_NAME_PATTERN.test(userName)) throw fail('userNameFormat');
      // Every guest login is a new account: a guest name is no credential, and a guest
      // who comes back does so with the token the client kept.
      const inUse = db.prepare('SELECT 1 FROM users WHERE userNameKey = ? LIMIT 1');
      for (let attempt = 0; !user; attempt++) {
        let name = userName;
        while (inUse.get(nameKey(name))) {
          const suffix = String(crypto.randomInt(1000, attempt < 5 ? 10000 : 1000000));
          name = `${userName.slice(0, 20 - suffix.length).trimEnd()}${suffix}`;
        }
        try {
          user = store.createUser({ loginType: 'guest', userName: name, coins: 0, language });
        } catch (err) {
          // Another login took the same name between the check and the insert.
          if (err.code !== 'SQLITE_CONSTRAINT_UNIQUE' || attempt > 20) throw err;
        }
      }
    } else {
      // The subject comes from an ID token this backend's identity provider signed; a
      // bare "socialId" is a claim anyone could make, and no longer logs anyone in.
      const idToken = field(req, 'idToken', { max: 4096 });
      if (!idToken) throw fail('socialTokenRequired', { provider: type === 'apple' ? 'Apple' : 'Google' });
      const claims = identity ? identity.verify(idToken, type) : null;
      const claimed = field(req, 'socialId', { max: 200 });
      if (!claims || (claimed && claimed !== claims.sub)) throw fail('socialTokenInvalid');
      if (!identity.consume(claims)) throw fail('socialTokenInvalid');
      const socialId = claims.sub;
      user = db.prepare('SELECT * FROM users WHERE loginType = ? AND socialId = ?').get(type, socialId);
      if (!user) {
        const tokenEmail = typeof claims.email === 'string' && EMAIL_PATTERN.test(claims.email) ? claims.email.toLowerCase() : null;
        const email = tokenEmail || emailField(req, false) || null;
        const wish = field(req, 'userName', { max: 100 }) || '';
        const picture = field(req, 'profilePicture', { max: 500 }) || '';
        const country = field(req, 'country', { max: 60 }) || '';
        try {
          user = store.createUser({
            loginType: type, socialId, email, userName: store.freeUserName(wish),
            fullName: wish.slice(0, 60), country,
            profilePicture: /^https:\/\/[^\s]+$/.test(picture) ? picture : '',
            coins: config.startingCoins, language,
          });
        } catch (err) {
          if (err.code !== 'SQLITE_CONSTRAINT_UNIQUE') throw err;
          user = db.prepare('SELECT * FROM users WHERE loginType = ? AND socialId = ?').get(type, socialId);
          if (!user) throw err;
        }
        giveWelcomeBonus(user.id);
      }
    }

    const firstLogin = user.loginCount === 0;
    db.prepare(`UPDATE users SET loginCount = loginCount + 1, deviceToken = ?, deviceType = ?, language = ?,
                  firstDevice = CASE WHEN firstDevice = '' THEN ? ELSE firstDevice END WHERE id = ?`)
      .run(deviceToken, deviceType, language, deviceToken, user.id);
    const token = store.createSession(user.id);
    if (deviceToken) bus?.emit('deviceLogin', { userId: user.id, deviceToken });
    return ok(req, 'loginDone', { token, firstLogin });
  }));

  // Wrong codes are counted per e-mail address over a day, across every code sent to it,
  // and for addresses without an account alike (so the lock tells nothing about them).
  const dayMs = 24 * 60 * 60 * 1000;
  const guessesOf = db.prepare('SELECT * FROM otp_guesses WHERE email = ?');
  const lockedOut = (email) => {
    const row = guessesOf.get(email);
    return !!row && row.lockedUntil > store.now();
  };
  const countMiss = (email) => {
    const now = store.now();
    const row = guessesOf.get(email);
    const fresh = !row || row.windowStart <= now - dayMs;
    const failures = fresh ? 1 : row.failures + 1;
    const lockedUntil = failures >= config.otpGuessesPerDay ? now + config.otpLockoutMs : (row ? row.lockedUntil : 0);
    db.prepare(`INSERT INTO otp_guesses (email, windowStart, failures, lockedUntil) VALUES (@email, @windowStart, @failures, @lockedUntil)
                ON CONFLICT(email) DO UPDATE SET windowStart = @windowStart, failures = @failures, lockedUntil = @lockedUntil`)
      .run({ email, windowStart: fresh ? now : row.windowStart, failures, lockedUntil });
    if (failures === config.otpGuessesPerDay) log('[outbox] too many wrong reset codes for an address; it is locked out for a while');
  };

  router.post('/forgot', handler(async (req) => {
    const email = emailField(req);
    const user = store.userByEmail(email);
    // The answer is the same whether or not the address has an account.
    if (user && lockedOut(email)) {
      log('[outbox] reset codes are locked for an address; no new code sent');
    } else if (user) {
      const now = store.now();
      const row = db.prepare('SELECT * FROM password_otps WHERE userId = ?').get(user.id);
      const hour = 60 * 60 * 1000;
      const windowStart = row && row.windowStart > now - hour ? row.windowStart : now;
      const windowCount = row && row.windowStart > now - hour ? row.windowCount + 1 : 1;
      // A handful of codes an hour: each code allows only a few guesses, so without a
      // cap a stream of new codes would still let the four digits be guessed.
      if (windowCount <= 5) {
        const otp = secrets.newOtp();
        db.prepare(`INSERT INTO password_otps (userId, otpHash, expiresAt, attempts, grantAddress, grantExpiresAt, windowStart, windowCount)
                    VALUES (@userId, @otpHash, @expiresAt, 0, NULL, NULL, @windowStart, @windowCount)
                    ON CONFLICT(userId) DO UPDATE SET otpHash = @otpHash, expiresAt = @expiresAt, attempts = 0,
                      grantAddress = NULL, grantExpiresAt = NULL, windowStart = @windowStart, windowCount = @windowCount`)
          .run({ userId: user.id, otpHash: secrets.sha256(`${user.id}:${otp}`), expiresAt: now + config.otpTtlMs, windowStart, windowCount });
        outbox.send({ to: user.email, subject: text(req.lang, 'emailSubjectOtp'), body: text(req.lang, 'emailBodyOtp', { otp }), kind: 'otp', otp });
      } else {
        db.prepare('UPDATE password_otps SET windowCount = ? WHERE userId = ?').run(windowCount, user.id);
        log(`[outbox] code limit reached for an account; no new code sent`);
      }
    }
    return ok(req, 'otpSent', {});
  }));

  router.post('/verify-otp', handler(async (req) => {
    const otp = field(req, 'otp', { max: 4, required: true });
    const email = emailField(req);
    if (lockedOut(email)) throw fail('otpLocked');
    if (!/^\d{4}$/.test(otp)) {
      countMiss(email);
      throw fail('otpInvalid');
    }
    const user = store.userByEmail(email);
    const row = user ? db.prepare('SELECT * FROM password_otps WHERE userId = ?').get(user.id) : null;
    const now = store.now();
    if (!row || !row.otpHash || row.expiresAt < now || row.attempts >= config.otpMaxAttempts) {
      countMiss(email);
      throw fail('otpInvalid');
    }
    if (!secrets.sameHash(secrets.sha256(`${user.id}:${otp}`), row.otpHash)) {
      db.prepare('UPDATE password_otps SET attempts = attempts + 1 WHERE userId = ?').run(user.id);
      countMiss(email);
      throw fail('otpInvalid');
    }
    db.prepare('DELETE FROM otp_guesses WHERE email = ?').run(email);
    // The code is spent; what it buys is one password reset, soon, from this address.
    db.prepare("UPDATE password_otps SET otpHash = '', grantAddress = ?, grantExpiresAt = ? WHERE userId = ?")
      .run(req.ip || '', now + config.resetGrantTtlMs, user.id);
    db.prepare('UPDATE users SET emailVerified = 1 WHERE id = ?').run(user.id);
    return ok(req, 'otpVerified', { type: 'forgotPassword', userId: user.id });
  }));

  // The client names the account by "userId" alone. That id is no secret (it is in
  // every list), so the reset is honoured only for the account whose code was verified
  // moments before, from the same address, and only once.
  router.post('/reset', handler(async (req) => {
    const password = field(req, 'password', { max: 128, required: true, trim: false });
    const userId = field(req, 'userId', { max: 64, required: true });
    const row = db.prepare('SELECT * FROM password_otps WHERE userId = ?').get(userId);
    if (!row || !row.grantExpiresAt || row.grantExpiresAt < store.now() || row.grantAddress !== (req.ip || '')) {
      throw fail('resetNotAllowed');
    }
    if (!passwordAcceptable(password)) throw fail('passwordFormat');
    const passwordHash = await secrets.hashPassword(password, config.scrypt);
    const done = db.transaction(() => {
      // Claimed inside the transaction, so two resets racing cannot both use one grant.
      if (db.prepare('DELETE FROM password_otps WHERE userId = ? AND grantExpiresAt = ?').run(userId, row.grantExpiresAt).changes === 0) return false;
      db.prepare('UPDATE users SET passwordHash = ? WHERE id = ?').run(passwordHash, userId);
      // Whoever held the old password loses every session made with it.
      db.prepare('DELETE FROM sessions WHERE userId = ?').run(userId);
      return true;
    })();
    if (!done) throw fail('resetNotAllowed');
    return ok(req, 'resetDone', {});
  }));

  // Reads a picture upload, or nothing; refuses anything but a PNG or JPEG of a size the
  // clients decode (rest/pictures.js).
  const readPicture = (req, res) => new Promise((resolve, reject) => {
    upload(req, res, (err) => {
      if (err) return reject(err.code === 'LIMIT_FILE_SIZE' ? fail('pictureInvalid', {}, 400) : fail('badRequest', {}, 400));
      if (!req.file) return resolve(null);
      const checked = checkPicture(req.file.buffer);
      if (checked) return resolve({ bytes: req.file.buffer, ext: checked.ext });
      reject(fail('pictureInvalid'));
    });
  });

  const removePicture = (relative) => {
    if (!relative || !relative.startsWith('uploads/profile/')) return;
    const file = path.join(profileDir, path.basename(relative));
    fs.promises.unlink(file).catch(() => {});
  };

  // Complete and edit share one form; completion requires the names, editing keeps
  // whatever is left out.
  const saveProfile = (completing) => handler(async (req, res) => {
    const picture = await readPicture(req, res);
    notGuest(req);
    const user = req.user;
    const fullName = field(req, 'fullName', { max: 60, required: completing });
    const userName = field(req, 'userName', { max: 20, required: completing });
    const changes = {};
    if (fullName !== undefined && fullName !== '') changes.fullName = fullName;
    if (userName !== undefined && userName !== '' && userName !== user.userName) {
      if (!USER_NAME_PATTERN.test(userName)) throw fail('userNameFormat');
      const other = store.userByName(userName);
      if (other && other.id !== user.id) throw fail('userNameTaken');
      changes.userName = userName;
      changes.userNameKey = nameKey(userName);
    }
    for (const name of ['day', 'month', 'year']) {
      const value = field(req, name, { max: 12 });
      if (value !== undefined) changes[name] = value;
    }
    const born = birthDate({ day: changes.day ?? user.day, month: changes.month ?? user.month, year: changes.year ?? user.year }, months);
    if (born === undefined) throw fail('birthDateInvalid');
    if (born) {
      if (born.year * 10000 + born.month * 100 + born.day > Number(new Date(store.now()).toISOString().slice(0, 10).replace(/-/g, ''))) throw fail('birthDateInvalid');
      if (ageAt(born, store.now()) < minimumAge) throw fail('tooYoung', { age: minimumAge });
    }
    const country = field(req, 'country', { max: 60 });
    if (country !== undefined) changes.country = country;
    const avatar = field(req, 'avatar', { max: 40 });
    if (avatar !== undefined && avatar !== '' && !/^[A-Za-z0-9_-]+$/.test(avatar)) throw fail('fieldInvalid', { field: 'avatar' }, 400);

    let newPicture = null;
    if (picture) {
      fs.mkdirSync(profileDir, { recursive: true, mode: 0o700 });
      const name = `${user.id}-${secrets.newId().slice(0, 8)}.${picture.ext}`;
      await fs.promises.writeFile(path.join(profileDir, name), picture.bytes, { mode: 0o600 });
      newPicture = `uploads/profile/${name}`;
      changes.profilePicture = newPicture;
    } else if (avatar) {
      // An avatar replaces the picture: the client shows the picture whenever there is one.
      changes.avatarId = avatar;
      changes.profilePicture = '';
    }
    if (completing) changes.completeProfile = 1;

    const names = Object.keys(changes);
    try {
      db.transaction(() => {
        if (names.length) {
          db.prepare(`UPDATE users SET ${names.map((n) => `${n} = @${n}`).join(', ')} WHERE id = @id`).run({ ...changes, id: user.id });
        }
        if (completing) giveWelcomeBonus(user.id);
      })();
    } catch (err) {
      if (newPicture) removePicture(newPicture);
      if (err.code === 'SQLITE_CONSTRAINT_UNIQUE') throw fail('userNameTaken');
      throw err;
    }
    if ('profilePicture' in changes && user.profilePicture !== changes.profilePicture) removePicture(user.profilePicture);
    return ok(req, completing ? 'profileCompleted' : 'profileUpdated', userData(store.userById(user.id)));
  });

  router.post('/completeProfile', auth, saveProfile(true));
  router.post('/editProfile', auth, saveProfile(false));

  router.get('/getProfile', auth, handler(async (req) => ok(req, 'profileFetched', userData(req.user))));

  router.get('/logout', auth, handler(async (req) => {
    store.revokeToken(req.token);
    bus?.emit('sessionRevoked', { userId: req.user.id, token: req.token });
    return ok(req, 'loggedOut', {});
  }));

  // Signs the account out everywhere: every token it holds stops working at once, the
  // socket connections made with them included.
  router.get('/logout-all', auth, handler(async (req) => {
    store.revokeAllSessions(req.user.id);
    bus?.emit('sessionRevoked', { userId: req.user.id });
    return ok(req, 'loggedOut', {});
  }));

  router.get('/delete', auth, handler(async (req) => {
    const user = req.user;
    store.deleteUser(user.id);
    removePicture(user.profilePicture);
    bus?.emit('sessionRevoked', { userId: user.id, reason: 'accountDeleted' });
    return ok(req, 'accountDeleted', {});
  }));

  router.post('/refferal', auth, handler(async (req) => {
    notGuest(req);
    const code = field(req, 'refferal', { max: 20, required: true });
    const refusal = store.applyReferral(req.user.id, code);
    if (refusal) throw fail(refusal);
    return ok(req, 'referralDone', {}, { coins: config.referralBonus });
  }));

  return router;
}

module.exports = { accountRoutes, passwordAcceptable, birthDate, ageAt };
