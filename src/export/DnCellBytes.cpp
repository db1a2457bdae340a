// SPDX-License-Identifier: MIT
// Cell texts as the bytes of an export file. The writers spend most of their time on the cells
// of a catalog's columns; building a QString for each, then scanning and encoding it, costs
// several times what copying the stored Latin-1 bytes does. CellValue stays the one definition
// of a cell's text: everything here gives the same text, and a test compares the two for every
// column.
#include "export/DnCellBytes.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <vector>

#include "export/DnXlsxParts.h"
#include "infra/DnXmlWriter.h"
#include "model/DnCodepage.h"

namespace {

// Beyond this many distinct values a cache stops growing; the values are then made anew.
constexpr size_t kMaxCached = 65536;

}  // namespace

// Turns an article's cells into export-file bytes without going through a QString for the common
// columns. Append chooses a route per column. Stored pool fields are copied through PutText, which
// encodes Latin-1 bytes inline as UTF-8, Windows-1252 or escaped worksheet XML. Numbers and prices
// are formatted into stack buffers. Unit, group, picture and discount-group texts are built once
// through CellValue and Encoded, then kept in per-object maps that stop growing at kMaxCached
// entries. All other cells, and any cell whose own route could differ from CellValue, go through
// PutGeneral. FUnits counts the UTF-16 units written for the current cell, so Append can redo an
// oversize XML cell through CellValue's cut.
void TDnByteBuf::Grow(size_t n) {
  // The new capacity is the largest of the size needed, twice the old capacity and 4096 bytes. For
  // example, FSize 5000, FCapacity 6000 and n 2000 give max(7000, 12000, 4096) = 12000. Pointers
  // returned by earlier Room calls are invalid after this.
  const size_t capacity = std::max({FSize + n, FCapacity * 2, size_t(4096)});
  std::unique_ptr<char[]> data(new char[capacity]);
  if (FSize > 0) memcpy(data.get(), FData.get(), FSize);
  FData = std::move(data);
  FCapacity = capacity;
}

// Examples: "-12.50" and "7" pass, while "12.", ".5", "+1", "1e3" and an empty string fail.
bool IsPlainNumberBytes(const char* s, size_t n) {
  size_t i = 0;
  if (i < n && s[i] == '-') ++i;
  const size_t intStart = i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == intStart) return false;
  // Digits alone, with an optional minus, already count as a plain number.
  if (i == n) return true;
  if (s[i] != '.') return false;
  const size_t fracStart = ++i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  // A point needs at least one digit after it, and nothing may follow those digits.
  return i > fracStart && i == n;
}

// FDecimal keeps only the low byte of the decimal sign. It is read only by PutNumber and PutPrice,
// which run only on Append's FOwnNumbers branch, where the sign is ASCII.
TDnCellBytes::TDnCellBytes(TDnCatalog& cat, TDnCellCoding coding, const TDnNumFmt& fmt,
                           bool perUnit, TLangtextMode mode, bool crLfLangtext)
    : FCat(cat),
      FPool(cat.Pool()),
      FCoding(coding),
      FFmt(fmt),
      FDecimal(char(fmt.Decimal.unicode())),
      FPerUnit(perUnit),
      FMode(mode),
      FCrLf(crLfLangtext) {
  // Numbers are made here only with an ASCII decimal sign and without grouping (as every file
  // has them); any other format goes through CellValue.
  FOwnNumbers = fmt.Decimal.unicode() < 0x80 && fmt.Thousands.isNull();
  // Each Latin-1 byte value is encoded once through EncodeWin1252, so PutText later maps bytes by
  // table lookup and gives EncodeWin1252's result.
  for (int c = 0; c < 256; ++c) {
    const char16_t u = char16_t(c);
    FWin1252[c] = uint8_t(EncodeWin1252(QStringView(&u, 1)).at(0));
  }
}

TDnCellBytes::~TDnCellBytes() = default;

