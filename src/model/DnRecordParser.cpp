// SPDX-License-Identifier: MIT
// Record lines of DATANORM 4 and 5: dispatch, article, price, text, group and picture records.
#include "model/DnRecordParser.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "infra/DnByteScan.h"
#include "model/DnMarkup.h"
#include "model/DnRecordFields.h"

namespace {

// Joins the two info fields of a DATANORM 5 header and splits off the supplier in a DATANORM 4
// header.
const QString kSep = QStringLiteral(" \u00B7 ");

// Only ASCII a to z are raised, so "a" reads as the flag "A"; every other character stays as it
// is.
QChar Upper(QChar c) { return (c >= u'a' && c <= u'z') ? QChar(char16_t(c.unicode() - 32)) : c; }

}  // namespace

// Sixty-four field views are reserved ahead, so splitting a usual line does not grow the list.
TDnRecordParser::TDnRecordParser(TDnCatalog& cat) : C(cat) { FFields.reserve(64); }

// --- the record parser ---------------------------------------------------------------------

/// Field setters for one article record under one processing flag.
class TDnRecordParser::TFields {
 public:
  // Made for one record in ParseSplit; it keeps references to the parser's field list, the catalog
  // and the input, so it must not outlive that call.
  TFields(TDnRecordParser& parser, const std::vector<QStringView>& f, QChar flag,
          const TDnSourceInfo& src, int lineNo)
      : P(parser), C(parser.C), F(f), Flag(flag), Src(src), LineNo(lineNo) {}

  using TInvalid = TDnRecordParser::TInvalidField;
  // The trimmed value and the article number go to ReportInvalid, which counts every case but logs
  // only the first 20 of each kind.
  void Invalid(TInvalid kind, QStringView value, const TDnArticle& a) {
    P.ReportInvalid(kind, Src.Name, LineNo, TrimView(value), C.Str(a.ArtNr));
  }
  /// The price unit from field \a n when it is not empty; an unknown code is reported and read
  /// as PriceUnit reads it.
  void SetPriceUnit(TDnArticle& a, int n, TDnFormat fmt) {
    QStringView code = FieldAt(F, n);
    // An empty code leaves the article's price unit as it was.
    if (code.isEmpty()) return;
    if (!IsKnownPriceUnit(code, fmt)) Invalid(TInvalid::Preiseinheit, code, a);
    a.PE = PriceUnit(code, fmt);
  }
  /// Reports a discount value that is not a number; the discount itself is read by
  /// ParseRabatt.
  void CheckRabatt(const TDnArticle& a, QStringView value) {
    double v;
    if (!TrimView(value).isEmpty() && !ParseNumber(value, &v)) Invalid(TInvalid::Rabatt, value, a);
  }

  /// set: the trimmed field, unless the flag is "A" and the raw field is empty.
  bool Set(TDnStr& dst, int n, bool shared = false) {
    // Under the change flag "A", an empty raw field keeps the old value; a field of blanks is not
    // empty raw, so it overwrites with empty text. False only in that keep case.
    if (Flag == u'A' && RawField(F, n).isEmpty()) return false;
    // After ParseFields, the span already holds the trimmed range and the pool handle, so the
    // field is not trimmed or hashed again. After ParseRecord, FSpans is null and the view is
    // trimmed here.
    if (P.FSpans && n >= 1 && size_t(n) <= F.size()) {
      const TDnFieldSpan& f = P.FSpans[n - 1];
      const QStringView v(P.FSpanText + f.TrimFrom, f.TrimLen);
      dst = shared ? C.FPool.AddShared(v, f.InHandle) : C.FPool.Add(v, f.InHandle);
      return true;
    }
    QStringView v = FieldAt(F, n);
    dst = shared ? C.FPool.AddShared(v) : C.FPool.Add(v);
    return true;
  }
  // The handles of the short codes that most articles are compared with, worked out once.
  static inline const uint64_t kZero = TDnStrPool::InHandle(u"0"),
                               kOne = TDnStrPool::InHandle(u"1"), kTwo = TDnStrPool::InHandle(u"2");
  void SetZeroEmpty(TDnStr& dst, int n) {
    Set(dst, n, true);
    // "0" in these fields means none and is stored as empty.
    if (C.FPool.Equals(dst, u"0", kZero)) dst = TDnStr();
  }
  // Codes "1" and "2" become the words "Lagerartikel" and "Bestellartikel"; any other value stays
  // as read.
  void SetStock(TDnStr& dst, int n) {
    Set(dst, n, true);
    // Nearly every article has one of the two: their handles are looked up once per load.
    if (C.FPool.Equals(dst, u"1", kOne)) {
      // Added to the pool on first use, then kept in the parser for the rest of the load.
      if (P.FLagerartikel.IsEmpty()) P.FLagerartikel = C.FPool.AddShared(u"Lagerartikel");
      dst = P.FLagerartikel;
    } else if (C.FPool.Equals(dst, u"2", kTwo)) {
      if (P.FBestellartikel.IsEmpty()) P.FBestellartikel = C.FPool.AddShared(u"Bestellartikel");
      dst = P.FBestellartikel;
    }
  }
  void KtJoin(TDnArticle& a, int n1, int n2) {
    QStringView r1 = RawField(F, n1), r2 = RawField(F, n2);
    // A change record that leaves both short-text lines untouched keeps the earlier join decision.
    if (Flag == u'A' && r1.isEmpty() && r2.isEmpty()) return;
    a.KtJoin = NeedsKtJoin(r1, r2);
  }
  // An empty kind reads as 1. An unknown kind is reported, yet its number still chooses the branch
  // below, so kind "5" is stored as a list price.
  void ApplyPrice(TDnArticle& a, QStringView kind, QStringView price) {
    const int32_t k = IntOr(kind, 1);
    if (!TrimView(kind).isEmpty() && !IsKnownPriceKind(kind))
      Invalid(TInvalid::Preiskennzeichen, kind, a);
    double v = 0;
    const bool number = ParseNumber(price, &v);
    if (!number && !TrimView(price).isEmpty())
      Invalid(k == 4 ? TInvalid::UVP : TInvalid::Preis, price, a);
    // A zero, missing or unreadable price stores nothing. Kind 3 with "12345" gives a net price of
    // 123.45 with the note "Werkspreis", and LastPK 2 records which price came last.
    if (number && v != 0) {
      if (k == 4) {
        a.UVP = v;
        a.HasUVP = true;
      } else if (k == 2 || k == 3 || k == 9) {
        a.Nettopreis = v;
        a.HasNetto = true;
        a.LastPK = 2;
        a.PreisHinweis = k == 3   ? C.FPool.AddShared(u"Werkspreis")
                         : k == 9 ? C.FPool.AddShared(u"Preis auf Anfrage (Richtpreis)")
                                  : TDnStr();
      } else {
        a.Listenpreis = v;
        a.HasListe = true;
        a.LastPK = 1;
        a.PreisHinweis = TDnStr();
      }
    } else if (k == 9) {
      a.PreisHinweis = C.FPool.AddShared(u"Preis auf Anfrage");
    }
  }

