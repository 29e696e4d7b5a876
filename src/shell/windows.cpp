#include <QDialog>
#include <QPushButton>
#include <memory>

#include "dialogs/groupproperties.h"
#include "shell/shelldialogs.h"
#include "shell/smalldialogs.h"
#include "shell/tlmvrun.h"

namespace lmv {

void createWindows(TlmvRun& main) {
  ShellDialogs& dialogs = main.setShellDialogs(std::make_unique<ShellDialogs>(main));
  dialogs.createAll();
  QObject::connect(dialogs.saveView()->findChild<QPushButton*>("saveButton"), &QPushButton::clicked,
                   &main, [&main] { main.saveViewDialogSaveClick(); });
  // Closing the group window ends the group edit, so that presses in the panes pick again.
  QObject::connect(dialogs.group(), &QDialog::finished, &main, [&main] { main.groupEditEnd(); });
}

}  // namespace lmv
