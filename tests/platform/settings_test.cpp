/*
 * Tests the settings stores: FileSettings, which keeps keys and values in a regedit-style text
 * file, MemorySettings, SettingsGroup's chained reads, and defaultSettingsPath. The fixture makes
 * a folder for each process and points the file at a subfolder that does not exist yet. It routes
 * every status message into `messages`, so tests can count what a store reports. The tests cover
 * the file format and reading it back, names that ignore case, and tolerant reading of hand-edited
 * files. They also cover writers that share one file, values the file cannot hold, a folder that
 * cannot be written and a file that cannot be read. asOrdinaryUser runs a body in a child process
 * as "nobody" when the tests run as root.
 */
#include "platform/settings.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/runlog.h"

namespace fs = std::filesystem;
using namespace lmv;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid in the name keeps concurrent test processes apart, and remove_all clears what a run
    // with the same pid left behind.
    dir = fs::temp_directory_path() / ("lmvsettings_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The parent "sub" is never created here, so the tests also check that a store makes its own
    // folder.
    path = (dir / "sub" / "registry.reg").string();
    // The sink captures this, so TearDown must clear it before the fixture is destroyed.
    setStatusSink([this](const char* text) { messages.push_back(text); });
  }
  void TearDown() override {
    setStatusSink(nullptr);
    fs::remove_all(dir);
  }
  void writeFile(const std::string& text) {
    // writeFile makes the folder itself, because SetUp leaves it absent.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path dir;
  std::string path;
  std::vector<std::string> messages;
};

TEST_F(SettingsFile, WritesRegeditFormAndReadsItBack) {
  {
    // The inner scope ends this store before the file is checked, so a fresh store reads back only
    // what reached the file.
    FileSettings s(path);  // the folder does not exist yet
    EXPECT_FALSE(s.keyExists(kPreferencesKey));
    EXPECT_TRUE(s.writeInt(kPreferencesKey, "DMXOptions", 4));
    EXPECT_TRUE(s.writeInt(kPreferencesKey, "DMXBase", -1));
    EXPECT_TRUE(s.writeString(kPreferencesKey, "FixturePath", "C:\\a \"b\"/"));
    EXPECT_TRUE(s.createKey(kPositionsKey));
  }
  // The header is REGEDIT4. Each key is a bracketed section under HKEY_LOCAL_MACHINE, and integers
  // are eight hex digits (4 is 00000004, -1 is ffffffff). Strings are quoted, with each backslash
  // and quote escaped by a backslash, and a key with no values is a bare section.
  EXPECT_EQ(slurp(path),
            "REGEDIT4\n"
            "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\Preferences]\n"
            "\"DMXOptions\"=dword:00000004\n"
            "\"DMXBase\"=dword:ffffffff\n"
            "\"FixturePath\"=\"C:\\\\a \\\"b\\\"/\"\n"
            "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\Positions]\n");
  FileSettings s(path);
  int32_t n = 0;
  std::string text;
  EXPECT_EQ(s.readInt(kPreferencesKey, "dmxoptions", n), SettingStatus::ok);
  EXPECT_EQ(n, 4);
  // Key paths also ignore case: this lower-case path with an upper-case last part finds the
  // Preferences key.
  EXPECT_EQ(s.readInt("software\\korvalis\\lumivor\\PREFERENCES", "DMXBase", n), SettingStatus::ok);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(s.readString(kPreferencesKey, "FixturePath", text), SettingStatus::ok);
  EXPECT_EQ(text, "C:\\a \"b\"/");
  EXPECT_TRUE(s.keyExists(kPositionsKey));
  EXPECT_TRUE(s.valueNames(kPositionsKey).empty());
}

