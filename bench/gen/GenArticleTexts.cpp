// SPDX-License-Identifier: MIT
// Short texts, own long texts and insert block parameters of the articles.
#include <utility>

#include "GenCatalog.h"

std::string AttributeLine(TRandom& r) {
  std::string s;
  switch (r.Below(18)) {
    case 0:
      s = "Material: ";
      s += r.Pick(kMaterials);
      break;
    case 1:
      s = "Oberfläche: ";
      s += r.Pick(kSurfaces);
      break;
    case 2:
      s = "Farbe: ";
      s += r.Pick(kColors);
      break;
    case 3:
      s = "Länge: ";
      AppendUInt(s, 10 * r.Range(2, 300));
      s += " mm";
      break;
    case 4:
      s = "Breite: ";
      AppendUInt(s, 5 * r.Range(4, 160));
      s += " mm";
      break;
    case 5:
      s = "Höhe: ";
      AppendUInt(s, 5 * r.Range(4, 400));
      s += " mm";
      break;
    case 6:
      s = "Durchmesser: ";
      AppendUInt(s, r.Range(6, 250));
      s += " mm";
      break;
    case 7:
      s = "Gewicht: ";
      AppendDecimal2(s, 5 * r.Range(1, 4000));
      s += " kg";
      break;
    case 8:
      s = "Anschluss: ";
      s += r.Pick(kConnections);
      break;
    case 9:
      s = "Nennweite: DN ";
      AppendUInt(s, r.Pick(kNominalSizes));
      break;
    case 10:
      s = "Betriebsdruck: max. ";
      AppendUInt(s, r.Range(1, 40));
      s += " bar";
      break;
    case 11:
      s = "Temperaturbereich: -";
      AppendUInt(s, 5 * r.Range(0, 8));
      s += " bis +";
      AppendUInt(s, 10 * r.Range(4, 16));
      s += " °C";
      break;
    case 12:
      s = "Schutzart: IP";
      AppendUInt(s, r.Below(2) ? 44 : (r.Below(2) ? 65 : 20));
      break;
    case 13:
      s = "Nennspannung: 230 V / 50 Hz";
      break;
    case 14:
      s = "Inhalt: ";
      AppendUInt(s, 50 * r.Range(1, 20));
      s += " ml";
      break;
    case 15:
      s = "Schlüsselweite: SW ";
      AppendUInt(s, r.Range(8, 46));
      break;
    case 16:
      s = "Verpackungseinheit: ";
      AppendUInt(s, 5 * r.Range(1, 40));
      s += " Stück";
      break;
    default:
      s = "Größe: ";
      AppendUInt(s, r.Range(1, 12));
      break;
  }
  return s;
}

// Builds the two 40-character short texts from the expanded name and the design. Layout 0 keeps
// name and design on separate lines when each fits. Otherwise they are joined with a space, and if
// the result is longer than 40 characters it is split over kt1 and kt2.
void TCatalogGenerator::ShortTexts(const TFamily& fam, const std::string& size,
                                   const std::string& design, std::string& kt1, std::string& kt2) {
  const TTemplate& t = FTemplates[fam.Tpl];
  const std::string name = ExpandPattern(t.Def->Pattern, t.Def->Noun, size, design);
  kt1.clear();
  kt2.clear();
  // U8Len counts characters, not bytes, so umlauts count once against the limit of 40.
  if (fam.Layout == 0 && U8Len(name) <= 40 && U8Len(design) <= 40) {
    kt1 = name;
    kt2 = design;
    return;
  }
  std::string desc = name;
  if (!design.empty()) {
    desc.push_back(' ');
    desc += design;
  }
  if (U8Len(desc) <= 40) {
    kt1 = desc;
    return;
  }
  // Layout 2 cuts hard at character 40 when that splits a word, which means neither the character
  // before nor the one at the cut is a space. Because the text is longer than 40 characters, both
  // indexes are in range.
  if (fam.Layout == 2) {
    const size_t cut = U8Offset(desc, 40);
    if (desc[cut - 1] != ' ' && desc[cut] != ' ') {
      kt1 = desc.substr(0, cut);
      kt2 = desc.substr(cut);
      // The remainder is cut to 40 characters and then loses its trailing spaces, so the rest of
      // the text is dropped.
      if (U8Len(kt2) > 40) kt2.resize(U8Offset(kt2, 40));
      kt2 = TrimRight(kt2);
      return;
    }
  }
  // word wrap at 40 characters
  const size_t cut = U8Offset(desc, 40);
  // rfind also finds a space right at the cut. With no space, or only one at position 0, the cut
  // is hard. For example, a 50-character text with its last early space at byte 35 gives kt1 the
  // first 35 bytes, trimmed, and kt2 the rest without its leading spaces.
  size_t sp = desc.rfind(' ', cut);
  if (sp == std::string::npos || sp == 0) sp = cut;
  kt1 = TrimRight(desc.substr(0, sp));
  kt2 = desc.substr(sp);
  const size_t b = kt2.find_first_not_of(' ');
  kt2 = b == std::string::npos ? std::string() : kt2.substr(b);
  if (U8Len(kt2) > 40) {
    const size_t c2 = U8Offset(kt2, 40);
    const size_t s2 = kt2.rfind(' ', c2);
    // kt2 is shortened to its last space within 40 characters, or cut hard at 40 when there is
    // none.
    kt2.resize(s2 == std::string::npos || s2 == 0 ? c2 : s2);
  }
}

