/*
 * Checks startFolders and userDataFolder against a program folder built in a temporary folder,
 * with XDG_DATA_HOME pointing at a data folder that does not yet exist and APPDATA unset. A
 * writable program folder keeps its own subfolders; a read-only one moves them into the user's
 * data folder, filled from the bundled files on the first start only. Without any user data folder
 * the program folders stay. Install saves and restores the environment it changes.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace lmv;

namespace {

// The files here hold one line each.
std::string lineOf(const std::string& path) {
  std::string line;
  std::ifstream in(path);
  // Only the first line, without its newline, so "theatre\n" compares as "theatre".
  std::getline(in, line);
  return line;
}

void put(const fs::path& p, const std::string& text) {
  // Parent folders are created first, so any nested path can be written.
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An installed program folder with bundled content, and a user whose data folder is fresh.
struct Install {
  fs::path root = fs::temp_directory_path() / ("lmvpaths_" + std::to_string(getpid()));
  // Ends in a slash because the expected folders are this string with "Theatres/" and the like
  // appended.
  std::string program = (root / "opt/lumivor").string() + "/";
  std::string data = (root / "home/data").string();
  std::optional<std::string> oldXdg, oldAppdata;

  Install() {
    fs::remove_all(root);
    put(root / "opt/lumivor/Theatres/default.ttr", "theatre\n");
    put(root / "opt/lumivor/Personalities/orbit.r20", "fixture\n");
    put(root / "opt/lumivor/Personalities/r20.lst", "stale cache\n");
    put(root / "opt/lumivor/Extensions/default.lmv", "extension\n");
    // The earlier values are kept so the destructor can put the environment back for later tests.
    if (const char* v = getenv("XDG_DATA_HOME")) oldXdg = v;
    if (const char* v = getenv("APPDATA")) oldAppdata = v;
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    unsetenv("APPDATA");
  }
  ~Install() {
    oldXdg ? setenv("XDG_DATA_HOME", oldXdg->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    if (oldAppdata) setenv("APPDATA", oldAppdata->c_str(), 1);
    std::error_code ec;
    // The error_code form, so a failed cleanup cannot throw from a destructor.
    fs::remove_all(root, ec);
  }
};

TEST(StartFolders, WritableProgramFolderKeepsItsOwnFolders) {
  Install in;
  ProgramFolders f = startFolders(in.program, true);
  EXPECT_EQ(f.theatres, in.program + "Theatres/");
  EXPECT_EQ(f.fixtures, in.program + "Personalities/");
  // A writable program folder leaves the data folder uncreated.
  EXPECT_FALSE(fs::exists(in.data));
  // A folder that does not exist is no read-only install either.
  EXPECT_EQ(startFolders("/no/such/lumivor/").theatres, "/no/such/lumivor/Theatres/");
}

TEST(StartFolders, ReadOnlyProgramFolderMovesWritesToTheUsersFolderFilledOnce) {
  Install in;
  // A fixed two-level subfolder of XDG_DATA_HOME, ending in a slash.
  const std::string user = in.data + "/Korvalis/Lumivor/";
  EXPECT_EQ(userDataFolder(), user);
  ProgramFolders f = startFolders(in.program, false);
  EXPECT_EQ(f.program, in.program);
  EXPECT_EQ(f.theatres, user + "Theatres/");
  EXPECT_EQ(f.fixtures, user + "Personalities/");
  EXPECT_EQ(f.extensions, user + "Extensions/");
  EXPECT_EQ(lineOf(f.theatres + "default.ttr"), "theatre");
  EXPECT_EQ(lineOf(f.fixtures + "orbit.r20"), "fixture");
  EXPECT_EQ(lineOf(f.extensions + "default.lmv"), "extension");
  EXPECT_FALSE(fs::exists(f.fixtures + "r20.lst"));  // the program folder's own scan
  // Only the first start fills: what the user changed or removed stays so.
  put(f.theatres + "default.ttr", "mine\n");
  fs::remove(f.fixtures + "orbit.r20");
  // The user folder now exists, so this start copies nothing again.
  startFolders(in.program, false);
  EXPECT_EQ(lineOf(f.theatres + "default.ttr"), "mine");
  EXPECT_FALSE(fs::exists(f.fixtures + "orbit.r20"));
  // Nothing of the filling is left beside the folders.
  for (const auto& e : fs::directory_iterator(user))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(StartFolders, WithoutAUsersFolderTheProgramFoldersStay) {
  Install in;
  unsetenv("XDG_DATA_HOME");
  std::optional<std::string> home;
  if (const char* h = getenv("HOME")) home = h;
  // With neither XDG_DATA_HOME nor HOME set there is no user folder, so even a read-only program
  // folder keeps its own folders.
  unsetenv("HOME");
  EXPECT_EQ(userDataFolder(), "");
  EXPECT_EQ(startFolders(in.program, false).theatres, in.program + "Theatres/");
  if (home) setenv("HOME", home->c_str(), 1);
}

}  // namespace
