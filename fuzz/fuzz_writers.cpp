// SPDX-License-Identifier: MIT
// Builds a catalog from one input and writes it with every writer, every column, options picked
// by the first byte. The CSV must parse into rows of the same number of fields; every member of
// the workbook must be well-formed XML, and the sheet must hold a row per article and the header.
// The catalog written as DATANORM 5 and 4 must read back as it was, but for what the check
// names a reason for.
#include <zip.h>

#include <QFile>
#include <QXmlStreamReader>

#include "FuzzSupport.h"
#include "export/DnDatanormWriter.h"
#include "export/DnExport.h"
#include "infra/DnError.h"
#include "model/DnCatalog.h"

namespace {

/// The number of fields of each row of \a csv (quoted fields may hold delimiters and line
/// breaks), or an empty list when a quote is left open.
std::vector<int> CsvFieldCounts(const QByteArray& csv, char delimiter) {
  std::vector<int> rows;
  bool quoted = false;
  int fields = 1;
  for (qsizetype i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < csv.size() && csv[i + 1] == '"')
          ++i;
        else
          quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == delimiter) {
      ++fields;
    } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
      rows.push_back(fields);
      fields = 1;
      ++i;
    }
  }
  if (quoted) return {};
  return rows;
}

void CheckCsv(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles, TCsvOptions opt) {
  opt.FileFormat = TExportFormat::efCsv;
  const QString path = FuzzDir() + QStringLiteral("/Export.csv");
  ExportArticles(cat, articles, path, opt);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) __builtin_trap();
  const std::vector<int> rows = CsvFieldCounts(f.readAll(), char(opt.Delimiter.unicode()));
  if (rows.size() != articles.size() + (opt.Header ? 1 : 0)) __builtin_trap();
  for (int n : rows)
    if (n != int(opt.Cols.size())) __builtin_trap();
}

void CheckXlsx(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles, TCsvOptions opt) {
  opt.FileFormat = TExportFormat::efXlsx;
  const QString path = FuzzDir() + QStringLiteral("/Export.xlsx");
  ExportArticles(cat, articles, path, opt);
  int err = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  if (!z) __builtin_trap();
  qint64 sheetRows = -1;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) __builtin_trap();
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t* zf = zip_fopen_index(z, zip_uint64_t(i), 0);
    if (!zf || zip_fread(zf, bytes.data(), st.size) != zip_int64_t(st.size)) __builtin_trap();
    zip_fclose(zf);
    const QByteArray name(st.name);
    if (!name.endsWith(".xml") && !name.endsWith(".rels")) continue;
    QXmlStreamReader xml(bytes);
    qint64 rows = 0;
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"row") ++rows;
    if (xml.hasError()) __builtin_trap();
    if (name == "xl/worksheets/sheet1.xml") sheetRows = rows;
  }
  zip_discard(z);
  if (sheetRows != qint64(articles.size()) + (opt.Header ? 1 : 0)) __builtin_trap();
}

/// Writes the catalog as a delivery of \a version into a folder and, as the export does, reads
/// it back; and once more in memory, read back as one catalog. No difference may go without
/// its reason.
void CheckDatanorm(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                   TDnFormat version, TDnCodepage cp) {
  const TDnDatanormOptions opt{version, cp};
  auto unexplained = [](const TDnCheckReport& rows) {
    for (const TDnCheckRow& r : rows)
      if (r.Reason == CheckReasonDiffers()) {
        if (getenv("FUZZ_DEBUG"))
          fprintf(stderr, "%s | %s | %s | %s\n", qPrintable(r.ArtNr), qPrintable(r.Key),
                  qPrintable(r.Before), qPrintable(r.After));
        return true;
      }
    return false;
  };
  TDnCheckReport rows;
  ExportDatanorm(cat, articles, true, FuzzDir() + QStringLiteral("/dn"), opt, &rows);
  if (unexplained(rows)) __builtin_trap();

  const TDnDelivery d = WriteDelivery(cat, articles, true, opt);
  TDnCatalog back;
  for (const char* name : {"DATANORM.001", "DATANORM.RAB", "DATANORM.WRG", "DATPREIS.001"})
    for (const TDnDeliveryFile& f : d.Files)
      if (f.Name == QLatin1String(name)) back.ReadSource(f.Name, f.Data, nullptr, 0, 100);
  back.FinishReading();
  if (unexplained(CheckDelivery(cat, back, d, true, version))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ClearFuzzDir();
  const uint8_t pick = data[0];
  TDnCatalog cat;
  cat.ReadSource(QStringLiteral("DATANORM.001"),
                 QByteArrayView(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)),
                 nullptr, 0, 100);
  cat.FinishReading();
  std::vector<const TDnArticle*> articles;
  for (const TDnArticle& a : cat.Articles) articles.push_back(&a);
  TCsvOptions opt;
  for (int c = 0; c < kDnColCount; ++c) opt.Cols.push_back(TDnCol(c));
  static const QChar kDelimiters[] = {u';', u',', u'\t'};
  opt.Delimiter = kDelimiters[(pick & 3) % 3];
  opt.DecimalComma = pick & 4;
  opt.Header = !(pick & 8);
  opt.LangMode = pick & 16 ? TLangtextMode::lmLineBreaks : TLangtextMode::lmJoin;
  opt.Encoding = (pick & 32) ? TCsvEncoding::ceWin1252 : TCsvEncoding::ceUtf8Bom;
  opt.PricePerUnit = pick & 64;
  try {
    CheckCsv(cat, articles, opt);
    CheckXlsx(cat, articles, opt);
    const TDnCodepage cp = (pick & 128) ? TDnCodepage::cpDos850 : TDnCodepage::cpUtf8;
    CheckDatanorm(cat, articles, TDnFormat::dfDN5, cp);
    CheckDatanorm(cat, articles, TDnFormat::dfDN4, cp);
  } catch (const TDnError&) {
    // Writing to memory fails only when it is full: not the writers' fault.
  }
  return 0;
}
