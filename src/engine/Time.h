#pragma once
// Time for the whole program. Every reading comes from an injectable source, so tests and
// simulations run on a manual clock that they advance by hand.
#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

// Which clock a wait, task or tween runs on.
enum class TimeKind { Game, Real };

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Seconds on a monotonic clock (origin arbitrary).
  virtual double MonotonicSeconds() const = 0;
  // UTC wall-clock time.
  virtual std::chrono::system_clock::time_point UtcNow() const = 0;
};

class SystemTimeSource final : public TimeSource {
 public:
  double MonotonicSeconds() const override;
  std::chrono::system_clock::time_point UtcNow() const override;
};

// A clock that moves only when told to. Wall-clock time moves with it.
class ManualTimeSource final : public TimeSource {
 public:
  explicit ManualTimeSource(std::chrono::system_clock::time_point utcStart =
                                std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)))
      : utcStart_(utcStart) {}
  double MonotonicSeconds() const override { return now_; }
  std::chrono::system_clock::time_point UtcNow() const override;
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0.0;
  std::chrono::system_clock::time_point utcStart_;
};

// Per-frame time. Tick() reads the source once per frame; everything else reads the
// values it computed, so one frame sees one time.
class Clock {
 public:
  explicit Clock(std::shared_ptr<TimeSource> source);

  void Tick();

  double TimeScale() const { return timeScale_; }
  void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }

  double GameTime() const { return gameTime_; }
  double RealTime() const { return realTime_; }
  double DeltaTime() const { return gameDelta_; }
  double UnscaledDeltaTime() const { return realDelta_; }
  std::uint64_t FrameCount() const { return frame_; }
  std::chrono::system_clock::time_point UtcNow() const { return source_->UtcNow(); }
  // Seconds since the Unix epoch, UTC, with fractions.
  double UtcSeconds() const;

  TimeSource& Source() { return *source_; }
  const std::shared_ptr<TimeSource>& SharedSource() const { return source_; }

  // Longest game step one frame may take; the same in every build. A hitch longer than
  // this slows the game for that frame instead of teleporting animations.
  static constexpr double kMaxGameDelta = 0.25;

 private:
  std::shared_ptr<TimeSource> source_;
  double lastMonotonic_ = 0.0;
  double timeScale_ = 1.0;
  double gameTime_ = 0.0;
  double realTime_ = 0.0;
  double gameDelta_ = 0.0;
  double realDelta_ = 0.0;
  std::uint64_t frame_ = 0;
};

}  // namespace engine
