// SPDX-License-Identifier: MIT
// The record lines of all files, and the run that writes them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "GenCatalog.h"

namespace {

/// Appends the own discounts of a price record: empty, one or two pairs, in DATANORM 4 now
/// and then a pair naming the discount group \a rabgr.
void AppendDiscountPairs(TRandom& r, bool v5, const std::string& rabgr, std::string& out) {
  // One draw from 0 to 99 chooses the shape. In DATANORM 4, when there is a group, 0 to 54 name
  // it; otherwise below 75 is empty, up to 91 gives one percentage, up to 96 two and the rest a
  // multiplier. Every branch appends six fields with five semicolons: the three kind;value pairs.
  const int x = int(r.Below(100));
  if (!v5 && x < 55 && !rabgr.empty()) {
    out += "0;" + rabgr + ";;;;";
  } else if (x < 75) {
    out += ";;;;;";
  } else if (x < 92) {
    out += "1;";
    // A draw of 12 appends 1200.
    AppendUInt(out, uint64_t(r.Range(2, 45)) * 100);
    out += ";;;;";
  } else if (x < 97) {
    out += "1;";
    AppendUInt(out, uint64_t(r.Range(10, 40)) * 100);
    out += ";1;";
    AppendUInt(out, uint64_t(r.Range(2, 10)) * 100);
    out += ";;";
  } else {
    out += "2;";
    // The multiplier runs from 400 to 950 in steps of 10.
    AppendUInt(out, uint64_t(r.Range(40, 95)) * 10);
    out += ";;;;";
  }
}

}  // namespace

void TCatalogGenerator::WriteHeader(TRecordFile& f, const char* info1) {
  FLine.clear();
  if (FOptions.Version == 5) {
    // V;format version;delivery kind;date;currency;info 1;info 2;supplier code;supplier
    FLine = "V;050;A;" + FDateYmd + ";EUR;" + info1 + ";Preisstand " + FDateDisplay + ";" +
            FSupplierCode + ";" + FSupplier;
  } else {
    // fixed columns: "V ", date DDMMYY (3-8), three text columns (9-123), version (124-125),
    // currency (126-128)
    auto col = [&](const std::string& s, size_t w) {
      std::string c = s;
      // The text is cut to w - 3 characters and then padded to w, so every column ends with at
      // least three spaces; a 50-character supplier name in the 40 column keeps 37 characters.
      if (U8Len(c) > w - 3) c.resize(U8Offset(c, w - 3));
      FLine += c;
      FLine.append(w - U8Len(c), ' ');
    };
    // The two letters and the six-digit date fill columns 1 to 8; the columns of 40, 40 and 35
    // then end at column 123, before "04EUR".
    FLine = "V " + FDateDmy6;
    col(FSupplier, 40);
    col(info1, 40);
    col("Stand " + FDateDisplay, 35);
    FLine += "04EUR";
  }
  f.Put(FLine);
}

void TCatalogGenerator::WriteGroupsAndDiscounts(TRecordFile* wrg, TRecordFile* rab,
                                                TRecordFile* main) {
  const bool v5 = FOptions.Version == 5;
  // In version 5 both kinds of record go into the main file, so wrg and rab may be null; in
  // version 4 main may be null.
  TRecordFile& s = v5 ? *main : *wrg;
  TRecordFile& rr = v5 ? *main : *rab;
  // There are 30 main groups, numbered 10 to 39 as in WriteArticle, each with 10 goods groups
  // taken from FGroups at m * 10 + j, so FGroups must hold at least 300 entries in that order.
  for (int m = 0; m < 30; ++m) {
    const std::string hwg = NumText(uint64_t(10 + m));
    // The main group record of version 5 leaves the goods group field empty; version 4 repeats the
    // main group name on each line.
    if (v5)
      FLine = "S;" + hwg + ";;" + kMainGroups[m];
    else
      FLine = "S;N;" + hwg + ";" + kMainGroups[m] + ";;";
    s.Put(FLine);
    for (int j = 0; j < 10; ++j) {
      const TGoodsGroup& g = FGroups[size_t(m * 10 + j)];
      if (v5)
        FLine = "S;" + hwg + ";" + g.Key + ";" + g.Name;
      else
        FLine = "S;N;" + hwg + ";" + kMainGroups[m] + ";" + g.Key + ";" + g.Name;
      s.Put(FLine);
    }
  }
  for (const TDiscountGroup& d : FDiscounts) {
    FLine = v5 ? "R;" : "R;N;";
    // Fields: key, kind, value, name.
    FLine += d.Key + ";" + NumText(uint64_t(d.Kind)) + ";" + d.Value + ";" + d.Name;
    rr.Put(FLine);
  }
}

