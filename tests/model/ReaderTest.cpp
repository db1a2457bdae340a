// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <functional>

#include "TestText.h"
#include "infra/DnError.h"
#include "model/DnCatalog.h"
#include "model/DnReader.h"
#include "model/DnRecordFields.h"

namespace {

// Tests for the DATANORM reader and catalog: reading single sources from bytes, loading files and
// ZIP archives from disk, and the free helpers that classify names, record starts and related
// files. The fixture's Read feeds bytes to ReadSource with a callback that records every progress
// value and message, and WriteFile puts inputs into a temporary folder for the LoadFiles tests.
// ZIP inputs are built with libzip through AddMember, and some are then corrupted byte by byte
// with Put32 or XOR. Each check compares catalog counters, the German log lines and thrown
// TDnError messages against exact expected strings. Cp850 turns UTF-8 test text into the DOS byte
// form that the reader is expected to detect.
QByteArray Cp850(const char* utf8) {
  // Enough of code page 850 for the tests: the German letters.
  QByteArray out;
  // Each UTF-16 unit is mapped on its own; anything outside the switch keeps only its low byte
  // through char(), so only ASCII text passes through unchanged. For example U+00DF becomes the
  // single byte 0xE1.
  for (QChar c : QString::fromUtf8(utf8)) {
    switch (c.unicode()) {
      case 0xE4:
        out += char(0x84);
        break;
      case 0xF6:
        out += char(0x94);
        break;
      case 0xFC:
        out += char(0x81);
        break;
      case 0xC4:
        out += char(0x8E);
        break;
      case 0xD6:
        out += char(0x99);
        break;
      case 0xDC:
        out += char(0x9A);
        break;
      case 0xDF:
        out += char(0xE1);
        break;
      default:
        out += char(c.unicode());
    }
  }
  return out;
}

class ReaderTest : public testing::Test {
 protected:
  // The name defaults to a numbered catalog file, and 0 and 100 are passed as the last two
  // arguments; the tests expect the reported values to end at 100.
  void Read(const QByteArray& bytes, const char* name = "DATANORM.001") {
    Cat.ReadSource(
        U(name), bytes,
        [this](int p, const QString& m) {
          // Progress and Messages grow only here, so tests that call ReadSource or LoadFiles
          // without this callback leave them empty.
          Progress.push_back(p);
          Messages << m;
        },
        0, 100);
  }
  // An ASSERT failure inside this void helper only returns from the helper; the calling test goes
  // on. The QFile destructor closes and flushes the file before the caller reads it.
  void WriteFile(const QString& name, const QByteArray& data) {
    QFile f(Dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  // One catalog per test, shared by every Read call in that test, so sources and log lines
  // accumulate across calls.
  TDnCatalog Cat;
  std::vector<int> Progress;
  QStringList Messages;
  // A fresh folder per test, removed with the fixture.
  QTemporaryDir Dir;
};

TEST_F(ReaderTest, IsRecordStart) {
  struct {
    const char* Line;
    bool Expected;
  } cases[] = {{"A;N", true},  {"V 01", true}, {"V;", true}, {"a;N", false}, {"A", false},
               {"AB;", false}, {"W 1", false}, {"", false},  {" A;", false}, {"Z;", true}};
  // The table expects an uppercase letter followed by a semicolon, a space after the letter only
  // for V, and rejects lowercase, leading blanks, two letters, a lone letter and the empty line.
  for (const auto& c : cases) EXPECT_EQ(IsRecordStart(U(c.Line)), c.Expected) << c.Line;
}

TEST_F(ReaderTest, Dn5FileWithRepairAndEndRecord) {
  Read(
      Cp850("V;050;A;20240131;EUR;Info\r\n"
            "A;N;4711;Rohr;;Stk;1;0;1250\r\n"
            "A;N;4712;Gro\xC3\x9F;\r\n"
            "   mit Umbruch  \r\n"
            "\r\n"
            " \x1A \r\n"
            "  und noch einer\r\n"
            "D;N;4711;1;;Text\r\n"
            "E;5\r\n"));
  ASSERT_EQ(Cat.Sources.size(), 1);
  const TDnSourceInfo& s = Cat.Sources[0];
  EXPECT_EQ(s.Format, TDnFormat::dfDN5);
  EXPECT_EQ(s.Codepage, TDnCodepage::cpDos850);
  // Records counts V, both A and D but not the E line; the E value 5 also counts the E line, so it
  // matches and nothing is logged about it.
  EXPECT_EQ(s.Records, 4);
  EXPECT_EQ(s.EndCount, 5);
  EXPECT_EQ(s.Datum, QStringLiteral("31.01.2024"));
  EXPECT_EQ(Cat.CntRepaired, 2);
  // The quoted record text in each repair line is cut short and ends in an ellipsis.
  const QStringList expected = {
      U("DATANORM.001, Zeile 3: Zeilenumbruch im Satz repariert (A;N;4712;Gro\xC3\x9F; mit Umbruch "
        "\xE2\x80\xA6)"),
      U("DATANORM.001, Zeile 6: Zeilenumbruch im Satz repariert (A;N;4712;Gro\xC3\x9F; mit Umbruch "
        "und noch eine \xE2\x80\xA6)"),
  };
  EXPECT_EQ(Cat.Log, expected);
  const TDnArticle* a = Cat.FindArticle(u"4712");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Cat.Str(a->Kurztext1), U("Gro\xC3\x9F"));
  EXPECT_EQ(Cat.Str(a->Kurztext2), U("mit Umbruch und noch einer"));
  // Progress rises to 100 and never past it, once per whole percentage at most.
  ASSERT_FALSE(Progress.empty());
  EXPECT_EQ(Progress.back(), 100);
  // Sorted plus no two equal neighbours means the values strictly rise.
  EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));
  EXPECT_EQ(std::adjacent_find(Progress.begin(), Progress.end()), Progress.end());
  EXPECT_EQ(Messages.first(), U("Lese DATANORM.001 \xE2\x80\xA6"));
}

