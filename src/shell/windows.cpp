#include <QDialog>
#include <QPushButton>
#include <memory>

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
  // Closing the group window ends the group edit, so that presses in the panes pick again.
  QObject::connect(dialogs.create("TgroupProperties"), &QDialog::finished, &main,
                   [&main] { main.groupEditEnd(); });
  dialogs.create("TLightProperties");
  dialogs.create("TdmxSimulator");
  shell(main, "TdmxAllocation", "DMX Allocation");
  new TrubberBox(&main);
  new TloadTheatreWarning(&main);
  dialogs.create("TpatchEditor");
  dialogs.create("TserialComm");
  new TcheckRefresh(&main);
}

}  // namespace lmv
