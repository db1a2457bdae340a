// SPDX-License-Identifier: MIT
// The one packager of XLSX workbooks: the article export and the comparison's change table
// each describe their sheets, and this puts the package together from the members of
// DnXlsxParts.cpp and the sheets' XML.
//
// The worksheet of a big catalog runs to gigabytes of XML, so it is never held as a whole: it
// is made in pieces of rows, and each piece is deflated on its own (DnDeflatePiece), into a
// scratch file. Where the source allows it both cores make and deflate pieces; else a producer
// thread or the calling thread makes them, as the source chooses, and the calling thread
// deflates them. The package is then put together from the six small members and the worksheets'
// compressed bytes (WriteWorkbook says why in two steps). It goes through a target file, so a
// failure leaves the previous file as it was.
#include "export/DnWorkbook.h"

#include <QByteArray>
#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "export/DnCellBytes.h"
#include "infra/DnDeflate.h"
#include "infra/DnError.h"
#include "infra/DnParallel.h"
#include "infra/DnTargetFile.h"
#include "infra/DnXmlWriter.h"
#include "infra/DnZipWriter.h"

namespace {

// A worksheet's rows are made and deflated in pieces of this many rows, about a megabyte of XML
// with the usual columns, and at most kPiecesAhead pieces wait for the calling thread, so
// memory stays at a few MB. Each piece starts its deflate afresh, which costs a few hundred
// bytes per piece, under 1 % of the output.
constexpr size_t kSheetPieceRows = 1024;
constexpr size_t kPiecesAhead = 6;
// Threads that make and deflate the pieces of a sheet whose rows may be made at once.
constexpr int kSheetWorkers = 2;
// Room for one piece, so that the writer's buffer hardly ever grows.
constexpr qsizetype kSheetPieceChars = qsizetype(1) << 20;

void CheckCancel(const TDnExportRun& run) {
  if (run.Cancel && run.Cancel->load(std::memory_order_relaxed)) throw TDnCancelled();
}

QByteArray SheetMember(size_t index) {
  return "xl/worksheets/sheet" + QByteArray::number(qulonglong(index + 1)) + ".xml";
}

/// Deflates the worksheet of \a sheet into \a scratch: piece 0 is the head, then come the
/// rows, and the tail is last. Adds the rows to *\a done of \a total and tells \a run.
void DeflateSheet(const TDnSheetSource& sheet, TDnZipScratch& scratch, const QString& fileName,
                  time_t mtime, const TDnExportRun& run, qint64* done, qint64 total) {
  const size_t rows = sheet.RowCount();
  const size_t rowPieces = (rows + kSheetPieceRows - 1) / kSheetPieceRows;
  const size_t pieces = rowPieces + 2;
  // Whatever goes wrong while the source makes its XML is said in the words of this file.
  auto making = [&](auto&& f) {
    try {
      return f();
    } catch (const TDnError&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw TDnError(CannotWriteMessage(fileName, DnOutOfMemoryText()));
    } catch (...) {
      throw TDnError(CannotWriteMessage(
          fileName, QStringLiteral("Das Tabellenblatt konnte nicht erzeugt werden.")));
    }
  };
  auto make = [&](size_t piece, TDnXmlWriter& xml) {
    return making([&] {
      xml.Clear();
      if (piece == 0) {
        sheet.Head(xml);
      } else if (piece <= rowPieces) {
        const size_t from = (piece - 1) * kSheetPieceRows;
        sheet.Rows(xml, from, std::min(rows, from + kSheetPieceRows));
      } else {
        sheet.Tail(xml);
      }
      return xml.Utf8();
    });
  };
  auto deflate = [&](QByteArrayView xml) {
    try {
      return DnDeflatePiece(xml);
    } catch (const std::bad_alloc&) {
      throw TDnError(CannotWriteMessage(fileName, DnOutOfMemoryText()));
    }
  };
  // The pieces are taken in this thread, which is where progress is told and a cancel seen.
  auto taken = [&](size_t piece) {
    if (piece >= 1 && piece <= rowPieces) {
      *done += qint64(std::min(kSheetPieceRows, rows - (piece - 1) * kSheetPieceRows));
      if (run.Progress && *done < total) run.Progress(*done, total);
    }
  };
  auto startFailed = [&fileName] {
    return TDnError(CannotWriteMessage(
        fileName, QStringLiteral("Es kann kein weiterer Thread gestartet werden.")));
  };

  scratch.Begin(mtime);
  if (sheet.OnPipeline() && sheet.ConcurrentRows()) {
    // Both cores make and deflate pieces; this thread only writes them to the scratch file.
    // Each worker keeps its XML writer from one piece to the next, until it ends.
    auto makeAndDeflate = [&](size_t piece) {
      if (piece >= 1 && piece <= rowPieces) {
        // Rows that the source writes as bytes skip the UTF-16 writer and its encoding.
        thread_local TDnByteBuf bytes;
        bytes.Clear();
        const size_t from = (piece - 1) * kSheetPieceRows;
        const bool made = making(
            [&] { return sheet.RowsUtf8(bytes, from, std::min(rows, from + kSheetPieceRows)); });
        if (made) return deflate(bytes.View());
      }
      thread_local std::unique_ptr<TDnXmlWriter> xml;
      if (!xml) xml = std::make_unique<TDnXmlWriter>(kSheetPieceChars);
      return deflate(make(piece, *xml));
    };
    std::optional<TDnOrderedPipeline<TDnDeflatedPiece>> pipeline;
    try {
      pipeline.emplace(pieces, kSheetWorkers, kPiecesAhead, makeAndDeflate);
    } catch (const std::system_error&) {
      throw startFailed();
    }
    TDnDeflatedPiece piece;
    for (size_t p = 0; p < pieces; ++p) {
      CheckCancel(run);
      if (!pipeline->Next(&piece)) break;
      scratch.Add(piece);
      taken(p);
    }
  } else if (sheet.OnPipeline()) {
    // The producer makes the XML, the only thread that touches the source until the pipeline
    // has ended; this thread deflates it.
    TDnXmlWriter xml(kSheetPieceChars);
    std::optional<TDnOrderedPipeline<QByteArray>> pipeline;
    try {
      pipeline.emplace(pieces, 1, kPiecesAhead, [&](size_t piece) { return make(piece, xml); });
    } catch (const std::system_error&) {
      throw startFailed();
    }
    QByteArray bytes;
    for (size_t p = 0; p < pieces; ++p) {
      CheckCancel(run);
      if (!pipeline->Next(&bytes)) break;
      scratch.Add(deflate(bytes));
      taken(p);
    }
  } else {
    TDnXmlWriter xml(kSheetPieceChars);
    for (size_t p = 0; p < pieces; ++p) {
      CheckCancel(run);
      scratch.Add(deflate(make(p, xml)));
      taken(p);
    }
  }
  // The first cause of a failure wins: the source's error, then the scratch file's.
  scratch.Finish();
}

}  // namespace

