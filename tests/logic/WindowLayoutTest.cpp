// SPDX-License-Identifier: MIT
// The main window's remembered layout: what of the kept values the window may use.
#include <gtest/gtest.h>

#include "logic/DnWindowLayout.h"

namespace {

// Builds settings as they would be read back, with only the five window fields set; every other
// field keeps its TAppSettings default.
TAppSettings Kept(int x, int y, int w, int h, bool maximized = false) {
  TAppSettings s;
  s.WinX = x;
  s.WinY = y;
  s.WinWidth = w;
  s.WinHeight = h;
  s.WinMaximized = maximized;
  return s;
}

// Puts size, centred or kept, position and the maximised flag into one string, so a failed case
// shows every field of the placement in its message. Example: "1280x840 centred at 316,103 normal"
// on 1920 x 1080 is a frame of 1288 x 874 placed at (1920 − 1288) / 2 and (1080 − 874) / 2.
std::string Text(const TDnWindowPlacement& p) {
  return QStringLiteral("%1x%2 %3 at %4,%5 %6")
      .arg(p.Size.width())
      .arg(p.Size.height())
      .arg(p.Centered ? QStringLiteral("centred") : QStringLiteral("kept"))
      .arg(p.Pos.x())
      .arg(p.Pos.y())
      .arg(p.Maximized ? QStringLiteral("maximised") : QStringLiteral("normal"))
      .toStdString();
}

// FitWindowOnScreen gives back the content rectangle, not the frame, so this prints width, height
// and the content's top-left corner.
std::string Text(const QRect& r) {
  return QStringLiteral("%1x%2 at %3,%4")
      .arg(r.width())
      .arg(r.height())
      .arg(r.x())
      .arg(r.y())
      .toStdString();
}

// The frame assumed before the window is shown: 4 pixels of border, a title bar of 30; the
// frame's outer size is the content's plus 8 × 34.
TEST(WindowLayoutTest, PlacementFromKeptValues) {
  // Available areas, without panels; the first screen is the primary one.
  const QList<QRect> twoScreens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
  const QList<QRect> laptop{QRect(0, 0, 1366, 768)};
  // The available area starts below a 27-pixel panel, so a centred window starts at y 27 and may
  // be at most 741 − 34 = 707 high.
  const QList<QRect> laptopWithPanel{QRect(0, 27, 1366, 741)};
  const QList<QRect> small{QRect(0, 0, 1024, 768)};
  const QList<QRect> fullHd{QRect(0, 0, 1920, 1080)};
  // The primary screen is listed first even though the laptop lies at negative x, so a window
  // moved onto that screen keeps its negative x.
  const QList<QRect> laptopLeftOfMonitor{QRect(0, 0, 1920, 1080), QRect(-1366, 0, 1366, 768)};
  // Expected holds the Text of the placement. Example for "on the second screen": a frame of 1208
  // x 934 at 2000,100 runs to 3208 and 1034, past 3200 and 1024, so it is moved back to 1992,90.
  const struct {
    const char* Name;
    QList<QRect> Screens;
    TAppSettings Kept;
    const char* Expected;
  } cases[] = {
      // The first start: the default size, as far as the screen holds it, centred.
      {"first start, 1366 x 768", laptop, TAppSettings(), "1280x734 centred at 39,0 normal"},
      {"first start, 1366 x 768 with a panel on top", laptopWithPanel, TAppSettings(),
       "1280x707 centred at 39,27 normal"},
      {"first start, 1024 x 768", small, TAppSettings(), "1016x734 centred at 0,0 normal"},
      {"first start, 1920 x 1080", fullHd, TAppSettings(), "1280x840 centred at 316,103 normal"},
      {"first start, two screens", twoScreens, TAppSettings(), "1280x840 centred at 316,83 normal"},
      // What an earlier version kept on a laptop: the title bar above the screen.
      {"kept above a 1366 x 768 screen", laptop, Kept(43, -36, 1280, 840),
       "1280x734 centred at 39,0 normal"},
      {"kept size larger than the laptop", laptop, Kept(20, 10, 1366, 768),
       "1358x734 kept at 0,0 normal"},
      {"as it was", twoScreens, Kept(100, 50, 1000, 700), "1000x700 kept at 100,50 normal"},
      {"maximised, with its normal size", twoScreens, Kept(10, 20, 900, 600, true),
       "900x600 kept at 10,20 maximised"},
      {"on the second screen, moved inside it", twoScreens, Kept(2000, 100, 1200, 900),
       "1200x900 kept at 1992,90 normal"},
      {"second screen gone",
       {QRect(0, 0, 1920, 1040)},
       Kept(2000, 100, 1200, 900),
       "1200x900 centred at 356,53 normal"},
      {"on a laptop left of the primary screen", laptopLeftOfMonitor, Kept(-1300, 100, 1200, 800),
       "1200x734 kept at -1300,0 normal"},
      {"as large as a screen", twoScreens, Kept(0, 0, 1920, 1040), "1912x1006 kept at 0,0 normal"},
      {"smallest size", twoScreens, Kept(0, 0, 480, 360), "480x360 kept at 0,0 normal"},
      {"negative size", twoScreens, Kept(100, 50, -5, 700), "1280x840 centred at 316,83 normal"},
      {"too narrow", twoScreens, Kept(100, 50, 479, 700), "1280x840 centred at 316,83 normal"},
      {"too low", twoScreens, Kept(100, 50, 700, 359), "1280x840 centred at 316,83 normal"},
      {"larger than any screen", twoScreens, Kept(0, 0, 1921, 1041),
       "1912x1006 kept at 0,0 normal"},
      {"huge", twoScreens, Kept(0, 0, 100000, 100000), "1912x1006 kept at 0,0 normal"},
      {"bad size, still maximised", twoScreens, Kept(0, 0, 0, 0, true),
       "1280x840 centred at 316,83 maximised"},
      {"left of and above every screen", twoScreens, Kept(-3000, -2000, 1000, 700),
       "1000x700 centred at 456,153 normal"},
      {"below every screen", twoScreens, Kept(100, 1100, 1000, 700),
       "1000x700 centred at 456,153 normal"},
      {"right of every screen", twoScreens, Kept(3300, 100, 1000, 700),
       "1000x700 centred at 456,153 normal"},
      {"title bar above the top", twoScreens, Kept(100, -13, 1000, 700),
       "1000x700 centred at 456,153 normal"},
      {"title bar half seen at the top", twoScreens, Kept(100, -12, 1000, 700),
       "1000x700 kept at 100,0 normal"},
      {"title bar 99 pixels seen at the left", twoScreens, Kept(-909, 50, 1000, 700),
       "1000x700 centred at 456,153 normal"},
      {"title bar 100 pixels seen at the left", twoScreens, Kept(-908, 50, 1000, 700),
       "1000x700 kept at 0,50 normal"},
      {"title bar 100 pixels seen at the right", twoScreens, Kept(3100, 50, 1000, 700),
       "1000x700 kept at 2192,50 normal"},
      {"bottom below the screen", twoScreens, Kept(100, 600, 1000, 700),
       "1000x700 kept at 100,306 normal"},
  };
  // Each case starts from fresh settings, so no case depends on the ones before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The frame margins are left at their default, the 4-pixel border and 30-pixel title bar
    // described above.
    EXPECT_EQ(Text(SaneWindowPlacement(c.Kept, c.Screens)), c.Expected);
  }
  // Without any screen nothing kept can be checked.
  EXPECT_EQ(Text(SaneWindowPlacement(Kept(100, 50, 1000, 700), {})),
            "1280x840 centred at 0,0 normal");
  // The frame counts: without one the whole area is the window's.
  EXPECT_EQ(Text(SaneWindowPlacement(TAppSettings(), laptop, QMargins())),
            "1280x768 centred at 43,0 normal");
}

