/*
 * Tests Theatre as a whole: its defaults, DMX buffer growth, and loading text and saving it back
 * unchanged. Also covered are header version parsing and warnings, section order, legacy syntax,
 * and malformed input. Numbers out of range are clamped on save so every saved file reloads, and
 * undo steps are coalesced. Loading goes through a StringLoad over in-memory text, and saving goes
 * to a temporary folder.
 */
#include "model/theatre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "model/color.h"
#include "model/content.h"
#include "model/coordinates.h"
#include "model/globals.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/walls.h"
#include "testutil.h"
#include "values/value.h"

using namespace lmv;

namespace {

// The file begins with a header, a theatre name and a Globals section. valueSection appends its
// four values.
const char* kExample = R"(Header
 softwareVersion
  7.20
 fileFormat
  0.0
Theatre
 name
  "Demo"
 globals
  Globals
)";

// Builds a Value in the exact layout the writer produces, indented under Globals, so a
// loaded-then-saved copy can be compared byte for byte.
std::string valueSection(const char* key, const char* number) {
  return std::string("   ") + key + "\n    Value\n     valueBuffer\n      " + number +
         "\n     dmxEnabled\n      0\n     dmxSpec 0\n      DmxSpec\n       mode\n        0\n"
         "       channels\n        0 1 2 3\n       mbimdd\n"
         "        -1 1 0 1000000.000000 0 0\n";
}

std::string exampleFile() {
  return std::string(kExample) + valueSection("smoke", "100.000000") +
         valueSection("wire", "0.000000") + valueSection("spot", "1.000000") +
         valueSection("cone", "1.000000");
}

// True only when the reader consumed all the text without an error state.
bool loadText(Theatre& t, const std::string& text) {
  test::StringLoad s(text);
  t.load(s.load);
  return s.load.state == ReadEnd;
}

TEST(Theatre, NewTheatreDefaults) {
  Theatre t;
  EXPECT_EQ(t.dmxBuffer.size(), 4096);
  EXPECT_EQ(t.globals->smokeLevel(), 100);
  EXPECT_EQ(t.globals->spots(), 1);
  EXPECT_EQ(t.globals->cones(), 1);
  int size[3];
  t.walls->getSize(size);
  EXPECT_EQ(size[0], 1000);
  EXPECT_EQ(size[1], 200);
  EXPECT_EQ(size[2], 500);
  EXPECT_EQ(t.walls->getGridFrequency(), 25);
  EXPECT_EQ(t.modificationCount, 0);
  EXPECT_NEAR(t.sines[3], 1.0, 1e-12);
  EXPECT_NEAR(t.cosines2[4], -0.5, 1e-12);
}

// Growing keeps the old bytes and zeroes the new ones. The value list's DMX view must follow to
// the new storage and size.
TEST(Theatre, DmxBufferGrowsKeepingBytes) {
  Theatre t;
  t.dmxBuffer.set(4095, 7);
  t.resizeDmxBuffer(8192);
  EXPECT_EQ(t.dmxBuffer[4095], 7);
  EXPECT_EQ(t.dmxBuffer[4096], 0);
  EXPECT_EQ(t.dmxBuffer[8191], 0);
  EXPECT_EQ(t.valueList.dmxView().size, 8192);
  EXPECT_EQ(t.valueList.dmxView().data, t.dmxBuffer.data());
}

TEST(Theatre, ExampleFileLoadsAndWritesBackByteForByte) {
  test::TempDir dir;
  Theatre t;
  ASSERT_TRUE(loadText(t, exampleFile()));
  EXPECT_EQ(t.name, "Demo");
  EXPECT_EQ(t.fileVersion, 7020);
  ASSERT_TRUE(t.save(dir.file("out.ttr")));
  std::string saved = test::readFile(dir.file("out.ttr"));
  // The saved file reproduces the example exactly, then continues with the walls section, which
  // the example did not contain.
  EXPECT_TRUE(test::sameText(exampleFile(), saved.substr(0, exampleFile().size())));
  EXPECT_EQ(saved.substr(exampleFile().size(), 8), " walls\n ");
  // Neither loading nor saving counts as a modification.
  EXPECT_EQ(t.modificationCount, 0);
}