TEST_F(ReaderTest, Dn5EndCountChecks) {
  struct {
    const char* Tail;
    const char* Log;
  } cases[] = {
      {"E;3\n", nullptr},
      {"E;4\n",
       "X: laut Endesatz 4 Zeilen, gelesen 3 \xE2\x80\x93 Datei m\xC3\xB6glicherweise "
       "unvollst\xC3\xA4ndig"},
      {"", "X: kein Endesatz (E) \xE2\x80\x93 Datei m\xC3\xB6glicherweise unvollst\xC3\xA4ndig"},
      {"E;0\n",
       "X: kein Endesatz (E) \xE2\x80\x93 Datei m\xC3\xB6glicherweise unvollst\xC3\xA4ndig"},
      {"E;abc\n",
       "X: kein Endesatz (E) \xE2\x80\x93 Datei m\xC3\xB6glicherweise unvollst\xC3\xA4ndig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tail);
    TDnCatalog cat;
    // A null callback is passed here, so ReadSource must run without reporting. The read count in
    // the second case is 3: V, A and the E line itself.
    cat.ReadSource(QStringLiteral("X"), QByteArray("V;050\nA;N;1;x\n") + c.Tail, nullptr, 0, 100);
    // An E value of 0 or one that is not a number is logged exactly like a missing end record.
    EXPECT_EQ(cat.Log, c.Log ? QStringList{U(c.Log)} : QStringList());
  }
}

TEST_F(ReaderTest, MissingHeaderAndLeadingJunk) {
  // The two leading lines have no record type, so they are first joined into one line as a repair
  // and then dropped as a line without a type, and with no V record the file is read as DATANORM
  // 4.
  Read(QByteArray("garbage line\nmore garbage\nA;N;1;Eins;;;;;;\n"), "F.001");
  const QStringList expected = {
      U("F.001: kein Vorlaufsatz (V) \xE2\x80\x93 wird als DATANORM 4 gelesen."),
      U("F.001, Zeile 1: Zeilenumbruch im Satz repariert (garbage line more garbage \xE2\x80\xA6)"),
      U("F.001: Zeile ohne Satzart \xC3\xBC"
        "bersprungen: garbage line more garbage"),
  };
  EXPECT_EQ(Cat.Log, expected);
  EXPECT_EQ(Cat.Sources[0].Format, TDnFormat::dfDN4);
  EXPECT_EQ(Cat.Articles.size(), 1);
}

TEST_F(ReaderTest, EmptyAndBlankInputs) {
  // Both inputs hold no record: each still adds a source and one log line, and neither reports any
  // progress.
  Read(QByteArray(), "LEER.001");
  Read(QByteArray("\r\n   \r\n\x1A\x1A"), "BLANK.001");
  ASSERT_EQ(Cat.Sources.size(), 2);
  EXPECT_EQ(Cat.Sources[0].Records, 0);
  EXPECT_EQ(Cat.Log.size(), 2);
  EXPECT_TRUE(Progress.empty());
}

TEST_F(ReaderTest, LineEndsAndUtf8Bom) {
  // CR LF, LF, CR and LF CR (a line followed by an empty one) each end lines.
  Read(QByteArray("\xEF\xBB\xBFV;050\rA;N;1;a\nA;N;2;b\r\nA;N;3;c\n\rA;N;4;\xC3\xA4\n"));
  EXPECT_EQ(Cat.Sources[0].Codepage, TDnCodepage::cpUtf8);
  EXPECT_EQ(Cat.Sources[0].Format, TDnFormat::dfDN5);
  EXPECT_EQ(Cat.Articles.size(), 4);
  // The UTF-8 umlaut arrives as one character, since the BOM selected UTF-8 rather than code page
  // 850.
  EXPECT_EQ(Cat.Str(Cat.FindArticle(u"4")->Kurztext1), U("\xC3\xA4"));
}

TEST_F(ReaderTest, RepairLogIsCappedPerCatalog) {
  QByteArray data("V;050\n");
  // Each of the 15 records is followed by a line without a type, giving 15 repairs per source and
  // 30 over the two loads.
  for (int i = 0; i < 15; ++i) data += "A;N;" + QByteArray::number(i) + ";x\ncontinued\n";
  Cat.ReadSource(QStringLiteral("A"), data, nullptr, 0, 100);
  Cat.ReadSource(QStringLiteral("B"), data, nullptr, 0, 100);
  EXPECT_EQ(Cat.CntRepaired, 30);
  int repairLines = 0;
  for (const QString& l : Cat.Log) repairLines += l.contains(u"repariert");
  // Only 20 of the 30 repairs get their own log line while the counter still reaches 30.
  EXPECT_EQ(repairLines, 20);
}

TEST_F(ReaderTest, BinaryGarbageDoesNotCrash) {
  QByteArray data;
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    // A fixed-seed linear congruential step, so the garbage is the same on every run; the top byte
    // of each state is used.
    x = x * 1103515245u + 12345u;
    data += char(x >> 24);
  }
  // 3 << 20 is three MiB of 'A' with no line end.
  data += QByteArray(3 << 20, 'A');  // one line of several MB
  Read(data, "BIN.001");
  EXPECT_EQ(Cat.Sources.size(), 1);
  // Only survival and the bounds of progress are checked, not any parsed content.
  EXPECT_LE(Progress.back(), 100);
}

