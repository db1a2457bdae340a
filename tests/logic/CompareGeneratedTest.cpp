// SPDX-License-Identifier: MIT
// The comparison against the table: generated deliveries of both versions, and copies of them
// changed line by line. New, removed and changed articles, and the fields named for each, must
// be exactly those whose compared columns differ as the article table shows them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TestText.h"
#include "export/DnColumns.h"
#include "export/DnNumbers.h"
#include "logic/DnCompare.h"
#include "logic/DnLoad.h"

namespace {

using TLines = std::vector<std::string>;
/// File name → record lines.
using TDelivery = std::map<std::string, TLines>;

// Splits a record at every semicolon and keeps empty fields, so a line with k semicolons gives k+1
// fields: "A;;B" gives {"A", "", "B"} and an empty line gives one empty field. Join reverses it,
// so Join(Split(x)) gives back x, including trailing empty fields.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t semi = line.find(';', start);
    f.push_back(line.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (semi == std::string::npos) return f;
    start = semi + 1;
  }
}

// Puts a semicolon only between fields, never before the first or after the last; an empty vector
// gives an empty string. That keeps the round trip with Split exact for the line edits in Change.
std::string Join(const std::vector<std::string>& f) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) out += (i ? ";" : "") + f[i];
  return out;
}

/// Random record lines from a small vocabulary, so that changes often meet equal values.
class TGen {
 public:
  // Every random choice of Delivery and Change comes from this one generator, so a seed reproduces
  // both the delivery and its changes as long as the calls run in the same order. Dn5 selects the
  // version 5 record layouts; otherwise the version 4 layouts are used.
  TGen(uint32_t seed, bool dn5) : R(seed), Dn5(dn5) {}

  // Takes the generator's 32-bit output modulo n, giving a value in [0, n); n must be positive,
  // which is why every caller that picks from a list first checks that the list is not empty.
  int Pick(int n) { return int(R() % uint32_t(n)); }
  // Chance(30) is true when Pick(100) lands in 0..29, that is for about 30 calls in 100.
  bool Chance(int percent) { return Pick(100) < percent; }
  template <size_t N>
  std::string Of(const char* const (&list)[N]) {
    return list[Pick(int(N))];
  }
  // The range is inclusive at both ends: Num(1, 4) gives one of the four texts "1" to "4".
  std::string Num(int lo, int hi) { return std::to_string(lo + Pick(hi - lo + 1)); }

  // Joins 0 to most words with single spaces, so an empty result is possible; in one call of ten
  // it appends two trailing spaces. The vocabulary includes a tag and a word ending in a hyphen,
  // so the texts compared are not only plain words.
  std::string Words(int most) {
    static const char* const kWords[] = {"Rohr", "Muffe",       "DN 15",  "grau",    "verzinkt",
                                         "-",    "<b>fett</b>", "Kupfer", "Instal-", "lation"};
    std::string out;
    const int n = Pick(most + 1);
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + Of(kWords);
    if (Chance(10)) out += "  ";
    return out;
  }
  // Values for own lines of kind "E": pieces between dollar signs, an empty text, and a text with
  // surrounding spaces.
  std::string Params() {
    static const char* const kParams[] = {"$ 20 $grau$", "$ 50 $", "$ 25 $grau$ 50 $", "", " 15 "};
    return Of(kParams);
  }
  std::string BlockKey() {
    static const char* const kKeys[] = {"K1", "K2", "K3", "K4", "E1", "E2", "E3", "X9"};
    return Of(kKeys);
  }
  // About one price in ten is empty; of the rest, about one in twenty is "0"; all others are 1 to
  // 5000. Empty and zero prices therefore both reach the comparison.
  std::string Price() { return Chance(10) ? "" : Chance(5) ? "0" : Num(1, 5000); }

