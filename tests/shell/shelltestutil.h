#pragma once
// A throw-away program folder for the shell tests: the bundled content copied from the source
// tree, so that nothing a test writes lands there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lmv::testing {

class ProgramFolder {
 public:
  ProgramFolder() {
    static int counter = 0;
    path = ::testing::TempDir() + "lmvshell-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++) + "/";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    std::filesystem::copy(std::string(LMV_SOURCE_DIR) + "/data", path,
                          std::filesystem::copy_options::recursive);
  }
  ~ProgramFolder() { std::filesystem::remove_all(path); }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  std::string path;  // ends in "/"
  std::string theatres() const { return path + "Theatres/"; }
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline bool exists(const std::string& path) {
  return std::filesystem::exists(path);
}

}  // namespace lmv::testing
