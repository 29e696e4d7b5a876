/*
 * Checks the line reader used for show files: how a line splits into tokens and how quotes bind,
 * the getters that clamp numbers and keep their target when they fail, the ReadError state that is
 * never left, long lines split at 98 characters, pushing one line back, opening with a .ttr
 * extension added, and sections that hand unknown keys back. Each case feeds text through
 * StringLoad and reads it with the Load it holds.
 */
#include "values/load.h"

#include <gtest/gtest.h>

#include "testutil.h"

using namespace lmv;
using lmv::test::StringLoad;

namespace {

// Splitting is on blanks only. A token that starts with a quote loses it, along with a closing
// quote at its end, while quotes inside other tokens or at their ends stay. So a quoted phrase
// becomes two tokens, and a lone quote gives one empty token.
TEST(Load, QuoteAndTokenRules) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"  \"Demo\"\n", {"Demo"}},
      {"\"\"\n", {""}},
      {"\"two words\"\n", {"two", "words\""}},
      {"abc\" \"x\n", {"abc\"", "x"}},
      {"\t1 2.5\r\n", {"1", "2.5"}},
      {"\"\n", {""}},
      {"\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StringLoad s(c.line);
    ASSERT_TRUE(s.load.nextLine());
    ASSERT_EQ(s.load.tokenCount(), int(c.tokens.size()));
    for (size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(s.load.token(int(i)), c.tokens[i]);
  }
}

TEST(Load, ValueGettersAndErrors) {
  StringLoad s("  12 -3.5 \"Demo\"\n\n");
  Load& in = s.load;
  ASSERT_TRUE(in.nextLine());
  int i = 0;
  double d = 0;
  std::string str;
  EXPECT_TRUE(in.intAt(0, i));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(in.doubleAt(1, d));
  EXPECT_EQ(d, -3.5);
  EXPECT_TRUE(in.stringAt(2, str));
  EXPECT_EQ(str, "Demo");
  ASSERT_TRUE(in.nextLine());  // a line without tokens
  str = "kept";
  // On a line without tokens, stringAt fails, leaves str as it was and sets ReadError.
  EXPECT_FALSE(in.stringAt(0, str));
  EXPECT_EQ(in.state, ReadError);
  EXPECT_EQ(str, "kept");
  // ReadError is never left: lines are consumed, nothing is split.
  EXPECT_FALSE(in.nextLine());
  EXPECT_FALSE(in.pushBack());
  EXPECT_FALSE(in.isKey(""));
  EXPECT_EQ(in.state, ReadError);
}

// readString reads a quoted text up to a quote that ends a word, keeping inner spaces and quotes.
// Without a closing quote it gives the first word only, and without an opening quote it gives the
// first token.
TEST(Load, StringValuesAndClampedNumbers) {
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {"  \"Demo\"\n", "Demo"},
      {"\"\"\n", ""},
      {"  \"My Theatre\"\n", "My Theatre"},
      {"\" padded \" trailing\n", " padded "},
      {"\"unclosed words\n", "unclosed"},
      {"\"M\"y Theatre\"\n", "M\"y Theatre"},
      {"Orbit575 more\n", "Orbit575"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StringLoad s(c.line);
    std::string out = "unset";
    EXPECT_TRUE(readString(s.load, out));
    EXPECT_EQ(out, c.text);
  }
  // Integers clamp to the int range and stop at the first non-digit. Doubles clamp to plus or
  // minus 1e8, and nan reads as 0.
  StringLoad s("99999999999 -99999999999 7x\n1e9 -1e999 nan 2.5\n");
  Load& in = s.load;
  ASSERT_TRUE(in.nextLine());
  int i[3] = {};
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(in.intAt(k, i[k]));
  EXPECT_EQ(i[0], 2147483647);
  EXPECT_EQ(i[1], -2147483647 - 1);
  EXPECT_EQ(i[2], 7);
  ASSERT_TRUE(in.nextLine());
  double d[4] = {};
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(in.doubleAt(k, d[k]));
  EXPECT_EQ(d[0], 1e8);
  EXPECT_EQ(d[1], -1e8);
  EXPECT_EQ(d[2], 0.0);
  EXPECT_EQ(d[3], 2.5);
}

TEST(Load, LongLinesSplitAt98) {
  // A 120-character line reads as 98 characters, then the remaining 22 with the line end.
  StringLoad s(std::string(120, 'x') + "\n" + "next\n");
  Load& in = s.load;
  ASSERT_TRUE(in.nextLine());
  EXPECT_EQ(std::string(in.currentLine()), std::string(98, 'x'));
  ASSERT_TRUE(in.nextLine());
  EXPECT_EQ(std::string(in.currentLine()), std::string(22, 'x') + "\n");
  ASSERT_TRUE(in.nextLine());
  EXPECT_TRUE(in.isKey("next"));
}

TEST(Load, PushBackReturnsSameLineAndEndOfFile) {
  StringLoad s("first\nsecond\nlast-without-newline");
  Load& in = s.load;
  ASSERT_TRUE(in.nextLine());
  ASSERT_TRUE(in.nextLine());
  EXPECT_TRUE(in.isKey("second"));
  EXPECT_FALSE(in.isKey("first"));
  // A key that does not match sets ReadMismatch, and pushBack makes the next nextLine return the
  // same line again.
  EXPECT_EQ(in.state, ReadMismatch);
  EXPECT_TRUE(in.pushBack());
  EXPECT_EQ(in.state, ReadOk);
  ASSERT_TRUE(in.nextLine());
  EXPECT_TRUE(in.isKey("second"));
  ASSERT_TRUE(in.nextLine());
  EXPECT_TRUE(in.isKey("last-without-newline"));
  // A last line without a newline still reads; only the read after it reports ReadEnd.
  EXPECT_FALSE(in.nextLine());
  EXPECT_EQ(in.state, ReadEnd);
}

TEST(Load, OpenTriesTtrExtension) {
  test::TempDir dir;
  test::writeFile(dir.file("show.ttr"), "Header\n");
  std::string path = dir.file("show");
  Load in;
  // Opening without an extension finds show.ttr and writes the found path back into the argument.
  EXPECT_TRUE(in.open(path));
  EXPECT_EQ(path, dir.file("show.ttr"));
  EXPECT_TRUE(in.nextLine());
  EXPECT_TRUE(in.isKey("Header"));

  std::string missing = dir.file("none");
  Load none;
  test::LogCapture log;
  // A failed open sets ReadError and logs the .ttr name it tried.
  EXPECT_FALSE(none.open(missing));
  EXPECT_EQ(none.state, ReadError);
  EXPECT_TRUE(log.contains("Reading file: " + dir.file("none.ttr")));
}

TEST(Load, SectionsHandBackUnknownLines) {
  // Indentation means nothing; an unknown key closes the section and is met again outside.
  StringLoad s("Thing\nalpha\n7\n      beta\n   8\ngamma\n");
  Load& in = s.load;
  int alpha = 0, beta = 0;
  // The handler gets the index of the matched key in the list and reads its value from the
  // following line.
  readSection(in, "Thing", {"alpha", "beta"},
              [&](int key) { readInt(in, key == 0 ? alpha : beta); });
  EXPECT_EQ(alpha, 7);
  EXPECT_EQ(beta, 8);
  EXPECT_EQ(in.state, ReadOk);
  ASSERT_TRUE(in.nextLine());
  EXPECT_TRUE(in.isKey("gamma"));
}

}  // namespace
