// Load and save bookkeeping of the current theatre, without a window.
#include "shell/core/theatredocument.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/runlog.h"
#include "model/content.h"
#include "model/objectlist.h"
#include "model/programsession.h"
#include "model/theatre.h"
#include "shelltestutil.h"
#include "values/load.h"

using namespace lmv;
using lmv::testing::ProgramFolder;
using lmv::testing::readText;

namespace {

// Stands in for the window. Each theatreBuilt call is counted as a load or a build according to
// its flag, and the latest caption is kept. Requests to select the first user view are counted
// too, so a test can tell which callbacks a document operation made.
class RecordingHost : public DocumentHost {
 public:
  void theatreBuilt(Theatre&, bool loaded) override { ++(loaded ? loads : builds); }
  void captionChanged(const std::string& c) override { caption = c; }
  void selectFirstUserView() override { ++userViews; }
  int loads = 0, builds = 0, userViews = 0;
  std::string caption;
};

// Each test gets its own throw-away program folder, and the document's theatre, fixture and
// extension folders point into it. The status sink keeps only the latest status text in last,
// which the tests compare against the exact message.
class TheatreDocumentTest : public ::testing::Test {
 protected:
  TheatreDocumentTest() : doc(host) {
    doc.places.theatreFolder = folder.theatres();
    doc.places.fixtureFolder = folder.path + "Personalities/";
    doc.places.extensionFolder = folder.path + "Extensions/";
    setStatusSink([this](const char* text) { last = text; });
  }
  // The sink's lambda captures this, so it is cleared here, before the fixture's members are
  // destroyed.
  ~TheatreDocumentTest() override { setStatusSink(nullptr); }

