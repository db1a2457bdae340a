// SPDX-License-Identifier: MIT
// The XLSX writer: a SpreadsheetML package of seven deflated members with the one worksheet
// "Artikel", put together from the members of DnXlsxParts.cpp.
//
// The worksheet of a big catalog runs to gigabytes of XML, so it is never held as a whole: a
// producer thread generates it in pieces of rows, and libzip deflates each piece in the calling
// thread as it arrives, into a scratch archive. The package is then put together from the six
// small members and the worksheet's compressed bytes (WriteXlsx says why in two steps). It goes
// through a target file, so a failure leaves the previous file as it was.
#include <QDateTime>
#include <algorithm>
#include <ctime>
#include <new>
#include <optional>
#include <system_error>

#include "export/DnExport.h"
#include "export/DnXlsxParts.h"
#include "infra/DnError.h"
#include "infra/DnParallel.h"
#include "infra/DnTargetFile.h"
#include "infra/DnXmlWriter.h"
#include "infra/DnZipWriter.h"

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
               const QString& fileName, const TCsvOptions& opt) {
  if (opt.Cols.empty()) throw TDnError(QStringLiteral("Keine Spalten ausgew\u00E4hlt."));

  const TDnSheetXml sheet(cat, articles, opt);
  const QDateTime now = QDateTime::currentDateTimeUtc();

  // A problem with the target shows before the long part of the work.
  TDnTargetFile target(fileName);

  // Two steps, because libzip writes a member's local header before its data and, for data of
  // unknown size, reserves ZIP64 fields in it. Office is picky about ZIP64 fields on members
  // that do not need them. So the worksheet is first deflated into a scratch archive while the
  // producer thread generates it, and then copied, still compressed, into the package, where
  // its size is known and its headers are the classic ones like those of the other members.
  // The copy is cheap: the compressed worksheet is about a tenth of the XML.

  // Step 1: the worksheet alone, into a scratch archive in the folder for temporary files.
  TDnZipScratch scratch(fileName);
  {
    // Piece 0 is the head, then come the rows, and the tail is last. The producer is the only
    // thread that touches the catalog until the pipeline has ended.
    const size_t rowPieces = (articles.size() + kSheetPieceRows - 1) / kSheetPieceRows;
    TDnXmlWriter xml(kSheetPieceChars);  // the producer's
    auto make = [&](size_t piece) {
      try {
        xml.Clear();
        if (piece == 0) {
          sheet.Head(xml);
        } else if (piece <= rowPieces) {
          const size_t from = (piece - 1) * kSheetPieceRows;
          sheet.Rows(xml, from, std::min(articles.size(), from + kSheetPieceRows));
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
    std::optional<TDnOrderedPipeline<QByteArray>> pieces;
    scratch.Begin("xl/worksheets/sheet1.xml", time_t(now.toSecsSinceEpoch()),
                  [&pieces](QByteArray* piece) { return pieces->Next(piece); });
    try {
      pieces.emplace(rowPieces + 2, 1, kPiecesAhead, make);
    } catch (const std::system_error&) {
      throw TDnError(CannotWriteMessage(
          fileName, QStringLiteral("Es kann kein weiterer Thread gestartet werden.")));
    }
    // The first cause of a failure wins: the producer's error, then a file's, then libzip's.
    scratch.Finish();
  }

  // Step 2: the package, with the worksheet's compressed bytes copied as they are.
  TDnZipWriter package(target);
  package.AddDeflated("[Content_Types].xml", ContentTypesXml());
  package.AddDeflated("_rels/.rels", PackageRelsXml());
  package.AddDeflated("docProps/core.xml",
                      CoreXml(QStringLiteral("DATANORM ") + cat.Lieferant + u' ' + cat.Datum, now));
  package.AddDeflated("xl/workbook.xml",
                      WorkbookXml(opt.Header, sheet.LastLetters(), sheet.LastRow()));
  package.AddDeflated("xl/_rels/workbook.xml.rels", WorkbookRelsXml());
  package.AddDeflated("xl/styles.xml", StylesXml());
  package.AddCopy("xl/worksheets/sheet1.xml", scratch);
  package.Close();
}
