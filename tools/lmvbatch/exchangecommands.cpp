#include "exchangecommands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/gdtf.h"
#include "exchange/gdtfimport.h"
#include "platform/paths.h"

using namespace lmv;

namespace {

int usage(const char* problem) {
  fprintf(stderr, "lmvbatch: %s (lmvbatch --help lists the commands)\n", problem);
  return 2;
}

std::string asFolder(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

struct ExchangeOptions {
  std::string command;
  std::vector<std::string> files;
  std::string fixtures, extensions, mode;
  bool listModes = false;
};

int parse(int argc, char** argv, ExchangeOptions& o) {
  o.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--fixtures" || a == "--extensions" || a == "--mode") {
      if (i + 1 >= argc) return usage(("missing value for " + a).c_str());
      (a == "--fixtures" ? o.fixtures : a == "--extensions" ? o.extensions : o.mode) = argv[++i];
    } else if (a == "--list-modes") {
      o.listModes = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage(("unknown option " + a).c_str());
    } else {
      o.files.push_back(a);
    }
  }
  if (o.files.size() != 1) return usage("wrong number of files");
  if (o.listModes && !o.mode.empty()) return usage("--list-modes does not go with --mode");
  return 0;
}

const char* kindName(char kind) {
  return kind == 'm' ? "moving mirror" : "moving head";
}

int importGdtfCommand(const ExchangeOptions& o) {
  GdtfFixture f;
  std::string error;
  if (!readGdtfFile(o.files[0], f, error)) {
    fprintf(stderr, "lmvbatch: %s\n", error.c_str());
    return 1;
  }
  if (o.listModes) {
    for (const std::string& line : gdtfModeLines(f)) printf("%s\n", line.c_str());
    return 0;
  }
  if (!o.mode.empty() && !f.mode(o.mode)) {
    std::string names;
    for (const GdtfMode& m : f.modes) names += (names.empty() ? "\"" : ", \"") + m.name + "\"";
    fprintf(stderr, "lmvbatch: %s: no mode \"%s\" (modes: %s)\n", o.files[0].c_str(),
            o.mode.c_str(), names.c_str());
    return 2;
  }
  ProgramFolders folders = defaultFolders(programFolder());
  GdtfImport request{o.files[0], o.mode,
                     o.fixtures.empty() ? folders.fixtures : asFolder(o.fixtures),
                     o.extensions.empty() ? folders.extensions : asFolder(o.extensions)};
  GdtfImportResult r = importGdtfFixture(f, request);
  if (!r.ok) {
    fprintf(stderr, "lmvbatch: %s\n", r.error.c_str());
    return 1;
  }
  printf("device %s (%s, %d channels)\n", r.device.c_str(), kindName(r.kind), r.channelCount);
  printf("written %s\nwritten %s\n", r.personalityPath.c_str(), r.extensionPath.c_str());
  for (const std::string& line : r.table) printf("  %s\n", line.c_str());
  return 0;
}

}  // namespace

bool isExchangeCommand(const char* command) {
  return command && strcmp(command, "import-gdtf") == 0;
}

int runExchangeCommand(int argc, char** argv) {
  ExchangeOptions o;
  if (int rc = parse(argc, argv, o)) return rc;
  return importGdtfCommand(o);
}
