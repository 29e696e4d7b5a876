/*
 * Checks the levels parser. Each line holds a channel counted from 1 and a value; comment and
 * blank lines are skipped. The first bad line is reported by number and in the message, and a
 * folder is refused as a file.
 */
#include "dmx/levels.h"

#include <gtest/gtest.h>

#include "testutil.h"

using namespace lmv;

namespace {

TEST(Levels, ParsesChannelsAcrossUniversesAndNamesBadLines) {
  LevelsResult ok = parseLevels("# comment\n\n1 255\r\n513 7\n  12   0  \n");
  ASSERT_TRUE(ok.ok) << ok.error;
  ASSERT_EQ(ok.levels.size(), 3u);
  EXPECT_EQ(ok.levels[0].channel, 0);
  EXPECT_EQ(ok.levels[0].value, 255);
  EXPECT_EQ(ok.levels[1].channel, 512);  // the second universe's first channel
  EXPECT_EQ(ok.levels[2].channel, 11);

  // Each text fails at the line given: channel 0 (channels count from 1), a value over 255, a
  // non-number, a missing or extra field, a negative value, trailing junk, or a channel too large
  // to read.
  struct Case {
    const char* text;
    int line;
  } bad[] = {{"1 2\n0 5\n", 2}, {"1 256\n", 1}, {"x 1\n", 1},         {"1\n", 1},
             {"1 2 3\n", 1},    {"1 -1\n", 1},  {"1 2\n\n3 4x\n", 3}, {"99999999999 1\n", 1}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    LevelsResult r = parseLevels(c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.badLine, c.line);
    EXPECT_NE(r.error.find("line " + std::to_string(c.line)), std::string::npos);
  }
}

TEST(Levels, NulBytesAndFoldersAreRefused) {
  // The explicit length keeps the NUL and the bytes after it, which a string built from the
  // literal alone would cut off at the NUL.
  LevelsResult nul = parseLevels(std::string("1 25\0junk\n", 11));
  EXPECT_FALSE(nul.ok);
  EXPECT_EQ(nul.badLine, 1);
  LevelsResult nulChannel = parseLevels(std::string("1\0 25\n", 7));
  EXPECT_FALSE(nulChannel.ok);

  test::TempDir dir;
  LevelsResult folder = readLevelsFile(dir.folder());
  EXPECT_FALSE(folder.ok);
  EXPECT_NE(folder.error.find("it is a folder"), std::string::npos) << folder.error;
}

}  // namespace
