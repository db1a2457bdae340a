#pragma once
// SPDX-License-Identifier: MIT
// The program's two ways of using a second core: a range split into parts that run at once, and
// an ordered, bounded pipeline whose batches are made by worker threads and taken in order.

#include <QtGlobal>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

/// Lowers the priority of the calling thread for the rest of its life, and with it that of the
/// threads it starts from then on (DnSplitRange's parts): for work behind the window, which
/// then takes the cores only while the UI thread does not need them. Does nothing where the
/// system refuses.
void DnGiveWay();

/// How many parts DnSplitRange should use for \a n items: two from \a minParallel items on,
/// else one (the work of starting a thread outweighs a small range).
inline int DnPartsFor(qsizetype n, qsizetype minParallel) { return n >= minParallel ? 2 : 1; }

/// Calls \a part(from, to, index) for [0, \a n) cut into \a parts consecutive ranges of about
/// the same size: the first on the calling thread, each other one on a thread of its own. Waits
/// for all of them, then rethrows the exception of the lowest part that failed. A thread that
/// cannot be started throws std::system_error before any part runs.
template <typename F>
void DnSplitRange(qsizetype n, int parts, F&& part) {
  if (parts <= 1 || n < 2) {
    part(qsizetype(0), n, 0);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
  std::vector<std::thread> threads;
  threads.reserve(size_t(parts - 1));
  auto bound = [&](int i) { return qsizetype(qint64(n) * i / parts); };
  struct TJoin {
    std::vector<std::thread>& Threads;
    ~TJoin() {
      for (std::thread& t : Threads) t.join();
    }
  } join{threads};
  for (int i = parts - 1; i >= 1; --i)
    threads.emplace_back([&, i] {
      try {
        part(bound(i), bound(i + 1), i);
      } catch (...) {
        errors[size_t(i)] = std::current_exception();
      }
    });
  try {
    part(qsizetype(0), bound(1), 0);
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& t : threads) t.join();
  threads.clear();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

/// Batches 0 … count-1 made by worker threads and handed to one consumer in their order. At
/// most \a ahead batches are made ahead of the consumer, so memory stays bounded whatever the
/// count. With one worker the batches are made strictly in order, so \a make may keep state
/// from one batch to the next. \a make must not touch what the consumer touches.
template <typename T>
class TDnOrderedPipeline {
 public:
  /// Starts \a workers threads (one for a single batch). Throws std::system_error when a thread
  /// cannot be started; the ones already started are stopped.
  TDnOrderedPipeline(size_t count, int workers, size_t ahead, std::function<T(size_t)> make)
      : FCount(count), FAhead(ahead < 1 ? 1 : ahead), FMake(std::move(make)) {
    const int n = count > 1 ? workers : 1;
    try {
      for (int i = 0; i < n; ++i) FThreads.emplace_back([this] { Work(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~TDnOrderedPipeline() { Stop(); }
  TDnOrderedPipeline(const TDnOrderedPipeline&) = delete;
  TDnOrderedPipeline& operator=(const TDnOrderedPipeline&) = delete;

  /// Waits for the next batch in order and moves it to *\a out. False after the last batch, or
  /// after Stop. Once a worker has failed, rethrows its exception instead.
  bool Next(T* out) {
    std::unique_lock<std::mutex> lock(FMutex);
    if (FTaken >= FCount) return false;
    FChanged.wait(lock, [&] { return FStop || FReady.count(FTaken) > 0 || FError; });
    auto it = FReady.find(FTaken);
    if (it == FReady.end()) {
      if (FError) std::rethrow_exception(FError);
      return false;
    }
    *out = std::move(it->second);
    FReady.erase(it);
    ++FTaken;
    lock.unlock();
    FChanged.notify_all();
    return true;
  }
  /// Ends the workers after the batches they are making; waits for them. Idempotent.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
    }
    FChanged.notify_all();
    for (std::thread& t : FThreads)
      if (t.joinable()) t.join();
  }

 private:
  void Work() {
    try {
      for (;;) {
        size_t b;
        {
          std::unique_lock<std::mutex> lock(FMutex);
          FChanged.wait(lock, [&] { return FStop || FNext < FTaken + FAhead; });
          if (FStop || FError || FNext >= FCount) return;
          b = FNext++;
        }
        T batch = FMake(b);
        {
          std::lock_guard<std::mutex> lock(FMutex);
          FReady.emplace(b, std::move(batch));
        }
        FChanged.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(FMutex);
        if (!FError) FError = std::current_exception();
      }
      FChanged.notify_all();
    }
  }

  const size_t FCount;
  const size_t FAhead;
  std::function<T(size_t)> FMake;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::map<size_t, T> FReady;  // made, not yet taken
  size_t FNext = 0;            // the next batch to make
  size_t FTaken = 0;           // batches handed to the consumer
  bool FStop = false;
  std::exception_ptr FError;
  std::vector<std::thread> FThreads;  // last: started once everything else exists
};
