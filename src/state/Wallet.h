#pragma once
// The player's coins as the backend last reported them, and the stake of the online match
// in progress. Screens observe it instead of keeping coins of their own: every answer that
// carries a balance (the profile, a purchase, a tournament registration, the game
// server's "coinsUpdate" and a tournament's result) is reported here once, and the Home
// counter, the shop, the stake selection and the match result follow.
//
// A plain object with no global state of its own: each client's app context owns one.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class CoinReason { profile, purchase, match, tournament };

struct CoinMovement {
  int before = 0;
  int after = 0;
  CoinReason reason = CoinReason::profile;
  int Delta() const { return after - before; }
};

class Wallet {
 public:
  using Listener = std::function<void(const Wallet&)>;

  // Removes its listener when it goes; movable, so a screen can keep it as a member.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();
    void Reset();

   private:
    friend class Wallet;
    Subscription(Wallet* wallet, std::size_t id) : wallet_(wallet), id_(id) {}
    Wallet* wallet_ = nullptr;
    std::size_t id_ = 0;
  };

  Wallet() = default;
  Wallet(const Wallet&) = delete;
  Wallet& operator=(const Wallet&) = delete;
  ~Wallet();

  // False until the first balance arrives (and again after Clear).
  bool Known() const { return known_; }
  int Balance() const { return balance_; }
  // The last change of a known balance; none for the first report.
  const std::optional<CoinMovement>& LastMovement() const { return last_; }

  // A balance from the backend. A value no balance can have (below zero) is ignored, as
  // an answer that carries none. Listeners hear of every change, and of the first report.
  void Report(int balance, CoinReason reason);

  // The coins staked on the online match being played (0 for none or a tournament).
  int Stake() const { return stake_; }
  void SetStake(int coins);

  // Continuous play for coins: matches less than kSessionGapSeconds apart are one
  // session. After each full hour of it a reminder is due once, with the time played and
  // the net result since the session's first stake. Times are seconds on any one clock.
  static constexpr double kSessionGapSeconds = 10 * 60;
  static constexpr double kReminderEverySeconds = 60 * 60;
  struct Reminder {
    int minutes = 0;
    int net = 0;
  };
  void CoinsMatchStarted(double now);
  void CoinsMatchEnded(double now);
  std::optional<Reminder> ReminderDue();

  // Signed out: nothing is known any more.
  void Clear();

  // The listener is called at once when a balance is known, then on every change.
  [[nodiscard]] Subscription Observe(Listener listener);

 private:
  void Notify();
  void Forget(std::size_t id);

  bool known_ = false;
  int balance_ = 0;
  int stake_ = 0;
  std::optional<CoinMovement> last_;
  struct Session {
    double start = 0;
    double lastEnd = 0;
    int opening = 0;
    int reminded = 0;
    bool playing = false;
  };
  std::optional<Session> session_;
  std::size_t nextId_ = 1;
  std::vector<std::pair<std::size_t, Listener>> listeners_;
  std::vector<Subscription*> subscriptions_;
};

