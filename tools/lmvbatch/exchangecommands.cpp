/*
 * Runs lmvbatch's GDTF and MVR commands. parse fills an ExchangeOptions from argv and checks which
 * options suit the command, then runExchangeCommand hands it to the GDTF import, the MVR import or
 * the MVR export. Each command builds a TheatreSetup from --fixtures and --extensions, or from the
 * program's default folders when they are absent. Errors go to standard error, and results such as
 * the written files and counts go to standard output.
 */
#include "exchangecommands.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "exchange/gdtf.h"
#include "exchange/gdtfimport.h"
#include "exchange/mvrrig.h"
#include "model/document.h"
#include "model/theatre.h"
#include "platform/paths.h"

using namespace lmv;

namespace {

// Returns 2, the usage exit code, so callers can pass its result straight back.
int usage(const char* problem) {
  fprintf(stderr, "lmvbatch: %s (lmvbatch --help lists the commands)\n", problem);
  return 2;
}

// Only called with a non-empty folder; for example "fix" becomes "fix/", and "fix/" is left as it
// is.
std::string asFolder(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

struct ExchangeOptions {
  std::string command;
  std::vector<std::string> files;
  std::string fixtures, extensions, mode, base;
  double unit = 10;
  bool listModes = false;
};

// Expects argv[1] to be a command that isExchangeCommand accepted. Returns 0 when the options fit,
// else the 2 from usage.
int parse(int argc, char** argv, ExchangeOptions& o) {
  o.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--fixtures" || a == "--extensions" || a == "--mode") {
      // The nested conditional picks which field takes the value after the option.
      if (i + 1 >= argc) return usage(("missing value for " + a).c_str());
      (a == "--fixtures" ? o.fixtures : a == "--extensions" ? o.extensions : o.mode) = argv[++i];
    } else if (a == "--list-modes") {
      o.listModes = true;
    } else if (a == "--base") {
      if (i + 1 >= argc) return usage("missing value for --base");
      o.base = argv[++i];
    } else if (a == "--unit") {
      // Short-circuit means argv[++i] is read only when a value exists; a zero from
      // mvrUnitMillimetres counts as an unknown unit.
      if (i + 1 >= argc || !(o.unit = mvrUnitMillimetres(argv[++i])))
        return usage("--unit takes mm, cm or in");
    } else if (a.size() > 1 && a[0] == '-') {
      return usage(("unknown option " + a).c_str());
    } else {
      o.files.push_back(a);
    }
  }
  const bool gdtf = o.command == "import-gdtf";
  // import-gdtf reads one file; the MVR commands take an input and an output.
  if (o.files.size() != (gdtf ? 1u : 2u)) return usage("wrong number of files");
  if (o.listModes && !o.mode.empty()) return usage("--list-modes does not go with --mode");
  if (!gdtf && (o.listModes || !o.mode.empty()))
    return usage("--mode and --list-modes go with import-gdtf only");
  if (!o.base.empty() && o.command != "import-mvr")
    return usage("--base goes with import-mvr only");
  return 0;
}

const char* kindName(char kind) {
  return kind == 'm' ? "moving mirror" : "moving head";
}

