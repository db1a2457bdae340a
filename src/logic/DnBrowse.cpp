// SPDX-License-Identifier: MIT
#include "logic/DnBrowse.h"

#include <QDir>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

#include "infra/DnError.h"
#include "infra/DnParallel.h"

// Folds only A–Z; umlauts and other letters stay as they are, so "ÄBC" becomes "Äbc". Query and
// search texts must go through the same folding to match.
QString AsciiLower(QStringView s) {
  QString out = s.toString();
  for (QChar& c : out)
    if (c >= u'A' && c <= u'Z') c = QChar(char16_t(c.unicode() + 32));
  return out;
}

// Doubles every ampersand so that a widget label shows it instead of taking it as a shortcut
// marker: "A&B" becomes "A&&B". LabelText undoes it.
QString EscapeAmp(const QString& s) {
  QString out = s;
  out.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return out;
}

// Turns each "&&" back into one "&", the reverse of EscapeAmp.
QString LabelText(const QString& escaped) {
  QString s = escaped;
  return s.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Never throws: any exception becomes the message in Err. The result then holds either a catalog
// or an error, never both.
TDnLoadResult LoadCatalog(const QStringList& files, const TDnProgress& progress) {
  TDnLoadResult r;
  try {
    r.Cat = std::make_unique<TDnCatalog>();
    r.Cat->LoadFiles(files, [&progress](int p, const QString& m) {
      // Loading takes the first 90 % of the progress bar: 50 from the loader is shown as 45. The
      // later steps report 92 and 96.
      if (progress) progress(p * 9 / 10, m);
    });
    // A file opened by mistake would otherwise replace the catalog on screen with nothing.
    if (!files.isEmpty() && !HasRecords(*r.Cat)) throw TDnError(NoRecordsText(files));
    if (progress) progress(92, QStringLiteral("Bereite Tabelle vor \u2026"));
    r.Texts = BuildSearchTexts(*r.Cat);
    if (progress) progress(96, QStringLiteral("Pr\u00FCfe Spalten \u2026"));
    r.WithData = ColumnsWithData(*r.Cat);
  } catch (...) {
    r.Err = DnErrorText(std::current_exception());
  }
  // A catalog that loaded but failed in a later step is dropped too.
  if (!r.Err.isEmpty()) r.Cat.reset();
  return r;
}

// A source that had only a header still counts, so a catalog without articles is not taken for a
// wrong file.
bool HasRecords(const TDnCatalog& cat) {
  for (const TDnSourceInfo& s : cat.Sources)
    if (s.Records > 0 || s.Header) return true;
  return false;
}

// Each name is set in German quotes with native separators. One file gives the singular sentence;
// several are joined by commas in the plural one.
QString NoRecordsText(const QStringList& files) {
  QStringList names;
  for (const QString& f : files)
    names << QStringLiteral("\u201E") + QDir::toNativeSeparators(f) + QStringLiteral("\u201C");
  if (names.size() == 1)
    return QStringLiteral("Die Datei %1 enth\u00E4lt keine DATANORM-S\u00E4tze.").arg(names[0]);
  return QStringLiteral("Die Dateien %1 enthalten keine DATANORM-S\u00E4tze.")
      .arg(names.join(QStringLiteral(", ")));
}

// An article counts as having a long text if it has a long-text key or D lines of its own.
qsizetype CountWithLangtext(const TDnCatalog& cat) {
  qsizetype n = 0;
  for (const TDnArticle& a : cat.Articles)
    if (!a.LangtextKey.IsEmpty() || a.HasDLines) ++n;
  return n;
}

QString InfoLine(const TDnCatalog& cat) {
  // Joined, not filled in with arg(): a "%1" inside a supplier's text must stay as it is.
  QStringList parts{cat.FormatName()};
  // Supplier and date are left out when they are blank after trimming.
  if (!TrimView(cat.Lieferant).isEmpty()) parts << cat.Lieferant;
  if (!TrimView(cat.Datum).isEmpty()) parts << QStringLiteral("Stand ") + cat.Datum;
  // The counts are made into strings first, so one multi-argument arg fills all four placeholders
  // in a single pass.
  parts << QStringLiteral("%1 Artikel, %2 mit Langtext, %3 Warengruppen, %4 Rabattgruppen")
               .arg(QString::number(cat.Articles.size()), QString::number(CountWithLangtext(cat)),
                    QString::number(cat.CountWG()), QString::number(cat.CountRabatt()));
  QString s = parts.join(QStringLiteral("  \u00B7  "));
  // These two counts are only added when nonzero, after a comma rather than the dot separator.
  if (cat.CntPreise > 0) s += QStringLiteral(", %1 Preise aus Preispflege").arg(cat.CntPreise);
  if (cat.CntRepaired > 0)
    s += QStringLiteral(", %1 defekte S\u00E4tze repariert").arg(cat.CntRepaired);
  return s;
}

namespace {

/// "ab 45 bis 899 m²", "ab 1.800 m²", "bis 44 m²" or "".
QString DetailRange(const TDnStaffel& s, const QString& unit) {
  // A range needs both ends above zero; one-sided or empty ranges are left to StaffelMengeText.
  if (s.Ab > 0 && s.Bis > 0) {
    QString out = QStringLiteral("ab ") + FormatDecimal(s.Ab, 0, 3, kNumFmtDE) +
                  QStringLiteral(" bis ") + FormatDecimal(s.Bis, 0, 3, kNumFmtDE);
    return unit.isEmpty() ? out : out + QLatin1Char(' ') + unit;
  }
  return StaffelMengeText(s, unit, kNumFmtDE);
}

/// One line per step of \a a for the detail pane, prices per the article's price unit with
/// \a suffix (" je m²"), each with its difference to the price it is based on.
QStringList StaffelLines(TDnCatalog& cat, const TDnArticle& a, const QString& unit,
                         const QString& suffix) {
  QStringList lines;
  // Articles without steps skip reading the catalog's steps at all.
  if (a.StCount == 0) return lines;
  const std::vector<TDnStaffel> steps = cat.Staffeln(a);
  const QString minus = QStringLiteral("\u2212");
  auto percent = [&](double p, int decimals) {
    return (p < 0 ? minus : QStringLiteral("+")) +
           FormatDecimal(std::fabs(p), decimals, decimals, kNumFmtDE) + QStringLiteral(" %");
  };
  for (const TDnStaffel& s : steps) {
    // Once the limit is reached, one last line counts the rest: with a limit of 10 and 14 steps it
    // reads "… 4 weitere Staffeln".
    if (lines.size() == kDetailMaxStaffeln) {
      lines
          << QStringLiteral("\u2026 %1 weitere Staffeln").arg(steps.size() - size_t(lines.size()));
      break;
    }
    double base = 0;
    // Basis 2 compares with the net price: the article's own, else its purchase price, else 0. Any
    // other basis uses the list price, if there is one. A base of 0 leaves the percentage out.
    if (s.Basis == 2) {
      if (a.HasNetto)
        base = a.Nettopreis;
      else if (!cat.Einkaufspreis(a, &base))
        base = 0;
    } else if (a.HasListe) {
      base = a.Listenpreis;
    }
    const QString baseName =
        s.Basis == 2 ? QStringLiteral("Nettopreis") : QStringLiteral("Listenpreis");
    // The step's value is given per its own price unit and is rescaled to the article's, each unit
    // at least 1. Wert 12 per PE 10 for an article with PE 100 gives 12 / 10 × 100 = 120.
    const double price = s.Wert / double(std::max(s.PE, 1)) * double(std::max(a.PE, 1));
    const QString range = DetailRange(s, unit);
    QString line;
    // Art 1 is an absolute step price, shown with its difference to the base: price 90 against
    // base 100 gives "−10,0 %".
    if (s.Art == 1) {
      line = QStringLiteral("Staffelpreis");
      if (!range.isEmpty()) line += QLatin1Char(' ') + range;
      line += QStringLiteral(": ") + FormatPrice(price, kNumFmtDE) + QLatin1Char(' ') +
              cat.Waehrung + suffix;
      if (base > 0)
        line += QStringLiteral(" (%1 zum %2)").arg(percent(price / base * 100 - 100, 1), baseName);
    } else {
      line = s.Abschlag ? QStringLiteral("Abschlag") : QStringLiteral("Zuschlag");
      if (!range.isEmpty()) line += QLatin1Char(' ') + range;
      const double signedValue = s.Abschlag ? -s.Wert : s.Wert;
      // Art 3 holds a percentage, shown signed with two decimals. Other kinds hold an amount,
      // shown with its share of the base: an Abschlag of 5 on a base of 50 gives "(−10,0 %)".
      if (s.Art == 3) {
        line += QStringLiteral(": ") + percent(signedValue, 2) + QStringLiteral(" auf ") + baseName;
      } else {
        line += QStringLiteral(": ") + (s.Abschlag ? minus : QStringLiteral("+")) +
                FormatPrice(price, kNumFmtDE) + QLatin1Char(' ') + cat.Waehrung + suffix +
                QStringLiteral(" auf ") + baseName;
        if (base > 0)
          line +=
              QStringLiteral(" (%1)").arg(percent((s.Abschlag ? -price : price) / base * 100, 1));
      }
    }
    lines << line;
  }
  return lines;
}

}  // namespace

// A null article gives empty texts. Head, Info and Staffeln pass through EscapeAmp for labels; the
// memo does not.
TDnDetailTexts DetailTexts(TDnCatalog& cat, const TDnArticle* pa) {
  TDnDetailTexts d;
  if (!pa) return d;
  const TDnArticle& a = *pa;
  d.Head = EscapeAmp(cat.Str(a.ArtNr) + QStringLiteral("  \u2013  ") + cat.Kurztext(a));

  const QString unit = cat.Einheit(a);
  // A price unit below 2 gives " je m²"; otherwise the unit count is included, as in " je 100 m²".
  const QString suffix =
      a.PE < 2 ? QStringLiteral(" je ") + unit : QStringLiteral(" je %1 %2").arg(a.PE).arg(unit);
  auto priceText = [](double v) { return FormatDecimal(v, 2, 2, kNumFmtDE); };
  QStringList parts;
  auto pricePart = [&](const char16_t* label, double v) {
    parts << QString::fromUtf16(label) + priceText(v) + QLatin1Char(' ') + cat.Waehrung + suffix;
  };
  if (a.HasListe) pricePart(u"Listenpreis ", a.Listenpreis);
  if (a.HasNetto) pricePart(u"Nettopreis ", a.Nettopreis);
  if (a.HasUVP) pricePart(u"UVP ", a.UVP);
  if (!a.PreisHinweis.IsEmpty()) parts << cat.Str(a.PreisHinweis);
  auto discountText = [&] {
    return CellValue(cat, a, TDnCol::dcRabatt, kNumFmtDE, false, TLangtextMode::lmLineBreaks);
  };
  TDnRabatt r;
  // An article's own discounts take precedence. Next comes a discount group found in the catalog,
  // with its values. Otherwise only the group's name is shown.
  if (a.RabCount > 0)
    parts << QStringLiteral("Artikelrabatt ") + discountText();
  else if (cat.FindRabatt(a, &r))
    parts << QStringLiteral("Rabattgruppe ") + cat.Str(a.RabGr) + QStringLiteral(" (") +
                 discountText() + QLatin1Char(')');
  else if (!a.RabGr.IsEmpty())
    parts << QStringLiteral("Rabattgruppe ") + cat.Str(a.RabGr);
  // ek is only read when Einkaufspreis reports a price.
  double ek;
  if (cat.Einkaufspreis(a, &ek))
    parts << QStringLiteral("EK ") + priceText(ek) + QLatin1Char(' ') + cat.Waehrung;
  if (!a.WG.IsEmpty() || !a.HWG.IsEmpty()) {
    QString group = cat.WGText(a);
    // The product group's text is preferred, with the main group's as the fallback. The codes are
    // joined and trimmed, so a missing one leaves no stray space.
    if (group.isEmpty()) group = cat.HWGText(a);
    QString p = QStringLiteral("Warengruppe ") +
                TrimView(cat.Str(a.HWG) + QLatin1Char(' ') + cat.Str(a.WG)).toString();
    if (!group.isEmpty()) p += QLatin1Char(' ') + group;
    parts << p;
  }
  if (!a.EAN.IsEmpty()) parts << QStringLiteral("EAN ") + cat.Str(a.EAN);
  QString maker = cat.Str(a.Hersteller) + QLatin1Char(' ') + cat.Str(a.HerstArtNr);
  if (!a.HerstTyp.IsEmpty()) maker += QStringLiteral(" (") + cat.Str(a.HerstTyp) + QLatin1Char(')');
  // Trimmed after joining, so a missing maker or number leaves no "Hersteller" part at all.
  maker = TrimView(maker).toString();
  if (!maker.isEmpty()) parts << QStringLiteral("Hersteller ") + maker;
  const QString bild = cat.BildName(a);
  if (!bild.isEmpty()) parts << QStringLiteral("Bild ") + bild;
  d.Info = EscapeAmp(parts.join(QStringLiteral("  \u00B7  ")));
  d.Staffeln = EscapeAmp(StaffelLines(cat, a, unit, suffix).join(QLatin1Char('\n')));

  const QString lang = cat.Langtext(a);
  if (lang.isEmpty()) {
    d.Memo = QStringLiteral("(kein Langtext)");
  } else {
    d.Memo = lang;
    // Line breaks become CR LF for the memo.
    d.Memo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  }
  return d;
}

// --- TDnBrowser ------------------------------------------------------------------------------

void TDnBrowser::TakeLoad(TDnLoadResult&& r) {
  // The sort is reset and the long-text search texts are dropped, so that ApplyFilter builds them
  // again for the new catalog.
  FView.clear();
  FCat = std::move(r.Cat);
  FSearch = std::move(r.Texts);
  FSearchLang = TDnSearchTexts();
  FHaveSearchLang = false;
  FWithData = r.WithData;
  FSortCol = -1;
}

// Unknown keys in the comma list are ignored. If no chosen column has data, the defaults are used,
// plus the main-group columns when no product group has data. Only columns with data reach the
// grid and the chooser, in column order.
void TDnBrowser::BuildColumns(const QString& gridCols) {
  TDnCols chosen;
  if (!gridCols.isEmpty())
    for (QStringView part : QStringView(gridCols).split(u',')) {
      TDnCol c;
      if (TryParseColumnKey(part, &c)) chosen.Include(c);
    }
  if (!chosen.Intersects(FWithData)) {
    chosen = DefaultTableCols;
    if (!FWithData.Has(TDnCol::dcWG)) {
      chosen.Include(TDnCol::dcHWG);
      chosen.Include(TDnCol::dcHWGText);
    }
  }
  FGridCols.clear();
  FChooserEntries.clear();
  for (int i = 0; i < kDnColCount; ++i) {
    const TDnCol c = TDnCol(i);
    if (!FWithData.Has(c)) continue;
    if (chosen.Has(c)) FGridCols.push_back(c);
    FChooserEntries.push_back(TDnColumnEntry{c, LongName(c), chosen.Has(c)});
  }
}

// All columns are shown here, even those without data. The sort is cleared because the column
// indices change.
void TDnBrowser::ShowAllColumns() {
  FGridCols.clear();
  for (int i = 0; i < kDnColCount; ++i) FGridCols.push_back(TDnCol(i));
  FSortCol = -1;
}

// An index out of range, or unchecking the last checked column, returns false and changes nothing.
// Otherwise the new key list goes to *newGridCols and the columns are rebuilt from it.
bool TDnBrowser::ToggleColumn(int entry, QString* newGridCols) {
  if (entry < 0 || size_t(entry) >= FChooserEntries.size()) return false;
  std::vector<TDnCol> keys;
  for (size_t i = 0; i < FChooserEntries.size(); ++i) {
    const bool checked = int(i) == entry ? !FChooserEntries[i].Checked : FChooserEntries[i].Checked;
    if (checked) keys.push_back(FChooserEntries[i].Col);
  }
  if (keys.empty()) return false;
  *newGridCols = ColumnKeys(keys);
  // Grid indices shift with the new columns, so the old sort column index would point elsewhere.
  FSortCol = -1;
  BuildColumns(*newGridCols);
  ApplySort();
  return true;
}

namespace {

/// Whole text as a decimal number with a point: optional sign, digits, optional fraction and
/// exponent.
bool ReadInvariantNumber(QStringView text, double* out) {
  // Prices near the limits of a double are written in full: over 300 digits.
  QStringView s = TrimView(text);
  // Only digits, point, signs and e/E are allowed; any other character rejects the whole text, so
  // "1,5" or "12 €" fail.
  if (s.isEmpty() || s.size() > 1000) return false;
  std::string buf;
  buf.reserve(size_t(s.size()));
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' ||
          u == u'E'))
      return false;
    buf += char(u);
  }
  const char* b = buf.data();
  const char* e = b + buf.size();
  // from_chars does not accept a leading plus, so it is skipped: "+5" reads as 5.
  if (*b == '+') ++b;
  double v = 0;
  auto [end, ec] = std::from_chars(b, e, v);
  // Trailing characters, an overflow such as "1e999", or a non-finite result all count as no
  // number.
  if (ec != std::errc() || end != e || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Filter and sort run on two threads from this many articles on.
constexpr qsizetype kParallelMin = 200000;

// Sort key of one row. S holds the upper-case text, N and HasN the number, A the article, and Idx
// the row's position before sorting, which breaks ties.
struct TKey {
  QString S;
  double N = 0;
  bool HasN = false;
  const TDnArticle* A = nullptr;
  qsizetype Idx = 0;
};

}  // namespace

