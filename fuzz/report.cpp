// The CSV rig report, imported into a new theatre, which is then exported again.
#include <cstdint>
#include <string>

#include "fuzzutil.h"
#include "model/theatre.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = lmvfuzz::folder("report");
  lmvfuzz::writeBytes(folder + "rig.csv", data, size);
  lmv::Theatre theatre;
  if (lmv::importReport(theatre, folder + "rig.csv"))
    lmv::exportReport(theatre, folder + "out.csv");
  return 0;
}
