#pragma once
// SPDX-License-Identifier: MIT
#include <sys/resource.h>

#include <csignal>

/// Lowers the file size limit for one test: writes beyond it fail with EFBIG.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of a signal
    getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit lower = FOld;
    lower.rlim_cur = bytes;
    FOk = setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  /// Whether the lower limit is in force.
  bool Ok() const { return FOk; }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FOld;
  void (*FOldHandler)(int);
  bool FOk = false;
};
