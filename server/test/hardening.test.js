'use strict';
// What a hostile caller can try on the REST side: logging in as someone else's guest or
// as a house bot, living on an old or revoked token, bodies the parsers cannot read, and
// guessing reset codes.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startServer } = require('../test-support/rest');
const { loadConfig } = require('../src/config');
const { createStore } = require('../src/store');
const { createQueries } = require('../src/game/queries');
const { Player } = require('../load/client');
const { gameSettings } = require('../src/game/settings');
const { spawnServer } = require('../test-support/child');

const guestForm = (userName) => ({ deviceToken: '', type: 'guest', language: 'en', deviceType: 'android', userName });

test('a guest login is always a new account, and no login reaches a house bot', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const bot = createQueries(s.store).houseBot(1, 50);
  const botCoins = bot.coins;
  s.makeUser('Registered');

  const seen = new Set([bot.id]);
  for (const [wish, plain] of [['Visitor', true], ['visitor', false], ['Visitor', false], ['Registered', false], ['HouseBot1', false]]) {
    const r = await s.api('POST', 'api/v1/user/login', { form: guestForm(wish) });
    assert.equal(r.body.success, true, r.text);
    assert.equal(r.body.data.firstLogin, true, `${wish}: a fresh account`);
    const me = (await s.api('GET', 'api/v1/user/getProfile', { token: r.body.data.token })).body.data;
    assert.ok(!seen.has(me.userId), `${wish}: not an account someone already has`);
    seen.add(me.userId);
    assert.equal(me.loginType, 'guest');
    if (plain) assert.equal(me.userName, wish);
    else assert.match(me.userName, new RegExp(`^${wish}\\d{4,6}$`, 'i'), `${wish}: a name in use gets a suffix`);
  }
  for (const type of ['bot', 'Bot']) {
    const r = await s.api('POST', 'api/v1/user/login', { form: { ...guestForm('HouseBot1'), type } });
    assert.equal(r.body.success, false, type);
  }
  assert.equal(s.store.userById(bot.id).coins, botCoins);
  assert.equal(s.store.db.prepare('SELECT COUNT(*) AS n FROM sessions WHERE userId = ?').get(bot.id).n, 0);
});