  void ArticleDN5() {
    // ArticleFor returns null for an empty number and for a delete, which it carries out itself.
    TDnArticle* pa = P.ArticleFor(FieldAt(F, 3), Flag);
    if (!pa) return;
    TDnArticle& a = *pa;
    Set(a.Kurztext1, 4);
    Set(a.Kurztext2, 5);
    KtJoin(a, 4, 5);
    Set(a.ME, 6, true);
    SetPriceUnit(a, 8, TDnFormat::dfDN5);
    ApplyPrice(a, RawField(F, 7), RawField(F, 9));
    Set(a.RabGr, 10, true);
    Set(a.HWG, 11, true);
    Set(a.WG, 12, true);
    Set(a.Matchcode, 13);
    Set(a.AltKurz, 14, true);
    Set(a.AltArtNr, 15);
    Set(a.Hersteller, 16, true);
    Set(a.HerstArtNr, 17);
    Set(a.HerstTyp, 18, true);
    Set(a.EAN, 19);
    Set(a.BildKey, 20);
    a.Anbindung = a.BildKey;
    SetZeroEmpty(a.VPE, 21);
    Set(a.Katalogseite, 22, true);
    Set(a.Textkz, 23, true);
    Set(a.LangtextKey, 24);
    SetZeroEmpty(a.Kostenart, 25);
    SetStock(a.Lager, 26);
    Set(a.RefKurz, 27, true);
    Set(a.RefArtNr, 28);
    a.LangDone = false;
  }

  void ArticleDN4() {
    // Flag "X" renames: field 3 holds the old number, field 5 the new one.
    if (Flag == u'X') {
      P.RenameArticle(FieldAt(F, 3), FieldAt(F, 5));
      return;
    }
    TDnArticle* pa = P.ArticleFor(FieldAt(F, 3), Flag);
    if (!pa) return;
    TDnArticle& a = *pa;
    Set(a.Textkz, 4, true);
    Set(a.Kurztext1, 5);
    Set(a.Kurztext2, 6);
    KtJoin(a, 5, 6);
    // Except under "A" with an empty field 8, the unit is reset to 1 first, so an empty code means
    // per 1.
    if (Flag != u'A' || !FieldAt(F, 8).isEmpty()) {
      a.PE = 1;  // an empty code means per 1 here
      SetPriceUnit(a, 8, TDnFormat::dfDN4);
    }
    Set(a.ME, 9, true);
    ApplyPrice(a, RawField(F, 7), RawField(F, 10));
    Set(a.RabGr, 11, true);
    Set(a.HWG, 12, true);
    Set(a.LangtextKey, 13);
    a.LangDone = false;
  }

  void AdditionalDN4() {
    TDnArticle* pa = P.ArticleFor(FieldAt(F, 3), Flag);
    if (!pa) return;
    TDnArticle& a = *pa;
    Set(a.Matchcode, 4);
    Set(a.AltArtNr, 5);
    Set(a.Katalogseite, 6, true);
    Set(a.EAN, 10);
    Set(a.Anbindung, 11);
    const QString anb = C.Str(a.Anbindung);
    // An Anbindung with a dot after its first character, such as "bild.jpg", is taken as a picture
    // file: it becomes the picture key and maps to itself. ".jpg" does not count.
    if (anb.indexOf(u'.', 1) > 0) {
      a.BildKey = a.Anbindung;
      C.FBilder.insert(anb, anb);
    }
    Set(a.WG, 12, true);
    SetZeroEmpty(a.Kostenart, 13);
    SetZeroEmpty(a.VPE, 14);
    Set(a.RefKurz, 15, true);
    Set(a.RefArtNr, 16);
    // A reference number equal to the EAN is dropped.
    if (C.FPool.Get(a.RefArtNr) == C.FPool.Get(a.EAN)) a.RefArtNr = TDnStr();
    MetallDN4(a);
  }

  /// Fields 7 to 9: weight code ("0" none, "1" the weight is for 100 units, "2" for 1,000),
  /// the metal base in € per 100 kg, the weight in kg with two implied decimals.
  void MetallDN4(TDnArticle& a) {
    const QStringView code = FieldAt(F, 7);
    // Under "A", an empty raw field 7 leaves the metal data untouched, while a field of blanks
    // clears it below.
    if (Flag == u'A' && RawField(F, 7).isEmpty()) return;
    if (code.isEmpty() || code == u"0") {
      C.ClearMetall(a);
      return;
    }
    if (code != u"1" && code != u"2") {
      MetallInvalid(TInvalid::Metallkennzeichen, code, a);
      return;
    }
    TDnCatalog::TMetallEntry e{};
    e.Menge = code == u"1" ? 100 : 1000;
    // The DATANORM 4 base is already per 100 kg, so a divisor of 100 leaves it as read.
    if (!ReadBasis(FieldAt(F, 8), 100, &e.Basis)) {
      MetallInvalid(TInvalid::Metallbasis, RawField(F, 8), a);
      return;
    }
    if (!ReadGewicht(FieldAt(F, 9), &e.Gewicht)) {
      MetallInvalid(TInvalid::Metallgewicht, RawField(F, 9), a);
      return;
    }
    C.SetMetall(a, e);
    ++C.CntMetall;
  }
  void MetallInvalid(TInvalid kind, QStringView value, TDnArticle& a) {
    ++C.CntMetallUngueltig;
    Invalid(kind, value, a);
  }
  /// A base in € per \a perKg kg, as € per 100 kg: a plain number ("150", "150,50").
  static bool ReadBasis(QStringView text, double perKg, double* out) {
    double v = 0;
    // Turns down negative values and values of 1e7 or more. A base of "150" per 1 kg becomes 150 ×
    // 100 / 1 = 15000 per 100 kg.
    if (!ReadPlain(text, &v) || v < 0 || v >= 1e7 || perKg <= 0) return false;
    *out = v * 100.0 / perKg;
    return true;
  }
  /// A weight in kg, two implied decimals when it has no separator ("250" = 2.50 kg).
  static bool ReadGewicht(QStringView text, double* out) {
    return ParseNumber(text, out) && *out >= 0 && *out < 1e7;
  }
  /// A number as written: digits with at most one decimal separator, no implied decimals.
  static bool ReadPlain(QStringView text, double* out) {
    const QStringView t = TrimView(text);
    if (t.isEmpty()) return false;
    // Only a written separator makes this a decimal ("150,50" is 150.5); whole digits stay whole,
    // so "150" is 150 and not 1.50 as ParseNumber would read it.
    if (t.contains(u',') || t.contains(u'.')) return ParseNumber(t, out);
    int32_t i = 0;
    if (!ParseInt(t, &i)) return false;
    *out = i;
    return true;
  }

