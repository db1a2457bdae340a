// SPDX-License-Identifier: MIT
// What a comparison gives to read: the change table, its export, the summary and its JSON.
#include "logic/DnCompareReport.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "export/DnNumbers.h"
#include "logic/DnDetailTexts.h"
#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

// Returns pointers into cmp.Rows(), in that order. They stay usable only while the comparison and
// its row vector stay as they are.
std::vector<const TDnCmpRow*> SelectCmpRows(const TDnComparison& cmp, const TDnCmpFilter& filter) {
  std::vector<const TDnCmpRow*> rows;
  for (const TDnCmpRow& r : cmp.Rows())
    if (filter.Selects(r)) rows.push_back(&r);
  return rows;
}

namespace {

/// Whether field \a f is a price that a new or removed article shows on its side.
bool IsCarriedPrice(size_t f) {
  // The price unit column is a numeric price-kind field, but it is left out. So a new or removed
  // article never gets an "alt/neu" pair just for its price unit.
  const TDnCmpField& field = kDnCmpFields[f];
  return field.Number && field.Kind == TDnCmpKind::ckPrice && field.Col != TDnCol::dcPE;
}

/// The price fields a new or removed \a row has a value in (bit i for kDnCmpFields[i]).
uint32_t CarriedPrices(const TDnComparison& cmp, const TDnCmpRow& row) {
  // Changed and unchanged rows carry no prices this way; their columns come only from their
  // Changed bits.
  if (row.Status != TDnCmpStatus::csNew && row.Status != TDnCmpStatus::csRemoved) return 0;
  uint32_t fields = 0;
  for (size_t f = 0; f < kDnCmpFields.size(); ++f) {
    if (!IsCarriedPrice(f)) continue;
    // Only HasOld and HasNew are read, so the number format does not matter here and the invariant
    // one is used.
    const TDnCmpValue v = cmp.Value(row, int(f), kNumFmtInvariant);
    if (v.HasOld || v.HasNew) fields |= uint32_t(1) << f;
  }
  return fields;
}

}  // namespace