test('house bots made as guests by an older version are taken out of the guest logins on open', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-bots-'));
  try {
    const config = loadConfig({ ...process.env, TARQUELL_SERVER_DATA: dir }, { scrypt: { N: 1024, r: 8, p: 1 } });
    const file = path.join(dir, 'tarquell.sqlite');
    let store = createStore({ file, config, seed: false });
    const old = store.createUser({ loginType: 'guest', userName: 'HouseBot2', fullName: 'House bot', coins: 500 });
    const token = store.createSession(old.id);
    store.close();
    store = createStore({ file, config, seed: false });
    assert.equal(store.userById(old.id).loginType, 'bot');
    assert.equal(store.userByToken(token), null);
    assert.equal(createQueries(store).houseBot(2, 50).id, old.id, 'the game server still finds its bot');
    store.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('sessions', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const unknown = await s.api('GET', 'api/v1/user/getProfile', { token: 'no-such-token' });

  await t.test('a token expires after the session lifetime with the same 401 as an unknown one', async () => {
    const { token } = s.makeUser('Ageing');
    s.clock.t += s.config.sessionTtlMs - 1;
    assert.equal((await s.api('GET', 'api/v1/user/getProfile', { token })).status, 200);
    s.clock.t += 1;
    const expired = await s.api('GET', 'api/v1/user/getProfile', { token });
    assert.deepEqual([expired.status, expired.body], [unknown.status, unknown.body]);
    assert.equal(unknown.status, 401);
    s.clock.t -= 10;
    assert.equal((await s.api('GET', 'api/v1/user/getProfile', { token })).status, 401, 'an expired token is gone for good');
  });

  await t.test('the lifetime is a setting of 30 days unless given', () => {
    const day = 24 * 60 * 60 * 1000;
    const cases = [[undefined, 30 * day], ['2', 2 * day], ['0.5', day / 2], ['0', 30 * day], ['soon', 30 * day],
      ['3650', 3650 * day], ['3651', 30 * day], ['1e308', 30 * day], ['Infinity', 30 * day], ['-1', 30 * day]];
    for (const [value, want] of cases) {
      assert.equal(loadConfig({ ...process.env, TARQUELL_SESSION_TTL_DAYS: value }).sessionTtlMs, want, String(value));
    }
  });

  // Opens a game socket with the token and resolves with the 401 error it is sent.
  const cutOff = async (token) => {
    const p = await Player.connect(s.base.replace(/\/$/, ''), `Bearer ${token}`);
    const gone = new Promise((resolve) => p.socket.once('disconnect', resolve));
    return { p, told: p.next('error', (e) => e.status === 401, 3000), gone };
  };

  await t.test('logout everywhere revokes every token of the account and ends its sockets at once', async () => {
    const me = s.makeUser('Everywhere');
    const other = s.store.createSession(me.id);
    const bystander = s.makeUser('Bystander');
    const live = await cutOff(other);
    const single = await s.api('GET', 'api/v1/user/logout-all', { token: me.token });
    assert.equal(single.body.success, true);
    await live.told;
    await live.gone;
    live.p.close();
    for (const token of [me.token, other]) assert.equal((await s.api('GET', 'api/v1/user/getProfile', { token })).status, 401);
    assert.equal((await s.api('GET', 'api/v1/user/getProfile', { token: bystander.token })).status, 200);
  });

  await t.test('account deletion revokes every token and ends its sockets', async () => {
    const me = s.makeUser('Leaving');
    const other = s.store.createSession(me.id);
    const live = await cutOff(other);
    assert.equal((await s.api('GET', 'api/v1/user/delete', { token: me.token })).body.success, true);
    await live.told;
    live.p.close();
    assert.equal((await s.api('GET', 'api/v1/user/getProfile', { token: other })).status, 401);
    assert.equal(s.store.db.prepare('SELECT COUNT(*) AS n FROM sessions WHERE userId = ?').get(me.id).n, 0);
  });
});

test('a body in a character set or encoding the server cannot read is answered 415, plainly', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const cases = [
    ['form in latin1', { 'content-type': 'application/x-www-form-urlencoded; charset=latin1' }, 'type=guest&userName=abc'],
    ['JSON in koi8-r', { 'content-type': 'application/json; charset=koi8-r' }, '{"type":"guest"}'],
    ['unknown content encoding', { 'content-type': 'application/x-www-form-urlencoded', 'content-encoding': 'x-squeeze' }, 'type=guest'],
  ];
  for (const [label, headers, body] of cases) {
    const before = s.logs.length;
    const res = await fetch(`${s.base}api/v1/user/login`, { method: 'POST', headers, body });
    assert.equal(res.status, 415, label);
    const answer = await res.json();
    assert.equal(answer.success, false, label);
    assert.doesNotMatch(answer.message, /Error|charset "|\n\s+at /, label);
    const logged = s.logs.slice(before);
    assert.ok(logged.every((l) => !/\n\s+at /.test(l) && !l.startsWith('error on')), `${label}: no stack logged`);
  }
});

test('reset-code guesses are limited per address over a day, then the address is locked out', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  s.makeUser('Target');
  const email = 'target@example.test';
  const codes = () => s.outbox.sent.filter((m) => m.to === email && m.kind === 'otp');
  const newCode = async () => {
    await s.api('POST', 'api/v1/user/forgot', { form: { email } });
    return codes().pop().otp;
  };
  const guess = (otp) => s.api('POST', 'api/v1/user/verify-otp', { form: { otp, email } });
  const wrongFor = (otp) => (otp === '0000' ? '1111' : '0000');

  // Fresh codes each allow a few guesses; across codes the address runs out for the day.
  let spent = 0;
  let otp = '';
  while (spent < s.config.otpGuessesPerDay) {
    otp = await newCode();
    for (let i = 0; i < s.config.otpMaxAttempts - 1 && spent < s.config.otpGuessesPerDay; i++, spent++) {
      assert.equal((await guess(wrongFor(otp))).body.success, false);
    }
  }
  const locked = await guess(otp);
  assert.equal(locked.body.success, false, 'even the right code is refused while locked');
  assert.match(locked.body.message, /Too many wrong codes/);
  const sentBefore = codes().length;
  assert.equal((await s.api('POST', 'api/v1/user/forgot', { form: { email } })).body.success, true, 'the answer gives nothing away');
  assert.equal(codes().length, sentBefore, 'no new code while locked');

  // An address without an account locks the same way, so the lock tells nothing.
  for (let i = 0; i < s.config.otpGuessesPerDay; i++) await s.api('POST', 'api/v1/user/verify-otp', { form: { otp: '1234', email: 'ghost@example.test' } });
  assert.match((await s.api('POST', 'api/v1/user/verify-otp', { form: { otp: '1234', email: 'ghost@example.test' } })).body.message, /Too many wrong codes/);

  s.clock.t += s.config.otpLockoutMs;
  const fresh = await newCode();
  const ok = await guess(fresh);
  assert.equal(ok.body.success, true, ok.text);
});

