// SPDX-License-Identifier: MIT
// The fixed content of a catalog (goods and discount groups, makers, supplier, shared text and
// insert blocks) and the product families the articles come in.
#include <algorithm>

#include "GenCatalog.h"

namespace {

std::string InventName(TRandom& r) {
  std::string s = r.Pick(kNameStarts);
  s += r.Pick(kNameEnds);
  if (r.Permille(300)) s += r.Pick(kNameEnds);
  return s;
}

}  // namespace

// Four separate random streams are seeded from the option seed mixed with different constants, so
// draws taken from one stream never shift the sequence of another.
TCatalogGenerator::TCatalogGenerator(const TGenOptions& options)
    : FOptions(options),
      FRandom(MixSeed(options.Seed, 0x4A17)),
      FPriceRandom(MixSeed(options.Seed, 0x9E1C)),
      FStepRandom(MixSeed(options.Seed, 0x5A7E)),
      FMetalRandom(MixSeed(options.Seed, 0x3E7A)) {}

// BuildWorld must run before MakeFamily: families index into FTemplates, FMakers, FGroups,
// FDiscounts, FBlocks and FInserts, which are all filled here.
void TCatalogGenerator::BuildWorld() {
  FTemplates.resize(kTemplateCount);
  // Thirty main groups; each slot lists the template indices whose definition names that main
  // group.
  FTemplatesOfMain.assign(30, {});
  for (uint32_t i = 0; i < kTemplateCount; ++i) {
    TTemplate& t = FTemplates[i];
    t.Def = &kTemplates[i];
    t.Sizes = SplitAtBars(t.Def->Sizes);
    t.Designs = SplitAtBars(t.Def->Designs);
    t.Sentences = SplitAtBars(t.Def->Sentences);
    // FallbackDesign is the first non-empty design; if every design is empty it keeps its default
    // value.
    for (const auto& d : t.Designs)
      if (!d.empty()) {
        t.FallbackDesign = d;
        break;
      }
    FTemplatesOfMain[t.Def->MainGroup].push_back(int(i));
  }

  // ten goods groups per main group: product nouns combined with qualifiers
  for (int m = 0; m < 30; ++m) {
    const auto& ts = FTemplatesOfMain[m];
    for (int j = 0; j < 10; ++j) {
      TGoodsGroup g;
      g.Main = m;
      // The key is the main group number plus 10, followed by the two-digit group number; for
      // example, m=5 and j=9 give "15" and "10", so "1510".
      g.Key = NumText(10 + m);
      AppendPadded(g.Key, uint64_t(j + 1), 2);
      // With three templates in a main group, j cycles through them, and j / 3 picks qualifier 0
      // to 3, so each repeated noun gets a different qualifier.
      const TTemplate& t = FTemplates[ts[j % ts.size()]];
      g.Name = t.Def->GroupName;
      const char* q = kGroupQualifiers[j / ts.size()];
      if (*q) {
        g.Name += ' ';
        g.Name += q;
      }
      FGroups.push_back(g);
    }
  }

  // ten discount groups per main group
  for (int m = 0; m < 30; ++m) {
    for (int j = 0; j < 10; ++j) {
      TDiscountGroup d;
      // The letter wraps after 26 main groups, and the digits add (m / 26) * 10 so keys stay
      // distinct: m=1, j=3 gives "B03", while m=27, j=3 gives "B13".
      d.Key.push_back(char('A' + m % 26));
      AppendPadded(d.Key, uint64_t((m / 26) * 10 + j), 2);
      // Discount group m*10+j takes its name from the goods group at the same index, so both
      // tables share one layout.
      d.Name = FGroups[size_t(m * 10 + j)].Name;
      const int k = int(FRandom.Below(100));
      if (k < 80) {
        d.Kind = 1;  // percentage discount, two implied decimals
        // A percentage of 5 to 62 is stored in hundredths, and a quarter of the time a half
        // percent is added: 12 becomes 1200 or 1250.
        uint64_t pct = uint64_t(FRandom.Range(5, 62)) * 100;
        if (FRandom.Below(4) == 0) pct += 50;
        if (FRandom.Permille(150)) {
          AppendDecimal2(d.Value, pct);
        } else {
          AppendUInt(d.Value, pct);
        }
      } else if (k < 97) {
        d.Kind = 2;  // multiplier, three implied decimals
        // The result is 380 to 950, which is 0.380 to 0.950 with three implied decimals.
        AppendUInt(d.Value, uint64_t(FRandom.Range(38, 95)) * 10);
      } else {
        d.Kind = 3;  // surcharge
        AppendUInt(d.Value, uint64_t(FRandom.Range(2, 15)) * 100);
      }
      FDiscounts.push_back(d);
    }
  }

  // makers with invented names, each name once
  std::vector<std::string> seen;
  while (FMakers.size() < 240) {
    std::string n = InventName(FRandom);
    // Uniqueness is checked on the bare invented name, before any legal form is appended.
    if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
    seen.push_back(n);
    TMaker mk;
    mk.Code = UpperAscii(n.substr(0, 3));
    mk.Name = n;
    const char* form = FRandom.Pick(kMakerForms);
    if (*form) {
      mk.Name += ' ';
      mk.Name += form;
    }
    mk.NrStyle = int(FRandom.Below(3));
    FMakers.push_back(mk);
  }

  // supplier and date of the delivery
  FSupplier = InventName(FRandom);
  FSupplierCode = UpperAscii(FSupplier.substr(0, 3));
  FSupplier += " Haustechnik-Großhandel";
  const int year = 2023 + int(FRandom.Below(3));
  const int month = FRandom.Range(1, 12);
  // Days stop at 28 so that every month gives a valid date.
  const int day = FRandom.Range(1, 28);
  // The same date is kept in three spellings: 2024, 3, 7 gives "20240307", "070324" and
  // "07.03.2024".
  FDateYmd.clear();
  AppendUInt(FDateYmd, uint64_t(year));
  AppendPadded(FDateYmd, uint64_t(month), 2);
  AppendPadded(FDateYmd, uint64_t(day), 2);
  FDateDmy6.clear();
  AppendPadded(FDateDmy6, uint64_t(day), 2);
  AppendPadded(FDateDmy6, uint64_t(month), 2);
  AppendPadded(FDateDmy6, uint64_t(year % 100), 2);
  FDateDisplay.clear();
  AppendPadded(FDateDisplay, uint64_t(day), 2);
  FDateDisplay += '.';
  AppendPadded(FDateDisplay, uint64_t(month), 2);
  FDateDisplay += '.';
  AppendUInt(FDateDisplay, uint64_t(year));

  // article numbers: 8 digits up to 6,250,000 families, 9 beyond
  FFamilyModulus = FOptions.Articles <= 6250000 ? 6250000ull : 62500000ull;
  FDigits = FFamilyModulus == 6250000ull ? 8 : 9;
  // The offset is drawn in [0, FFamilyModulus).
  FFamilyOffset = FRandom.Next() % FFamilyModulus;

  BuildTextBlocks();
  BuildInsertBlocks();
}

