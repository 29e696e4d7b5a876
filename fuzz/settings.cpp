// The settings store's file text: whatever it reads, it writes into a text that reads back
// cleanly to the same keys and values, and that text writes out unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzutil.h"
#include "platform/settings.h"

namespace {

using Keys = std::vector<lmv::MemorySettings::Key>;

// Prints the reason together with the written text, so a failing input shows what the writer
// produced, then aborts so the fuzzer records it.
[[noreturn]] void fail(const char* what, const std::string& text) {
  fprintf(stderr, "%s; the written text:\n%s\n", what, text.c_str());
  abort();
}

// Keys match only in the same order: each path, then per value its name, its kind, and its number
// or its text, whichever the kind says.
bool same(const Keys& a, const Keys& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].path != b[i].path || a[i].values.size() != b[i].values.size()) return false;
    for (size_t j = 0; j < a[i].values.size(); ++j) {
      const lmv::MemorySettings::Value& x = a[i].values[j];
      const lmv::MemorySettings::Value& y = b[i].values[j];
      if (x.name != y.name || x.isInt != y.isInt ||
          (x.isInt ? x.number != y.number : x.text != y.text))
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (lmvfuzz::scratch(), true);
  (void)quiet;
  Keys first;
  (void)lmv::FileSettings::parse(std::string(reinterpret_cast<const char*>(data), size), first);
  const std::string text = lmv::FileSettings::serialize(first);
  Keys second;
  if (!lmv::FileSettings::parse(text, second)) fail("a written store does not read cleanly", text);
  if (!same(first, second)) fail("a written store reads back different keys or values", text);
  // Writing the reread keys must reproduce the text byte for byte.
  if (lmv::FileSettings::serialize(second) != text)
    fail("a written store writes differently", text);
  return 0;
}