test('the data folder: made owner-only and marked; only a folder the server made is tightened', () => {
  const { secureDataDir, MARKER } = require('../src/datadir');
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-dir-'));
  const mode = (p) => fs.statSync(p).mode & 0o777;
  try {
    const cases = [
      ['a new folder', 'new', [], 0o700, false],
      ['an empty folder', 'empty', [], 0o700, false],
      ['a folder the server made', 'made', [MARKER, 'tarquell.sqlite', 'outbox.log'], 0o700, false],
      // The user's folder that happens to hold files of the same names is the user's.
      ['a user\'s folder holding a file of the same name', 'lookalike', ['tarquell.sqlite', 'notes.txt'], 0o755, true],
      ['a shared folder', 'shared', ['notes.txt'], 0o755, true],
    ];
    for (const [label, name, files, want, warned] of cases) {
      const dir = path.join(root, name);
      if (name !== 'new') {
        fs.mkdirSync(dir);
        for (const f of files) fs.writeFileSync(path.join(dir, f), '');
        fs.chmodSync(dir, 0o755);
        for (const f of files) fs.chmodSync(path.join(dir, f), 0o644);
      }
      for (let start = 1; start <= 2; start++) {
        const lines = [];
        secureDataDir(dir, (l) => lines.push(l));
        assert.equal(mode(dir), want, `${label}, start ${start}`);
        assert.equal(lines.some((l) => /open to other users/.test(l)), warned, `${label}, start ${start}`);
        assert.equal(fs.existsSync(path.join(dir, MARKER)), want === 0o700, `${label}: marked only when made here`);
        for (const f of files) assert.equal(mode(path.join(dir, f)), f === 'notes.txt' ? 0o644 : 0o600, `${label}: ${f}`);
      }
    }
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('numbers from the environment are held to their ranges and named at start', async (t) => {
  const library = loadConfig().library;
  const defaults = gameSettings(library, {});
  const cases = [
    // [value, the turn time taken, refused]
    ['1000', 1000, false],
    ['0', 0, false],
    ['2147483647', 2147483647, false],
    ['3000000000', defaults.turnTimeMs, true], // past what a timer can hold: it would fire at once
    ['1.5', defaults.turnTimeMs, true],
    ['-5', defaults.turnTimeMs, true],
    ['1e400', defaults.turnTimeMs, true],
  ];
  for (const [value, want, refused] of cases) {
    const notes = [];
    assert.equal(gameSettings(library, { TARQUELL_TURN_TIME_MS: value }, {}, notes).turnTimeMs, want, value);
    assert.equal(notes.length, 1, value);
    assert.match(notes[0], refused ? /^setting TARQUELL_TURN_TIME_MS="[^"]*" refused: it should be a whole number from 0 to 2147483647; \d+ is used$/ : /^setting TARQUELL_TURN_TIME_MS=\d+$/, value);
  }
  for (const [name, value] of [['PORT', '70000'], ['TARQUELL_PUSH_POLL_MS', '5'], ['TARQUELL_FIRST_TOURNAMENT_START_MS', 'soon']]) {
    const config = loadConfig({ ...process.env, [name]: value });
    assert.ok(config.settingNotes.some((n) => n.startsWith(`setting ${name}=`) && n.includes('refused')), name);
  }

  // The server names them in its first lines.
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-env-'));
  t.after(() => fs.rmSync(dataDir, { recursive: true, force: true }));
  const server = await spawnServer({ dataDir, env: { TARQUELL_SESSION_TTL_DAYS: '1e308', TARQUELL_TURN_TIME_MS: '3000000000', TARQUELL_GRACE_MS: '1500' } });
  t.after(() => server.child.kill('SIGKILL'));
  for (const want of [/^setting TARQUELL_SESSION_TTL_DAYS="1e308" refused: .* 30 is used$/, /^setting TARQUELL_TURN_TIME_MS="3000000000" refused/, /^setting TARQUELL_GRACE_MS=1500$/]) {
    assert.ok(server.lines.some((l) => want.test(l)), `${want}\n${server.lines.join('\n')}`);
  }
});

test('password guesses: a few free, then growing waits per account and per address; the right password works after the wait', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const rules = s.config.loginGuesses;
  s.makeUser('Guarded');
  const login = (password, email = 'guarded@example.test') => s.api('POST', 'api/v1/user/login', { form: { type: 'email', email, password, deviceToken: '', deviceType: 'android', language: 'en' } });
  const message = async (password, email) => (await login(password, email)).body.message;

  // A burst sent at once is counted before any hash is checked: beyond the free ones,
  // every guess is refused without being tried.
  const burst = await Promise.all(Array.from({ length: 40 }, () => message('Wrong#123')));
  assert.equal(burst.filter((m) => /Invalid email or password/.test(m)).length, rules.account.free + 1);
  assert.ok(burst.filter((m) => /Too many wrong passwords/.test(m)).length >= 40 - rules.account.free - 1);
  assert.match(await message('Secret#123'), /Too many wrong passwords/, 'locked: even the right password waits');

  // Each wait is twice the one before: just before it ends the account is still locked.
  let wait = rules.firstDelayMs;
  for (let round = 0; round < 3; round++) {
    s.clock.t += wait - 1;
    assert.match(await message('Wrong#123'), /Too many wrong passwords/, `round ${round}, just before`);
    s.clock.t += 1;
    assert.match(await message('Wrong#123'), /Invalid email or password/, `round ${round}, at the end of the wait`);
    wait *= 2;
  }
  s.clock.t += wait;
  const right = await login('Secret#123');
  assert.equal(right.body.success, true, right.text);
  assert.match(await message('Wrong#123'), /Invalid email or password/, 'the right password cleared the count');

  // Guesses spread over many accounts from one address meet the address's limit.
  s.clock.t += rules.forgetMs + 1;
  const spread = [];
  for (let i = 0; i < rules.address.free + 3; i++) spread.push(await message('Wrong#123', `nobody${i}@example.test`));
  assert.equal(spread.filter((m) => /Invalid email or password/.test(m)).length, rules.address.free + 1);
  assert.match(spread.at(-1), /Too many wrong passwords/);
  assert.ok(s.logs.some((l) => /too many wrong passwords for a source address/.test(l)));
});

test('verification mail goes to one address a few times an hour, however many logins ask', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const email = 'someone.else@example.test';
  const mails = () => s.outbox.sent.filter((m) => m.to === email && m.kind === 'verify').length;
  assert.equal((await s.api('POST', 'api/v1/user/signup', { form: { email, password: 'Secret#123' } })).body.success, true);
  for (let i = 0; i < 20; i++) {
    const res = await s.api('POST', 'api/v1/user/login', { form: { type: 'email', email, password: 'Secret#123', deviceToken: '', deviceType: 'android', language: 'en' } });
    assert.match(res.body.message, /verify your email/);
  }
  assert.equal(mails(), s.config.verificationMailsPerHour);
  s.clock.t += 60 * 60 * 1000;
  await s.api('POST', 'api/v1/user/login', { form: { type: 'email', email, password: 'Secret#123', deviceToken: '', deviceType: 'android', language: 'en' } });
  assert.equal(mails(), s.config.verificationMailsPerHour + 1, 'a new hour, a new mail');
  // The last link sent still verifies the account.
  const link = s.outbox.sent.filter((m) => m.to === email && m.kind === 'verify').pop().link;
  assert.equal((await fetch(link.replace(/^https?:\/\/[^/]+\//, s.base))).status, 200);
});

test('user names are unique by their look-alike skeleton', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  s.makeUser('Amani');
  const me = s.makeUser('Painter');
  const rename = async (userName) => (await s.api('POST', 'api/v1/user/editProfile', { token: me.token, form: { userName } })).body;
  const cases = [
    ['\u0410mani', false], // Cyrillic capital A
    ['\uff21\uff2d\uff21\uff2e\uff29', false], // full-width
    ['AMANI', false],
    ['Am\u00e1ni', false], // an accent only
    ['\u0430m\u0430ni', false], // Cyrillic small a, twice
    ['Amana', true],
    ['\u674e\u5c0f\u9f8d', true], // a name the map leaves as it is
  ];
  for (const [name, free] of cases) {
    const answer = await rename(name);
    assert.equal(answer.success, free, `${JSON.stringify(name)}: ${answer.message}`);
    if (!free) assert.match(answer.message, /taken/i, name);
  }
  // A guest who asks for a look-alike gets a number, as for the name itself.
  const guest = await s.api('POST', 'api/v1/user/login', { form: guestForm('\u0410mani') });
  const profile = await s.api('GET', 'api/v1/user/getProfile', { token: guest.body.data.token });
  assert.equal((await s.api('POST', 'api/v1/user/login', { form: guestForm('\u0410mani') })).body.success, true);
  assert.ok(profile.body.data.userName.startsWith('\u0410mani'));
  // A search finds the player whatever look-alike it is typed in.
  const found = await s.api('POST', 'api/v1/friend/leaderBoard', { token: me.token, form: { status: 'all', search: '\u0410MAN' } });
  assert.ok(found.body.data.some((u) => u.userName === 'Amani'), found.text);
});

test('names stored under their lower case by an older version are keyed by skeleton at open', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tq-names-'));
  try {
    const file = path.join(dir, 'db.sqlite');
    const config = loadConfig({ ...process.env, TARQUELL_SERVER_DATA: dir });
    const old = createStore({ file, config, seed: false });
    const a = old.createUser({ loginType: 'email', email: 'a@x.test', userName: 'Amani' });
    const b = old.createUser({ loginType: 'email', email: 'b@x.test', userName: 'Bar' });
    // As an older version left them: the lower-cased names, one of them a look-alike.
    old.db.prepare('UPDATE users SET userName = ?, userNameKey = ? WHERE id = ?').run('\u0410mani', '\u0430mani', a.id);
    old.db.prepare("DELETE FROM meta WHERE key = 'nameKeys'").run();
    old.close();
    const store = createStore({ file, config, seed: false });
    assert.equal(store.userById(a.id).userNameKey, 'amani');
    assert.equal(store.userByName('Amani').id, a.id);
    assert.equal(store.userById(b.id).userNameKey, 'bar');
    store.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
