// The main program's plain logic: command line, folders, settings groups, frame statistics,
// pane layout and the single-instance lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/settings.h"
#include "shell/core/framestats.h"
#include "shell/core/panelayout.h"
#include "shell/core/shellsettings.h"
#include "shell/core/singleinstance.h"
#include "shell/core/startup.h"

using namespace lmv;

// Each case gives the arguments, the expected flags and the expected file argument. The cases show
// that words which are not options are joined by single spaces into one name ("My", "Show.ttr"
// gives "My Show.ttr"). Unknown options such as "-x" are dropped wherever they appear, and a
// 150-character argument comes back cut to 100 characters.
TEST(CommandLineTest, FlagsAndFileArgument) {
  struct Case {
    std::vector<std::string> args;
    bool csv, embedded;
    std::string file;
  } cases[] = {
      {{}, false, false, ""},
      {{"-embed", "My", "Show.ttr"}, false, true, "My Show.ttr"},
      {{"-csv", "rig.csv"}, true, false, "rig.csv"},
      {{"-x", "a", "-embed", "b"}, false, true, "a b"},  // unknown options ignored anywhere
      {{std::string(150, 'a')}, false, false, std::string(100, 'a')},
  };
  for (const Case& c : cases) {
    // The trace names the expected file, so a failing case can be told apart; the first case
    // traces an empty name.
    SCOPED_TRACE(c.file);
    CommandLine cl = parseCommandLine(c.args);
    EXPECT_EQ(cl.csv, c.csv);
    EXPECT_EQ(cl.embedded, c.embedded);
    EXPECT_EQ(cl.fileArgument, c.file);
  }
}

TEST(FoldersTest, DmxCardFolderBesideAnLmvFolder) {
  // A program folder named LMV is swapped for a DMXCard folder beside it. Any other folder gets
  // DMXCard as a subfolder inside it.
  EXPECT_EQ(dmxCardFolderFor("/opt/Apps/LMV/"), "/opt/Apps/DMXCard/");
  EXPECT_EQ(dmxCardFolderFor("/opt/Apps/Show/"), "/opt/Apps/Show/DMXCard/");
  EXPECT_EQ(dmxCardFolderFor("lmv/"), "lmv/DMXCard/");  // not longer than four characters
  // deriveFolders appends fixed subfolder names and the default file names to the program folder
  // it is given, keeping its trailing slash.
  ShellFolders f = deriveFolders("/opt/lumivor/");
  EXPECT_EQ(f.theatres, "/opt/lumivor/Theatres/");
  EXPECT_EQ(f.extensions, "/opt/lumivor/Extensions/");
  EXPECT_EQ(f.fixtures, "/opt/lumivor/Personalities/");
  EXPECT_EQ(f.defaultTheatreName, "default.ttr");
  EXPECT_EQ(f.autoSaveName, "AutoSave.ttr");
}

// readPositions returns an empty string when there is no error. A negative Left becomes 0, while a
// negative Width or Height falls back to 100; the positive Top passes through unchanged.
TEST(SettingsReadTest, PositionsClampNegatives) {
  MemorySettings store;
  store.writeInt(kPositionsKey, "Left", -20);
  store.writeInt(kPositionsKey, "Top", 7);
  store.writeInt(kPositionsKey, "Width", -5);
  store.writeInt(kPositionsKey, "Height", -1);
  WindowBounds b;
  EXPECT_EQ(readPositions(store, b), "");
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 7);
  EXPECT_EQ(b.width, 100);
  EXPECT_EQ(b.height, 100);
}

// Reading stops at the first wrongly typed value in the preferences group, and readPreferences
// returns a non-empty error. Values read before that point are kept. Values after it keep their
// defaults, as DMXOptions 1 shows by leaving dmxOptions at 4. The separate settings group still
// reads normally.
TEST(SettingsReadTest, WrongTypeEndsOnlyItsGroup) {
  MemorySettings store;
  store.writeString(kPreferencesKey, "DefaultTheatrePath", "/shows");
  store.writeString(kPreferencesKey, "ExtensionPath", "/ext/");
  store.writeString(kPreferencesKey, "AutoLoadDefault", "yes");  // wrong type
  store.writeInt(kPreferencesKey, "DMXOptions", 1);
  store.writeInt(kSettingsKey, "RenderDelay", 40);
  ShellPreferences p;
  p.folders = deriveFolders("/prog/");
  std::string error = readPreferences(store, p);
  EXPECT_NE(error, "");
  EXPECT_EQ(p.folders.theatres, "/shows/");  // a trailing slash is added
  EXPECT_EQ(p.folders.extensions, "/ext/");
  // No fixture path was stored, so this stays as deriveFolders("/prog/") set it.
  EXPECT_EQ(p.folders.fixtures, "/prog/Personalities/");
  EXPECT_EQ(p.autoLoadDefault, 1);
  EXPECT_EQ(p.dmxOptions, 4);  // after the bad value: default kept
  RunSettings run;
  EXPECT_EQ(readRunSettings(store, run), "");
  EXPECT_EQ(run.renderDelay, 40);
}

