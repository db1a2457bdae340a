// SPDX-License-Identifier: MIT
// The workbook packager on its own, with sheet sources whose XML is known to the byte: the
// members and their order, the pieces each source is asked for and on which thread, progress,
// cancel and a failing source.
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestZip.h"
#include "export/DnWorkbook.h"
#include "export/DnXlsxParts.h"
#include "infra/DnError.h"
#include "infra/DnXmlWriter.h"

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

/// One piece a source was asked for: Head (From = To = -1), Rows [From, To) or Tail (-2).
struct TPiece {
  long From;
  long To;
  std::thread::id Thread;
};

/// A sheet whose XML is "<worksheet><sheetData>", a <row r="…"/> per row and the closing tags,
/// after the declaration. Records every piece it makes; OnPiece runs before each (with the
/// number of the piece, 0 for the head) and may throw or set a cancel flag.
class TTestSheet final : public TDnSheetSource {
 public:
  TTestSheet(const char* name, size_t rows, bool filter, bool pipeline)
      : FName(QString::fromUtf8(name)), FRows(rows), FFilter(filter), FPipeline(pipeline) {}

  TDnWorkbookSheet Entry() const override {
    return {FName, FFilter, QStringLiteral("B"), qsizetype(FRows) + 1};
  }
  size_t RowCount() const override { return FRows; }
  void Head(TDnXmlWriter& w) const override {
    Made(-1, -1);
    w.Declaration().Start(u"worksheet").Start(u"sheetData");
  }
  void Rows(TDnXmlWriter& w, size_t from, size_t to) const override {
    Made(long(from), long(to));
    for (size_t r = from; r < to; ++r) w.Empty(u"row", {{u"r", QString::number(r + 1)}});
  }
  void Tail(TDnXmlWriter& w) const override {
    Made(-2, -2);
    w.End(u"sheetData").End(u"worksheet");
  }
  bool OnPipeline() const override { return FPipeline; }

  /// The XML the sheet's member must hold.
  std::string Expected() const {
    std::string xml = kDecl + "<worksheet><sheetData>";
    for (size_t r = 0; r < FRows; ++r) xml += "<row r=\"" + std::to_string(r + 1) + "\"/>";
    return xml + "</sheetData></worksheet>";
  }

  std::function<void(size_t piece)> OnPiece;
  /// The pieces made so far; read once the workbook is written.
  mutable std::vector<TPiece> Pieces;

 private:
  void Made(long from, long to) const {
    if (OnPiece) OnPiece(Pieces.size());
    Pieces.push_back({from, to, std::this_thread::get_id()});
  }

  QString FName;
  size_t FRows;
  bool FFilter;
  bool FPipeline;
};

class WorkbookTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    QFile old(Target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  QString Target() const { return FDir.filePath(QStringLiteral("mappe.xlsx")); }
  /// Adds a TTestSheet to Book and hands it back.
  TTestSheet& Add(const char* name, size_t rows, bool filter, bool pipeline) {
    auto sheet = std::make_unique<TTestSheet>(name, rows, filter, pipeline);
    TTestSheet& out = *sheet;
    Book.Sheets.push_back(std::move(sheet));
    return out;
  }
  /// What writing Book with \a run throws: "" for nothing, "cancelled", or the error's message.
  QString Write(const TDnExportRun& run = {}) {
    try {
      WriteWorkbook(Book, Target(), run);
    } catch (const TDnCancelled&) {
      return QStringLiteral("cancelled");
    } catch (const TDnError& e) {
      return e.Message();
    }
    return QString();
  }
  void ExpectOldFileOnly() {
    QFile f(Target());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "alt");
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("mappe.xlsx")});
  }

  QTemporaryDir FDir;
  TDnWorkbook Book;
};

