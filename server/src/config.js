'use strict';
// Settings of the stand-in backend, read once from the environment and from the
// client's own configuration asset, so that both sides agree on card ids, points,
// timings and the app version without a second copy of them.
//
// require('./config') yields the settings of this process; loadConfig(env, overrides)
// builds a fresh object (tests pass their own data folder and a cheaper hash cost).
//
// Fields: host, port, dataDir, uploadsDir, outboxFile, shopPicturesDir, houseBots,
// versions { androidVersion, iosVersion }, libraryPath, library (see readLibrary),
// publicBaseUrl, scrypt { N, r, p }, startingCoins, welcomeBonus, referralBonus,
// badgeTiers, sessionTtlMs, otpTtlMs, otpMaxAttempts, otpGuessesPerDay, otpLockoutMs, resetGrantTtlMs, emailTokenTtlMs,
// gameRequestTtlMs, maxUploadBytes, upcomingTournaments, firstTournamentStartMs, identityClientId, identityIssuerBase,
// identityKeyFile, pagesDir, devEndpoints, pushPollMs, workers, redisUrl, settingNotes (what was made of each
// number given in the environment; logged at start).

const fs = require('fs');
const path = require('path');
const { readNumber } = require('./bounds');

const SERVER_ROOT = path.resolve(__dirname, '..');
const REPO_ROOT = path.resolve(SERVER_ROOT, '..');

