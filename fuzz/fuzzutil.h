#pragma once
// Shared by the fuzz targets: a scratch folder of this process for the parsers that read
// files, the bundled content copied into it, and a quiet log.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "base/runlog.h"

// Freed memory waits in a quarantine of 16 MB rather than 256: a use after free is still
// caught across many inputs, and memory comes back while its pages are still mapped, so an
// input no longer spends much of its time in page faults.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16";
}

namespace lmvfuzz {

namespace fs = std::filesystem;

// lmvfuzz_<pid>/ in /dev/shm when there is one (the files of an input then never reach a
// disk, and a saver's fsync costs nothing), else in the temporary folder; made on first use
// and removed when the process ends.
inline const fs::path& scratchPath() {
  static const fs::path path = [] {
    std::error_code ec;
    const fs::path base =
        access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path(ec);
    return base / ("lmvfuzz_" + std::to_string(getpid()));
  }();
  return path;
}

inline const std::string& scratch() {
  static const std::string folder = [] {
    const fs::path& p = scratchPath();
    fs::remove_all(p);
    fs::create_directories(p);
    // Nothing the log says is of use here; the sanitizers speak for themselves.
    lmv::setStatusSink(nullptr);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratchPath(), ec);
    });
    return p.string() + "/";
  }();
  return folder;
}

// A subfolder of the scratch folder, with its trailing "/".
inline std::string folder(const std::string& name) {
  fs::create_directories(scratch() + name);
  return scratch() + name + "/";
}

// Writes the bytes in place (the file keeps its inode, so its folder's time stays).
inline void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = fopen(path.c_str(), "wb")) {
    if (size) fwrite(data, 1, size, f);
    fclose(f);
  }
}

// The bytes as a file open for reading, without touching the file system (fmemopen reads
// them in place; an empty input reads as an empty file).
inline FILE* openBytes(const uint8_t* data, size_t size) {
  static char none[1];
  return size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : fmemopen(none, 0, "r");
}

// The bundled files of data/<sub> (no generated ones) into the folder.
inline void copyBundled(const std::string& sub, const std::string& to) {
  for (const auto& e : fs::directory_iterator(fs::path(LMV_SOURCE_DIR) / "data" / sub)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name == "r20.lst" || name.find(".tmp") != std::string::npos)
      continue;
    fs::copy_file(e.path(), to + name, fs::copy_options::overwrite_existing);
  }
}

// Takes a folder back to the files it held when first asked, so that what one input wrote
// there (imported personalities, index caches) is not found by the next.
inline void restoreFolder(const std::string& folder) {
  static std::map<std::string, std::set<std::string>> kept;
  auto [at, first] = kept.try_emplace(folder);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (first)
      at->second.insert(name);
    else if (!at->second.count(name))
      fs::remove_all(e.path(), ec);
  }
}

// A broken property of the target: said, then a crash for libFuzzer to keep.
[[noreturn]] inline void fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  abort();
}

}  // namespace lmvfuzz
