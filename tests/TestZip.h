#pragma once
// SPDX-License-Identifier: MIT
// Reading back the ZIP archives that the writers make, with libzip.
#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QString>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

/// One member of an archive as libzip reads it.
struct TZipMember {
  std::string Name;
  int Method = -1;  ///< ZIP_CM_…
  time_t MTime = 0;
  std::string Data;  ///< uncompressed
};

/// The members of the archive at \a path in archive order. Fails the test, and hands back none,
/// when it is no consistent ZIP archive.
inline std::vector<TZipMember> ReadZip(const QString& path) {
  std::vector<TZipMember> out;
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) {
    ADD_FAILURE() << "not a ZIP archive, libzip error " << err;
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, zip_uint64_t(i), 0, &st);
    TZipMember m{st.name, st.comp_method, st.mtime, std::string(size_t(st.size), '\0')};
    zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(zip_fread(f, m.Data.data(), st.size), zip_int64_t(st.size));
      zip_fclose(f);
    }
    out.push_back(std::move(m));
  }
  zip_discard(za);
  return out;
}

/// The data of the member \a name of \a members; fails the test, and hands back "", when
/// there is none.
inline std::string MemberData(const std::vector<TZipMember>& members, const std::string& name) {
  for (const TZipMember& m : members)
    if (m.Name == name) return m.Data;
  ADD_FAILURE() << "no member " << name;
  return {};
}

/// The data of the member \a name of the archive at \a path; none when the archive has no such
/// member.
inline std::optional<std::string> ReadZipMember(const QString& path, const std::string& name) {
  for (TZipMember& m : ReadZip(path))
    if (m.Name == name) return std::move(m.Data);
  return std::nullopt;
}
