/*
 * Reads channel levels from text lines of the form "channel value" and stops at the first line
 * that breaks this form, reporting that line's number. Blank lines are skipped, as are lines whose
 * first word starts with #. Channels are 1-based in the text and 0-based in the result.
 */
#include "dmx/levels.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lmv {

namespace {
bool parseInt(const std::string& word, long lo, long hi, int& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // strtol also accepts a leading sign, so "+5" passes, while "5x" fails the end check below.
  long v = strtol(word.c_str(), &end, 10);
  // The whole word: a NUL inside the line must not end the number early.
  if (errno || end != word.c_str() + word.size() || v < lo || v > hi) return false;
  out = int(v);
  return true;
}
}  // namespace

LevelsResult parseLevels(const std::string& text) {
  LevelsResult result;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Every line counts toward the reported number, including comments and blank lines.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string channel, value, extra;
    words >> channel;
    if (channel.empty() || channel[0] == '#') continue;
    words >> value >> extra;
    int c = 0, v = 0;
    // Up to 1000 universes: far beyond any rig, small enough to keep buffers sane.
    if (!parseInt(channel, 1, 512 * 1000, c) || !parseInt(value, 0, 255, v) || !extra.empty()) {
      result.ok = false;
      result.badLine = number;
      result.error = "line " + std::to_string(number) +
                     ": expected \"channel value\" with channel "
                     "from 1 and value 0..255";
      return result;
    }
    // Example: channel 5 with value 255 is stored as {4, 255}. Levels parsed before a bad line
    // remain in the result.
    result.levels.push_back({c - 1, v});
  }
  return result;
}

LevelsResult readLevelsFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    LevelsResult r;
    r.ok = false;
    r.error = "cannot read " + path + ": it is a folder";
    return r;
  }
  // The file is opened in binary, so a CR at a line end reaches parseLevels, which strips it.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LevelsResult r;
    r.ok = false;
    r.error = "cannot read " + path;
    return r;
  }
  std::stringstream s;
  s << in.rdbuf();
  return parseLevels(s.str());
}

}  // namespace lmv
