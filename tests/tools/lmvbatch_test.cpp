// Runs the lmvbatch executable as scripts do and checks its exit codes and output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../core/testutil.h"

namespace {

// Result of one run of the tool. The code is -1 when the pipe could not be opened or the child did
// not exit normally, which keeps it apart from the tool's own 0, 1 and 2.
struct Outcome {
  int code;
  std::string out;  // standard output and error together
};

// env: assignments put before the program ("NAME=value ").
Outcome runWith(const std::string& env, const std::string& args) {
  // The shell splits args on spaces, so paths and options are passed as separate words. The
  // trailing 2>&1 sends standard error into the same pipe, which lets tests search warnings and
  // messages in out.
  std::string cmd = env + std::string(LMVBATCH_PATH) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  // Starting with code -1 and no output means a failed popen returns an Outcome that no test
  // expecting 0, 1 or 2 accepts.
  Outcome r{-1, {}};
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  // pclose waits for the child and returns its wait status. A child killed by a signal fails
  // WIFEXITED and is reported as -1, not as an exit code.
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Same as runWith with no environment assignments in front of the program.
Outcome run(const std::string& args) {
  return runWith("", args);
}

// The exit codes checked here are 0 for success, 1 when a file cannot be loaded or written, and 2
// for a bad command line or a bad options file.
TEST(Lmvbatch, ExitCodesAndMessages) {
  lmv::test::TempDir dir;
  std::string good = dir.file("good.ttr");
  // A minimal theatre with only a header version and a name. The dump further down shows the
  // dimensions the tool fills in, not dimensions from this file.
  lmv::test::writeFile(good, "Header\n softwareVersion\n  7.20\nTheatre\n name\n  \"X\"\n");
  // The name section has no value line under it, so this file must fail to load.
  lmv::test::writeFile(dir.file("bad.ttr"), "Header\nTheatre\n name\n\n");
  lmv::test::writeFile(dir.file("levels.txt"), "# fine\n1 255\nnot a level\n");

  Outcome missing = run("dump " + dir.file("none.ttr"));
  EXPECT_EQ(missing.code, 1);
  // The path that failed is quoted in angle brackets, exactly as it was given.
  EXPECT_NE(missing.out.find("Could not load <" + dir.file("none.ttr") + ">"), std::string::npos);
  Outcome malformed = run("dump " + dir.file("bad.ttr"));
  EXPECT_EQ(malformed.code, 1);
  EXPECT_NE(malformed.out.find("Could not load"), std::string::npos);

  Outcome levels = run("dump " + good + " --dmx " + dir.file("levels.txt"));
  EXPECT_EQ(levels.code, 2);
  EXPECT_NE(levels.out.find("line 3"), std::string::npos);

  // An empty argument list, an unknown command and a pane count other than the 1 and 4 used below
  // are all usage errors.
  EXPECT_EQ(run("").code, 2);
  EXPECT_EQ(run("frobnicate " + good).code, 2);
  EXPECT_EQ(run("render " + good + " x.png --panes 3").code, 2);

  Outcome dump = run("dump " + good);
  EXPECT_EQ(dump.code, 0);
  // The dimensions 1000, 200 and 500 come from the tool, because good.ttr gives none.
  EXPECT_NE(dump.out.find("theatre 1000.000 200.000 500.000 smoke 100.000 spot 1 cone 1\n"),
            std::string::npos);

  // Resave goes through the same writer: the result reads back to the same bytes.
  ASSERT_EQ(run("resave " + good + " " + dir.file("a.ttr")).code, 0);
  // The second resave starts from a.ttr, not good.ttr. The first save may rewrite the hand-made
  // file, but from then on saving must be stable.
  ASSERT_EQ(run("resave " + dir.file("a.ttr") + " " + dir.file("b.ttr")).code, 0);
  EXPECT_TRUE(lmv::test::sameText(lmv::test::readFile(dir.file("a.ttr")),
                                  lmv::test::readFile(dir.file("b.ttr"))));
  // An unwritable output is an error and leaves nothing behind.
  Outcome unwritable = run("resave " + good + " " + dir.file("no/such/dir/out.ttr"));
  EXPECT_EQ(unwritable.code, 1);
}

}  // namespace

namespace {

// Taken from the LMV_SOURCE_DIR build definition, so the test reads the demo theatre from the
// source tree.
const std::string kDemo = std::string(LMV_SOURCE_DIR) + "/data/Theatres/default.ttr";

TEST(Lmvbatch, DemoTheatreResavesToSameBytesAndDumps) {
  lmv::test::TempDir dir;
  // The demo file must come back through load and save with sameText between input and output.
  ASSERT_EQ(run("resave " + kDemo + " " + dir.file("demo.ttr")).code, 0);
  EXPECT_TRUE(
      lmv::test::sameText(lmv::test::readFile(kDemo), lmv::test::readFile(dir.file("demo.ttr"))));
  Outcome dump = run("dump " + kDemo);
  ASSERT_EQ(dump.code, 0) << dump.out;
  // The first object of the demo is of kind r with handle -1, in no group and not selected. Its
  // position and size are fixed by the demo file.
  EXPECT_NE(dump.out.find("object 0 r handle -1 dmx -1 12 pos 600.000 40.000 300.000 orient "
                          "0.000 0.000 0.000 size 800.000 80.000 400.000 group -1 selected 0\n"),
            std::string::npos)
      << dump.out;
  // At least one object of kind g must be listed, and the dump must carry a current view line.
  EXPECT_NE(dump.out.find(" g handle "), std::string::npos);
  EXPECT_NE(dump.out.find("view current "), std::string::npos);
}

// What does not start as a theatre file does is refused before anything is written, so a
// resave never puts an empty theatre over its target; a file cut short still loads, with a
// warning.
TEST(Lmvbatch, OnlyTheatreFilesLoadAndAFileCutShortIsNamed) {
  lmv::test::TempDir dir;
  lmv::test::writeFile(dir.file("empty.ttr"), "");
  // A report file, not a theatre. Its first line names a theatre path, but it must still be
  // refused.
  lmv::test::writeFile(dir.file("rig.csv"), "Theatre,/r/rig.csv\n\nHandle,Fixture type\n");
  // A folder named like a theatre file, so the .ttr name alone cannot get a load through.
  dir.sub("folder.ttr");
  for (const std::string& in :
       {dir.file("empty.ttr"), dir.file("rig.csv"), dir.file("folder.ttr")}) {
    SCOPED_TRACE(in);
    const std::string target = dir.file("target.ttr");
    // The target is filled with "kept" before each run, so any write by a refused resave shows up
    // as changed content.
    lmv::test::writeFile(target, "kept");
    Outcome r = run("resave " + in + " " + target);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Could not load <" + in + ">"), std::string::npos) << r.out;
    EXPECT_EQ(lmv::test::readFile(target), "kept");
    // dump refuses the same input with 1, so the check happens at load, whatever the command.
    EXPECT_EQ(run("dump " + in).code, 1);
  }
  const std::string demo = lmv::test::readFile(kDemo);
  // The demo is cut just after its walls heading: "\n walls\n" is 8 characters, so the heading's
  // closing newline is the last byte kept.
  lmv::test::writeFile(dir.file("cut.ttr"), demo.substr(0, demo.find("\n walls\n") + 8));
  Outcome cut = run("resave " + dir.file("cut.ttr") + " " + dir.file("out.ttr"));
  EXPECT_EQ(cut.code, 0) << cut.out;
  EXPECT_NE(
      cut.out.find("lmvbatch: Theatre file <" + dir.file("cut.ttr") + "> ends inside a section"),
      std::string::npos)
      << cut.out;
  // As a control, the whole demo must give no such warning, so the warning is tied to the cut.
  Outcome whole = run("resave " + kDemo + " " + dir.file("out.ttr"));
  EXPECT_EQ(whole.out.find("ends inside"), std::string::npos) << whole.out;
}

// Standard output only: the lines the tool prints itself, without the run's warnings.
std::string withoutWarnings(const std::string& out) {
  // The input holds standard output and standard error together. Warnings are told apart only by
  // their "lmvbatch: " prefix.
  std::istringstream in(out);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("lmvbatch: ", 0) != 0) kept += line + "\n";
  return kept;
}

// A light whose section names a known personality and then one the library lacks: what is
// loaded is what is saved, so the first resave changes nothing the dump shows.
TEST(Lmvbatch, TwoPersonalitiesInOneSectionLoadAsTheySave) {
  lmv::test::TempDir dir;
  const std::string in = dir.file("two.ttr");
  // Copied into a fresh temporary folder, so the copy never meets an existing file. The resaves
  // then work on this copy.
  std::filesystem::copy_file(
      std::string(LMV_SOURCE_DIR) + "/tests/tools/data/two-personalities.ttr", in);
  Outcome before = run("dump " + in);
  ASSERT_EQ(before.code, 0) << before.out;
  // The light is object 0 of kind h, and its DMX fields start at 0 followed by 14.
  EXPECT_NE(before.out.find("object 0 h handle -1 dmx 0 14 "), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("Personality \"Vanished300\" is not in the fixture index; the light "
                            "keeps \"Orbit250\""),
            std::string::npos)
      << before.out;
  ASSERT_EQ(run("resave " + in + " " + dir.file("a.ttr")).code, 0);
  ASSERT_EQ(run("resave " + dir.file("a.ttr") + " " + dir.file("b.ttr")).code, 0);
  Outcome after = run("dump " + dir.file("a.ttr"));
  ASSERT_EQ(after.code, 0) << after.out;
  // Warnings are stripped before the two dumps are compared, so only what was loaded is compared.
  // The a.ttr against b.ttr check then shows the save itself is stable.
  EXPECT_TRUE(lmv::test::sameText(withoutWarnings(before.out), withoutWarnings(after.out)));
  EXPECT_TRUE(lmv::test::sameText(lmv::test::readFile(dir.file("a.ttr")),
                                  lmv::test::readFile(dir.file("b.ttr"))));
}

TEST(Lmvbatch, RenderWritesPngForBothModes) {
  lmv::test::TempDir dir;
  // One pane and four panes are the two render modes. Each writes its own file.
  for (const char* panes : {"1", "4"}) {
    SCOPED_TRACE(panes);
    std::string out = dir.file(std::string("demo") + panes + ".png");
    Outcome r = run("render " + kDemo + " " + out + " --panes " + panes + " --size 200x150");
    ASSERT_EQ(r.code, 0) << r.out;
    std::string png = lmv::test::readFile(out);
    // A PNG file starts with an 8-byte signature, so anything this short cannot be a picture.
    ASSERT_GT(png.size(), 8u);
    // Byte 0 of the signature is 0x89, and bytes 1 to 3 spell PNG.
    EXPECT_EQ(png.substr(1, 3), "PNG");
  }
  // The output folder does not exist. The render must fail with 1 and must not create the file.
  Outcome bad = run("render " + kDemo + " " + dir.file("none/x.png"));
  EXPECT_EQ(bad.code, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none/x.png")));
}

TEST(Lmvbatch, RenderIsTheSameWithOneThreadOrTwo) {
  // The panes are completed side by side; the picture must not depend on how many at once.
  lmv::test::TempDir dir;
  // The same levels are used for both thread counts, so the panes have lit content to differ on.
  const std::string levels = std::string(LMV_SOURCE_DIR) + "/data/Theatres/demo-levels.txt";
  for (const char* panes : {"4", "1"}) {
    SCOPED_TRACE(panes);
    // png[0] holds the one-thread picture and png[1] the two-thread picture.
    std::string png[2];
    for (int threads = 1; threads <= 2; ++threads) {
      // Each thread count writes its own file name, so the first picture is not overwritten before
      // it is read.
      const std::string out = dir.file("demo" + std::to_string(threads) + ".png");
      Outcome r = run("render " + kDemo + " " + out + " --panes " + panes + " --dmx " + levels +
                      " --threads " + std::to_string(threads));
      ASSERT_EQ(r.code, 0) << r.out;
      png[threads - 1] = lmv::test::readFile(out);
    }
    // More than 1000 bytes shows a real image was written before the two are compared.
    ASSERT_GT(png[0].size(), 1000u);
    // EXPECT_TRUE on == makes a failure print only the message, not two binary images.
    EXPECT_TRUE(png[0] == png[1]) << "the PNG differs between one and two threads";
  }
  // A thread count of 0, or one with trailing characters, is a usage error.
  EXPECT_EQ(run("render " + kDemo + " " + dir.file("x.png") + " --threads 0").code, 2);
  EXPECT_EQ(run("render " + kDemo + " " + dir.file("x.png") + " --threads 2x").code, 2);
}

}  // namespace

namespace {

// The lines of a report from its column header on, with the aim columns (11 to 18) of every
// row emptied: they depend on the reference points, which come from the stage object.
std::string reportRows(const std::string& text) {
  // The header must follow a newline. A report without a line starting with "Handle," yields an
  // empty string.
  size_t at = text.find("\nHandle,");
  if (at == std::string::npos) return std::string();
  // at + 1 skips the newline, so the text starts at "Handle,".
  std::istringstream in(text.substr(at + 1));
  std::string out;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
    // Indices 10 to 17 are columns 11 to 18 when counted from 1. Rows shorter than that are
    // cleared only as far as they go.
    for (size_t i = 10; i < 18 && i < fields.size(); ++i) fields[i].clear();
    std::string joined;
    // A line ending in a comma loses its last empty field in the split above. Both reports go
    // through the same code, so the comparison is not affected.
    for (size_t i = 0; i < fields.size(); ++i) joined += (i ? "," : "") + fields[i];
    out += joined + "\n";
  }
  return out;
}

TEST(LmvbatchReport, ExportImportExportKeepsTheRigOfTheDemo) {
  lmv::test::TempDir dir;
  const std::string first = dir.file("first.csv");
  Outcome exported = run("export-report " + kDemo + " " + first);
  ASSERT_EQ(exported.code, 0) << exported.out;
  const std::string text = lmv::test::readFile(first);
  // rfind at position 0 checks the report begins with the theatre path, a blank line, then the
  // reference points.
  EXPECT_EQ(text.rfind("Theatre," + first + "\n\nReference points,", 0), 0u) << text;
  EXPECT_NE(text.find("\nTheatre dimensions, Length, Height, Depth\n"), std::string::npos);
  // Both object kinds and both personalities of the demo must appear as fields.
  EXPECT_NE(text.find(",Riser,"), std::string::npos);
  EXPECT_NE(text.find(",Truss,"), std::string::npos);
  EXPECT_NE(text.find(",Orbit575,"), std::string::npos);
  EXPECT_NE(text.find(",Glint150,"), std::string::npos);

  // Into a new theatre: groups and the stage are not part of the report, every riser, truss
  // and light comes back where it was in the world, as it was.
  Outcome imported = run("import-report " + first + " " + dir.file("rig.ttr"));
  ASSERT_EQ(imported.code, 0) << imported.out;
  Outcome again = run("export-report " + dir.file("rig.ttr") + " " + dir.file("second.csv"));
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_TRUE(lmv::test::sameText(reportRows(text),
                                  reportRows(lmv::test::readFile(dir.file("second.csv")))));
}

TEST(LmvbatchReport, ImportIntoABaseTheatreAndBadInput) {
  lmv::test::TempDir dir;
  const std::string csv = dir.file("rig.csv");
  lmv::test::writeFile(csv,
                       "Theatre dimensions\n,800,300,600\nHandle\n"
                       "1,Riser, ,,,10,5,10,0,0,,,,,,,,,20,10,20,0\n"
                       "x,Riser, ,,,10,5,10,0,0,,,,,,,,,20,10,20,0\n");
  Outcome based = run("import-report " + csv + " " + dir.file("out.ttr") + " --base " + kDemo);
  // A bad field does not fail the import: the run still exits 0.
  ASSERT_EQ(based.code, 0) << based.out;
  // The skipped field is reported on standard error.
  EXPECT_NE(based.out.find("lmvbatch: Report line 5: field 1 <x> is not a number"),
            std::string::npos)
      << based.out;
  Outcome dump = run("dump " + dir.file("out.ttr"));
  ASSERT_EQ(dump.code, 0);
  // The dimensions of the report replace the base theatre's own.
  EXPECT_NE(dump.out.find("theatre 800.000 300.000 600.000"), std::string::npos) << dump.out;
  // The base theatre's first object stays in place.
  EXPECT_NE(dump.out.find("object 0 r handle -1 dmx -1 12 pos 600.000 40.000 300.000"),
            std::string::npos);
  // The handle 1 riser is added with the position and size traced above, under whatever object
  // index it gets.
  EXPECT_NE(dump.out.find(" r handle 1 dmx -1 12 pos 10.000 5.000 10.000 orient 0.000 0.000 "
                          "0.000 size 20.000 10.000 20.000 group -1 selected 0\n"),
            std::string::npos)
      << dump.out;

  Outcome missing = run("import-report " + dir.file("none.csv") + " " + dir.file("x.ttr"));
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.out.find("Could not open report file <" + dir.file("none.csv") + ">"),
            std::string::npos)
      << missing.out;
  // A report that cannot be opened leaves no theatre file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.ttr")));
  Outcome noBase =
      run("import-report " + csv + " " + dir.file("x.ttr") + " --base " + dir.file("none.ttr"));
  EXPECT_EQ(noBase.code, 1);
  EXPECT_NE(noBase.out.find("Could not load <" + dir.file("none.ttr") + ">"), std::string::npos);
  // An output folder that does not exist is a failure with 1.
  EXPECT_EQ(run("import-report " + csv + " " + dir.file("no/dir/x.ttr")).code, 1);

