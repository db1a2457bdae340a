#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "infra/DnError.h"
#include "infra/DnInputFile.h"
#include "infra/DnMemory.h"
#include "infra/DnTextStore.h"
#include "model/DnCodepage.h"
#include "model/DnPricing.h"

/// DATANORM version of a file or of the whole catalog; dfUnknown only before anything was read.
enum class TDnFormat : uint8_t { dfUnknown, dfDN4, dfDN5 };

/// Called with a percentage (0..100) and a message while files are read. May be empty.
using TDnProgress = std::function<void(int percent, const QString& message)>;

/// One line of a text block or insert block.
struct TDnLine {
  int32_t No = 0;
  TDnStr Text;
};

/// One of an article's own text lines (from D records).
struct TDnDEntry {
  int32_t No = 0;
  char16_t Kz = u'F';
  TDnStr Key;
  TDnStr Text;
  int32_t Next = -1;  ///< next entry of the same article, -1 at the end
  int32_t Last = -1;  ///< in an article's first entry: its last entry
};

/// One discount: kind 1 percentage discount, 2 multiplier, 3 percentage surcharge.
struct TDnRabatt {
  int32_t Kz = 0;
  double Wert = 0;
  QString Text;
};

/// One Staffel (graduated price) or price condition of an article (DATANORM 5 Z record).
struct TDnStaffel {
  uint32_t Nr = 0;        ///< Staffel number; an article's Staffeln are kept in this order
  int32_t Art = 1;        ///< 1 graduated price, 2 surcharge/discount as amount, 3 in percent
  bool Abschlag = false;  ///< sign "-": a discount (kinds 2 and 3)
  int32_t Basis = 1;      ///< 1 list price, 2 net or purchase price
  int32_t PE = 1;         ///< price unit of Wert: 1, 10, 100 or 1000
  double Wert = 0;        ///< price, amount or percentage, never negative
  double Ab = 0;          ///< from quantity; 0 when the Staffel names none
  double Bis = 0;         ///< to quantity; 0 for "and above"
  QString Kurztext;
  QString Langtext;  ///< empty when the record repeats the Kurztext
};

/// The facts of one file (or archive member) that was read.
struct TDnSourceInfo {
  QString Name;
  TDnFormat Format = TDnFormat::dfUnknown;
  TDnCodepage Codepage = TDnCodepage::cpDos850;
  QString Datum;
  QString Lieferant;
  QString Info;
  int32_t Records = 0;  ///< record lines read, the header not counted
  int32_t EndCount = 0;
  bool Header = false;  ///< a header record (V) was read
};

/// One article. Its texts are handles into the owning catalog's pool (TDnCatalog::Str); its own
/// text lines and discounts are kept by the catalog as well (TDnCatalog::DLines, ArtRabatt).
class TDnArticle {
 public:
  TDnStr ArtNr;
  TDnStr Kurztext1;
  TDnStr Kurztext2;
  TDnStr Textkz;
  TDnStr ME;
  TDnStr PreisHinweis;
  TDnStr RabGr;
  TDnStr HWG;
  TDnStr WG;
  TDnStr LangtextKey;
  TDnStr Matchcode;
  TDnStr AltKurz;
  TDnStr AltArtNr;
  TDnStr Katalogseite;
  TDnStr EAN;
  TDnStr Anbindung;
  TDnStr Kostenart;
  TDnStr VPE;
  TDnStr Lager;
  TDnStr RefKurz;
  TDnStr Hersteller;
  TDnStr HerstArtNr;
  TDnStr HerstTyp;
  TDnStr RefArtNr;
  TDnStr BildKey;
  TDnStr LangCache;
  double Listenpreis = 0;
  double Nettopreis = 0;
  double UVP = 0;
  int32_t PE = 1;
  int32_t DFirst = -1;    ///< first own text line in the catalog's line store, -1 for none
  uint32_t RabFirst = 0;  ///< own discounts: RabCount entries from here in the catalog's store
  uint8_t RabCount = 0;
  uint8_t LastPK = 0;
  // One bit each: the room they leave holds the Staffeln's place below.
  bool KtJoin : 1 = false;
  bool HasListe : 1 = false;
  bool HasNetto : 1 = false;
  bool HasUVP : 1 = false;
  bool Deleted : 1 = false;
  bool HasDLines : 1 = false;  ///< the article has a list of own text lines (possibly emptied)
  bool LangDone : 1 = false;
  bool StSorted : 1 = true;    ///< its Staffeln are in number order without repeats
  bool HasMetall : 1 = false;  ///< the catalog keeps metal data for it (TDnCatalog::Metall)
  uint32_t StFirst = 0;  ///< Staffeln: StCount entries from here in the catalog's Staffel store
  uint16_t StCount = 0;
  uint16_t StCap = 0;  ///< entries reserved from StFirst
};
// Eight thousand articles fill one 2 MiB block exactly.
static_assert(sizeof(TDnArticle) == 256);

