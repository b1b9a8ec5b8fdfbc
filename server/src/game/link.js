'use strict';
// What the game server's workers share through Redis: the Socket.IO Redis adapter (each
// room's events published once, on a channel of its own that only the workers holding a
// socket of that room listen to), a channel per worker for the messages one worker sends
// another (a player's events to the worker holding his game, a player handed over), one
// for all workers, and the keys of the random queues, of player presence and of which
// worker holds whose game.
//
//   const link = await createLink({ url, prefix, workerId })
//   link.adapter                      for new Server({ adapter })
//   link.listen(fn)                   fn(message) for every message to this worker
//   link.send(workerId, message)      one worker; link.broadcast(message) every other
//   link.holder(userId) / claimHolder(userId) / setHolder(userId, workerId)
//   link.nextSeq(userId)              numbers the account's connections
//   link.setPresence(userId, seq, tag) / clearPresence(userId, tag)
//   link.pairOrWait(stake, userId, excluded) -> { partner, holder } | null (queued)
//   link.leaveQueue(stake, userId) -> whether he was still queued; link.requeue(stake, userId)
//   link.subscribed(room)             resolves once this worker hears the room's channel
//   link.close()
//
// Every message is published on one connection and heard on one, so the messages one
// worker sends another (room events included) arrive in the order they were sent.
const { createClient } = require('redis');
const { createShardedAdapter } = require('@socket.io/redis-adapter');

// Takes the first queued player who is online and not excluded (blocked either way),
// or else queues the caller at the end; one step, so that two workers never both queue
// two players who could have been paired.
const PAIR_OR_WAIT = `
local me = ARGV[1]
local pfx = ARGV[2]
local skip = {}
for i = 3, #ARGV do skip[ARGV[i]] = true end
local queued = redis.call('LRANGE', KEYS[1], 0, -1)
for _, u in ipairs(queued) do
  if u ~= me and not skip[u] and redis.call('EXISTS', pfx .. 'presence:' .. u) == 1 then
    redis.call('LREM', KEYS[1], 1, u)
    redis.call('LREM', KEYS[1], 0, me)
    return { u, redis.call('GET', pfx .. 'holder:' .. u) or '' }
  end
end
redis.call('LREM', KEYS[1], 0, me)
redis.call('RPUSH', KEYS[1], me)
return {}
`;

const CLAIM_HOLDER = `
local h = redis.call('GET', KEYS[1])
if h then return h end
redis.call('SET', KEYS[1], ARGV[1])
return ARGV[1]
`;

// Presence names the newest connection: a value "seq:worker:socket" replaces one of a
// lower sequence number only.
const SET_PRESENCE = `
local cur = redis.call('GET', KEYS[1])
if cur and tonumber(string.match(cur, '^(%d+):')) > tonumber(ARGV[1]) then return 0 end
redis.call('SET', KEYS[1], ARGV[2])
return 1
`;

const CLEAR_IF = `
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
`;

async function createLink({ url, prefix = 'tarquell', workerId }) {
  const pfx = `${prefix}:`;
  const cmd = createClient({ url });
  const pub = cmd.duplicate();
  const sub = cmd.duplicate();
  for (const c of [cmd, pub, sub]) c.on('error', () => {});
  await Promise.all([cmd.connect(), pub.connect(), sub.connect()]);
  const self = String(workerId);
  let onMessage = () => {};
  const receive = (raw) => {
    let msg;
    try {
      msg = JSON.parse(raw);
    } catch {
      return;
    }
    if (msg && msg.from !== self) onMessage(msg);
  };
  await sub.subscribe(`${pfx}w:${self}`, receive);
  await sub.subscribe(`${pfx}all`, receive);
  const channelPrefix = `${pfx}io`;
  const adapter = createShardedAdapter(pub, sub, { channelPrefix, subscriptionMode: 'dynamic' });
  const noop = () => {};

  return {
    workerId: self,
    prefix: pfx,
    adapter,
    listen(fn) {
      onMessage = fn;
    },
    send(to, message) {
      const body = { ...message, from: self };
      if (String(to) === self) {
        // Sent to itself: taken after the current work, as a message from outside would be.
        setImmediate(() => onMessage({ ...body, from: '' }));
        return;
      }
      pub.publish(`${pfx}w:${to}`, JSON.stringify(body)).catch(noop);
    },
    broadcast(message) {
      pub.publish(`${pfx}all`, JSON.stringify({ ...message, from: self })).catch(noop);
    },
    holder: (userId) => cmd.get(`${pfx}holder:${userId}`),
    claimHolder: (userId) => cmd.eval(CLAIM_HOLDER, { keys: [`${pfx}holder:${userId}`], arguments: [self] }),
    setHolder: (userId, to) => cmd.set(`${pfx}holder:${userId}`, String(to)).catch(noop),
    // Connections of one account are numbered in the order Redis saw them: the highest is
    // the one served, wherever the others are.
    nextSeq: (userId) => cmd.incr(`${pfx}seq:${userId}`),
    setPresence: (userId, seq, tag) => cmd.eval(SET_PRESENCE, { keys: [`${pfx}presence:${userId}`], arguments: [String(seq), tag] }),
    clearPresence: (userId, tag) => cmd.eval(CLEAR_IF, { keys: [`${pfx}presence:${userId}`], arguments: [tag] }).catch(noop),
    async pairOrWait(stake, userId, excluded = []) {
      const r = await cmd.eval(PAIR_OR_WAIT, { keys: [`${pfx}queue:${stake}`], arguments: [userId, pfx, ...excluded] });
      return Array.isArray(r) && r.length === 2 ? { partner: r[0], holder: r[1] } : null;
    },
    leaveQueue: async (stake, userId) => (await cmd.lRem(`${pfx}queue:${stake}`, 0, userId)) > 0,
    // A seat taken for a pairing that did not happen goes back to the front.
    requeue: (stake, userId) => cmd.lPush(`${pfx}queue:${stake}`, userId).catch(noop),
    // The adapter subscribes to a room's channel when a first local socket joins it; a
    // subscription of the same channel queued after that one resolves once both hold.
    subscribed: (room) => sub.sSubscribe(`${channelPrefix}#/#${room}#`, noop).catch(noop),
    // Everything under the prefix, for a cluster that starts anew.
    async clear() {
      for await (const key of cmd.scanIterator({ MATCH: `${pfx}*`, COUNT: 500 })) await cmd.del(key);
    },
    async close() {
      await Promise.allSettled([cmd.quit(), pub.quit(), sub.quit()]);
    },
  };
}

module.exports = { createLink };