// Numbers count as equal within a relative tolerance of 1e-12, with at least 1e-12 absolute. For
// 1,000,000 and 1,000,000.0000005 the tolerance is 1e-6, so they compare equal.
int CompareSortNumbers(double a, double b) {
  const double tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  if (std::fabs(a - b) <= tol) return 0;
  return a < b ? -1 : 1;
}

// Every word must occur in an article's text for it to be kept. The long-text search texts are
// built once per catalog, on the first search that needs them; beforeLongTexts runs only just
// before that build.
void TDnBrowser::ApplyFilter(const QString& search, bool inLangtext,
                             const std::function<void()>& beforeLongTexts) {
  if (!FCat) return;
  FLastSearch = TrimView(search).toString();
  const QString query = AsciiLower(FLastSearch);
  QStringList words;
  for (QStringView w : QStringView(query).split(u' ', Qt::SkipEmptyParts)) words << w.toString();
  const TDnSearchTexts* texts = &FSearch;
  if (inLangtext && !words.isEmpty()) {
    if (!FHaveSearchLang) {
      if (beforeLongTexts) beforeLongTexts();
      TDnSearchTexts lang;
      lang.ReserveFor(FCat->Articles.size());
      QString buf;
      for (qsizetype i = 0; i < FCat->Articles.size(); ++i) {
        buf = FSearch.At(i);
        // Character 1 is put between the short texts and the long text, so the two do not run
        // together.
        buf += QChar(char16_t(1));
        buf += AsciiLower(FCat->Langtext(FCat->Articles[i]));
        lang.Append(buf);
      }
      FSearchLang = std::move(lang);
      FHaveSearchLang = true;
    }
    texts = &FSearchLang;
  }
  std::vector<TDnSearchWord> prepared;
  for (const QString& w : words) prepared.push_back(texts->Word(w));
  FView.clear();
  const qsizetype n = FCat->Articles.size();
  // Without words, every article is shown in catalog order before sorting.
  if (words.isEmpty()) {
    FView.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) FView.push_back(&FCat->Articles[i]);
    ApplySort();
    return;
  }
  auto match = [&](qsizetype from, qsizetype to, std::vector<const TDnArticle*>& out) {
    for (qsizetype i = from; i < to; ++i) {
      bool all = true;
      for (size_t w = 0; w < prepared.size() && all; ++w) all = texts->Contains(i, prepared[w]);
      if (all) out.push_back(&FCat->Articles[i]);
    }
  };
  // The texts are only read here: large catalogs are searched in two halves at once.
  std::vector<const TDnArticle*> second;
  // Part 0 fills FView directly and part 1 fills second; appending second afterwards gives the
  // same catalog order as a single pass.
  DnSplitRange(n, DnPartsFor(n, kParallelMin), [&](qsizetype from, qsizetype to, int part) {
    match(from, to, part == 0 ? FView : second);
  });
  FView.insert(FView.end(), second.begin(), second.end());
  ApplySort();
}