/// The articles of a catalog in order of creation, in a TDnBlockArray: while the first 8192
/// articles are read they may move, so a pointer to an article is held only while no other is
/// added; once loading ends, nothing moves.
class TDnArticleList {
 public:
  TDnArticleList();
  ~TDnArticleList();
  TDnArticleList(const TDnArticleList&) = delete;
  TDnArticleList& operator=(const TDnArticleList&) = delete;

  qsizetype size() const { return qsizetype(FItems.size()); }
  bool isEmpty() const { return FItems.empty(); }
  TDnArticle& operator[](qsizetype i) { return FItems[size_t(i)]; }
  const TDnArticle& operator[](qsizetype i) const { return FItems[size_t(i)]; }
  TDnArticle& Append();
  /// Removes every article with Deleted set, keeping the order of the others.
  void SweepDeleted();

  template <typename L, typename A>
  class TIter {
   public:
    TIter(L* list, qsizetype i) : FList(list), FI(i) {}
    A& operator*() const { return (*FList)[FI]; }
    TIter& operator++() {
      ++FI;
      return *this;
    }
    bool operator!=(const TIter& o) const { return FI != o.FI; }

   private:
    L* FList;
    qsizetype FI;
  };
  auto begin() { return TIter<TDnArticleList, TDnArticle>(this, 0); }
  auto end() { return TIter<TDnArticleList, TDnArticle>(this, size()); }
  auto begin() const { return TIter<const TDnArticleList, const TDnArticle>(this, 0); }
  auto end() const { return TIter<const TDnArticleList, const TDnArticle>(this, size()); }

 private:
  TDnBlockArray<TDnArticle> FItems;
};

class TDnReader;

/// Everything one load of article files produces. Owns its articles, texts, lists and
/// dictionaries and frees them as a whole. Filled once by LoadFiles, then only read, apart from
/// the Langtext cache. One thread at a time.
class TDnCatalog {
 public:
  TDnCatalog();
  ~TDnCatalog();
  TDnCatalog(const TDnCatalog&) = delete;
  TDnCatalog& operator=(const TDnCatalog&) = delete;

  // --- reading ---------------------------------------------------------------------------

  /// Reads \a files (ZIP archives are expanded into their DATANORM members) in the fixed
  /// reading order (see TDnReader). Problems inside the data become lines of Log; a file that
  /// cannot be opened, read or unpacked throws TDnError before anything is read. \a cancel, if
  /// given, is looked at before each input and wherever progress is reported (each percent):
  /// once it is set, reading stops with TDnCancelled, and the catalog is only fit to be freed.
  void LoadFiles(const QStringList& files, const TDnProgress& progress,
                 const std::atomic<bool>* cancel = nullptr);
  /// The most raw input (files and unpacked ZIP members) one LoadFiles accepts, in bytes; more
  /// is refused with a German message. 0, the default, means a third of the machine's memory.
  void SetInputBudget(qint64 bytes) { FInputBudget = bytes; }
  qint64 InputBudget() const { return FInputBudget; }
  /// Reads one input's raw bytes as LoadFiles does (TDnReader::ReadSource), for reading input
  /// by input. The reading state is kept from one call to the next, and to ParseRecord, until
  /// LoadFiles runs or the catalog is freed.
  /// With \a codepage, the bytes are decoded in that code page instead of the one they look
  /// like.
  void ReadSource(const QString& name, QByteArrayView data, const TDnProgress& progress, int lo,
                  int hi, TDnFileBytes* file = nullptr,
                  std::optional<TDnCodepage> codepage = std::nullopt);
  /// Finishes what ReadSource read, as LoadFiles does once every input is read: deleted
  /// articles out, Staffeln in order, the header's facts taken over.
  void FinishReading();
  /// Parses one complete record line of an input of format \a fmt, with the reading state of
  /// ReadSource. \a lineNo, the line the record starts on, only goes into log lines about its
  /// fields.
  void ParseRecord(TDnFormat fmt, QStringView line, TDnSourceInfo& src, int lineNo = 0);

  // --- access to stored texts ------------------------------------------------------------

