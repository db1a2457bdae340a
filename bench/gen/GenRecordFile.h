#pragma once
// SPDX-License-Identifier: MIT

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "GenText.h"

/// One written catalog file. Takes record lines as UTF-8, encodes them in the file's code
/// page, ends each with CR LF and writes through a large buffer. Owns the open file; closes
/// it in Finish or, after a failure, in the destructor.
class TRecordFile {
 public:
  /// Creates or empties \a path. Throws std::runtime_error naming the file when that fails.
  TRecordFile(std::filesystem::path path, TCodepage cp);
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;
  ~TRecordFile();

  /// Adds \a line, which holds no line end. Throws std::runtime_error when writing fails.
  void Put(std::string_view line);
  /// Writes what is buffered and closes the file; throws std::runtime_error when that fails.
  void Finish();

  /// Bytes written so far; complete after Finish.
  uint64_t Bytes() const { return FBytes; }
  /// Lines put so far.
  uint64_t Lines() const { return FLines; }
  const std::filesystem::path& Path() const { return FPath; }

 private:
  void Flush();

  static constexpr size_t kChunk = size_t(1) << 22;
  std::filesystem::path FPath;
  TCodepage FCodepage;
  std::FILE* FFile = nullptr;
  std::string FBuffer;
  uint64_t FBytes = 0;
  uint64_t FLines = 0;
};