void TCatalogGenerator::WriteTextBlocks(TRecordFile& f) {
  for (const TTextBlock& b : FBlocks) {
    if (FOptions.Version == 5) {
      // Version 5 gives each text line a record of its own, numbered from 1.
      for (size_t i = 0; i < b.Lines.size(); ++i) {
        FLine = "T;N;" + b.Key + ";;";
        AppendUInt(FLine, i + 1);
        FLine += ';';
        FLine += b.Lines[i];
        f.Put(FLine);
      }
    } else {
      // two lines per record: number, (unused), text, twice
      for (size_t i = 0; i < b.Lines.size(); i += 2) {
        FLine = "T;N;" + b.Key + ";;";
        AppendUInt(FLine, i + 1);
        FLine += ";;";
        FLine += b.Lines[i];
        FLine += ';';
        if (i + 1 < b.Lines.size()) {
          AppendUInt(FLine, i + 2);
          FLine += ";;";
          FLine += b.Lines[i + 1];
        } else {
          // The empty second half keeps the same field count as a full record.
          FLine += ";;";
        }
        f.Put(FLine);
      }
    }
  }
}

void TCatalogGenerator::WriteInsertBlocks(TRecordFile& f) {
  for (const TInsertBlock& b : FInserts) {
    // Uses the same two-lines-per-record layout as the version 4 T records.
    for (size_t i = 0; i < b.Lines.size(); i += 2) {
      FLine = "E;N;" + b.Key + ";;";
      AppendUInt(FLine, i + 1);
      FLine += ";;";
      FLine += b.Lines[i];
      FLine += ';';
      if (i + 1 < b.Lines.size()) {
        AppendUInt(FLine, i + 2);
        FLine += ";;";
        FLine += b.Lines[i + 1];
      } else {
        FLine += ";;";
      }
      f.Put(FLine);
    }
  }
}

void TCatalogGenerator::AppendPrice(uint64_t cents, bool comma, bool pad, std::string& out) const {
  // The comma form wins over padding: 1250 cents give "12,50", padded "00001250", otherwise
  // "1250".
  if (comma)
    AppendDecimal2(out, cents);
  else if (pad)
    AppendPadded(out, cents, 8);
  else
    AppendUInt(out, cents);
}

void TCatalogGenerator::WritePriceV5(const std::string& artNr, const TFamily& fam, uint64_t cents,
                                     TRecordFile& price) {
  // Only FPriceRandom is drawn from, so leaving out the price file leaves the catalog's own stream
  // untouched.
  TRandom& r = FPriceRandom;
  // P;article;price kind;price unit;price;discount group;3 x (kind;value)
  FLine = "P;" + artNr + ";" + NumText(uint64_t(fam.PriceKind)) + ";" +
          NumText(uint64_t(FTemplates[fam.Tpl].Def->PriceUnit)) + ";";
  // Price kind 9 writes 0 and makes no draw here.
  if (fam.PriceKind == 9) {
    FLine += "0";
  } else {
    // one draw per statement: the order of evaluation of arguments is unspecified
    const uint64_t newCents = cents * uint64_t(r.Range(100, 108)) / 100;
    const bool comma = r.Permille(40);
    AppendPrice(newCents, comma, false, FLine);
  }
  FLine += ';';
  // Thanks to &&, the draw is made only for families that have a discount group, so the stream's
  // course depends on the family.
  if (fam.Rab >= 0 && r.Permille(500)) FLine += FDiscounts[size_t(fam.Rab)].Key;
  FLine += ';';
  // Only price kind 1 gets discount pairs; the others get six empty fields.
  if (fam.PriceKind == 1)
    AppendDiscountPairs(r, true, std::string(), FLine);
  else
    FLine += ";;;;;";
  price.Put(FLine);
}