std::vector<std::pair<size_t, size_t>> XlsxSheetRanges(size_t rows, bool header, qint64 sheetRows) {
  // Excel and LibreOffice read no more than sheetRows rows of a sheet and drop the rest with at
  // most a warning, so the rows beyond go on to further sheets.
  const qint64 sheets = XlsxSheetCount(qint64(rows), header, sheetRows);
  const size_t perSheet = size_t(std::max<qint64>(1, sheetRows - (header ? 1 : 0)));
  std::vector<std::pair<size_t, size_t>> out;
  for (qint64 s = 0; s < sheets; ++s) {
    const size_t first = std::min(rows, size_t(s) * perSheet);
    out.emplace_back(first, std::min(rows, first + perSheet));
  }
  return out;
}

void WriteWorkbook(const TDnWorkbook& book, const QString& fileName, const TDnExportRun& run) {
  CheckCancel(run);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const time_t mtime = time_t(now.toSecsSinceEpoch());
  qint64 total = 0;
  for (const auto& sheet : book.Sheets) total += qint64(sheet->RowCount());

  // A problem with the target shows before the long work begins.
  TDnTargetFile target(fileName);
  target.SetCancel(run.Cancel);

  // Two steps, because libzip writes a member's local header before its data and, for data of
  // unknown size, reserves ZIP64 fields in it. Office is picky about ZIP64 fields on members
  // that do not need them. So each worksheet is first deflated into a scratch archive while it
  // is made, and then copied, still compressed, into the package, where its size is known and
  // its headers are the classic ones like those of the other members. The copy is cheap: the
  // compressed worksheet is about a tenth of the XML.

  // Step 1: each worksheet alone, into a scratch archive in the folder for temporary files.
  std::vector<std::unique_ptr<TDnZipScratch>> scratches;
  std::vector<TDnWorkbookSheet> entries;
  qint64 done = 0;
  for (size_t s = 0; s < book.Sheets.size(); ++s) {
    CheckCancel(run);
    const TDnSheetSource& sheet = *book.Sheets[s];
    entries.push_back(sheet.Entry());
    TDnZipScratch& scratch = *scratches.emplace_back(std::make_unique<TDnZipScratch>(fileName));
    DeflateSheet(sheet, scratch, fileName, mtime, run, &done, total);
  }
  if (run.Progress) run.Progress(total, total);

  // Step 2: the package, with the worksheets' compressed bytes copied as they are.
  const int sheetCount = int(book.Sheets.size());
  const std::pair<const char*, QByteArray> fixed[] = {
      {"[Content_Types].xml", ContentTypesXml(sheetCount)},
      {"_rels/.rels", PackageRelsXml()},
      {"docProps/core.xml", CoreXml(book.Title, now)},
      {"xl/workbook.xml", WorkbookXml(entries)},
      {"xl/_rels/workbook.xml.rels", WorkbookRelsXml(sheetCount)},
      {"xl/styles.xml", StylesXml(book.PercentStyle)},
  };
  TDnZipWriter package(target);
  for (const auto& [name, data] : fixed) {
    CheckCancel(run);
    package.AddDeflated(name, data);
  }
  for (size_t s = 0; s < scratches.size(); ++s) {
    CheckCancel(run);
    package.AddCopy(SheetMember(s).constData(), *scratches[s]);
  }
  CheckCancel(run);
  package.Close();
}
