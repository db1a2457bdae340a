// SPDX-License-Identifier: MIT
// The CSV writer.
//
// Asking the catalog for the cell texts and putting the rows together is most of the work. Two
// threads build and encode batches of a few thousand rows; the calling thread writes the
// batches in their order. Only a few batches wait at any time, so memory stays small whatever
// the number of articles. The cells go straight into the batch as the file's bytes
// (TDnCellBytes), and the quoting is decided on those bytes: with an ASCII delimiter a field's
// delimiters, quotes, line breaks and outer blanks are the same bytes in UTF-8 and in
// Windows-1252 as the characters of its text.
#include "export/DnCsvWriter.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "export/DnCellBytes.h"
#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "infra/DnParallel.h"
#include "infra/DnTargetFile.h"
#include "model/DnCatalog.h"

namespace {

constexpr size_t kCsvBatchRows = 2048;
constexpr size_t kCsvBatchesAhead = 8;  // bounds the memory of finished, unwritten batches

/// Appends \a text as one field. With \a crLf every LF is written as CR LF (a field with an LF
/// is enclosed anyway, so the quoting decision is the same before and after).
void AppendCsvField(QString& out, QStringView text, QChar delimiter, bool crLf) {
  bool enclose = !text.isEmpty() && (text.front() == u' ' || text.back() == u' ');
  if (!enclose)
    for (QChar c : text)
      if (c == delimiter || c == u'"' || c == u'\n' || c == u'\r') {
        enclose = true;
        break;
      }
  if (!enclose) {
    out += text;
    return;
  }
  out += u'"';
  qsizetype run = 0;  // start of the characters not yet copied
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'"') {
      out += text.sliced(run, i + 1 - run);
      out += u'"';
      run = i + 1;
    } else if (c == u'\n' && crLf) {
      out += text.sliced(run, i - run);
      out += u"\r\n";
      run = i + 1;
    }
  }
  out += text.sliced(run);
  out += u'"';
}

/// Encloses the field that starts at \a start of \a out in quotes when CsvField would, with
/// its quotes doubled; \a special marks the bytes that call for quotes.
void QuoteCsvBytes(TDnByteBuf& out, size_t start, const bool (&special)[256], TDnByteBuf& scratch) {
  const size_t n = out.Size() - start;
  if (n == 0) return;
  const auto* p = reinterpret_cast<const uint8_t*>(out.Data() + start);
  bool enclose = p[0] == ' ' || p[n - 1] == ' ';
  for (size_t i = 0; i < n && !enclose; ++i) enclose = special[p[i]];
  if (!enclose) return;
  scratch.Clear();
  scratch.Put(out.Data() + start, n);
  out.Truncate(start);
  out.Put('"');
  const char* q = scratch.Data();
  size_t run = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < n; ++i)
    if (q[i] == '"') {
      out.Put(q + run, i + 1 - run);
      out.Put('"');
      run = i + 1;
    }
  out.Put(q + run, n - run);
  out.Put('"');
}

// Tells the workers' cell writers of one export from those of an earlier one.
std::atomic<uint64_t> gCsvExportId{0};

}  // namespace

QString CsvField(const QString& text, QChar delimiter) {
  QString out;
  AppendCsvField(out, text, delimiter, false);
  return out;
}

