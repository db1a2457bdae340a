// SPDX-License-Identifier: MIT
#include "infra/DnMemory.h"

#include <sys/mman.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr size_t kHuge = size_t(2) << 20;

void* AllocHugeAligned(size_t rounded) {
  void* p = std::aligned_alloc(kHuge, rounded);
  if (!p) throw std::bad_alloc();
  madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

/// Hands out 2 MiB blocks whose pages another thread has already faulted in. Filling a
/// catalog touches hundreds of MB of fresh memory, and the kernel zeroes every page on first
/// touch: done ahead on the second core, that work leaves the reading thread.
class TPrefaulter {
 public:
  static TPrefaulter& Instance() {
    static TPrefaulter p;
    return p;
  }
  // Start and Stop run one at a time (FLife): a load that starts while the last one is still
  // stopping the thread waits for that, instead of replacing a thread not yet joined.
  void Start() {
    std::lock_guard<std::mutex> life(FLife);
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (FUsers++ > 0) return;
      FStop = false;
    }
    FThread = std::thread([this] { Run(); });
  }
  void Stop() {
    std::lock_guard<std::mutex> life(FLife);
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (--FUsers > 0) return;
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
    std::lock_guard<std::mutex> lock(FMutex);
    for (void* p : FReady) std::free(p);
    FReady.clear();
  }
  /// A ready block, or null when none is waiting (the caller then allocates itself).
  void* Take() {
    std::unique_lock<std::mutex> lock(FMutex);
    if (FUsers == 0 || FReady.empty()) return nullptr;
    void* p = FReady.back();
    FReady.pop_back();
    lock.unlock();
    FWake.notify_one();
    return p;
  }

 private:
  static constexpr size_t kAhead = 16;  // 32 MiB kept ready
  void Run() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(FMutex);
        FWake.wait(lock, [this] { return FStop || FReady.size() < kAhead; });
        if (FStop) return;
      }
      void* p = nullptr;
      try {
        p = AllocHugeAligned(kHuge);
      } catch (const std::bad_alloc&) {
        return;  // the readers allocate for themselves and report the shortage
      }
      volatile char* c = static_cast<char*>(p);
      for (size_t i = 0; i < kHuge; i += 4096) c[i] = 0;
      std::lock_guard<std::mutex> lock(FMutex);
      FReady.push_back(p);
    }
  }
  std::mutex FLife;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::vector<void*> FReady;
  std::thread FThread;
  int FUsers = 0;
  bool FStop = false;
};

}  // namespace

TDnPrefaultScope::TDnPrefaultScope() { TPrefaulter::Instance().Start(); }
TDnPrefaultScope::~TDnPrefaultScope() { TPrefaulter::Instance().Stop(); }

void* DnAllocLarge(size_t bytes) {
  if (bytes < kHuge) {
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
  }
  if (bytes == kHuge)
    if (void* p = TPrefaulter::Instance().Take()) return p;
  return AllocHugeAligned((bytes + kHuge - 1) & ~(kHuge - 1));
}

void DnFreeLarge(void* p) { std::free(p); }

void DnReleasePages(void* p, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}
