#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "model/DnCatalog.h"
#include "model/DnCodepage.h"

/// A record field as the reader's helper thread splits it ahead, by offsets into the text the
/// record was decoded into: the whole field, the field without the blanks around it, and
/// TDnStrPool::InHandle of that.
struct TDnFieldSpan {
  uint32_t From, Len;
  uint32_t TrimFrom, TrimLen;
  uint64_t InHandle;
};

/// The field of a record of type \a type that names the article it is read into, counted from
/// 1; 0 for a record of another type.
inline int DnKeyField(char16_t type, TDnFormat fmt) {
  return type == u'A' || type == u'B' || type == u'D' ? 3
         : type == u'P' && fmt == TDnFormat::dfDN5    ? 2
                                                      : 0;
}

/// Parses record lines into a catalog, and keeps what only reading needs: the fields of the
/// line at hand, the article and text block read last, the Staffel texts read last and the counts
/// that the log sums up at the end. One lives as long as one load, not as long as the catalog.
class TDnRecordParser {
 public:
  explicit TDnRecordParser(TDnCatalog& cat);

  /// Parses one complete record line of an input of format \a fmt. \a lineNo, the line the
  /// record starts on, only goes into log lines about its fields.
  void ParseRecord(TDnFormat fmt, QStringView line, TDnSourceInfo& src, int lineNo = 0);
  /// ParseRecord for a line already split at every ';' into \a count \a fields, as ParseRecord
  /// splits it; the fields lie in \a text, where \a line lies too. \a keyHash: TDnStrPool::Hash
  /// of the field DnKeyField names, worked out ahead, or 0.
  void ParseFields(TDnFormat fmt, QStringView line, const char16_t* text,
                   const TDnFieldSpan* fields, size_t count, TDnSourceInfo& src, int lineNo,
                   uint32_t keyHash = 0);
  /// Reads a Z record of the usual form straight from its bytes, without decoding the whole
  /// line. False, with nothing changed, for one that ParseRecord must read (a delete, a field
  /// outside ASCII where a number or code belongs, anything it would report).
  bool ReadStaffelBytes(const char* line, qsizetype len, TDnCodepage cp, TDnSourceInfo& src,
                        int lineNo);
  /// Starts an input: the Staffel texts of the last one are forgotten, its code page may differ.
  void StartSource() { FStTexts.clear(); }
  /// Forgets the article read last, for when articles move (deleted ones swept out).
  void ForgetLastArticle() { FLastArtPos = -1; }
  /// Appends to the catalog's log a line per record type left unread, with its count.
  void LogUnread();
  /// Appends to the catalog's log the totals of invalid fields of each kind that had more than
  /// the ones reported one by one.
  void LogInvalidTotals();

 private:
  class TFields;
  /// The price fields whose invalid values the log reports, each kind with a count of its own.
  enum class TInvalidField : uint8_t {
    Preis,
    UVP,
    Rabatt,
    Preiseinheit,
    Preiskennzeichen,
    Metallkennzeichen,
    Metallbasis,
    Metallgewicht
  };
  static constexpr int kInvalidFieldKinds = 8;
  using TStaffelEntry = TDnCatalog::TStaffelEntry;

  /// ParseRecord once the fields of a record of type \a type are in FFields.
  void ParseSplit(TDnFormat fmt, QChar type, TDnSourceInfo& src, int lineNo);
  TDnArticle* ArticleFor(QStringView artNr, QChar flag);
  /// Whether \a s is the record's key field, whose hash and handle ParseFields was given.
  bool IsKnownKey(QStringView s) const {
    return FKeyHash != 0 && s.data() == FKey.data() && s.size() == FKey.size();
  }
  /// TDnCatalog::FindArticle, with the key's hash and handle where they are known.
  const TDnArticle* FindArticle(QStringView artNr) const;
  void RememberArticle(QStringView artNr, qsizetype pos);
  void RenameArticle(QStringView oldNr, QStringView newNr);
  void ParseHeader(QStringView line, TDnSourceInfo& src);
  TDnArticle* TextArticle(QStringView artNr, QChar flag);
  void AddDLine(TDnArticle& a, QStringView no, QStringView kz, QStringView key, QStringView text);
  void StartTextBlock(QHash<QString, std::vector<TDnLine>>& dict, QChar flag, QChar type,
                      QStringView key);
  void AddTextLine(QHash<QString, std::vector<TDnLine>>& dict, QStringView key, int32_t no,
                   QStringView text);
  /// Counts an invalid \a value of kind \a kind in article \a artNr, read from line \a lineNo
  /// of input \a source; the first 20 of a kind get a log line of their own.
  void ReportInvalid(TInvalidField kind, const QString& source, int lineNo, QStringView value,
                     const QString& artNr);
  /// The shared text of a Staffel from the raw bytes of its Kurztext and Langtext.
  TDnStr StaffelText(QByteArrayView kurz, QByteArrayView lang, TDnCodepage cp);
  /// A quantity field as ParseQuantity reads it.
  struct TQuantity {
    bool Ok = false;
    bool Fits = true;
    uint8_t Dec = 0;
    uint32_t Digits = 0;
    double Value = 0;
  };
  static TQuantity Quantity(QStringView text);
  /// Fills the quantities of \a e from the from and to quantity. False when one of them is not
  /// a quantity of a Staffel (\a badBis tells which).
  static bool StaffelRange(const TQuantity& ab, const TQuantity& bis, TStaffelEntry* e,
                           bool* badBis);
  /// Fills the kind, sign, basis, price unit and value of \a e from fields already checked.
  static void StaffelValues(uint32_t nr, int32_t kind, bool minus, int32_t basis, int unit,
                            double value, TStaffelEntry* e);
  /// Adds Staffel \a e to the article \a artNr, or counts a Staffel without article.
  void ApplyStaffel(QStringView artNr, const TStaffelEntry& e, const QString& source, int lineNo);
  /// Counts a Z record that is not understood; the first few get a line of their own.
  void ReportBadStaffel(const QString& source, int lineNo, QStringView artNr,
                        const QString& reason);

  TDnCatalog& C;
  std::vector<QStringView> FFields;  // reused by ParseRecord
  // The spans of FFields in FSpanText, while ParseFields is given them.
  const TDnFieldSpan* FSpans = nullptr;
  const char16_t* FSpanText = nullptr;
  // The record's key field with its hash and handle, while ParseFields knows them; FKeyHash is
  // 0 otherwise.
  QStringView FKey;
  uint32_t FKeyHash = 0;
  uint64_t FKeyInHandle = 0;
  QHash<QChar, int32_t> FUnknown;
  QString FLastDArt;
  QString FLastTKey;
  // The article found last by ArticleFor: text lines and price records usually follow their
  // article record, so this spares most index lookups. Cleared whenever an article leaves the
  // index.
  QString FLastArtNr;
  qsizetype FLastArtPos = -1;
  // The texts of the Staffeln read last, by their raw bytes: a catalog's Staffeln repeat a few
  // texts. Emptied for each input, whose code page may differ.
  struct TStaffelTextSlot {
    size_t Hash = 0;
    QByteArray Bytes;
    TDnStr Text;
  };
  std::vector<TStaffelTextSlot> FStTexts;
  int32_t FInvalid[kInvalidFieldKinds] = {};
  // The stock texts, once a record has needed them.
  TDnStr FLagerartikel, FBestellartikel;
};
