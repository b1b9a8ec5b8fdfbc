'use strict';
// Push messages to devices, standing in for a phone's push service. A device registers
// once for a device token (POST api/v1/push/register; it may offer the token it already
// holds), sends that token with its logins like any push token, and long-polls
// GET api/v1/push/next with the token in the "x-device-token" header: the poll is
// answered as soon as a message waits, or empty after config.pushPollMs.
//
// Each message is { data: { payload } }, the payload being JSON text: a game request
// ({ roomId, message }) when a friend challenges the player, { admin: true } when an
// administrator notification was added to the player's list.
//
// With config.devEndpoints, POST api/v1/dev/push/admin (loopback callers only) adds an
// administrator notification for one player ("userId") or every player with a device,
// and pushes it. Device tokens are never logged.
const crypto = require('crypto');
const express = require('express');
const { fail, handler, ok, field, text } = require('./rest/common');

const TOKEN_PATTERN = /^[A-Za-z0-9_-]{32,128}$/;
const MAX_QUEUED = 50;
const MAX_DEVICES = 10000;

function createPush({ store, config, bus }) {
  const devices = new Map(); // token -> { queue, waiter }

  function device(token, create = false) {
    if (typeof token !== 'string' || !TOKEN_PATTERN.test(token)) return null;
    let d = devices.get(token);
    if (!d && create) {
      if (devices.size >= MAX_DEVICES) devices.delete(devices.keys().next().value);
      d = { queue: [], waiter: null };
      devices.set(token, d);
    }
    return d || null;
  }

  function deliver(token, data) {
    const d = device(token);
    if (!d) return false;
    d.queue.push({ data });
    if (d.queue.length > MAX_QUEUED) d.queue.shift();
    if (d.waiter) d.waiter();
    return true;
  }

  // The device the player last logged in from, if it polls here.
  function sendToUser(userId, payload) {
    const user = store.userById(userId);
    if (!user || !user.deviceToken) return false;
    return deliver(user.deviceToken, { payload: JSON.stringify(payload) });
  }

  const onGameRequest = ({ fromUserId, toUserId, roomId, coins } = {}) => {
    const from = store.userById(fromUserId);
    const to = store.userById(toUserId);
    if (!from || !to || typeof roomId !== 'string') return;
    sendToUser(toUserId, { roomId, message: text(to.language, 'requestText', { name: from.userName, coins }) });
  };
  bus.on('gameRequest', onGameRequest);

  const router = express.Router();

  router.post('/push/register', handler(async (req) => {
    const offered = field(req, 'deviceToken', { max: 128 });
    const token = offered && TOKEN_PATTERN.test(offered) ? offered : crypto.randomBytes(32).toString('base64url');
    device(token, true);
    return ok(req, 'pushRegistered', { deviceToken: token });
  }));

  router.get('/push/next', (req, res, next) => {
    const d = device(req.get('x-device-token'));
    if (!d) return next(fail('pushUnknownDevice', {}, 404));
    const answer = () => {
      clearTimeout(timer);
      if (d.waiter === answer) d.waiter = null;
      if (res.writableEnded) return;
      const messages = d.queue.splice(0, d.queue.length);
      res.json({ success: true, message: '', data: { messages } });
    };
    // One poll per device: a newer one takes over and the older is answered empty.
    if (d.waiter) d.waiter();
    if (d.queue.length > 0) {
      d.waiter = null;
      const messages = d.queue.splice(0, d.queue.length);
      return res.json({ success: true, message: '', data: { messages } });
    }
    const timer = setTimeout(answer, config.pushPollMs);
    d.waiter = answer;
    req.on('close', () => {
      clearTimeout(timer);
      if (d.waiter === answer) d.waiter = null;
    });
  });

  router.post('/dev/push/admin', handler(async (req) => {
    const loopback = ['127.0.0.1', '::1', '::ffff:127.0.0.1'].includes(req.socket.remoteAddress);
    if (!config.devEndpoints || !loopback) throw fail('notFound', {}, 404);
    const userId = field(req, 'userId', { max: 64 }) || '';
    const title = field(req, 'title', { max: 100 }) || 'Tarquell';
    const description = field(req, 'description', { max: 500 }) || '';
    const users = userId
      ? [store.userById(userId)].filter(Boolean)
      : store.db.prepare("SELECT id FROM users WHERE deviceToken != ''").all();
    if (userId && users.length === 0) throw fail('userNotFound');
    let pushed = 0;
    for (const u of users) {
      store.addNotification(u.id, { title, description, type: 'admin' });
      if (sendToUser(u.id, { admin: true })) pushed++;
    }
    return ok(req, 'pushSent', { notified: users.length, pushed });
  }));

  function close() {
    bus.off('gameRequest', onGameRequest);
    for (const d of devices.values()) if (d.waiter) d.waiter();
    devices.clear();
  }

  return { router, deliver, sendToUser, close };
}

module.exports = { createPush };
