/*
 * Checks the file helpers: AtomicFile writes into a temporary beside the target and replaces the
 * target only on commit, so an abandoned or killed writer leaves the old content. The tests follow
 * symlink chains, write pipes, descriptors and terminals in place, keep the replaced file's mode,
 * and check that the next save removes temporaries left by killed writers. They also cover pattern
 * listing with lastWriteTime and the hand-driven clock. Each test works in a folder whose name
 * carries the process id, so two runs at once do not share files.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"

namespace fs = std::filesystem;
using namespace lmv;

namespace {

// Binary mode keeps the bytes as written, so expected contents such as "old\n" compare exactly.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AtomicFile, ReplacesOnlyOnCommit) {
  fs::path dir = fs::temp_directory_path() / ("lmvatomic_" + std::to_string(getpid()));
  // Clears whatever an earlier run with the same pid left behind.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path target = dir / "show.ttr";
  std::ofstream(target) << "old\n";
  {
    AtomicFile f(target.string());
    ASSERT_NE(f.stream(), nullptr);
    fputs("half", f.stream());
  }  // abandoned: target untouched, no temporary left behind
  EXPECT_EQ(slurp(target), "old\n");
  // A single entry shows that the abandoned writer removed its own temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  {
    AtomicFile f(target.string());
    fputs("new\n", f.stream());
    EXPECT_TRUE(f.commit());
  }
  EXPECT_EQ(slurp(target), "new\n");
  // No temporary can be made in a folder that does not exist, so the stream is null and commit
  // reports failure.
  AtomicFile bad((dir / "missing" / "x.ttr").string());
  EXPECT_EQ(bad.stream(), nullptr);
  EXPECT_FALSE(bad.commit());
  fs::remove_all(dir);
}

// Gives each test an empty folder of its own, removed again by the destructor even when an ASSERT
// ends the test early.
struct TempFolder {
  fs::path dir;
  explicit TempFolder(const char* name)
      : dir(fs::temp_directory_path() / (name + std::to_string(getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~TempFolder() { fs::remove_all(dir); }
  // Counts only direct entries, links and temporaries included, without descending into
  // subfolders.
  size_t entries(const fs::path& d) const {
    return size_t(std::distance(fs::directory_iterator(d), fs::directory_iterator()));
  }
};

// One whole save: false when no temporary could be opened or when commit fails.
bool writeAll(const std::string& path, const char* text) {
  AtomicFile f(path);
  if (!f.stream()) return false;
  fputs(text, f.stream());
  return f.commit();
}

TEST(AtomicFile, WritesThroughLinksAndKeepsThem) {
  TempFolder t("lmvatomiclink_");
  fs::create_directories(t.dir / "a");
  fs::create_directories(t.dir / "b");
  std::ofstream(t.dir / "b" / "real.ttr") << "old\n";
  // The link's target is relative to folder a, so a/../b/real.ttr is the file reached, not a path
  // relative to the working folder.
  fs::create_symlink("../b/real.ttr", t.dir / "a" / "link.ttr");  // relative to its folder
  // Two hops: chain.ttr leads to a/link.ttr, which leads to b/real.ttr.
  fs::create_symlink(t.dir / "a" / "link.ttr", t.dir / "chain.ttr");
  fs::create_symlink("missing.ttr", t.dir / "b" / "dangling.ttr");

  {
    AtomicFile f((t.dir / "chain.ttr").string());
    ASSERT_NE(f.stream(), nullptr);
    fputs("half", f.stream());
    // The copy sits beside the file it replaces, so the rename never crosses file systems.
    EXPECT_EQ(t.entries(t.dir / "b"), 3u);
    EXPECT_EQ(t.entries(t.dir / "a"), 1u);
  }
  EXPECT_EQ(slurp(t.dir / "b" / "real.ttr"), "old\n");
  // Back to two entries: the abandoned temporary is gone.
  EXPECT_EQ(t.entries(t.dir / "b"), 2u);

  ASSERT_TRUE(writeAll((t.dir / "chain.ttr").string(), "new\n"));
  // The save replaced the final file, and both links are still links rather than regular files.
  EXPECT_TRUE(fs::is_symlink(t.dir / "chain.ttr"));
  EXPECT_TRUE(fs::is_symlink(t.dir / "a" / "link.ttr"));
  EXPECT_EQ(slurp(t.dir / "b" / "real.ttr"), "new\n");

  ASSERT_TRUE(writeAll((t.dir / "b" / "dangling.ttr").string(), "made\n"));
  EXPECT_TRUE(fs::is_symlink(t.dir / "b" / "dangling.ttr"));
  // Saving through a dangling link creates the file it names.
  EXPECT_EQ(slurp(t.dir / "b" / "missing.ttr"), "made\n");

  fs::create_symlink("loop2", t.dir / "loop1");
  fs::create_symlink("loop1", t.dir / "loop2");
  // Two links pointing at each other cannot be resolved, so the save fails and loop1 is left a
  // link.
  EXPECT_FALSE(writeAll((t.dir / "loop1").string(), "x"));
  EXPECT_TRUE(fs::is_symlink(t.dir / "loop1"));
}

TEST(AtomicFile, WritesPipesAndDevicesInPlace) {
  TempFolder t("lmvatomicfifo_");
  std::string fifo = (t.dir / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A non-blocking read end opens without a writer, and its being open lets the writer's later
  // open of the fifo succeed.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(writeAll(fifo, "through the pipe\n"));
  char buf[64] = {};
  // 17 bytes: the 16 characters of "through the pipe" and the newline.
  EXPECT_EQ(read(reader, buf, sizeof buf - 1), 17);
  EXPECT_STREQ(buf, "through the pipe\n");
  close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
  // Only the fifo is there: no temporary was made for it.
  EXPECT_EQ(t.entries(t.dir), 1u);

  // A descriptor name writes to whatever the descriptor is, as /dev/stdout does for a shell.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // The write end's descriptor number names the pipe; the 3 bytes read back are "fd\n".
  EXPECT_TRUE(writeAll("/dev/fd/" + std::to_string(p[1]), "fd\n"));
  close(p[1]);
  EXPECT_EQ(read(p[0], buf, sizeof buf), 3);
  close(p[0]);

  // A character device (a terminal of our own, not one the system needs) is written too.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string tty = ptsname(master);
  int keep = open(tty.c_str(), O_RDWR | O_NOCTTY);  // the terminal stays open between writes
  termios raw;
  tcgetattr(keep, &raw);
  // Raw mode stops the terminal from translating output, so the three bytes reach the master
  // unchanged.
  cfmakeraw(&raw);
  tcsetattr(keep, TCSANOW, &raw);
  EXPECT_TRUE(writeAll(tty, "tty"));
  EXPECT_TRUE(fs::is_character_file(tty));
  memset(buf, 0, sizeof buf);
  EXPECT_EQ(read(master, buf, sizeof buf - 1), 3);
  EXPECT_STREQ(buf, "tty");
  close(keep);
  close(master);
  // A folder cannot be saved over, and it is left a folder.
  EXPECT_FALSE(writeAll(t.dir.string(), "a folder is no file"));
  EXPECT_TRUE(fs::is_directory(t.dir));
}

TEST(AtomicFile, ReplacedFileKeepsItsModeAndNewOneFollowsUmask) {
  TempFolder t("lmvatomicmode_");
  fs::path kept = t.dir / "kept.ttr";
  std::ofstream(kept) << "old\n";
  // A mode set by hand, so the check below cannot pass merely because of the umask.
  chmod(kept.c_str(), 0640);
  ASSERT_TRUE(writeAll(kept.string(), "new\n"));
  struct stat st;
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  // 07777 keeps the permission and special bits and drops the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // With umask 077 a new file keeps at most owner bits; 0666 with 077 cleared gives the expected
  // 0600.
  mode_t old = umask(077);
  bool written = writeAll((t.dir / "fresh.ttr").string(), "x");
  // Restored before any ASSERT, so a failure cannot leave the process with umask 077.
  umask(old);
  ASSERT_TRUE(written);
  ASSERT_EQ(stat((t.dir / "fresh.ttr").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // A name near the file system's limit still leaves room for the temporary suffix.
  std::string longName = std::string(250, 'n') + ".ttr";
  // The name is 254 bytes long, so appending a suffix to it unchanged would pass the usual
  // 255-byte limit of a file name.
  EXPECT_TRUE(writeAll((t.dir / longName).string(), "long\n"));
  EXPECT_EQ(slurp(t.dir / longName), "long\n");
}

// A pid that no process has any more.
pid_t deadPid() {
  // The child exits at once and waitpid reaps it, so its pid names no live process.
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Sorted, so results do not depend on the order in which the folder lists its entries.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, KilledWriterLeavesNoTemporaryForTheNextSave) {
  TempFolder t("lmvatomickill_");
  const fs::path target = t.dir / "show.ttr";
  std::ofstream(target) << "old\n";
  // Writers killed in the middle of a save, as kill -9 does.
  int ready[2];
  // Each child writes one byte once its temporary exists and is flushed; reading it tells the
  // parent the temporary is on disk before anything is killed.
  ASSERT_EQ(pipe(ready), 0);
  std::vector<pid_t> killed;
  for (int i = 0; i < 2; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      AtomicFile f(target.string());
      fputs("half a theatre", f.stream());
      fflush(f.stream());
      (void)!write(ready[1], "x", 1);
      // Waits with the temporary open until SIGKILL, so no destructor runs and the temporary
      // stays.
      pause();
      _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    killed.push_back(pid);
  }
  // One that is still writing: its file must survive another process's save.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t live = fork();
  if (live == 0) {
    AtomicFile f(target.string());
    fputs("live\n", f.stream());
    (void)!write(ready[1], "x", 1);
    char c;
    (void)!read(go[0], &c, 1);
    // The exit status carries the result of commit.
    _exit(f.commit() ? 0 : 1);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  for (pid_t pid : killed) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // Two killed writers' temporaries plus the live one's.
  ASSERT_EQ(t.entries(t.dir), 4u);  // the target and three temporary files

  // A file of the pattern whose pid is gone but whose lock someone holds is not abandoned;
  // files of other names and other targets are none of this save's business.
  const std::string locked = "show.ttr.tmp-" + std::to_string(deadPid()) + "-AbCdEf";
  const std::string other = "other.ttr.tmp-" + std::to_string(deadPid()) + "-AbCdEf";
  // Two names break the pattern: no dash after tmp, and a pid that is not a number.
  for (const std::string& n :
       {locked, other, std::string("show.ttr.tmpQwErTy"), std::string("show.ttr.tmp-12x-AbCdEf")})
    std::ofstream(t.dir / n) << "x";
  int held = open((t.dir / locked).c_str(), O_RDONLY);
  // The pid in the name is dead, but this lock shows that someone still uses the file, so cleanup
  // must leave it.
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  ASSERT_TRUE(writeAll(target.string(), "new\n"));
  EXPECT_EQ(slurp(target), "new\n");
  const std::string livePrefix = "show.ttr.tmp-" + std::to_string(live) + "-";
  std::vector<std::string> names = namesIn(t.dir);
  // Target, live temporary, locked file, other target's file and the two non-matching names; both
  // killed temporaries are gone.
  EXPECT_EQ(names.size(), 6u);
  for (pid_t pid : killed)
    for (const std::string& n : names)
      EXPECT_EQ(n.find("tmp-" + std::to_string(pid) + "-"), std::string::npos) << n;
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [&](const std::string& n) { return n.rfind(livePrefix, 0) == 0; }),
            1);
  for (const std::string& n : {locked, other}) EXPECT_TRUE(fs::exists(t.dir / n)) << n;
  close(held);

  // The live writer still finishes its save.
  ASSERT_EQ(write(go[1], "x", 1), 1);
  int status = 0;
  waitpid(live, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(slurp(target), "live\n");
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

TEST(ListFiles, SortedCaseInsensitivePattern) {
  fs::path dir = fs::temp_directory_path() / ("lmvlist_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub.r20");
  for (const char* n : {"b.r20", "A.R20", "c.txt", "a.r20"}) std::ofstream(dir / n) << "x";
  auto names = listFiles(dir.string() + "/", "*.r20");
  // Matching ignores case, so A.R20 is included, while c.txt and the folder sub.r20 are not; the
  // sort is byte order, which puts 'A' before 'a'.
  EXPECT_EQ(names, (std::vector<std::string>{"A.R20", "a.r20", "b.r20"}));
  int64_t t = 0;
  EXPECT_TRUE(lastWriteTime((dir / "b.r20").string(), t));
  EXPECT_GT(t, 0);
  // A missing file gives false.
  EXPECT_FALSE(lastWriteTime((dir / "none").string(), t));
  fs::remove_all(dir);
}

TEST(Clock, ManualClockIsDrivenByHand) {
  ManualClock manual;
  manual.set(1500);
  const Clock& c = manual;
  EXPECT_EQ(c.nowMs(), 1500);
  // Microseconds are milliseconds times 1000: 1500 ms reads as 1500000.
  EXPECT_EQ(c.nowUs(), 1500000);
  manual.advance(250);
  EXPECT_EQ(c.nowMs(), 1750);
  // Two successive reads of the steady clock never go backwards.
  EXPECT_LE(steadyClock().nowMs(), steadyClock().nowMs());
}

}  // namespace
