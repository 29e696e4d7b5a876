#pragma once
// Shared by the fuzz targets: a scratch folder of this process for the parsers that read
// files, the bundled content copied into it, and a quiet log.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/runlog.h"

namespace lmvfuzz {

namespace fs = std::filesystem;

// /tmp/lmvfuzz_<pid>/, made on first use and removed when the process ends.
inline const std::string& scratch() {
  static const std::string folder = [] {
    fs::path p = fs::temp_directory_path() / ("lmvfuzz_" + std::to_string(getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    // Nothing the log says is of use here; the sanitizers speak for themselves.
    lmv::setStatusSink(nullptr);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("lmvfuzz_" + std::to_string(getpid())), ec);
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

// The bundled files of data/<sub> (no generated ones) into the folder.
inline void copyBundled(const std::string& sub, const std::string& to) {
  for (const auto& e : fs::directory_iterator(fs::path(LMV_SOURCE_DIR) / "data" / sub)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name == "r20.lst" || name.find(".tmp") != std::string::npos)
      continue;
    fs::copy_file(e.path(), to + name, fs::copy_options::overwrite_existing);
  }
}

// A broken property of the target: said, then a crash for libFuzzer to keep.
[[noreturn]] inline void fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  abort();
}

}  // namespace lmvfuzz
