// Loads libinstkit.so as the installer does and calls its checks through the plug-in
// signature: locks held by other processes, a private session bus, file dates, the USB
// service's block, and hostile variable blocks. Also runs instkit-check as scripts do.
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "instkit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSize = 64;
constexpr int kVariables = 25;
constexpr int kDeadlineMs = 10000;

InstkitFunction check(const char* name) {
  static void* library = dlopen(INSTKIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) ADD_FAILURE() << dlerror();
  return library ? reinterpret_cast<InstkitFunction>(dlsym(library, name)) : nullptr;
}

// Calls a check with $0 and $1 set in a block of 25 variables and returns $0.
std::string call(const char* name, const std::string& v0 = "", const std::string& v1 = "") {
  std::vector<char> block(size_t(kSize) * kVariables, '\0');
  v0.copy(block.data(), kSize - 1);
  v1.copy(block.data() + kSize, kSize - 1);
  InstkitFunction f = check(name);
  if (!f) return "<missing " + std::string(name) + ">";
  f(nullptr, kSize, block.data(), nullptr);
  return std::string(block.data(), strnlen(block.data(), kSize));
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "instkitXXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or with nullopt removes) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Waits for one byte from fd, up to the deadline.
bool readByte(int fd, char& byte) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, kDeadlineMs) == 1 && read(fd, &byte, 1) == 1;
}

// Another process: holds the lock file of a named mutex (when given one) until it is ended.
class Process {
 public:
  explicit Process(const std::string& lockPath = "") {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      char ok = '1';
      if (!lockPath.empty()) {
        int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
      }
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = '0';
    started_ = pid_ > 0 && readByte(ready[0], ok) && ok == '1';
    close(ready[0]);
  }
  ~Process() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return started_; }
  pid_t pid() const { return pid_; }
  // Whether it is still running; once ended it is reaped and its signal kept.
  bool running() {
    if (reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    reaped_ = true;
    endSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return false;
  }
  int endSignal() const { return endSignal_; }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
  bool reaped_ = false;
  int endSignal_ = 0;
};

struct Outcome {
  int code;
  std::string out;
};

// Runs instkit-check with the given arguments (shell words), standard output only.
Outcome runCheck(const std::string& args) {
  std::string cmd = std::string(INSTKIT_CHECK) + " " + args + " 2>/dev/null";
  Outcome r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

time_t utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

// A file whose last-write time is set to the given instant.
std::string fileWrittenAt(const TempDir& dir, const std::string& name, time_t seconds,
                          long nanoseconds = 0) {
  std::string path = dir.file(name);
  std::ofstream(path) << "x";
  timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  return path;
}

// Every test gets its own runtime folder, so lock files and the bus socket are private.
class Instkit : public ::testing::Test {
 protected:
  std::string lockPath(const std::string& name) {
    fs::create_directories(runtime.file("Korvalis"));
    return runtime.file("Korvalis/" + name + ".lock");
  }

  TempDir runtime;
  ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path()};
};