function num(value, fallback) {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function str(value, fallback) {
  return typeof value === 'string' ? value : fallback;
}

// The asset is edited by other tools while this server evolves: read only what is
// needed, take a default for anything missing or of the wrong type, and keep the raw
// object for readers that want newer fields.
function readLibrary(file) {
  let raw;
  try {
    raw = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (err) {
    throw new Error(`cannot read the game library at ${file}: ${err.message}`);
  }
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) {
    throw new Error(`the game library at ${file} is not a JSON object`);
  }
  const seen = new Set();
  const cards = [];
  for (const c of Array.isArray(raw.cards) ? raw.cards : []) {
    if (!c || typeof c !== 'object') continue;
    if (typeof c.cardId !== 'string' || !/^[dcshDCSH]/.test(c.cardId) || seen.has(c.cardId)) continue;
    seen.add(c.cardId);
    cards.push({
      cardId: c.cardId,
      cardPoints: Math.trunc(num(c.cardPoints, 0)),
      cardvalue: Math.trunc(num(c.cardvalue, 0)),
    });
  }
  if (cards.length === 0) throw new Error(`the game library at ${file} has no usable cards`);
  return {
    raw,
    cards,
    totalCardsInDeck: Math.trunc(num(raw.totalCardsInDeck, cards.length)),
    cardsPerPlayer: Math.trunc(num(raw.cardsPerPlayer, 5)),
    turnTime: num(raw.turnTime, 30),
    warningTimeForTurn: num(raw.warningTimeForTurn, 10),
    cardDistributionTime: num(raw.cardDistributionTime, 0.25),
    maxTurnTimeForAI: num(raw.maxTurnTimeForAI, 5),
    tournamentSpectatorRefreshTime: num(raw.tournamentSpectatorRefreshTime, 10),
    waitingScreenRandomTime: num(raw.waitingScreenRandomTime, 60),
    waitingScreenPlayWithFriendsTime: num(raw.waitingScreenPlayWithFriendsTime, 60),
    AndroidAppVersion: str(raw.AndroidAppVersion, '1.0.0'),
    iOSAppVersion: str(raw.iOSAppVersion, '1.0.0'),
  };
}

function loadConfig(env = process.env, overrides = {}) {
  const libraryPath = path.resolve(env.TARQUELL_GAME_LIBRARY || path.join(REPO_ROOT, 'assets', 'GameLibrary.json'));
  const library = readLibrary(libraryPath);
  const host = env.HOST || '127.0.0.1';
  // What was made of every number given in the environment, logged at start.
  const settingNotes = [];
  const port = readNumber(env, 'PORT', { fallback: 3000, min: 0, max: 65535 }, settingNotes);
  const dataDir = path.resolve(env.TARQUELL_SERVER_DATA || path.join(SERVER_ROOT, 'data'));
  const settings = {
    host,
    port,
    dataDir,
    databaseFile: path.join(dataDir, 'tarquell.sqlite'),
    uploadsDir: path.join(dataDir, 'uploads'),
    outboxFile: path.join(dataDir, 'outbox.log'),
    shopPicturesDir: path.resolve(env.TARQUELL_SHOP_PICTURES || path.join(REPO_ROOT, 'assets', 'pictures', 'shop')),
    houseBots: env.TARQUELL_HOUSE_BOTS === '1',
    versions: {
      androidVersion: env.TARQUELL_ANDROID_VERSION || library.AndroidAppVersion,
      iosVersion: env.TARQUELL_IOS_VERSION || library.iOSAppVersion,
    },
    libraryPath,
    library,
    // Where links in e-mails point; the client itself uses its own base address.
    publicBaseUrl: env.TARQUELL_PUBLIC_URL || `http://${host.includes(':') ? `[${host}]` : host}:${port}/`,
    scrypt: { N: 16384, r: 8, p: 1 },
    startingCoins: 500,
    welcomeBonus: 1000,
    referralBonus: 100,
    // Badge names by coin balance, highest first; the client shows the matching badge.
    badgeTiers: [
      { badge: 'diamond', minCoins: 20000 },
      { badge: 'gold', minCoins: 5000 },
      { badge: 'silver', minCoins: 1000 },
      { badge: 'bronze', minCoins: 0 },
    ],
    // How long a login token lasts (TARQUELL_SESSION_TTL_DAYS, fractions allowed).
    sessionTtlMs: Math.round(readNumber(env, 'TARQUELL_SESSION_TTL_DAYS', { fallback: 30, min: 0, max: 3650, integer: false, minExclusive: true }, settingNotes) * 24 * 60 * 60 * 1000),
    otpTtlMs: 10 * 60 * 1000,
    otpMaxAttempts: 5,
    // Wrong reset codes allowed per e-mail address in a day, whatever the number of codes
    // sent; past that the address is locked out of code checks and new codes.
    otpGuessesPerDay: 10,
    otpLockoutMs: 24 * 60 * 60 * 1000,
    resetGrantTtlMs: 10 * 60 * 1000,
    // Wrong passwords allowed before the waits begin, per account and per source address;
    // each further one locks the key for firstDelayMs, doubled each time up to maxDelayMs.
    loginGuesses: { account: { free: 5 }, address: { free: 20 }, firstDelayMs: 1000, maxDelayMs: 15 * 60 * 1000, forgetMs: 24 * 60 * 60 * 1000 },
    // Verification mails sent to one address in an hour.
    verificationMailsPerHour: 3,
    emailTokenTtlMs: 24 * 60 * 60 * 1000,
    gameRequestTtlMs: 10 * 60 * 1000,
    // Challenges one player may send in a minute.
    challengesPerMinute: 5,
    maxUploadBytes: 2 * 1024 * 1024,
    upcomingTournaments: 3,
    // Tests only: the first upcoming tournament of an empty schedule starts this many ms
    // after it is made instead of on a quarter hour some minutes away.
    firstTournamentStartMs: readNumber(env, 'TARQUELL_FIRST_TOURNAMENT_START_MS', { fallback: null, min: 0, max: 24 * 60 * 60 * 1000 }, settingNotes),
    // The development identity provider issues ID tokens for this client id only, the one
    // the client's configuration names.
    identityClientId: env.TARQUELL_IDENTITY_CLIENT_ID || str(library.raw.googleWebClientId, ''),
    identityIssuerBase: `${env.TARQUELL_PUBLIC_URL || `http://${host.includes(':') ? `[${host}]` : host}:${port}/`}identity/`,
    identityKeyFile: path.join(dataDir, 'identity-key.pem'),
    pagesDir: path.join(SERVER_ROOT, 'pages'),
    // Developer-only endpoints (sending an administrator push) answer only when set.
    devEndpoints: env.TARQUELL_DEV_ENDPOINTS === '1',
    // How long a device's push poll is held open before it is answered empty.
    pushPollMs: readNumber(env, 'TARQUELL_PUSH_POLL_MS', { fallback: 25000, min: 10, max: 120000 }, settingNotes),
    // Worker processes behind the one port (1: a single process, as by default), and the
    // Redis server they share (none: the primary starts one of its own).
    workers: readNumber(env, 'TARQUELL_WORKERS', { fallback: 1, min: 1, max: 64 }, settingNotes),
    redisUrl: env.TARQUELL_REDIS_URL || '',
    settingNotes,
    ...overrides,
  };
  return settings;
}

module.exports = loadConfig();
module.exports.loadConfig = loadConfig;
module.exports.readLibrary = readLibrary;
