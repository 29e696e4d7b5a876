// lmvwiz: writes the extension file of one fixture without editing text.
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/cmdline.h"
#include "buildinfo.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "tlmvwiz.h"

namespace {

const char kUsage[] =
    "usage: lmvwiz [--fixtures DIR] [--extensions DIR] [FILE.lmv]\n"
    "       lmvwiz --help | --version\n"
    "The extension-file wizard: shows a fixture's DMX channels as a tree of attributes, specs\n"
    "and ranges, and saves them as one .lmv extension file.\n"
    "  --fixtures DIR    the personality (.r20) folder (default: the FixturePath setting, else\n"
    "                    Personalities/ of the program's folders)\n"
    "  --extensions DIR  the extension (.lmv) folder (default: the ExtensionPath setting, else\n"
    "                    Extensions/ of the program's folders)\n"
    "  FILE.lmv          an extension file: its folder becomes the extension folder and the\n"
    "                    fixture its Device line names is chosen\n";

// The fixture an extension file is for: its "Device NAME" line.
std::string deviceOf(const std::string& path) {
  // An unreadable file gives an empty name, since the loop never runs.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // A trailing CR is dropped so files with CRLF line ends match as well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Device ", 0) == 0) {
      // Position 7 is just past "Device "; extra spaces are skipped, so "Device  Spot" gives
      // "Spot", and a line of only spaces gives an empty name.
      size_t start = line.find_first_not_of(' ', 7);
      return start == std::string::npos ? "" : line.substr(start);
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // A result of 0 or more is the exit code of a handled --help or --version.
  if (int rc = lmv::answerHelpOrVersion(argc, argv, "lmvwiz", kUsage, LMV_VERSION_TEXT); rc >= 0)
    return rc;
  // Options of ours are refused before Qt wants a display; Qt takes its own ("-platform").
  for (int i = 1; i < argc; ++i) {
    // The folder value is skipped so a value beginning with "--" is not taken for an option.
    if (!strcmp(argv[i], "--fixtures") || !strcmp(argv[i], "--extensions"))
      ++i;
    else if (!strncmp(argv[i], "--", 2))
      return lmv::unknownOption("lmvwiz", argv[i]);
  }
  QApplication app(argc, argv);
  QApplication::setWindowIcon(QIcon(":/icons/lmvwiz.png"));
  lmv::ProgramFolders folders = lmv::startFolders(lmv::programFolder());
  std::string fixtures = folders.fixtures, extensions = folders.extensions;
  lmv::FileSettings settings(lmv::defaultSettingsPath());
  std::string error;
  // Non-empty settings override the program's folders; a failed read is only shown once the window
  // is up.
  bool settingsRead = lmv::readWizardFolders(settings, fixtures, extensions, &error);
  // Folders on the command line win over the settings (scripts, trying another library).
  std::string file;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--fixtures") && i + 1 < argc) {
      fixtures = lmv::asFolder(argv[++i]);
    } else if (!strcmp(argv[i], "--extensions") && i + 1 < argc) {
      extensions = lmv::asFolder(argv[++i]);
    } else if (argv[i][0] == '-') {
      return lmv::unknownOption("lmvwiz", argv[i]);
    } else if (!file.empty()) {
      fprintf(stderr, "lmvwiz: one extension file at most (try 'lmvwiz --help')\n");
      return 2;
    } else {
      file = argv[i];
      std::error_code ec;
      std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
      // The file's folder becomes the extension folder: "lights/a.lmv" gives the absolute lights/
      // folder; when absolute fails, "." is used.
      extensions = lmv::asFolder(ec ? "." : folder.string());
    }
  }
  lmv::TlmvWiz window(fixtures, extensions);
  window.show();
  if (!file.empty()) {
    auto* names = window.findChild<QComboBox*>("Name of fixture");
    // The device name must match an entry's text exactly; no match leaves no fixture chosen.
    int index = names ? names->findText(QString::fromStdString(deviceOf(file))) : -1;
    if (index >= 0) window.chooseFixture(index);
  }
  // The warning waits until the window is shown so it can sit over it.
  if (!settingsRead)
    QMessageBox::warning(&window, "Korvalis Lumivor Extension File Creator",
                         QString::fromStdString(error));
  return app.exec();
}