TEST(WorkbookSheetsTest, RowsSplitIntoSheets) {
  struct TCase {
    size_t Rows;
    bool Header;
    qint64 SheetRows;
    std::vector<std::pair<size_t, size_t>> Ranges;
  };
  const TCase cases[] = {
      {0, true, 4, {{0, 0}}},
      {3, true, 4, {{0, 3}}},
      {4, true, 4, {{0, 3}, {3, 4}}},
      {7, true, 4, {{0, 3}, {3, 6}, {6, 7}}},
      {6, true, 4, {{0, 3}, {3, 6}}},
      {4, false, 4, {{0, 4}}},
      {5, false, 4, {{0, 4}, {4, 5}}},
      {2, true, 1, {{0, 1}, {1, 2}}},  // a header row alone leaves room for one row anyway
      {1048575, true, kXlsxSheetRows, {{0, 1048575}}},
      {1048576, true, kXlsxSheetRows, {{0, 1048575}, {1048575, 1048576}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rows << " " << c.Header << " " << c.SheetRows);
    EXPECT_EQ(XlsxSheetRanges(c.Rows, c.Header, c.SheetRows), c.Ranges);
  }
}

TEST_F(WorkbookTest, MembersInOrderWithEachSheetAsItsSourceMadeIt) {
  for (bool pipeline : {false, true}) {
    SCOPED_TRACE(pipeline);
    Book = TDnWorkbook();
    Book.Title = QStringLiteral("Titel & mehr");
    Book.PercentStyle = true;
    // Several pieces of rows, an empty sheet, and a sheet with a filter after one without.
    TTestSheet& first = Add("Eins", 2500, false, pipeline);
    TTestSheet& second = Add("Zwei Drei", 0, true, pipeline);
    TTestSheet& third = Add("Vier", 1, true, pipeline);
    std::vector<qint64> progress;
    TDnExportRun run;
    run.Progress = [&progress](qint64 done, qint64 total) {
      EXPECT_EQ(total, 2501);
      progress.push_back(done);
    };
    ASSERT_EQ(Write(run), QString());

    const std::vector<TZipMember> package = ReadZip(Target());
    std::vector<std::string> names;
    for (const TZipMember& m : package) {
      names.push_back(m.Name);
      EXPECT_EQ(m.Method, ZIP_CM_DEFLATE) << m.Name;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                        "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                        "xl/styles.xml", "xl/worksheets/sheet1.xml",
                                        "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"}));
    EXPECT_EQ(MemberData(package, "xl/worksheets/sheet1.xml"), first.Expected());
    EXPECT_EQ(MemberData(package, "xl/worksheets/sheet2.xml"),
              kDecl + "<worksheet><sheetData></sheetData></worksheet>");
    EXPECT_EQ(MemberData(package, "xl/worksheets/sheet3.xml"),
              kDecl + "<worksheet><sheetData><row r=\"1\"/></sheetData></worksheet>");
    EXPECT_EQ(MemberData(package, "xl/workbook.xml"),
              kDecl +
                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                  "<bookViews><workbookView/></bookViews><sheets>"
                  "<sheet name=\"Eins\" sheetId=\"1\" r:id=\"rId1\"/>"
                  "<sheet name=\"Zwei Drei\" sheetId=\"2\" r:id=\"rId2\"/>"
                  "<sheet name=\"Vier\" sheetId=\"3\" r:id=\"rId3\"/></sheets><definedNames>"
                  "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"1\" hidden=\"1\">"
                  "'Zwei Drei'!$A$1:$B$1</definedName>"
                  "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"2\" hidden=\"1\">"
                  "Vier!$A$1:$B$2</definedName></definedNames></workbook>");
    EXPECT_EQ(MemberData(package, "[Content_Types].xml"), ContentTypesXml(3).toStdString());
    EXPECT_EQ(MemberData(package, "_rels/.rels"), PackageRelsXml().toStdString());
    EXPECT_EQ(MemberData(package, "xl/_rels/workbook.xml.rels"), WorkbookRelsXml(3).toStdString());
    EXPECT_EQ(MemberData(package, "xl/styles.xml"), StylesXml(true).toStdString());
    EXPECT_NE(
        MemberData(package, "docProps/core.xml").find("<dc:title>Titel &amp; mehr</dc:title>"),
        std::string::npos);

    // Each source is asked for its head, its rows once each and in order, and its tail: on the
    // producer thread or in the calling one, as it chose.
    for (const TTestSheet* sheet : {&first, &second, &third}) {
      SCOPED_TRACE(sheet->Entry().Name.toStdString());
      const std::vector<TPiece>& pieces = sheet->Pieces;
      ASSERT_GE(pieces.size(), 2u);
      EXPECT_EQ(pieces.front().From, -1);
      EXPECT_EQ(pieces.back().From, -2);
      long next = 0;
      for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].From, next);
        EXPECT_GT(pieces[i].To, pieces[i].From);
        next = pieces[i].To;
      }
      EXPECT_EQ(next, long(sheet->RowCount()));
      for (const TPiece& p : pieces)
        EXPECT_EQ(p.Thread == std::this_thread::get_id(), !pipeline) << p.From;
    }
    EXPECT_GE(first.Pieces.size(), 4u);  // several pieces of rows

    // Progress rises through all sheets' rows and tells the end once.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.front(), 0);
    EXPECT_EQ(progress.back(), 2501);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 2501), 1);
  }
}