TEST_F(ReaderTest, SourceOrderAndExtensions) {
  struct {
    const char* Name;
    int Order;
    bool Ext;
  } cases[] = {
      {"DATPREIS_2024.001", 2, true}, {"daten.wrg", 1, true},       {"ARTIKEL.001", 0, true},
      {"x/DATPREIS.002", 2, true},    {"a\\DATANORM.RAB", 1, true}, {"DATANORM.zip", 0, false},
      {"DATANORM.TXT", 0, false},     {"DATANORM.0011", 0, false},  {"DATANORM", 0, false},
      {"DATANORM.01a", 0, false},     {"Bilder/", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The table expects price files to sort as 2, WRG and RAB files as 1 and everything else as 0,
    // case-insensitively and after any folder part with either slash.
    EXPECT_EQ(SourceOrder(U(c.Name)), c.Order);
    // Only a three-character extension of digits, or the WRG and RAB names, counts; a ZIP or TXT
    // extension, four digits, a letter among digits, no extension or a folder name do not.
    EXPECT_EQ(IsDatanormExt(U(c.Name)), c.Ext);
  }
}

TEST_F(ReaderTest, LoadFilesOrderSummaryAndSweep) {
  WriteFile(QStringLiteral("DATPREIS.001"), "V;050;A;20240201\nP;4711;1;;2000\nP;9;1;;1\nE;4\n");
  WriteFile(QStringLiteral("DATANORM.002"), "V;050\nA;N;4712;Zwei\nB;L;4713\nE;4\n");
  WriteFile(QStringLiteral("DATANORM.WRG"), "V;050\nS;1;;Gruppe\nE;3\n");
  WriteFile(QStringLiteral("DATANORM.001"),
            "V;050;A;20240131;;;;;Lieferant\nA;N;4711;Eins\nA;N;4713;Drei\nE;4\n");
  const QStringList files = {
      Dir.filePath(QStringLiteral("DATPREIS.001")), Dir.filePath(QStringLiteral("DATANORM.002")),
      Dir.filePath(QStringLiteral("DATANORM.WRG")), Dir.filePath(QStringLiteral("DATANORM.001"))};
  // The files are passed in an arbitrary order; the log below shows the order in which the catalog
  // reports them.
  Cat.LoadFiles(files, [this](int p, const QString&) { Progress.push_back(p); });
  // Sätze counts exclude the E line: the price file has V and two P records, matching its E value
  // of 4 with the E line included.
  const QStringList expected = {
      U("DATPREIS.001: DATANORM 5, DOS (CP850), 3 S\xC3\xA4tze, Stand 01.02.2024"),
      U("DATANORM.WRG: DATANORM 5, DOS (CP850), 2 S\xC3\xA4tze"),
      U("DATANORM.002: DATANORM 5, DOS (CP850), 3 S\xC3\xA4tze"),
      U("DATANORM.001: DATANORM 5, DOS (CP850), 3 S\xC3\xA4tze, Stand 31.01.2024"),
      U("1 Preiss\xC3\xA4tze ohne passenden Artikel"),
  };
  EXPECT_EQ(Cat.Log, expected);
  // 4713 comes as an A record from DATANORM.001 and as a B record with L from DATANORM.002, and is
  // expected to be gone after loading.
  EXPECT_EQ(Cat.Articles.size(), 2);  // 4713 swept
  EXPECT_EQ(Cat.FindArticle(u"4713"), nullptr);
  ASSERT_NE(Cat.FindArticle(u"4712"), nullptr);
  EXPECT_EQ(Cat.Str(Cat.FindArticle(u"4712")->Kurztext1), QStringLiteral("Zwei"));
  // The P record gives 2000 for 4711, which ends up as 20.0; the second P record for 9 has no
  // article and is the one unmatched price counted in the log.
  EXPECT_DOUBLE_EQ(Cat.FindArticle(u"4711")->Listenpreis, 20.0);
  EXPECT_EQ(Cat.Sources[0].Name, QStringLiteral("DATANORM.001"));
  // Supplier and date come from the V record of DATANORM.001, its ninth and fourth fields, not
  // from the price file's own date.
  EXPECT_EQ(Cat.Lieferant, QStringLiteral("Lieferant"));
  EXPECT_EQ(Cat.Datum, QStringLiteral("31.01.2024"));
  EXPECT_EQ(Cat.Format, TDnFormat::dfDN5);
  EXPECT_EQ(Cat.CntPreise, 1);
  EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));
  EXPECT_EQ(Progress.back(), 100);
}

