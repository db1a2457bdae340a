// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <memory>

#include "TestFileSizeLimit.h"
#include "infra/DnError.h"
#include "infra/DnTargetFile.h"

namespace {

class TargetFileTest : public testing::Test {
 protected:
  // Each test starts with ziel.csv holding the five bytes "alt\r\n". The QFile goes out of scope
  // at the end of SetUp, which closes it, so those bytes are on disk before the test body runs.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FTarget = Path(QStringLiteral("ziel.csv"));
    QFile old(FTarget);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt\r\n");
  }

  QString Path(const QString& name) const { return FDir.filePath(name); }
  // EXPECT is used rather than ASSERT because ASSERT cannot return from a function that returns a
  // value. A failed open is still recorded, and readAll then yields an empty array, which fails
  // the caller's comparison.
  QByteArray Content(const QString& path) const {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
  }
  // Hidden entries are listed too, so a temporary or hidden file left next to the target makes the
  // expected one-entry list fail.
  QStringList Entries() const {
    return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  void Write(TDnTargetFile& f, const QByteArray& bytes) {
    f.Write(bytes.constData(), bytes.size());
  }
  /// The message of the TDnError that \a f throws.
  template <typename F>
  QString ErrorOf(F&& f) {
    try {
      f();
    } catch (const TDnError& e) {
      return e.Message();
    }
    return QStringLiteral("(kein Fehler)");
  }
  // Builds the full expected message: the path in German quotes, followed by the reason.
  QString CannotWrite(const QString& path, const QString& reason) const {
    return QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: %2")
        .arg(path, reason);
  }

  QTemporaryDir FDir;
  QString FTarget;
};

TEST_F(TargetFileTest, ReplacesTheTargetOnlyOnCommit) {
  TDnTargetFile f(FTarget);
  // The 7 bytes plus 3 << 20 = 3145728 bytes must all appear in the target after Commit, in this
  // order.
  Write(f, "neu;1\r\n");
  Write(f, QByteArray(3 << 20, 'x'));  // more than is collected in memory
  // Before Commit the target still holds its old bytes, even with megabytes already written.
  EXPECT_EQ(Content(FTarget), QByteArray("alt\r\n"));
  f.Commit();
  EXPECT_EQ(Content(FTarget), QByteArray("neu;1\r\n") + QByteArray(3 << 20, 'x'));
  // A single entry means Commit left no temporary file behind.
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("ziel.csv")});
}

TEST_F(TargetFileTest, SeeksBackToOverwrite) {
  // As the ZIP writer does: a header is written again once the sizes behind it are known.
  const QByteArray big(1 << 20, 'b');  // one write that bypasses the memory buffer
  TDnTargetFile f(FTarget);
  Write(f, "kopf----");
  Write(f, "daten");
  // 8 bytes of "kopf----" plus 5 of "daten" gives position 13.
  EXPECT_EQ(f.Pos(), 13);
  // Writing "1234" at offset 4 overwrites the four dashes and leaves the position at 8, not at the
  // end.
  f.Seek(4);
  EXPECT_EQ(f.Pos(), 4);
  Write(f, "1234");
  EXPECT_EQ(f.Pos(), 8);
  // Seeking back to 13 resumes appending. The big write plus "ende" then ends at 13 + 1048576 + 4.
  f.Seek(13);
  Write(f, big);
  Write(f, "ende");
  EXPECT_EQ(f.Pos(), 13 + big.size() + 4);
  // The lowercase k at offset 0 is replaced after a megabyte has gone past the memory buffer, so
  // the overwrite has to reach bytes already written out.
  f.Seek(0);
  Write(f, "K");
  f.Commit();
  EXPECT_EQ(Content(FTarget), QByteArray("Kopf1234daten") + big + QByteArray("ende"));
}

TEST_F(TargetFileTest, UncommittedOrFailedFilesLeaveTheOldFileAndNothingElse) {
  const QString tooBig =
      QStringLiteral("Die Datei \u00FCberschreitet die zul\u00E4ssige Dateigr\u00F6\u00DFe.");
  struct TCase {
    const char* Name;
    qint64 Bytes;
    QString Error;  // of the write and of a Commit after it; empty: no error
  };
  const TCase cases[] = {
      {"dropped without Commit", 100000, QString()},
      {"dropped after many bytes", qint64(20) << 20, QString()},
      {"write beyond the file size limit", 200000, CannotWrite(FTarget, tooBig)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      // The unique_ptr dies at the end of the inner block, so the checks below see the state after
      // destruction without a successful Commit.
      auto f = std::make_unique<TDnTargetFile>(FTarget);
      const QByteArray block(64 * 1024, 'n');
      if (c.Error.isEmpty()) {
        // This writes whole 64 KiB blocks until at least Bytes have gone out. For example, 100000
        // gives 2 blocks (131072 bytes), and 20 << 20 gives 320 blocks.
        for (qint64 n = 0; n < c.Bytes; n += block.size()) Write(*f, block);
      } else {
        // The 200000 bytes go past the 64 * 1024 limit. The writes or the Commit must then throw
        // the message naming the target and the too-big reason.
        TFileSizeLimit limit(64 * 1024);
        EXPECT_EQ(ErrorOf([&] {
                    for (qint64 n = 0; n < c.Bytes; n += block.size()) Write(*f, block);
                    f->Commit();
                  }),
                  c.Error);
        // A file that failed once never replaces the target.
        EXPECT_NE(ErrorOf([&] { f->Commit(); }), QStringLiteral("(kein Fehler)"));
      }
    }
    EXPECT_EQ(Content(FTarget), QByteArray("alt\r\n"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("ziel.csv")});
  }
}

