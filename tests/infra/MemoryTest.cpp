// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "infra/DnMemory.h"

namespace {

struct TItem {
  uint64_t A;
  uint64_t B;
};

TItem ItemFor(size_t i) { return TItem{i * 2654435761u, ~uint64_t(i)}; }

void ExpectItems(const TDnBlockArray<TItem>& items, size_t count) {
  ASSERT_EQ(items.size(), count);
  for (size_t i = 0; i < count; ++i) {
    if (items[i].A != ItemFor(i).A || items[i].B != ItemFor(i).B) {
      ADD_FAILURE() << "item " << i << " lost";
      return;
    }
  }
}

TEST(MemoryTest, BlockArrayKeepsItsItemsWhileTheFirstBlockGrows) {
  // 2 MiB hold 131072 items of 16 bytes: the counts cross the first block's growth steps and the
  // start of the second and third whole block.
  constexpr size_t kPerBlock = (size_t(2) << 20) / sizeof(TItem);
  for (size_t count : {size_t(0), size_t(1), size_t(256), size_t(257), kPerBlock - 1, kPerBlock,
                       kPerBlock + 1, 2 * kPerBlock + 5}) {
    SCOPED_TRACE(count);
    TDnBlockArray<TItem> items;
    for (size_t i = 0; i < count; ++i) items.push_back(ItemFor(i));
    ExpectItems(items, count);
  }
}

TEST(MemoryTest, BlockArrayAppendsCopiesOfItsOwnItems) {
  // Appending an item of the array itself while the first block grows (and moves).
  TDnBlockArray<TItem> items;
  items.push_back(ItemFor(0));
  for (size_t i = 1; i < 5000; ++i) {
    items.push_back(items[i - 1]);
    items.back().A = ItemFor(i).A;
    items.back().B = ItemFor(i).B;
    ASSERT_EQ(items[i - 1].A, ItemFor(i - 1).A);
  }
  ExpectItems(items, 5000);
  TDnBlockArray<TItem> copies;
  copies.push_back(ItemFor(7));
  for (int i = 0; i < 3000; ++i) copies.push_back(copies[0]);
  for (size_t i = 0; i < copies.size(); ++i) ASSERT_EQ(copies[i].A, ItemFor(7).A) << i;
}

TEST(MemoryTest, BlockArrayTruncateKeepsTheFrontAndGrowsAgain) {
  constexpr size_t kPerBlock = (size_t(2) << 20) / sizeof(TItem);
  struct TCase {
    size_t Count;
    size_t Keep;
  } cases[] = {{100, 40},           {100, 0},           {3 * kPerBlock, kPerBlock + 3},
               {3 * kPerBlock, 10}, {3 * kPerBlock, 0}, {kPerBlock + 1, kPerBlock}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Count << " -> " << c.Keep);
    TDnBlockArray<TItem> items;
    for (size_t i = 0; i < c.Count; ++i) items.push_back(ItemFor(i));
    items.truncate(c.Keep);
    ExpectItems(items, c.Keep);
    for (size_t i = c.Keep; i < c.Keep + kPerBlock + 7; ++i) items.push_back(ItemFor(i));
    ExpectItems(items, c.Keep + kPerBlock + 7);
  }
}

TEST(MemoryTest, LoadsStartingAndEndingAtOnceShareThePrefaultThread) {
  // Two loads at a time (the window and a comparison, say): one may start while the other is
  // still stopping the helper thread.
  auto loads = [] {
    for (int i = 0; i < 300; ++i) {
      const TDnPrefaultScope scope;
      void* p = DnAllocLarge(size_t(2) << 20);
      static_cast<char*>(p)[0] = 1;
      DnFreeLarge(p);
    }
  };
  std::thread other(loads);
  loads();
  other.join();
}

}  // namespace
