'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { startServer } = require('../test-support/rest');
const { until } = require('../test-support/clock');

const { tinyPng, tinyJpeg, pngBomb, pngOf } = require('../test-support/pictures');

const PNG = tinyPng();

// Every endpoint that needs a session, with a valid form, so only the token decides.
const AUTHENTICATED = [
  ['POST', 'api/v1/user/completeProfile', { fullName: 'A', userName: 'abc' }],
  ['GET', 'api/v1/user/getProfile'],
  ['POST', 'api/v1/user/editProfile', { fullName: 'A' }],
  ['GET', 'api/v1/user/logout'],
  ['GET', 'api/v1/user/delete'],
  ['POST', 'api/v1/user/refferal', { refferal: 'ABCDEFGH' }],
  ['POST', 'api/v1/friend/leaderBoard', { status: 'all', search: '' }],
  ['POST', 'api/v1/friend/addFriend', { userId: 'abc' }],
  ['POST', 'api/v1/friend/block-user', { user: 'abc' }],
  ['POST', 'api/v1/friend/unblock-user', { user: 'abc' }],
  ['POST', 'api/v1/friend/list', { search: '' }],
  ['GET', 'api/v1/friend/blocked-list'],
  ['POST', 'api/v1/friend/game-request', { userId: 'abc', coins: 50 }],
  ['POST', 'api/v1/friend/game-request-list', { searchKey: '' }],
  ['GET', 'api/v1/user/shop-list'],
  ['POST', 'api/v1/user/shop-purchase', { itemId: 'abc' }],
  ['POST', 'api/v1/user/notification-list', { offset: 0, limit: 10 }],
  ['GET', 'api/v1/admin/tournament-list'],
  ['POST', 'api/v1/user/register-tournament', { tournamentId: 'abc' }],
  ['POST', 'api/v1/admin/fixture-screen', { tournamentId: 'abc' }],
  ['GET', 'api/v1/user/stake-controls'],
  ['POST', 'api/v1/user/stake-controls', { dailyStakeLimit: '100' }],
  ['POST', 'api/v1/user/get-fixture-data', { tournament: 'abc' }],
];