// The frame here is 1 pixel on three sides and 29 on top. A window too high for its screen is
// shortened: 768 − 30 = 738 on the laptop, with its content at y 29. A window on no screen is
// moved back inside the first screen at its right edge: 1920 − 1 − 800 = 1119. With no screens the
// rectangle comes back unchanged.
TEST(WindowLayoutTest, ShownWindowIsBroughtOntoItsScreen) {
  const QList<QRect> laptop{QRect(0, 0, 1366, 768)};
  const QList<QRect> twoScreens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
  const QMargins frame(1, 29, 1, 1);
  const struct {
    const char* Name;
    QList<QRect> Screens;
    QRect Content;
    const char* Expected;
  } cases[] = {
      {"fits", laptop, QRect(100, 100, 800, 600), "800x600 at 100,100"},
      {"title bar above the screen", laptop, QRect(43, -6, 1280, 840), "1280x738 at 43,29"},
      {"left of the screen", laptop, QRect(-50, 100, 800, 600), "800x600 at 1,100"},
      {"beyond the right edge", laptop, QRect(1000, 100, 800, 600), "800x600 at 565,100"},
      {"mostly on the second screen", twoScreens, QRect(1800, 100, 1200, 1000),
       "1200x994 at 1921,29"},
      {"on no screen", twoScreens, QRect(5000, 100, 800, 600), "800x600 at 1119,100"},
      {"no screens", {}, QRect(-50, -60, 800, 600), "800x600 at -50,-60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Text(FitWindowOnScreen(c.Content, frame, c.Screens)), c.Expected);
  }
}

// Storing and then reading back must give an equal placement, with position, size and maximised
// flag all the same. Centered must be false for this, because a frame of 1108 x 684 at 20,30 fits
// the screen and is kept where it is.
TEST(WindowLayoutTest, StoredPlacementComesBackUnchanged) {
  const QList<QRect> screens{QRect(0, 0, 1920, 1040)};
  TDnWindowPlacement p;
  p.Size = QSize(1100, 650);
  p.Pos = QPoint(20, 30);
  p.Centered = false;
  p.Maximized = true;
  TAppSettings s;
  StoreWindowPlacement(p, &s);
  EXPECT_EQ(s.WinX, 20);
  EXPECT_EQ(s.WinY, 30);
  EXPECT_EQ(s.WinWidth, 1100);
  EXPECT_EQ(s.WinHeight, 650);
  EXPECT_TRUE(s.WinMaximized);
  EXPECT_EQ(SaneWindowPlacement(s, screens), p);
}

// A stored height is kept only from 80 up to the splitter's height less 60 (540 of 600, 300 of
// 360); anything else gives 220. 220 is also the result when it does not fit the splitter (150 in
// 100), and when the stored value is the largest int.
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

// Keys are matched without regard to case or surrounding blanks, and come back in column order
// with the columns' own spelling. A width is kept only from 20 to 3000. Entries without a known
// key, without a colon or with a width that is not a number are dropped. A later entry replaces an
// earlier one of the same key even when its width is then dropped.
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

// A stored width outside 20 to 3000 (EAN:0, ME:100000) or no entry at all gives the column's own
// ColumnWidth.
TEST(WindowLayoutTest, ColumnWidthKeptOrTheColumnsOwn) {
  const QString stored = QStringLiteral("ArtNr:133,EAN:0");
  EXPECT_EQ(GridColumnWidth(stored, TDnCol::dcArtNr), 133);
  EXPECT_EQ(GridColumnWidth(stored, TDnCol::dcEAN), int(ColumnWidth(TDnCol::dcEAN)));
  EXPECT_EQ(GridColumnWidth(stored, TDnCol::dcME), int(ColumnWidth(TDnCol::dcME)));
  EXPECT_EQ(GridColumnWidth(QStringLiteral("ME:100000"), TDnCol::dcME),
            int(ColumnWidth(TDnCol::dcME)));

  // WithColumnWidth replaces the value of an existing key in place and keeps the other entries as
  // they are.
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