// Exactly fam.OwnLines entries. The variants of a family share the seed and so the structure
// of the text; only the sizes differ.
void TCatalogGenerator::OwnText(const TFamily& fam, const std::string& size,
                                const std::string& design, std::vector<TTextLine>& out) {
  // Leaves out empty when the family has no own lines. Because r is seeded from TextSeed, every
  // variant draws the same sequence.
  out.clear();
  if (fam.OwnLines <= 0) return;
  const TTemplate& t = FTemplates[fam.Tpl];
  const std::string& ds = design.empty() ? t.FallbackDesign : design;
  TRandom r(fam.TextSeed);
  // Version 5 deliveries get 60-character lines; every other version gets 40.
  const size_t width = FOptions.Version == 5 ? 60 : 40;
  const int count = fam.OwnLines;
  std::vector<std::string> lines;
  lines.reserve(size_t(count) + 8);

  if (fam.TextStyle == 2) {
    // HTML-like markup, as some suppliers' shop systems deliver it
    const bool words = r.Permille(150);  // tags written with the words "kleiner"/"größer"
    auto tag = [&](const char* name) {
      return words ? std::string("kleiner") + name + "größer" : std::string("<") + name + ">";
    };
    // Takes the list form half the time. The first line holds the bold name, and the opening list
    // tag is put only on the first item.
    if (r.Permille(500)) {
      lines.push_back(tag("p") + tag("b") + ExpandPattern(t.Def->Pattern, t.Def->Noun, size, ds) +
                      tag("/b") + tag("/p"));
      std::string first = tag("ul");
      while (int(lines.size()) < count) {
        std::string li = first + tag("li") + AttributeLine(r) + tag("/li");
        first.clear();
        lines.push_back(li);
      }
      // With a count of 1 the loop adds no item, so one list item is appended to the heading line
      // itself. This keeps the result to a single line.
      if (count == 1) lines.back() += tag("ul") + tag("li") + AttributeLine(r) + tag("/li");
      lines.back() += tag("/ul");
    } else {
      const std::string s0 = ExpandPattern(t.Sentences[0], t.Def->Noun, size, ds);
      lines.push_back(s0 + tag("br"));
      while (int(lines.size()) < count) {
        const std::string s =
            r.Permille(600) ? AttributeLine(r) : std::string(kGeneric[r.Below(kGenericCount)]);
        lines.push_back(s + tag("br"));
      }
    }
  } else {
    std::vector<std::string> items;
    items.push_back(ExpandPattern(t.Sentences[0], t.Def->Noun, size, ds));
    std::vector<size_t> order;
    for (size_t i = 1; i < t.Sentences.size(); ++i) order.push_back(i);
    // Shuffles sentence indices 1 onward; sentence 0 always leads.
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[r.Below(uint32_t(i))]);
    const bool paragraphs = r.Permille(550);
    if (fam.TextStyle == 1) {
      // one sentence, then "Label: value" lines
      WrapText(items[0], width, r, true, lines);
      while (int(lines.size()) < count) {
        // Style 1 draws shuffled sentences from the back of order, so each one is used at most
        // once.
        if (r.Permille(120) && !order.empty()) {
          WrapText(ExpandPattern(t.Sentences[order.back()], t.Def->Noun, size, ds), width, r, true,
                   lines);
          order.pop_back();
        } else {
          lines.push_back(AttributeLine(r));
        }
      }
    } else {
      for (size_t i : order) items.push_back(ExpandPattern(t.Sentences[i], t.Def->Noun, size, ds));
      size_t next = 0;
      std::string para;
      while (int(lines.size()) < count) {
        para.clear();
        const int k = paragraphs ? r.Range(2, 4) : 1;
        for (int s = 0; s < k; ++s) {
          if (!para.empty()) para.push_back(' ');
          // Once the template's sentences are used up, paragraphs are filled with generic
          // sentences.
          if (next < items.size())
            para += items[next++];
          else
            para += kGeneric[r.Below(kGenericCount)];
        }
        WrapText(para, width, r, true, lines);
        // A "-" or blank separator is added only in texts of six or more lines, and only while at
        // least three lines are still missing.
        if (count >= 6 && int(lines.size()) < count - 2 && r.Permille(120))
          lines.push_back(r.Below(2) ? "-" : "");
      }
    }
  }
  // WrapText may push several lines at once and overshoot the count. Every loop runs until it
  // reaches the count, so this only truncates.
  lines.resize(size_t(count));

  const char* plainKind = fam.KindF ? "F" : "";
  for (auto& l : lines) out.push_back(TTextLine{plainKind, std::string(), std::move(l)});

  // references to shared text blocks and insert blocks replace the last lines
  int end = count;
  // The shared-block reference takes the last line. It has empty text, and end moves back so that
  // an insert block goes just before it.
  if (fam.TRef >= 0) {
    out[size_t(end - 1)] = TTextLine{"T", FBlocks[size_t(fam.TRef)].Key, std::string()};
    --end;
  }
  // end >= 1 matters because the T reference may already have taken the only line.
  if (fam.ERef >= 0 && end >= 1) {
    const TInsertBlock& ib = FInserts[size_t(fam.ERef)];
    std::string params;
    InsertParams(ib.Kind, r, params);
    if (fam.ESplit && end >= 2) {
      // parameter text continued on a second "E" line
      const size_t mid = params.find('$', params.size() / 2);
      // If no such '$' exists, or it is the last character, the parameters stay on one line.
      if (mid != std::string::npos && mid + 1 < params.size()) {
        out[size_t(end - 2)] = TTextLine{"E", ib.Key, params.substr(0, mid + 1)};
        out[size_t(end - 1)] = TTextLine{"E", ib.Key, params.substr(mid)};
        return;
      }
    }
    out[size_t(end - 1)] = TTextLine{"E", ib.Key, params};
  }
}

