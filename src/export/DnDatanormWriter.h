#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "export/DnColumns.h"
#include "export/DnExport.h"
#include "model/DnCatalog.h"
#include "model/DnCodepage.h"

// Writing a catalog, part of one or the changes between two as a DATANORM delivery of version
// 4 or 5, and checking what was written by reading it back. What each field holds is what the
// reader takes from it: a delivery read back gives the catalog it was written from.

/// Version and code page of a delivery to write.
struct TDnDatanormOptions {
  TDnFormat Version = TDnFormat::dfDN5;
  TDnCodepage Codepage = TDnCodepage::cpDos850;
};

/// One file of a delivery, complete in memory.
struct TDnDeliveryFile {
  QString Name;  ///< "DATANORM.001", "DATANORM.WRG", "DATANORM.RAB", "DATPREIS.001"
  QByteArray Data;
};

/// One difference between what was to be written and what reading it back gives.
struct TDnCheckRow {
  QString ArtNr;
  QString Key;  ///< the column key, "Artikel" for the article as a whole, "Gruppen" for groups
  QString Reason;
  QString Before;
  QString After;
};

/// The rows of a check, compact: each row names its five texts by number, and every text is
/// kept once, however many rows name it (a report of many rows repeats its keys, reasons and
/// values). Rows are made as TDnCheckRow when asked for.
class TDnCheckReport {
 public:
  /// One row's texts, valid until the report changes.
  struct TView {
    QStringView ArtNr, Key, Reason, Before, After;
  };

  TDnCheckReport() = default;
  TDnCheckReport(std::initializer_list<TDnCheckRow> rows);

  size_t size() const { return FRows.size(); }
  bool empty() const { return FRows.empty(); }
  TDnCheckRow operator[](size_t i) const;
  TDnCheckRow front() const { return (*this)[0]; }
  TDnCheckRow back() const { return (*this)[size() - 1]; }
  TView View(size_t i) const;

  void push_back(const TDnCheckRow& r) { Add(r.ArtNr, r.Key, r.Reason, r.Before, r.After); }
  void Add(QStringView nr, QStringView key, QStringView reason, QStringView before,
           QStringView after);
  /// Appends the rows of \a other, but for its row \a skip (none when out of range).
  void Append(const TDnCheckReport& other, size_t skip = size_t(-1));

  /// Walks the rows as TDnCheckRow values.
  class TIter {
   public:
    TIter(const TDnCheckReport* r, size_t i) : FReport(r), FI(i) {}
    TDnCheckRow operator*() const { return (*FReport)[FI]; }
    TIter& operator++() {
      ++FI;
      return *this;
    }
    bool operator!=(const TIter& o) const { return FI != o.FI; }

   private:
    const TDnCheckReport* FReport;
    size_t FI;
  };
  TIter begin() const { return TIter(this, 0); }
  TIter end() const { return TIter(this, size()); }

 private:
  struct TRow {
    uint32_t Text[5];
  };
  /// The number of text \a t, kept once.
  uint32_t TextId(QStringView t);
  QStringView Text(uint32_t id) const {
    return QStringView(FChars).sliced(FAt[id], FAt[id + 1] - FAt[id]);
  }
  void Grow();

  std::vector<TRow> FRows;
  QString FChars;                 ///< the texts one after another
  std::vector<qsizetype> FAt{0};  ///< where text i begins; one more entry for the end
  std::vector<uint32_t> FSlots;   ///< open addressing over the texts: number + 1, 0 free
};

/// A delivery in memory with what its writer noticed on the way.
struct TDnDelivery {
  std::vector<TDnDeliveryFile> Files;
  qsizetype Written = 0;  ///< articles written as new or changed
  qsizetype Deleted = 0;  ///< delete records (change delivery)
  qsizetype Skipped = 0;  ///< articles left out because their number cannot be written
  /// Why a value may come back different: the reason Reasons[Reason] for column Col of the
  /// article at Pos of Articles. In the order of Articles, a few bytes each.
  struct TNote {
    uint32_t Pos;
    uint8_t Col;
    uint16_t Reason;
  };
  std::vector<TNote> Notes;
  QStringList Reasons;
  /// The articles written, in order (for checking).
  std::vector<const TDnArticle*> Articles;

