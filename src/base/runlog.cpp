#include "base/runlog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace lmv {
namespace {

// The log is the one process-wide thing left: every part of the program reports through it,
// from any thread (the DMX sources have their own), the way it would write to stderr. Whoever
// owns the program's lifetime installs the file (RunLog) and the sink; the lock keeps an
// install from racing a message. Recursive: a sink may log.
std::recursive_mutex logLock;
RunLog* theLog = nullptr;
StatusSink statusSink;

constexpr long kRotateAbove = 100000;

void createFolders(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);  // failures ignored
  }
}

void emit(int threshold, const char* label, const char* format, va_list args) {
  char text[kLogTextMax + 1];
  vsnprintf(text, sizeof text, format, args);
  std::lock_guard<std::recursive_mutex> hold(logLock);
  if (statusSink) statusSink(text);
  if (theLog && theLog->level() >= threshold) theLog->writeLine(label, text);
}

}  // namespace

void setStatusSink(StatusSink sink) {
  std::lock_guard<std::recursive_mutex> hold(logLock);
  statusSink = std::move(sink);
}

RunLog::RunLog(const std::string& p) : path(p) {
  file = fopen(path.c_str(), "a");
  if (!file) {
    createFolders(path);
    file = fopen(path.c_str(), "a");
  }
  if (!file) return;
  std::lock_guard<std::recursive_mutex> hold(logLock);
  theLog = this;
}

RunLog::~RunLog() {
  {
    std::lock_guard<std::recursive_mutex> hold(logLock);
    if (theLog == this) theLog = nullptr;
  }
  if (file) fclose(file);
}

RunLog* RunLog::global() {
  std::lock_guard<std::recursive_mutex> hold(logLock);
  return theLog;
}

void RunLog::writeLine(const char* label, const char* text) {
  if (!file) file = fopen(path.c_str(), "a");
  if (!file) return;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[64];
  asctime_r(&local, stamp);
  if (char* nl = strchr(stamp, '\n')) *nl = '\0';
  fprintf(file, "%s  %s  %s\n", stamp, label, text);
  fflush(file);
  if (ftell(file) > kRotateAbove) {
    fclose(file);
    file = nullptr;
    // The rotation keeps one old generation; rename replaces an existing one.
    rename(path.c_str(), (path + ".old").c_str());
    file = fopen(path.c_str(), "a");
  }
}

#define LMV_LOG_OP(name, threshold, label) \
  void name(const char* format, ...) {     \
    va_list args;                          \
    va_start(args, format);                \
    emit(threshold, label, format, args);  \
    va_end(args);                          \
  }

LMV_LOG_OP(logFatal, 1, "Fatal Error       ")
LMV_LOG_OP(logError, 2, "Recoverable Error ")
LMV_LOG_OP(logWarning, 3, "Warning           ")
LMV_LOG_OP(logStatus, 4, "Status information")
LMV_LOG_OP(logSystem, -2147483647 - 1, "System information")
#undef LMV_LOG_OP

std::string appDataFolder() {
  if (const char* appdata = getenv("APPDATA")) return appdata;
  if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  if (const char* home = getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
  return "";
}

std::string logFilePath(const std::string& programFolder) {
  std::string folder = appDataFolder();
  if (folder.empty() || folder.size() >= 100) return programFolder + "log.txt";
  return folder + "/Korvalis/Lumivor/log.txt";
}

}  // namespace lmv
