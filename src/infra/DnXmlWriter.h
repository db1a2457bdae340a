#pragma once
// SPDX-License-Identifier: MIT

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

/// No limit on the length of a text.
constexpr qsizetype kDnXmlNoLimit = std::numeric_limits<qsizetype>::max();

/// Appends \a text XML-escaped to \a out: the first \a maxUnits UTF-16 units of it, without the
/// control characters but tab and LF and without anything else that XML 1.0 cannot hold.
void AppendXmlEscaped(QString& out, QStringView text, qsizetype maxUnits);

/// The attributes of a tag: names and values; the values are escaped on the way out.
using TDnXmlAttrs = std::initializer_list<std::pair<QStringView, QStringView>>;

/// XML put together in memory, piece by piece: tags with their attributes, escaped text and
/// ready-made markup. The writer adds no white space, and it keeps no stack of open elements:
/// the caller ends what it starts. Owns its text; Clear keeps the memory for the next piece, so
/// a long document can be handed on in pieces of similar size.
class TDnXmlWriter {
 public:
  /// Reserves room for \a capacity UTF-16 units.
  explicit TDnXmlWriter(qsizetype capacity = 0);
  TDnXmlWriter(const TDnXmlWriter&) = delete;
  TDnXmlWriter& operator=(const TDnXmlWriter&) = delete;

  /// The text written since the start or the last Clear.
  QStringView Xml() const { return QStringView(FData, FSize); }
  /// Xml() in UTF-8.
  QByteArray Utf8() const { return Xml().toUtf8(); }
  qsizetype Size() const { return FSize; }
  /// Empties the text; the memory stays.
  void Clear() { FSize = 0; }

  /// The declaration that starts a document: XML 1.0, UTF-8, standalone, and CR LF.
  TDnXmlWriter& Declaration() {
    return Raw(u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
  }
  /// <name a="v" …>
  TDnXmlWriter& Start(QStringView name, TDnXmlAttrs attrs = {}) {
    OpenTag(name, attrs);
    return Put(u'>');
  }
  /// <name a="v" …/>
  TDnXmlWriter& Empty(QStringView name, TDnXmlAttrs attrs = {}) {
    OpenTag(name, attrs);
    return Put(u"/>");
  }
  /// </name>
  TDnXmlWriter& End(QStringView name) {
    Put(u"</");
    Put(name);
    return Put(u'>');
  }
  /// <name a="v" …>text</name>, with \a text escaped in full.
  TDnXmlWriter& Element(QStringView name, QStringView text, TDnXmlAttrs attrs = {}) {
    Start(name, attrs);
    Text(text);
    return End(name);
  }
  /// Character data: the first \a maxUnits units of \a text, escaped as AppendXmlEscaped does.
  TDnXmlWriter& Text(QStringView text, qsizetype maxUnits = kDnXmlNoLimit);
  /// \a xml as it is: markup that the caller has put together and vouches for.
  TDnXmlWriter& Raw(QStringView xml) { return Put(xml); }

 private:
  void OpenTag(QStringView name, TDnXmlAttrs attrs) {
    Put(u'<');
    Put(name);
    for (const auto& [attrName, value] : attrs) {
      Put(u' ');
      Put(attrName);
      Put(u"=\"");
      Text(value);
      Put(u'"');
    }
  }
  TDnXmlWriter& Put(QStringView s) {
    const qsizetype n = s.size();
    if (n == 0) return *this;  // an empty view may have no data at all
    if (FBuf.size() - FSize < n) Grow(n);
    memcpy(FData + FSize, s.data(), size_t(n) * sizeof(char16_t));
    FSize += n;
    return *this;
  }
  TDnXmlWriter& Put(char16_t c) {
    if (FBuf.size() == FSize) Grow(1);
    FData[FSize++] = c;
    return *this;
  }
  /// Makes room for \a n more units.
  void Grow(qsizetype n);

  // The text lives at the start of FBuf, whose size is the capacity; the writer appends with
  // plain copies, which is most of the speed of the worksheet.
  QString FBuf;
  char16_t* FData = nullptr;  // FBuf's units
  qsizetype FSize = 0;        // units written
};