void TDnCellBytes::PutText(TDnByteBuf& out, QLatin1StringView s) {
  const size_t n = size_t(s.size());
  // Each Latin-1 character is exactly one UTF-16 unit, so the view's size is its unit count for
  // the cell limit.
  FUnits += s.size();
  const auto* in = reinterpret_cast<const uint8_t*>(s.data());
  switch (FCoding) {
    case TDnCellCoding::ccUtf8: {
      // Two output bytes per input byte is the most UTF-8 needs for Latin-1. Advance then keeps
      // only what was actually written.
      char* const start = out.Room(2 * n);
      char* o = start;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t c = in[i];
        if (c < 0x80) {
          *o++ = char(c);
        } else {
          *o++ = char(0xC0 | (c >> 6));
          *o++ = char(0x80 | (c & 0x3F));
        }
      }
      out.Advance(size_t(o - start));
      break;
    }
    case TDnCellCoding::ccWin1252: {
      char* o = out.Room(n);
      for (size_t i = 0; i < n; ++i) o[i] = char(FWin1252[in[i]]);
      out.Advance(n);
      break;
    }
    case TDnCellCoding::ccXml: {
      // As AppendXmlEscaped: the four markup characters as entities, control characters but
      // tab and LF dropped.
      char* const start = out.Room(6 * n);
      char* o = start;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t c = in[i];
        if (c >= 0x80) {
          *o++ = char(0xC0 | (c >> 6));
          *o++ = char(0x80 | (c & 0x3F));
          continue;
        }
        switch (c) {
          case '&':
            memcpy(o, "&amp;", 5);
            o += 5;
            break;
          case '<':
            memcpy(o, "&lt;", 4);
            o += 4;
            break;
          case '>':
            memcpy(o, "&gt;", 4);
            o += 4;
            break;
          case '"':
            memcpy(o, "&quot;", 6);
            o += 6;
            break;
          default:
            // Control characters other than tab and LF are dropped, so a CR never reaches the
            // worksheet.
            if (c >= 0x20 || c == '\t' || c == '\n') *o++ = char(c);
            break;
        }
      }
      out.Advance(size_t(o - start));
      break;
    }
  }
}

// Texts stored as UTF-16 take the QString route. The XML case escapes without a limit, because
// Append's FUnits check applies the cell limit.
void TDnCellBytes::PutText(TDnByteBuf& out, QStringView s) {
  FUnits += s.size();
  QByteArray bytes;
  switch (FCoding) {
    case TDnCellCoding::ccUtf8:
      bytes = s.toUtf8();
      break;
    case TDnCellCoding::ccWin1252:
      bytes = EncodeWin1252(s);
      break;
    case TDnCellCoding::ccXml: {
      QString escaped;
      AppendXmlEscaped(escaped, s, kDnXmlNoLimit);
      bytes = escaped.toUtf8();
      break;
    }
  }
  out.Put(bytes.constData(), size_t(bytes.size()));
}

TDnCellBytes::TText TDnCellBytes::Encoded(const QString& text) {
  TText t;
  // HasText reflects the text before encoding, so an empty text still yields false even though
  // Bytes may be empty too.
  t.HasText = !text.isEmpty();
  QByteArray bytes;
  switch (FCoding) {
    case TDnCellCoding::ccUtf8:
      bytes = text.toUtf8();
      break;
    case TDnCellCoding::ccWin1252:
      bytes = EncodeWin1252(text);
      break;
    case TDnCellCoding::ccXml: {
      QString escaped;
      // Unlike PutText, the worksheet's cell limit is applied here, so cached and fallback texts
      // are already cut as the XML writer cuts them.
      AppendXmlEscaped(escaped, text, kXlsxMaxCellChars);
      bytes = escaped.toUtf8();
      break;
    }
  }
  t.Bytes.assign(bytes.constData(), size_t(bytes.size()));
  return t;
}

bool TDnCellBytes::PutStored(TDnByteBuf& out, TDnStr s) {
  if (s.IsEmpty()) return false;
  // Visit hands over a QLatin1StringView or a QStringView, depending on how the pool holds the
  // text; both go through the matching PutText.
  return FPool.Visit(s, [&](auto view) {
    PutText(out, view);
    return view.size() > 0;
  });
}

bool TDnCellBytes::PutGeneral(TDnByteBuf& out, const TDnArticle& a, TDnCol col) {
  QString v = CellValue(FCat, a, col, FFmt, FPerUnit, FMode);
  if (v.isEmpty()) return false;
  // Only the Langtext column gets CR LF; the Gesamttext keeps its bare LFs.
  if (FCrLf && col == TDnCol::dcLangtext) v.replace(u'\n', QStringLiteral("\r\n"));
  const TText t = Encoded(v);
  out.Put(t.Bytes.data(), t.Bytes.size());
  return true;
}