TDnTable CmpChangeTable(const TDnComparison& cmp, const std::vector<const TDnCmpRow*>& rows,
                        const TDnNumFmt& fmt, uint32_t wanted) {
  uint32_t fields = 0;
  // The prices of new and removed articles also when the changes asked for are others.
  for (const TDnCmpRow* r : rows) fields |= (r->Changed & wanted) | CarriedPrices(cmp, *r);
  TDnTable t;
  t.SheetName = QStringLiteral("Vergleich");
  t.Title = QStringLiteral("Vergleich DATANORM ") + cmp.NewCatalog().Lieferant + u' ' +
            cmp.OldCatalog().Datum + QStringLiteral(" \u2192 ") + cmp.NewCatalog().Datum;
  t.Headers = {QStringLiteral("Status"), LongName(TDnCol::dcArtNr), QStringLiteral("Kurztext")};
  t.Widths = {11, ColumnWidth(TDnCol::dcArtNr) / 6.5, 50};
  // Each shown field takes two columns, or three for a number. The Row lambda walks this same list
  // with the same widths, so both must stay in step.
  std::vector<int> shown;  // the fields with columns
  for (size_t f = 0; f < kDnCmpFields.size(); ++f) {
    if (!(fields & (uint32_t(1) << f))) continue;
    shown.push_back(int(f));
    const QString name = CmpFieldName(int(f));
    const TDnCol col = kDnCmpFields[f].Col;
    // Langtext gets a fixed wide column; every other field gets at least 12.
    const double width = col == TDnCol::dcLangtext ? 60 : std::max(12.0, ColumnWidth(col) / 6.5);
    t.Headers.push_back(name + QStringLiteral(" alt"));
    t.Headers.push_back(name + QStringLiteral(" neu"));
    t.Widths.push_back(width);
    t.Widths.push_back(width);
    if (kDnCmpFields[f].Number) {
      t.Headers.push_back(name + QStringLiteral(" \u00C4nderung %"));
      t.Widths.push_back(12);
    }
  }
  // The former numbers of renamed articles, in a column of their own at the end.
  const bool renamed =
      std::any_of(rows.begin(), rows.end(), [](const TDnCmpRow* r) { return r->Renamed; });
  // Appended after all field columns, so after the field loop the Row lambda's pos lands exactly
  // on it.
  if (renamed) {
    t.Headers.push_back(LongName(TDnCol::dcArtNr) + QStringLiteral(" vorher"));
    t.Widths.push_back(ColumnWidth(TDnCol::dcArtNr) / 6.5);
  }
  t.RowCount = rows.size();
  // cmp and rows are captured by reference, which is why both must outlive the table. Cells are
  // written by index, and a cell the lambda does not set keeps what the caller passed in, so the
  // vector must already hold one entry per header.
  t.Row = [&cmp, &rows, shown, fmt, renamed](size_t i, std::vector<TDnTableCell>* cells) {
    using K = TDnTableCell::TKind;
    const TDnCmpRow& r = *rows[i];
    auto text = [](const QString& s) {
      TDnTableCell c;
      c.Kind = K::tkText;
      c.Text = s;
      return c;
    };
    (*cells)[0] = text(CmpStatusText(r.Status));
    (*cells)[1] = text(cmp.ArtNr(r));
    (*cells)[2] = text(cmp.Kurztext(r));
    // The field columns start after Status, article number and Kurztext.
    size_t pos = 3;
    for (int f : shown) {
      const TDnCmpField& field = kDnCmpFields[size_t(f)];
      const size_t width = field.Number ? 3 : 2;
      // A new or removed article carries its prices on its side.
      if (IsCarriedPrice(size_t(f)) &&
          (r.Status == TDnCmpStatus::csNew || r.Status == TDnCmpStatus::csRemoved)) {
        // A removed row has only an old value and a new row only a new one. No percent cell is
        // written, since there is nothing to compare against.
        const TDnCmpValue v = cmp.Value(r, f, fmt);
        const K kind = PriceCols.Has(field.Col) ? K::tkPrice : K::tkNumber;
        if (v.HasOld) (*cells)[pos] = TDnTableCell{kind, QString(), v.OldNumber};
        if (v.HasNew) (*cells)[pos + 1] = TDnTableCell{kind, QString(), v.NewNumber};
      } else if (r.Changed & (uint32_t(1) << f)) {
        const TDnCmpValue v = cmp.Value(r, f, fmt);
        if (field.Number) {
          const K kind = PriceCols.Has(field.Col) ? K::tkPrice : K::tkNumber;
          if (v.HasOld) (*cells)[pos] = TDnTableCell{kind, QString(), v.OldNumber};
          if (v.HasNew) (*cells)[pos + 1] = TDnTableCell{kind, QString(), v.NewNumber};
          // Set only when both values exist and the old one is not 0, so a price that appears or
          // drops to nothing gets no percent.
          if (v.HasPercent) (*cells)[pos + 2] = TDnTableCell{K::tkPercent, QString(), v.Percent};
        } else {
          (*cells)[pos] = text(v.OldText);
          (*cells)[pos + 1] = text(v.NewText);
        }
      }
      // Advances by the full width even when nothing was written, keeping every later field under
      // its own header.
      pos += width;
    }
    // A renamed row always has an Old article, whose former number is read from the older
    // catalog's strings.
    if (renamed && r.Renamed) (*cells)[pos] = text(cmp.OldCatalog().Str(r.Old->ArtNr));
  };
  return t;
}

namespace {

/// The number format of the change table's texts: the CSV decimal sign in a CSV file.
TDnNumFmt CmpTableFormat(const TCsvOptions& opt) {
  // In a CSV file the decimal sign follows opt.DecimalComma and the second member is left a null
  // QChar. Every other format uses the German number format.
  return opt.FileFormat == TExportFormat::efCsv ? TDnNumFmt{opt.DecimalComma ? u',' : u'.', QChar()}
                                                : kNumFmtDE;
}

}  // namespace