TEST_F(ReaderTest, LoadFilesStopsWithTDnCancelledOnceTheFlagIsSet) {
  QByteArray data("V;050;A;20240131\n");
  // 2000 articles make enough progress reports that a stop at half leaves part of the file unread.
  for (int i = 0; i < 2000; ++i) data += "A;N;" + QByteArray::number(10000 + i) + ";Rohr\n";
  data += "E;2002\n";
  WriteFile(QStringLiteral("DATANORM.001"), data);
  const QString path = Dir.filePath(QStringLiteral("DATANORM.001"));
  const struct {
    const char* Name;
    int SetAt;  ///< the reported percentage at which the flag is set; -1: before reading
  } cases[] = {{"before reading", -1}, {"at half", 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // For the first case the flag is already set, so loading must throw before any progress
    // report.
    std::atomic<bool> cancel{c.SetAt < 0};
    std::vector<int> seen;
    TDnCatalog cat;
    EXPECT_THROW(cat.LoadFiles(
                     {path},
                     [&](int p, const QString&) {
                       seen.push_back(p);
                       // Setting the flag from inside the callback tests that the check comes at
                       // the next report, not only at the start.
                       if (c.SetAt >= 0 && p >= c.SetAt) cancel = true;
                     },
                     &cancel),
                 TDnCancelled);
    if (c.SetAt < 0) {
      EXPECT_TRUE(seen.empty());
      EXPECT_EQ(cat.Articles.size(), 0);
    } else {
      // Stopped at the next report: about half of the articles read, none after.
      ASSERT_FALSE(seen.empty());
      EXPECT_GE(seen.back(), c.SetAt);
      EXPECT_LT(seen.back(), 100);
      EXPECT_GT(cat.Articles.size(), 0);
      EXPECT_LT(cat.Articles.size(), 2000);
    }
  }
  std::atomic<bool> never{false};
  TDnCatalog whole;
  // The same file with a flag that is never set loads every article, so the throws above come only
  // from the flag.
  whole.LoadFiles({path}, nullptr, &never);
  EXPECT_EQ(whole.Articles.size(), 2000);
}

TEST_F(ReaderTest, UnknownTypesAndTotals) {
  // A V header with a space selects the DATANORM 4 form; each of the 25 articles is followed by a
  // broken continuation line.
  QByteArray data("V 010124\n");
  for (int i = 0; i < 25; ++i) data += "A;N;" + QByteArray::number(i) + ";;x\n broken\n";
  // Q and G are expected to be listed as unread types in letter order while K is not, and the A
  // record with X moves article 0 to number 100, logged as one changed number.
  data += "Q;1\nQ;2\nG;N;1\nK;1\nA;N;0;;y\nA;X;0;;100\n";
  WriteFile(QStringLiteral("DATANORM.001"), data);
  Cat.LoadFiles({Dir.filePath(QStringLiteral("DATANORM.001"))}, nullptr);
  // Once the repair log is full, a closing summary line reports the total of 25 repairs instead.
  EXPECT_EQ(Cat.Log.mid(Cat.Log.size() - 4),
            (QStringList{U("Satzart \"G\" nicht ausgewertet (1 S\xC3\xA4tze)"),
                         U("Satzart \"Q\" nicht ausgewertet (2 S\xC3\xA4tze)"),
                         U("\xE2\x80\xA6 insgesamt 25 zerrissene S\xC3\xA4tze repariert"),
                         U("1 Artikelnummern ge\xC3\xA4ndert")}));
  EXPECT_EQ(Cat.Articles.size(), 25);
  EXPECT_NE(Cat.FindArticle(u"100"), nullptr);
}

TEST_F(ReaderTest, LoadFilesErrorsAreGerman) {
  // The archive holds plain text, so it fails as a ZIP rather than as a missing file.
  WriteFile(QStringLiteral("kaputt.zip"), "not a zip at all");
  struct {
    QString Path;
    const char* Reason;
  } cases[] = {
      {Dir.filePath(QStringLiteral("fehlt.001")), "Die Datei wurde nicht gefunden."},
      {Dir.path(), "Das ist ein Ordner, keine Datei."},
      {Dir.filePath(QStringLiteral("kaputt.zip")), "Die Datei ist kein ZIP-Archiv."},
      {Dir.filePath(QStringLiteral("fehlt.zip")), "Die Datei wurde nicht gefunden."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path.toStdString());
    TDnCatalog cat;
    try {
      cat.LoadFiles({c.Path}, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const TDnError& e) {
      // Every refusal has the native-separator path on its first line and the reason on the
      // second.
      EXPECT_EQ(e.Message(), QDir::toNativeSeparators(c.Path) + u'\n' + U(c.Reason));
    }
    // A refused load leaves no source behind.
    EXPECT_TRUE(cat.Sources.isEmpty());
  }
}

TEST_F(ReaderTest, LoadFilesErrorMessagesInFull) {
  WriteFile(QStringLiteral("datei.txt"), "kein Ordner");
  ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("ordner.zip")));
  // The link points at its own name, so resolving it loops.
  ASSERT_TRUE(
      QFile::link(QStringLiteral("schleife.001"), Dir.filePath(QStringLiteral("schleife.001"))));
  const QString socketPath = Dir.filePath(QStringLiteral("sock.001"));
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray native = QFile::encodeName(socketPath);
  // The strict bound keeps room for the terminating zero, which the zeroed addr already holds.
  ASSERT_LT(size_t(native.size()), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
  // Binding creates the socket file on disk, giving a path that exists but is neither file nor
  // folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  struct {
    QString Path;
    const char* Reason;
  } cases[] = {
      {Dir.filePath(QStringLiteral("fehlt.001")), "Die Datei wurde nicht gefunden."},
      {Dir.path(), "Das ist ein Ordner, keine Datei."},
      {Dir.filePath(QStringLiteral("ordner.zip")), "Das ist ein Ordner, keine Datei."},
      {Dir.filePath(QStringLiteral("datei.txt/DATANORM.001")),
       "\xE2\x80\x9E"
       "datei.txt\xE2\x80\x9C ist eine Datei, kein Ordner."},
      {Dir.filePath(QStringLiteral("fehlt/datei.txt/DATANORM.001")),
       "Die Datei wurde nicht gefunden."},
      {Dir.filePath(QString(300, u'a') + QStringLiteral(".001")),
       "Der Name oder der Pfad ist zu lang."},
      {Dir.filePath(QStringLiteral("schleife.001")),
       "Zu viele symbolische Verkn\xC3\xBCpfungen im Pfad, vermutlich eine Schleife."},
      {socketPath, "Das ist keine gew\xC3\xB6hnliche Datei."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path.toStdString());
    TDnCatalog cat;
    try {
      cat.LoadFiles({c.Path}, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const TDnError& e) {
      EXPECT_EQ(e.Message(), QDir::toNativeSeparators(c.Path) + u'\n' + U(c.Reason));
    }
  }
  ::close(sock);
}

void AddMember(zip_t* z, const char* name, const QByteArray& data, bool deflate) {
  // zip_source_buffer does not copy the bytes and libzip reads them only at zip_close, so data
  // must stay alive until then; the static buffers in the lambdas below exist for that. A zero
  // freep keeps ownership with the caller.
  zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
  const zip_int64_t idx = zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8);
  ASSERT_GE(idx, 0);
  // Level 6 applies to deflate only; stored members ignore it.
  zip_set_file_compression(z, zip_uint64_t(idx), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 6);
}

