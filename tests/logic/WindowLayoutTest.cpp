// SPDX-License-Identifier: MIT
// The main window's remembered layout: what of the kept values the window may use.
#include <gtest/gtest.h>

#include "logic/DnWindowLayout.h"

namespace {

TAppSettings Kept(int x, int y, int w, int h, bool maximized = false) {
  TAppSettings s;
  s.WinX = x;
  s.WinY = y;
  s.WinWidth = w;
  s.WinHeight = h;
  s.WinMaximized = maximized;
  return s;
}

std::string Text(const TDnWindowPlacement& p) {
  return QStringLiteral("%1x%2 %3 %4")
      .arg(p.Size.width())
      .arg(p.Size.height())
      .arg(p.Centered ? QStringLiteral("centred")
                      : QStringLiteral("at %1,%2").arg(p.Pos.x()).arg(p.Pos.y()))
      .arg(p.Maximized ? QStringLiteral("maximised") : QStringLiteral("normal"))
      .toStdString();
}

TEST(WindowLayoutTest, PlacementFromKeptValues) {
  // Two screens side by side, the second one smaller (available areas, without task bars).
  const QList<QRect> screens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
  const struct {
    const char* Name;
    TAppSettings Kept;
    const char* Expected;
  } cases[] = {
      {"nothing kept yet", TAppSettings(), "1280x840 centred normal"},
      {"as it was", Kept(100, 50, 1000, 700), "1000x700 at 100,50 normal"},
      {"maximised, with its normal size", Kept(10, 20, 900, 600, true),
       "900x600 at 10,20 maximised"},
      {"on the second screen", Kept(2000, 100, 1200, 900), "1200x900 at 2000,100 normal"},
      {"as large as a screen", Kept(0, 0, 1920, 1040), "1920x1040 at 0,0 normal"},
      {"smallest size", Kept(0, 0, 480, 360), "480x360 at 0,0 normal"},
      {"negative size", Kept(100, 50, -5, 700), "1280x840 centred normal"},
      {"too narrow", Kept(100, 50, 479, 700), "1280x840 centred normal"},
      {"too low", Kept(100, 50, 700, 359), "1280x840 centred normal"},
      {"larger than any screen", Kept(0, 0, 1921, 1041), "1280x840 centred normal"},
      {"huge", Kept(0, 0, 100000, 100000), "1280x840 centred normal"},
      {"bad size, still maximised", Kept(0, 0, 0, 0, true), "1280x840 centred maximised"},
      {"screen gone", Kept(-3000, -2000, 1000, 700), "1000x700 centred normal"},
      {"below every screen", Kept(100, 1100, 1000, 700), "1000x700 centred normal"},
      {"title bar above the top", Kept(100, -13, 1000, 700), "1000x700 centred normal"},
      {"title bar half seen at the top", Kept(100, -12, 1000, 700), "1000x700 at 100,-12 normal"},
      {"title bar 99 pixels seen at the left", Kept(-901, 50, 1000, 700),
       "1000x700 centred normal"},
      {"title bar 100 pixels seen at the left", Kept(-900, 50, 1000, 700),
       "1000x700 at -900,50 normal"},
      {"title bar 100 pixels seen at the right", Kept(3100, 50, 1000, 700),
       "1000x700 at 3100,50 normal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Text(SaneWindowPlacement(c.Kept, screens)), c.Expected);
  }
  // Without any screen nothing kept can be checked.
  EXPECT_EQ(Text(SaneWindowPlacement(Kept(100, 50, 1000, 700), {})), "1280x840 centred normal");
}

TEST(WindowLayoutTest, StoredPlacementComesBackUnchanged) {
  const QList<QRect> screens{QRect(0, 0, 1920, 1040)};
  TDnWindowPlacement p;
  p.Size = QSize(1100, 650);
  p.Pos = QPoint(-20, 30);
  p.Centered = false;
  p.Maximized = true;
  TAppSettings s;
  StoreWindowPlacement(p, &s);
  EXPECT_EQ(s.WinX, -20);
  EXPECT_EQ(s.WinY, 30);
  EXPECT_EQ(s.WinWidth, 1100);
  EXPECT_EQ(s.WinHeight, 650);
  EXPECT_TRUE(s.WinMaximized);
  EXPECT_EQ(SaneWindowPlacement(s, screens), p);
}

TEST(WindowLayoutTest, DetailHeightInsideTheSplitter) {
  const struct {
    int Stored;
    int Splitter;
    int Expected;
  } cases[] = {
      {0, 600, 220},   {150, 600, 150}, {80, 600, 80},          {79, 600, 220},
      {540, 600, 540}, {541, 600, 220}, {-150, 600, 220},       {5000, 600, 220},
      {150, 100, 220}, {300, 360, 300}, {2147483647, 600, 220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Stored << " in " << c.Splitter);
    EXPECT_EQ(SaneDetailHeight(c.Stored, c.Splitter), c.Expected);
  }
}

TEST(WindowLayoutTest, ColumnWidthsKeepOnlySaneEntries) {
  const struct {
    const char* Stored;
    const char* Sane;
  } cases[] = {
      {"", ""},
      {"ArtNr:120,EAN:140", "ArtNr:120,EAN:140"},
      // Column order, keys as the columns spell them.
      {"ean:140, artnr : 120 ", "ArtNr:120,EAN:140"},
      {"ArtNr:0,EAN:100000,ME:20,PE:3000,Listenpreis:19,Nettopreis:3001", "ME:20,PE:3000"},
      {"Unsinn:80,ArtNr:abc,EAN,:50,EAN:-5,,ME:70", "ME:70"},
      // The last width of a key counts, even when it is not sane.
      {"ArtNr:120,ArtNr:130", "ArtNr:130"},
      {"ArtNr:120,ArtNr:0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    EXPECT_EQ(SaneColumnWidths(QString::fromUtf8(c.Stored)), QString::fromUtf8(c.Sane));
  }
}

TEST(WindowLayoutTest, ColumnWidthKeptOrTheColumnsOwn) {
  const QString stored = QStringLiteral("ArtNr:133,EAN:0");
  EXPECT_EQ(GridColumnWidth(stored, TDnCol::dcArtNr), 133);
  EXPECT_EQ(GridColumnWidth(stored, TDnCol::dcEAN), int(ColumnWidth(TDnCol::dcEAN)));
  EXPECT_EQ(GridColumnWidth(stored, TDnCol::dcME), int(ColumnWidth(TDnCol::dcME)));
  EXPECT_EQ(GridColumnWidth(QStringLiteral("ME:100000"), TDnCol::dcME),
            int(ColumnWidth(TDnCol::dcME)));

  QString w = WithColumnWidth(stored, TDnCol::dcEAN, 90);
  EXPECT_EQ(w, QStringLiteral("ArtNr:133,EAN:90"));
  w = WithColumnWidth(w, TDnCol::dcArtNr, 75);
  EXPECT_EQ(w, QStringLiteral("ArtNr:75,EAN:90"));
  // A width the table cannot keep gives the column its own width back.
  w = WithColumnWidth(w, TDnCol::dcArtNr, 5);
  EXPECT_EQ(w, QStringLiteral("EAN:90"));
  EXPECT_EQ(GridColumnWidth(w, TDnCol::dcArtNr), int(ColumnWidth(TDnCol::dcArtNr)));
}

}  // namespace