TEST(InstkitLibrary, ExportsTheTenChecksAndNothingOfItsOwn) {
  for (const char* name : kInstkitFunctions) EXPECT_NE(check(name), nullptr) << name;
  void* library = dlopen(INSTKIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(dlsym(library, "_ZN7instkit8lockHeldEPKc"), nullptr);
  EXPECT_EQ(dlsym(library, "_ZN3lmv8copyIntoEPcmSt17basic_string_viewIcSt11char_traitsIcEE"),
            nullptr);
  dlclose(library);
}

TEST_F(Instkit, AFreeLockAnswersZeroAndLeavesNothingBehind) {
  for (const char* f : {"IsZ7Running", "IsKorUsbRunning", "IsZ7UsbRunning"})
    EXPECT_EQ(call(f), "0") << f;
  EXPECT_TRUE(fs::is_empty(runtime.path())) << "a check created something";

  // A lock file its holder left behind is free, stays as it was, and is not kept locked.
  std::string stale = lockPath("Z7Instance");
  std::ofstream(stale) << "";
  EXPECT_EQ(call("IsZ7Running"), "0");
  int fd = open(stale.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  EXPECT_EQ(
      std::distance(fs::directory_iterator(runtime.file("Korvalis")), fs::directory_iterator()), 1);

  // Something that is no lock file does not stall the installer.
  ASSERT_EQ(mkfifo(lockPath("KorUsbInstance").c_str(), 0600), 0);
  EXPECT_EQ(call("IsKorUsbRunning"), "0");
}

TEST_F(Instkit, LocksHeldByAnotherProcess) {
  struct Case {
    std::set<std::string> held;
    const char* z7;
    const char* korUsb;
    const char* z7Usb;
  };
  const Case cases[] = {
      {{}, "0", "0", "0"},
      {{"Z7Instance"}, "1", "0", "0"},
      {{"KorUsbInstance"}, "0", "1", "0"},
      {{"Z7UsbInstance"}, "0", "0", "1"},
      {{"Z7UsbInstance", "KorUsbInstance"}, "0", "1", "0"},
      {{"Z7Instance", "Z7UsbInstance", "KorUsbInstance"}, "1", "1", "0"},
  };
  for (const Case& c : cases) {
    std::string names;
    for (const std::string& n : c.held) names += n + " ";
    SCOPED_TRACE("held: " + names);
    std::vector<std::unique_ptr<Process>> holders;
    for (const std::string& n : c.held) {
      holders.push_back(std::make_unique<Process>(lockPath(n)));
      ASSERT_TRUE(holders.back()->started());
    }
    EXPECT_EQ(call("IsZ7Running"), c.z7);
    EXPECT_EQ(call("IsKorUsbRunning"), c.korUsb);
    EXPECT_EQ(call("IsZ7UsbRunning"), c.z7Usb);
    EXPECT_EQ(runCheck("IsZ7Running").out, std::string(c.z7) + "\n");
  }
  // The holders are gone (killed, as a crash would): their locks are free again.
  EXPECT_EQ(call("IsZ7Running"), "0");
  EXPECT_EQ(call("IsKorUsbRunning"), "0");
}

TEST_F(Instkit, FileDatesInUtc) {
  struct Case {
    time_t seconds;
    long nanoseconds;
    const char* date;
    const char* dateTime;
  };
  const Case cases[] = {
      {utc(2006, 3, 5, 14, 7, 9), 0, "05-Mar-2006", "2006-03-05 14:07:09"},
      // Whole seconds are cut, never rounded up.
      {utc(2006, 3, 5, 14, 7, 9), 999999999, "05-Mar-2006", "2006-03-05 14:07:09"},
      {utc(1999, 12, 31, 23, 59, 59), 0, "31-Dec-1999", "1999-12-31 23:59:59"},
      {utc(2024, 2, 29, 0, 0, 0), 0, "29-Feb-2024", "2024-02-29 00:00:00"},
      // Before 1970 the seconds count is negative and still cut towards the earlier second.
      {utc(1969, 12, 31, 23, 59, 59), 500000000, "31-Dec-1969", "1969-12-31 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dateTime);
    std::string path = fileWrittenAt(runtime, "f", c.seconds, c.nanoseconds);
    EXPECT_EQ(call("GetFileModifiedDate", path), c.date);
    EXPECT_EQ(call("GetFileModifiedDateTime", path), c.dateTime);
  }
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) {
    std::string path = fileWrittenAt(runtime, "m", utc(2010, m, 1, 0, 0, 0));
    EXPECT_EQ(call("GetFileModifiedDate", path), std::string("01-") + months[m - 1] + "-2010");
  }
  // No file, no date: the answer is empty, not the path left in $0.
  EXPECT_EQ(call("GetFileModifiedDate", runtime.file("none")), "");
  EXPECT_EQ(call("GetFileModifiedDateTime", runtime.file("none")), "");
}

TEST_F(Instkit, FixtureLibraryVersion) {
  std::string library = fileWrittenAt(runtime, "library.r20", utc(2006, 3, 5, 14, 7, 9));
  std::string missing = runtime.file("none.r20");
  std::string loop = runtime.file("loop.r20");
  fs::create_symlink(loop, loop);  // exists, but its time cannot be read
  struct Case {
    const std::string& path;
    const char* reference;
    const char* answer;
  };
  const Case cases[] = {
      {library, "2006-03-05 14:07:10", "0"},  // one second older
      {library, "2006-03-05 14:07:09", "1"},  // same second
      {library, "2006-03-05 14:07:08", "1"},
      {library, "2005-12-31 23:59:59", "1"},  // the first differing field decides
      {library, "2007-01-01 00:00:00", "0"},
      {library, "2006-3-5 14:7:10   ", "0"},  // read as "%d", 19 characters in all
      // A date alone is not 19 characters: "1" without looking at the file.
      {missing, "2006-03-05", "1"},
      {missing, "2006-03-05 14:07:09 ", "1"},
      // 19 characters that are no date-time cannot show the library is out of date.
      {missing, "abcdefghijklmnopqrs", "1"},
      {missing, "9999999999999999999", "1"},
      // Nothing installed: the library is to be installed.
      {missing, "2006-03-05 14:07:09", "0"},
      // Installed but undatable: kept rather than risk overwriting a newer one.
      {loop, "2006-03-05 14:07:09", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " vs " + c.reference);
    EXPECT_EQ(call("CheckFixtureLibraryVersion", c.path, c.reference), c.answer);
  }
}

TEST_F(Instkit, OperatingSystemChecksAnswerZeroOnLinux) {
  EXPECT_EQ(call("IsWindowsXP"), "0");
  EXPECT_EQ(call("IsWindowsXPEmbedded"), "0");
}

// Hostile blocks: tiny or zero sizes, no block at all, variables without terminators.
// Nothing may be written past stringSize bytes of $0 and nothing may crash.
TEST_F(Instkit, NoWriteBeyondTheVariable) {
  std::string file = fileWrittenAt(runtime, "f", utc(2006, 3, 5, 14, 7, 9));
  const char filler = 'Z';
  for (const char* name : kInstkitFunctions) {
    InstkitFunction f = check(name);
    ASSERT_NE(f, nullptr);
    f(nullptr, kSize, nullptr, nullptr);
    for (int size : {-1, 0, 1, 2, 4, 16}) {
      for (bool terminated : {false, true}) {
        SCOPED_TRACE(std::string(name) + " size " + std::to_string(size) +
                     (terminated ? " empty $0" : " unterminated"));
        std::vector<char> block(16 * kVariables + 16, filler);
        if (terminated && size > 0) block[0] = block[size] = '\0';
        std::vector<char> before = block;
        f(nullptr, size, block.data(), nullptr);
        size_t from = size > 0 ? size_t(size) : 0;
        EXPECT_TRUE(std::equal(block.begin() + from, block.end(), before.begin() + from));
        if (size > 0 && strcmp(name, "CloseKorUsb") != 0) {
          EXPECT_NE(memchr(block.data(), '\0', size), nullptr) << "$0 left unterminated";
        }
      }
    }
  }
  // A long answer in a short variable is cut to fit, terminator included.
  std::vector<char> block(5 * kVariables, filler);
  memcpy(block.data(), "/", 2);
  check("GetFileModifiedDateTime")(nullptr, 5, block.data(), nullptr);
  std::string full = call("GetFileModifiedDateTime", "/");
  ASSERT_EQ(full.size(), 19u);
  EXPECT_EQ(std::string(block.data()), full.substr(0, 4));
  EXPECT_EQ(block[5], filler);
  // Overlong $0 and $1 (no terminator within 16 bytes) name no file and no date.
  std::vector<char> overlong(16 * kVariables, 'a');
  check("GetFileModifiedDate")(nullptr, 16, overlong.data(), nullptr);
  EXPECT_STREQ(overlong.data(), "");
  std::fill(overlong.begin(), overlong.end(), 'a');
  check("CheckFixtureLibraryVersion")(nullptr, 16, overlong.data(), nullptr);
  EXPECT_STREQ(overlong.data(), "1");
  EXPECT_EQ(overlong[16], 'a');
}

// A private bus of our own, listening on $dir/bus.
class Bus {
 public:
  explicit Bus(const std::string& dir) {
    int out[2];
    if (pipe(out) != 0) return;
    std::string listen = "--address=unix:path=" + dir + "/bus";
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address",
             listen.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char c;
    while (pid_ > 0 && readByte(out[0], c) && c != '\n') address_ += c;
    close(out[0]);
  }
  ~Bus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A connection of this test process to the bus, owning a name while it lives.
class NameOwner {
 public:
  NameOwner(const std::string& address, const char* name) : name_(name) {
    DBusError error;
    dbus_error_init(&error);
    bus_ = dbus_connection_open_private(address.c_str(), &error);
    if (bus_) {
      dbus_connection_set_exit_on_disconnect(bus_, FALSE);
      owned_ = dbus_bus_register(bus_, &error) &&
               dbus_bus_request_name(bus_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                   DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    if (dbus_error_is_set(&error)) ADD_FAILURE() << error.message;
    dbus_error_free(&error);
  }
  ~NameOwner() {
    if (!bus_) return;
    // Released by a round trip, so the bus no longer lists us when the test goes on.
    if (owned_) dbus_bus_release_name(bus_, name_, nullptr);
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
  }
  NameOwner(const NameOwner&) = delete;
  NameOwner& operator=(const NameOwner&) = delete;
  bool owned() const { return owned_; }

 private:
  const char* name_;
  DBusConnection* bus_ = nullptr;
  bool owned_ = false;
};

TEST_F(Instkit, LmvRunningMeansItsBusNameHasAnOwner) {
  ScopedEnv noDisplay("DISPLAY", std::nullopt);  // nothing to autolaunch a bus with either
  {
    // No session bus at all.
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    EXPECT_EQ(call("IsLmvRunning"), "0");
  }
  {
    ScopedEnv deadBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime.file("gone"));
    EXPECT_EQ(call("IsLmvRunning"), "0");
  }
  Bus bus(runtime.path());
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  {
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    EXPECT_EQ(call("IsLmvRunning"), "0");
    {
      NameOwner other(bus.address(), "Korvalis.Other");
      ASSERT_TRUE(other.owned());
      EXPECT_EQ(call("IsLmvRunning"), "0");
    }
    {
      NameOwner lmv(bus.address(), "Korvalis.Lumivor");
      ASSERT_TRUE(lmv.owned());
      EXPECT_EQ(call("IsLmvRunning"), "1");
      EXPECT_EQ(runCheck("IsLmvRunning").out, "1\n");
    }
    EXPECT_EQ(call("IsLmvRunning"), "0");
  }
  // Without an address the user's bus socket in the runtime folder is the session bus.
  ScopedEnv noAddress("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  NameOwner lmv(bus.address(), "Korvalis.Lumivor");
  ASSERT_TRUE(lmv.owned());
  EXPECT_EQ(call("IsLmvRunning"), "1");
}

// lmv on another session bus (or none the installer can reach) still holds its lock file.
TEST_F(Instkit, LmvRunningAnswersFromItsLockFileWithoutABus) {
  ScopedEnv noDisplay("DISPLAY", std::nullopt);
  ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  EXPECT_EQ(call("IsLmvRunning"), "0");
  {
    Process lmv(lockPath("Korvalis Lumivor"));
    ASSERT_TRUE(lmv.started());
    EXPECT_EQ(call("IsLmvRunning"), "1");
    EXPECT_EQ(runCheck("IsLmvRunning").out, "1\n");
  }
  // A lock file left behind by an lmv that ended is free.
  EXPECT_EQ(call("IsLmvRunning"), "0");
}

// The USB service's block, written as the service would: its pid where its window handle was.
class UsbBlock {
 public:
  UsbBlock(pid_t pid, off_t size) {
    int fd = shm_open("/Z7DmxUsb", O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return;
    created_ = true;
    unsigned char head[8] = {0,
                             0,
                             0,
                             0,
                             (unsigned char)(pid),
                             (unsigned char)(pid >> 8),
                             (unsigned char)(pid >> 16),
                             (unsigned char)(pid >> 24)};
    ok_ = ftruncate(fd, size) == 0 && pwrite(fd, head, sizeof head, 0) == sizeof head;
    close(fd);
  }
  ~UsbBlock() {
    if (created_) shm_unlink("/Z7DmxUsb");
  }
  UsbBlock(const UsbBlock&) = delete;
  UsbBlock& operator=(const UsbBlock&) = delete;
  bool ok() const { return ok_; }

 private:
  bool created_ = false;
  bool ok_ = false;
};

TEST_F(Instkit, CloseKorUsbEndsOnlyTheServiceHoldingItsLock) {
  int existing = shm_open("/Z7DmxUsb", O_RDONLY, 0);
  if (existing >= 0) {
    close(existing);
    GTEST_SKIP() << "a /Z7DmxUsb block exists on this machine";
  }
  Process service(lockPath("KorUsbInstance"));
  Process unrelated;
  Process otherHolder(lockPath("Z7Instance"));
  ASSERT_TRUE(service.started() && unrelated.started() && otherHolder.started());

  auto closeKeeps = [](const char* keep) {
    std::vector<char> block(size_t(kSize) * kVariables, '\0');
    strcpy(block.data(), keep);
    check("CloseKorUsb")(nullptr, kSize, block.data(), nullptr);
    return std::string(block.data());
  };
  // No block: the service is not running, nothing to do.
  EXPECT_EQ(closeKeeps("keep"), "keep");
  struct Case {
    const char* what;
    pid_t pid;
    off_t size;
  };
  const Case spared[] = {
      {"a stale block naming an unrelated process", unrelated.pid(), 133136},
      {"a block naming a process holding another lock", otherHolder.pid(), 133136},
      {"a block too short to be the service's", service.pid(), 8},
      {"a block naming no process", 0, 133136},
  };
  for (const Case& c : spared) {
    SCOPED_TRACE(c.what);
    UsbBlock block(c.pid, c.size);
    ASSERT_TRUE(block.ok());
    EXPECT_EQ(closeKeeps("keep"), "keep");
    EXPECT_TRUE(service.running());
    EXPECT_TRUE(unrelated.running());
    EXPECT_TRUE(otherHolder.running());
  }
  UsbBlock block(service.pid(), 133136);
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(closeKeeps("keep"), "keep");
  // The call returns once the service has ended.
  EXPECT_FALSE(service.running());
  EXPECT_EQ(service.endSignal(), SIGTERM);
  EXPECT_TRUE(unrelated.running());
}

TEST_F(Instkit, CheckCommandForScripts) {
  std::string file = fileWrittenAt(runtime, "library.r20", utc(2006, 3, 5, 14, 7, 9));
  Outcome dated = runCheck("GetFileModifiedDateTime " + file);
  EXPECT_EQ(dated.code, 0);
  EXPECT_EQ(dated.out, "2006-03-05 14:07:09\n");
  EXPECT_EQ(runCheck("GetFileModifiedDate " + file).out, "05-Mar-2006\n");
  EXPECT_EQ(runCheck("CheckFixtureLibraryVersion " + file + " '2006-03-05 14:07:10'").out, "0\n");
  EXPECT_EQ(runCheck("IsWindowsXP").out, "0\n");
  // Usage errors: no function, one that is not a check, too many or too long arguments.
  const std::vector<std::string> usageErrors = {"", "malloc", "isz7running", "IsZ7Running a b c",
                                                "GetFileModifiedDate " + std::string(9000, 'a')};
  for (const std::string& bad : usageErrors) {
    SCOPED_TRACE(bad.substr(0, 40));
    Outcome r = runCheck(bad);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
