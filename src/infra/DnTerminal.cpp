// SPDX-License-Identifier: MIT
#include "infra/DnTerminal.h"

#include <unistd.h>

// isatty returns 1 only for a terminal; any other result counts as false.
bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