test('accounts', async (t) => {
  const s = await startServer();
  t.after(() => s.close());

  await t.test('every authenticated endpoint answers 401 with a message for a missing, unknown or revoked token', async () => {
    const { token } = s.makeUser('Revoked');
    assert.equal((await s.api('GET', 'api/v1/user/logout', { token })).body.success, true);
    const cases = [['no header', undefined], ['empty header', ''], ['unknown', 'not-a-token'], ['revoked', token]];
    for (const [method, route, form] of AUTHENTICATED) {
      for (const [label, tok] of cases) {
        const r = await s.api(method, route, { form, token: tok });
        assert.equal(r.status, 401, `${label} ${route}`);
        assert.equal(r.body.success, false);
        assert.ok(r.body.message.length > 0);
      }
    }
    const sw = await s.api('GET', 'api/v1/user/getProfile', { token: 'nope', lang: 'sw' });
    assert.match(sw.body.message, /Tafadhali/);
  });

  await t.test('sign-up, verification through the outbox, then e-mail login with firstLogin once', async () => {
    const referrer = s.makeUser('Referrer', { coins: 0 });
    const code = s.store.userById(referrer.id).referralCode;
    const up = await s.api('POST', 'api/v1/user/signup', { form: { email: 'New@Example.test', password: 'Good#Pass1', refferal: code } });
    assert.equal(up.body.success, true);
    assert.match(up.body.data.userId, /^[0-9a-f]{24}$/);

    const unverified = await s.api('POST', 'api/v1/user/login', { form: { deviceToken: '', type: 'email', language: 'en', deviceType: 'android', email: 'new@example.test', password: 'Good#Pass1' } });
    assert.deepEqual([unverified.body.success, unverified.body.message], [false, 'Please verify your email to continue with the application.']);

    const mail = s.outbox.sent.filter((m) => m.to === 'new@example.test' && m.kind === 'verify').pop();
    assert.ok(mail, 'verification mail in the outbox');
    const outboxFile = fs.readFileSync(s.config.outboxFile, 'utf8');
    assert.ok(outboxFile.includes('new@example.test'));
    const page = await fetch(mail.link.replace(s.config.publicBaseUrl, s.base));
    assert.equal(page.status, 200);
    assert.equal((await fetch(mail.link.replace(s.config.publicBaseUrl, s.base))).status, 400, 'a link works once');
    assert.equal(s.store.userById(referrer.id).coins, 0, 'no referral for an account that has not played for coins');

    const form = { deviceToken: 'push', type: 'email', language: 'en', deviceType: 'android', email: 'new@example.test', password: 'Good#Pass1' };
    const first = await s.api('POST', 'api/v1/user/login', { form });
    assert.equal(first.body.success, true);
    assert.equal(typeof first.body.data.token, 'string');
    assert.equal(first.body.data.firstLogin, true);
    const second = await s.api('POST', 'api/v1/user/login', { form });
    assert.equal(second.body.data.firstLogin, false);
    assert.notEqual(second.body.data.token, first.body.data.token);
    assert.ok(!s.logs.some((l) => l.includes(first.body.data.token)), 'the token never reaches the log');

    const wrong = await s.api('POST', 'api/v1/user/login', { form: { ...form, password: 'Bad#Pass1' }, lang: 'sw' });
    assert.deepEqual([wrong.body.success, wrong.body.message], [false, 'Barua pepe au nenosiri si sahihi.']);
    const dup = await s.api('POST', 'api/v1/user/signup', { form: { email: 'new@example.test', password: 'Good#Pass1', refferal: '' } });
    assert.equal(dup.body.success, false);
  });

  await t.test('sign-up refuses weak passwords, bad addresses and unknown referral codes', async () => {
    for (const form of [
      { email: 'a@b.test', password: 'short', refferal: '' },
      { email: 'a@b.test', password: 'nouppercase#1', refferal: '' },
      { email: 'not-an-email', password: 'Good#Pass1', refferal: '' },
      { email: 'a@b.test', password: 'Good#Pass1', refferal: 'NOSUCHCODE' },
    ]) {
      const r = await s.api('POST', 'api/v1/user/signup', { form });
      assert.equal(r.body.success, false, JSON.stringify(form));
      assert.ok(r.body.message);
    }
    const huge = await s.api('POST', 'api/v1/user/signup', { form: { email: `${'a'.repeat(40000)}@b.test`, password: 'x', refferal: '' } });
    assert.equal(huge.status, 413);
    assert.equal(huge.body.success, false);
    const repeated = await fetch(`${s.base}api/v1/user/signup`, { method: 'POST', headers: { 'content-type': 'application/x-www-form-urlencoded' }, body: 'email=a@b.test&email=c@d.test&password=Good%23Pass1' });
    assert.equal(repeated.status, 400);
  });

  await t.test('guest and social logins; a social account gets the welcome bonus once', async () => {
    const guest = await s.api('POST', 'api/v1/user/login', { form: { deviceToken: '', type: 'guest', language: 'en', deviceType: 'android', userName: 'Visitor' } });
    assert.equal(guest.body.success, true);
    assert.equal(guest.body.data.firstLogin, true);

    // Social logins carry an ID token of the development identity provider.
    const nowS = Math.floor(s.clock.t / 1000);
    let n = 0;
    const idToken = (provider, sub) => s.identity.sign({ iss: s.identity.issuer(provider), aud: s.config.identityClientId, sub, nonce: `nonce-${provider}-${sub}-${n++}`, iat: nowS, exp: nowS + 600 });
    const form = { deviceToken: '', type: 'google', language: 'sw', deviceType: 'android', socialId: 'g-123', country: 'Kenya' };
    const g1 = await s.api('POST', 'api/v1/user/login', { form: { ...form, idToken: idToken('google', 'g-123') } });
    assert.equal(g1.body.data.firstLogin, true);
    const g2 = await s.api('POST', 'api/v1/user/login', { form: { ...form, userName: 'Ignored Later', idToken: idToken('google', 'g-123') } });
    assert.equal(g2.body.data.firstLogin, false);
    const profile = await s.api('GET', 'api/v1/user/getProfile', { token: g2.body.data.token });
    assert.equal(profile.body.data.coins, s.config.startingCoins + s.config.welcomeBonus);
    assert.equal(profile.body.data.country, 'Kenya');
    const apple = await s.api('POST', 'api/v1/user/login', { form: { ...form, type: 'apple', profilePicture: 'https://pics.example/a.png', userName: 'Zuri', email: 'zuri@example.test', idToken: idToken('apple', 'g-123') } });
    const ap = await s.api('GET', 'api/v1/user/getProfile', { token: apple.body.data.token });
    assert.equal(ap.body.data.profileImage, 'https://pics.example/a.png');
    assert.equal(ap.body.data.userName, 'Zuri');

    const missing = await s.api('POST', 'api/v1/user/login', { form: { type: 'google', country: '' } });
    assert.equal(missing.body.success, false);
    const unknown = await s.api('POST', 'api/v1/user/login', { form: { type: 'facebook' } });
    assert.equal(unknown.body.success, false);
  });

  await t.test('password recovery: OTP by outbox, verification, and the reset guard', async () => {
    const victim = s.makeUser('Victim');
    const other = s.makeUser('Other');
    const email = 'victim@example.test';
    const login = (password) => s.api('POST', 'api/v1/user/login', { form: { type: 'email', email, password } });

    // Naming a userId without a verified code changes nothing.
    const blind = await s.api('POST', 'api/v1/user/reset', { form: { password: 'Taken#Over1', userId: victim.id }, token: '' });
    assert.equal(blind.body.success, false);
    const unknownMail = await s.api('POST', 'api/v1/user/forgot', { form: { email: 'nobody@example.test' }, token: '' });
    assert.equal(unknownMail.body.success, true, 'the answer does not reveal whether the address exists');

    assert.equal((await s.api('POST', 'api/v1/user/forgot', { form: { email }, token: '' })).body.success, true);
    const otp = s.outbox.sent.filter((m) => m.to === email && m.kind === 'otp').pop().otp;
    assert.match(otp, /^\d{4}$/);
    assert.ok(s.logs.some((l) => l.includes(otp)), 'the code is in the server log');

    const wrongOtp = otp === '0000' ? '1111' : '0000';
    assert.equal((await s.api('POST', 'api/v1/user/verify-otp', { form: { otp: wrongOtp, email }, token: '' })).body.success, false);
    const verified = await s.api('POST', 'api/v1/user/verify-otp', { form: { otp, email }, token: '' });
    assert.equal(verified.body.success, true);
    assert.equal(verified.body.data.userId, victim.id);
    assert.equal((await s.api('POST', 'api/v1/user/verify-otp', { form: { otp, email }, token: '' })).body.success, false, 'a code works once');

    // The grant is for the verified account only.
    const elsewhere = await s.api('POST', 'api/v1/user/reset', { form: { password: 'Taken#Over1', userId: other.id }, token: '' });
    assert.equal(elsewhere.body.success, false);
    const weak = await s.api('POST', 'api/v1/user/reset', { form: { password: 'weak', userId: victim.id }, token: '' });
    assert.equal(weak.body.success, false);
    const reset = await s.api('POST', 'api/v1/user/reset', { form: { password: 'Fresh#Pass2', userId: victim.id }, token: '' });
    assert.deepEqual([reset.body.success, reset.body.message], [true, 'Your password reset successfully.']);
    assert.equal((await s.api('POST', 'api/v1/user/reset', { form: { password: 'Again#Pass3', userId: victim.id }, token: '' })).body.success, false, 'a grant works once');
    assert.equal((await login('Fresh#Pass2')).body.success, true);
    assert.equal((await login('Again#Pass3')).body.success, false);
    assert.equal((await s.api('GET', 'api/v1/user/getProfile', { token: victim.token })).status, 401, 'old sessions end with the old password');

    // A grant that waited too long has lapsed.
    await s.api('POST', 'api/v1/user/forgot', { form: { email }, token: '' });
    const otp2 = s.outbox.sent.filter((m) => m.to === email && m.kind === 'otp').pop().otp;
    assert.equal((await s.api('POST', 'api/v1/user/verify-otp', { form: { otp: otp2, email }, token: '' })).body.success, true);
    s.clock.t += s.config.resetGrantTtlMs + 1;
    assert.equal((await s.api('POST', 'api/v1/user/reset', { form: { password: 'Late#Pass4', userId: victim.id }, token: '' })).body.success, false);
  });

  await t.test('a code allows only a few guesses', async () => {
    s.makeUser('Guessed');
    const email = 'guessed@example.test';
    await s.api('POST', 'api/v1/user/forgot', { form: { email }, token: '' });
    const otp = s.outbox.sent.filter((m) => m.to === email && m.kind === 'otp').pop().otp;
    const wrong = otp === '0000' ? '1111' : '0000';
    for (let i = 0; i < s.config.otpMaxAttempts; i++) await s.api('POST', 'api/v1/user/verify-otp', { form: { otp: wrong, email } });
    assert.equal((await s.api('POST', 'api/v1/user/verify-otp', { form: { otp, email } })).body.success, false);
  });

  await t.test('complete, fetch and edit the profile with a picture on disk served by the server', async () => {
    const me = s.makeUser('Painter', { coins: 0 });
    const done = await s.api('POST', 'api/v1/user/completeProfile', {
      token: me.token, file: { bytes: PNG },
      form: { fullName: 'Pat Painter', userName: 'Painter2', month: 'March', day: '7', year: '1999', country: 'Kenya' },
    });
    assert.equal(done.body.success, true, done.text);
    const d = done.body.data;
    assert.equal(d.userName, 'Painter2');
    assert.match(d.profileImage, /^uploads\/profile\/[0-9a-f]{24}-[0-9a-f]{8}\.png$/);
    assert.equal(d.coins, s.config.welcomeBonus);
    for (const key of ['userId', 'userName', 'country', 'day', 'month', 'year', 'fullName', 'profileImage', 'avatar', 'coins', 'completeProfile', 'selfRefferalCode', 'emojiPurchased', 'badge', 'firstLogin']) {
      assert.ok(key in d, key);
    }
    const picture = await fetch(s.base + d.profileImage);
    assert.equal(picture.status, 200);
    assert.deepEqual(Buffer.from(await picture.arrayBuffer()), PNG);

    const again = await s.api('POST', 'api/v1/user/completeProfile', { token: me.token, form: { fullName: 'Pat', userName: 'Painter2' } });
    assert.equal(again.body.data.coins, s.config.welcomeBonus, 'the welcome bonus is paid once');

    const edited = await s.api('POST', 'api/v1/user/editProfile', { token: me.token, form: { fullName: 'Pat P', userName: 'Painter2', month: 'April', day: '8', year: '1998', country: 'Uganda', avatar: 'avatar3' } });
    assert.equal(edited.body.message, 'Profile updated successfully.');
    assert.deepEqual([edited.body.data.avatar, edited.body.data.profileImage, edited.body.data.month], ['avatar3', '', 'April']);
    // The old file goes after the answer, on its own time.
    await until('the replaced picture to be removed', () => !fs.existsSync(path.join(s.config.uploadsDir, 'profile', path.basename(d.profileImage))));

    s.makeUser('Taken');
    const taken = await s.api('POST', 'api/v1/user/editProfile', { token: me.token, form: { userName: 'taken' } });
    assert.equal(taken.body.success, false);
    const notPicture = await s.api('POST', 'api/v1/user/editProfile', { token: me.token, file: { bytes: Buffer.from('<html>') }, form: {} });
    assert.equal(notPicture.body.success, false);
    const tooBig = await s.api('POST', 'api/v1/user/editProfile', { token: me.token, file: { bytes: Buffer.concat([PNG, Buffer.alloc(s.config.maxUploadBytes)]) }, form: {} });
    assert.equal(tooBig.body.success, false);
    const fetched = await s.api('GET', 'api/v1/user/getProfile', { token: me.token });
    assert.equal(fetched.body.data.fullName, 'Pat P');
  });

  await t.test('a picture is stored only when it decodes within the size every client decodes', async () => {
    const me = s.makeUser('Framer');
    const zlib = require('zlib');
    const cases = [
      ['a PNG', tinyPng(5, 4), true],
      ['an interlaced PNG', tinyPng(9, 7, { interlace: true }), true],
      ['a JPEG', tinyJpeg(6, 6), true],
      ['a PNG at the cap', tinyPng(1024, 1024), true],
      ['only the PNG signature', Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), Buffer.alloc(64, 7)]), false],
      ['a 64x64 PNG inflating to 64 MiB', pngBomb(64 << 20), false],
      ['the same, interlaced', pngBomb(64 << 20, 64, { interlace: 1 }), false],
      ['a PNG whose data stops short', pngOf(64, 64, zlib.deflateSync(Buffer.alloc(64 * 257 - 1))), false],
      ['a PNG over the pixel cap', tinyPng(1025, 1024), false],
      ['a PNG of 2^31 pixels a side', pngOf(0x7fffffff, 0x7fffffff, zlib.deflateSync(Buffer.alloc(10))), false],
      ['a JPEG header alone', tinyJpeg(8, 8).subarray(0, 200), false],
      ['a JPEG over the pixel cap', tinyJpeg(2048, 600), false],
    ];
    for (const [label, bytes, stored] of cases) {
      const files = () => fs.readdirSync(path.join(s.config.uploadsDir, 'profile'));
      const before = new Set(files());
      const res = await s.api('POST', 'api/v1/user/editProfile', { token: me.token, file: { bytes }, form: {} });
      assert.equal(res.body.success, stored, `${label}: ${res.text}`);
      if (!stored) {
        assert.match(res.body.message, /PNG or JPEG/, label);
        // (The picture replaced before is removed in the background meanwhile.)
        assert.deepEqual(files().filter((f) => !before.has(f)), [], `${label}: nothing kept`);
      }
    }
  });

  await t.test('referral code: once, not one\'s own; logout and deletion end the token', async () => {
    const a = s.makeUser('RefA', { coins: 0 });
    const b = s.makeUser('RefB', { coins: 0 });
    const codeA = s.store.userById(a.id).referralCode;
    const own = await s.api('POST', 'api/v1/user/refferal', { token: a.token, form: { refferal: codeA } });
    assert.equal(own.body.success, false);
    const used = await s.api('POST', 'api/v1/user/refferal', { token: b.token, form: { refferal: codeA.toLowerCase() } });
    assert.equal(used.body.success, true);
    assert.equal((await s.api('POST', 'api/v1/user/refferal', { token: b.token, form: { refferal: codeA } })).body.success, false);
    // Paid with the first match the referred account plays for coins, and only once.
    assert.deepEqual([s.store.userById(a.id).coins, s.store.userById(b.id).coins], [0, 0]);
    const other = s.makeUser('RefC', { coins: 100 });
    s.store.adjustCoins(b.id, 100);
    for (const m of ['m1', 'm2']) {
      s.store.holdStakes(m, [b.id, other.id], 50, 'random');
      s.store.settleMatch({ matchId: m, isDraw: true });
    }
    assert.deepEqual([s.store.userById(a.id).coins, s.store.userById(b.id).coins], [s.config.referralBonus, 100 + s.config.referralBonus]);

    const del = await s.api('GET', 'api/v1/user/delete', { token: b.token });
    assert.equal(del.body.success, true);
    assert.equal(s.store.userById(b.id), null);
    assert.equal((await s.api('GET', 'api/v1/user/getProfile', { token: b.token })).status, 401);
  });

  await t.test('version check needs no token and names both versions', async () => {
    const r = await s.api('GET', 'api/v1/user/get-version');
    assert.equal(r.body.success, true);
    assert.deepEqual(r.body.data, { androidVersion: s.config.versions.androidVersion, iosVersion: s.config.versions.iosVersion });
    assert.ok(r.body.message);
    const unknown = await s.api('GET', 'api/v1/user/nothing-here');
    assert.deepEqual([unknown.status, unknown.body.success], [404, false]);
  });
});
