#pragma once
// The program's one source of randomness, seedable so that a simulation repeats exactly.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x7a3c9e51u) : gen_(seed) {}
  void Seed(std::uint64_t seed) { gen_.seed(seed); }
  // Whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
  }
  // Real number in [0, 1).
  double Unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(gen_); }
  std::mt19937_64& Generator() { return gen_; }

 private:
  std::mt19937_64 gen_;
};

// Shared instance used by game code.
Random& Rng();

}  // namespace engine
