#pragma once
// SPDX-License-Identifier: MIT

#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

/// Memory for large, long-lived blocks: aligned to 2 MiB and marked for transparent huge
/// pages, which spares most of the page faults of filling a catalog of several GB. Throws
/// std::bad_alloc.
void* DnAllocLarge(size_t bytes);
void DnFreeLarge(void* p);
/// While one lives, 2 MiB blocks are prepared ahead on another thread (see DnAllocLarge).
class TDnPrefaultScope {
 public:
  TDnPrefaultScope();
  ~TDnPrefaultScope();
  TDnPrefaultScope(const TDnPrefaultScope&) = delete;
  TDnPrefaultScope& operator=(const TDnPrefaultScope&) = delete;
};

struct TDnLargeFree {
  void operator()(void* p) const { DnFreeLarge(p); }
};

/// An append-only array in 2 MiB blocks: it grows without copying what it holds.
template <typename T>
class TDnBlockArray {
 public:
  static constexpr int kShift = 21 - std::bit_width(sizeof(T) - 1);
  static_assert((sizeof(T) << kShift) == (size_t(2) << 20), "element size must be a power of 2");
  size_t size() const { return FCount; }
  T& operator[](size_t i) { return FBlocks[i >> kShift].get()[i & kMask]; }
  const T& operator[](size_t i) const { return FBlocks[i >> kShift].get()[i & kMask]; }
  T& back() { return (*this)[FCount - 1]; }
  void push_back(const T& v) {
    if ((FCount >> kShift) >= FBlocks.size())
      FBlocks.emplace_back(static_cast<T*>(DnAllocLarge(sizeof(T) << kShift)));
    new (&(*this)[FCount]) T(v);
    ++FCount;
  }

 private:
  static constexpr size_t kMask = (size_t(1) << kShift) - 1;
  std::vector<std::unique_ptr<T, TDnLargeFree>> FBlocks;
  size_t FCount = 0;
};