// Does nothing without a catalog or a valid sort column. Keys are built once per row, then an
// index array is sorted, not the keys.
void TDnBrowser::ApplySort() {
  if (!FCat || FSortCol < 0 || size_t(FSortCol) >= FGridCols.size()) return;
  const TDnCol col = FGridCols[size_t(FSortCol)];
  const bool num = NumericCols.Has(col);
  const bool desc = FSortDesc;
  const size_t n = FView.size();
  std::vector<TKey> keys(n);
  auto makeKeys = [&](qsizetype from, qsizetype to, int) {
    for (qsizetype i = from; i < to; ++i) {
      TKey& k = keys[size_t(i)];
      k.A = FView[size_t(i)];
      k.Idx = i;
      QString text = col == TDnCol::dcLangtext ? JoinLangtextLines(FCat->Langtext(*k.A))
                                               : CellValue(*FCat, *k.A, col, kNumFmtInvariant,
                                                           false, TLangtextMode::lmLineBreaks);
      // Percent signs, "x " and plus signs are stripped so that values like "+5 %" parse as
      // numbers. Text that still fails gets HasN false.
      if (num) {
        text.remove(QStringLiteral(" %"));
        text.remove(QStringLiteral("x "));
        text.remove(QLatin1Char('+'));
        k.HasN = ReadInvariantNumber(text, &k.N);
        if (!k.HasN) k.N = 0;
      } else {
        // Folded once here, so that comparing is a plain ordinal comparison.
        for (QChar& c : text)
          if (c >= u'a' && c <= u'z') c = QChar(char16_t(c.unicode() - 32));
        k.S = std::move(text);
      }
    }
  };
  // The long text fills the catalog's cache on first use: only one thread may ask for it.
  if (col == TDnCol::dcLangtext)
    makeKeys(0, qsizetype(n), 0);
  else
    DnSplitRange(qsizetype(n), DnPartsFor(qsizetype(n), kParallelMin), makeKeys);

  auto compare = [num, desc](const TKey& a, const TKey& b) {
    int c;
    if (num) {
      // Rows without a number, like empty texts below, sort after the others in both directions,
      // because this returns before desc is applied.
      if (a.HasN != b.HasN) return a.HasN ? -1 : 1;
      c = CompareSortNumbers(a.N, b.N);
    } else {
      if (a.S.isEmpty() != b.S.isEmpty()) return a.S.isEmpty() ? 1 : -1;
      c = QtPrivate::compareStrings(QStringView(a.S), QStringView(b.S), Qt::CaseSensitive);
      c = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (desc) c = -c;
    if (c != 0) return c;
    // Ties keep their order from before the sort, even when descending.
    return a.Idx < b.Idx ? -1 : (a.Idx > b.Idx ? 1 : 0);
  };
  // Indices are 32-bit, which holds the positions of up to 2^32 rows.
  auto less = [&](uint32_t x, uint32_t y) { return compare(keys[x], keys[y]) < 0; };
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
  // Merge sorts stay memory-safe even where the tolerance makes the comparison intransitive;
  // the halves are sorted at once and then merged.
  const int parts = DnPartsFor(qsizetype(n), kParallelMin);
  DnSplitRange(qsizetype(n), parts, [&](qsizetype from, qsizetype to, int) {
    std::stable_sort(order.begin() + from, order.begin() + to, less);
  });
  // With two parts each half is already sorted, so one merge gives the whole order.
  if (parts == 2) {
    const qsizetype half = qsizetype(n / 2);
    std::vector<uint32_t> merged(n);
    std::merge(order.begin(), order.begin() + half, order.begin() + half, order.end(),
               merged.begin(), less);
    order.swap(merged);
  }
  // The view is rewritten in the sorted order.
  for (size_t i = 0; i < n; ++i) FView[i] = keys[order[i]].A;
}

// Clicking the sorted column again flips its direction; a new column starts ascending. Refiltering
// then sorts as well.
void TDnBrowser::HeaderClick(int col, const QString& search, bool inLangtext,
                             const std::function<void()>& beforeLongTexts) {
  if (!FCat || col < 0 || size_t(col) >= FGridCols.size()) return;
  if (col == FSortCol) {
    FSortDesc = !FSortDesc;
  } else {
    FSortCol = col;
    FSortDesc = false;
  }
  ApplyFilter(search, inLangtext, beforeLongTexts);
}

// Only records the sort; it takes effect at the next ApplySort or ApplyFilter.
void TDnBrowser::SetSort(int col, bool desc) {
  FSortCol = col;
  FSortDesc = desc;
}

bool TDnBrowser::SortByColumn(TDnCol c, bool desc) {
  const auto it = std::find(FGridCols.begin(), FGridCols.end(), c);
  if (it == FGridCols.end()) return false;
  SetSort(int(it - FGridCols.begin()), desc);
  return true;
}

// Filtered means fewer rows are shown than the catalog holds.
bool TDnBrowser::IsFiltered() const {
  return FCat && qsizetype(FView.size()) < FCat->Articles.size();
}

// Rows outside the view give null.
const TDnArticle* TDnBrowser::ArticleAt(qsizetype row) const {
  return row >= 0 && size_t(row) < FView.size() ? FView[size_t(row)] : nullptr;
}

// The long text is shown joined into one line; every other column uses the German number format.
QString TDnBrowser::CellText(int col, qsizetype row) {
  const TDnArticle* a = ArticleAt(row);
  if (!a || col < 0 || size_t(col) >= FGridCols.size()) return QString();
  const TDnCol c = FGridCols[size_t(col)];
  if (c == TDnCol::dcLangtext) return JoinLangtextLines(FCat->Langtext(*a));
  return CellValue(*FCat, *a, c, kNumFmtDE, false, TLangtextMode::lmLineBreaks);
}

QString TDnBrowser::HeaderText(int col) const {
  if (col < 0 || size_t(col) >= FGridCols.size()) return QString();
  QString s = ShortName(FGridCols[size_t(col)]);
  // The arrow marks the sort column: down when descending, up when ascending.
  if (col == FSortCol) s += FSortDesc ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
  return s;
}

bool TDnBrowser::IsNumericColumn(int col) const {
  return col >= 0 && size_t(col) < FGridCols.size() && NumericCols.Has(FGridCols[size_t(col)]);
}

QString TDnBrowser::StatusText() const {
  if (!FCat) return QString();
  if (IsFiltered())
    return QStringLiteral("%1 von %2 Artikeln angezeigt (Suche: \"%3\")")
        .arg(QString::number(FView.size()), QString::number(FCat->Articles.size()), FLastSearch);
  // Unfiltered, only the article count is shown.
  return QStringLiteral("%1 Artikel").arg(FCat->Articles.size());
}

// The supplier's name is used first, else the first source's name, else the plain program name.
QString CaptionLine(const TDnCatalog& cat) {
  QString name = TrimView(cat.Lieferant).toString();
  if (name.isEmpty() && !cat.Sources.isEmpty()) name = cat.Sources.first().Name;
  if (name.isEmpty()) return QStringLiteral("Tessaro");
  return QStringLiteral("Tessaro \u2013 ") + name;
}

QString TDnBrowser::CaptionText() const {
  return FCat ? CaptionLine(*FCat) : QStringLiteral("Tessaro");
}