void TCatalogGenerator::WriteStepsV5(const TFamily& fam, uint64_t cents, TRecordFile& main) {
  // Draws only from FStepRandom, so the catalog's other records stay the same whether or not steps
  // are written.
  TRandom& r = FStepRandom;
  // Quantity thresholds as suppliers print them; a few sets shared by many articles, so the
  // step texts repeat across the catalog as in real files.
  static const uint32_t kFrom[][3] = {
      {10, 50, 100}, {25, 100, 250}, {45, 900, 1800}, {5, 20, 50}, {100, 500, 1000}};
  const uint32_t* from = kFrom[r.Below(uint32_t(std::size(kFrom)))];
  // About one in eight stepped articles turns its third step into a discount condition.
  const bool condition = r.Permille(125);
  // The first step costs 83 to 90 percent of the price, and each later step 5 points less.
  const uint64_t first = 90 - uint64_t(r.Below(8));  // percent of the price at the first step
  const int pe = FTemplates[fam.Tpl].Def->PriceUnit;
  for (int i = 0; i < 3; ++i) {
    // Z;flag;article;step;condition;short text;long text;kind;sign;basis;price unit;value;;
    // unit code;from;to;
    const bool discount = condition && i == 2;
    // For the set {10, 50, 100} the texts read "Staffelpr. 10 bis 49", "Staffelpr. 50 bis 99" and
    // "Staffelpr. 100 und mehr", or "Mengenrabatt ab 100" for a condition.
    std::string text = discount ? "Mengenrabatt ab " : "Staffelpr. ";
    AppendUInt(text, from[i]);
    if (!discount) {
      if (i < 2) {
        text += " bis ";
        AppendUInt(text, from[i + 1] - 1);
      } else {
        text += " und mehr";
      }
    }
    FLine = "Z;N;";
    // FArtNr still holds the number of the article WriteArticle has just formatted, so this must
    // run before the next article is formatted.
    FLine += FArtNr;
    FLine += ";0";
    // The step numbers come out as "01", "02" and "03".
    AppendUInt(FLine, uint64_t(i + 1));
    FLine += ";1;";
    FLine += text;
    FLine += ';';
    FLine += text;
    FLine += discount ? ";3;-;1;" : ";1;+;2;";
    AppendUInt(FLine, uint64_t(pe));
    FLine += ';';
    if (discount)
      AppendUInt(FLine, 100 + 50 * r.Below(6));  // 1,00 % to 3,50 %
    else
      AppendUInt(FLine, std::max<uint64_t>(1, cents * (first - 5 * uint64_t(i)) / 100));
    FLine += ";;1;";
    AppendUInt(FLine, from[i]);
    FLine += ';';
    // The last step and a discount condition have no upper bound, written as 99999999.
    if (i < 2 && !discount)
      AppendUInt(FLine, from[i + 1] - 1);
    else
      FLine += "99999999";
    FLine += ';';
    main.Put(FLine);
  }
}

bool TCatalogGenerator::MetalFields(bool v5, std::string& out) {
  TRandom& r = FMetalRandom;
  // The first draw decides; an article without metal uses up only this one. The callers reach this
  // only when MetalPermille > 0, so a catalog without --metal never draws from FMetalRandom.
  if (r.Below(1000) >= FOptions.MetalPermille) return false;
  // Cables: kg of copper per 100 or 1,000 units at the usual bases of 150 or 100 € per 100 kg.
  const bool perThousand = r.Permille(300);
  // The weight is 20 to 3019, in hundredths of a kilogram.
  const uint64_t weight = 20 + r.Below(3000);  // 0.20 to 30.19 kg, two implied decimals
  const uint64_t base = r.Permille(800) ? 150 : 100;
  if (v5) {
    // metal;price flag;price unit;base;kg of the base;weight;units of the weight
    out += r.Permille(950) ? "CU;1;1;" : "AL;1;1;";
    AppendUInt(out, base);
    out += ";100;";
    AppendUInt(out, weight);
    out += perThousand ? ";1000;" : ";100;";
  } else {
    // The version 4 fields are the per-100 or per-1000 flag, the base and the weight, with no
    // closing semicolon; the caller adds it.
    out += perThousand ? "2;" : "1;";
    AppendUInt(out, base);
    out += ';';
    AppendUInt(out, weight);
  }
  return true;
}

