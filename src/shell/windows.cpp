#include <QDialog>
#include <QPushButton>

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
  auto* saveView = new TsaveViewDialog(&main);
  QObject::connect(saveView->findChild<QPushButton*>("saveButton"), &QPushButton::clicked, &main,
                   [&main] { main.saveViewDialogSaveClick(); });
  shell(main, "TriserProperties", "Riser Properties");
  shell(main, "TdisplayProperties", "Display Properties");
  shell(main, "TtheatreProperties", "Theatre Properties");
  shell(main, "TdeviceSelect", "Select Object");
  shell(main, "Tpreferences", "Preferences");
  shell(main, "TtrussProperties", "Truss Properties");
  // Closing the group window ends the group edit, so that presses in the panes pick again.
  QObject::connect(shell(main, "TgroupProperties", "Group Properties"), &QDialog::finished, &main,
                   [&main] { main.groupEditEnd(); });
  shell(main, "TLightProperties", "Light Properties");
  shell(main, "TdmxSimulator", "DMX Tester");
  shell(main, "TdmxAllocation", "DMX Allocation");
  new TrubberBox(&main);
  new TloadTheatreWarning(&main);
  shell(main, "TpatchEditor", "Patch Editor");
  shell(main, "TserialComm", "Serial Comm");
  new TcheckRefresh(&main);
}

}  // namespace lmv