  Outcome unwritable = run("export-report " + kDemo + " " + dir.file("no/dir/x.csv"));
  EXPECT_EQ(unwritable.code, 1);
  EXPECT_NE(unwritable.out.find("Could not open report file <"), std::string::npos);
  EXPECT_EQ(run("export-report " + dir.file("none.ttr") + " " + dir.file("x.csv")).code, 1);

  // A missing output path, --base with no value, --base on export and --dmx on import are all
  // usage errors.
  EXPECT_EQ(run("export-report " + kDemo).code, 2);
  EXPECT_EQ(run("import-report " + csv).code, 2);
  EXPECT_EQ(run("import-report " + csv + " a.ttr --base").code, 2);
  EXPECT_EQ(run("export-report " + kDemo + " x.csv --base " + kDemo).code, 2);
  EXPECT_EQ(run("import-report " + csv + " a.ttr --dmx levels.txt").code, 2);
}

// A file that cannot be written is named with the system's reason, whatever the command.
TEST(LmvbatchReport, WriteFailuresNameTheFileAndTheReason) {
  lmv::test::TempDir dir;
  const std::string csv = dir.file("rig.csv");
  lmv::test::writeFile(csv, "Handle\n1,Riser, ,,,10,5,10,0,0,,,,,,,,,20,10,20,0\n");
  lmv::test::writeFile(dir.file("plain"), "a file, not a folder");
  // /dev/full fails every write with ENOSPC. Its strerror text is the reason the message must
  // carry.
  const std::string full = std::string(strerror(ENOSPC));
  // Each case pairs a command line with the message it must print. Theatre writes and report files
  // use different message forms.
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"resave " + kDemo + " /dev/full", "Could not write file: /dev/full: " + full},
      {"import-report " + csv + " /dev/full", "Could not write file: /dev/full: " + full},
      {"export-report " + kDemo + " /dev/full", "Could not open report file </dev/full>: " + full},
      {"resave " + kDemo + " " + dir.file("plain/x.ttr"),
       "Could not write file: " + dir.file("plain/x.ttr") + ": " + strerror(ENOTDIR)},
      {"export-report " + kDemo + " " + dir.folder(),
       "Could not open report file <" + dir.folder() + ">: " + strerror(EISDIR)},
      {"import-report " + dir.file("none.csv") + " " + dir.file("x.ttr"),
       "Could not open report file <" + dir.file("none.csv") + ">: " + strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome r = run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// A report's huge pan or tilt is held where it enters, so the theatre it makes can be saved.
TEST(LmvbatchReport, HugePanInAReportIsHeldAndSaved) {
  lmv::test::TempDir dir;
  const std::string csv = dir.file("rig.csv");
  lmv::test::writeFile(csv, "Handle\n1,Orbit575, ,,,10,5,10,0,S,,,,,,,,,,,,0,,,,,1e308,-1e308\n");
  Outcome imported = run("import-report " + csv + " " + dir.file("rig.ttr"));
  ASSERT_EQ(imported.code, 0) << imported.out;
  // The message gives the value that takes the place of the one read.
  EXPECT_NE(imported.out.find("Report line 2: field 27 <1e308> is out of range; "
                              "100000000.000000 is used"),
            std::string::npos)
      << imported.out;
  EXPECT_NE(imported.out.find("Report line 2: field 28 <-1e308> is out of range"),
            std::string::npos)
      << imported.out;
  // The resave shows the theatre built from the held values can be loaded and saved again.
  Outcome resaved = run("resave " + dir.file("rig.ttr") + " " + dir.file("again.ttr"));
  EXPECT_EQ(resaved.code, 0) << resaved.out;
}

TEST(LmvbatchReport, ExportTakesTheLevels) {
  lmv::test::TempDir dir;
  // A riser patched at channel 1 whose x position (two channels, 1/16 per step) the levels
  // set to 256 * 1 / 16 = 16.
  lmv::test::writeFile(dir.file("rig.csv"),
                       "Handle\n5,Riser,A,1,12,100,5,100,0,0,,,,,,,,,20,10,20,0\n");
  ASSERT_EQ(run("import-report " + dir.file("rig.csv") + " " + dir.file("rig.ttr")).code, 0);
  // Channel 1 is at level 1 and channel 2 at level 0, so the x channels give 1 * 256 + 0 = 256
  // steps, which is 16.
  lmv::test::writeFile(dir.file("moved.txt"), "1 1\n2 0\n");
  ASSERT_EQ(run("export-report " + dir.file("rig.ttr") + " " + dir.file("a.csv") + " --dmx " +
                dir.file("moved.txt"))
                .code,
            0);
  // The imported row had 100, 5 and 100. After export, y and z read 0 and x reads 16, so the
  // levels decide the position.
  EXPECT_NE(lmv::test::readFile(dir.file("a.csv")).find("\n5,Riser,A,1,12,16,0,0,"),
            std::string::npos)
      << lmv::test::readFile(dir.file("a.csv"));
}

// This is the same levels file used by the render thread test above.
const std::string kDemoLevels = std::string(LMV_SOURCE_DIR) + "/data/Theatres/demo-levels.txt";

TEST(Lmvbatch, DumpListsLightsAndTheirSpots) {
  Outcome dump = run("dump " + kDemo + " --dmx " + kDemoLevels);
  ASSERT_EQ(dump.code, 0) << dump.out;
  // Light 8's pan, tilt, cone, colour and origin under the demo levels, printed to three decimals.
  EXPECT_NE(dump.out.find("light 8 personality \"Orbit575\" pan -39.288 tilt -66.428 cone 13.976 "
                          "aperture 1.000 colour 0 58 253 origin 300.000 390.000 700.000\n"),
            std::string::npos)
      << dump.out;
  EXPECT_NE(dump.out.find("light 16 personality \"Glint150\" "), std::string::npos);
  // Every spot line holds as many points as it announces, each on its face's plane.
  std::istringstream lines(dump.out);
  std::string line;
  int spots = 0;
  while (std::getline(lines, line)) {
    // Only lines starting with "spot " are checked.
    if (line.rfind("spot ", 0) != 0) continue;
    SCOPED_TRACE(line);
    std::istringstream in(line.substr(5));
    int index = 0, face = -1, n = 0;
    std::string word;
    in >> index >> word >> face >> n;
    ASSERT_EQ(word, "face");
    ASSERT_GE(face, 0);
    ASSERT_LT(face, 6);
    // The face selects an axis and a side. Face 0 puts x at 0, face 1 puts x at 1200, and face 5
    // puts z at 900. Every point must lie exactly on that plane.
    const double box[3] = {1200, 500, 900};
    std::vector<double> p(3);
    int read = 0;
    while (in >> p[0] >> p[1] >> p[2]) {
      EXPECT_EQ(p[size_t(face / 2)], face % 2 ? box[face / 2] : 0);
      ++read;
    }
    EXPECT_EQ(read, n);
    ++spots;
  }
  // The demo under these levels must give at least 12 spot lines.
  EXPECT_GE(spots, 12);
}

}  // namespace

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Each search restarts one character past the last match, so overlapping matches are counted
  // too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Lmvbatch, HelpLogAndSingleFailureMessages) {
  lmv::test::TempDir dir;
  Outcome help = run("--help");
  EXPECT_EQ(help.code, 0);
  // Help exits 0 and its text starts with "usage:", even when it follows a command.
  EXPECT_EQ(help.out.rfind("usage:\n", 0), 0u) << help.out;
  EXPECT_EQ(run("dump " + kDemo + " --help").code, 0);

  // Without the library every light keeps its personality, and the user is told.
  Outcome bare =
      run("resave " + kDemo + " " + dir.file("bare.ttr") + " --fixtures " + dir.sub("empty"));
  ASSERT_EQ(bare.code, 0) << bare.out;
  EXPECT_NE(bare.out.find("lmvbatch: Personality \"Orbit575\" is not in the fixture index"),
            std::string::npos)
      << bare.out;
  EXPECT_TRUE(
      lmv::test::sameText(lmv::test::readFile(kDemo), lmv::test::readFile(dir.file("bare.ttr"))));

  // Each failure is told once, with its reason.
  Outcome png = run("render " + kDemo + " " + dir.file("no/x.png") + " --size 32x32");
  EXPECT_EQ(png.code, 1);
  // The same failure must not be reported twice, for example once by the writer and once by the
  // command.
  EXPECT_EQ(occurrences(png.out, "Could not write"), 1u) << png.out;
  Outcome ttr = run("resave " + kDemo + " " + dir.file("no/x.ttr"));
  EXPECT_EQ(ttr.code, 1);
  EXPECT_EQ(occurrences(ttr.out, "Could not write file: " + dir.file("no/x.ttr") + ": No such"), 1u)
      << ttr.out;

  // Not-a-number, infinity, an empty argument (the shell's ''), a negative value, a huge value and
  // trailing characters are all usage errors for --time.
  for (const char* time : {"nan", "inf", "''", "-1", "1e300", "2x"}) {
    SCOPED_TRACE(time);
    EXPECT_EQ(run("dump " + kDemo + " --time " + time).code, 2);
  }
  // A folder given as a levels file is a usage error, and the message says why.
  Outcome folder = run("dump " + kDemo + " --dmx " + dir.folder());
  EXPECT_EQ(folder.code, 2);
  EXPECT_NE(folder.out.find("it is a folder"), std::string::npos) << folder.out;
}

