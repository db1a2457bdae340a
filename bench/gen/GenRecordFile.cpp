// SPDX-License-Identifier: MIT
#include "GenRecordFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

TRecordFile::TRecordFile(std::filesystem::path path, TCodepage cp)
    : FPath(std::move(path)), FCodepage(cp) {
  // Binary mode lets the CR LF appended by Put reach the file unchanged on every platform.
  FFile = std::fopen(FPath.string().c_str(), "wb");
  if (!FFile)
    throw std::runtime_error("cannot create " + FPath.string() + ": " + std::strerror(errno));
  // Put appends a whole line before it checks the size, so the buffer can grow past kChunk by one
  // encoded line; the slack avoids a reallocation.
  FBuffer.reserve(kChunk + 64 * 1024);
}

TRecordFile::~TRecordFile() {
  if (FFile) std::fclose(FFile);
}

void TRecordFile::Put(std::string_view line) {
  AppendEncoded(FBuffer, line, FCodepage);
  FBuffer.append("\r\n", 2);
  ++FLines;
  // Writes once at least kChunk (4 MiB) has gathered.
  if (FBuffer.size() >= kChunk) Flush();
}

void TRecordFile::Finish() {
  Flush();
  // fclose also writes what stdio still buffers, so its result is checked.
  const int closed = std::fclose(FFile);
  FFile = nullptr;
  if (closed != 0) throw std::runtime_error("cannot write " + FPath.string());
}

void TRecordFile::Flush() {
  if (FBuffer.empty()) return;
  if (std::fwrite(FBuffer.data(), 1, FBuffer.size(), FFile) != FBuffer.size())
    throw std::runtime_error("cannot write " + FPath.string() + ": " + std::strerror(errno));
  FBytes += FBuffer.size();
  FBuffer.clear();
}
