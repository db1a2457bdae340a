// SPDX-License-Identifier: MIT
#include "infra/DnParallel.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

void DnGiveWay() {
  // On Linux each thread has a nice value of its own, and the threads it starts inherit it.
  constexpr int kNice = 10;
  const pid_t self = gettid();
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, id_t(self));
  if (errno == 0 && now >= kNice) return;
  // Refused or not supported: the work then merely runs at the usual priority.
  (void)setpriority(PRIO_PROCESS, id_t(self), kNice);
}
