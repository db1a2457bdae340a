#pragma once
// SPDX-License-Identifier: MIT

#include <atomic>

/// While it lives, Ctrl+C (SIGINT) and SIGTERM no longer end the process at once but set
/// Flag(), so that a long operation can stop at its next check and clean up after itself (an
/// export then drops its unfinished file). A second signal of the same kind ends the process
/// as usual, for a user who does not want to wait. The previous handlers come back on
/// destruction. One at a time per process.
class TDnInterruptGuard {
 public:
  TDnInterruptGuard();
  ~TDnInterruptGuard();
  TDnInterruptGuard(const TDnInterruptGuard&) = delete;
  TDnInterruptGuard& operator=(const TDnInterruptGuard&) = delete;

  /// Set by the first signal; an operation polls it as its cancel flag.
  const std::atomic<bool>& Flag() const;
  /// The signal that set Flag(), 0 while none came.
  int Signal() const;
};
