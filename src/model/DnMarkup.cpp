// SPDX-License-Identifier: MIT
// Markup cleanup of Langtexte: HTML-like tags, written with angle brackets or spelled out as
// "kleiner" and "größer", become line breaks or vanish.
#include "model/DnMarkup.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QStringView>

#include "model/DnRecordFields.h"

namespace {

// The patterns are compiled once for the whole program. A const QRegularExpression may be used
// by several threads at once: it compiles under its own lock, each match gets its own match data,
// and the JIT stack is per thread.
//
// Neither pattern asks for Unicode properties, so "\s" is ASCII white space only (tab, LF, VT,
// FF, CR, blank) and a no-break space after a tag name does not end it. Letter case is still
// ignored for every letter ("GRÖßER" and "Größer" match "größer", "GRÖSSER" does not), since the
// engine always runs in UTF mode.

/// A tag of the list, opening or closing, up to the first ">" or "größer". Group 1 is "/" for a
/// closing tag, group 2 the tag name.
const QRegularExpression& TagPattern() {
  static const QRegularExpression re = [] {
    QRegularExpression r(
        QStringLiteral("(?:<|kleiner)(/?)(table|tbody|thead|tfoot|tr|td|th|br|p|ul|ol|li|b|strong|"
                       "i|em|u|span|div|h[1-6]|sup|sub|font|hr|caption|col|colgroup)"
                       "(?=[\\s/>]|größer)[^<>]*?(?:>|größer)"),
        QRegularExpression::CaseInsensitiveOption);
    r.optimize();
    return r;
  }();
  return re;
}

/// A tag of the list that is opened at the very end of the text and never closed. "$" may also
/// match before a final line break, but the greedy "[^<>]*" swallows line breaks (the LFs that
/// tags produced, a CR left over from the catalog), so a match always runs to the very end of the
/// text and takes them along. A CR right after the tag name counts as white space.
const QRegularExpression& DanglingPattern() {
  static const QRegularExpression re = [] {
    QRegularExpression r(
        QStringLiteral("(?:<|kleiner)/?(?:table|tbody|thead|tfoot|tr|td|th|br|p|ul|ol|li|b|"
                       "strong|i|em|u|span|div|h[1-6]|sup|sub|font|hr|caption|col|colgroup)"
                       "(?=[\\s/]|$)[^<>]*$"),
        QRegularExpression::CaseInsensitiveOption);
    r.optimize();
    return r;
  }();
  return re;
}

/// Runs of three or more blanks or tabs.
const QRegularExpression& BlankRunPattern() {
  static const QRegularExpression re = [] {
    QRegularExpression r(QStringLiteral("[ \\t]{3,}"));
    r.optimize();
    return r;
  }();
  return re;
}

/// The two ways a tag can end, with the same letter-case rules as in TagPattern.
const QRegularExpression& TagEndPattern() {
  static const QRegularExpression re = [] {
    QRegularExpression r(QStringLiteral("(?:>|größer)"), QRegularExpression::CaseInsensitiveOption);
    r.optimize();
    return r;
  }();
  return re;
}

/// Stretches at least this long in which no tag can start are left out of the tag search.
constexpr qsizetype kLongDeadStretch = 64;

/// Calls \a onMatch(match, offset) for every match of TagPattern in \a text, left to right and
/// without overlap, where offset is what turns the match's positions into positions in \a text.
/// Stops early when \a onMatch returns false.
///
/// Searching the whole text at once can take quadratic time: in "mit kleinerem Maß" repeated
/// thousands of times, every "kleinerem" is an "em" tag whose lazy attribute run only gives up at
/// the next "<" or at the end of the text. A match holds no "<" but its first character and
/// always ends with ">" or "größer" (a tag end), so no match can start between the last tag end
/// and the next "<": that stretch is dead. The text is therefore searched in chunks that end at
/// the last tag end before a long dead stretch and start again at the "<" after it, so a failing
/// attempt can run no further than a short dead stretch. A match lies inside its chunk, and
/// wherever the engine looks while finding it, the chunk holds the same characters as the whole
/// text, so the matches are the same.
template <typename F>
void ForEachTag(const QString& text, F&& onMatch) {
  const qsizetype n = text.size();
  QRegularExpressionMatchIterator ends = TagEndPattern().globalMatch(text);
  auto nextEnd = [&ends]() -> qsizetype { return ends.hasNext() ? ends.next().capturedEnd() : -1; };
  qsizetype pendingEnd = nextEnd();  // end of the first tag end not yet passed, -1 for none
  qsizetype lastEnd = 0;             // end of the last tag end passed
  qsizetype chunkStart = 0;
  qsizetype segStart = 0;
  // Segments run from one "<" up to the next; no tag end contains "<", so each lies in one.
  for (;;) {
    qsizetype segEnd = text.indexOf(u'<', segStart + 1);
    if (segEnd < 0) segEnd = n;
    while (pendingEnd >= 0 && pendingEnd <= segEnd) {
      lastEnd = pendingEnd;
      pendingEnd = nextEnd();
    }
    if (segEnd == n || segEnd - lastEnd >= kLongDeadStretch) {
      if (lastEnd > chunkStart) {
        const QStringView chunk = QStringView(text).sliced(chunkStart, lastEnd - chunkStart);
        QRegularExpressionMatchIterator it = TagPattern().globalMatch(chunk);
        while (it.hasNext()) {
          if (!onMatch(it.next(), chunkStart)) return;
        }
      }
      chunkStart = segEnd;
    }
    if (segEnd == n) return;
    segStart = segEnd;
  }
}

/// Gives the text that replaces one tag: block tags break the line, a table row ends its line,
/// a table cell is followed by two blanks, and inline tags vanish.
class THtmlEval {
 public:
  QString Eval(const QRegularExpressionMatch& m) const {
    const bool closing = m.capturedView(1) == u"/";
    QString name = m.captured(2);
    for (QChar& c : name) {
      if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    }
    for (const TRule& rule : kRules) {
      if (name == QStringView(rule.Name)) {
        return QString::fromUtf16(closing ? rule.Close : rule.Open);
      }
    }
    // Only a name with a non-ASCII letter that the engine folds to an ASCII one gets here, such
    // as "ſpan" with a long s; all of those are inline tags, which vanish.
    return QString();
  }

