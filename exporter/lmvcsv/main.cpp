// lmvcsv: with no arguments the dialog; with a show folder and a report file the same job
// without a window, for scripts and machines without a desktop.
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/cmdline.h"
#include "buildinfo.h"
#include "lmvcsv/exporterdlg.h"
#include "show/showdata.h"

namespace {

// Printed by usage and handed to answerHelpOrVersion, which uses it to answer --help.
const char kUsage[] =
    "usage: lmvcsv                        the dialog\n"
    "       lmvcsv SHOWFOLDER OUT.csv     the report of the show in SHOWFOLDER\n"
    "       lmvcsv --help | --version\n"
    "SHOWFOLDER holds a lighting console's show (KOR.SYS and MEMPOOL.SYS); the report is the\n"
    "rig report that lmv and lmvbatch import-report read. Options with one '-' go to Qt\n"
    "(-platform, -display, ...).\n";

int usage() {
  fputs(kUsage, stderr);
  // Wrong arguments exit with 2, which sets them apart from the 1 that commandLine returns when
  // loading or writing fails.
  return 2;
}

int commandLine(const std::string& folder, const std::string& out) {
  lmv::exporter::ShowData show;
  std::string message;
  if (!show.loadShow(folder, message)) {
    fprintf(stderr, "lmvcsv: %s\n", message.c_str());
    return 1;
  }
  // loadShow succeeds on a folder whose texts name no known console, so the command line treats
  // that case as a failure itself.
  if (show.showKind == lmv::exporter::kUnrecognised) {
    fprintf(stderr, "lmvcsv: %s holds no show of a known console\n", folder.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(out, ec);
  // If the path cannot be made absolute, the text is used as given.
  if (ec) path = out;
  if (!show.exportCsv(path.string(), message)) {
    fprintf(stderr, "lmvcsv: %s\n", message.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-negative code means --help or --version was answered, and the program ends with that
  // code.
  if (int rc = lmv::answerHelpOrVersion(argc, argv, "lmvcsv", kUsage, LMV_VERSION_TEXT); rc >= 0)
    return rc;
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], "--", 2) == 0) return lmv::unknownOption("lmvcsv", argv[i]);
  // Options start with '-' and belong to Qt (-platform, -display, ...).
  bool plain = argc > 1 && argv[1][0] != '-';
  // For example, "lmvcsv show out.csv" runs without a window, "lmvcsv show" prints the usage and
  // returns 2, and "lmvcsv -platform offscreen" opens the dialog. The second argument is not
  // checked for a leading '-'.
  if (plain && argc == 3) return commandLine(argv[1], argv[2]);
  if (plain) return usage();
  QApplication app(argc, argv);
  QApplication::setWindowIcon(QIcon(":/icons/lmvcsv.png"));
  lmv::exporter::CExporterDlg dialog;
  dialog.exec();
  // The exit code is 0 however the dialog ended.
  return 0;
}