void TCatalogGenerator::FlushPriceLineV4(TRecordFile& price) {
  // Does nothing when the pending line is empty, so the last flush in Run writes only a line that
  // is partly filled.
  if (FPendingGroups == 0) return;
  price.Put(FPendingPrice);
  FPendingPrice.clear();
  FPendingGroups = 0;
}

void TCatalogGenerator::AddPriceGroupV4(const std::string& artNr, const TFamily& fam,
                                        uint64_t cents, TRecordFile& price) {
  TRandom& r = FPriceRandom;
  // A first group starts a new line "P;A;"; each later group is joined with ';'.
  if (FPendingGroups == 0)
    FPendingPrice = "P;A;";
  else
    FPendingPrice += ';';
  // article;price kind;price;3 x (kind;value)
  FPendingPrice += artNr + ";" + NumText(uint64_t(fam.PriceKind)) + ";";
  if (fam.PriceKind == 9)
    FPendingPrice += "0";
  else
    AppendPrice(cents * uint64_t(r.Range(100, 108)) / 100, false, fam.PadPrice, FPendingPrice);
  FPendingPrice += ';';
  if (fam.PriceKind == 1)
    AppendDiscountPairs(r, false, fam.Rab >= 0 ? FDiscounts[size_t(fam.Rab)].Key : std::string(),
                        FPendingPrice);
  else
    FPendingPrice += ";;;;;";
  // Every group has nine fields (article, kind, price, six discount fields); the line is written
  // as soon as it holds three groups.
  if (++FPendingGroups == 3) FlushPriceLineV4(price);
}

// Article numbers are unique by construction: u is unique over the catalog (family block
// perm(f) * 16 plus the variant), every style writes all digits of u, and the styles have
// pairwise different shapes (length, letters, dots, dash), so no two (style, u) pairs give the
// same text. 8 to 12 characters.
void TCatalogGenerator::FormatArtNr(std::string& out, uint64_t u, int style, const TMaker* mk,
                                    int lead) const {
  // Without a maker, the supplier code gives the letters.
  const std::string code = mk ? mk->Code : FSupplierCode;
  switch (style) {
    case 0:
      AppendPadded(out, u, FDigits);
      break;
    case 1:
      out.push_back(char('0' + lead));
      AppendPadded(out, u, FDigits);
      break;
    case 2:
      // With 8 digits three letters go in front, otherwise one.
      if (FDigits == 8)
        out.append(code, 0, 3);
      else
        out.push_back(code[0]);
      AppendPadded(out, u, FDigits);
      break;
    case 3:
      out.append(code, 0, 2);
      AppendPadded(out, u, FDigits);
      break;
    case 4: {
      std::string d;
      AppendPadded(d, u, FDigits);
      // Splits off the last six digits as two dotted groups of three: with 8 digits, u = 1234567
      // gives "01.234.567".
      const size_t first = d.size() - 6;
      out.append(d, 0, first);
      out.push_back('.');
      out.append(d, first, 3);
      out.push_back('.');
      out.append(d, first + 3, 3);
      break;
    }
    default:
      out.append(code, 0, 3);
      // Only with 8 digits is there a dash: code "ABC" and u = 42 give "ABC-00000042".
      if (FDigits == 8) out.push_back('-');
      AppendPadded(out, u, FDigits);
      break;
  }
}