TEST_F(SettingsFile, MissingWrongTypeAndCaseOfNames) {
  MemorySettings s;
  int32_t n = 7;
  std::string text = "keep";
  // missing covers both an absent key and an absent value. On missing or wrongType the out
  // parameters keep their values (7 and "keep").
  EXPECT_EQ(s.readInt(kSettingsKey, "LogLevel", n), SettingStatus::missing);  // no key
  s.writeInt(kSettingsKey, "LogLevel", 3);
  EXPECT_EQ(s.readInt(kSettingsKey, "RenderDelay", n), SettingStatus::missing);  // no value
  EXPECT_EQ(s.readString(kSettingsKey, "LogLevel", text), SettingStatus::wrongType);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(text, "keep");
  // The stored spelling survives a write under another case; the type may change.
  s.writeString(kSettingsKey, "LOGLEVEL", "x");
  EXPECT_EQ(s.valueNames(kSettingsKey), std::vector<std::string>{"LogLevel"});
  EXPECT_EQ(s.readInt(kSettingsKey, "loglevel", n), SettingStatus::wrongType);
  EXPECT_TRUE(s.deleteValue(kSettingsKey, "logLEVEL"));
  EXPECT_TRUE(s.valueNames(kSettingsKey).empty());
  EXPECT_TRUE(s.keyExists(kSettingsKey));
}

TEST_F(SettingsFile, GroupStopsAtTheFirstWrongType) {
  MemorySettings s;
  s.writeInt(kPositionsKey, "Left", 10);
  s.writeString(kPositionsKey, "Top", "20");
  s.writeInt(kPositionsKey, "Width", 30);
  int left = 0, top = 0, width = 0, height = 5;
  SettingsGroup g(s, kPositionsKey);
  EXPECT_TRUE(g.keyExists());
  // Top is a string, so its readInt gives wrongType and the group reads nothing after it. Width is
  // never read even though it exists: left gets 10, while top, width and height keep 0, 0 and 5.
  g.readInt("Left", left).readInt("Top", top).readInt("Width", width).readInt("Height", height);
  EXPECT_TRUE(g.failed());
  EXPECT_EQ(g.error(), "Invalid data type for 'Top'");
  EXPECT_EQ(left, 10);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(width, 0);  // after the failure: defaults stay
  EXPECT_EQ(height, 5);
}