  /// Notes \a reason for column \a col of the article at \a pos, unless a reason is noted
  /// already; notes come in the order of the articles.
  void AddNote(size_t pos, TDnCol col, const QString& reason);
  /// The reason noted for column \a col of the article at \a pos; empty when there is none.
  QString NoteFor(size_t pos, TDnCol col) const;
  /// The rows about articles that were not written at all.
  std::vector<TDnCheckRow> NotWritten;
};

/// Reasons used in notes and reports.
QString CheckReasonCut(int length);
QString CheckReasonCodepage(TDnCodepage cp);
QString CheckReasonSeparator();
QString CheckReasonRounded();
QString CheckReasonNoField();
QString CheckReasonDiffers();

/// The articles \a articles of \a cat as a delivery. With \a whole, every group, discount group,
/// picture and text block of the catalog goes along; otherwise only those the articles use.
/// Polls \a run.Cancel and reports progress through \a run.Progress (done of all articles).
TDnDelivery WriteDelivery(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                          bool whole, const TDnDatanormOptions& opt, const TDnExportRun& run = {});
/// The changes from \a oldCat to \a newCat: new articles as new records, changed ones as change
/// records (a delete and a new record where a change record cannot clear a value), removed ones
/// as delete records.
TDnDelivery WriteChangeDelivery(TDnCatalog& oldCat, TDnCatalog& newCat,
                                const TDnDatanormOptions& opt, const TDnExportRun& run = {});

/// Whether \a target names a ZIP archive (ends in ".zip", any case).
bool IsZipTarget(const QString& target);
/// Puts the delivery at \a target: one ZIP archive, or the files in the folder \a target
/// (created if missing), where other DATANORM files of an earlier delivery are replaced only
/// once every new file is complete and all else stays. Returns the paths to read it back from.
/// Throws TDnError with a German message, TDnCancelled when \a run asks to stop; a failure
/// or a cancel leaves what was at the target as it was.
QStringList SaveDelivery(const TDnDelivery& d, const QString& target, const TDnExportRun& run = {});

/// Compares the articles of \a cat named in \a d (in order) with the catalog \a back read from
/// the delivery, on all 40 columns, the order and, with \a whole, the goods and discount
/// groups. Adds the rows of articles not written.
TDnCheckReport CheckDelivery(TDnCatalog& cat, TDnCatalog& back, const TDnDelivery& d, bool whole,
                             TDnFormat version);
/// Compares \a newCat with \a merged (the old delivery read, then the change delivery) by
/// article number on all 40 columns; every article of one must be in the other.
TDnCheckReport CheckChangeDelivery(TDnCatalog& newCat, TDnCatalog& merged, const TDnDelivery& d,
                                   TDnFormat version);

/// The report as CSV: UTF-8 with BOM, ";", a header line, CR LF.
QByteArray CheckReportCsv(const TDnCheckReport& rows);
/// A summary in German: "geprüft: N Artikel wieder eingelesen, keine Abweichung" or one line
/// per reason with its count and the first few articles.
QString CheckSummary(qsizetype checked, const TDnCheckReport& rows);

/// Writes, saves, reads back and checks a delivery of \a articles; the rows in *\a rows. Returns
/// the number of articles written. \a run.Cancel is heeded until the delivery is in place (the
/// target then stays as it was); the check after that runs to the end.
qsizetype ExportDatanorm(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                         bool whole, const QString& target, const TDnDatanormOptions& opt,
                         TDnCheckReport* rows, const TDnExportRun& run = {});
/// Writes, saves and checks the change delivery from \a oldCat (read from \a oldFiles) to
/// \a newCat. Returns the number of new and changed articles written; deletes in *\a deleted.
/// A cancel as with ExportDatanorm.
qsizetype ExportChangeDatanorm(TDnCatalog& oldCat, const QStringList& oldFiles, TDnCatalog& newCat,
                               const QString& target, const TDnDatanormOptions& opt,
                               TDnCheckReport* rows, qsizetype* deleted,
                               const TDnExportRun& run = {});