  QString Str(TDnStr s) const { return FPool.Get(s); }
  const TDnStrPool& Pool() const { return FPool; }
  /// The live article with exactly this number, or null.
  const TDnArticle* FindArticle(QStringView artNr) const;
  /// The article's own text lines in order of arrival.
  std::vector<TDnDEntry> DLines(const TDnArticle& a) const;
  /// The article's own discounts from its price record, in field order.
  std::vector<TDnRabatt> ArtRabatt(const TDnArticle& a) const;
  /// The article's Staffeln and price conditions in Staffel-number order.
  std::vector<TDnStaffel> Staffeln(const TDnArticle& a) const;
  /// False, with *m emptied, when the article has no metal data.
  bool Metall(const TDnArticle& a, TDnMetall* m) const;
  /// Whether the article has at least one Staffel of kind 1 (graduated price), or of kinds 2
  /// and 3 (surcharges and discounts) when \a conditions is set.
  bool HasStaffeln(const TDnArticle& a, bool conditions) const;
  /// The bytes the Staffeln of all articles take in the Staffel store, for measurements.
  qint64 StaffelBytes() const { return qint64(FStStore.size()) * qint64(sizeof(TStaffelEntry)); }
  /// Both Kurztexte as one line.
  QString Kurztext(const TDnArticle& a) const;
  /// The lines of text block \a key (unsorted, as read); empty when there is none.
  QStringList TextBlock(QStringView key) const;
  /// The lines of insert block \a key (unsorted, as read).
  QStringList InsertBlock(QStringView key) const;
  QHash<QString, QString> HWGNames() const { return FHWG; }
  QHash<QString, QString> WGNames() const { return FWG; }
  QHash<QString, TDnRabatt> RabattGroups() const { return FRabatt; }
  QHash<QString, QString> Bilder() const { return FBilder; }
  /// The text blocks (T) or, with \a insertBlocks, the insert blocks (E) with their lines as
  /// read, numbers included.
  const QHash<QString, std::vector<TDnLine>>& Blocks(bool insertBlocks) const {
    return insertBlocks ? FEBlocks : FTexts;
  }

  // --- queries ---------------------------------------------------------------------------

  /// The finished Langtext; filled on first use and cached in the article, unless the
  /// catalog is shared.
  QString Langtext(const TDnArticle& a);
  /// While \a shared, Langtext builds texts that are not cached yet without caching or
  /// counting them, so that nothing in the catalog changes: the window and an export on another
  /// thread may then read it at the same time. Switched only while no other thread uses it.
  void SetShared(bool shared) { FShared = shared; }
  bool IsShared() const { return FShared; }
  /// The full description according to the article's text flag; not cached.
  QString Gesamttext(const TDnArticle& a) const;
  /// Display name of the article's unit.
  QString Einheit(const TDnArticle& a) const;
  /// False, with *r empty, when the article names no known Rabattgruppe. Never throws.
  bool FindRabatt(const TDnArticle& a, TDnRabatt* r) const;
  std::vector<TDnRabatt> Rabatte(const TDnArticle& a) const;
  /// False, with *v 0, when the article has no purchase price.
  bool Einkaufspreis(const TDnArticle& a, double* v) const;
  QString HWGText(const TDnArticle& a) const;
  QString WGText(const TDnArticle& a) const;
  QString BildName(const TDnArticle& a) const;
  QString FormatName() const;
  int32_t CountWG() const { return int32_t(FHWG.size() + FWG.size()); }
  int32_t CountRabatt() const { return int32_t(FRabatt.size()); }

  /// The two line sequences of an article's texts: its Langtext block and its own lines.
  void TextLines(const TDnArticle& a, QStringList* keyLines, QStringList* ownLines) const;
  /// Lines of one block sorted stably by number.
  QStringList BlockLines(const QHash<QString, std::vector<TDnLine>>& dict, QStringView key) const;
  QStringList BlockLines(bool insertBlocks, QStringView key) const {
    return BlockLines(insertBlocks ? FEBlocks : FTexts, key);
  }

  /// The most Staffeln one article keeps.
  static constexpr int kMaxStaffeln = 65535;

  // --- public state ----------------------------------------------------------------------

  TDnArticleList Articles;
  QList<TDnSourceInfo> Sources;
  QStringList Log;
  TDnFormat Format = TDnFormat::dfUnknown;
  QString Lieferant;
  QString Datum;
  QString Waehrung = QStringLiteral("EUR");
  QString Info;
  int32_t CntPreise = 0;
  int32_t CntPreiseOhneArtikel = 0;
  int32_t CntRepaired = 0;
  int32_t CntDeleted = 0;
  int32_t CntTextLines = 0;
  int32_t CntRenamed = 0;
  /// The article numbers that rename records changed: for each article's number now, the
  /// number it had before the first of them (a renamed article renamed again keeps its first
  /// number). An article added under a renamed article's old number does not change this.
  QHash<QString, QString> RenamedFrom;
  int32_t CntHtml = 0;
  int32_t CntStaffeln = 0;  ///< Z records read into Staffeln (new, changed or deleted)
  int32_t CntStaffelnOhneArtikel = 0;
  int32_t CntStaffelnOhnePreis = 0;  ///< Z records of value 0, read as no Staffel at all
  int32_t CntStaffelnUngueltig = 0;  ///< Z records of a form not understood, left unread
  int32_t CntMetall = 0;             ///< metal data read (B records of version 4, Z of form 3)
  int32_t CntMetallUngueltig = 0;    ///< metal data with unknown codes or values, not kept
  /// The day's metal quote and the markups that the columns Metallzuschlag and VK use. Set
  /// only while no other thread reads the catalog.
  TDnKalkulation Kalkulation;