void TCatalogGenerator::WriteArticle(const TFamily& fam, int v, uint64_t u, TRecordFile& main,
                                     TRecordFile* price) {
  // Every choice below draws from FRandom in a fixed order; adding, dropping or moving a draw
  // changes every later article of the catalog.
  TRandom& r = FRandom;
  const TTemplate& t = FTemplates[fam.Tpl];
  const TMaker* mk = fam.Maker >= 0 ? &FMakers[size_t(fam.Maker)] : nullptr;
  const size_t ns = t.Sizes.size();
  // Variants walk through the sizes from SizeStart and wrap; each full round moves on to the next
  // design. With 4 sizes, SizeStart 2 and v = 5, the size index is 3 and the design is Design + 1.
  const size_t sizeIndex = (size_t(fam.SizeStart) + size_t(v)) % ns;
  const std::string& size = t.Sizes[sizeIndex];
  const std::string& design = t.Designs[(size_t(fam.Design) + size_t(v) / ns) % t.Designs.size()];

  FArtNr.clear();
  FormatArtNr(FArtNr, u, fam.ArtStyle, mk, fam.LeadDigit);
  ShortTexts(fam, size, design, FKurztext1, FKurztext2);

  // price in cents per price unit: grows with the size index
  const uint64_t lo = uint64_t(t.Def->CentsFrom), hi = uint64_t(t.Def->CentsTo);
  // The base price runs straight from CentsFrom at the first size to CentsTo at the last: with lo
  // 100, hi 900 and 5 sizes, index 2 gives 100 + 800 * 2 / 4 = 500. A single size would divide by
  // zero, so 1 is used then.
  uint64_t cents = lo + (hi - lo) * sizeIndex / (ns > 1 ? ns - 1 : 1);
  // The family factor is applied as a percentage, then 97 to 103 percent: 500 at factor 120 gives
  // 600, and at 97 gives 582.
  cents = cents * uint64_t(fam.PriceFactor) / 100 * uint64_t(r.Range(97, 103)) / 100;
  if (cents < 5) cents = 5;
  // The draw is made even when the price is not written, which keeps the stream in step for all
  // price kinds.
  const bool comma = r.Permille(50);
  const std::string hwg = NumText(uint64_t(10 + t.Def->MainGroup));
  const std::string& wg = FGroups[size_t(fam.Group)].Key;
  const std::string rab = fam.Rab >= 0 ? FDiscounts[size_t(fam.Rab)].Key : std::string();

  // match code: stem and the digits of the size ("15x1" -> "15X1")
  std::string match = t.Def->Match;
  // The match code is the stem plus the digits of the size, with an 'x' between two digits kept as
  // 'X', and stops growing once it holds 15 characters.
  for (size_t i = 0; i < size.size() && match.size() < 15; ++i) {
    const char c = size[i];
    if (c >= '0' && c <= '9')
      match.push_back(c);
    else if (c == 'x' && i > 0 && i + 1 < size.size() && size[i - 1] >= '0' && size[i - 1] <= '9' &&
             size[i + 1] >= '0' && size[i + 1] <= '9')
      match.push_back('X');
  }

  std::string ean;
  if (fam.Ean) {
    // EAN-13: "2", the family's digit, 10 digits of u and a check digit. Digits are weighted 1, 3,
    // 1, 3, ...: for "200000000001" the sum is 2 + 3 = 5, so the check digit is (10 - 5) % 10 = 5.
    ean = "2";
    ean.push_back(char('0' + fam.EanLead));
    AppendPadded(ean, u, 10);
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (ean[size_t(i)] - '0') * (i % 2 ? 3 : 1);
    ean.push_back(char('0' + (10 - sum % 10) % 10));
  }
  const std::string picKey = fam.Pic >= 0 ? FPictures[size_t(fam.Pic)].Key : std::string();
  std::string refKurz, refNr;
  // About 1.5 percent name the article written before as their successor reference; the first
  // article never does, and the draw is made only once a number exists.
  if (!FLastArtNr.empty() && r.Permille(15)) {
    refKurz = "Nachfolger";
    refNr = FLastArtNr;
  }
  // Both draws are always made, in this order.
  const bool altKurz = r.Permille(30), altNr = r.Permille(40);

  // Appends a value and closes its field.
  auto field = [this](std::string_view value) {
    FLine += value;
    FLine += ';';
  };
  if (FOptions.Version == 5) {
    // the comments give the number of the field that ends on that line
    FLine = "A;N;";
    field(FArtNr);      // 3
    field(FKurztext1);  // 4
    field(FKurztext2);  // 5
    field(fam.Unit);    // 6
    AppendUInt(FLine, uint64_t(fam.PriceKind));
    FLine += ';';  // 7
    AppendUInt(FLine, uint64_t(t.Def->PriceUnit));
    FLine += ';';  // 8
    if (fam.PriceKind == 9)
      FLine += r.Below(2) ? "0" : "";
    else
      AppendPrice(cents, comma, false, FLine);
    FLine += ';';  // 9
    field(rab);    // 10
    field(hwg);    // 11
    field(wg);     // 12
    field(match);  // 13
    if (altKurz) {
      FLine += t.Def->Noun;
      FLine += ' ';
      FLine += size;
    }
    FLine += ';';  // 14
    if (altNr) {
      FLine += "A-";
      AppendPadded(FLine, u % 10000000, 7);
    }
    FLine += ';';  // 15
    if (mk) FLine += mk->Name;
    FLine += ';';  // 16
    // mk is used without a check, so MakerNr and MakerType may only be set for families that have
    // a maker.
    if (fam.MakerNr) {
      const uint64_t n = fam.MakerBase + uint64_t(v);
      // Style 2 splits n = 1234567 into "12.345.67".
      if (mk->NrStyle == 0) {
        AppendUInt(FLine, n);
      } else if (mk->NrStyle == 1) {
        FLine += mk->Code;
        FLine += '-';
        AppendPadded(FLine, n % 100000, 5);
      } else {
        AppendPadded(FLine, n / 100000 % 100, 2);
        FLine += '.';
        AppendPadded(FLine, n % 100000 / 100, 3);
        FLine += '.';
        AppendPadded(FLine, n % 100, 2);
      }
    }
    FLine += ';';  // 17
    if (fam.MakerType) {
      FLine += mk->Code;
      FLine += ' ';
      AppendUInt(FLine, uint64_t(fam.TypeSeries));
      FLine += '-';
      // The variant number counts from 1, after the type series.
      AppendUInt(FLine, uint64_t(v + 1));
    }
    FLine += ';';       // 18
    field(ean);         // 19
    field(picKey);      // 20
    field(fam.Vpe);     // 21
    field(fam.Page);    // 22
    field(fam.Textkz);  // 23
    if (fam.LtBlock >= 0) FLine += FBlocks[size_t(fam.LtBlock)].Key;
    FLine += ';';      // 24
    field(fam.Cost);   // 25
    field(fam.Stock);  // 26
    field(refKurz);    // 27
    // The last field gets no closing semicolon.
    FLine += refNr;    // 28
    main.Put(FLine);

    // One D record per own text line, numbered from 1.
    OwnText(fam, size, design, FTextLines);
    for (size_t i = 0; i < FTextLines.size(); ++i) {
      FLine = "D;N;";
      field(FArtNr);
      AppendUInt(FLine, i + 1);
      FLine += ';';
      field(FTextLines[i].Kind);
      field(FTextLines[i].Text);
      FLine += FTextLines[i].Key;
      main.Put(FLine);
    }
    // The step stream is drawn from only when --steps is given, so without it that stream stays as
    // it was.
    if (FOptions.StepsPermille > 0 && FStepRandom.Below(1000) < FOptions.StepsPermille)
      WriteStepsV5(fam, cents, main);
    if (FOptions.MetalPermille > 0) {
      // Built in full beforehand; it is written only when MetalFields appends fields, and the next
      // record overwrites FLine anyway.
      FLine = "Z;N;";
      FLine += FArtNr;
      FLine += ";90;3;";
      if (MetalFields(true, FLine)) main.Put(FLine);
    }
    // About 96 percent of the articles get a price record.
    if (price && FPriceRandom.Permille(960)) WritePriceV5(FArtNr, fam, cents, *price);
  } else {
    // A;N;article;text flag;short text 1;short text 2;price kind;price unit code;unit;price;
    // discount group;main group;long text key
    FLine = "A;N;";
    field(FArtNr);
    field(fam.Textkz);
    field(FKurztext1);
    field(FKurztext2);
    AppendUInt(FLine, uint64_t(fam.PriceKind));
    FLine += ';';
    const int pe = t.Def->PriceUnit;
    // Price unit 1000 gives code 3, 100 gives 2, 10 gives 1, and any other gives 0.
    field(pe == 1000 ? "3" : (pe == 100 ? "2" : (pe == 10 ? "1" : "0")));
    field(fam.Unit);
    if (fam.PriceKind == 9)
      FLine += fam.PadPrice ? "00000000" : "0";
    else
      AppendPrice(cents, comma, fam.PadPrice, FLine);
    FLine += ';';
    field(rab);
    field(hwg);
    if (fam.LtBlock >= 0) FLine += FBlocks[size_t(fam.LtBlock)].Key;
    main.Put(FLine);

    // B;N;article;match code;alt. article;catalog page;;;;EAN;graphic link;goods group;
    // cost type;packing unit;ref. short;ref. article
    FLine = "B;N;";
    field(FArtNr);
    field(match);
    if (altNr) {
      FLine += "A-";
      AppendPadded(FLine, u % 10000000, 7);
    }
    FLine += ';';
    FLine += fam.Page;
    FLine += ';';
    // Fields 7 to 9: with metal, one semicolon closes the three appended fields; otherwise ";;;"
    // leaves them empty. Both leave the line at the EAN field.
    if (FOptions.MetalPermille > 0 && MetalFields(false, FLine))
      FLine += ';';
    else
      FLine += ";;;";
    field(ean);
    if (fam.Pic >= 0) {
      const TPicture& p = FPictures[size_t(fam.Pic)];
      FLine += p.File;
      FLine += '.';
      FLine += p.Ext;
    } else if (r.Permille(30)) {
      FLine += 'G';
      AppendPadded(FLine, u % 100000, 5);
    }
    FLine += ';';
    field(wg);
    field(fam.Cost);
    field(fam.Vpe);
    // With no reference and an EAN, about 3 percent put the EAN into the reference article field
    // and leave the reference short text empty.
    if (refKurz.empty() && fam.Ean && r.Permille(30)) {
      FLine += ';';
      FLine += ean;  // some suppliers repeat the EAN as reference number
    } else {
      field(refKurz);
      FLine += refNr;
    }
    main.Put(FLine);

    // D;N;article;no;kind;key;text;no;kind;key;text
    OwnText(fam, size, design, FTextLines);
    // Two text lines per D record; an odd last line leaves the second half as four empty fields.
    for (size_t i = 0; i < FTextLines.size(); i += 2) {
      FLine = "D;N;";
      FLine += FArtNr;
      for (size_t k = i; k < i + 2; ++k) {
        FLine += ';';
        if (k < FTextLines.size()) {
          AppendUInt(FLine, k + 1);
          FLine += ';';
          field(FTextLines[k].Kind);
          field(FTextLines[k].Key);
          FLine += FTextLines[k].Text;
        } else {
          FLine += ";;;";
        }
      }
      main.Put(FLine);
    }
    // Adds to the pending line; FlushPriceLineV4 writes it once it is full and again at the end of
    // Run.
    if (price && FPriceRandom.Permille(960)) AddPriceGroupV4(FArtNr, fam, cents, *price);
  }

  // now and then a price for an article that is no longer in the catalog
  if (price && FPriceRandom.Permille(1)) {
    std::string gone = "X-";
    AppendPadded(gone, FPriceRandom.Next() % (FFamilyModulus * 16), FDigits);
    if (FOptions.Version == 5)
      WritePriceV5(gone, fam, cents, *price);
    else
      AddPriceGroupV4(gone, fam, cents, *price);
  }
  // Kept as the possible successor reference of the next article.
  FLastArtNr = FArtNr;
}