  /// A Z record of form 3: the metal of the article (fields 6 to 12: metal code, price flag,
  /// price unit, base, the kg the base is for, weight in kg, the units the weight is for).
  void MetallDN5(QStringView artNr) {
    const TDnArticle* found = P.FindArticle(artNr);
    // A form-3 Z record for an unknown article counts among the Staffeln without an article.
    if (!found) {
      ++C.CntStaffelnOhneArtikel;
      return;
    }
    // FindArticle gives a const pointer into the catalog's own article list; the article is
    // changed in place.
    TDnArticle& a = const_cast<TDnArticle&>(*found);
    if (Flag == u'L') {
      C.ClearMetall(a);
      return;
    }
    TDnCatalog::TMetallEntry e{};
    const QStringView code = FieldAt(F, 6);
    e.Name = code.isEmpty() ? TDnStr() : C.FPool.AddShared(MetallName(code));
    double perKg = 100;
    // Field 10 is optional: empty means the base is per 100 kg, and a zero, negative or unreadable
    // value is reported.
    if (!FieldAt(F, 10).isEmpty() && (!ReadPlain(FieldAt(F, 10), &perKg) || perKg <= 0)) {
      MetallInvalid(TInvalid::Metallbasis, RawField(F, 10), a);
      return;
    }
    if (!ReadBasis(FieldAt(F, 9), perKg, &e.Basis)) {
      MetallInvalid(TInvalid::Metallbasis, RawField(F, 9), a);
      return;
    }
    if (!ReadGewicht(FieldAt(F, 11), &e.Gewicht)) {
      MetallInvalid(TInvalid::Metallgewicht, RawField(F, 11), a);
      return;
    }
    const QStringView units = FieldAt(F, 12);
    // Empty means per 1 unit; text that is not a number reads as 0 and is turned down with every
    // value besides 1, 10, 100 and 1000.
    const int32_t menge = units.isEmpty() ? 1 : IntOr(units, 0);
    if (menge != 1 && menge != 10 && menge != 100 && menge != 1000) {
      MetallInvalid(TInvalid::Metallkennzeichen, RawField(F, 12), a);
      return;
    }
    e.Menge = menge;
    C.SetMetall(a, e);
    ++C.CntMetall;
  }

  void PriceDN5() {
    // Field 2 holds the article number here; a price for an unknown article is only counted.
    const TDnArticle* found = P.FindArticle(FieldAt(F, 2));
    if (!found) {
      ++C.CntPreiseOhneArtikel;
      return;
    }
    TDnArticle& a = const_cast<TDnArticle&>(*found);
    ApplyPrice(a, RawField(F, 3), RawField(F, 5));
    SetPriceUnit(a, 4, TDnFormat::dfDN5);
    // A non-empty field 6 replaces the discount group.
    if (!FieldAt(F, 6).isEmpty()) a.RabGr = C.FPool.AddShared(FieldAt(F, 6));
    // Discounts are read only with a list price (empty kind or 1) that is present: three
    // kind/value pairs at fields 7/8, 9/10 and 11/12. Bad ones are reported and left out, so 0 to
    // 3 are passed on.
    if (IntOr(FieldAt(F, 3), 1) == 1 && !FieldAt(F, 5).isEmpty()) {
      TDnRabatt list[3];
      int count = 0;
      for (int n = 7; n <= 11; n += 2) {
        CheckRabatt(a, RawField(F, n + 1));
        if (ParseRabatt(RawField(F, n), RawField(F, n + 1), &list[count])) ++count;
      }
      C.SetArtRabatt(a, list, count);
    }
    ++C.CntPreise;
  }

  void PriceDN4() {
    // Each article takes a block of 9 fields from field 3: number, kind, price and three
    // kind/value pairs. The first block uses fields 3 to 11 and the next starts at field 12; empty
    // numbers are skipped.
    for (int b = 3; size_t(b) <= F.size(); b += 9) {
      QStringView nr = FieldAt(F, b);
      if (nr.isEmpty()) continue;
      const TDnArticle* found = P.FindArticle(nr);
      if (!found) {
        ++C.CntPreiseOhneArtikel;
        continue;
      }
      TDnArticle& a = const_cast<TDnArticle&>(*found);
      ApplyPrice(a, RawField(F, b + 1), RawField(F, b + 2));
      if (IntOr(FieldAt(F, b + 1), 1) == 1 && !FieldAt(F, b + 2).isEmpty()) {
        TDnRabatt list[3];
        int count = 0;
        for (int c = 0; c < 3; ++c) {
          const int k = b + 3 + 2 * c;
          // Discount kind "0" carries a discount group in its value field in place of a discount.
          if (FieldAt(F, k) == u"0") {
            if (!FieldAt(F, k + 1).isEmpty()) a.RabGr = C.FPool.AddShared(FieldAt(F, k + 1));
            continue;
          }
          CheckRabatt(a, RawField(F, k + 1));
          if (ParseRabatt(RawField(F, k), RawField(F, k + 1), &list[count])) ++count;
        }
        C.SetArtRabatt(a, list, count);
      }
      ++C.CntPreise;
    }
  }

  /// A Staffel or price condition (Z record). A record of another form is counted as not read.
  void StaffelDN5() {
    // ReadStaffelBytes hands deletes and unusual lines to this path, which names in the log what
    // is wrong.
    const QStringView artNr = FieldAt(F, 3);
    auto bad = [&](const QString& reason) { P.ReportBadStaffel(Src.Name, LineNo, artNr, reason); };
    auto badValue = [&](const char16_t* what, QStringView value) {
      const QStringView v = TrimView(value);
      const QString shown =
          v.size() > 40 ? v.first(40).toString() + QStringLiteral("\u2026") : v.toString();
      bad(QStringLiteral("%1 \u201E%2\u201C ung\u00FCltig").arg(QString::fromUtf16(what), shown));
    };
    if (artNr.isEmpty()) {
      bad(QStringLiteral("ohne Artikelnummer"));
      return;
    }
    // Field 5 names the form: 1 (or empty) Staffeln and price conditions, 2 and 3 raw-material
    // surcharges with layouts of their own.
    const QStringView form = FieldAt(F, 5);
    if (form == u"3") {
      MetallDN5(artNr);
      return;
    }
    if (form == u"2") {
      bad(QStringLiteral("Rohstoffzuschlag nach Notierungsbereich"));
      return;
    }
    if (!form.isEmpty() && form != u"1") {
      badValue(u"Satzform", form);
      return;
    }
    const QStringView nrText = FieldAt(F, 4);
    int32_t nr = 0;
    // A number is needed unless an "L" leaves it empty, which deletes all the article's Staffeln;
    // a sign or any non-digit is turned down.
    if ((Flag != u'L' || !nrText.isEmpty()) && (!ParseInt(nrText, &nr) || nr < 0)) {
      badValue(u"Staffelnummer", nrText);
      return;
    }
    TDnCatalog::TStaffelEntry e{};
    if (Flag != u'L') {
      const int32_t kind = IntOr(FieldAt(F, 8), 0);
      if (kind < 1 || kind > 3) {
        badValue(u"Art", FieldAt(F, 8));
        return;
      }
      const QStringView sign = FieldAt(F, 9);
      if (!sign.isEmpty() && sign != u"+" && sign != u"-") {
        badValue(u"Vorzeichen", sign);
        return;
      }
      const QStringView basis = FieldAt(F, 10);
      // An empty basis means 1.
      const int32_t b = basis.isEmpty() ? 1 : IntOr(basis, 0);
      if (b != 1 && b != 2) {
        badValue(u"Preisbasis", basis);
        return;
      }
      const QStringView pe = FieldAt(F, 11);
      if (!pe.isEmpty() && !IsKnownPriceUnit(pe, TDnFormat::dfDN5)) {
        badValue(u"Preiseinheit", pe);
        return;
      }
      double value = 0;
      // Far above any real price: a value this large is a broken field, not a price.
      if (!ParseNumber(RawField(F, 12), &value) || value < 0 || value >= 1e9) {
        badValue(u"Wert", RawField(F, 12));
        return;
      }
      bool badBis = false;
      // badBis tells which quantity was at fault, so that the right field is named in the log.
      if (!TDnRecordParser::StaffelRange(TDnRecordParser::Quantity(RawField(F, 15)),
                                         TDnRecordParser::Quantity(RawField(F, 16)), &e, &badBis)) {
        badBis ? badValue(u"Bis-Menge", RawField(F, 16)) : badValue(u"Ab-Menge", RawField(F, 15));
        return;
      }
      TDnRecordParser::StaffelValues(uint32_t(nr), kind, sign == u"-", b,
                                     PriceUnit(pe, TDnFormat::dfDN5), value, &e);
      const QStringView kurz = FieldAt(F, 6), lang = FieldAt(F, 7);
      // The Kurztext alone when the Langtext is empty or the same; otherwise both, separated by
      // LF. StaffelText uses the same rule.
      e.Text = lang.isEmpty() || lang == kurz
                   ? C.FPool.AddShared(kurz)
                   : C.FPool.AddShared(kurz.toString() + QLatin1Char('\n') + lang.toString());
      P.ApplyStaffel(artNr, e, Src.Name, LineNo);
      return;
    }
    const TDnArticle* found = P.FindArticle(artNr);
    if (!found) {
      ++C.CntStaffelnOhneArtikel;
      return;
    }
    TDnArticle& a = const_cast<TDnArticle&>(*found);
    // Without a number, every Staffel of the article goes; with one, only that one.
    if (nrText.isEmpty()) {
      a.StCount = 0;
      a.StSorted = true;
    } else {
      C.RemoveStaffel(a, uint32_t(nr));
    }
    ++C.CntStaffeln;
  }

