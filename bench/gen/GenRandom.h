#pragma once
// SPDX-License-Identifier: MIT

#include <cstddef>
#include <cstdint>

/// Small seeded generator (splitmix64). The catalog generator draws every random choice from
/// it and never from <random>, whose distributions differ between standard libraries, so a
/// catalog depends only on the arguments. Cheap to copy; one per stream of choices.
class TRandom {
 public:
  explicit TRandom(uint64_t seed) : FState(seed) {}

  /// The next 64 random bits.
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// 0 <= result < \a n, for n > 0. Multiply-shift on 32 bits, the same on every platform.
  uint32_t Below(uint32_t n) { return uint32_t(((Next() >> 32) * uint64_t(n)) >> 32); }
  /// \a lo .. \a hi, both included.
  int Range(int lo, int hi) { return lo + int(Below(uint32_t(hi - lo + 1))); }
  /// True with a chance of \a p in 1000.
  bool Permille(uint32_t p) { return Below(1000) < p; }
  /// 0 <= result < \a n, small values much more often than large ones (roughly logarithmic).
  uint32_t Skewed(uint32_t n) { return Below(Below(n) + 1); }
  /// One entry of \a items, all equally likely.
  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(uint32_t(N))];
  }
  /// An index into \a weights, drawn in proportion to the weights.
  template <size_t N>
  uint32_t Weighted(const int (&weights)[N]) {
    int sum = 0;
    for (int w : weights) sum += w;
    int r = int(Below(uint32_t(sum)));
    for (size_t i = 0; i < N; ++i) {
      if (r < weights[i]) return uint32_t(i);
      r -= weights[i];
    }
    return uint32_t(N - 1);
  }

 private:
  uint64_t FState;
};

/// Seed of an independent stream derived from \a seed and the stream's tag \a salt.
inline uint64_t MixSeed(uint64_t seed, uint64_t salt) {
  TRandom r(seed * 0xD1342543DE82EF95ull + salt);
  return r.Next();
}
