// SPDX-License-Identifier: MIT
#include "infra/DnXmlWriter.h"

#include <algorithm>

namespace {

/// Hands \a text escaped to \a put in runs. Besides the characters that XML must escape,
/// everything that XML 1.0 cannot hold at all is dropped: control characters but tab and LF (CR
/// too, so that line breaks stay single LFs), U+FFFE, U+FFFF and halves of surrogate pairs
/// without their partner. The last also keeps the UTF-8 of a document valid; a pair cut in two
/// by \a maxUnits loses its first half.
template <typename TPut>
void Escape(QStringView text, qsizetype maxUnits, TPut&& put) {
  if (text.size() > maxUnits) text = text.first(maxUnits);
  const qsizetype n = text.size();
  qsizetype run = 0;  // start of the characters not yet handed on
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x20 && c != u'&' && c != u'<' && c != u'>' && c != u'"' &&
        (c < 0xD800 || c > 0xDFFF) && c < 0xFFFE)
      continue;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1].unicode() >= 0xDC00 &&
        text[i + 1].unicode() <= 0xDFFF) {
      ++i;  // a complete pair stays
      continue;
    }
    if (c == u'\t' || c == u'\n') continue;
    put(text.sliced(run, i - run));
    run = i + 1;
    switch (c) {
      case u'&':
        put(QStringView(u"&amp;"));
        break;
      case u'<':
        put(QStringView(u"&lt;"));
        break;
      case u'>':
        put(QStringView(u"&gt;"));
        break;
      case u'"':
        put(QStringView(u"&quot;"));
        break;
      default:
        break;  // dropped
    }
  }
  put(text.sliced(run));
}

}  // namespace

void AppendXmlEscaped(QString& out, QStringView text, qsizetype maxUnits) {
  Escape(text, maxUnits, [&out](QStringView s) { out += s; });
}

TDnXmlWriter::TDnXmlWriter(qsizetype capacity) {
  if (capacity > 0) Grow(capacity);
}

TDnXmlWriter& TDnXmlWriter::Text(QStringView text, qsizetype maxUnits) {
  Escape(text, maxUnits, [this](QStringView s) { Put(s); });
  return *this;
}

void TDnXmlWriter::Grow(qsizetype n) {
  // QString::resize leaves the new units uninitialized; only FSize of them are ever read.
  FBuf.resize(std::max(FSize + n, FBuf.size() * 2));
  FData = reinterpret_cast<char16_t*>(FBuf.data());
}
