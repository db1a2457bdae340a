// SPDX-License-Identifier: MIT
// The window's job runner: one job at a time on its own thread, completion on the thread that
// owns the runner, progress thinned out to the latest value, cancel and shutdown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "infra/DnError.h"
#include "logic/DnJobRunner.h"

namespace {

/// Runs the event loop until \a done holds; false when it still does not after 20 s.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

/// Waits on the worker until \a flag is set.
void Await(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(JobRunnerTest, WorkRunsOnTheWorkerAndEndsOnTheOwnersThread) {
  TDnJobRunner runner;
  std::atomic<bool> release{false};
  std::thread::id workThread;
  QThread* doneThread = nullptr;
  bool runningInDone = true;
  int ended = 0;
  TDnJobEnd end;
  ASSERT_TRUE(runner.Start(
      [&](const TDnJobControl&) {
        workThread = std::this_thread::get_id();
        Await(release);
      },
      {},
      [&](const TDnJobEnd& e) {
        doneThread = QThread::currentThread();
        runningInDone = runner.IsRunning();
        end = e;
        ++ended;
      }));
  EXPECT_TRUE(runner.IsRunning());
  // One job at a time.
  EXPECT_FALSE(runner.Start([](const TDnJobControl&) {}, {}, [&](const TDnJobEnd&) { ++ended; }));
  release = true;
  ASSERT_TRUE(WaitFor([&] { return ended > 0; }));
  EXPECT_EQ(ended, 1);
  EXPECT_NE(workThread, std::this_thread::get_id());
  EXPECT_EQ(doneThread, QThread::currentThread());
  EXPECT_FALSE(runningInDone);  // a completion may start the next job
  EXPECT_FALSE(end.Cancelled);
  EXPECT_EQ(end.Error, QString());
  EXPECT_FALSE(runner.IsRunning());

  // The next job runs on the same worker.
  std::thread::id second;
  ASSERT_TRUE(runner.Start([&](const TDnJobControl&) { second = std::this_thread::get_id(); }, {},
                           [&](const TDnJobEnd&) { ++ended; }));
  ASSERT_TRUE(WaitFor([&] { return ended == 2; }));
  EXPECT_EQ(second, workThread);
}

TEST(JobRunnerTest, ProgressReachesTheOwnerAsTheLatestValueAtMostTwentyTimesASecond) {
  TDnJobRunner runner;
  std::atomic<bool> reported{false}, next{false}, seenLast{false};
  std::vector<std::pair<int, QString>> delivered;
  std::vector<qint64> at;
  QElapsedTimer clock;
  clock.start();
  bool ended = false;
  ASSERT_TRUE(runner.Start(
      [&](const TDnJobControl& job) {
        for (int i = 1; i <= 1000; ++i) job.Report(i / 10, QString::number(i));
        reported = true;
        Await(next);
        job.Report(100, QStringLiteral("zuletzt"));
        Await(seenLast);  // a value reported last is delivered, not lost
      },
      [&](int percent, const QString& text) {
        delivered.push_back({percent, text});
        at.push_back(clock.elapsed());
        if (text == QStringLiteral("zuletzt")) seenLast = true;
      },
      [&](const TDnJobEnd&) { ended = true; }));
  // A thousand reports while this thread does not look come as one delivery of the latest.
  Await(reported);
  ASSERT_TRUE(WaitFor([&] { return !delivered.empty(); }));
  using TDelivered = std::vector<std::pair<int, QString>>;
  EXPECT_EQ(delivered, (TDelivered{{100, QStringLiteral("1000")}}));
  next = true;
  ASSERT_TRUE(WaitFor([&] { return ended; }));
  EXPECT_EQ(delivered,
            (TDelivered{{100, QStringLiteral("1000")}, {100, QStringLiteral("zuletzt")}}));
  // The second one waited for its turn: at most kProgressPerSecond deliveries a second.
  ASSERT_EQ(at.size(), 2u);
  EXPECT_GE(at[1] - at[0], 1000 / TDnJobRunner::kProgressPerSecond - 5);
}

TEST(JobRunnerTest, CancelReachesTheWorkStopsProgressAndTellsTheCompletion) {
  TDnJobRunner runner;
  std::atomic<bool> started{false};
  std::atomic<int> reportsAfterCancel{0};
  int delivered = 0;
  bool ended = false;
  TDnJobEnd end;
  ASSERT_TRUE(runner.Start(
      [&](const TDnJobControl& job) {
        started = true;
        while (!job.Cancelled()) job.Report(1, QStringLiteral("läuft"));
        EXPECT_TRUE(job.CancelFlag().load());
        for (int i = 0; i < 100; ++i, ++reportsAfterCancel)
          job.Report(2, QStringLiteral("zu spät"));
      },
      [&](int, const QString& text) {
        ++delivered;
        EXPECT_EQ(text, QStringLiteral("läuft"));
      },
      [&](const TDnJobEnd& e) {
        end = e;
        ended = true;
      }));
  Await(started);
  ASSERT_TRUE(WaitFor([&] { return delivered > 0; }));
  EXPECT_FALSE(runner.IsCancelled());
  runner.Cancel();
  EXPECT_TRUE(runner.IsCancelled());
  const int before = delivered;
  ASSERT_TRUE(WaitFor([&] { return ended; }));
  EXPECT_EQ(reportsAfterCancel, 100);
  EXPECT_EQ(delivered, before);
  EXPECT_TRUE(end.Cancelled);
  EXPECT_EQ(end.Error, QString());

  // The next job starts uncancelled.
  bool cancelledSeen = true;
  ended = false;
  ASSERT_TRUE(runner.Start([&](const TDnJobControl& job) { cancelledSeen = job.Cancelled(); }, {},
                           [&](const TDnJobEnd& e) {
                             end = e;
                             ended = true;
                           }));
  ASSERT_TRUE(WaitFor([&] { return ended; }));
  EXPECT_FALSE(cancelledSeen);
  EXPECT_FALSE(end.Cancelled);
}

TEST(JobRunnerTest, AnExceptionFromTheWorkBecomesTheCompletionsError) {
  TDnJobRunner runner;
  const struct {
    const char* Name;
    std::function<void()> Fail;
    QString Expected;
  } cases[] = {
      {"file error", [] { throw TDnError(QStringLiteral("Die Datei ist kaputt.")); },
       QStringLiteral("Die Datei ist kaputt.")},
      {"out of memory", [] { throw std::bad_alloc(); },
       QStringLiteral("Nicht genug Arbeitsspeicher.")},
      {"not an exception", [] { throw 42; }, QStringLiteral("Unbekannter Fehler.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool ended = false;
    TDnJobEnd end;
    ASSERT_TRUE(runner.Start([&](const TDnJobControl&) { c.Fail(); }, {},
                             [&](const TDnJobEnd& e) {
                               end = e;
                               ended = true;
                             }));
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_EQ(end.Error, c.Expected);
    EXPECT_FALSE(end.Cancelled);
  }
}

TEST(JobRunnerTest, DestroyingTheRunnerCancelsWaitsAndDeliversNothing) {
  auto runner = std::make_unique<TDnJobRunner>();
  std::atomic<bool> started{false}, stopped{false};
  auto held = std::make_shared<int>(7);  // what the completion holds goes with the runner
  std::weak_ptr<int> watch = held;
  bool ended = false;
  int delivered = 0;
  ASSERT_TRUE(runner->Start(
      [&](const TDnJobControl& job) {
        job.Report(10, QStringLiteral("x"));
        started = true;
        while (!job.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
      },
      [&](int, const QString&) { ++delivered; },
      [&ended, held = std::move(held)](const TDnJobEnd&) { ended = *held == 7; }));
  Await(started);
  runner.reset();  // returns once the worker has ended
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(watch.expired());
  QCoreApplication::processEvents();
  QThread::msleep(100);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ended);
  EXPECT_EQ(delivered, 0);
}

}  // namespace
