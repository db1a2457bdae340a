// SPDX-License-Identifier: MIT
// Signals turned into a flag. A handler may only touch lock-free atomics, so the flag and the
// signal number live in static storage.
#include "infra/DnInterrupt.h"

#include <csignal>
#include <iterator>

namespace {

std::atomic<bool> Interrupted{false};
std::atomic<int> InterruptSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction Previous[std::size(kSignals)];

extern "C" void OnInterrupt(int sig) {
  int none = 0;
  InterruptSignal.compare_exchange_strong(none, sig);
  Interrupted.store(true);
}

}  // namespace

TDnInterruptGuard::TDnInterruptGuard() {
  Interrupted = false;
  InterruptSignal = 0;
  struct sigaction sa = {};
  sa.sa_handler = &OnInterrupt;
  sigemptyset(&sa.sa_mask);
  // Once caught, the default comes back: a second Ctrl+C ends the process for good.
  sa.sa_flags = SA_RESETHAND | SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &Previous[i]);
}

TDnInterruptGuard::~TDnInterruptGuard() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &Previous[i], nullptr);
}

const std::atomic<bool>& TDnInterruptGuard::Flag() const { return Interrupted; }

int TDnInterruptGuard::Signal() const { return InterruptSignal.load(); }