TEST_F(WorkbookTest, CancelKeepsThePreviousFileAndStopsTheSources) {
  struct TCase {
    const char* Name;
    int Sheet;     // the sheet whose piece sets the flag; -1: before the start, -2: at the end
    size_t Piece;  // of that sheet: 0 the head, then the pieces of rows, the tail last
  };
  const TCase cases[] = {
      {"before the start", -1, 0},
      {"at the head", 0, 0},
      {"among the rows", 0, 2},
      {"at the tail of the first sheet", 0, 4},
      {"at the tail of the last sheet", 1, 2},
      {"once all rows are told", -2, 0},
  };
  for (bool pipeline : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << (pipeline ? " on the pipeline" : ""));
      Book = TDnWorkbook();
      std::atomic<bool> cancel{c.Sheet == -1};
      TTestSheet* sheets[] = {&Add("Eins", 3000, true, pipeline), &Add("Zwei", 5, true, pipeline)};
      size_t cancelledAfter = 0;  // pieces made up to the one that set the flag
      if (c.Sheet >= 0)
        sheets[c.Sheet]->OnPiece = [&, sheet = sheets[c.Sheet]](size_t piece) {
          if (piece != c.Piece) return;
          cancel = true;
          cancelledAfter = sheet->Pieces.size() + 1;
        };
      TDnExportRun run;
      run.Cancel = &cancel;
      run.Progress = [&](qint64 done, qint64 total) {
        if (c.Sheet == -2 && done == total) cancel = true;
      };
      EXPECT_EQ(Write(run), QStringLiteral("cancelled"));
      ExpectOldFileOnly();
      // In the calling thread not one more piece is made once the flag is set.
      if (c.Sheet == -1) {
        EXPECT_TRUE(sheets[0]->Pieces.empty());
      } else if (c.Sheet >= 0 && !pipeline) {
        EXPECT_EQ(sheets[c.Sheet]->Pieces.size(), cancelledAfter);
        if (c.Sheet == 0) {
          EXPECT_TRUE(sheets[1]->Pieces.empty());
        }
      }
    }
  }
}

TEST_F(WorkbookTest, AFailingSourcesErrorWins) {
  const QString cannot =
      QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: ").arg(Target());
  struct TCase {
    const char* Name;
    std::function<void()> Throw;
    QString Message;
  };
  const TCase kinds[] = {
      {"its own error", [] { throw TDnError(QStringLiteral("Zeile 7 fehlt.")); },
       QStringLiteral("Zeile 7 fehlt.")},
      {"no memory", [] { throw std::bad_alloc(); }, cannot + DnOutOfMemoryText()},
      {"anything else", [] { throw std::runtime_error("kaputt"); },
       cannot + QStringLiteral("Das Tabellenblatt konnte nicht erzeugt werden.")},
  };
  const std::pair<int, size_t> where[] = {{0, 0}, {0, 2}, {1, 2}};  // sheet, piece
  for (bool pipeline : {false, true}) {
    for (const TCase& c : kinds) {
      for (const auto& [sheet, piece] : where) {
        SCOPED_TRACE(testing::Message() << c.Name << ", sheet " << sheet << ", piece " << piece
                                        << (pipeline ? ", on the pipeline" : ""));
        Book = TDnWorkbook();
        TTestSheet* sheets[] = {&Add("Eins", 3000, true, pipeline),
                                &Add("Zwei", 5, true, pipeline)};
        sheets[sheet]->OnPiece = [&c, at = piece](size_t p) {
          if (p == at) c.Throw();
        };
        EXPECT_EQ(Write(), c.Message);
        ExpectOldFileOnly();
        if (sheet == 0) {
          EXPECT_TRUE(sheets[1]->Pieces.empty());
        }
      }
    }
  }
}

}  // namespace
