#include "shell/lmvapp.h"

#include <cfenv>
#include <string>
#include <vector>

#include <QApplication>

#include "platform/paths.h"
#include "platform/settings.h"
#include "shell/core/singleinstance.h"
#include "shell/core/startup.h"
#include "shell/tlmvrun.h"

namespace lmv {

int runLmv(int argc, char** argv) {
  SingleInstance instance(kProductName);
  if (!instance.acquired()) return 0;  // the running one stays; nothing is passed on
  // Arithmetic faults give infinities and not-a-numbers, never traps.
  fedisableexcept(FE_ALL_EXCEPT);
  QApplication app(argc, argv);
  QApplication::setApplicationName(kProductName);
  QApplication::setApplicationDisplayName(kProductName);
  QApplication::setQuitOnLastWindowClosed(true);

  std::vector<std::string> args;  // what Qt left of the command line
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  FileSettings store(defaultSettingsPath());
  TlmvRun main(store, programFolder(), args);
  createWindows(main);
  main.AllFormsCreated();
  app.exec();
  return 0;
}

}  // namespace lmv
