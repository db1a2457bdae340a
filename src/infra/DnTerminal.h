#pragma once
// SPDX-License-Identifier: MIT

/// Whether standard error is a terminal, where a progress line may overwrite itself; false when
/// it goes to a file or a pipe.
bool StderrIsTerminal();