 private:
  struct TRule {
    const char16_t* Name;
    const char16_t* Open;
    const char16_t* Close;
  };
  static constexpr TRule kRules[] = {
      {u"br", u"\n", u"\n"},    {u"p", u"\n", u"\n"},    {u"div", u"\n", u"\n"},
      {u"li", u"\n", u"\n"},    {u"hr", u"\n", u"\n"},   {u"caption", u"\n", u"\n"},
      {u"h1", u"\n", u"\n"},    {u"h2", u"\n", u"\n"},   {u"h3", u"\n", u"\n"},
      {u"h4", u"\n", u"\n"},    {u"h5", u"\n", u"\n"},   {u"h6", u"\n", u"\n"},
      {u"table", u"\n", u"\n"}, {u"ul", u"\n", u"\n"},   {u"ol", u"\n", u"\n"},
      {u"tr", u"", u"\n"},      {u"td", u"", u"  "},     {u"th", u"", u"  "},
      {u"tbody", u"", u""},     {u"thead", u"", u""},    {u"tfoot", u"", u""},
      {u"b", u"", u""},         {u"strong", u"", u""},   {u"i", u"", u""},
      {u"em", u"", u""},        {u"u", u"", u""},        {u"span", u"", u""},
      {u"sup", u"", u""},       {u"sub", u"", u""},      {u"font", u"", u""},
      {u"col", u"", u""},       {u"colgroup", u"", u""},
  };
};

}  // namespace

bool HasMarkup(const QString& text) {
  // Cheap test first: nearly all Langtexte have neither.
  static const QStringMatcher kKleiner(u"kleiner");
  if (!text.contains(u'<') && kKleiner.indexIn(text) < 0) return false;
  bool found = false;
  ForEachTag(text, [&found](const QRegularExpressionMatch&, qsizetype) {
    found = true;
    return false;
  });
  return found;
}

QString CleanMarkup(const QString& text) {
  // The delivered line structure is given up: only the tags decide where lines break.
  QString s = text;
  s.replace(u'\n', u' ');

  {
    const THtmlEval eval;
    QString out;
    out.reserve(s.size());
    qsizetype copied = 0;
    ForEachTag(s, [&](const QRegularExpressionMatch& m, qsizetype offset) {
      const qsizetype start = offset + m.capturedStart();
      out += QStringView(s).sliced(copied, start - copied);
      out += eval.Eval(m);
      copied = offset + m.capturedEnd();
      return true;
    });
    out += QStringView(s).sliced(copied);
    s = std::move(out);
  }

  {
    // A dangling tag runs to the end of the text without "<" or ">" after its start, so it
    // starts at or after the last of them; searching only from there keeps a text full of
    // "kleinerem" linear.
    qsizetype from = s.size();
    while (from > 0 && s[from - 1] != u'<' && s[from - 1] != u'>') --from;
    if (from > 0) --from;
    const QRegularExpressionMatch m = DanglingPattern().match(QStringView(s).sliced(from));
    if (m.hasMatch()) {
      const qsizetype start = from + m.capturedStart();
      const qsizetype length = m.capturedLength();
      s.remove(start, length);
    }
  }

  s.replace(QLatin1StringView("&nbsp;"), QLatin1StringView(" "), Qt::CaseInsensitive);
  s.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"), Qt::CaseInsensitive);

  // One empty piece between two lines is only the end of a block; two or more give one blank
  // line.
  QString result;
  const QStringList pieces = s.split(u'\n');
  for (QString piece : pieces) {
    piece.replace(BlankRunPattern(), QStringLiteral("  "));
    const QStringView line = TrimView(piece);
    if (!line.isEmpty()) {
      if (!result.isEmpty() && !result.endsWith(u'\n')) result += u'\n';
      result += line;
    } else if (!result.isEmpty() && !result.endsWith(QLatin1StringView("\n\n"))) {
      result += u'\n';
    }
  }
  result.truncate(TrimRightView(result).size());
  return result;
}