  /// A new value for field \a n of an article record.
  std::string ArticleField(int n) {
    static const char* const kUnits[] = {"Stk", "m", "kg", "ST", "MTR", ""};
    static const char* const kTextKz[] = {"", "00", "10", "30", "60", "01"};
    static const char* const kLangKeys[] = {"", "K1", "K2", "K3", "K4", "X9"};
    static const char* const kRabGr[] = {"", "R1", "R2", "R3", "R9"};
    static const char* const kGroups[] = {"", "10", "20"};
    static const char* const kMakers[] = {"", "Selvik", "Orvan"};
    // Field numbers count from 1, as in the record. The two versions place the same data at
    // different positions, for example the unit is field 9 in version 4 but field 6 in version 5,
    // and the price is field 10 against field 9. This matches the layouts built in Article.
    if (!Dn5) {
      switch (n) {
        case 4:
          return Of(kTextKz);
        case 5:
        case 6:
          return Words(3);
        case 7:
          return Num(1, 4);
        case 8:
          return Num(0, 3);
        case 9:
          return Of(kUnits);
        case 10:
          return Price();
        case 11:
          return Of(kRabGr);
        case 12:
          return Of(kGroups);
        default:
          return Of(kLangKeys);
      }
    }
    // Any version 5 field number not listed here falls to the default and gets a key from
    // kLangKeys. Field 19 gets a 13-digit number in about 70 of 100 calls and is empty otherwise.
    switch (n) {
      case 4:
      case 5:
        return Words(3);
      case 6:
        return Of(kUnits);
      case 7:
        return Num(1, 4);
      case 8:
        return Of({"1", "10", "100", "1000", "2"});
      case 9:
        return Price();
      case 10:
        return Of(kRabGr);
      case 11:
      case 12:
        return Of(kGroups);
      case 16:
        return Of(kMakers);
      case 17:
      case 18:
        return Chance(30) ? "" : "T" + Num(1, 3);
      case 19:
        return Chance(30) ? "" : "400000000000" + Num(1, 3);
      case 23:
        return Of(kTextKz);
      default:
        return Of(kLangKeys);
    }
  }
  /// Fields of an article record that the generator fills.
  int ArticleFieldNo() {
    // Only returns positions that ArticleField fills meaningfully. Version 5 leaves out 13 to 15
    // and 20 to 22, the positions Article clears, so a change never puts a value where generated
    // records have none.
    static const int kDn4[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    static const int kDn5[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18, 19, 23, 24};
    return Dn5 ? kDn5[Pick(std::size(kDn5))] : kDn4[Pick(std::size(kDn4))];
  }

  std::string Article(const std::string& nr, char flag = 'N') {
    // A version 5 record has 24 fields and a version 4 record has 13. Fields 1 to 3 are the record
    // type, the flag and the article number.
    std::vector<std::string> f(Dn5 ? 24 : 13);
    f[0] = "A";
    f[1] = std::string(1, flag);
    f[2] = nr;
    // A record with flag 'N' fills every field from 4 on. Any other flag fills each field only
    // with a chance of 30 in 100 and leaves the rest empty.
    for (size_t n = 4; n <= f.size(); ++n)
      if (flag == 'N' || Chance(30)) f[n - 1] = ArticleField(int(n));
    // Clears version 5 positions that the loop above filled through ArticleField's default case.
    if (Dn5)
      for (int n : {13, 14, 15, 20, 21, 22}) f[size_t(n - 1)].clear();
    return Join(f);
  }

  /// Field number of the first text of a text or insert block record.
  int BlockTextField() const { return Dn5 ? 6 : 7; }
  std::string BlockLine(char type, const std::string& key, char flag = 'N') {
    // The text of an insert block ('E') has a dollar sign between two pieces; any other block text
    // is up to four words.
    const std::string text = type == 'E' ? Words(2) + " $ " + Words(1) : Words(4);
    // Version 5 block records are always type "T" with the text in field 6. Version 4 keeps the
    // type letter and puts the text in field 7, the same numbers BlockTextField returns.
    if (Dn5) return "T;" + std::string(1, flag) + ";" + key + ";;" + Num(1, 4) + ";" + text;
    std::string line = std::string(1, type) + ";" + std::string(1, flag) + ";" + key + ";;" +
                       Num(1, 4) + ";;" + text;
    // Half of the version 4 block lines carry a second entry: a number in field 8, an empty field
    // 9 and text in field 10.
    if (Chance(50)) line += ";" + Num(1, 4) + ";;" + Words(3);
    return line;
  }

  /// One own text line: number, kind, key and text.
  std::string DEntry() {
    // The kinds split 4:3:3. Values 0 to 3 give plain text, sometimes with "F". Values 4 to 6 give
    // a "T" reference to a block key, with text in about one case in five. Values 7 to 9 give an
    // "E" reference with parameters.
    const int kind = Pick(10);
    const std::string no = Num(1, 4);
    std::string kz, key, text;
    if (kind < 4) {
      kz = Chance(50) ? "F" : "";
      text = Words(4);
    } else if (kind < 7) {
      kz = "T";
      key = BlockKey();
      text = Chance(20) ? Words(2) : "";
    } else {
      kz = "E";
      key = BlockKey();
      text = Params();
    }
    // Version 5 orders the entry as number, kind, text, key; version 4 as number, kind, key, text.
    return Dn5 ? no + ";" + kz + ";" + text + ";" + key : no + ";" + kz + ";" + key + ";" + text;
  }
  std::string DLine(const std::string& nr, char flag = 'N') {
    // The entry starts at field 4, after "D", the flag and the article number. In version 4, about
    // 40 lines in 100 get a second entry in fields 8 to 11, which Change can target at index 7.
    std::string line = "D;" + std::string(1, flag) + ";" + nr + ";" + DEntry();
    if (!Dn5 && Chance(40)) line += ";" + DEntry();
    return line;
  }

  std::string PriceLine(const std::string& nr) {
    // Appends three pairs of fields. About 30 in 100 are kind 1 with a value such as "1200", about
    // 7 in 100 are kind 2 with a value such as "0650", and the rest are two empty fields.
    auto discounts = [&] {
      std::string out;
      for (int i = 0; i < 3; ++i)
        out += Chance(30)   ? ";1;" + Num(0, 40) + "00"
               : Chance(10) ? ";2;0" + Num(5, 9) + "50"
                            : ";;";
      return out;
    };
    // The version 5 price line has the article number in field 2, followed by type 1 or 2, a fixed
    // "1", the price and an optional group. The version 4 line puts "A" in field 2 and the number
    // in field 3.
    if (Dn5)
      return "P;" + nr + ";" + Num(1, 2) + ";1;" + Price() + ";" + Of({"", "R1", "R2"}) +
             discounts();
    return "P;A;" + nr + ";" + Num(1, 2) + ";" + Price() + discounts();
  }

  std::string DiscountGroup(const std::string& key) {
    // In about 80 of 100 calls the kind is "1" with a value such as "2700"; otherwise it is kind
    // "2" with a value such as "0750". Only the version 4 line has the flag field "N".
    const std::string kind = Chance(80) ? "1" : "2";
    const std::string value = kind == "1" ? Num(0, 40) + "00" : "0" + Num(5, 9) + "50";
    return Dn5 ? "R;" + key + ";" + kind + ";" + value + ";" + Words(2)
               : "R;N;" + key + ";" + kind + ";" + value + ";" + Words(2);
  }

  // The step number gets a leading zero, so no = 2 gives "02". The start quantity ab is 0 to 3 or
  // the same times 100, such as "300". About one step in ten has price "0", so zero-priced steps
  // also occur.
  std::string Staffel(const std::string& nr, int no) {
    const std::string kind = Chance(70) ? "1" : Num(2, 3);
    const std::string ab = Num(0, 3) + (Chance(50) ? "00" : "");
    return "Z;N;" + nr + ";0" + std::to_string(no) + ";1;Staffel;Staffel;" + kind + ";" +
           Of({"+", "-"}) + ";" + Num(1, 2) + ";" + Of({"1", "100"}) + ";" +
           (Chance(10) ? "0" : Num(1, 900)) + ";;1;" + ab + ";" + Of({"", "99999999", "999"});
  }

  /// Copper on an article: version 5's Z record of form 3, version 4's B fields 7 to 9.
  std::string Metal5(const std::string& nr) {
    // Always step "01" of form 3; only the two metal values and the amount vary.
    return "Z;N;" + nr + ";01;3;CU;1;1;" + Of({"150", "190"}) + ";100;" + Num(1, 900) + ";" +
           Of({"1", "100", "1000"}) + ";";
  }
  // Three fields that the B record places at positions 7 to 9; Change overwrites the same three
  // positions.
  std::string Metal4() { return Of({"1", "2"}) + ";" + Of({"150", "190"}) + ";" + Num(1, 900); }

  // Files live in a std::map, so Write and Text handle them in file-name order. In version 5,
  // groups is another name for main, so discount records go into the main file. The references
  // stay valid while other keys are inserted because map nodes never move.
  TDelivery Delivery() {
    TDelivery d;
    TLines& main = d["DATANORM.001"];
    TLines& prices = d["DATPREIS.001"];
    TLines& groups = Dn5 ? main : d["DATANORM.RAB"];
    // Each file starts with a header: version 5 as semicolon fields, version 4 as fixed-width
    // text. The version 4 header has no ';' in second place, so linesOf in Change never selects
    // it.
    main.push_back(Dn5 ? "V;050;A;20250101;EUR;Generiert" : "V 010125Generiert");
    prices.push_back(Dn5 ? "V;050;A;20250101;EUR;Preise" : "V 010125Preise");
    if (!Dn5) groups.push_back("V 010125Rabatte");
    for (const char* key : {"R1", "R2", "R3"})
      if (Chance(80)) groups.push_back(DiscountGroup(key));
    // About one key in five has no block; each other key gets 1 to 3 lines, because Pick(3)
    // returns 0 to 2 and the loop runs down to 0 inclusive.
    for (const char* key : {"E1", "E2", "E3", "K1", "K2", "K3", "K4"}) {
      if (Chance(20)) continue;
      const char type = key[0] == 'E' && !Dn5 ? 'E' : 'T';
      for (int i = Pick(3); i >= 0; --i) main.push_back(BlockLine(type, key));
    }
    // Between 8 and 32 articles, numbered 1000, 1007, 1014 and so on, so numbers are unique and
    // none ends in the "N" that Change appends.
    const int count = 8 + Pick(25);
    for (int i = 0; i < count; ++i) {
      const std::string nr = std::to_string(1000 + 7 * i);
      main.push_back(Article(nr));
      if (!Dn5 && Chance(50))
        main.push_back("B;N;" + nr + ";M" + Num(1, 3) + ";;;" + (Chance(40) ? Metal4() : ";;") +
                       ";400000000000" + Num(1, 3) + ";;" + Of({"", "10", "20"}) + ";;;;");
      // Between 0 and 3 own lines per article.
      for (int k = Pick(4); k > 0; --k) main.push_back(DLine(nr));
      if (Dn5)
        for (int k = Chance(60) ? 0 : Pick(3) + 1; k > 0; --k) main.push_back(Staffel(nr, k));
      if (Dn5 && Chance(30)) main.push_back(Metal5(nr));
      if (Chance(40)) prices.push_back(PriceLine(nr));
    }
    return d;
  }

  /// \a d changed at the line level, a few times.
  void Change(TDelivery& d) {
    // The same map entry that Delivery filled. Discount groups and price lines are looked up by
    // key only inside the branches that use them.
    TLines& main = d["DATANORM.001"];
    // Returns the indices of lines whose first character is one of starts and whose second
    // character is ';'. For "TED", that means every text block, insert block and own line.
    auto linesOf = [&](TLines& lines, const char* starts) {
      std::vector<size_t> out;
      for (size_t i = 0; i < lines.size(); ++i)
        for (const char* s = starts; *s; ++s)
          if (lines[i][0] == *s && lines[i].size() > 1 && lines[i][1] == ';') out.push_back(i);
      return out;
    };
    // Makes between 1 and 6 edits. The index lists are rebuilt on each pass because earlier erases
    // and inserts shift positions.
    for (int step = Pick(6); step >= 0; --step) {
      const std::vector<size_t> articles = linesOf(main, "A");
      const std::vector<size_t> texts = linesOf(main, "TED");
      // Kinds 0 and 1 edit an article field, 2 removes an article, 3 adds a copy under a new
      // number, 4 and 5 edit a text line, 6 appends an 'A' record, 7 adds a price and a group, 8
      // changes steps, and 9 changes copper. If a branch's condition fails, a later branch can
      // still match: with no articles, kinds 0 to 3 reach the text branch.
      const int kind = Pick(10);
      if (kind <= 1 && !articles.empty()) {
        // A field of an article record.
        const size_t i = articles[size_t(Pick(int(articles.size())))];
        std::vector<std::string> f = Split(main[i]);
        const int n = ArticleFieldNo();
        // Skips field numbers beyond the record's length; the records Article builds are long
        // enough for every number ArticleFieldNo returns.
        if (size_t(n) <= f.size()) f[size_t(n - 1)] = ArticleField(n);
        main[i] = Join(f);
      } else if (kind == 2 && !articles.empty()) {
        main.erase(main.begin() + qsizetype(articles[size_t(Pick(int(articles.size())))]));
      } else if (kind == 3 && !articles.empty()) {
        const size_t i = articles[size_t(Pick(int(articles.size())))];
        std::vector<std::string> f = Split(main[i]);
        // "1007" becomes "1007N", an article the older side lacks. It is inserted right after its
        // original, so the newer delivery reports it as new.
        f[2] += "N";
        main.insert(main.begin() + qsizetype(i) + 1, Join(f));
      } else if (kind <= 5 && !texts.empty()) {
        // A text line of a text block, an insert block or an article's own lines.
        const size_t i = texts[size_t(Pick(int(texts.size())))];
        std::vector<std::string> f = Split(main[i]);
        // In own lines, each field of a freshly drawn entry replaces the old one with a chance of
        // 50 in 100, so an edit can leave the line unchanged. In version 4 lines that have a
        // second entry, half the edits go to that second entry, which starts at index 7.
        if (f[0] == "D") {
          const std::vector<std::string> e = Split(DEntry());
          const size_t at = (!Dn5 && f.size() >= 11 && Chance(50)) ? 7 : 3;
          for (size_t k = 0; k < e.size() && at + k < f.size(); ++k)
            if (Chance(50)) f[at + k] = e[k];
        } else {
          // The block text index comes from BlockTextField: field 6 in version 5, field 7 in
          // version 4.
          const size_t at = size_t(BlockTextField() - 1);
          if (at < f.size()) f[at] = Words(4);
        }
        main[i] = Join(f);
      } else if (kind == 6 && !articles.empty()) {
        // Records under flag "A": an article's fields, its own lines or a block replaced.
        const std::string nr = Split(main[articles[size_t(Pick(int(articles.size())))]])[2];
        const int what = Pick(3);
        if (what == 0) main.push_back(Article(nr, 'A'));
        if (what == 1) main.push_back(DLine(nr, 'A'));
        if (what == 2) {
          const std::string key = Of({"K1", "K2", "E1", "E2"});
          main.push_back(BlockLine(key[0] == 'E' && !Dn5 ? 'E' : 'T', key, 'A'));
        }
      } else if (kind == 7) {
        // A price line for an existing article is appended to the price file. The discount group
        // key may already exist, so the appended R record repeats a group later in its file.
        TLines& prices = d["DATPREIS.001"];
        if (!articles.empty())
          prices.push_back(PriceLine(Split(main[articles[size_t(Pick(int(articles.size())))]])[2]));
        TLines& groups = Dn5 ? main : d["DATANORM.RAB"];
        groups.push_back(DiscountGroup(Of({"R1", "R2", "R3"})));
      } else if (kind == 8 && Dn5 && !articles.empty()) {
        // Either removes a random Z record or appends one for a random article with step number 1
        // to 4; the step number may already exist for that article.
        const std::vector<size_t> steps = linesOf(main, "Z");
        if (!steps.empty() && Chance(50))
          main.erase(main.begin() + qsizetype(steps[size_t(Pick(int(steps.size())))]));
        else
          main.push_back(
              Staffel(Split(main[articles[size_t(Pick(int(articles.size())))]])[2], Pick(4) + 1));
      } else if (kind == 9 && !articles.empty()) {
        // The copper of an article given, changed or taken away.
        if (Dn5) {
          main.push_back(Metal5(Split(main[articles[size_t(Pick(int(articles.size())))]])[2]));
        } else {
          const std::vector<size_t> bs = linesOf(main, "B");
          if (!bs.empty()) {
            const size_t i = bs[size_t(Pick(int(bs.size())))];
            std::vector<std::string> f = Split(main[i]);
            // Split always gives three fields here: "0;;" gives {"0", "", ""}, and Metal4 gives
            // three values. The check k < m.size() therefore always succeeds.
            const std::vector<std::string> m = Split(Chance(30) ? std::string("0;;") : Metal4());
            for (size_t k = 0; k < 3 && 6 + k < f.size(); ++k) f[6 + k] = k < m.size() ? m[k] : "";
            main[i] = Join(f);
          }
        }
      }
    }
  }

  // R is the only source of randomness; Dn5 is also read by the test to decide which files to
  // load.
  std::mt19937 R;
  bool Dn5;
};

// Removes the folder first, so a DATANORM.RAB left by a version 4 seed is not present on a later
// version 5 seed. Each line is written with CR LF.
void Write(const QString& dir, const TDelivery& d) {
  QDir(dir).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(dir));
  for (const auto& [name, lines] : d) {
    QFile f(dir + u'/' + QString::fromStdString(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const std::string& l : lines) f.write(QByteArray::fromStdString(l) + "\r\n");
  }
}

// Prints the failing seed's files, one "-- name" heading per file, for the failure message.
std::string Text(const TDelivery& d) {
  std::string out;
  for (const auto& [name, lines] : d) {
    out += "-- " + name + "\n";
    for (const std::string& l : lines) out += l + "\n";
  }
  return out;
}

/// "1007: geändert: Listenpreis,EK" lines, sorted, for every article that is not unchanged.
using TOutcome = std::map<QString, std::string>;

// Bit f of mask stands for kDnCmpFields[f]; mask 0b101 gives the keys of entries 0 and 2, joined
// by a comma, in table order.
std::string Keys(uint32_t mask) {
  std::string keys;
  for (size_t f = 0; f < kDnCmpFields.size(); ++f)
    if (mask & (uint32_t(1) << f))
      keys += (keys.empty() ? "" : ",") + std::string(kDnCmpFields[f].Key);
  return keys;
}

/// What the comparison says.
TOutcome FromComparison(const TDnComparison& cmp) {
  // Skips unchanged rows. A row with no changed bits, as with renamed articles, gives only the
  // status text.
  TOutcome out;
  for (const TDnCmpRow& r : cmp.Rows())
    if (r.Status != TDnCmpStatus::csUnchanged)
      out[cmp.ArtNr(r)] = CmpStatusText(r.Status).toStdString() +
                          (r.Changed ? ": " + Keys(r.Changed) : std::string());
  return out;
}

/// What the table shows: the articles of each side by number, and the compared columns' cells.
TOutcome FromTable(TDnCatalog& older, TDnCatalog& newer) {
  // Cells are formatted as the table shows them: German number format, with long text broken into
  // lines. Two articles differ in a field exactly when these texts differ.
  auto cells = [](TDnCatalog& cat, const TDnArticle& a) {
    std::vector<QString> v;
    for (const TDnCmpField& f : kDnCmpFields)
      v.push_back(CellValue(cat, a, f.Col, kNumFmtDE, false, TLangtextMode::lmLineBreaks));
    return v;
  };
  TOutcome out;
  // Matches newer articles to older ones by number alone. A number missing on the older side is
  // new; a match whose cells are all equal adds no entry, as for unchanged rows.
  for (const TDnArticle& n : newer.Articles) {
    const QString nr = newer.Str(n.ArtNr);
    const TDnArticle* o = older.FindArticle(nr);
    if (!o) {
      out[nr] = CmpStatusText(TDnCmpStatus::csNew).toStdString();
      continue;
    }
    const std::vector<QString> co = cells(older, *o), cn = cells(newer, n);
    uint32_t mask = 0;
    for (size_t f = 0; f < co.size(); ++f)
      if (co[f] != cn[f]) mask |= uint32_t(1) << f;
    if (mask) out[nr] = CmpStatusText(TDnCmpStatus::csChanged).toStdString() + ": " + Keys(mask);
  }
  // Older numbers missing from the newer side are removed. The generated data has no renaming
  // records, so matching by number is enough here.
  for (const TDnArticle& o : older.Articles)
    if (!newer.FindArticle(older.Str(o.ArtNr)))
      out[older.Str(o.ArtNr)] = CmpStatusText(TDnCmpStatus::csRemoved).toStdString();
  return out;
}

// One line per article with its number and outcome, in the map's order.
std::string Describe(const TOutcome& o) {
  std::string s;
  for (const auto& [nr, what] : o) s += nr.toStdString() + " " + what + "\n";
  return s;
}

TEST(CompareGenerated, NamesExactlyTheColumnsThatDiffer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString oldDir = dir.path() + QStringLiteral("/alt"),
                newDir = dir.path() + QStringLiteral("/neu");
  int changedArticles = 0, langtextChanges = 0;
  std::vector<int> perField(kDnCmpFields.size());
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    // Odd seeds generate version 4 and even seeds version 5, so each version gets 200 runs.
    TGen g(seed, seed % 2 == 0);
    const TDelivery older = g.Delivery();
    // The newer side starts as an exact copy. Change continues on the same generator, so its draws
    // depend on everything Delivery drew before.
    TDelivery newer = older;
    g.Change(newer);
    Write(oldDir, older);
    Write(newDir, newer);
    QStringList newFiles = {newDir + QStringLiteral("/DATANORM.001"),
                            newDir + QStringLiteral("/DATPREIS.001")};
    QStringList oldFiles = {oldDir + QStringLiteral("/DATANORM.001"),
                            oldDir + QStringLiteral("/DATPREIS.001")};
    // Only version 4 keeps discount groups in a file of their own; version 5 puts them in the main
    // file.
    if (!g.Dn5) {
      oldFiles << oldDir + QStringLiteral("/DATANORM.RAB");
      newFiles << newDir + QStringLiteral("/DATANORM.RAB");
    }
    TDnLoadResult o = LoadCatalog(oldFiles, nullptr);
    TDnLoadResult n = LoadCatalog(newFiles, nullptr);
    ASSERT_EQ(o.Err, QString());
    ASSERT_EQ(n.Err, QString());
    // A quote and markups, so that the surcharge and the selling price have values to differ.
    TDnKalkulation k;
    // Both catalogs get identical settings, so any difference in computed columns can come only
    // from the files.
    k.Notierung = 879;
    k.HasAufschlag = true;
    k.Aufschlag = 20;
    k.GruppenAufschlag.insert(QStringLiteral("R1"), 30);
    o.Cat->Kalkulation = k;
    n.Cat->Kalkulation = k;
    TDnComparison cmp;
    cmp.Compare(*o.Cat, *n.Cat);
    const TOutcome got = FromComparison(cmp);
    // After the comparison, so that it cannot lean on Langtexte the table filled in.
    const TOutcome want = FromTable(*o.Cat, *n.Cat);
    // The first mismatch prints both outcomes and both deliveries, then ends the test, so the
    // counts below do not run for a failing test.
    if (got != want) {
      ADD_FAILURE() << "seed " << seed << "\ncomparison:\n"
                    << Describe(got) << "table:\n"
                    << Describe(want) << "older:\n"
                    << Text(older) << "newer:\n"
                    << Text(newer);
      return;
    }
    // Totals collect only over matching seeds; the checks below require them to be large enough to
    // show that the generator reaches every field.
    changedArticles += int(cmp.CountChanged());
    langtextChanges += int(cmp.CountField(kDnCmpLangtext));
    for (size_t f = 0; f < kDnCmpFields.size(); ++f) perField[f] += int(cmp.CountField(int(f)));
  }
  // The generated changes reach every compared field, often enough to be a test.
  EXPECT_GT(changedArticles, 400);
  EXPECT_GT(langtextChanges, 50);
  // Each compared field must change in more than 10 articles across the 400 seeds.
  for (size_t f = 0; f < kDnCmpFields.size(); ++f)
    EXPECT_GT(perField[f], 10) << kDnCmpFields[f].Key;
}

}  // namespace