TEST_F(TargetFileTest, UnusableTargetsNameTheFileAndTheReason) {
  // datei.txt is a plain file, so a path that goes through it fails with "not a folder" rather
  // than "folder missing".
  ASSERT_TRUE(QFile(Path(QStringLiteral("datei.txt"))).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("ordner")));
  struct TCase {
    QString Target;
    QString Reason;
  };
  const TCase cases[] = {
      {Path(QStringLiteral("datei.txt/x.csv")),
       QStringLiteral("\u201E%1\u201C ist kein Ordner.").arg(Path(QStringLiteral("datei.txt")))},
      {Path(QStringLiteral("fehlt/x.csv")), QStringLiteral("Der Ordner existiert nicht.")},
      {Path(QStringLiteral("ordner")),
       QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner.")},
      {QString(), QStringLiteral("Kein Dateiname angegeben.")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Target.toStdString());
    // The constructor alone must throw, and the message quotes c.Target exactly as given,
    // including the empty string.
    EXPECT_EQ(ErrorOf([&] { TDnTargetFile f(c.Target); }), CannotWrite(c.Target, c.Reason));
  }
  // No failed target may create anything, and the directory named ordner must stay empty.
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("datei.txt"), QStringLiteral("ordner"),
                                    QStringLiteral("ziel.csv")}));
  EXPECT_TRUE(QDir(Path(QStringLiteral("ordner"))).isEmpty());
}

TEST(WriteErrorReasonTest, GermanReasonPerSystemError) {
  struct TCase {
    int Err;
    QString Reason;
  };
  const TCase cases[] = {
      {ENOENT, QStringLiteral("Der Ordner existiert nicht.")},
      {ENOTDIR, QStringLiteral("Der Ordner existiert nicht.")},
      {EACCES, QStringLiteral("Keine Schreibberechtigung.")},
      {EROFS, QStringLiteral("Der Datentr\u00E4ger ist schreibgesch\u00FCtzt.")},
      {ENOSPC, QStringLiteral("Auf dem Datentr\u00E4ger ist nicht genug Platz.")},
      {EFBIG,
       QStringLiteral("Die Datei \u00FCberschreitet die zul\u00E4ssige Dateigr\u00F6\u00DFe.")},
      {ETXTBSY, QStringLiteral("Die Datei wird von einem anderen Programm verwendet.")},
      {EMFILE, QStringLiteral("Zu viele ge\u00F6ffnete Dateien.")},
      {ENOMEM, QStringLiteral("Nicht genug Arbeitsspeicher.")},
      {EXDEV, QStringLiteral("Systemfehler %1.").arg(EXDEV)},
  };
  // ENOENT and ENOTDIR share one reason. EXDEV has no text of its own and falls back to
  // "Systemfehler" with its number.
  for (const TCase& c : cases) EXPECT_EQ(WriteErrorReason(c.Err), c.Reason) << c.Err;
}

TEST_F(TargetFileTest, CancelDropsTheNewFileAtTheNextWriteOrAtCommit) {
  // With false, cancel is noticed by the third write. With true, it is noticed by Commit.
  for (const bool beforeCommit : {false, true}) {
    SCOPED_TRACE(beforeCommit);
    std::atomic<bool> cancel{false};
    bool thrown = false;
    try {
      TDnTargetFile f(FTarget);
      f.SetCancel(&cancel);
      const QByteArray mb(1 << 20, 'x');
      Write(f, mb);
      Write(f, mb);
      cancel = true;
      if (!beforeCommit) Write(f, mb);  // the buffer is full: the write looks at the flag
      // Either way TDnCancelled must escape. f is destroyed during unwinding, and the old target
      // and directory listing must remain as they were.
      f.Commit();
    } catch (const TDnCancelled&) {
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(Content(FTarget), "alt\r\n");
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("ziel.csv")});
  }
}

}  // namespace
