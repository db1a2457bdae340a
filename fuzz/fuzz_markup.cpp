// SPDX-License-Identifier: MIT
// Feeds one input as text: to the markup cleanup directly, and as the long text of an article
// (one text record per line) through the long-text assembly with its placeholders and markup.
#include <QString>
#include <QStringList>

#include "model/DnCatalog.h"
#include "model/DnMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  if (HasMarkup(text)) {
    const QString clean = CleanMarkup(text);
    if (clean.size() > text.size() * 4 + 16) __builtin_trap();  // cleaning never inflates much
  }

  TDnCatalog cat;
  TDnSourceInfo src;
  cat.ParseRecord(TDnFormat::dfDN5, u"A;N;1;Kurz;Text;Stk;1;0;100;;;;;;;;;;;;;;;TXT", src);
  const QStringList lines = text.split(u'\n');
  int no = 0;
  for (const QString& line : lines) {
    if (++no > 400) break;
    QString field = line;
    field.replace(u';', u',');  // one field per line: the text keeps its other characters
    cat.ParseRecord(TDnFormat::dfDN5,
                    QStringLiteral("T;N;TXT;;%1;%2").arg(QString::number(no), field), src);
  }
  if (cat.Articles.isEmpty()) __builtin_trap();
  const TDnArticle& a = cat.Articles[0];
  const QString lang = cat.Langtext(a);
  if (cat.Langtext(a) != lang) __builtin_trap();  // the cached text is the text
  cat.Gesamttext(a);
  return 0;
}