  ProgramFolder folder;
  RecordingHost host;
  TheatreDocument doc;
  std::string last;
};

TEST_F(TheatreDocumentTest, SaveAppendsTtrAndBecomesTheCurrentFile) {
  // Loading the default theatre path leaves currentFile empty, which is why the caption ends in
  // empty brackets.
  ASSERT_TRUE(doc.load(doc.defaultTheatrePath()));
  EXPECT_EQ(doc.currentFile(), "");
  EXPECT_EQ(host.caption, "Korvalis Lumivor 7.20 []");  // the default theatre: empty brackets
  EXPECT_EQ(host.userViews, 1);
  doc.theatre()->markChanged();
  // "club" has no extension, so save appends .ttr, and that name becomes the current file. The
  // change count drops back to 0, and the status and caption follow.
  ASSERT_TRUE(doc.save(folder.path + "club"));
  EXPECT_EQ(doc.currentFile(), folder.path + "club.ttr");
  EXPECT_TRUE(lmv::testing::exists(folder.path + "club.ttr"));
  EXPECT_EQ(doc.theatre()->modificationCount, 0);
  EXPECT_EQ(host.caption, "Korvalis Lumivor 7.20 [" + folder.path + "club.ttr]");
  EXPECT_EQ(last, "Current theatre saved");
}

TEST_F(TheatreDocumentTest, DefaultNamesLeaveTheCurrentFile) {
  // An empty theatre's caption has no brackets at all, unlike that of a loaded default theatre.
  doc.buildEmpty();
  EXPECT_EQ(doc.caption(), "Korvalis Lumivor 7.20");
  // Saving to the default path, or to any name ending in default.ttr, leaves currentFile empty.
  // show.TTR keeps its name with nothing appended, so the extension check ignores case.
  ASSERT_TRUE(doc.save(doc.defaultTheatrePath()));
  EXPECT_EQ(doc.currentFile(), "");
  ASSERT_TRUE(doc.save(folder.path + "mydefault.ttr"));  // ends in default.ttr
  EXPECT_EQ(doc.currentFile(), "");
  ASSERT_TRUE(doc.save(folder.path + "show.TTR"));
  EXPECT_EQ(doc.currentFile(), folder.path + "show.TTR");
}

TEST_F(TheatreDocumentTest, TheNextDmxAddressCarriesOverToTheNextTheatreOnly) {
  // With a session attached, the 300 set on one empty theatre is carried into the next one that is
  // built, and into the session itself.
  ProgramSession session;
  doc.session = &session;
  doc.buildEmpty();
  doc.theatre()->content->objectList->nextDmxAddress() = 300;
  doc.buildEmpty();
  EXPECT_EQ(doc.theatre()->content->objectList->nextDmxAddress(), 300);
  EXPECT_EQ(session.nextDmxAddress, 300);
  // A theatre of its own (a tool's) starts from the beginning and leaves the program's alone.
  Theatre alone;
  EXPECT_EQ(alone.content->objectList->nextDmxAddress(), 0);
  // A theatre built on its own starts at 0, and setting 7 on it leaves the session's 300 alone.
  alone.content->objectList->nextDmxAddress() = 7;
  EXPECT_EQ(session.nextDmxAddress, 300);
}

TEST_F(TheatreDocumentTest, AutomaticSaveKeepsTheModifiedState) {
  doc.buildEmpty();
  Theatre* t = doc.theatre();
  // 501 changes since the last save is more than 500, so an automatic save is due.
  t->modificationCount = 501;
  EXPECT_TRUE(doc.autoSaveDue());
  // The automatic save records 501 as the last saved count but keeps the modification count, so
  // the document still reads as modified.
  ASSERT_TRUE(doc.autoSave());
  EXPECT_TRUE(lmv::testing::exists(doc.autoSavePath()));
  EXPECT_EQ(t->modificationCount, 501);
  EXPECT_EQ(doc.lastSavedCount(), 501);
  EXPECT_TRUE(doc.isModified());
  EXPECT_FALSE(doc.autoSaveDue());
  t->modificationCount = 1001;
  EXPECT_FALSE(doc.autoSaveDue());  // lastSavedCount + 500 is not more than 500 changes
  // One more change gives 1002 − 501 = 501, which tips it over.
  t->modificationCount = 1002;
  EXPECT_TRUE(doc.autoSaveDue());
  // An embedded document never reports an automatic save as due, whatever the count.
  doc.embedded = true;
  EXPECT_FALSE(doc.autoSaveDue());
}

TEST_F(TheatreDocumentTest, MissingFileKeepsTheOldTheatre) {
  ASSERT_TRUE(doc.load(doc.defaultTheatrePath()));
  Theatre* before = doc.theatre();
  const std::string caption = host.caption;
  // A missing file fails before anything is replaced: the theatre pointer and the caption stay as
  // they were, and the status names the path in angle brackets.
  EXPECT_FALSE(doc.load(folder.path + "nothing-here.ttr"));
  EXPECT_EQ(last, "Could not load <" + folder.path + "nothing-here.ttr>");
  EXPECT_EQ(doc.theatre(), before);
  EXPECT_EQ(host.caption, caption);
}

TEST_F(TheatreDocumentTest, WhatIsNoTheatreFileKeepsTheOldTheatre) {
  ASSERT_TRUE(doc.load(doc.defaultTheatrePath()));
  Theatre* before = doc.theatre();
  const std::string caption = host.caption;
  const std::string report = folder.path + "rig.csv";
  {
    // A report CSV and a folder named like a theatre file; neither may be taken for a theatre.
    FILE* f = fopen(report.c_str(), "wb");
    fputs("Theatre,rig.csv\n\nHandle,Fixture type\n", f);
    fclose(f);
  }
  ASSERT_EQ(mkdir((folder.path + "folder.ttr").c_str(), 0755), 0);
  for (const std::string& path : {report, folder.path + "folder.ttr"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(doc.load(path));
    EXPECT_EQ(last, "Could not load <" + path + ">");
    EXPECT_EQ(doc.theatre(), before);
    // loads stays at 1, from the first load only: neither failed path reached theatreBuilt.
    EXPECT_EQ(host.loads, 1);
    EXPECT_EQ(host.caption, caption);
  }
}

TEST_F(TheatreDocumentTest, MalformedFileLeavesThePartlyReadTheatre) {
  const std::string bad = folder.path + "bad.ttr";
  // Half of a valid theatre file followed by unbalanced braces gives a file that opens but fails
  // partway through parsing.
  std::string text = readText(doc.defaultTheatrePath());
  {
    FILE* f = fopen(bad.c_str(), "wb");
    fwrite(text.data(), 1, text.size() / 2, f);
    fputs("\n}}}} nonsense {{{\n", f);
    fclose(f);
  }
  // No load ran before this one, so loads being 1 shows that the failed load still handed its
  // partly read theatre to the host. The file does not become current.
  EXPECT_FALSE(doc.load(bad));
  EXPECT_NE(doc.theatre(), nullptr);
  EXPECT_EQ(host.loads, 1);
  EXPECT_EQ(doc.currentFile(), "");
  EXPECT_EQ(last, "Could not load <" + bad + ">");
}

TEST_F(TheatreDocumentTest, FailedSaveLeavesStateAlone) {
  ASSERT_TRUE(doc.load(doc.defaultTheatrePath()));
  // kept.ttr becomes the current file first, and its saved text is the baseline that the failed
  // save must not change.
  ASSERT_TRUE(doc.save(folder.path + "kept.ttr"));
  const std::string before = readText(folder.path + "kept.ttr");
  doc.theatre()->markChanged();
  const int count = doc.theatre()->modificationCount;
  // A folder that is a plain file: nothing can be written below it.
  EXPECT_FALSE(doc.save(folder.path + "kept.ttr/inside.ttr"));
  EXPECT_EQ(last, "Could not save theatre file " + folder.path +
                      "kept.ttr/inside.ttr: " + strerror(ENOTDIR));
  // The failed save writes nothing and keeps the modification count and the current file, so the
  // theatre stays modified.
  EXPECT_EQ(readText(folder.path + "kept.ttr"), before);
  EXPECT_EQ(doc.theatre()->modificationCount, count);
  EXPECT_EQ(doc.currentFile(), folder.path + "kept.ttr");
  EXPECT_TRUE(doc.isModified());
}

// A process killed in the middle of its automatic saves leaves either no AutoSave.ttr or a
// whole one, never a half-written file.
TEST_F(TheatreDocumentTest, KilledWhileAutoSavingLeavesAWholeFile) {
  ASSERT_TRUE(doc.load(doc.defaultTheatrePath()));
  const std::string expected = readText(doc.defaultTheatrePath());
  // The three rounds kill the child after 20 ms, 57 ms and 94 ms of saving, so the kill lands at
  // different points of a write.
  for (int round = 0; round < 3; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The forked child works on its own copy of the loaded document and saves in a loop; it never
    // returns to the test body.
    if (child == 0) {
      for (;;) doc.autoSave();  // until killed
    }
    usleep(useconds_t(20000 + 37000 * round));
    kill(child, SIGKILL);
    int status = 0;
    // The child is reaped before the file is checked, so nothing is still writing it.
    waitpid(child, &status, 0);
    const std::string path = doc.autoSavePath();
    // Finding no file is an allowed outcome. A file that is present must parse to its end.
    if (!lmv::testing::exists(path)) continue;
    Load in;
    std::string opened = path;
    ASSERT_TRUE(in.open(opened));
    // A fresh theatre using the test folder's fixture and extension folders reads the file.
    // ReadEnd means the whole file was consumed, and the size check rejects a file cut off near
    // the middle.
    Theatre check(0, folder.path + "Personalities/", folder.path + "Extensions/");
    check.load(in);
    EXPECT_EQ(in.state, ReadEnd) << "round " << round;
    EXPECT_GT(readText(path).size(), expected.size() / 2);
  }
}

}  // namespace
