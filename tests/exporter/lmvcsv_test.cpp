// Runs lmvcsv as scripts do, and the chain users run: lmvcsv, then lmvbatch import-report and
// dump on the report it wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "../core/testutil.h"
#include "showwriter.h"

namespace {

namespace pool = lmv::test::pool;

struct Outcome {
  int code;
  std::string out;  // standard output and error together
};

Outcome run(const std::string& program, const std::string& args) {
  std::string cmd = program + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  Outcome r{-1, {}};
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Outcome lmvcsv(const std::string& args) {
  return run(LMVCSV_PATH, args);
}
Outcome lmvbatch(const std::string& args) {
  return run(LMVBATCH_PATH, args);
}

// Two bundled personalities on lines B and C, one of them with its dimmer, and a generic
// channel that the main program has no personality for.
lmv::test::ShowFiles bundledRig() {
  lmv::test::ShowFiles s = lmv::test::vantelShow();
  lmv::test::Bytes& patch = lmv::test::patchData(s);
  s.kor.u8(5860, 1);
  patch.u16(13490, 5).u16(2 + 2 * 9, 5);
  s.kor.u8(6060, 1).u8(6061, 2);
  s.block(pool::kFixture + 1).data = pool::fixture(513, 1, {5});
  s.block(pool::kFixture + 2).data = pool::fixture(1025, 2, {});
  s.block(pool::kPersonality + 1).data = pool::personality("Orbit575", true, 18);
  s.block(pool::kPersonality + 2).data = pool::personality("Zenith1200", false, 20);
  return s;
}

TEST(Lmvcsv, ReportImportsIntoATheatre) {
  lmv::test::TempDir dir("csv");
  bundledRig().write(dir.file("show"));
  const std::string csv = dir.file("rig.csv");
  Outcome exported = lmvcsv(dir.file("show") + " " + csv);
  ASSERT_EQ(exported.code, 0) << exported.out;
  EXPECT_EQ(exported.out, "");
  const std::string text = lmv::test::readFile(csv);
  EXPECT_EQ(text.rfind("Theatre," + csv + "\n\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n1,Orbit575,B,1,18,25,150,200,10,S,0,0,0,0,0,0,0,0,15,5,5,A,10,\n"),
            std::string::npos)
      << text;

  Outcome imported = lmvbatch("import-report " + csv + " " + dir.file("rig.ttr"));
  ASSERT_EQ(imported.code, 0) << imported.out;
  EXPECT_NE(imported.out.find("lmvbatch: Report line 6 (handle 201, \"Generic\") is skipped: "
                              "\"Generic\" is no personality in the fixture index\n"),
            std::string::npos)
      << imported.out;
  Outcome dump = lmvbatch("dump " + dir.file("rig.ttr"));
  ASSERT_EQ(dump.code, 0) << dump.out;
  // The generic row names no personality of the library and adds nothing; the fixtures come
  // in with their handles, patches and made-up positions.
  EXPECT_EQ(dump.out.find("handle 201"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find(" h handle 1 dmx 512 18 pos 25.000 150.000 200.000 orient 0.000 90.000 "
                          "10.000 size 15.000 5.000 5.000"),
            std::string::npos)
      << dump.out;
  EXPECT_NE(dump.out.find(" h handle 2 dmx 1024 "), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("personality \"Orbit575\""), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("personality \"Zenith1200\""), std::string::npos) << dump.out;
}

TEST(Lmvcsv, FailuresExitOneAndWriteNothing) {
  lmv::test::TempDir dir("csv");
  lmv::test::ShowFiles bad = bundledRig();
  bad.blocks[1].data.u8(27, 99);
  bad.write(dir.file("bad"));
  lmv::test::ShowFiles unknown = bundledRig();
  unknown.kor.text(2497, "Other 1.0");
  unknown.write(dir.file("unknown"));
  bundledRig().write(dir.file("good"));
  // A show copied off the console's disk before its pool was whole.
  bundledRig().write(dir.file("cut"));
  std::filesystem::resize_file(dir.file("cut/MEMPOOL.SYS"), 13950);

  struct Case {
    std::string args;
    int code;
    std::string message;
  } cases[] = {
      {dir.file("none") + " " + dir.file("a.csv"), 1, "lmvcsv: Could not open file KOR.SYS\n"},
      {dir.file("bad") + " " + dir.file("a.csv"), 1,
       "lmvcsv: MEMPOOL.SYS is damaged: block 33000001 holds 32 data bytes, 226 needed\n"},
      {dir.file("cut") + " " + dir.file("a.csv"), 1,
       "lmvcsv: MEMPOOL.SYS is damaged: the block at offset 13932 links to offset 13972, outside "
       "the file's 13950 bytes\n"},
      {dir.file("unknown") + " " + dir.file("a.csv"), 1, "holds no show of a known console"},
      {dir.file("good") + " " + dir.file("no/dir/a.csv"), 1,
       "lmvcsv: Could not open file " + dir.file("no/dir/a.csv") + ": " + strerror(ENOENT) + "\n"},
      {dir.file("good") + " " + dir.folder(), 1,
       "lmvcsv: Could not open file " + dir.folder() + ": " + strerror(EISDIR) + "\n"},
      {dir.file("good") + " /dev/full", 1,
       "lmvcsv: Could not write file /dev/full: " + std::string(strerror(ENOSPC)) + "\n"},
      {dir.file("good"), 2, "usage: lmvcsv"},
      {dir.file("good") + " a.csv b.csv", 2, "usage: lmvcsv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome r = lmvcsv(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.csv")));
  }
  // A read-only file system, where one can be mounted (a tmpfs in a mount namespace).
  const std::string ro = dir.sub("ro");
  Outcome mounted =
      run("unshare -m sh -c 'mount -t tmpfs none " + ro + " && mount -o remount,ro " + ro +
              " && exec " + LMVCSV_PATH + " " + dir.file("good") + " " + ro + "a.csv'",
          "");
  if (mounted.out.find("lmvcsv") != std::string::npos) {
    EXPECT_EQ(mounted.code, 1);
    EXPECT_NE(mounted.out.find("lmvcsv: Could not open file " + ro + "a.csv: " + strerror(EROFS)),
              std::string::npos)
        << mounted.out;
  }
  // A relative report path is named in full on the report's first line.
  Outcome rel = run("cd " + dir.folder() + " && " + LMVCSV_PATH, "good rel.csv");
  ASSERT_EQ(rel.code, 0) << rel.out;
  EXPECT_EQ(lmv::test::readFile(dir.file("rel.csv")).rfind("Theatre," + dir.file("rel.csv"), 0),
            0u);
}

}  // namespace
