'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startServer } = require('../test-support/rest');

test('shop and notifications', async (t) => {
  const s = await startServer();
  t.after(() => s.close());
  const shop = async (who) => (await s.api('GET', 'api/v1/user/shop-list', { token: who.token })).body;
  const buy = (who, itemId) => s.api('POST', 'api/v1/user/shop-purchase', { token: who.token, form: { itemId } });

  await t.test('the list has three kinds with prices as text and pictures that are served', async () => {
    const me = s.makeUser('Looker');
    const body = await shop(me);
    assert.equal(body.success, true);
    assert.deepEqual(Object.keys(body.data).sort(), ['cardDecks', 'emojis', 'skins']);
    for (const list of Object.values(body.data)) {
      assert.ok(list.length > 0);
      for (const item of list) {
        assert.deepEqual(Object.keys(item).sort(), ['_id', 'cost', 'costType', 'imageUrl', 'isPurchased', 'name', 'type']);
        assert.equal(typeof item.cost, 'string');
        assert.equal(item.isPurchased, false);
      }
    }
    // The deck folder of the fixture holds one real picture; the empty folders fall back to fixed names.
    assert.deepEqual(body.data.cardDecks.map((d) => [d.name, d.imageUrl]), [['Royal', 'uploads/shop/decks/royal.png']]);
    assert.ok(body.data.skins.every((x) => x.imageUrl.startsWith('uploads/shop/themes/')));
    assert.equal((await fetch(s.base + body.data.cardDecks[0].imageUrl)).status, 200);
  });

  await t.test('a purchase takes the coins once; a short balance leaves everything unchanged', async () => {
    const { data } = await shop(s.makeUser('Probe'));
    const emoji = data.emojis[0];
    const cost = Number(emoji.cost);
    const me = s.makeUser('Buyer', { coins: cost + 5 });

    const first = await buy(me, emoji._id);
    assert.equal(first.body.success, true);
    assert.deepEqual(first.body.data, { coins: 5, badge: s.store.badgeFor(5) });
    const twice = await buy(me, emoji._id);
    assert.deepEqual([twice.body.success, twice.body.message], [false, 'You already own this item.']);
    assert.equal(s.store.userById(me.id).coins, 5);

    const dearer = data.emojis[1];
    const short = await buy(me, dearer._id);
    assert.equal(short.body.success, false);
    assert.equal(short.body.message, `You need ${dearer.cost} coins for this item, but you have 5.`);
    assert.equal((await s.api('POST', 'api/v1/user/shop-purchase', { token: me.token, form: { itemId: dearer._id }, lang: 'sw' })).body.message,
      `Unahitaji sarafu ${dearer.cost} kwa bidhaa hii, lakini una 5.`);
    assert.equal(s.store.userById(me.id).coins, 5);
    assert.equal((await buy(me, 'ffffffffffffffffffffffff')).body.success, false);

    const after = await shop(me);
    assert.equal(after.data.emojis.find((e) => e._id === emoji._id).isPurchased, true);
    assert.equal(after.data.emojis.find((e) => e._id === dearer._id).isPurchased, false);
    const profile = await s.api('GET', 'api/v1/user/getProfile', { token: me.token });
    assert.deepEqual(profile.body.data.emojiPurchased, [{ _id: emoji._id, name: emoji.name, imageUrl: emoji.imageUrl }]);
    assert.equal(s.store.ownsEmoji(me.id, emoji._id), true);
    assert.equal(s.store.ownsEmoji(me.id, dearer._id), false);
  });

  await t.test('two purchases racing for the last coins: exactly one succeeds', async () => {
    const { data } = await shop(s.makeUser('Probe2'));
    const [a, b] = data.skins;
    const me = s.makeUser('Racer', { coins: Math.max(Number(a.cost), Number(b.cost)) });
    const answers = await Promise.all([buy(me, a._id), buy(me, b._id), buy(me, a._id)]);
    const wins = answers.filter((r) => r.body.success);
    assert.equal(wins.length, 1, JSON.stringify(answers.map((r) => r.body)));
    const spent = wins[0] === answers[1] ? Number(b.cost) : Number(a.cost);
    assert.equal(s.store.userById(me.id).coins, Math.max(Number(a.cost), Number(b.cost)) - spent);
    assert.ok(s.store.userById(me.id).coins >= 0);
  });

  await t.test('adjustCoins never goes below zero and keeps the badge in step', async () => {
    const me = s.makeUser('Counter', { coins: 100 });
    assert.equal(s.store.adjustCoins(me.id, 900), 1000);
    assert.equal(s.store.userById(me.id).badge, s.store.badgeFor(1000));
    assert.throws(() => s.store.adjustCoins(me.id, -1001), { code: 'INSUFFICIENT_COINS' });
    assert.equal(s.store.userById(me.id).coins, 1000);
    assert.throws(() => s.store.adjustCoins('nobody', 1), { code: 'NO_USER' });
  });

  await t.test('notifications page by ten, newest first, with the total', async () => {
    const me = s.makeUser('Reader');
    for (let i = 0; i < 25; i++) {
      s.clock.t += 1000;
      s.store.addNotification(me.id, { title: `T${i}`, description: `note ${i}`, type: 'admin' });
    }
    const page = async (offset) => (await s.api('POST', 'api/v1/user/notification-list', { token: me.token, form: { offset, limit: 10 } })).body;
    const seen = [];
    for (const [offset, count, next] of [[0, 10, 2], [10, 10, 3], [20, 5, 0]]) {
      const body = await page(offset);
      assert.equal(body.success, true);
      assert.equal(body.data.data.length, count, `offset ${offset}`);
      assert.equal(body.data.paginationData.totalCount, 25);
      assert.equal(body.data.paginationData.nextPage, next);
      seen.push(...body.data.data.map((n) => n.description));
      const n = body.data.data[0];
      assert.deepEqual(Object.keys(n).sort(), ['_id', 'createdAt', 'description', 'title', 'type']);
      assert.ok(!Number.isNaN(Date.parse(n.createdAt)));
    }
    assert.deepEqual(seen, Array.from({ length: 25 }, (_, i) => `note ${24 - i}`));
    assert.deepEqual((await page(30)).data.data, []);
    const defaults = await s.api('POST', 'api/v1/user/notification-list', { token: me.token, form: {} });
    assert.equal(defaults.body.data.data.length, 10);
    for (const offset of ['-1', 'x', '1e3']) {
      assert.equal((await page(offset)).success, false, offset);
    }
    const other = s.makeUser('Nobody');
    const empty = await s.api('POST', 'api/v1/user/notification-list', { token: other.token, form: { offset: 0, limit: 10 } });
    assert.deepEqual([empty.body.data.data, empty.body.data.paginationData.totalCount], [[], 0], 'each player sees only their own');
  });
});
