// SPDX-License-Identifier: MIT
// The XLSX writer: a SpreadsheetML package of deflated members with the worksheet "Artikel" and,
// for more articles than one sheet holds, "Artikel 2" and so on, put together from the members
// of DnXlsxParts.cpp.
//
// The worksheet of a big catalog runs to gigabytes of XML, so it is never held as a whole: a
// producer thread generates it in pieces of rows, and libzip deflates each piece in the calling
// thread as it arrives, into a scratch archive. The package is then put together from the six
// small members and the worksheet's compressed bytes (WriteXlsx says why in two steps). It goes
// through a target file, so a failure leaves the previous file as it was.
#include "export/DnXlsxWriter.h"

#include <QDateTime>
#include <algorithm>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "export/DnXlsxParts.h"
#include "infra/DnError.h"
#include "infra/DnParallel.h"
#include "infra/DnTargetFile.h"
#include "infra/DnXmlWriter.h"
#include "infra/DnZipWriter.h"
#include "model/DnCatalog.h"

namespace {

// The worksheet's rows go to libzip in pieces of this many rows, about a megabyte of XML with the
// usual columns, and at most kPiecesAhead pieces wait between the two threads, so memory stays
// at a few MB. libzip sees the same bytes whatever the size of the pieces: its reads are always
// filled completely.
constexpr size_t kSheetPieceRows = 1024;
constexpr size_t kPiecesAhead = 4;
// Room for one piece, so that the producer's buffer hardly ever grows.
constexpr qsizetype kSheetPieceChars = qsizetype(1) << 20;

}  // namespace

void WriteXlsx(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
               const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run) {
  if (opt.Cols.empty()) throw TDnError(QStringLiteral("Keine Spalten ausgew\u00E4hlt."));
  auto checkCancel = [&run] {
    if (run.Cancel && run.Cancel->load(std::memory_order_relaxed)) throw TDnCancelled();
  };
  checkCancel();

  // Excel and LibreOffice read no more than run.SheetRows rows of a sheet and drop the rest
  // with at most a warning, so the articles beyond go on to further sheets.
  const size_t total = articles.size();
  const int sheetCount = int(XlsxSheetCount(qint64(total), opt.Header, run.SheetRows));
  const size_t perSheet = size_t(std::max<qint64>(1, run.SheetRows - (opt.Header ? 1 : 0)));
  const QDateTime now = QDateTime::currentDateTimeUtc();

  // A problem with the target shows before the long part of the work.
  TDnTargetFile target(fileName);
  target.SetCancel(run.Cancel);

  // Two steps, because libzip writes a member's local header before its data and, for data of
  // unknown size, reserves ZIP64 fields in it. Office is picky about ZIP64 fields on members
  // that do not need them. So each worksheet is first deflated into a scratch archive while the
  // producer thread generates it, and then copied, still compressed, into the package, where
  // its size is known and its headers are the classic ones like those of the other members.
  // The copy is cheap: the compressed worksheet is about a tenth of the XML.

  // Step 1: each worksheet alone, into a scratch archive in the folder for temporary files.
  std::vector<std::unique_ptr<TDnZipScratch>> scratches;
  std::vector<qsizetype> lastRows;
  QString lastLetters;
  for (int s = 0; s < sheetCount; ++s) {
    const size_t first = std::min(total, size_t(s) * perSheet);
    const size_t last = std::min(total, first + perSheet);
    const TDnSheetXml sheet(cat, articles, opt, first, last);
    lastRows.push_back(sheet.LastRow());
    lastLetters = sheet.LastLetters();
    TDnZipScratch& scratch = *scratches.emplace_back(std::make_unique<TDnZipScratch>(fileName));

    // Piece 0 is the head, then come the rows, and the tail is last. The producer is the only
    // thread that touches the catalog until the pipeline has ended.
    const size_t rowPieces = (last - first + kSheetPieceRows - 1) / kSheetPieceRows;
    TDnXmlWriter xml(kSheetPieceChars);  // the producer's
    auto make = [&](size_t piece) {
      try {
        xml.Clear();
        if (piece == 0) {
          sheet.Head(xml);
        } else if (piece <= rowPieces) {
          const size_t from = first + (piece - 1) * kSheetPieceRows;
          sheet.Rows(xml, from, std::min(last, from + kSheetPieceRows));
        } else {
          sheet.Tail(xml);
        }
        return xml.Utf8();
      } catch (const TDnError&) {
        throw;
      } catch (const std::bad_alloc&) {
        throw TDnError(CannotWriteMessage(fileName, DnOutOfMemoryText()));
      } catch (...) {
        throw TDnError(CannotWriteMessage(
            fileName, QStringLiteral("Das Tabellenblatt konnte nicht erzeugt werden.")));
      }
    };
    // The pieces are taken in this thread, which is where progress is told and a cancel seen.
    std::optional<TDnOrderedPipeline<QByteArray>> pieces;
    size_t taken = 0;
    auto pull = [&](QByteArray* piece) {
      checkCancel();
      if (!pieces->Next(piece)) return false;
      if (taken >= 1 && taken <= rowPieces && run.Progress)
        run.Progress(qint64(std::min(last, first + taken * kSheetPieceRows)), qint64(total));
      ++taken;
      return true;
    };
    const QString member = QStringLiteral("xl/worksheets/sheet%1.xml").arg(s + 1);
    scratch.Begin(member.toUtf8().constData(), time_t(now.toSecsSinceEpoch()), pull);
    try {
      pieces.emplace(rowPieces + 2, 1, kPiecesAhead, make);
    } catch (const std::system_error&) {
      throw TDnError(CannotWriteMessage(
          fileName, QStringLiteral("Es kann kein weiterer Thread gestartet werden.")));
    }
    // The first cause of a failure wins: the producer's error, then a file's, then libzip's.
    scratch.Finish();
  }
  if (run.Progress) run.Progress(qint64(total), qint64(total));

  // Step 2: the package, with the worksheets' compressed bytes copied as they are.
  TDnZipWriter package(target);
  package.AddDeflated("[Content_Types].xml", ContentTypesXml(sheetCount));
  package.AddDeflated("_rels/.rels", PackageRelsXml());
  package.AddDeflated("docProps/core.xml",
                      CoreXml(QStringLiteral("DATANORM ") + cat.Lieferant + u' ' + cat.Datum, now));
  package.AddDeflated("xl/workbook.xml", WorkbookXml(opt.Header, lastLetters, lastRows));
  package.AddDeflated("xl/_rels/workbook.xml.rels", WorkbookRelsXml(sheetCount));
  package.AddDeflated("xl/styles.xml", StylesXml());
  for (int s = 0; s < sheetCount; ++s)
    package.AddCopy(QStringLiteral("xl/worksheets/sheet%1.xml").arg(s + 1).toUtf8().constData(),
                    *scratches[size_t(s)]);
  package.Close();
}
