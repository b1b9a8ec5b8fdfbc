'use strict';
// Stakes in escrow: taken together, paid out once, whatever order the endings come in.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadConfig } = require('../src/config');
const { createStore } = require('../src/store');

function setup() {
  const store = createStore({ file: ':memory:', config: loadConfig(process.env, {}), seed: false });
  const user = (userName, coins) => store.createUser({ loginType: 'email', email: `${userName}@x.test`, userName, coins }).id;
  const total = () => store.db.prepare('SELECT SUM(coins) AS n FROM users').get().n + store.db.prepare('SELECT COALESCE(SUM(amount), 0) AS n FROM stakes').get().n;
  return { store, user, total, coins: (id) => store.userById(id)?.coins };
}

test('a stake is held once, paid once, and never both paid and refunded', () => {
  const { store, user, total, coins } = setup();
  const a = user('ann', 300);
  const b = user('bob', 300);
  const start = total();
  // Each ending, then every other ending tried after it, pays nothing more.
  const endings = {
    won: (m) => store.settleMatch({ matchId: m, winnerId: a, loserId: b }),
    draw: (m) => store.settleMatch({ matchId: m, isDraw: true }),
    refund: (m) => store.refundMatch(m),
  };
  const want = { won: [400, 200], draw: [300, 300], refund: [300, 300] };
  for (const [first, end] of Object.entries(endings)) {
    store.adjustCoins(a, 300 - coins(a));
    store.adjustCoins(b, 300 - coins(b));
    const m = `m-${first}`;
    store.holdStakes(m, [a, b], 100, 'random');
    assert.deepEqual([coins(a), coins(b)], [200, 200], first);
    end(m);
    for (const again of Object.values(endings)) again(m);
    assert.deepEqual([coins(a), coins(b)], want[first], first);
    assert.equal(store.heldStakes(m).length, 0);
    assert.equal(total(), start, `${first}: no coin made or lost`);
  }
});

test('a player who cannot pay leaves both balances as they were', () => {
  const { store, user, coins } = setup();
  const rich = user('rich', 500);
  const poor = user('poor', 40);
  assert.throws(() => store.holdStakes('m1', [rich, poor], 50), (err) => err.code === 'INSUFFICIENT_COINS' && err.userId === poor);
  assert.deepEqual([coins(rich), coins(poor), store.heldStakes('m1').length], [500, 40, 0]);
});

test('an account deleted mid-match does not take its stake out of the winner\'s pot', () => {
  const { store, user, coins } = setup();
  const stays = user('stays', 100);
  const leaves = user('leaves', 100);
  store.holdStakes('m1', [stays, leaves], 50);
  store.db.prepare('DELETE FROM users WHERE id = ?').run(leaves);
  store.settleMatch({ matchId: 'm1', winnerId: stays, loserId: leaves });
  assert.equal(coins(stays), 150);
});
