// SPDX-License-Identifier: MIT
// Texts of the window's commands that need no widget: proposed export name and read log.
#include <gtest/gtest.h>

#include "logic/DnBrowse.h"

namespace {

TEST(CommandsTest, ProposedExportName) {
  struct {
    const char* Lieferant;
    const char* Datum;
    TExportFormat Fmt;
    const char* Expected;
  } cases[] = {
      {"Muster GmbH", "31.01.2024", TExportFormat::efXlsx, "Muster GmbH 31-01-2024.xlsx"},
      // Each of the nine characters becomes one blank; runs are not collapsed.
      {"A\\B/C:D*E?F\"G<H>I|J", "", TExportFormat::efCsv, "A B C D E F G H I J .csv"},
      {"Firma: Nord", "2024", TExportFormat::efCsv, "Firma  Nord 2024.csv"},
      {"", "", TExportFormat::efCsv, "Datanorm .csv"},
      {"  ***  ", "01.02.2025", TExportFormat::efXlsx, "Datanorm 01-02-2025.xlsx"},
      // Cut to 50 characters first, then trimmed.
      {"12345678901234567890123456789012345678901234567 9X", "", TExportFormat::efCsv,
       "12345678901234567890123456789012345678901234567 9X .csv"},
      {"1234567890123456789012345678901234567890123456789 Rest", "", TExportFormat::efCsv,
       "1234567890123456789012345678901234567890123456789 .csv"},
      {"Gro\xC3\x9Fhandel", "15.01.2025", TExportFormat::efXlsx, "Gro\xC3\x9Fhandel 15-01-2025.xlsx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lieferant);
    EXPECT_EQ(ProposedExportName(QString::fromUtf8(c.Lieferant), QString::fromUtf8(c.Datum), c.Fmt),
              QString::fromUtf8(c.Expected));
  }
}

TEST(CommandsTest, ReadLogText) {
  EXPECT_EQ(ReadLogText({QStringLiteral("a"), QStringLiteral("b")}, QString()),
            QStringLiteral("a\r\nb\r\n"));
  EXPECT_EQ(ReadLogText({QStringLiteral("a")}, QStringLiteral("Kopf \u00B7 Text")),
            QStringLiteral("Vorlauf: Kopf \u00B7 Text\r\n\r\na\r\n"));
  // 4000 characters are shown whole; one more is cut with an ellipsis on its own line.
  const QString line(3998, u'x');
  EXPECT_EQ(ReadLogText({line}, QString()).size(), 4000);
  const QStringList longer{QString(3999, u'y')};
  EXPECT_EQ(ReadLogText(longer, QString()),
            QString(3999, u'y') + QStringLiteral("\r") + QStringLiteral("\r\n\u2026"));
  QStringList many;
  for (int i = 0; i < 500; ++i) many << QStringLiteral("Zeile %1").arg(i, 3, 10, QLatin1Char('0'));
  const QString text = ReadLogText(many, QStringLiteral("Info"));
  EXPECT_EQ(text.size(), 4003);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Vorlauf: Info\r\n\r\nZeile 000\r\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\u2026")));
}

}  // namespace