  void DLine(TDnFormat fmt) {
    TDnArticle* a = P.TextArticle(FieldAt(F, 3), Flag);
    if (!a) return;
    // DATANORM 5 has one text line per record (number, flag, text in field 6, key in field 7);
    // DATANORM 4 has two, with the key before the text.
    if (fmt == TDnFormat::dfDN5) {
      P.AddDLine(*a, RawField(F, 4), RawField(F, 5), RawField(F, 7), RawField(F, 6));
    } else {
      P.AddDLine(*a, RawField(F, 4), RawField(F, 5), RawField(F, 6), RawField(F, 7));
      P.AddDLine(*a, RawField(F, 8), RawField(F, 9), RawField(F, 10), RawField(F, 11));
    }
  }

  void TextDN5() {
    QStringView key = FieldAt(F, 3);
    P.StartTextBlock(C.FTexts, Flag, u'T', key);
    if (Flag == u'L') return;
    // Trimmed on the right only, so a line's leading indent stays.
    P.AddTextLine(C.FTexts, key, IntOr(FieldAt(F, 5), 0), TrimRightView(RawField(F, 6)));
  }

  void TextDN4(QHash<QString, std::vector<TDnLine>>& dict, QChar type) {
    QStringView key = FieldAt(F, 3);
    P.StartTextBlock(dict, Flag, type, key);
    if (Flag == u'L') return;
    // DATANORM 4 text records hold two lines: number and text in fields 5 and 7, then in fields 8
    // and 10.
    for (int n : {5, 8}) {
      QStringView no = FieldAt(F, n);
      QStringView text = RawField(F, n + 2);
      // A slot with neither number nor text is no line.
      if (no.isEmpty() && TrimView(text).isEmpty()) continue;
      P.AddTextLine(dict, key, IntOr(no, 0), TrimRightView(text));
    }
  }

  void Picture() {
    const QString key = FieldAt(F, 3).toString();
    // Delete removes the picture; otherwise the name is field 6 plus, when present, "." and the
    // extension in field 7.
    if (Flag == u'L') {
      C.FBilder.remove(key);
      return;
    }
    QString name = FieldAt(F, 6).toString();
    if (!FieldAt(F, 7).isEmpty()) name += QLatin1Char('.') + FieldAt(F, 7).toString();
    // The first entry for a key is kept; later ones do not replace it.
    if (!key.isEmpty() && !C.FBilder.contains(key)) C.FBilder.insert(key, name);
  }

  // The key lies in field 2 in DATANORM 5 and in field 3 in DATANORM 4, with kind, value and text
  // after it; an empty kind means 1. A discount that ParseRabatt turns down is dropped without a
  // report.
  void Discount(int keyField) {
    QStringView kind = FieldAt(F, keyField + 1);
    TDnRabatt r;
    if (!ParseRabatt(kind.isEmpty() ? QStringView(u"1") : kind, RawField(F, keyField + 2), &r))
      return;
    r.Text = FieldAt(F, keyField + 3).toString();
    C.FRabatt.insert(FieldAt(F, keyField).toString(), r);
  }

  void AddGroup(QStringView main, QStringView group, QStringView name) {
    // Groups are stored under "main|group" and, for the first main group that names them, also
    // under "|group", so a group can be found without its main group.
    C.FWG.insert(main.toString() + QLatin1Char('|') + group.toString(), name.toString());
    const QString alone = QLatin1Char('|') + group.toString();
    if (!C.FWG.contains(alone)) C.FWG.insert(alone, name.toString());
  }

  void GroupsDN5() {
    // An empty group field makes the line the name of a main group.
    if (!FieldAt(F, 3).isEmpty())
      AddGroup(FieldAt(F, 2), FieldAt(F, 3), FieldAt(F, 4));
    else
      C.FHWG.insert(FieldAt(F, 2).toString(), FieldAt(F, 4).toString());
  }

  void GroupsDN4() {
    QStringView main = FieldAt(F, 3);
    if (!main.isEmpty()) {
      // Group files name a Hauptwarengruppe on one line and list its groups on the following lines
      // with the main-group name left empty: an empty name must not blank the one read before.
      const QString key = main.toString();
      QStringView name = FieldAt(F, 4);
      if (!name.isEmpty() || !C.FHWG.contains(key)) C.FHWG.insert(key, name.toString());
    }
    if (!FieldAt(F, 5).isEmpty()) AddGroup(main, FieldAt(F, 5), FieldAt(F, 6));
  }

 private:
  TDnRecordParser& P;
  TDnCatalog& C;
  const std::vector<QStringView>& F;
  QChar Flag;
  const TDnSourceInfo& Src;
  int LineNo;
};

// --- TDnRecordParser ------------------------------------------------------------

void TDnRecordParser::ParseRecord(TDnFormat fmt, QStringView line, TDnSourceInfo& src, int lineNo) {
  // Spans from an earlier ParseFields call must not be read for this line, so Set trims the fields
  // itself.
  FSpans = nullptr;
  if (line.isEmpty()) return;
  const QChar type = line[0];
  if (type == u'V') {
    // Header lines are read whole, not split at ';'.
    ParseHeader(line, src);
    return;
  }
  FFields.clear();
  const QChar* chars = line.data();
  const qsizetype n = line.size();
  qsizetype start = 0;
  // Every ';' ends a field, with no quoting: n separators give n + 1 fields, and a line without
  // one gives a single field.
  for (qsizetype i = 0; i < n; ++i) {
    if (chars[i] == u';') {
      FFields.emplace_back(chars + start, i - start);
      start = i + 1;
    }
  }
  FFields.emplace_back(chars + start, n - start);
  ParseSplit(fmt, type, src, lineNo);
}

