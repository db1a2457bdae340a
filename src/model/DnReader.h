#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <optional>

#include "infra/DnInputFile.h"
#include "model/DnCatalog.h"
#include "model/DnRecordParser.h"

/// One load into a catalog: collects the inputs (ZIP members included), reads them in the
/// fixed order (price files last, group files before them), splits, decodes and repairs their
/// lines and hands the records to its TDnRecordParser; at the end it sweeps out deleted
/// articles, puts Staffeln in order and writes the log's summary. Lives as long as the load.
class TDnReader {
 public:
  explicit TDnReader(TDnCatalog& cat);

  /// Reads \a files into the catalog and finishes it, as TDnCatalog::LoadFiles describes.
  void LoadFiles(const QStringList& files, const TDnProgress& progress,
                 const std::atomic<bool>* cancel = nullptr);
  /// Reads one input's raw bytes: decodes, splits and repairs record lines, parses them and
  /// appends the input's TDnSourceInfo. Reports progress between \a lo and \a hi. With
  /// \a file, the block that \a data lies in, the memory of what has been read is given back
  /// while reading goes on.
  /// With \a codepage, the bytes are decoded in that code page instead of the one they look like.
  void ReadSource(const QString& name, QByteArrayView data, const TDnProgress& progress, int lo,
                  int hi, TDnFileBytes* file = nullptr,
                  std::optional<TDnCodepage> codepage = std::nullopt);
  /// Parses one record line (TDnRecordParser::ParseRecord).
  void ParseRecord(TDnFormat fmt, QStringView line, TDnSourceInfo& src, int lineNo = 0) {
    FParser.ParseRecord(fmt, line, src, lineNo);
  }
  /// Once every input is read: deleted articles out, Staffeln in order, header facts and the
  /// log's summary lines.
  void Finish();
  /// From which input size on ReadSource splits and decodes the lines on a helper thread while
  /// it applies them (the result is the same either way); 4 MB unless set.
  void SetPipelineFrom(qint64 bytes) { FPipelineFrom = bytes; }

 private:
  TDnCatalog& FCat;
  TDnRecordParser FParser;
  qint64 FPipelineFrom;
};

// Which files a load reads and in which order, and how it names them.

/// Reading-order class of an input: 2 price file, 1 group file, 0 article data.
int SourceOrder(QStringView fileName);
/// .WRG, .RAB or a three-digit extension such as .001.
bool IsDatanormExt(QStringView fileName);
/// The chosen file and, for a file named DATANORM or DATPREIS, its non-empty siblings of those
/// names that begin like a record; sorted, case-insensitive, without duplicates.
QStringList FindRelatedFiles(const QString& path);
/// ZIP archives, or files whose first byte is a capital letter and second ';' or a blank.
bool LooksLikeDatanorm(const QString& path);
/// "DATANORM 5" for a file of version 5, otherwise "DATANORM 4".
QString SourceFormatName(TDnFormat fmt);
/// The read log's summary line of one input: "Name: DATANORM 5, DOS (CP850), 12 Sätze, Stand …".
QString SourceSummary(const TDnSourceInfo& s);