// Any RenderDelay below one is ignored, and the default of 100 stays.
TEST(SettingsReadTest, RenderDelayBelowOneKeepsDefault) {
  MemorySettings store;
  store.writeInt(kSettingsKey, "RenderDelay", 0);
  RunSettings run;
  readRunSettings(store, run);
  EXPECT_EQ(run.renderDelay, 100);
}

// Stored colour values land as strings in their slot of e.colors (RiserColorGreen is slot 7). A
// stored distance fills only its own slot (DefaultTrussDistanceZ is slot 8); the others stay
// empty. BkColor's last three hex bytes become red, green and blue.
TEST(SettingsReadTest, ColoursDistancesAndBackground) {
  MemorySettings store;
  store.writeInt(kPreferencesKey, "RiserColorGreen", 7);
  store.writeInt(kPreferencesKey, "DefaultTrussDistanceZ", 250);
  store.writeString(kPreferencesKey, "BkColor", "0x02102030");
  PreferenceExtras e;
  EXPECT_EQ(readPreferenceExtras(store, e), "");
  EXPECT_EQ(e.colors[7], "7");
  EXPECT_EQ(e.colors[0], "0");  // untouched defaults: moving mirror 0, 255, 255
  EXPECT_FALSE(e.distances[0].has_value());
  ASSERT_TRUE(e.distances[8].has_value());
  EXPECT_EQ(*e.distances[8], 250);
  EXPECT_EQ(e.backgroundColor, colorNumber(0x10, 0x20, 0x30));
}

// The six colour triples are laid out row by row, so field 4 is c[1][1]. When it fails to parse,
// it takes c[1][0], the value of the field before it.
TEST(SettingsReadTest, ColourFieldThatDoesNotParseTakesItsPredecessor) {
  ColorFields f = defaultColorFields();
  f[4] = "junk";
  int c[6][3];
  colorsFromFields(f, c);
  EXPECT_EQ(c[0][0], 0);
  EXPECT_EQ(c[0][1], 255);
  EXPECT_EQ(c[1][1], 255);  // mh green = mh red
  EXPECT_EQ(c[2][0], 255);
  EXPECT_EQ(c[2][1], 128);
}

// fillPreferencesForm turns the card base into lowercase hex ("d000") and the background into
// decimal channel strings. storePreferences does the reverse: "c800" becomes segment 0xc800, and
// the checkbox becomes 1. It writes BkColor as "0x02" followed by rrggbb, and it hands the
// background colour back through its last argument.
TEST(SettingsWriteTest, PreferencesStoredInTheirOrder) {
  MemorySettings store;
  ShellPreferences p;
  p.folders = deriveFolders("/prog/");
  PreferencesForm form;
  fillPreferencesForm(form, p, colorNumber(1, 2, 3));
  EXPECT_EQ(form.dmxCardBase, "d000");
  EXPECT_EQ(form.bkColorRed, "1");
  EXPECT_EQ(form.bkColorBlue, "3");
  form.dmxCardBase = "c800";
  form.autoCenter = true;
  int background = 0;
  // The 5 passed here is the DMX option set; it reads back as dmxOptions at the end.
  ASSERT_TRUE(storePreferences(store, form, 5, p, background));
  std::vector<std::string> names = store.valueNames(kPreferencesKey);
  // All 29 values are written in a fixed order, and the checked indices pin that order.
  ASSERT_EQ(names.size(), 29u);
  EXPECT_EQ(names[0], "DefaultTheatreFile");
  EXPECT_EQ(names[7], "dmxOptions");
  EXPECT_EQ(names[10], "MMLightColorRed");
  EXPECT_EQ(names[28], "BkColor");
  std::string bk;
  store.readString(kPreferencesKey, "BkColor", bk);
  EXPECT_EQ(bk, "0x02010203");
  EXPECT_EQ(background, colorNumber(1, 2, 3));
  EXPECT_EQ(p.cardBaseSegment, 0xc800);
  EXPECT_EQ(p.autoCenterObject, 1);
  // What was stored reads back the same.
  ShellPreferences again;
  readPreferences(store, again);
  EXPECT_EQ(again.dmxOptions, 5);
  EXPECT_EQ(again.cardBaseSegment, 0xc800);
  EXPECT_EQ(again.folders.theatres, "/prog/Theatres/");
}