TEST(Lmvbatch, OutputThroughLinksAndPipes) {
  lmv::test::TempDir dir;
  // A link stays a link; the file it names gets the theatre.
  lmv::test::writeFile(dir.file("real.ttr"), "old\n");
  // The link target is relative, so it resolves in the link's own folder.
  std::filesystem::create_symlink("real.ttr", dir.file("link.ttr"));
  ASSERT_EQ(run("resave " + kDemo + " " + dir.file("link.ttr")).code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ttr")));
  EXPECT_TRUE(
      lmv::test::sameText(lmv::test::readFile(kDemo), lmv::test::readFile(dir.file("real.ttr"))));
  // A picture piped on: standard output is written, not replaced.
  Outcome piped = run("render " + kDemo + " /dev/stdout --panes 1 --size 32x32");
  ASSERT_EQ(piped.code, 0);
  EXPECT_NE(piped.out.find("\x89PNG\r\n"), std::string::npos);  // Qt may note things first
}

}  // namespace

namespace {

// A render from a source runs the window's frame loop and says how long its frames took; the
// picture is the last frame's, the same as a render of those levels.
TEST(Lmvbatch, RenderFromASourceTimesItsFramesAndDrawsTheLastOne) {
  lmv::test::TempDir dir;
  // A registry file that LMV_REGISTRY points the tool at, holding one value under the simulator
  // key.
  lmv::test::writeFile(dir.file("registry.reg"),
                       "REGEDIT4\n\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\DMXSimulator]\n"
                       "\"0\"=\"4 4 200 200 2\"\n");
  // Channel 5 at level 200 is the level the source run must end on for the two pictures to match.
  lmv::test::writeFile(dir.file("levels.txt"), "5 200\n");
  // The assignment ends in a space, so the shell applies it to the tool's process alone.
  const std::string env = "LMV_REGISTRY=" + dir.file("registry.reg") + " ";
  Outcome fed =
      runWith(env, "render " + kDemo + " " + dir.file("fed.png") +
                       " --panes 1 --size 160x120 --source tester --frames 3 --interval 0");
  ASSERT_EQ(fed.code, 0) << fed.out;
  // The level never changes after the first tick, so only that one is drawn.
  EXPECT_NE(fed.out.find("lmvbatch: 1 frames drawn in 3 ticks: mean "), std::string::npos)
      << fed.out;
  Outcome levels = run("render " + kDemo + " " + dir.file("levels.png") +
                       " --panes 1 --size 160x120 --dmx " + dir.file("levels.txt"));
  ASSERT_EQ(levels.code, 0) << levels.out;
  // The two PNG files must be equal byte for byte.
  EXPECT_EQ(lmv::test::readFile(dir.file("fed.png")), lmv::test::readFile(dir.file("levels.png")));

  // --source tester alone, without the other options of the run above, is a usage error.
  EXPECT_EQ(run("render " + kDemo + " " + dir.file("x.png") + " --source tester").code, 2);
  Outcome channels = run("render " + kDemo + " " + dir.file("x.png") + " --channels");
  EXPECT_EQ(channels.code, 2);
  // The message names the only command that takes --channels.
  EXPECT_NE(channels.out.find("--channels goes with dump only"), std::string::npos);
}

}  // namespace