TDnExportJob ComparisonExportJob(const TDnComparison& cmp, std::vector<const TDnCmpRow*> rows,
                                 const QString& fileName, const TCsvOptions& opt, uint32_t fields) {
  TDnExportJob job;
  job.FileName = fileName;
  job.Format = opt.FileFormat;
  job.Header = opt.Header;
  job.Count = qsizetype(rows.size());
  job.Catalogs = {&cmp.OldCatalog(), &cmp.NewCatalog()};
  // The message is built once, now, with "%1" standing for the file name. At the end only the name
  // is filled in, and the count argument is ignored.
  job.DoneText = [text = CmpExportDoneText(rows, QStringLiteral("%1"))](
                     qsizetype, const QString& name) { return text.arg(name); };
  // The rows move into one shared, immutable vector, so every copy of Write refers to the same
  // list instead of copying it again.
  auto shared = std::make_shared<const std::vector<const TDnCmpRow*>>(std::move(rows));
  // Only a pointer to the comparison is kept, so the comparison and its catalogs must stay alive
  // and unchanged until the job has run.
  const TDnComparison* c = &cmp;
  job.Write = [c, shared, fileName, opt, fields](const TDnExportRun& run) {
    // The table is built only when the job runs, while *shared and *c are held by this lambda. The
    // table's references into them therefore stay valid throughout WriteTable.
    WriteTable(CmpChangeTable(*c, *shared, CmpTableFormat(opt), fields), fileName, opt, run);
  };
  return job;
}

QString CmpExportDoneText(const std::vector<const TDnCmpRow*>& rows, const QString& fileName) {
  std::array<qsizetype, 4> count{};
  // The count is indexed by the status's enum value, one slot for each of the four statuses.
  for (const TDnCmpRow* r : rows) ++count[size_t(r->Status)];
  QStringList kinds;
  for (TDnCmpStatus s : {TDnCmpStatus::csNew, TDnCmpStatus::csRemoved, TDnCmpStatus::csChanged,
                         TDnCmpStatus::csUnchanged})
    if (count[size_t(s)] > 0) kinds << GroupedCount(count[size_t(s)]) + u' ' + CmpStatusText(s);
  const qsizetype n = qsizetype(rows.size());
  QString text = GroupedCount(n) + (n == 1 ? QStringLiteral(" Artikel wurde exportiert")
                                           : QStringLiteral(" Artikel wurden exportiert"));
  if (!kinds.isEmpty()) text += QStringLiteral(" (") + kinds.join(QStringLiteral(", ")) + u')';
  return text + QStringLiteral(":\n") + fileName;
}

// --- before comparing ----------------------------------------------------------------------------

