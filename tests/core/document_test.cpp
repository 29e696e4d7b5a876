// Theatre files through the loader that lmv and lmvbatch share: what is no theatre file keeps
// the current theatre; a file cut short loads as far as it goes, with a warning.
#include "model/document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "model/theatre.h"
#include "model/walls.h"
#include "testutil.h"

using namespace lmv;

namespace {

const std::string kDemo = std::string(LMV_SOURCE_DIR) + "/data/Theatres/default.ttr";

// Empty fixture and extension folders of the test's own.
TheatreSetup folders(const test::TempDir& dir) {
  TheatreSetup setup;
  setup.fixtureFolder = dir.sub("Personalities");
  setup.extensionsFolder = dir.sub("Extensions");
  return setup;
}

TEST(TheatreFile, WhatIsNoTheatreFileKeepsTheCurrentTheatre) {
  struct Case {
    const char* what;
    const char* text;  // null: a folder
    const char* why;
  } cases[] = {
      {"empty file", "", "does not start with a Header section"},
      {"blank lines only", "\n   \n\n", "does not start with a Header section"},
      {"report", "Theatre,/r/x.csv\n\nHandle,Fixture type,DMX line\n1,Wash,A,1,16\n",
       "does not start with a Header section"},
      {"theatre section without its header", "Theatre\n name\n  \"X\"\n",
       "does not start with a Header section"},
      {"folder", nullptr, "is a folder"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string(c.what) + ".ttr");
    if (c.text)
      test::writeFile(path, c.text);
    else
      std::filesystem::create_directory(path);
    auto current = std::make_unique<Theatre>();
    const Theatre* before = current.get();
    test::LogCapture log;
    EXPECT_FALSE(loadTheatreFile(path, folders(dir), current));
    EXPECT_EQ(current.get(), before);
    ASSERT_EQ(log.problems().size(), 1u);
    EXPECT_NE(log.problems()[0].find("<" + path + ">"), std::string::npos) << log.problems()[0];
    EXPECT_NE(log.problems()[0].find(c.why), std::string::npos) << log.problems()[0];
  }
  // Blank lines before the header are no reason to refuse a file.
  const std::string spaced = dir.file("spaced.ttr");
  test::writeFile(spaced, "\n\nHeader\n softwareVersion\n  7.20\nTheatre\n name\n  \"X\"\n");
  std::unique_ptr<Theatre> current;
  EXPECT_TRUE(loadTheatreFile(spaced, folders(dir), current));
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->name, "X");
}

// A file cut short reads to its end as the format allows, so the load counts as whole; the
// warning tells a cut inside a line or where a value or section was due from a cut between
// members, which is a file that simply says less.
TEST(TheatreFile, FileCutShortLoadsWithAWarning) {
  const std::string demo = test::readFile(kDemo);
  const size_t walls = demo.find("\n walls\n") + 1;
  ASSERT_NE(walls, std::string::npos + 1);
  const size_t value = demo.find("valueBuffer\n", walls) + 12;
  const size_t digits = demo.find_first_not_of(' ', value);
  struct Case {
    const char* where;
    size_t cut;
    bool warned;
  } cases[] = {
      {"whole file", demo.size(), false},
      {"before the walls member", walls, false},
      {"inside the walls key line", walls + 3, true},
      {"after the walls key line", walls + 7, true},
      {"after the Walls type line", demo.find("Walls\n", walls) + 6, false},
      {"after a value's key line", value, true},
      {"inside a value's number", digits + 2, true},
      {"last line without its line end", demo.size() - 1, true},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string path = dir.file("cut.ttr");
    test::writeFile(path, demo.substr(0, c.cut));
    std::unique_ptr<Theatre> current;
    test::LogCapture log;
    EXPECT_TRUE(loadTheatreFile(path, folders(dir), current));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(log.contains("Theatre file <" + path + "> ends inside a section"), c.warned);
  }
}

}  // namespace