TEST_F(ReaderTest, ZipMembersInArchiveOrder) {
  const QString path = Dir.filePath(QStringLiteral("katalog.zip"));
  const QByteArray a("V;050\nA;N;1;Eins\nE;2\n"), p("V;050\nP;1;1;;500\nE;2\n"), txt("Hallo"),
      b("V;050\nA;N;2;Zwei\nE;2\n");
  {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    AddMember(z, "DATPREIS.001", p, true);
    AddMember(z, "liesmich.txt", txt, false);
    zip_dir_add(z, "Bilder", ZIP_FL_ENC_UTF_8);
    // The text file and the folder are not catalog names and are expected to be skipped, leaving
    // three sources.
    AddMember(z, "sub/DATANORM.002", b, false);
    AddMember(z, "DATANORM.001", a, true);
    ASSERT_EQ(zip_close(z), 0);
  }
  Cat.LoadFiles({path}, nullptr);
  ASSERT_EQ(Cat.Sources.size(), 3);
  // Each source is named by the archive, a separator and the member path, which keeps its folder
  // part.
  EXPECT_EQ(Cat.Sources[0].Name, U("katalog.zip \xE2\x80\xBA DATANORM.001"));
  EXPECT_EQ(Cat.Sources[1].Name, U("katalog.zip \xE2\x80\xBA sub/DATANORM.002"));
  EXPECT_EQ(Cat.Sources[2].Name, U("katalog.zip \xE2\x80\xBA DATPREIS.001"));
  // The price record gives 500 for article 1, which becomes 5.0.
  EXPECT_DOUBLE_EQ(Cat.FindArticle(u"1")->Listenpreis, 5.0);
  EXPECT_EQ(Cat.Articles.size(), 2);
}