void TDnRecordParser::ParseFields(TDnFormat fmt, QStringView line, const char16_t* text,
                                  const TDnFieldSpan* fields, size_t count, TDnSourceInfo& src,
                                  int lineNo, uint32_t keyHash) {
  // The caller has worked out the spans ahead: the raw range, the trimmed range and the pool
  // handle of each field.
  FSpans = fields;
  FSpanText = text;
  if (line.isEmpty()) return;
  const QChar type = line[0];
  if (type == u'V') {
    ParseHeader(line, src);
    return;
  }
  // The views are made right where the setters read them, with no list in between.
  FFields.resize(count);
  QStringView* out = FFields.data();
  for (size_t k = 0; k < count; ++k) out[k] = QStringView(text + fields[k].From, fields[k].Len);
  // The key field as FieldAt gives it, with what was worked out for it ahead: known for this
  // record only.
  const int key = DnKeyField(type.unicode(), fmt);
  // A key hash of 0 means nothing was worked out; a key field beyond the fields present is not
  // used.
  if (keyHash != 0 && key > 0 && size_t(key) <= count) {
    const TDnFieldSpan& f = fields[key - 1];
    FKey = QStringView(text + f.TrimFrom, f.TrimLen);
    FKeyHash = keyHash;
    FKeyInHandle = f.InHandle;
  }
  // Resets FKeyHash on every way out of this call, so the key facts are never used for a later
  // record.
  struct TForgetKey {
    uint32_t& Hash;
    ~TForgetKey() { Hash = 0; }
  } forget{FKeyHash};
  ParseSplit(fmt, type, src, lineNo);
}

const TDnArticle* TDnRecordParser::FindArticle(QStringView artNr) const {
  // The precomputed hash and handle serve only when the number is this record's key; otherwise the
  // catalog looks the number up.
  if (!IsKnownKey(artNr)) return C.FindArticle(artNr);
  const qsizetype slot = C.IndexFind(artNr, FKeyHash, FKeyInHandle);
  // Index positions are 1-based, hence the minus one.
  return slot < 0 ? nullptr : &C.Articles[C.FIndex[size_t(slot)].Pos - 1];
}

void TDnRecordParser::ParseSplit(TDnFormat fmt, QChar type, TDnSourceInfo& src, int lineNo) {
  // The flag is "N" unless field 2, once trimmed, is a single A, L, N or X in either case: "a"
  // gives "A", while "AB" gives "N".
  QChar flag = u'N';
  if (FFields.size() >= 2) {
    QStringView f2 = FieldAt(FFields, 2);
    if (f2.size() == 1) {
      const QChar c = Upper(f2[0]);
      if (c == u'A' || c == u'L' || c == u'N' || c == u'X') flag = c;
    }
  }
  // Every line that reaches this point is counted, known type or not.
  ++src.Records;
  TFields p(*this, FFields, flag, src, lineNo);
  const bool dn5 = fmt == TDnFormat::dfDN5;
  switch (type.unicode()) {
    case u'A':
      dn5 ? p.ArticleDN5() : p.ArticleDN4();
      return;
    case u'B':
      if (!dn5) {
        p.AdditionalDN4();
      } else if (flag == u'L') {
        ArticleFor(FieldAt(FFields, 3), u'L');
      } else if (flag == u'A') {
        RenameArticle(FieldAt(FFields, 3), FieldAt(FFields, 4));
      }
      return;
    case u'P':
      dn5 ? p.PriceDN5() : p.PriceDN4();
      return;
    case u'D':
      p.DLine(fmt);
      return;
    case u'T':
      dn5 ? p.TextDN5() : p.TextDN4(C.FTexts, u'T');
      return;
    case u'E':
      // The DATANORM 5 end record keeps its count in the input's info; in DATANORM 4, E lines are
      // text blocks of their own.
      if (dn5)
        src.EndCount = IntOr(FieldAt(FFields, 2), 0);
      else
        p.TextDN4(C.FEBlocks, u'E');
      return;
    case u'G':
      if (dn5) {
        p.Picture();
        return;
      }
      break;
    case u'R':
      p.Discount(dn5 ? 2 : 3);
      return;
    case u'S':
      dn5 ? p.GroupsDN5() : p.GroupsDN4();
      return;
    case u'K':
      // K records are passed over without being counted as unread.
      return;
    case u'Z':
      if (dn5) {
        p.StaffelDN5();
        return;
      }
      break;
    default:
      break;
  }
  // DATANORM 4 G and Z records and every unknown letter land here and are counted per letter for
  // LogUnread.
  ++FUnknown[type];
}

void TDnRecordParser::RememberArticle(QStringView artNr, qsizetype pos) {
  // The last article's number and position are kept, so the records that follow an article find it
  // without the index.
  FLastArtNr.resize(artNr.size());  // reuses the string's storage
  std::copy(artNr.begin(), artNr.end(), FLastArtNr.begin());
  FLastArtPos = pos;
}

TDnArticle* TDnRecordParser::ArticleFor(QStringView artNr, QChar flag) {
  if (artNr.isEmpty()) return nullptr;
  // A delete bypasses the cache, since it must also find and remove the index slot.
  if (flag != u'L' && FLastArtPos >= 0 && artNr == FLastArtNr) return &C.Articles[FLastArtPos];
  const bool known = IsKnownKey(artNr);
  const uint32_t hash = known ? FKeyHash : TDnStrPool::Hash(artNr);
  const uint64_t inHandle = known ? FKeyInHandle : TDnStrPool::InHandle(artNr);
  const qsizetype slot = C.IndexFind(artNr, hash, inHandle);
  if (slot >= 0) {
    const qsizetype pos = C.FIndex[size_t(slot)].Pos - 1;
    TDnArticle& a = C.Articles[pos];
    if (flag == u'L') {
      C.ClearMetall(a);
      a.Deleted = true;
      // The article stays in the list, marked deleted, but leaves the index and the cache; a later
      // record of that number creates a new article.
      ForgetLastArticle();
      C.IndexRemoveSlot(slot);
      ++C.CntDeleted;
      return nullptr;
    }
    RememberArticle(artNr, pos);
    return &a;
  }
  // Deleting an unknown number does nothing.
  if (flag == u'L') return nullptr;
  TDnArticle& a = C.Articles.Append();
  a.ArtNr = C.FPool.Add(artNr, inHandle);
  // The index gets the 1-based position, which is the list's size right after Append.
  C.IndexInsert(hash, uint32_t(C.Articles.size()));
  RememberArticle(artNr, C.Articles.size() - 1);
  return &a;
}

void TDnRecordParser::RenameArticle(QStringView oldNr, QStringView newNr) {
  if (oldNr.isEmpty() || newNr.isEmpty() || oldNr == newNr) return;
  // Fresh hashes are taken, since the precomputed key may belong to another field of the record.
  const qsizetype slot = C.IndexFind(oldNr, TDnStrPool::Hash(oldNr));
  if (slot < 0) return;
  const uint32_t newHash = TDnStrPool::Hash(newNr);
  // An existing target number refuses the rename, which the log reports.
  if (C.IndexFind(newNr, newHash) >= 0) {
    C.Log << QStringLiteral("Artikelnummer %1 \u2192 %2 nicht ge\u00E4ndert: %3 existiert bereits")
                 .arg(oldNr, newNr, newNr);
    return;
  }
  const uint32_t pos = C.FIndex[size_t(slot)].Pos;
  ForgetLastArticle();
  C.IndexRemoveSlot(slot);
  TDnArticle& a = C.Articles[pos - 1];
  const TDnStr oldStr = a.ArtNr;
  a.ArtNr = C.FPool.Add(newNr);
  // Metal data is keyed by the article number's string, so it is moved to the new one.
  if (a.HasMetall) C.RekeyMetall(oldStr, a.ArtNr);
  C.IndexInsert(newHash, pos);
  ++C.CntRenamed;
  const QString oldKey = oldNr.toString();
  // RenamedFrom maps the current number to the very first one: A→B stores B→A, and then B→C takes
  // that entry and stores C→A. Renaming back to A stores nothing.
  QString first = C.RenamedFrom.take(oldKey);
  if (first.isEmpty()) first = oldKey;
  if (first != newNr) C.RenamedFrom.insert(newNr.toString(), first);
}

