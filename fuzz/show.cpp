// A console show, both files from one input: a big-endian 32-bit length n, then n bytes of
// KOR.SYS (fewer when the input ends first), then MEMPOOL.SYS to the end. Loaded from a folder
// as the exporter does, then its report made twice, which must give the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzzutil.h"
#include "show/showdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const std::string folder = lmvfuzz::folder("show");
  const size_t declared =
      size_t(data[0]) << 24 | size_t(data[1]) << 16 | size_t(data[2]) << 8 | data[3];
  const size_t korSize = declared < size - 4 ? declared : size - 4;
  lmvfuzz::writeBytes(folder + "KOR.SYS", data + 4, korSize);
  lmvfuzz::writeBytes(folder + "MEMPOOL.SYS", data + 4 + korSize, size - 4 - korSize);

  lmv::exporter::ShowData show;
  std::string message;
  if (!show.loadShow(folder, message)) return 0;
  if (show.consoleData.size() != korSize || show.poolData.size() != size - 4 - korSize) {
    fprintf(stderr, "a loaded show does not hold its files whole\n");
    abort();
  }
  std::string first, second;
  const bool ok = show.reportText("/tmp/show.csv", first, message);
  if (ok && !message.empty()) {
    fprintf(stderr, "a report came with a message: %s\n", message.c_str());
    abort();
  }
  if (show.reportText("/tmp/show.csv", second, message) != ok || second != first) {
    fprintf(stderr, "exporting twice gives different reports\n");
    abort();
  }
  return 0;
}