// After ten records the ring index wraps back to 0. The mean is integer division: (3 + 4 + ... +
// 12) is 75, and 75 / 10 gives 7.
TEST(FrameStatsTest, RateAndMeanOverTheRing) {
  FrameStats s;
  // Until the ring is full the oldest start is 0: the span is the whole tick count.
  for (int i = 0; i < 9; ++i) s.record(100000 + i * 100, 100000 + i * 100 + 3 + i);
  EXPECT_EQ(s.rate(), 0);
  s.record(100900, 100912);
  EXPECT_EQ(s.rate(), 10);  // ten starts 100 ms apart
  EXPECT_EQ(s.average(), (3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12) / 10);
  EXPECT_EQ(s.index(), 0);
}

TEST(PaneLayoutTest, DesignPanesAroundTheCentreButton) {
  // The palette spans x from 8 to 128. The area starts 8 pixels to its right at 136, and stops 8
  // pixels short of the client width (1016) and of the given bottom (732).
  PixelRect palette{8, 8, 120, 96};
  DrawingArea a = drawingArea(palette, 1024, 768, 740, false, false);
  EXPECT_EQ(a.left, 136);
  EXPECT_EQ(a.right, 1016);
  EXPECT_EQ(a.bottom, 732);
  PixelRect c{500, 300, kCenterButtonWidth, kCenterButtonHeight};
  PaneGeometry g = paneGeometry(a, c);
  // The button is 16 by 22 pixels. Panes keep a gap from it: 2 pixels before its left edge, and 3
  // pixels after its right and bottom edges.
  EXPECT_EQ(g.designPane(0).width, 500 - a.left - 2);
  EXPECT_EQ(g.designPane(1).left, 500 + 16 + 3);
  EXPECT_EQ(g.designPane(1).right(), a.right);
  EXPECT_EQ(g.designPane(2).top, 300 + 22 + 3);
  EXPECT_EQ(g.designPane(3).bottom(), a.bottom);
  // Embedded run mode fills the client area.
  DrawingArea e = drawingArea(palette, 640, 480, 460, true, true);
  EXPECT_EQ(e.left, 0);
  EXPECT_EQ(e.right, 640);
}

// With an inclusive area 881 pixels wide and 725 high, the button starts centred: left is 136 +
// 440 - 8 = 568 and top is 8 + 362 - 11 = 359.
TEST(PaneLayoutTest, CentreButtonRules) {
  DrawingArea a{136, 1016, 8, 732};
  PixelRect b = centerButtonPosInit(a);
  EXPECT_EQ(b.left, 136 + 881 / 2 - 8);
  EXPECT_EQ(b.top, 8 + 725 / 2 - 11);
  PixelRect before = b;
  // clipCenterButtonPosition returns true only when it had to move the button.
  EXPECT_FALSE(clipCenterButtonPosition(b, 3, 3, a));  // inside: nothing moves
  EXPECT_EQ(b.left, before.left);
  // Released 5 pixels from the area's left edge: clamped to area left + 80.
  EXPECT_TRUE(clipCenterButtonPosition(b, a.left + 5 - b.left, 4, a));
  EXPECT_EQ(b.left, a.left + 80);
  // Moving down 2000 pixels clamps the top to 18 pixels above the point where the 22-pixel button
  // would touch the bottom.
  EXPECT_TRUE(clipCenterButtonPosition(b, 0, 2000, a));
  EXPECT_EQ(b.top, a.bottom - 22 - 18);
  PixelRect r{500, 300, 16, 22};
  CenterButtonTracker t;
  // The tracker remembers the old client size. On resize it shifts the button by half the growth:
  // width grows by 100, so left moves 50; height grows by 50, so top moves 25.
  t.remember(1024, 768);
  t.resize(r, 1124, 818, DrawingArea{136, 1116, 8, 782});
  EXPECT_EQ(r.left, 550);
  EXPECT_EQ(r.top, 325);
}

TEST(SingleInstanceTest, SecondHolderIsRefusedUntilTheFirstGoes) {
  // The lock directory is made under a per-process temporary folder and set as XDG_RUNTIME_DIR.
  // This keeps parallel runs apart from each other and from the real program's lock.
  std::string dir = testing::TempDir() + "lmvlock" + std::to_string(getpid());
  const char* old = getenv("XDG_RUNTIME_DIR");
  std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  mkdir(dir.c_str(), 0700);
  {
    SingleInstance first("Korvalis Lumivor");
    EXPECT_TRUE(first.acquired());
    SingleInstance second("Korvalis Lumivor");
    // The second instance is refused while the first still holds the lock in the same scope.
    EXPECT_FALSE(second.acquired());
  }
  {
    // The first two instances have been destroyed by now, so the lock can be taken again.
    SingleInstance third("Korvalis Lumivor");
    EXPECT_TRUE(third.acquired());
  }
  // XDG_RUNTIME_DIR is put back as it was, or removed again if it had not been set.
  if (old)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}