void TCatalogGenerator::BuildTextBlocks() {
  const size_t width = FOptions.Version == 5 ? 60 : 40;
  // One shared block per 250 articles, clamped to 20..4000: 100000 articles give 400 blocks.
  const uint64_t n = std::clamp<uint64_t>(FOptions.Articles / 250, 20, 4000);
  // The index is the line count, so zero weights at 0 and 1 mean a block has at least two lines.
  static const int kLineWeights[] = {0, 0, 14, 20, 20, 16, 12, 10, 8};  // 2..8 lines
  for (uint64_t b = 0; b < n; ++b) {
    TTextBlock tb;
    // Each block b owns the window 100000+7b to 100000+7b+6, so keys rise strictly and never
    // collide; the highest key, 127999, still fits six digits.
    AppendPadded(tb.Key, 100000 + b * 7 + FRandom.Below(7), 6);
    const int lines = int(FRandom.Weighted(kLineWeights));
    const int style = int(FRandom.Below(100));
    if (style < 4) {
      // markup block
      tb.Lines.push_back("<p><b>Hinweise zur Montage</b></p>");
      tb.Lines.push_back("<ul>");
      // The list items stop one line short so that "</ul>" lands on the last line; resize then
      // trims to the drawn count.
      while (int(tb.Lines.size()) < lines - 1)
        tb.Lines.push_back(std::string("<li>") + kGeneric[FRandom.Below(kGenericCount)] + "</li>");
      tb.Lines.push_back("</ul>");
      tb.Lines.resize(size_t(lines));
      // The rfind test is a prefix check. With two lines, resize drops the "</ul>" line, so the
      // remaining "<ul>" becomes "<ul></ul>".
      if (tb.Lines.back().rfind("</ul>", 0) != 0) tb.Lines.back() += "</ul>";
    } else if (style < 14) {
      // bullet list
      while (int(tb.Lines.size()) < lines)
        tb.Lines.push_back(std::string("- ") + kGeneric[FRandom.Below(kGenericCount)]);
    } else {
      std::string para;
      // Whole wrapped paragraphs of 2 to 4 sentences are appended until there are enough lines,
      // and the surplus is cut by the resize below.
      while (int(tb.Lines.size()) < lines) {
        para.clear();
        const int k = FRandom.Range(2, 4);
        for (int s = 0; s < k; ++s) {
          if (!para.empty()) para.push_back(' ');
          para += FRandom.Permille(300) ? AttributeLine(FRandom) + "."
                                        : std::string(kGeneric[FRandom.Below(kGenericCount)]);
        }
        WrapText(para, width, FRandom, true, tb.Lines);
      }
      tb.Lines.resize(size_t(lines));
    }
    FBlocks.push_back(std::move(tb));
  }
}