void TDnRecordParser::ParseHeader(QStringView line, TDnSourceInfo& src) {
  src.Header = true;
  // "V;" marks the semicolon header of DATANORM 5; any other "V" line is read by fixed columns as
  // DATANORM 4.
  if (line.startsWith(u"V;")) {
    src.Format = TDnFormat::dfDN5;
    std::vector<QStringView> f;
    qsizetype start = 0;
    for (;;) {
      const qsizetype semi = line.indexOf(u';', start);
      if (semi < 0) {
        f.push_back(line.sliced(start));
        break;
      }
      f.push_back(line.sliced(start, semi - start));
      start = semi + 1;
    }
    QStringView date = FieldAt(f, 4);
    // Eight characters are read as year, month and day and written as day.month.year; anything
    // else is kept as it stands.
    if (date.size() == 8)
      src.Datum = date.sliced(6, 2).toString() + QLatin1Char('.') + date.sliced(4, 2).toString() +
                  QLatin1Char('.') + date.first(4).toString();
    else
      src.Datum = date.toString();
    if (!FieldAt(f, 5).isEmpty()) C.Waehrung = FieldAt(f, 5).toString();
    // The supplier is field 9, or field 8 when 9 is empty.
    src.Lieferant = (FieldAt(f, 9).isEmpty() ? FieldAt(f, 8) : FieldAt(f, 9)).toString();
    src.Info = FieldAt(f, 6).toString();
    if (!FieldAt(f, 7).isEmpty() && FieldAt(f, 7) != FieldAt(f, 6))
      src.Info = FieldAt(f, 6).toString() + kSep + FieldAt(f, 7).toString();
    return;
  }
  src.Format = TDnFormat::dfDN4;
  // Columns 3 to 8 are read as six digits of day, month and year, and the century is always
  // written as 20.
  if (line.size() >= 8) {
    QStringView d = line.sliced(2, 6);
    bool digits = true;
    for (QChar c : d) digits = digits && c >= u'0' && c <= u'9';
    if (digits)
      src.Datum = d.first(2).toString() + QLatin1Char('.') + d.sliced(2, 2).toString() +
                  QStringLiteral(".20") + d.sliced(4, 2).toString();
  }
  QStringView text;
  // A line of at least 128 characters after trimming has the currency in columns 126 to 128 and
  // the text in columns 9 to 123; a shorter one has text from column 9 to the end.
  if (TrimRightView(line).size() >= 128) {
    QStringView cur = TrimView(line.sliced(125, 3));
    if (!cur.isEmpty()) C.Waehrung = cur.toString();
    text = line.sliced(8, 115);
  } else if (line.size() > 8) {
    text = line.sliced(8);
  }
  src.Info = JoinInfo(text);
  const qsizetype sep = src.Info.indexOf(kSep);
  // The supplier is the first joined piece, or the whole text when there is only one.
  src.Lieferant = sep < 0 ? src.Info : src.Info.left(sep);
}

void TDnRecordParser::ReportInvalid(TInvalidField kind, const QString& source, int lineNo,
                                    QStringView value, const QString& artNr) {
  static const char16_t* const kNames[kInvalidFieldKinds] = {u"Preis",
                                                             u"UVP",
                                                             u"Rabatt",
                                                             u"Preiseinheit",
                                                             u"Preiskennzeichen",
                                                             u"Metallkennzeichen",
                                                             u"Metallbasis",
                                                             u"Metallgewicht"};
  const int i = int(kind);
  // Every case is counted, but only the first 20 of each kind are logged; LogInvalidTotals adds
  // the totals.
  if (++FInvalid[i] > 20) return;
  // A field of garbage is cut; the line number leads to the rest.
  const QString shown =
      value.size() > 40 ? value.first(40).toString() + QStringLiteral("\u2026") : value.toString();
  C.Log << QStringLiteral("%1, Zeile %2: %3 \u201E%4\u201C bei Artikel %5 ung\u00FCltig")
               .arg(source, QString::number(lineNo), QString::fromUtf16(kNames[i]), shown, artNr);
}

void TDnRecordParser::ReportBadStaffel(const QString& source, int lineNo, QStringView artNr,
                                       const QString& reason) {
  ++C.CntStaffelnUngueltig;
  // Also counted among the unread Z records, so LogUnread's summary includes them; the log lines
  // stop after 20 across all reasons.
  ++FUnknown[QLatin1Char('Z')];
  if (C.CntStaffelnUngueltig > 20) return;
  const QString where =
      artNr.isEmpty() ? QString() : QStringLiteral(" bei Artikel ") + artNr.toString();
  C.Log << QStringLiteral("%1, Zeile %2: Staffelsatz%3 nicht ausgewertet (%4)")
               .arg(source, QString::number(lineNo), where, reason);
}

TDnRecordParser::TQuantity TDnRecordParser::Quantity(QStringView text) {
  TQuantity q;
  q.Ok = ParseQuantity(text, &q.Value, &q.Digits, &q.Dec, &q.Fits);
  return q;
}

bool TDnRecordParser::StaffelRange(const TQuantity& ab, const TQuantity& bis, TStaffelEntry* e,
                                   bool* badBis) {
  *badBis = false;
  // The from quantity must be readable and storable; the to quantity may be too large to store
  // only when it is open-ended.
  if (!ab.Ok || !ab.Fits) return false;
  *badBis = true;
  if (!bis.Ok || (!bis.Fits && bis.Value < kStaffelOpenEnd)) return false;
  // A to quantity of 0 or at least 99999998 means "and above". From 10 to 99999999 is stored as
  // open, with Bis 0; a closed to quantity below the from quantity is turned down.
  const bool open = bis.Value == 0 || bis.Value >= kStaffelOpenEnd;
  if (!open && bis.Value < ab.Value) return false;
  e->Ab = ab.Digits;
  e->AbDec = ab.Dec;
  e->Bis = open ? 0 : bis.Digits;
  e->BisDec = open ? 0 : bis.Dec;
  e->BisOffen = open;
  return true;
}

void TDnRecordParser::StaffelValues(uint32_t nr, int32_t kind, bool minus, int32_t basis, int unit,
                                    double value, TStaffelEntry* e) {
  e->Wert = value;
  e->Nr = nr;
  e->Art = uint8_t(kind);
  e->Minus = minus;
  e->Basis = uint8_t(basis);
  // Turns the unit back into its code: 1000 gives 3, 100 gives 2, 10 gives 1 and 1 gives 0.
  e->PECode = unit == 1000 ? 3 : unit == 100 ? 2 : unit == 10 ? 1 : 0;
}