// A version "a.b" becomes a*1000+b, so "7.3" gives 7003 and "7.21" gives 7021. A warning is logged
// only above 7.20. The major part is clamped to 2147483 before multiplying, so 7000000.0 gives
// 2147483000, and the negative case gives -2147483000 plus the minor 5.
TEST(Theatre, HeaderVersionCheck) {
  struct Case {
    const char* version;
    int number;
    bool warns;
  } cases[] = {{"7.21", 7021, true},
               {"7.20", 7020, false},
               {"7.3", 7003, false},
               {"7.2", 7002, false},
               {"8.0", 8000, true},
               {"7000000.0", 2147483000, true},  // held within int, not overflowed
               {"-99999999999.5", -2147483000 + 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    test::LogCapture log;
    Theatre t;
    std::string file = std::string("Header\n softwareVersion\n  ") + c.version +
                       "\n fileFormat\n  0.0\nTheatre\n name\n  \"X\"\n";
    EXPECT_TRUE(loadText(t, file));
    EXPECT_EQ(t.fileVersion, c.number);
    EXPECT_EQ(t.fileVersionText, c.version);
    std::string message =
        std::string("Theatre may be incompatable with Lumivor - theatre version = ") + c.version +
        "; lumivor version = 7.20";
    EXPECT_EQ(log.contains(message), c.warns);
  }
}

TEST(Theatre, SectionOrderAndRepeats) {
  Theatre t;
  // Header after Theatre is read; a second Theatre section wins; a quoted name of two words
  // comes back whole; an unknown key ends the theatre section.
  ASSERT_TRUE(loadText(t,
                       "Theatre\n name\n  \"First\"\nHeader\n softwareVersion\n  7.1\n"
                       "Theatre\n name\n  \"Two words\"\n bogus\n name\n  \"Lost\"\n"));
  EXPECT_EQ(t.name, "Two words");
  // "7.1" reads as 7001, taken from the header that came between the two Theatre sections.
  EXPECT_EQ(t.fileVersion, 7001);
  EXPECT_EQ(t.modificationCount, 0);
}

// Only a 5.0 file with face 1 sets the right back colour's intensity to 7. The 3.5 file and
// out-of-range faces 9 and -1 leave the default 255, yet the colour section is still read past.
// The second DMX entry has no desc and still loads.
TEST(Theatre, WallColoursDependOnVersionAndLegacyDmxList) {
  auto file = [](const char* version, int face) {
    // Decided by the first character of the version alone.
    bool old = version[0] < '5';
    // Files before 5.0 write values in the old syntax.
    auto value = [old](int number, const char* indent) {
      std::string i = indent;
      if (old)
        return i + "Value\n" + i + " value\n" + i + "  " + std::to_string(number) + "\n" + i +
               " structure\n" + i + "  0 1 1 1 0 0 0 1.0 0\n";
      return i + "Value\n" + i + " valueBuffer\n" + i + "  " + std::to_string(number) + ".0\n";
    };
    return std::string("Header\n softwareVersion\n  ") + version +
           "\nTheatre\n name\n  \"W\"\n dmxList\n  DMXList\n   dmxEntry\n    DMXEntry\n"
           "     desc\n      \"a\"\n     startChan\n      1\n     endChan\n      12\n"
           "   dmxEntry\n    DMXEntry\n     startChan\n      13\n     endChan\n      24\n"
           " walls\n  Walls\n   backColor " +
           std::to_string(face) + "\n    Color\n     intensity\n" + value(7, "      ") +
           "   gridFrequency\n" + value(30, "    ");
  };
  struct Case {
    const char* version;
    int face;
    double rightIntensity;
  } cases[] = {{"3.5", 1, 255}, {"5.0", 1, 7}, {"5.0", 9, 255}, {"5.0", -1, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " face " + std::to_string(c.face));
    Theatre t;
    EXPECT_TRUE(loadText(t, file(c.version, c.face)));
    EXPECT_EQ(t.walls->backColor[1]->intensity->currentValue(), c.rightIntensity);
    EXPECT_EQ(t.walls->getGridFrequency(), 30);  // the colour section was consumed
    ASSERT_EQ(t.dmxList.size(), 2u);
    EXPECT_EQ(t.dmxList[1].startChan, 13);
    EXPECT_EQ(t.dmxList[1].endChan, 24);
  }
}

// A missing token or a range line short of its numbers is an error. Input that merely ends early,
// an unmatched quote, or junk bytes end the read normally.
TEST(Theatre, TruncatedAndMalformedFiles) {
  struct Case {
    const char* name;
    std::string text;
    int state;
  } cases[] = {
      {"value line missing its token", "Theatre\n name\n\n", ReadError},
      {"cut inside a value section",
       "Theatre\n globals\n  Globals\n   smoke\n    Value\n"
       "     valueBuffer\n",
       ReadEnd},
      {"stray quote", "Theatre\n name\n  \"\n", ReadEnd},
      {"range line short of tokens",
       "Theatre\n globals\n  Globals\n   smoke\n    Value\n     dmxSpec 0\n      DmxSpec\n"
       "       range 0\n        0 255\n",
       ReadError},
      {"binary junk", std::string("\x01\x02\xff\n\0\0\0\n", 8) + std::string(300, '\x7f'), ReadEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Theatre t;
    test::StringLoad s(c.text);
    t.load(s.load);
    EXPECT_EQ(s.load.state, c.state);
  }
}

// Returns a marker string instead of file text when the save reports failure.
std::string saveText(Theatre& t) {
  test::TempDir dir;
  if (!t.save(dir.file("t.ttr"))) return "<save failed>";
  return test::readFile(dir.file("t.ttr"));
}

// A theatre with a riser at (123.25, 40, 300) in a group of 60 further risers.
std::string riserFile() {
  Theatre t;
  ObjectList& list = *t.content->objectList;
  Riser* r = list.newRiser();
  r->setWorldPosition(Vec3{123.25, 40, 300});
  Group* g = list.newGroup();
  for (int i = 0; i < 60; ++i) g->addMember(list.newRiser());
  return saveText(t);
}

// Replaces only the first occurrence and leaves the text unchanged when it is absent.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Every file that loads is saved into one that loads again with the same content, and whose
// second save is the same text: no line is longer than the reader takes.
TEST(Theatre, EverySavedLineReadsBack) {
  const std::string risers = riserFile();
  ASSERT_NE(risers.find("123.250000"), std::string::npos);
  struct Case {
    const char* name;
    std::string text;
    const char* warning;
  } cases[] = {
      {"huge smoke", replaced(exampleFile(), "100.000000", "1e300"), "Number 1e300"},
      {"infinite smoke", replaced(exampleFile(), "100.000000", "-inf"), "Number -inf"},
      {"smoke not a number", replaced(exampleFile(), "100.000000", "nan"), "Number nan"},
      {"huge range scale",
       replaced(exampleFile(), "        -1 1 0 1000000.000000 0 0\n",
                "        -1 1 0 1e200 0 0\n       range 0\n"
                "-2147483648 -2147483648 -1e300 1e300 -2147483648 -2147483648 -2147483648\n"),
       "Number 1e300"},
      {"riser far away", replaced(risers, "123.250000", "-1e308"), "Number -1e308"},
      {"long name at no depth",
       replaced(exampleFile(), "  \"Demo\"", "\"" + std::string(94, 'n') + " x\""), nullptr},
      {"large group", risers, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    Theatre first;
    ASSERT_TRUE(loadText(first, c.text));
    if (c.warning) {
      EXPECT_TRUE(log.contains(c.warning));
    }
    const std::string saved = saveText(first);
    size_t longest = 0;
    // Measures each line without its newline to find the longest.
    for (size_t at = 0, end; at < saved.size(); at = end + 1) {
      end = saved.find('\n', at);
      longest = std::max(longest, end - at);
    }
    // 97 characters is the longest line the saved text may hold.
    EXPECT_LE(longest, 97u);
    Theatre second;
    ASSERT_TRUE(loadText(second, saved));
    EXPECT_EQ(second.name, first.name);
    ObjectList& a = *first.content->objectList;
    ObjectList& b = *second.content->objectList;
    ASSERT_EQ(b.count(), a.count());
    for (int i = 0; i < a.count(); ++i) {
      EXPECT_EQ(b.at(i)->worldPosition().x, a.at(i)->worldPosition().x);
      if (const Group* g = a.at(i)->asGroup()) {
        EXPECT_EQ(b.at(i)->asGroup()->members().size(), g->members().size());
      }
    }
    // A second save must be identical, so the clamped values are stable.
    EXPECT_TRUE(test::sameText(saved, saveText(second)));
  }
}

TEST(Theatre, WallAndFaceColoursAndGridAreSaved) {
  Theatre t;
  EXPECT_EQ(saveText(t).find("gridFrequency"), std::string::npos);  // defaults stay unwritten
  t.walls->setGridFrequency(40);
  t.walls->backColor[1]->setRgb(10, 20, 30);
  t.walls->gridColor[2]->setRgb(200, 0, 0);
  Riser* r = t.content->objectList->newRiser();
  int faces[6][3] = {};
  faces[3][0] = 77;
  r->setFaceColors(faces);
  const std::string saved = saveText(t);

  Theatre back;
  ASSERT_TRUE(loadText(back, saved));
  EXPECT_EQ(back.walls->getGridFrequency(), 40);
  int rgb[3];
  back.walls->backColor[1]->effectiveRgb(rgb);
  EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{10, 20, 30}));
  // The back colour that was never set reads back with red 100.
  back.walls->backColor[0]->effectiveRgb(rgb);
  EXPECT_EQ(rgb[0], 100);
  back.walls->gridColor[2]->effectiveRgb(rgb);
  EXPECT_EQ(rgb[0], 200);
  ASSERT_EQ(back.content->objectList->count(), 1);
  int read[6][3];
  back.content->objectList->at(0)->asRiser()->getFaceColors(read);
  EXPECT_EQ(read[3][0], 77);
  EXPECT_TRUE(test::sameText(saved, saveText(back)));
}

TEST(Theatre, NamesWithBlanksReadBackWhole) {
  Theatre t;
  t.name = " My  Theatre ";
  const std::string saved = saveText(t);
  Theatre back;
  ASSERT_TRUE(loadText(back, saved));
  EXPECT_EQ(back.name, " My  Theatre ");
  // A quote inside a name (read from a word that did not start with one) comes back too.
  for (const char* name : {"M\"y Theatre", "a\"", "\"x"}) {
    SCOPED_TRACE(name);
    t.name = name;
    Theatre again;
    ASSERT_TRUE(loadText(again, saveText(t)));
    EXPECT_EQ(again.name, name);
  }

  // A name longer than a line can carry is cut, with a warning, rather than lost.
  test::LogCapture log;
  t.name = std::string(120, 'a');
  Theatre cut;
  ASSERT_TRUE(loadText(cut, saveText(t)));
  // The 120-character name returns cut to 95 characters.
  EXPECT_EQ(cut.name, std::string(95, 'a'));
  EXPECT_TRUE(log.contains("is too long"));
}

// Numbers reach the model by other ways than the reader (DMX decoding, imports, dialogs,
// fixture definitions); none of them may make the theatre unsaveable.
TEST(Theatre, NoNumberTheModelHoldsKeepsItFromBeingSaved) {
  struct Case {
    const char* name;
    std::function<void(Value&)> set;
    const char* written;  // a line of the file
  } cases[] = {
      {"huge value set", [](Value& v) { v.setValue(1e308); }, "  100000000.000000\n"},
      {"huge negative base", [](Value& v) { v.setValue(-1e300, true); }, "  -100000000.000000\n"},
      {"not a number set", [](Value& v) { v.setValue(std::nan("")); }, "  0.000000\n"},
      {"huge value decoded", [](Value& v) { v.value = 1e300; }, "  100000000.000000\n"},
      {"huge range", [](Value& v) { v.positionSpec()->addRange(0, 255, 1e300, -1e300); },
       "0 255 100000000.000000 -100000000.000000 -1 -32768 32767\n"},
      {"huge rate", [](Value& v) { v.positionSpec()->maxRate = -1e300; }, " -100000000.000000 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Theatre t;
    Riser* r = t.content->objectList->newRiser();
    // Each case damages the first component of a riser's position.
    c.set(*r->posn->v[0]);
    test::LogCapture log;
    const std::string saved = saveText(t);
    // On failure, prints the logged problems to show why the save failed.
    ASSERT_NE(saved, "<save failed>") << testing::PrintToString(log.problems());
    EXPECT_NE(saved.find(c.written), std::string::npos) << saved;
    Theatre back;
    ASSERT_TRUE(loadText(back, saved));
    EXPECT_TRUE(test::sameText(saved, saveText(back)));
  }
}

TEST(Theatre, SaveToUnwritablePathFailsCleanly) {
  Theatre t;
  test::LogCapture log;
  // The path cannot be created, so save returns false. The capture keeps its messages out of the
  // test output.
  EXPECT_FALSE(t.save("/proc/none/show.ttr"));
}

// undoStep and redoStep return a code for the step they acted on: 'A'*256 for a creation step,
// 'v'*256+'v' for a value change, and 0 when there is nothing left to undo or redo.
TEST(Theatre, UndoCoalescesValueRunsAndReportsCodes) {
  Theatre t;
  Value* v = t.globals->smoke;
  t.undo->beginStep();
  for (int i = 1; i <= 5; ++i) v->setValue(100 - i);  // one drag: one change action
  EXPECT_EQ(t.undo->actionCount(), 1);
  t.undo->beginStep();
  Value* added = t.valueList.newValue();
  added->setValue(3);  // changes right after creation join the step
  // Undoing the creation step also unlinks the new value from the value list.
  EXPECT_EQ(t.undo->undoStep(), 'A' * 256);
  EXPECT_FALSE(added->links.linked);
  EXPECT_EQ(t.undo->undoStep(), 'v' * 256 + 'v');
  // Undoing the coalesced change restores the value held before the drag.
  EXPECT_EQ(v->currentValue(), 100);
  EXPECT_EQ(t.undo->undoStep(), 0);
  EXPECT_EQ(t.undo->redoStep(), 'v' * 256 + 'v');
  EXPECT_EQ(v->currentValue(), 95);
  // A new action after an undo drops the undone ones.
  t.undo->beginStep();
  t.globals->setSmoke(50);
  // Redo has nothing left, and the new change still counts as a modification.
  EXPECT_EQ(t.undo->redoStep(), 0);
  EXPECT_GT(t.modificationCount, 0);
}

}  // namespace