void TCatalogGenerator::Run() {
  const auto t0 = std::chrono::steady_clock::now();
  std::error_code ec;
  // An existing folder is accepted; the is_directory check catches a path that exists as a plain
  // file.
  std::filesystem::create_directories(FOptions.Out, ec);
  if (ec || !std::filesystem::is_directory(FOptions.Out))
    throw std::runtime_error("cannot create directory " + FOptions.Out.string() +
                             (ec ? ": " + ec.message() : ""));

  // The world must exist before any header is written: headers use the supplier and dates, and the
  // groups follow.
  BuildWorld();

  // Version 5 writes only DATANORM.001 and the price file; version 4 adds DATANORM.WRG and
  // DATANORM.RAB.
  TRecordFile main(FOptions.Out / "DATANORM.001", FOptions.Codepage);
  std::unique_ptr<TRecordFile> wrg, rab, price;
  if (FOptions.Version == 4) {
    wrg = std::make_unique<TRecordFile>(FOptions.Out / "DATANORM.WRG", FOptions.Codepage);
    rab = std::make_unique<TRecordFile>(FOptions.Out / "DATANORM.RAB", FOptions.Codepage);
  }
  if (FOptions.Prices)
    price = std::make_unique<TRecordFile>(FOptions.Out / "DATPREIS.001", FOptions.Codepage);

  WriteHeader(main, "Artikelstamm Haustechnik und Elektro");
  if (price) WriteHeader(*price, "Preispflege");
  // Version 5 puts groups, discounts and T blocks before the articles; version 4 writes its T and
  // E blocks after them.
  if (FOptions.Version == 5) {
    WriteGroupsAndDiscounts(nullptr, nullptr, &main);
    WriteTextBlocks(main);
  } else {
    WriteHeader(*wrg, "Warengruppen");
    WriteHeader(*rab, "Rabattgruppen");
    WriteGroupsAndDiscounts(wrg.get(), rab.get(), nullptr);
  }

  uint64_t produced = 0;
  while (produced < FOptions.Articles) {
    const TFamily fam = MakeFamily();
    const uint64_t f = FFamilyCount++;
    // The family's block of 16 numbers, one for each variant index from 0 to 15: with modulus 1000
    // and offset 7, f = 2 gives (96542 + 7) % 1000 = 549, so base 8784 and numbers 8784 onwards.
    const uint64_t base = (f * 48271ull + FFamilyOffset) % FFamilyModulus * 16;
    // The last family is cut short so that exactly Articles articles are written.
    const uint64_t count = std::min<uint64_t>(uint64_t(fam.Size), FOptions.Articles - produced);
    for (uint64_t v = 0; v < count; ++v) WriteArticle(fam, int(v), base + v, main, price.get());
    produced += count;
  }

  if (FOptions.Version == 5) {
    for (const TPicture& p : FPictures) {
      // G;N;picture key;kind;description;file name;extension
      FLine = "G;N;" + p.Key + ";" + p.Kind + ";" + p.Desc + ";" + p.File + ";" + p.Ext;
      main.Put(FLine);
    }
    // the end record states the number of record lines, itself and the header included
    FLine = "E;";
    AppendUInt(FLine, main.Lines() + 1);
    main.Put(FLine);
    if (price) {
      FLine = "E;";
      AppendUInt(FLine, price->Lines() + 1);
      price->Put(FLine);
    }
  } else {
    WriteTextBlocks(main);
    WriteInsertBlocks(main);
    // The version 4 price file has no end record; only the partly filled last line remains to be
    // written.
    if (price) FlushPriceLineV4(*price);
  }

  std::vector<TRecordFile*> files{&main};
  if (wrg) files.push_back(wrg.get());
  if (rab) files.push_back(rab.get());
  if (price) files.push_back(price.get());
  // If one Finish throws, the files not yet finished are closed by their destructors.
  for (TRecordFile* f : files) f->Finish();

  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::string summary = "gen_catalog: DATANORM " + NumText(uint64_t(FOptions.Version)) + ", " +
                        NumText(FOptions.Articles) + " articles, " + FOptions.CodepageName +
                        ", seed " + NumText(FOptions.Seed) + " -> " + FOptions.Out.string() + ":";
  for (size_t i = 0; i < files.size(); ++i) {
    summary += i ? ", " : " ";
    // Each file appears as its name, its size, and its line count.
    summary += files[i]->Path().filename().string() + " " + HumanSize(files[i]->Bytes()) + " (" +
               NumText(files[i]->Lines()) + " lines)";
  }
  char tail[64];
  std::snprintf(tail, sizeof tail, " in %.1f s", secs);
  summary += tail;
  std::fprintf(stderr, "%s\n", summary.c_str());
}
