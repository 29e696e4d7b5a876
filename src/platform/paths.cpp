#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "base/runlog.h"
#include "base/text.h"

namespace lmv {

std::string programFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

ProgramFolders defaultFolders(const std::string& program) {
  return {program, program + "Theatres/", program + "Extensions/", program + "Personalities/"};
}

std::string userDataFolder() {
  std::string base = appDataFolder();
  return base.empty() ? "" : base + "/Korvalis/Lumivor/";
}

namespace {

// Copies the bundled folder `from` to `to` when `to` does not exist yet: into a temporary
// folder beside it first, renamed into place when complete, so that an interrupted first start
// leaves no half-filled folder behind (the next start fills it again).
bool fillOnce(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = fs::path(to).parent_path();  // `to` ends in "/"
  if (fs::is_directory(target, ec)) return true;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return false;
  std::string staging = target.string() + ".tmp" + std::to_string(getpid());
  fs::remove_all(staging, ec);
  fs::create_directory(staging, ec);
  if (ec) return false;
  if (fs::is_directory(fs::path(from).parent_path(), ec)) {
    fs::copy(fs::path(from).parent_path(), staging,
             fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    // A fixture cache of the program folder belongs to its own scan.
    fs::remove(fs::path(staging) / "r20.lst", ec);
    ec.clear();
  }
  fs::rename(staging, target, ec);
  if (ec) {
    // Another program of ours filled it meanwhile: theirs stays.
    fs::remove_all(staging, ec);
    return fs::is_directory(target, ec);
  }
  return true;
}

}  // namespace

ProgramFolders startFolders(const std::string& program) {
  // A folder that is not there (tests, a moved program) is not a read-only one.
  struct stat st;
  bool exists = stat(program.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return startFolders(program, !exists || access(program.c_str(), W_OK) == 0);
}

ProgramFolders startFolders(const std::string& program, bool programWritable) {
  ProgramFolders beside = defaultFolders(program);
  if (programWritable) return beside;
  std::string user = userDataFolder();
  if (user.empty()) return beside;
  ProgramFolders mine = defaultFolders(user);
  if (!fillOnce(beside.theatres, mine.theatres) || !fillOnce(beside.fixtures, mine.fixtures) ||
      !fillOnce(beside.extensions, mine.extensions))
    return beside;
  mine.program = beside.program;
  return mine;
}

std::string theatreFileName(const std::string& name) {
  if (!name.empty() && name.back() == '.') return name + "ttr";
  if (name.find('.') == std::string::npos) return name + ".ttr";
  return name;
}

std::string folderWithSlash(const std::string& folder) {
  if (!folder.empty() && folder.back() == '/') return folder;
  return folder + "/";
}

bool endsWithNoCase(const std::string& path, const std::string& name) {
  return path.size() >= name.size() &&
         equalsNoCase(std::string_view(path).substr(path.size() - name.size()), name);
}

}  // namespace lmv
