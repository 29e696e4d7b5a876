#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <memory>

#include "shell/core/guard.h"
#include "shell/shelldialogs.h"
#include "shell/smalldialogs.h"
#include "shell/tlmvrun.h"

namespace lmv {
namespace {

// A window whose controls come with its own dialog's work; it exists, named, from start-up.
QDialog* shell(TlmvRun& main, const char* name, const char* caption) {
  auto* d = new QDialog(&main);
  d->setObjectName(name);
  d->setWindowTitle(caption);
  return d;
}

// A menu item of the main window that opens one of the tool dialogs.
void openFrom(TlmvRun& main, const char* item, int line, void (ShellDialogs::*open)()) {
  QAction* a = main.findChild<QAction*>(item);
  if (!a) return;
  QObject::connect(a, &QAction::triggered, &main, [&main, line, open] {
    guarded("run", line, [&] {
      main.endInteraction();
      if (ShellDialogs* d = main.shellDialogs()) (d->*open)();
    });
  });
}

}  // namespace

void createWindows(TlmvRun& main) {
  ShellDialogs& dialogs = main.setShellDialogs(std::make_unique<ShellDialogs>(main));
  auto* saveView = new TsaveViewDialog(&main);
  QObject::connect(saveView->findChild<QPushButton*>("saveButton"), &QPushButton::clicked, &main,
                   [&main] { main.saveViewDialogSaveClick(); });
  dialogs.create("TriserProperties");
  dialogs.create("TdisplayProperties");
  dialogs.create("TtheatreProperties");
  dialogs.create("TdeviceSelect");
  dialogs.create("Tpreferences");
  dialogs.create("TtrussProperties");
  dialogs.create("TgroupProperties");
  dialogs.create("TLightProperties");
  dialogs.create("TdmxSimulator");
  shell(main, "TdmxAllocation", "DMX Allocation");
  new TrubberBox(&main);
  new TloadTheatreWarning(&main);
  dialogs.create("TpatchEditor");
  dialogs.create("TserialComm");
  new TcheckRefresh(&main);
  openFrom(main, "dmxSimulator", 660, &ShellDialogs::showDmxTester);
  openFrom(main, "serialComm", 661, &ShellDialogs::showSerialComm);
}

}  // namespace lmv