TheatreSetup setupFor(const ExchangeOptions& o) {
  ProgramFolders folders = defaultFolders(programFolder());
  TheatreSetup setup;
  setup.fixtureFolder = o.fixtures.empty() ? folders.fixtures : asFolder(o.fixtures);
  setup.extensionsFolder = o.extensions.empty() ? folders.extensions : asFolder(o.extensions);
  return setup;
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
  // Lists the file's modes for the message, each quoted and comma-separated, e.g. "A", "B"; an
  // unknown mode name is a usage error, exit 2.
  if (!o.mode.empty() && !f.mode(o.mode)) {
    std::string names;
    for (const GdtfMode& m : f.modes) names += (names.empty() ? "\"" : ", \"") + m.name + "\"";
    fprintf(stderr, "lmvbatch: %s: no mode \"%s\" (modes: %s)\n", o.files[0].c_str(),
            o.mode.c_str(), names.c_str());
    return 2;
  }
  TheatreSetup setup = setupFor(o);
  GdtfImport request;
  request.path = o.files[0];
  request.mode = o.mode;
  request.fixtureFolder = setup.fixtureFolder;
  request.extensionFolder = setup.extensionsFolder;
  GdtfImportResult r = importGdtfFixture(f, request);
  if (!r.ok) {
    fprintf(stderr, "lmvbatch: %s\n", r.error.c_str());
    return 1;
  }
  // kindName turns 'm' into "moving mirror"; every other kind letter prints as "moving head".
  printf("device %s (%s, %d channels)\n", r.device.c_str(), kindName(r.kind), r.channelCount);
  printf("written %s\nwritten %s\n", r.personalityPath.c_str(), r.extensionPath.c_str());
  for (const std::string& line : r.table) printf("  %s\n", line.c_str());
  return 0;
}

// import-mvr: the rig into the --base theatre or a new one, then saved; the problems on
// standard error, what was made on standard output.
int importMvrCommand(const ExchangeOptions& o) {
  TheatreSetup setup = setupFor(o);
  std::unique_ptr<Theatre> theatre = baseOrNewTheatre(o.base, setup);
  if (!theatre) return 1;
  // The fields go in by position; the fifth is true exactly when the rig goes into a --base
  // theatre.
  MvrImportResult r = importMvr(*theatre, {o.files[0], setup.fixtureFolder, setup.extensionsFolder,
                                           o.unit, !o.base.empty(), false});
  if (!r.ok) {
    fprintf(stderr, "lmvbatch: %s\n", r.error.c_str());
    return 1;
  }
  // Warnings do not fail the import; only r.ok decides the exit code.
  for (const std::string& w : r.warnings) fprintf(stderr, "lmvbatch: %s\n", w.c_str());
  printf("imported %d lights, %d trusses, %d risers, %d groups\n", r.lights, r.trusses, r.risers,
         r.groups);
  if (!r.skippedLine().empty()) printf("%s\n", r.skippedLine().c_str());
  // The theatre is saved to the second file only after a successful import; a failed save gives 1.
  return theatre->save(o.files[1]) ? 0 : 1;
}

int exportMvrCommand(const ExchangeOptions& o) {
  TheatreSetup setup = setupFor(o);
  std::unique_ptr<Theatre> theatre;
  if (!loadTheatreFile(o.files[0], setup, theatre)) {
    fprintf(stderr, "Could not load <%s>\n", o.files[0].c_str());
    return 1;
  }
  std::string error;
  if (!exportMvr(*theatre, {o.files[1], setup.extensionsFolder, o.unit}, error)) {
    fprintf(stderr, "lmvbatch: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// theatre stays null unless loadTheatreFile fills it. A new theatre uses the setup's folders and
// session.
std::unique_ptr<Theatre> baseOrNewTheatre(const std::string& base, const TheatreSetup& setup) {
  std::unique_ptr<Theatre> theatre;
  if (base.empty())
    return std::make_unique<Theatre>(setup.autoCenterObject, setup.fixtureFolder,
                                     setup.extensionsFolder, setup.session);
  if (!loadTheatreFile(base, setup, theatre)) {
    fprintf(stderr, "Could not load <%s>\n", base.c_str());
    return nullptr;
  }
  return theatre;
}

bool isExchangeCommand(const char* command) {
  // A null command is no exchange command.
  return command && (strcmp(command, "import-gdtf") == 0 || strcmp(command, "import-mvr") == 0 ||
                     strcmp(command, "export-mvr") == 0);
}

int runExchangeCommand(int argc, char** argv) {
  ExchangeOptions o;
  if (int rc = parse(argc, argv, o)) return rc;
  if (o.command == "import-mvr") return importMvrCommand(o);
  if (o.command == "export-mvr") return exportMvrCommand(o);
  // Only three commands reach here, and parse accepted the files for import-gdtf, so the remaining
  // case is the GDTF import.
  return importGdtfCommand(o);
}