// "$" + each parameter + "$", for the insert block kinds of kInsertLines in that order.
void TCatalogGenerator::InsertParams(int kind, TRandom& r, std::string& out) {
  // Every parameter is framed by '$'. For example, kind 2 yields "$" + colour + "$" + surface +
  // "$".
  out = "$";
  auto add = [&](const std::string& p) {
    out += p;
    out += '$';
  };
  switch (kind) {
    case 0:
      add(NumText(10 * r.Range(5, 200)));
      add(NumText(10 * r.Range(3, 80)));
      add(NumText(5 * r.Range(2, 100)));
      break;
    case 1:
      add(r.Pick(kConnections));
      add(NumText(r.Pick(kNominalSizes)));
      add(NumText(r.Range(4, 25)));
      break;
    case 2:
      add(r.Pick(kColors));
      add(r.Pick(kSurfaces));
      break;
    case 3:
      // Gives "230" whenever the draw is nonzero, otherwise "400".
      add(r.Below(4) ? "230" : "400");
      add(NumText(10 * r.Range(1, 300)));
      add(r.Below(2) ? "44" : "65");
      break;
    case 4:
      add(NumText(50 * r.Range(1, 20)));
      add(NumText(r.Range(1, 10)));
      add(NumText(10 * r.Range(2, 4)));
      break;
    // Any kind other than 0 to 4 gets material, a decimal value and a number.
    default: {
      add(r.Pick(kMaterials));
      std::string w;
      AppendDecimal2(w, 5 * r.Range(1, 3000));
      add(w);
      add(NumText(5 * r.Range(1, 40)));
      break;
    }
  }
}