void TDnRecordParser::ApplyStaffel(QStringView artNr, const TStaffelEntry& e, const QString& source,
                                   int lineNo) {
  // Staffeln follow their article's records, so the article found last is nearly always theirs.
  const TDnArticle* found =
      FLastArtPos >= 0 && artNr == FLastArtNr ? &C.Articles[FLastArtPos] : FindArticle(artNr);
  if (!found) {
    ++C.CntStaffelnOhneArtikel;
    return;
  }
  if (e.Wert == 0) {
    // A Staffel or condition of value 0 is no price: some suppliers' software fills unused
    // slots so ("from 0 to 99999998"). It is counted, and read as the removal of its number,
    // so that it also takes the place of an earlier price of that number.
    ++C.CntStaffelnOhnePreis;
    C.RemoveStaffel(const_cast<TDnArticle&>(*found), e.Nr);
    return;
  }
  // AddStaffel's refusal is logged as more than kMaxStaffeln Staffeln and counted as a bad
  // Staffel.
  if (!C.AddStaffel(const_cast<TDnArticle&>(*found), e)) {
    ReportBadStaffel(source, lineNo, artNr,
                     QStringLiteral("mehr als %1 Staffeln").arg(TDnCatalog::kMaxStaffeln));
    return;
  }
  ++C.CntStaffeln;
}

namespace {

/// A hash of the length and the first and last eight bytes: enough to pick a slot, since the
/// slot is compared in full.
size_t QuickHash(QByteArrayView s) {
  // Below eight bytes only head is filled; from 8 to 15 bytes head and tail overlap; the middle of
  // longer texts is not hashed.
  uint64_t head = 0, tail = 0;
  const qsizetype n = s.size();
  if (n >= 8) {
    std::memcpy(&head, s.data(), 8);
    std::memcpy(&tail, s.data() + n - 8, 8);
  } else if (n > 0) {
    std::memcpy(&head, s.data(), size_t(n));
  }
  uint64_t h = (head * 0x9E3779B97F4A7C15ULL) ^ ((tail + uint64_t(n)) * 0xC2B2AE3D27D4EB4FULL);
  h ^= h >> 32;
  h *= 0x9E3779B97F4A7C15ULL;
  return size_t(h >> 32);
}

}  // namespace

TDnStr TDnRecordParser::StaffelText(QByteArrayView kurz, QByteArrayView lang, TDnCodepage cp) {
  // Open addressing over a few slots; when all of them hold other texts, the first is replaced.
  constexpr size_t kSlots = 256, kProbes = 4;
  // The table is made on first use and kept for later lines, so repeated Staffel texts are decoded
  // and pooled only once.
  if (FStTexts.size() != kSlots) FStTexts.assign(kSlots, TStaffelTextSlot());
  const bool same = lang.isEmpty() || lang == kurz;
  // The Langtext hash is mixed in only when the two texts differ, so a single text and "same text
  // twice" share a key.
  const size_t hash = same ? QuickHash(kurz) : QuickHash(kurz) ^ (QuickHash(lang) * 31 + 1);
  // A slot holds the Kurztext, or the Kurztext and the Langtext separated by LF.
  auto holds = [&](const TStaffelTextSlot& slot) {
    const QByteArrayView key = slot.Bytes;
    return slot.Hash == hash && !slot.Text.IsEmpty() &&
           (same ? key == kurz
                 : key.size() == kurz.size() + 1 + lang.size() && key.startsWith(kurz) &&
                       key[kurz.size()] == '\n' && key.endsWith(lang));
  };
  TStaffelTextSlot* free = nullptr;
  for (size_t i = 0; i < kProbes; ++i) {
    TStaffelTextSlot& slot = FStTexts[(hash + i) % kSlots];
    if (holds(slot)) return slot.Text;
    // The first empty slot seen among the probes takes the new text.
    if (!free && slot.Text.IsEmpty()) free = &slot;
  }
  // When all four probed slots hold other texts, the slot at hash % 256 is overwritten.
  TStaffelTextSlot& slot = free ? *free : FStTexts[hash % kSlots];
  auto decode = [cp](QByteArrayView bytes) {
    // Room is made for one UTF-16 unit per byte, and the string is cut to the count that
    // DecodeInto returns.
    QString out(bytes.size(), Qt::Uninitialized);
    out.truncate(
        DecodeInto(bytes.data(), bytes.size(), cp, reinterpret_cast<char16_t*>(out.data())));
    return out;
  };
  const QString k = decode(kurz);
  QString l = same ? QString() : decode(lang);
  // Different bytes may still decode alike (broken UTF-8 becomes U+FFFD either way).
  const TDnStr text =
      l.isEmpty() || l == k ? C.FPool.AddShared(k) : C.FPool.AddShared(k + QLatin1Char('\n') + l);
  slot.Hash = hash;
  slot.Bytes = same ? kurz.toByteArray() : kurz.toByteArray() + '\n' + lang.toByteArray();
  slot.Text = text;
  return text;
}

namespace {

/// The bytes of a field without the blanks and control characters around it.
inline QByteArrayView TrimBytes(QByteArrayView s) {
  // Most fields have no blank at either end and are returned at once.
  if (s.isEmpty() || (uint8_t(s.front()) > 0x20 && uint8_t(s.back()) > 0x20)) return s;
  qsizetype b = 0, e = s.size();
  while (b < e && uint8_t(s[b]) <= 0x20) ++b;
  while (e > b && uint8_t(s[e - 1]) <= 0x20) --e;
  return s.sliced(b, e - b);
}

/// \a s as UTF-16 in \a buf (room for \a cap characters), or false when it does not fit or is
/// not ASCII.
template <qsizetype cap>
bool Widen(QByteArrayView s, char16_t (&buf)[cap], QStringView* out) {
  // Text longer than the buffer or with any byte of 0x80 or above gives false, and the line then
  // goes the general way.
  if (s.size() > cap) return false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const uint8_t c = uint8_t(s[i]);
    if (c >= 0x80) return false;
    buf[i] = c;
  }
  *out = QStringView(buf, s.size());
  return true;
}

/// A field of 1 to \a maxDigits digits and nothing else.
bool Digits(QByteArrayView s, int maxDigits, int64_t* out) {
  // Bounding the digits bounds the value: 18 digits always fit in int64, and 9 stay below 2^32.
  if (s.isEmpty() || s.size() > maxDigits) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

}  // namespace

