// Every file that loads is saved into one that loads again, and whose own save is the same
// text: no line the writer produces is lost to the reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzzutil.h"
#include "model/content.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "values/load.h"

namespace {

bool load(lmv::Theatre& t, std::string text) {
  lmv::Load in;
  if (!in.attach(fmemopen(text.data(), text.size(), "rb"))) return false;
  t.load(in);
  return in.state == lmv::ReadEnd;
}

std::string saved(lmv::Theatre& t, const std::string& path) {
  if (!t.save(path)) return std::string();
  std::string out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[65536];
    while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    fclose(f);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = lmvfuzz::scratch() + "roundtrip.ttr";
  std::string first;
  int count = 0;
  {
    auto t = std::make_unique<lmv::Theatre>();
    if (size == 0 || !load(*t, std::string(reinterpret_cast<const char*>(data), size))) return 0;
    count = t->content->objectList->count();
    first = saved(*t, path);
    if (first.empty()) return 0;  // refused with a message: nothing written, nothing lost
  }
  std::string second;
  {
    auto t = std::make_unique<lmv::Theatre>();
    if (!load(*t, first)) {
      fprintf(stderr, "a saved file does not load to its end\n");
      abort();
    }
    if (t->content->objectList->count() != count) {
      fprintf(stderr, "a saved file loads %d objects of %d\n", t->content->objectList->count(),
              count);
      abort();
    }
    second = saved(*t, path);
  }
  if (second != first) {
    fprintf(stderr, "a saved file saves differently\n");
    abort();
  }
  return 0;
}