namespace {

QStringList CanonicalSet(const QStringList& files) {
  QStringList set;
  for (const QString& f : files) {
    const QFileInfo info(f);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so such a file falls back to its
    // absolute path.
    set << (canonical.isEmpty() ? info.absoluteFilePath() : canonical);
  }
  set.sort();
  // Sorting before removing duplicates makes order and repeats irrelevant: {b, a, a} and {a, b}
  // give the same set.
  set.removeDuplicates();
  return set;
}

/// The header date "TT.MM.JJJJ"; invalid for any other text.
QDate HeaderDate(const QString& datum) {
  // The text is trimmed first. Anything not in the dd.MM.yyyy form yields an invalid date, which
  // CompareDoubtText then ignores.
  return QDate::fromString(TrimView(datum).toString(), QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

bool SameFiles(const QStringList& a, const QStringList& b) {
  // An empty first list never counts as the same files, even when the second list is empty too.
  return !a.isEmpty() && CanonicalSet(a) == CanonicalSet(b);
}

QString CompareDoubtText(const TDnCatalog& older, const TDnCatalog& newer, bool sameFiles) {
  // Identical files are checked first and win over any date doubt.
  if (sameFiles)
    return QStringLiteral(
        "Beide Lieferungen sind dieselben Dateien; der Vergleich findet keine \u00C4nderungen.");
  const QDate o = HeaderDate(older.Datum), n = HeaderDate(newer.Datum);
  // Only when both header dates parse and the older one is strictly later. Equal or unreadable
  // dates raise no doubt.
  if (o.isValid() && n.isValid() && o > n)
    return QStringLiteral(
               "Die als \u00E4ltere gew\u00E4hlte Lieferung (Stand %1) ist neuer als die andere "
               "(Stand %2); neue und entfernte Artikel w\u00E4ren vertauscht.")
        .arg(older.Datum, newer.Datum);
  return QString();
}

// --- summary -------------------------------------------------------------------------------------

namespace {

QString Line(const QString& label, qint64 value, int indent = 0) {
  // The label with its colon is padded to 34 minus the indent, so values line up in one column at
  // every indent. A longer label is not cut; it pushes its value right.
  return QStringLiteral("%1%2 %3\n")
      .arg(QString(indent, u' '), QString(label + u':').leftJustified(34 - indent))
      .arg(value);
}

QString SideLine(const TDnCatalog& cat, const QString& name) {
  return QStringLiteral("  %1\n  %2\n").arg(name, InfoLine(cat));
}

}  // namespace

QString CmpSummaryText(const TDnComparison& cmp, const QString& oldName, const QString& newName) {
  const TDnCatalog& o = cmp.OldCatalog();
  const TDnCatalog& n = cmp.NewCatalog();
  QString s = QStringLiteral("\u00C4ltere Lieferung:\n") + SideLine(o, oldName) +
              QStringLiteral("Neuere Lieferung:\n") + SideLine(n, newName);
  if (o.Format != n.Format)
    s += QStringLiteral(
             "Hinweis: Die Lieferungen haben verschiedene DATANORM-Versionen (%1 und %2); "
             "verglichen wird, was beide enthalten.\n")
             .arg(o.FormatName(), n.FormatName());
  if (o.Articles.isEmpty())
    s += QStringLiteral("Hinweis: Die \u00E4ltere Lieferung enth\u00E4lt keine Artikel.\n");
  if (n.Articles.isEmpty())
    s += QStringLiteral("Hinweis: Die neuere Lieferung enth\u00E4lt keine Artikel.\n");
  s += u'\n';
  s += Line(QStringLiteral("Neue Artikel"), cmp.CountNew());
  s += Line(QStringLiteral("Entfernte Artikel"), cmp.CountRemoved());
  s += Line(QStringLiteral("Ge\u00E4nderte Artikel"), cmp.CountChanged());
  // Kinds with no changed article are skipped. Under each remaining kind, the fields of that kind
  // with a nonzero count follow at a deeper indent.
  for (int k = 0; k < kDnCmpKindCount; ++k) {
    if (!cmp.CountKind(TDnCmpKind(k))) continue;
    s += Line(QStringLiteral("davon ") + CmpKindName(TDnCmpKind(k)), cmp.CountKind(TDnCmpKind(k)),
              2);
    for (size_t f = 0; f < kDnCmpFields.size(); ++f)
      if (kDnCmpFields[f].Kind == TDnCmpKind(k) && cmp.CountField(int(f)))
        s += Line(CmpFieldName(int(f)), cmp.CountField(int(f)), 4);
  }
  // The renamed count comes after the kinds, at the same indent, as a share of the changed
  // articles.
  if (cmp.CountRenamed())
    s += Line(QStringLiteral("davon neue Artikelnummer"), cmp.CountRenamed(), 2);
  s += Line(QStringLiteral("Unver\u00E4nderte Artikel"), cmp.CountUnchanged());
  s += u'\n';
  // The average is printed only when at least one article had a list price other than 0 on both
  // sides; otherwise a note says there were none.
  if (cmp.ListPriceCompared() > 0)
    s += QStringLiteral(
             "Durchschnittliche \u00C4nderung des Listenpreises: %1 (%2 Artikel in beiden "
             "Lieferungen mit Listenpreis)\n")
             .arg(CmpPercentText(cmp.AverageListPriceChange()))
             .arg(cmp.ListPriceCompared());
  else
    s += QStringLiteral("Kein Artikel hat in beiden Lieferungen einen Listenpreis.\n");
  for (bool rises : {true, false}) {
    const std::vector<TDnPriceChange> top = cmp.LargestListPriceChanges(rises, kCmpSummaryTop);
    s += rises ? QStringLiteral("\nGr\u00F6\u00DFte Preiserh\u00F6hungen (Listenpreis):\n")
               : QStringLiteral("\nGr\u00F6\u00DFte Preissenkungen (Listenpreis):\n");
    if (top.empty()) s += QStringLiteral("  keine\n");
    for (const TDnPriceChange& c : top)
      s += QStringLiteral("  %1  %2  %3 \u2192 %4  %5\n")
               .arg(CmpPercentText(c.Percent), 9)
               .arg(cmp.ArtNr(*c.Row), FormatPrice(c.Old, kNumFmtDE), FormatPrice(c.New, kNumFmtDE),
                    cmp.Kurztext(*c.Row));
  }
  return s;
}

namespace {

QJsonObject SideJson(const TDnCatalog& cat, const QString& name) {
  QJsonObject o;
  o[QStringLiteral("Name")] = name;
  o[QStringLiteral("Format")] = cat.FormatName();
  o[QStringLiteral("Lieferant")] = cat.Lieferant;
  o[QStringLiteral("Datum")] = cat.Datum;
  o[QStringLiteral("Articles")] = qint64(cat.Articles.size());
  return o;
}

/// A percentage for JSON: rounded to four decimals, so that the output is stable.
double JsonPercent(double p) { return std::round(p * 10000.0) / 10000.0; }

}  // namespace

QByteArray CmpSummaryJson(const TDnComparison& cmp, const QString& oldName,
                          const QString& newName) {
  QJsonObject j;
  j[QStringLiteral("Older")] = SideJson(cmp.OldCatalog(), oldName);
  j[QStringLiteral("Newer")] = SideJson(cmp.NewCatalog(), newName);
  j[QStringLiteral("New")] = qint64(cmp.CountNew());
  j[QStringLiteral("Removed")] = qint64(cmp.CountRemoved());
  j[QStringLiteral("Changed")] = qint64(cmp.CountChanged());
  j[QStringLiteral("Unchanged")] = qint64(cmp.CountUnchanged());
  j[QStringLiteral("Renamed")] = qint64(cmp.CountRenamed());
  QJsonObject kinds;
  // Unlike the text summary, every kind and every field is listed, zero counts included, under the
  // CmpKindKey names and the field keys.
  for (int k = 0; k < kDnCmpKindCount; ++k)
    kinds[CmpKindKey(TDnCmpKind(k))] = qint64(cmp.CountKind(TDnCmpKind(k)));
  j[QStringLiteral("ChangedByKind")] = kinds;
  QJsonObject fields;
  for (size_t f = 0; f < kDnCmpFields.size(); ++f)
    fields[QLatin1String(kDnCmpFields[f].Key)] = qint64(cmp.CountField(int(f)));
  j[QStringLiteral("ChangedByField")] = fields;
  j[QStringLiteral("ListPriceCompared")] = qint64(cmp.ListPriceCompared());
  // Gives 0 when no list price was compared, as AverageListPriceChange does.
  j[QStringLiteral("AverageListPriceChange")] = JsonPercent(cmp.AverageListPriceChange());
  for (bool rises : {true, false}) {
    QJsonArray list;
    for (const TDnPriceChange& c : cmp.LargestListPriceChanges(rises, kCmpSummaryTop)) {
      QJsonObject e;
      e[QStringLiteral("ArtNr")] = cmp.ArtNr(*c.Row);
      e[QStringLiteral("Kurztext")] = cmp.Kurztext(*c.Row);
      // Prices are written as they are; only percentages are rounded.
      e[QStringLiteral("Old")] = c.Old;
      e[QStringLiteral("New")] = c.New;
      e[QStringLiteral("Percent")] = JsonPercent(c.Percent);
      list.append(e);
    }
    j[rises ? QStringLiteral("LargestRises") : QStringLiteral("LargestFalls")] = list;
  }
  return QJsonDocument(j).toJson(QJsonDocument::Indented);
}
