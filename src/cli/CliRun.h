#pragma once
// SPDX-License-Identifier: MIT

#include "cli/CliCommands.h"

// What each command of tessaro-cli does once its call is checked. Each one prints everything
// itself and returns the exit code.

/// log: the read log, one entry a line.
int RunLogCommand(const TCliCall& call);
/// info: summary and counts, or the same as JSON.
int RunInfoCommand(const TCliCall& call);
/// show: the detail texts of one article.
int RunShowCommand(const TCliCall& call);
/// export: the articles as XLSX or CSV.
int RunExportCommand(const TCliCall& call);
/// compare: what changed between two deliveries, and the change table with a target.
int RunCompareCommand(const TCliCall& call);
