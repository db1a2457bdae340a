// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "infra/DnParallel.h"

// Each item must be counted exactly once, and the number of calls must be 1 when N is below 2, or
// Parts otherwise: N=0 or N=1 with 2 parts gives one call, N=7 with 2 parts gives two.
TEST(ParallelTest, SplitRangeCoversEveryItemOnce) {
  struct TCase {
    qsizetype N;
    int Parts;
  };
  for (const TCase& c : {TCase{0, 2}, TCase{1, 2}, TCase{7, 1}, TCase{7, 2}, TCase{1001, 3}}) {
    // The counters are atomic so parts running at the same time can count without a race.
    std::vector<std::atomic<int>> seen(size_t(c.N));
    std::atomic<int> calls = 0;
    DnSplitRange(c.N, c.Parts, [&](qsizetype from, qsizetype to, int) {
      ++calls;
      for (qsizetype i = from; i < to; ++i) ++seen[size_t(i)];
    });
    for (qsizetype i = 0; i < c.N; ++i) EXPECT_EQ(seen[size_t(i)], 1) << c.N << " item " << i;
    EXPECT_EQ(calls, c.N < 2 ? 1 : c.Parts) << c.N;
  }
}

TEST(ParallelTest, GiveWayLowersTheThreadAndThePartsItStartsOnly) {
  // On Linux, getpriority with PRIO_PROCESS and a thread id reads that one thread's nice value.
  auto nice = [] { return getpriority(PRIO_PROCESS, id_t(gettid())); };
  const int before = nice();
  // From nice 10 on, a further lowering might not show, so the test is skipped.
  if (before >= 10) GTEST_SKIP() << "the tests already run at a background priority";
  int lowered = before;
  std::vector<int> parts(2, before);
  std::thread([&] {
    DnGiveWay();
    lowered = nice();
    DnGiveWay();  // a second call leaves it as it is
    EXPECT_EQ(nice(), lowered);
    // Each part records the nice value of the thread it runs on, so both must equal the lowered
    // value.
    DnSplitRange(10, 2, [&](qsizetype, qsizetype, int i) { parts[size_t(i)] = nice(); });
  }).join();
  EXPECT_GT(lowered, before);
  EXPECT_EQ(parts, std::vector<int>(2, lowered));
  // The thread that started the lowered one keeps its priority, and so do threads it starts.
  EXPECT_EQ(nice(), before);
  int fresh = -100;
  std::thread([&] { fresh = nice(); }).join();
  EXPECT_EQ(fresh, before);
}

TEST(ParallelTest, SplitRangeHalvesAsBefore) {
  // The first part is [0, n/2), so that results appended part by part keep the range's order.
  std::vector<std::pair<qsizetype, qsizetype>> ranges(2);
  // With 11 items and 2 parts, 11/2 = 5 gives [0, 5) and [5, 11).
  DnSplitRange(11, 2, [&](qsizetype from, qsizetype to, int i) { ranges[size_t(i)] = {from, to}; });
  EXPECT_EQ(ranges[0], std::make_pair(qsizetype(0), qsizetype(5)));
  EXPECT_EQ(ranges[1], std::make_pair(qsizetype(5), qsizetype(11)));
}

TEST(ParallelTest, SplitRangeRethrowsAfterAllPartsEnded) {
  std::atomic<int> finished = 0;
  // Part 1 throws, yet part 0 must still finish before the exception comes out, so finished is 1.
  EXPECT_THROW(DnSplitRange(100, 2,
                            [&](qsizetype, qsizetype, int i) {
                              if (i == 1) throw std::runtime_error("part 1");
                              ++finished;
                            }),
               std::runtime_error);
  EXPECT_EQ(finished, 1);
}

TEST(ParallelTest, PipelineHandsBatchesOutInOrder) {
  for (int workers : {1, 2, 3}) {
    TDnOrderedPipeline<QByteArray> pipe(50, workers, 4,
                                        [](size_t b) { return QByteArray::number(qulonglong(b)); });
    QByteArray batch;
    size_t expected = 0;
    while (pipe.Next(&batch)) EXPECT_EQ(batch, QByteArray::number(qulonglong(expected++)));
    EXPECT_EQ(expected, 50u) << workers << " workers";
  }
}

TEST(ParallelTest, PipelineMakesNoMoreThanAheadBeforeTheConsumerTakes) {
  std::atomic<size_t> made = 0;
  TDnOrderedPipeline<int> pipe(100, 2, 3, [&](size_t b) {
    ++made;
    return int(b);
  });
  int first = -1;
  ASSERT_TRUE(pipe.Next(&first));
  EXPECT_EQ(first, 0);
  // Stopping before reading the count keeps workers from making more batches afterwards; the bound
  // is 1 + 3 + 2 = 6.
  pipe.Stop();
  EXPECT_LE(made.load(), 1u + 3u + 2u);  // the one taken, those ahead, one per worker in flight
}

TEST(ParallelTest, PipelineRethrowsAWorkersFailure) {
  TDnOrderedPipeline<int> pipe(10, 1, 2, [](size_t b) {
    if (b == 3) throw std::runtime_error("batch 3");
    return int(b);
  });
  int v = 0;
  // Batches 0 to 2 come out; the fourth Next meets batch 3's exception and rethrows it.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pipe.Next(&v));
  EXPECT_THROW(pipe.Next(&v), std::runtime_error);
}

TEST(ParallelTest, StatefulMakerWithOneWorkerSeesBatchesInOrder) {
  size_t last = 0;
  bool inOrder = true;
  // The maker keeps plain, unguarded state, which holds only because a single worker calls it, and
  // calls it in index order.
  TDnOrderedPipeline<size_t> pipe(200, 1, 8, [&](size_t b) {
    inOrder = inOrder && (b == 0 || b == last + 1);
    last = b;
    return b;
  });
  size_t v = 0;
  while (pipe.Next(&v)) {
  }
  pipe.Stop();
  EXPECT_TRUE(inOrder);
}