 private:
  friend class TDnReader;
  friend class TDnRecordParser;
  /// The reading state of ReadSource and ParseRecord called on their own.
  TDnReader& Reader();
  // Article index: open addressing over article positions, keyed by ArtNr.
  struct TIndexSlot {
    uint32_t Hash;
    uint32_t Pos;  // article position + 1; 0 = free
  };
  qsizetype IndexFind(QStringView artNr, uint32_t hash) const;  // slot or -1
  /// IndexFind for \a artNr whose TDnStrPool::InHandle is known as \a inHandle.
  qsizetype IndexFind(QStringView artNr, uint32_t hash, uint64_t inHandle) const;
  /// Asks for the index slot of \a hash to be fetched into the cache ahead of IndexFind.
  void IndexPrefetch(uint32_t hash) const {
    if (!FIndex.empty()) __builtin_prefetch(&FIndex[hash & (FIndex.size() - 1)]);
  }
  void IndexInsert(uint32_t hash, uint32_t pos);
  void IndexRemoveSlot(qsizetype slot);
  void IndexGrow();
  void IndexRehash(size_t count);
  /// Sizes the index for about \a articles articles at once.
  void IndexReserve(qint64 articles);

  void SetArtRabatt(TDnArticle& a, const TDnRabatt* list, int count);
  QString FinishText(QStringList lines, bool count);

  // Staffeln live in one store, each article's in a run of StCap entries from StFirst (see
  // TDnArticle). A run that is not at the store's end moves there when it is full, taking
  // twice its room; entries that lost their place stay unused until the catalog is freed.
  struct TStaffelEntry {
    double Wert;
    TDnStr Text;  ///< Kurztext, or Kurztext and Langtext separated by LF when they differ
    uint32_t Ab;  ///< raw digits of the from quantity, AbDec of them decimals
    uint32_t Bis;
    uint32_t Nr;
    uint8_t Art : 2;  ///< 0 for a delete record: the Staffel of this number is removed
    uint8_t Minus : 1;
    uint8_t Basis : 2;
    uint8_t BisOffen : 1;
    uint8_t AbDec : 2;
    uint8_t BisDec : 2;
    uint8_t PECode : 2;  ///< 0..3 for 1, 10, 100, 1000
  };
  static_assert(sizeof(TStaffelEntry) == 32);
  /// False, with nothing changed, when the article already has kMaxStaffeln Staffeln.
  bool AddStaffel(TDnArticle& a, const TStaffelEntry& e);
  void RemoveStaffel(TDnArticle& a, uint32_t nr);
  /// Sorts a run by number, keeping the entry read last of each number, and drops removed
  /// entries.
  void NormalizeStaffeln(TDnArticle& a);
  TDnStaffel StaffelOf(const TStaffelEntry& e) const;

  // Metal data of the few articles that have it, keyed by the bits of the article number's
  // handle (unique among live articles; a rename moves the entry).
  struct TMetallEntry {
    double Gewicht;  ///< kg per Menge units
    double Basis;    ///< € per 100 kg
    TDnStr Name;
    int32_t Menge;
  };
  void SetMetall(TDnArticle& a, const TMetallEntry& e);
  void ClearMetall(TDnArticle& a);
  void RekeyMetall(TDnStr oldNr, TDnStr newNr);
  std::unordered_map<uint64_t, TMetallEntry> FMetall;

  QStringList FillPlaceholders(const QStringList& lines, const QStringList& params) const;

  TDnStrPool FPool;
  qint64 FInputBudget = 0;
  bool FShared = false;
  TDnLargeArray<TIndexSlot> FIndex;
  qsizetype FIndexCount = 0;
  TDnBlockArray<TDnDEntry> FDStore;
  struct TRabattEntry {
    int32_t Kz;
    double Wert;
  };
  std::vector<TRabattEntry> FRabStore;
  QHash<QString, std::vector<TDnLine>> FTexts;
  QHash<QString, std::vector<TDnLine>> FEBlocks;
  QHash<QString, QString> FHWG;
  QHash<QString, QString> FWG;
  QHash<QString, TDnRabatt> FRabatt;
  QHash<QString, QString> FBilder;
  TDnBlockArray<TStaffelEntry> FStStore;
  std::unique_ptr<TDnReader> FReader;
};
