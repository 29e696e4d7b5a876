#include "shell/lmvapp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cfenv>
#include <csignal>
#include <string>
#include <vector>

#include <QApplication>
#include <QSocketNotifier>

#include "platform/paths.h"
#include "platform/settings.h"
#include "shell/core/singleinstance.h"
#include "shell/core/startup.h"
#include "shell/lmvbus.h"
#include "shell/tlmvrun.h"

namespace lmv {
namespace {

// A signal handler reaches nothing but what is static, so the pipe it writes to is: it is set
// once, before the handler is installed, and only read after. (A signalfd would need the
// signals blocked in every thread, and the block would pass on to the programs we start.)
int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  char c = 1;
  ssize_t n = write(signalPipe[1], &c, 1);  // async-signal-safe; the loop does the rest
  (void)n;
}

// SIGTERM and SIGINT (a session ending, Ctrl+C) end the message loop like Exit does, so that
// the shut-down still saves the theatre and the window bounds.
void quitOnTerminate(QApplication& app) {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
    char buf[16];
    while (read(signalPipe[0], buf, sizeof buf) > 0) {
    }
    QApplication::quit();
  });
  struct sigaction sa = {};
  sa.sa_handler = onTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

int runLmv(int argc, char** argv) {
  SingleInstance instance(kProductName);
  if (!instance.acquired()) {
    // The running one stays and comes to the front; nothing else is passed on.
    QCoreApplication app(argc, argv);
    activateRunningInstance();
    return 0;
  }
  // Arithmetic faults give infinities and not-a-numbers, never traps.
  fedisableexcept(FE_ALL_EXCEPT);
  QApplication app(argc, argv);
  QApplication::setApplicationName(kProductName);
  QApplication::setApplicationDisplayName(kProductName);
  QApplication::setQuitOnLastWindowClosed(true);
  quitOnTerminate(app);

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