// Reads a usual Staffel line straight from its bytes before decoding. False leaves the line
// untouched for the general path; true means it has been counted and applied. f is 1-based, and
// f[0] stays unused.
bool TDnRecordParser::ReadStaffelBytes(const char* line, qsizetype len, TDnCodepage cp,
                                       TDnSourceInfo& src, int lineNo) {
  // Fields 1 to 16 (1-based), the separators found 16 bytes at a time; what follows the 16th
  // field is not read.
  QByteArrayView f[17];
  {
    qsizetype sep[16];
    int k = 0;
    qsizetype i = 0;
    // DnMatch16 gives a bit per ';' in each 16-byte block, and the lowest bit is taken each time;
    // the bytes after the last full block are scanned one by one.
    for (; i + 16 <= len && k < 16; i += 16)
      for (uint32_t m = DnMatch16(line + i, ';'); m && k < 16; m &= m - 1)
        sep[k++] = i + std::countr_zero(m);
    for (; i < len && k < 16; ++i)
      if (line[i] == ';') sep[k++] = i;
    qsizetype from = 0;
    // Fields past the last separator stay empty views.
    for (int n = 1; n <= 16 && n <= k + 1; ++n) {
      const qsizetype to = n <= k ? sep[n - 1] : len;
      f[n] = QByteArrayView(line + from, to - from);
      from = to + 1;
    }
  }
  constexpr TDnFormat kDn5 = TDnFormat::dfDN5;
  // A delete and everything unusual go the general way, which also reports what is wrong.
  auto is = [](QByteArrayView s, char c) { return s.size() == 1 && s[0] == c; };
  if (is(f[2], 'L') || is(f[2], 'l')) return false;
  const QByteArrayView form = TrimBytes(f[5]);
  if (!form.isEmpty() && !is(form, '1')) return false;
  char16_t artBuf[64];
  QStringView artNr;
  if (!Widen(TrimBytes(f[3]), artBuf, &artNr) || artNr.isEmpty()) return false;
  int64_t nr = 0, value = 0;
  // The Staffel number must be 1 to 9 digits: an empty number or a sign goes the general way.
  if (!Digits(TrimBytes(f[4]), 9, &nr)) return false;
  const QByteArrayView kind = TrimBytes(f[8]), sign = TrimBytes(f[9]), basis = TrimBytes(f[10]);
  if (kind.size() != 1 || kind[0] < '1' || kind[0] > '3') return false;
  if (!sign.isEmpty() && !is(sign, '+') && !is(sign, '-')) return false;
  if (!basis.isEmpty() && !is(basis, '1') && !is(basis, '2')) return false;
  const QByteArrayView pe = TrimBytes(f[11]);
  int64_t peCode = 0;
  if (!pe.isEmpty() && (!Digits(pe, 4, &peCode) || !IsKnownPriceUnitCode(int32_t(peCode), kDn5)))
    return false;
  // Far above any real price: a value this large is a broken field, not a price.
  if (!Digits(TrimBytes(f[12]), 18, &value) || double(value) / 100.0 >= 1e9) return false;
  // Whole quantities, the usual kind, directly; others as the general way reads them.
  auto quantity = [](QByteArrayView s, TQuantity* q) {
    int64_t v = 0;
    // An empty quantity reads as 0.
    if (s.isEmpty() || Digits(s, 9, &v)) {
      q->Ok = true;
      q->Digits = uint32_t(v);
      q->Value = double(v);
      return true;
    }
    char16_t buf[16];
    QStringView text;
    // Over 16 characters or any non-ASCII byte, and the whole line goes the general way.
    if (!Widen(s, buf, &text)) return false;
    *q = Quantity(text);
    return true;
  };
  TQuantity ab, bis;
  if (!quantity(TrimBytes(f[15]), &ab) || !quantity(TrimBytes(f[16]), &bis)) return false;
  TStaffelEntry e{};
  bool badBis = false;
  if (!StaffelRange(ab, bis, &e, &badBis)) return false;
  StaffelValues(uint32_t(nr), kind[0] - '0', is(sign, '-'), is(basis, '2') ? 2 : 1,
                PriceUnitOf(int32_t(peCode), kDn5), double(value) / 100.0, &e);
  e.Text = StaffelText(TrimBytes(f[6]), TrimBytes(f[7]), cp);
  // ParseSplit, which counts records, is not reached on this path, so the record is counted here.
  ++src.Records;
  ApplyStaffel(artNr, e, src.Name, lineNo);
  return true;
}

TDnArticle* TDnRecordParser::TextArticle(QStringView artNr, QChar flag) {
  // A delete clears the article's text lines and creates nothing.
  if (flag == u'L') {
    if (const TDnArticle* found = FindArticle(artNr)) {
      TDnArticle& a = const_cast<TDnArticle&>(*found);
      a.HasDLines = false;
      a.DFirst = -1;
      a.LangDone = false;
    }
    return nullptr;
  }
  // Text lines for an unknown number create the article.
  TDnArticle* a = ArticleFor(artNr, u'N');
  if (artNr != FLastDArt) {
    // When a new article's lines begin under "A", its earlier chain is let go, so the new lines
    // replace it; later lines of the same article append.
    if (flag == u'A' && a && a->HasDLines) a->DFirst = -1;
    FLastDArt.resize(artNr.size());  // reuses the string's storage
    std::copy(artNr.begin(), artNr.end(), FLastDArt.begin());
  }
  return a;
}

void TDnRecordParser::AddDLine(TDnArticle& a, QStringView no, QStringView kz, QStringView key,
                               QStringView text) {
  QStringView n = TrimView(no), k = TrimView(kz);
  // A line with neither number nor flag is skipped.
  if (n.isEmpty() && k.isEmpty()) return;
  TDnDEntry e;
  e.No = IntOr(n, 0);
  // An empty flag means "F"; otherwise only its first character counts, raised to a capital.
  e.Kz = k.isEmpty() ? u'F' : Upper(k[0]).unicode();
  e.Key = C.FPool.Add(TrimView(key));
  e.Text = C.FPool.Add(TrimRightView(text));
  const int32_t idx = int32_t(C.FDStore.size());
  C.FDStore.push_back(e);
  // The entries form a chain in FDStore through Next; the first entry keeps the index of the last,
  // so appending does not walk the chain.
  if (a.DFirst >= 0) {
    TDnDEntry& first = C.FDStore[size_t(a.DFirst)];
    C.FDStore[size_t(first.Last)].Next = idx;
    first.Last = idx;
  } else {
    a.DFirst = idx;
    C.FDStore.back().Last = idx;
  }
  a.HasDLines = true;
  a.LangDone = false;
}

void TDnRecordParser::StartTextBlock(QHash<QString, std::vector<TDnLine>>& dict, QChar flag,
                                     QChar type, QStringView key) {
  // FLastTKey is the type letter followed by the key of the previous text record: a record of the
  // same type and key continues that block.
  const bool sameBlock = FLastTKey.size() == key.size() + 1 && FLastTKey[0] == type &&
                         QStringView(FLastTKey).sliced(1) == key;
  // "L" always removes the block; "A" removes it only on a block's first record, so that the
  // following lines add to the new text.
  if (flag == u'L' || (flag == u'A' && !sameBlock)) dict.remove(key.toString());
  if (!sameBlock) FLastTKey = type + key.toString();
}

void TDnRecordParser::AddTextLine(QHash<QString, std::vector<TDnLine>>& dict, QStringView key,
                                  int32_t no, QStringView text) {
  if (key.isEmpty()) return;
  // Lines are appended in reading order with their numbers as read.
  dict[key.toString()].push_back(TDnLine{no, C.FPool.Add(text)});
  ++C.CntTextLines;
}

void TDnRecordParser::LogUnread() {
  QList<QChar> letters = FUnknown.keys();
  // The letters are sorted so that the log lists them in a fixed order.
  std::sort(letters.begin(), letters.end());
  for (QChar c : letters)
    C.Log << QStringLiteral("Satzart \"%1\" nicht ausgewertet (%2 S\u00E4tze)")
                 .arg(QString(c), QString::number(FUnknown.value(c)));
}

void TDnRecordParser::LogInvalidTotals() {
  static const char16_t* const kInvalidTotals[kInvalidFieldKinds] = {
      u"ung\u00FCltige Preise",           u"ung\u00FCltige UVP",
      u"ung\u00FCltige Rabatte",          u"ung\u00FCltige Preiseinheiten",
      u"ung\u00FCltige Preiskennzeichen", u"ung\u00FCltige Metallkennzeichen",
      u"ung\u00FCltige Metallbasen",      u"ung\u00FCltige Metallgewichte"};
  for (int i = 0; i < kInvalidFieldKinds; ++i)
    if (FInvalid[i] > 20)
      C.Log << QStringLiteral("\u2026 insgesamt %1 %2")
                   .arg(QString::number(FInvalid[i]), QString::fromUtf16(kInvalidTotals[i]));
}