template <typename K, typename H>
bool TDnCellBytes::PutCached(TDnByteBuf& out, std::unordered_map<K, TText, H>& cache, const K& key,
                             const TDnArticle& a, TDnCol col) {
  auto it = cache.find(key);
  if (it == cache.end()) {
    // When the cache is full, a new key is written through PutGeneral uncached, so the bytes stay
    // the same and only the saving is lost.
    if (cache.size() >= kMaxCached) return PutGeneral(out, a, col);
    it = cache.emplace(key, Encoded(CellValue(FCat, a, col, FFmt, FPerUnit, FMode))).first;
  }
  // Cached bytes skip PutText, so FUnits does not grow. They were already cut in Encoded, so
  // Append's length check does not need them.
  out.Put(it->second.Bytes.data(), it->second.Bytes.size());
  return it->second.HasText;
}

const TDnCellBytes::TGroup& TDnCellBytes::Group(const TDnArticle& a) {
  // Groups are keyed by the article's Rabattgruppe bits alone; a group the catalog lacks is cached
  // too, with Found false.
  const uint64_t key = a.RabGr.Bits();
  auto it = FGroups.find(key);
  if (it != FGroups.end()) return it->second;
  TGroup g;
  TDnRabatt r;
  g.Found = FCat.FindRabatt(a, &r);
  if (g.Found) {
    g.Kz = r.Kz;
    g.Wert = r.Wert;
    g.Text = Encoded(r.Text);
    TDnByteBuf discount;
    // The group's single discount is formatted into a scratch buffer once, and its bytes are then
    // reused for every article of the group.
    g.Discount.HasText = PutDiscounts(discount, &r, 1);
    g.Discount.Bytes.assign(discount.Data(), discount.Size());
  }
  if (FGroups.size() >= kMaxCached) {
    // When the cache is full, the returned reference points at FGroupScratch and holds only until
    // the next call to Group.
    FGroupScratch = std::move(g);
    return FGroupScratch;
  }
  return FGroups.emplace(key, std::move(g)).first->second;
}

bool TDnCellBytes::PutNumber(TDnByteBuf& out, double v, int minDecimals, int maxDecimals) {
  char buf[kDnNumberChars];
  const int n = FormatDecimalChars(v, minDecimals, maxDecimals, FDecimal, buf);
  out.Put(buf, size_t(n));
  // A zero-length result means no number: nothing is appended and the result is false.
  return n > 0;
}

bool TDnCellBytes::PutPrice(TDnByteBuf& out, double v) {
  char buf[kDnNumberChars];
  const int n = FormatPriceChars(v, FDecimal, buf);
  out.Put(buf, size_t(n));
  return n > 0;
}

bool TDnCellBytes::PutDiscounts(TDnByteBuf& out, const TDnRabatt* list, size_t count) {
  const size_t begin = out.Size();
  for (size_t i = 0; i < count; ++i) {
    const TDnRabatt& r = list[i];
    // The separator depends on bytes already written, so an entry with an unknown Kz adds nothing
    // and leaves no stray " / ". With a comma as decimal sign, Kz 1 with 12.5 gives "12,50 %", Kz
    // 2 with 0.85 gives "x 0,850" and Kz 3 with 5 gives "+5,00 %".
    if (out.Size() > begin) out.Put(" / ");
    if (r.Kz == 1) {
      PutNumber(out, r.Wert, 2, 2);
      out.Put(" %");
    } else if (r.Kz == 2) {
      out.Put("x ");
      PutNumber(out, r.Wert, 3, 3);
    } else if (r.Kz == 3) {
      out.Put('+');
      PutNumber(out, r.Wert, 2, 2);
      out.Put(" %");
    }
  }
  return out.Size() > begin;
}