TEST_F(SettingsFile, HandEditedFileWithJunkKeepsWhatItCanRead) {
  // Also accepted are the version 5 header and CRLF endings. Dropped are a value before any key,
  // values under another root, a dword that is not hex or has more than eight digits, an
  // unterminated string, garbage lines and a section line without "]". RenderDelay is 0x32, then
  // 0x28, which is 40.
  writeFile(
      "Windows Registry Editor Version 5.00\r\n"
      "\"Orphan\"=dword:00000001\r\n"  // before any key
      "; a comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"Foreign\"=dword:00000002\r\n"  // another root is not ours
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\Settings]\r\n"
      "\"RenderDelay\"=dword:00000032\r\n"
      "\"Bad\"=dword:xyz\r\n"
      "\"TooLong\"=dword:123456789\r\n"
      "\"Open\"=\"no end\r\n"
      "garbage\r\n"
      "\"Escaped\"=\"a\\\\b\"  \r\n"
      "\"RenderDelay\"=dword:00000028\r\n"  // later wins
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\Settings\r\n");
  FileSettings s(path);
  int32_t n = 0;
  std::string text;
  EXPECT_EQ(s.readInt(kSettingsKey, "RenderDelay", n), SettingStatus::ok);
  EXPECT_EQ(n, 40);
  EXPECT_EQ(s.readString(kSettingsKey, "Escaped", text), SettingStatus::ok);
  EXPECT_EQ(text, "a\\b");
  // Names keep the order in which they first appear: RenderDelay stays first although a later line
  // rewrote it.
  EXPECT_EQ(s.valueNames(kSettingsKey), (std::vector<std::string>{"RenderDelay", "Escaped"}));
  EXPECT_EQ(s.readInt("SOFTWARE\\Other", "Foreign", n), SettingStatus::missing);
  // Every junk line is reported together in one status message for the whole reading.
  ASSERT_EQ(messages.size(), 1u);  // one line per reading, not per junk line
  EXPECT_NE(messages[0].find("unreadable lines ignored"), std::string::npos);
  // Reading again without a change says nothing more.
  s.readInt(kSettingsKey, "RenderDelay", n);
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(SettingsFile, TwoWritersOneAfterTheOtherKeepBothValues) {
  FileSettings a(path), b(path);
  int32_t n = 0;
  EXPECT_EQ(a.readInt(kPreferencesKey, "X", n), SettingStatus::missing);  // a has read the file
  EXPECT_EQ(b.readInt(kPreferencesKey, "X", n), SettingStatus::missing);
  for (int i = 0; i < 20; ++i) {  // quick succession: file times do not tell the writes apart
    // Each write must take in what the other store wrote just before it. A store writing from its
    // own stale copy would erase the other's value, and c would then miss A or B.
    ASSERT_TRUE(a.writeInt(kPreferencesKey, "A", i));
    ASSERT_TRUE(b.writeInt(kPreferencesKey, "B", i));
  }
  FileSettings c(path);
  EXPECT_EQ(c.readInt(kPreferencesKey, "A", n), SettingStatus::ok);
  EXPECT_EQ(n, 19);
  EXPECT_EQ(c.readInt(kPreferencesKey, "B", n), SettingStatus::ok);
  EXPECT_EQ(n, 19);
  // A reader sees another writer's change.
  EXPECT_EQ(a.readInt(kPreferencesKey, "B", n), SettingStatus::ok);
  EXPECT_EQ(n, 19);
}

TEST_F(SettingsFile, RefusesWhatTheFileCannotHold) {
  FileSettings s(path);
  // A line break in a string, an empty value name and "]" in a key name cannot be written as lines
  // of this format. Each is refused before anything is written, so the file never appears.
  EXPECT_FALSE(s.writeString(kPreferencesKey, "Name", "two\nlines"));
  EXPECT_FALSE(s.writeInt(kPreferencesKey, "", 1));
  EXPECT_FALSE(s.createKey("bad]key"));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsFile, UnwritableStoreFailsAndKeepsTheValueForThisRun) {
  // Root ignores mode 0500, so for root a plain file named "sub" stops the folder from being made.
  // For other users a read-only folder stops the file from being created.
  if (geteuid() == 0) {
    // Root writes anywhere: make the folder a file instead.
    fs::create_directories(dir);
    std::ofstream(dir / "sub") << "not a folder";
  } else {
    fs::create_directories(dir / "sub");
    chmod((dir / "sub").c_str(), 0500);
  }
  FileSettings s(path);
  EXPECT_FALSE(s.writeInt(kPositionsKey, "Left", 5));
  int32_t n = 0;
  // The failed write is still kept in memory for this run, and a status message reports the
  // failure.
  EXPECT_EQ(s.readInt(kPositionsKey, "Left", n), SettingStatus::ok);
  EXPECT_EQ(n, 5);
  EXPECT_FALSE(messages.empty());
  // Write permission is restored so that TearDown's remove_all can delete the folder.
  chmod((dir / "sub").c_str(), 0700);
}

// Runs body as an ordinary user, for whom file modes count (root reads any file): in a child
// that becomes "nobody" when the tests run as root. The result is what went wrong, or "".
// False when no ordinary user can be had.
bool asOrdinaryUser(const std::function<std::string()>& body, std::string& failures) {
  if (geteuid() != 0) {
    failures = body();
    return true;
  }
  const passwd* nobody = getpwnam("nobody");
  if (!nobody) return false;
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  int out[2];
  // The child's changes to memory are lost, so its verdict comes back through the pipe.
  if (pipe(out) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    // Supplementary groups and the gid are dropped before setuid, because after setuid the process
    // can no longer change them. Exit code 3 means the switch to nobody failed.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(3);
    const std::string text = body();
    (void)!write(out[1], text.data(), text.size());
    // _exit ends the child without running the parent's destructors or flushing inherited stdio
    // buffers a second time.
    _exit(0);
  }
  // The parent closes its own write end, or the read loop would never see end-of-file when the
  // child exits.
  close(out[1]);
  failures.clear();
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) failures.append(buf, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit code 3 makes the caller skip the test. Any other nonzero exit or a death by signal is
  // added as a failure.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return false;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "the child failed\n";
  return true;
}

TEST_F(SettingsFile, FileThatCannotBeReadIsKeptAndNeverReplaced) {
  const std::string original =
      "REGEDIT4\n"
      "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\Preferences]\n"
      "\"DMXOptions\"=dword:00000004\n"
      "\"FixturePath\"=\"/srv/fixtures\"\n"
      "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvalis\\Lumivor\\Settings]\n"
      "\"RenderDelay\"=dword:00000028\n";
  writeFile(original);
  const fs::path folder = fs::path(path).parent_path();
  if (const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr) {
    // The user owns the file and may replace it: only its mode keeps it from being read.
    chown(path.c_str(), nobody->pw_uid, nobody->pw_gid);
    chmod(folder.c_str(), 0777);
  }
  std::string failures;
  const bool ran = asOrdinaryUser(
      [&] {
        std::string bad;
        auto check = [&](bool ok, const char* what) {
          if (!ok) bad += std::string(what) + "\n";
        };
        FileSettings s(path);
        int32_t n = 0;
        // 40 is the dword 00000028 written above.
        check(s.readInt(kSettingsKey, "RenderDelay", n) == SettingStatus::ok && n == 40,
              "the file is read");
        // Unreadable for a moment, while the program writes what it writes at exit.
        chmod(path.c_str(), 0);
        // Clears what the first reading reported, so the check below finds that the three refusals
        // together produce one message.
        messages.clear();
        check(!s.writeInt(kPreferencesKey, "DMXOptions", 5), "a write is refused");
        check(!s.writeString(kSettingsKey, "LastTheatre", "a.ttr"), "a second write is refused");
        check(!s.deleteValue(kPreferencesKey, "FixturePath"), "a removal is refused");
        check(s.readInt(kSettingsKey, "RenderDelay", n) == SettingStatus::ok && n == 40,
              "the values last read stay in use");
        check(messages.size() == 1, "one message says so");
        check(!messages.empty() && messages[0].find(path) != std::string::npos &&
                  messages[0].find(strerror(EACCES)) != std::string::npos,
              "the message names the file and the reason");
        chmod(path.c_str(), 0644);
        // The refused writes neither truncated the file nor replaced it with the store's values.
        check(slurp(path) == original, "the file is as it was");
        // Readable again: the next write keeps everything the file holds.
        check(s.writeInt(kPositionsKey, "Left", 7), "a write succeeds once it reads");
        FileSettings c(path);
        std::string text;
        check(c.readString(kPreferencesKey, "FixturePath", text) == SettingStatus::ok &&
                  text == "/srv/fixtures",
              "the file's values are still there");
        check(c.readInt(kPositionsKey, "Left", n) == SettingStatus::ok && n == 7,
              "the new value is there");
        return bad;
      },
      failures);
  if (!ran) GTEST_SKIP() << "no ordinary user to run as";
  EXPECT_EQ(failures, "");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // After the child's later successful write, the file still has the 0644 mode the child set back.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(SettingsFile, DefaultPathFollowsTheEnvironment) {
  struct Case {
    const char* reg;
    const char* xdg;
    const char* home;
    const char* want;
  } cases[] = {
      {"/tmp/r.reg", "/x", "/h", "/tmp/r.reg"},
      {"", "/x", "/h", "/x/Korvalis/registry.reg"},
      {nullptr, nullptr, "/h", "/h/.config/Korvalis/registry.reg"},
  };
  auto set = [](const char* name, const char* v) {
    if (v)
      setenv(name, v, 1);
    else
      unsetenv(name);
  };
  // HOME is saved and restored because the rest of the process relies on it. The other two
  // variables are simply unset afterwards.
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    set("LMV_REGISTRY", c.reg);
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    // A non-empty LMV_REGISTRY wins. An empty one counts as unset and falls back to
    // XDG_CONFIG_HOME/Korvalis/registry.reg. With neither set, the path is
    // HOME/.config/Korvalis/registry.reg.
    EXPECT_EQ(defaultSettingsPath(), c.want);
  }
  unsetenv("LMV_REGISTRY");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