TEST_F(ReaderTest, ZipWithoutDatanormMembersIsEmpty) {
  const QString path = Dir.filePath(QStringLiteral("leer.zip"));
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  const QByteArray txt("Hallo");
  AddMember(z, "liesmich.txt", txt, true);
  ASSERT_EQ(zip_close(z), 0);
  Cat.LoadFiles({path}, nullptr);
  EXPECT_TRUE(Cat.Sources.isEmpty());
  EXPECT_TRUE(Cat.Log.isEmpty());
  // An empty file list is also expected to add nothing to the log.
  Cat.LoadFiles({}, nullptr);
  EXPECT_TRUE(Cat.Log.isEmpty());
}

TEST_F(ReaderTest, CorruptZipMemberIsAnError) {
  const QString path = Dir.filePath(QStringLiteral("defekt.zip"));
  QByteArray payload(100000, 'A');
  uint32_t x = 1;
  for (int i = 0; i < payload.size(); ++i) {
    x = x * 1103515245u + 12345u;
    // Random letters compress poorly, so the deflated data is long enough to reach the bytes
    // flipped below.
    payload[i] = char('A' + (x >> 16) % 26);
  }
  {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    AddMember(z, "DATANORM.001", payload, true);
    ASSERT_EQ(zip_close(z), 0);
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray all = f.readAll();
  // XOR with 0x5A flips bits in 100 bytes past the headers, so the archive still opens but
  // inflating the member fails.
  for (int i = 1000; i < 1100; ++i) all[i] = char(all[i] ^ 0x5A);  // inside the compressed data
  f.seek(0);
  f.write(all);
  f.close();
  try {
    Cat.LoadFiles({path}, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const TDnError& e) {
    EXPECT_EQ(e.Message(),
              QDir::toNativeSeparators(path) +
                  U("\nDer Eintrag \xE2\x80\x9E"
                    "DATANORM.001\xE2\x80\x9C kann nicht entpackt werden: Die komprimierten "
                    "Daten sind besch\xC3\xA4"
                    "digt."));
  }
}

/// Writes the little-endian 32-bit \a value at \a pos of \a bytes.
void Put32(QByteArray& bytes, qsizetype pos, uint32_t value) {
  // Byte i takes bits 8i to 8i+7, so 10 is written as 0A 00 00 00.
  for (int i = 0; i < 4; ++i) bytes[pos + i] = char((value >> (8 * i)) & 0xFF);
}

TEST_F(ReaderTest, HostileAndOddZipArchives) {
  const QByteArray catalog("V;050\nA;N;1;Eins\nA;N;2;Zwei\nE;3\n");
  struct TCase {
    const char* Name;
    std::function<void(zip_t*)> Fill;        // adds the members
    std::function<void(QByteArray&)> Patch;  // changes the written bytes, or empty
    qsizetype Articles;                      // -1: the load is refused
    const char* Error;                       // the refusal's reason (its second line)
  };
  const TCase cases[] = {
      {"Größe im Kopf zu klein", [&](zip_t* z) { AddMember(z, "DATANORM.001", catalog, false); },
       [&](QByteArray& b) {
         // Both headers claim 10 bytes where the stored member has more.
         Put32(b, b.indexOf("PK\x03\x04") + 22, 10);
         Put32(b, b.indexOf("PK\x01\x02") + 24, 10);
       },
       -1,
       "Der Eintrag \xE2\x80\x9E"
       "DATANORM.001\xE2\x80\x9C kann nicht entpackt werden: Das ZIP-Archiv ist "
       "besch\xC3\xA4"
       "digt."},
      {"tausende Einträge",
       [&](zip_t* z) {
         static const QByteArray note("Notiz");
         // 3000 small members ahead of the catalog check that a long listing is walked to its end.
         for (int i = 0; i < 3000; ++i)
           AddMember(z, QStringLiteral("notiz%1.txt").arg(i).toUtf8().constData(), note, false);
         AddMember(z, "DATANORM.001", catalog, true);
       },
       {},
       2,
       nullptr},
      {"Name von 64 KB",
       [&](zip_t* z) {
         // 65000 plus the 13 characters of the member name stays under the 16-bit name length
         // limit.
         const QByteArray name = QByteArray(65000, 'x') + "/DATANORM.001";
         AddMember(z, name.constData(), catalog, true);
       },
       {},
       2,
       nullptr},
      {"ZIP im ZIP",
       [&](zip_t* z) {
         // The inner archive is a member like any other that is no catalog: skipped.
         static const QByteArray inner = QByteArray("PK\x03\x04", 4) + catalog;
         AddMember(z, "innen.zip", inner, false);
         AddMember(z, "DATANORM.001", catalog, true);
       },
       {},
       2,
       nullptr},
      {"Kommentar von 60 KB",
       [&](zip_t* z) {
         AddMember(z, "DATANORM.001", catalog, true);
         static const QByteArray comment(60000, 'k');
         // The comment length is cast to the 16-bit field that the ZIP format gives it, and 60000
         // fits.
         ASSERT_EQ(zip_set_archive_comment(z, comment.constData(), zip_uint16_t(comment.size())),
                   0);
       },
       {},
       2,
       nullptr},
      {"Pfad nach oben",
       [&](zip_t* z) { AddMember(z, "../../x/DATANORM.001", catalog, true); },
       {},
       2,
       nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh folder per case, so the entry list below can only hold this case's archive.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lieferung.zip"));
    {
      int err = 0;
      zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
      ASSERT_NE(z, nullptr);
      c.Fill(z);
      ASSERT_EQ(zip_close(z), 0);
    }
    if (c.Patch) {
      // The patched bytes keep the size of the file, so writing them over it from the start needs
      // no truncation; the QFile closes at the end of this block, before loading.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      QByteArray bytes = f.readAll();
      c.Patch(bytes);
      f.seek(0);
      f.write(bytes);
    }
    TDnCatalog cat;
    try {
      cat.LoadFiles({path}, nullptr);
      EXPECT_EQ(cat.Articles.size(), c.Articles);
    } catch (const TDnError& e) {
      // Only a case marked with -1 may throw, and the message is printed when another one does.
      ASSERT_EQ(c.Articles, -1) << e.Message().toStdString();
      EXPECT_EQ(e.Message(), QDir::toNativeSeparators(path) + u'\n' + U(c.Error));
    }
    // Reading writes nothing: the folder holds the archive alone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("lieferung.zip")});
  }
}

TEST_F(ReaderTest, InputBudgetRefusesWhatExpandsBeyondIt) {
  const QString path = Dir.filePath(QStringLiteral("gross.zip"));
  QByteArray big("V;050\n");
  for (int i = 0; i < 20000; ++i) big += "A;N;" + QByteArray::number(i) + ";Artikel\n";
  {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    AddMember(z, "DATANORM.001", big, true);
    ASSERT_EQ(zip_close(z), 0);
  }
  TDnCatalog cat;
  // The member unpacks to more than 100000 bytes, so the load is refused; this message names the
  // archive and member and has no path line.
  cat.SetInputBudget(100000);
  try {
    cat.LoadFiles({path}, nullptr);
    ADD_FAILURE() << "not refused";
  } catch (const TDnError& e) {
    EXPECT_EQ(e.Message(),
              U("Die Datei \xE2\x80\x9Egross.zip \xE2\x80\xBA DATANORM.001\xE2\x80\x9C "
                "ist mit 1 MB zu gro\xC3\x9F f\xC3\xBCr den Arbeitsspeicher dieses "
                "Rechners."));
  }
  TDnCatalog enough;
  // A budget equal to the member's unpacked size is enough to load it.
  enough.SetInputBudget(big.size());
  enough.LoadFiles({path}, nullptr);
  EXPECT_EQ(enough.Articles.size(), 20000);
}

TEST_F(ReaderTest, LargeFileReadInTwoHalves) {
  // Above 64 MB the file is read by two threads; every record must arrive once, in order.
  QByteArray data("V;050\r\n");
  const int n = 1500000;
  // Reserving about 60 bytes per line avoids repeated growth while the file of more than 64 MB is
  // built.
  data.reserve(n * 60);
  for (int i = 0; i < n; ++i)
    data += "A;N;" + QByteArray::number(i) + ";Artikel mit etwas Text " + QByteArray::number(i) +
            ";;Stk\r\n";
  // The E value counts the V line, all articles and the E line itself.
  data += "E;" + QByteArray::number(n + 2) + "\r\n";
  ASSERT_GT(data.size(), 64 << 20);
  WriteFile(QStringLiteral("DATANORM.001"), data);
  Cat.LoadFiles({Dir.filePath(QStringLiteral("DATANORM.001"))}, nullptr);
  ASSERT_EQ(Cat.Articles.size(), n);
  // The memory of what was read is given back during reading: no record may suffer from it.
  for (int i = 0; i < n; ++i)
    if (Cat.Str(Cat.Articles[i].ArtNr) != QString::number(i)) {
      ADD_FAILURE() << "article " << i << ": " << Cat.Str(Cat.Articles[i].ArtNr).toStdString();
      break;
    }
  EXPECT_EQ(Cat.Str(Cat.Articles[n - 1].Kurztext1),
            QStringLiteral("Artikel mit etwas Text %1").arg(n - 1));
  // The only log line expected is the file's summary: no repairs, no end count warning.
  EXPECT_EQ(Cat.Log.size(), 1) << Cat.Log.join(u'\n').toStdString();
}

TEST_F(ReaderTest, FindRelatedFiles) {
  WriteFile(QStringLiteral("datanorm.001"), "V 010124\n");
  WriteFile(QStringLiteral("DATANORM.002"), "A;N;1\n");
  WriteFile(QStringLiteral("DATPREIS.001"), "V;050\n");
  WriteFile(QStringLiteral("DATANORM.RAB"), "R;N;1\n");
  WriteFile(QStringLiteral("DATANORM.WRG"), "S;N;1\n");
  WriteFile(QStringLiteral("DATANORM.TXT"), "V;050\n");
  WriteFile(QStringLiteral("DATANORM.zip"), "PK");
  WriteFile(QStringLiteral("DATPREIS.002"), "");
  WriteFile(QStringLiteral("DATANORM_alt.001"), "V;050\n");
  WriteFile(QStringLiteral("DATPREIS.003"), "\xEF\xBB\xBFV;050\n");
  WriteFile(QStringLiteral("DATANORM.004"), "a;b\n");
  const QString chosen = Dir.filePath(QStringLiteral("datanorm.001"));
  // The expected list holds the chosen file first, then files with the DATANORM and DATPREIS names
  // whose content starts like a record; the TXT and ZIP files, the empty price file, the alt file
  // and the file with unknown lines are not in it.
  const QStringList expected = {chosen, Dir.filePath(QStringLiteral("DATANORM.002")),
                                Dir.filePath(QStringLiteral("DATANORM.RAB")),
                                Dir.filePath(QStringLiteral("DATANORM.WRG")),
                                Dir.filePath(QStringLiteral("DATPREIS.001"))};
  EXPECT_EQ(FindRelatedFiles(chosen), expected);
  const QString other = Dir.filePath(QStringLiteral("DATANORM_alt.001"));
  // A file whose stem is neither DATANORM nor DATPREIS is expected to get no companions.
  EXPECT_EQ(FindRelatedFiles(other), QStringList{other});
  // The chosen file itself is never tested.
  const QString empty = Dir.filePath(QStringLiteral("DATPREIS.002"));
  EXPECT_TRUE(FindRelatedFiles(empty).contains(empty));
  // A missing ZIP path still counts by its name, while a missing numbered file does not.
  EXPECT_TRUE(LooksLikeDatanorm(Dir.filePath(QStringLiteral("nirgends.zip"))));
  EXPECT_FALSE(LooksLikeDatanorm(Dir.filePath(QStringLiteral("nirgends.001"))));
}

}  // namespace