void WriteCsv(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
              const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run) {
  auto checkCancel = [&run] {
    if (run.Cancel && run.Cancel->load(std::memory_order_relaxed)) throw TDnCancelled();
  };
  checkCancel();
  const TDnNumFmt fmt{opt.DecimalComma ? u',' : u'.', QChar()};
  const size_t colCount = opt.Cols.size();
  // Only the Langtext gets CR LF inside its field; the Gesamttext keeps its single LFs.
  std::vector<bool> crLf;
  for (TDnCol c : opt.Cols)
    crLf.push_back(c == TDnCol::dcLangtext && opt.LangMode == TLangtextMode::lmLineBreaks);

  TDnTargetFile file(fileName);
  file.SetCancel(run.Cancel);
  if (opt.Encoding == TCsvEncoding::ceUtf8Bom) file.Write("\xEF\xBB\xBF", 3);

  const size_t total = articles.size();
  const size_t batches = (total + kCsvBatchRows - 1) / kCsvBatchRows;
  QString header;
  if (opt.Header) {
    for (size_t i = 0; i < colCount; ++i) {
      if (i > 0) header += opt.Delimiter;
      const TDnCol c = opt.Cols[i];
      QString name = LongName(c);
      if (opt.PricePerUnit && PriceCols.Has(c)) name += QStringLiteral(" je ME");
      AppendCsvField(header, name, opt.Delimiter, false);
    }
    header += u"\r\n";
  }
  auto encode = [&opt](const QString& text) {
    return opt.Encoding == TCsvEncoding::ceWin1252 ? EncodeWin1252(text) : text.toUtf8();
  };
  const QByteArray headerBytes = encode(header);
  file.Write(headerBytes.constData(), headerBytes.size());

  // The Langtext fills the catalog's cache on first use; once filled, every value that the
  // rows need is only read, so two threads can build rows at the same time. A shared catalog
  // caches nothing and is only read anyway.
  const bool langtext =
      std::find(opt.Cols.begin(), opt.Cols.end(), TDnCol::dcLangtext) != opt.Cols.end();
  if (langtext && !cat.IsShared())
    for (size_t i = 0; i < total; ++i) {
      if (i % kCsvBatchRows == 0) checkCancel();
      cat.Langtext(*articles[i]);
    }

  // Two workers build and encode the batches; this thread writes them in their order.
  auto buildText = [&](size_t b) {
    // Each worker keeps the memory of its text from one batch to the next, until it ends.
    thread_local QString text;
    text.resize(0);
    const size_t end = std::min(total, (b + 1) * kCsvBatchRows);
    for (size_t r = b * kCsvBatchRows; r < end; ++r) {
      const TDnArticle& a = *articles[r];
      for (size_t i = 0; i < colCount; ++i) {
        if (i > 0) text += opt.Delimiter;
        AppendCsvField(text, CellValue(cat, a, opt.Cols[i], fmt, opt.PricePerUnit, opt.LangMode),
                       opt.Delimiter, crLf[i]);
      }
      text += u"\r\n";
    }
    return encode(text);
  };
  // The bytes of a field decide its quotes as its characters would, as long as the delimiter
  // is an ASCII character that no encoding makes of another one (Windows-1252 writes "?" for
  // what it lacks).
  const char16_t delimiter = opt.Delimiter.unicode();
  const bool bytePath = delimiter < 0x80 && delimiter != u'?';
  bool special[256] = {};
  special[uint8_t(delimiter)] = special[uint8_t('"')] = special[uint8_t('\n')] =
      special[uint8_t('\r')] = true;
  const uint64_t exportId = ++gCsvExportId;
  const TDnCellCoding coding =
      opt.Encoding == TCsvEncoding::ceWin1252 ? TDnCellCoding::ccWin1252 : TDnCellCoding::ccUtf8;
  auto buildBytes = [&](size_t b) {
    // Each worker keeps its cell writer (with what it has looked up) and its buffers from one
    // batch to the next, until it ends.
    struct TWorker {
      uint64_t Export = 0;
      std::unique_ptr<TDnCellBytes> Cells;
      TDnByteBuf Rows;
      TDnByteBuf Field;
    };
    thread_local TWorker w;
    if (w.Export != exportId) {
      w.Cells = std::make_unique<TDnCellBytes>(cat, coding, fmt, opt.PricePerUnit, opt.LangMode,
                                               opt.LangMode == TLangtextMode::lmLineBreaks);
      w.Export = exportId;
    }
    w.Rows.Clear();
    const char delim = char(delimiter);
    const size_t end = std::min(total, (b + 1) * kCsvBatchRows);
    for (size_t r = b * kCsvBatchRows; r < end; ++r) {
      const TDnArticle& a = *articles[r];
      for (size_t i = 0; i < colCount; ++i) {
        if (i > 0) w.Rows.Put(delim);
        const size_t start = w.Rows.Size();
        w.Cells->Append(w.Rows, a, opt.Cols[i]);
        QuoteCsvBytes(w.Rows, start, special, w.Field);
      }
      w.Rows.Put("\r\n");
    }
    return QByteArray(w.Rows.Data(), qsizetype(w.Rows.Size()));
  };
  auto build = [&](size_t b) { return bytePath ? buildBytes(b) : buildText(b); };
  std::optional<TDnOrderedPipeline<QByteArray>> pipeline;
  try {
    pipeline.emplace(batches, 2, kCsvBatchesAhead, build);
  } catch (const std::system_error&) {
    throw TDnError(CannotWriteMessage(
        fileName, QStringLiteral("Es kann kein weiterer Thread gestartet werden.")));
  }
  for (size_t b = 0;; ++b) {
    checkCancel();
    QByteArray bytes;
    try {
      if (!pipeline->Next(&bytes)) break;
    } catch (const std::bad_alloc&) {
      throw TDnError(CannotWriteMessage(fileName, DnOutOfMemoryText()));
    }
    file.Write(bytes.constData(), bytes.size());
    if (run.Progress) run.Progress(qint64(std::min(total, (b + 1) * kCsvBatchRows)), qint64(total));
  }
  if (run.Progress && batches == 0) run.Progress(0, 0);
  pipeline.reset();
  file.Commit();
}
