#pragma once
// SPDX-License-Identifier: MIT

// Writes large, realistic DATANORM 4 or 5 article catalogs for speed and memory measurements
// of the catalog reader.
//
// Files written into the output folder:
//   DATANORM 5: DATANORM.001  header, goods groups (S), discount groups (R), shared text
//                             blocks (T), articles (A) with their own text lines (D),
//                             pictures (G), end record (E)
//               DATPREIS.001  header, one price record (P) per article, end record
//   DATANORM 4: DATANORM.001  header, articles (A, B, D), text blocks (T), insert blocks
//                             with "$" placeholders (E)
//               DATANORM.WRG  header, goods groups (S)
//               DATANORM.RAB  header, discount groups (R)
//               DATPREIS.001  header, price records (P), three articles per line
// Without prices DATPREIS.001 is left out; the article records keep their prices.
// With --steps P (version 5), P per mille of the articles get three quantity steps (Z records)
// after their D records, about one in eight of them a discount condition as third step. The
// steps come from a random stream of their own: without the option the files are the same as
// before, with it they differ only by the Z records and the end record's count.
//
// The output depends only on the options: all randomness comes from TRandom. Lines end with
// CR LF.
//
// Shape of a catalog (per 1,000,000 articles, version 5): articles come in product families
// of 1 to 16 variants (about 4 on average) sharing maker, groups, picture and texts; about
// 30 % of the articles have a long text (about 27 % own D lines, 1.2 D lines per article over
// all articles, 10 % a key of one of up to 4000 shared T blocks); about 20 % carry a picture
// key (one G record per family); a small share of the long texts carries HTML-like markup.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GenRandom.h"
#include "GenRecordFile.h"
#include "GenText.h"
#include "GenVocabulary.h"

/// What to generate; filled from the command line.
struct TGenOptions {
  int Version = 0;  ///< 4 or 5
  uint64_t Articles = 0;
  std::filesystem::path Out;
  uint64_t Seed = 1;
  TCodepage Codepage = TCodepage::cpDos850;
  std::string CodepageName = "cp850";
  bool Prices = true;
  uint32_t StepsPermille = 0;  ///< share of articles with three steps (version 5 only)
  uint32_t MetalPermille = 0;  ///< share of articles with copper weights (B or Z records)
};

/// A product template with its lists split up.
struct TTemplate {
  const TProductTemplate* Def;
  std::vector<std::string> Sizes, Designs, Sentences;
  std::string FallbackDesign;  ///< the first non-empty design, for texts that need one
};

struct TGoodsGroup {
  int Main;
  std::string Key, Name;
};

struct TDiscountGroup {
  std::string Key, Name, Value;
  int Kind;  ///< 1 percentage, 2 multiplier, 3 surcharge
};

struct TMaker {
  std::string Name, Code;
  int NrStyle;  ///< how the maker writes its own article numbers
};

/// A shared long text (T records).
struct TTextBlock {
  std::string Key;
  std::vector<std::string> Lines;
};

/// A DATANORM 4 insert block (E records) of one of the kinds in kInsertLines.
struct TInsertBlock {
  std::string Key;
  int Kind;
  std::vector<std::string> Lines;
};

struct TPicture {
  std::string Key, Kind, Desc, File, Ext;
};

/// What the variants of one product family share.
struct TFamily {
  int Tpl = 0;
  int Size = 1;  ///< number of variants
  int SizeStart = 0;
  int Design = 0;
  int Layout = 0;  ///< short texts: 0 name/design, 1 flowing, 2 cut hard at 40 characters
  std::string Unit;
  int Maker = -1;  ///< index into the makers, or none
  int Group = 0;   ///< index into the goods groups
  int Rab = -1;    ///< index into the discount groups, or none
  int ArtStyle = 0;
  int LeadDigit = 1;
  int Pic = -1;       ///< index into the pictures, or none
  int LtBlock = -1;   ///< shared text block named in the article record, or none
  int OwnLines = 0;   ///< own long text lines per article
  int TextStyle = 0;  ///< 0 prose, 1 attributes, 2 markup
  bool KindF = false;
  int TRef = -1;  ///< text block referenced from the own long text, or none
  int ERef = -1;  ///< insert block referenced from the own long text, or none
  bool ESplit = false;
  uint64_t TextSeed = 0;
  int PriceKind = 1;
  int PriceFactor = 100;
  std::string Textkz, Page, Vpe, Cost, Stock;
  bool MakerNr = false, MakerType = false, Ean = false, PadPrice = false;
  uint32_t MakerBase = 0;
  int TypeSeries = 0;
  int EanLead = 0;
};

/// One line of an article's own long text: kind, block key, text.
struct TTextLine {
  std::string Kind, Key, Text;
};

