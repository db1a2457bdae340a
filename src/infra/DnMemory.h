#pragma once
// SPDX-License-Identifier: MIT

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

/// Memory for large, long-lived blocks: aligned to 2 MiB and marked for transparent huge
/// pages, which spares most of the page faults of filling a catalog of several GB. Throws
/// std::bad_alloc.
void* DnAllocLarge(size_t bytes);
void DnFreeLarge(void* p);
/// Gives the whole pages inside [\a p, \a p + \a bytes) back to the system while the block
/// stays allocated: what they held is gone (they read as zeros when touched again).
void DnReleasePages(void* p, size_t bytes);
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

/// A fixed number of elements, all zero bytes at first, in memory from DnAllocLarge: a large
/// table that is looked up at random then sits on 2 MiB pages, so that its lookups do not also
/// miss the address translation. Empty until Reset.
template <typename T>
class TDnLargeArray {
 public:
  static_assert(std::is_trivially_copyable_v<T>, "elements start as zero bytes");
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  T& operator[](size_t i) { return FData.get()[i]; }
  const T& operator[](size_t i) const { return FData.get()[i]; }
  /// Replaces the elements with \a n zero ones. Throws std::bad_alloc, leaving the old ones.
  void Reset(size_t n) {
    std::unique_ptr<T, TDnLargeFree> data;
    if (n > 0) {
      data.reset(static_cast<T*>(DnAllocLarge(sizeof(T) * n)));
      std::memset(static_cast<void*>(data.get()), 0, sizeof(T) * n);
    }
    FData = std::move(data);
    FSize = n;
  }
  /// Sets every element to zero bytes again.
  void Clear() {
    if (FSize > 0) std::memset(static_cast<void*>(FData.get()), 0, sizeof(T) * FSize);
  }

 private:
  std::unique_ptr<T, TDnLargeFree> FData;
  size_t FSize = 0;
};

/// An append-only array in 2 MiB blocks. The first block starts small and doubles (moving what
/// it holds) until it is a whole block, so that a small array costs little; from the second
/// block on nothing moves any more.
template <typename T>
class TDnBlockArray {
 public:
  static constexpr int kShift = 21 - std::bit_width(sizeof(T) - 1);
  static_assert((sizeof(T) << kShift) == (size_t(2) << 20), "element size must be a power of 2");
  static_assert(std::is_trivially_copyable_v<T>, "the first block is moved by copying bytes");
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  T& operator[](size_t i) { return FBlocks[i >> kShift].get()[i & kMask]; }
  const T& operator[](size_t i) const { return FBlocks[i >> kShift].get()[i & kMask]; }
  T& back() { return (*this)[FCount - 1]; }
  void push_back(const T& v) {
    // \a v may be an element of this array, which growing the first block moves: copied first.
    const T copy = v;
    if (FCount == FCapacity) Grow();
    new (&(*this)[FCount]) T(copy);
    ++FCount;
  }
  /// Keeps the first \a n elements and frees the blocks behind them.
  void truncate(size_t n) {
    if (n >= FCount) return;
    FCount = n;
    const size_t blocks = (n + kMask) >> kShift;
    if (blocks < FBlocks.size() && FCapacity > kMask) {
      FBlocks.resize(std::max<size_t>(blocks, 1));
      FCapacity = FBlocks.size() << kShift;
    }
  }

 private:
  static constexpr size_t kMask = (size_t(1) << kShift) - 1;
  static constexpr size_t kFirst = std::max<size_t>(1, 4096 / sizeof(T));
  void Grow() {
    if (FCapacity > kMask) {  // whole blocks from here on
      FBlocks.emplace_back(static_cast<T*>(DnAllocLarge(sizeof(T) << kShift)));
      FCapacity += kMask + 1;
      return;
    }
    const size_t capacity = FCapacity == 0 ? kFirst : FCapacity * 2;
    std::unique_ptr<T, TDnLargeFree> block(static_cast<T*>(DnAllocLarge(sizeof(T) * capacity)));
    if (FCount > 0)
      std::memcpy(static_cast<void*>(block.get()), FBlocks[0].get(), sizeof(T) * FCount);
    if (FBlocks.empty())
      FBlocks.push_back(std::move(block));
    else
      FBlocks[0] = std::move(block);
    FCapacity = capacity;
  }
  std::vector<std::unique_ptr<T, TDnLargeFree>> FBlocks;
  size_t FCount = 0;
  size_t FCapacity = 0;
};
