/*
 * Implements the system and manual time sources and the per-frame clock that turns source readings
 * into real and game time.
 */
#include "engine/Time.h"

#include <algorithm>

namespace engine {

double SystemTimeSource::MonotonicSeconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::chrono::system_clock::time_point SystemTimeSource::UtcNow() const {
  return std::chrono::system_clock::now();
}

std::chrono::system_clock::time_point ManualTimeSource::UtcNow() const {
  return utcStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                         std::chrono::duration<double>(now_));
}

// Reads the source at once, so it must not be null, and the first Tick measures from here.
Clock::Clock(std::shared_ptr<TimeSource> source) : source_(std::move(source)) {
  lastMonotonic_ = source_->MonotonicSeconds();
}

void Clock::Tick() {
  const double now = source_->MonotonicSeconds();
  realDelta_ = std::max(0.0, now - lastMonotonic_);
  lastMonotonic_ = now;
  realTime_ += realDelta_;
  // The cap comes before the scale: a 2 s hitch at scale 0.5 adds 2 s of real time but 0.125 s of
  // game time.
  gameDelta_ = std::min(realDelta_, kMaxGameDelta) * timeScale_;
  gameTime_ += gameDelta_;
  ++frame_;
}

double Clock::UtcSeconds() const {
  using namespace std::chrono;
  return duration<double>(source_->UtcNow().time_since_epoch()).count();
}

}  // namespace engine