bool TDnCellBytes::Append(TDnByteBuf& out, const TDnArticle& a, TDnCol col) {
  const size_t start = out.Size();
  // The unit count starts afresh for each cell, so the limit check below sees only this cell.
  FUnits = 0;
  bool has = false;
  // Per-unit prices are divided by the price unit. A Listenpreis of 250 for PE 100 becomes 2.50; a
  // PE of 0 or 1 leaves prices as they are.
  const double divisor = (FPerUnit && a.PE > 1) ? double(a.PE) : 1.0;
  // Stored-field columns are always copied straight from the pool, even when numbers go through
  // CellValue.
  if (const TDnStr TDnArticle::*field = ColumnDef(col).Field) {
    has = PutStored(out, a.*field);
  } else if (!FOwnNumbers) {
    has = PutGeneral(out, a, col);
  } else {
    switch (col) {
      case TDnCol::dcKurztext: {
        // Both parts as they are stored, with a blank between them unless the second goes on
        // the first's word. A part in UTF-16 goes through CellValue, so that the two halves of
        // a character split between the parts meet as they do there.
        bool wide = false;
        auto put = [&](TDnStr s) {
          if (s.IsEmpty()) return;
          FPool.Visit(s, [&](auto view) {
            if constexpr (std::is_same_v<std::decay_t<decltype(view)>, QStringView>)
              wide = wide || !view.isEmpty();
            else
              PutText(out, view);
          });
        };
        put(a.Kurztext1);
        // The blank goes in only when both parts have text and KtJoin is not set.
        if (!a.Kurztext1.IsEmpty() && !a.Kurztext2.IsEmpty() && !a.KtJoin)
          PutText(out, QLatin1StringView(" ", 1));
        put(a.Kurztext2);
        has = out.Size() > start;
        if (wide) {
          // When either part is UTF-16, everything written so far is dropped and the whole cell is
          // redone through CellValue.
          out.Truncate(start);
          has = PutGeneral(out, a, col);
        }
        break;
      }
      case TDnCol::dcME:
        has = PutCached(out, FUnitNames, a.ME.Bits(), a, col);
        break;
      case TDnCol::dcPE: {
        if (FPerUnit) {
          out.Put('1');
        } else {
          char buf[16];
          const auto res = std::to_chars(buf, buf + sizeof buf, a.PE);
          out.Put(buf, size_t(res.ptr - buf));
        }
        has = true;
        break;
      }
      case TDnCol::dcListenpreis:
        // The flag is tested first, so a missing price appends nothing and leaves the result
        // false.
        has = a.HasListe && PutPrice(out, a.Listenpreis / divisor);
        break;
      case TDnCol::dcNettopreis:
        has = a.HasNetto && PutPrice(out, a.Nettopreis / divisor);
        break;
      case TDnCol::dcUVP:
        has = a.HasUVP && PutPrice(out, a.UVP / divisor);
        break;
      case TDnCol::dcRabGrText: {
        const TGroup& g = Group(a);
        out.Put(g.Text.Bytes.data(), g.Text.Bytes.size());
        has = g.Text.HasText;
        break;
      }
      case TDnCol::dcRabatt:
        if (a.RabCount > 0) {
          // An article's own discounts take precedence over its group's discount, as in
          // CellValue's discount text.
          const std::vector<TDnRabatt> list = FCat.ArtRabatt(a);
          has = PutDiscounts(out, list.data(), list.size());
        } else {
          const TGroup& g = Group(a);
          out.Put(g.Discount.Bytes.data(), g.Discount.Bytes.size());
          has = g.Discount.HasText;
        }
        break;
      case TDnCol::dcEK: {
        // The purchase price as the catalog computes it (TDnCatalog::Einkaufspreis), with the
        // discount group looked up once per group.
        if (a.HasNetto && (a.LastPK == 2 || !a.HasListe)) {
          has = PutPrice(out, a.Nettopreis / divisor);
          break;
        }
        if (!a.HasListe) break;
        double x = a.Listenpreis;
        auto apply = [&x](int32_t kz, double wert) {
          if (kz == 1)
            x *= 1 - wert / 100;
          else if (kz == 2)
            x *= wert;
          else if (kz == 3)
            x *= 1 + wert / 100;
        };
        if (a.RabCount > 0) {
          for (const TDnRabatt& r : FCat.ArtRabatt(a)) apply(r.Kz, r.Wert);
        } else {
          const TGroup& g = Group(a);
          if (!g.Found) break;
          apply(g.Kz, g.Wert);
        }
        // The price is rounded half up to cents before the per-unit division. A list price of 100
        // with Kz 1 and 12.5 gives 87.5, then trunc(8750.5) / 100 = 87.50, and with PE 10 the cell
        // shows 8.75.
        has = PutPrice(out, std::trunc(x * 100 + 0.5) / 100 / divisor);
        break;
      }
      case TDnCol::dcHWGText:
        has = PutCached(out, FHwgNames, a.HWG.Bits(), a, col);
        break;
      case TDnCol::dcWGText:
        // A Warengruppe's name depends on its Hauptwarengruppe too, so both sets of bits form the
        // key.
        has = PutCached(out, FWgNames, std::pair(a.HWG.Bits(), a.WG.Bits()), a, col);
        break;
      case TDnCol::dcBild:
        has = PutCached(out, FBildNames, a.BildKey.Bits(), a, col);
        break;
      default:
        has = PutGeneral(out, a, col);
        break;
    }
  }
  // A worksheet cell holds no more than Excel keeps; CellValue's text is cut as the XML
  // writer cuts it.
  if (FCoding == TDnCellCoding::ccXml && FUnits > kXlsxMaxCellChars) {
    out.Truncate(start);
    has = PutGeneral(out, a, col);
  }
  return has;
}