/// One "Label: value" line of a technical long text.
std::string AttributeLine(TRandom& r);

/// Generates one catalog. Builds the fixed content first (groups, discounts, makers, text
/// blocks), then writes the articles family by family. Two random streams: one for the
/// catalog, one for the price file, so that leaving out the prices changes nothing else.
class TCatalogGenerator {
 public:
  explicit TCatalogGenerator(const TGenOptions& options);

  /// Writes all files into Out and a summary line to stderr. Throws std::runtime_error when
  /// the folder or a file cannot be created or written.
  void Run();

 private:
  // GenWorld.cpp: the fixed content and the families
  void BuildWorld();
  void BuildTextBlocks();
  void BuildInsertBlocks();
  TFamily MakeFamily();

  // GenArticleTexts.cpp: short and long texts
  /// The two short texts of a variant, 40 characters each at most, laid out as fam.Layout says.
  void ShortTexts(const TFamily& fam, const std::string& size, const std::string& design,
                  std::string& kt1, std::string& kt2);
  /// An article's own long text, exactly fam.OwnLines lines; the last ones may refer to a
  /// shared text block or an insert block.
  void OwnText(const TFamily& fam, const std::string& size, const std::string& design,
               std::vector<TTextLine>& out);
  /// The parameter text of an insert block of \a kind: "$", then each value followed by "$".
  void InsertParams(int kind, TRandom& r, std::string& out);

  // GenRecords.cpp: the record lines
  void WriteHeader(TRecordFile& f, const char* info1);
  void WriteGroupsAndDiscounts(TRecordFile* wrg, TRecordFile* rab, TRecordFile* main);
  void WriteTextBlocks(TRecordFile& f);
  void WriteInsertBlocks(TRecordFile& f);
  /// Variant \a v of \a fam with number \a u: the A record (and B in DATANORM 4), its D
  /// records and, when \a price is given, mostly a price.
  void WriteArticle(const TFamily& fam, int v, uint64_t u, TRecordFile& main, TRecordFile* price);
  /// Appends the article number for \a u in one of six styles.
  void FormatArtNr(std::string& out, uint64_t u, int style, const TMaker* mk, int lead) const;
  /// Appends \a cents as "12,50" with \a comma, else as cents, zero-padded to 8 digits with
  /// \a pad.
  void AppendPrice(uint64_t cents, bool comma, bool pad, std::string& out) const;
  void WritePriceV5(const std::string& artNr, const TFamily& fam, uint64_t cents,
                    TRecordFile& price);
  /// Adds a price to the pending DATANORM 4 price line, which is written once it holds three.
  void AddPriceGroupV4(const std::string& artNr, const TFamily& fam, uint64_t cents,
                       TRecordFile& price);
  void FlushPriceLineV4(TRecordFile& price);
  /// Now and then (StepsPermille) three Z records for the article just written: quantity steps
  /// below its price of \a cents per price unit, in steps of its unit.
  void WriteStepsV5(const TFamily& fam, uint64_t cents, TRecordFile& main);

  const TGenOptions FOptions;
  TRandom FRandom;
  TRandom FPriceRandom;
  TRandom FStepRandom;
  TRandom FMetalRandom;  ///< its own stream, so that catalogs without metal stay as they were
  /// Appends the metal fields for the article at hand, or false (nothing appended) for none:
  /// version 4 fields 7 to 9 of the B record ("1;150;250"), version 5 a Z record of form 3.
  bool MetalFields(bool v5, std::string& out);
  std::vector<TTemplate> FTemplates;
  std::vector<std::vector<int>> FTemplatesOfMain;
  std::vector<TGoodsGroup> FGroups;
  std::vector<TDiscountGroup> FDiscounts;
  std::vector<TMaker> FMakers;
  std::vector<TTextBlock> FBlocks;
  std::vector<TInsertBlock> FInserts;
  std::vector<TPicture> FPictures;
  std::string FSupplier, FSupplierCode, FDateYmd, FDateDmy6, FDateDisplay;
  uint64_t FFamilyCount = 0;
  // Article numbers: family f gets the block perm(f) * 16 .. + 15 with perm(f) =
  // (f * 48271 + FFamilyOffset) mod FFamilyModulus, written with FDigits digits.
  uint64_t FFamilyModulus = 0;
  uint64_t FFamilyOffset = 0;
  int FDigits = 8;
  std::string FLastArtNr;
  // scratch buffers, kept to save allocations
  std::string FLine;
  std::string FArtNr, FKurztext1, FKurztext2;
  std::vector<TTextLine> FTextLines;
  // the DATANORM 4 price line being filled
  std::string FPendingPrice;
  int FPendingGroups = 0;
};