void TCatalogGenerator::BuildInsertBlocks() {
  // Insert blocks exist only in version 4; elsewhere FInserts stays empty.
  if (FOptions.Version != 4) return;
  for (int copy = 0; copy < 3; ++copy)
    for (int k = 0; k < kInsertKindCount; ++k) {
      TInsertBlock ib;
      ib.Kind = k;
      // Keys are 900000 + copy*100 + k*3 + 1; for example, copy 1 and kind 2 give 900107.
      AppendUInt(ib.Key, 900000 + uint64_t(copy * 100 + k * 3 + 1));
      // Each kind has up to three lines, and a null entry ends the list early.
      for (int l = 0; l < 3 && kInsertLines[k][l]; ++l) ib.Lines.push_back(kInsertLines[k][l]);
      FInserts.push_back(std::move(ib));
    }
}

TFamily TCatalogGenerator::MakeFamily() {
  // Every draw comes from FRandom in a fixed order, so adding, removing or reordering a draw
  // changes every later family for the same seed.
  TRandom& r = FRandom;
  TFamily f;
  f.Tpl = int(r.Below(kTemplateCount));
  const TTemplate& t = FTemplates[f.Tpl];
  // index = family size
  static const int kSizeWeights[] = {0, 30, 15, 12, 10, 8, 7, 0, 7, 0, 5, 0, 4, 0, 0, 0, 2};
  f.Size = int(r.Weighted(kSizeWeights));
  f.SizeStart = int(r.Below(uint32_t(t.Sizes.size())));
  f.Design = int(r.Below(uint32_t(t.Designs.size())));
  const int lay = int(r.Below(100));
  // The layouts are split 50 %, 38 % and 12 %.
  f.Layout = lay < 50 ? 0 : (lay < 88 ? 1 : 2);

  switch (t.Def->Unit) {
    case ucPiece:
      f.Unit = kPieceUnits[r.Weighted(kPieceUnitWeights)];
      break;
    case ucMeter:
      f.Unit = kMeterUnits[r.Weighted(kMeterUnitWeights)];
      break;
    case ucKilo:
      f.Unit = r.Below(2) ? "KGM" : "kg";
      break;
    case ucPair:
      // Below(3) is nonzero two times in three, so "Paar" is the more common unit.
      f.Unit = r.Below(3) ? "Paar" : "PR";
      break;
    case ucSet:
      f.Unit = r.Below(2) ? "Satz" : "SET";
      break;
    default:
      f.Unit = r.Pick(kRollUnits);
      break;
  }

  // makers: a few large ones, many small ones
  f.Maker = r.Permille(880) ? int(r.Skewed(uint32_t(FMakers.size()))) : -1;
  const int m = t.Def->MainGroup;
  // Group and Rab index FGroups and FDiscounts, whose entries for main group m sit at m*10 to
  // m*10+9; Rab is -1 for about 5 % of families.
  f.Group = m * 10 + int(r.Skewed(10));
  f.Rab = r.Permille(950) ? m * 10 + int(r.Below(10)) : -1;
  static const int kStyleWeights[] = {25, 15, 15, 20, 10, 15};
  f.ArtStyle = int(r.Weighted(kStyleWeights));
  f.LeadDigit = r.Range(1, 9);
  if (r.Permille(200)) {
    TPicture p;
    p.Key = "P";
    // Picture keys rise by three per picture plus 0..2, padded to seven digits: when three
    // pictures exist, the next key is "P0100009" to "P0100011".
    AppendPadded(p.Key, FPictures.size() * 3 + 100000 + r.Below(3), 7);
    const int k = int(r.Below(100));
    p.Kind = k < 95 ? "B" : "Z";
    p.Ext = k < 80 ? "jpg" : (k < 95 ? "png" : "tif");
    p.Desc = t.Def->Noun;
    std::string stem;
    // Upper-case letters are lowered, digits and hyphens are kept, and every other character,
    // lower-case letters included, is dropped.
    for (char c : std::string(t.Def->Match)) {
      if (c >= 'A' && c <= 'Z')
        stem.push_back(char(c - 'A' + 'a'));
      else if ((c >= '0' && c <= '9') || c == '-')
        stem.push_back(c);
    }
    p.File = stem + "_" + p.Key.substr(1);
    f.Pic = int(FPictures.size());
    FPictures.push_back(std::move(p));
  }

  // long texts: 10 % a shared block key; own D lines for half of those and for about a
  // quarter of the rest
  const bool key = r.Permille(100);
  const bool own = key ? r.Permille(500) : r.Permille(245);
  if (key) f.LtBlock = int(r.Skewed(uint32_t(FBlocks.size())));
  if (own) {
    static const int kLineWeights[] = {0, 14, 17, 16, 14, 11, 9, 6, 5, 0, 4,
                                       0, 2,  0,  0,  1,  0,  0, 0, 0, 1};
    // The index is the number of own lines, from 1 to 20.
    f.OwnLines = int(r.Weighted(kLineWeights));
    const int st = int(r.Below(1000));
    // The text styles are split 2.5 % style 2, 35.5 % style 1 and 62 % style 0.
    f.TextStyle = st < 25 ? 2 : (st < 380 ? 1 : 0);
    f.KindF = r.Permille(350);
    if (r.Permille(150)) f.TRef = int(r.Skewed(uint32_t(FBlocks.size())));
    // The version check keeps Below from being called on the empty FInserts of other versions.
    if (FOptions.Version == 4 && r.Permille(150)) {
      f.ERef = int(r.Below(uint32_t(FInserts.size())));
      f.ESplit = r.Permille(300);
    }
    f.TextSeed = r.Next();
  }
  // text flag
  {
    const int x = int(r.Below(100));
    // The text flag's distribution depends on which of the shared key and the own lines the family
    // has.
    if (!key && !own)
      f.Textkz = x < 60 ? "00" : (x < 95 ? "" : "10");
    else if (!key)
      f.Textkz = x < 40 ? "2" : (x < 70 ? "5" : (x < 90 ? "3" : ""));
    else if (!own)
      f.Textkz = x < 35 ? "10" : (x < 75 ? "3" : "");
    else
      f.Textkz = x < 70 ? "3" : "";
  }

  const int pk = int(r.Below(1000));
  // The price kinds are split 89.5 % kind 1, 10.2 % kind 2 and 0.3 % kind 9.
  f.PriceKind = pk < 895 ? 1 : (pk < 997 ? 2 : 9);
  f.PriceFactor = r.Range(88, 115);
  f.Page = r.Permille(650) ? NumText(uint64_t(r.Range(1, 1800))) : std::string();
  {
    const int x = int(r.Below(100));
    f.Vpe = x < 45 ? "0" : (x < 75 ? "" : r.Pick(kPackingUnits));
    const int c = int(r.Below(100));
    f.Cost = c < 70 ? "0" : (c < 95 ? "" : "1");
    f.Stock = r.Permille(650) ? "1" : "2";
  }
  // A maker number or maker type is only ever set when the family has a maker.
  f.MakerNr = f.Maker >= 0 && r.Permille(800);
  f.MakerType = f.Maker >= 0 && r.Permille(450);
  f.Ean = r.Permille(850);
  f.PadPrice = r.Permille(400);
  // MakerBase always has seven digits (1000000..9999999), and TypeSeries is a multiple of 100 from
  // 100 to 9800.
  f.MakerBase = uint32_t(r.Below(9000000)) + 1000000;
  f.TypeSeries = r.Range(1, 98) * 100;
  f.EanLead = int(r.Below(10));
  return f;
}
