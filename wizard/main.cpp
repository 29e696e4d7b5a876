// lmvwiz: writes the extension file of one fixture without editing text.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

#include "platform/paths.h"
#include "platform/settings.h"
#include "tlmvwiz.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  lmv::ProgramFolders folders = lmv::defaultFolders(lmv::programFolder());
  std::string fixtures = folders.fixtures, extensions = folders.extensions;
  lmv::FileSettings settings(lmv::defaultSettingsPath());
  std::string error;
  bool settingsRead = lmv::readWizardFolders(settings, fixtures, extensions, &error);
  // Folders on the command line win over the settings (scripts, trying another library).
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--fixtures") && i + 1 < argc) {
      fixtures = lmv::asFolder(argv[++i]);
    } else if (!strcmp(argv[i], "--extensions") && i + 1 < argc) {
      extensions = lmv::asFolder(argv[++i]);
    } else {
      fprintf(stderr, "usage: lmvwiz [--fixtures DIR] [--extensions DIR]\n");
      return 2;
    }
  }
  lmv::TlmvWiz window(fixtures, extensions);
  window.show();
  if (!settingsRead)
    QMessageBox::warning(&window, "Korvalis Lumivor Extension File Creator",
                         QString::fromStdString(error));
  return app.exec();
}
