// The document commands of the File, Advanced and Help menus, and the modal dialogs they run.
#include "shell/tlmvrun.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QRadioButton>
#include <QUrl>

#include "base/guard.h"
#include "base/runlog.h"
#include "dialogs/preferences.h"
#include "model/content.h"
#include "model/coordinates.h"
#include "model/light.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/undo.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "model/walls.h"
#include "platform/paths.h"
#include "report/report.h"
#include "shell/core/transaction.h"
#include "shell/shelldialogs.h"
#include "shell/smalldialogs.h"
#include "shell/windowparts.h"
#include "values/value.h"

namespace lmv {
using namespace window;
namespace {

// Reads the walls' size and truncates each of its three extents to an int, giving the box that the
// standard and default user views are built from.
void boxSize(Theatre& t, int box[3]) {
  double size[3] = {0, 0, 0};
  t.walls->size->get(size);
  for (int i = 0; i < 3; ++i) box[i] = int(size[i]);
}

}  // namespace

// Drops any drag in the panes, then disables the top-level window for the length of exec and
// counts the nesting in modalDepth; result stays 0 when showing throws.
int TlmvRun::showModal(QDialog& dialog) {
  int result = 0;
  session.dropDrag();
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (owner) owner->setEnabled(false);
  ++modalDepth;
  guarded(kUnit, 400, [&] { result = dialog.exec(); });
  --modalDepth;
  if (owner) owner->setEnabled(true);
  return result;
}

bool TlmvRun::modalOpen() const {
  // True while any dialog started by showModal runs, or while Qt has some other modal widget up.
  return modalDepth > 0 || QApplication::activeModalWidget() != nullptr;
}

// Returns the first chosen path, or an empty string when the dialog is cancelled or nothing is
// selected; clearName empties the name box before showing.
std::string TlmvRun::chooseFile(QFileDialog& dialog, const char* filter, bool clearName) {
  dialog.selectNameFilter(filter);
  if (clearName) dialog.selectFile(QString());
  if (showModal(dialog) != QDialog::Accepted) return {};
  QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? std::string() : s(files.first());
}

// Decides whether the current theatre may be replaced. It is true when there is nothing to lose;
// otherwise it asks through the load-warning dialog: OK saves first and goes on, No goes on
// without saving, and anything else, or no warning dialog, stops the caller.
bool TlmvRun::guardedReplace() {
  if (!doc.theatre() || !doc.isModified()) return true;
  QDialog* warning = dialogs ? dialogs->loadWarning() : nullptr;
  if (!warning) return false;
  const int result = showModal(*warning);
  if (result == kResultOk) {
    fileMenuSaveTheatreClick();
    return true;
  }
  return result == kResultNo;
}

void TlmvRun::fileMenuNewClick() {
  command("fileMenuNewClick", 500, [&] {
    endInteraction();
    if (!guardedReplace()) return;
    // New loads the default theatre file rather than building an empty one; load leaves the
    // current file name empty for it, so the next Save asks for a name.
    doc.load(doc.defaultTheatrePath());
  });
}

void TlmvRun::fileMenuOpenTheatreClick() {
  command("fileMenuOpenTheatreClick", 510, [&] {
    endInteraction();
    if (!guardedReplace()) return;
    std::string path = chooseFile(*fileOpen, "Theatre files (*.ttr)", false);
    if (!path.empty()) doc.load(path);
  });
}

void TlmvRun::fileMenuSaveTheatreClick() {
  command("fileMenuSaveTheatreClick", 520, [&] {
    endInteraction();
    // With no file name yet (a theatre loaded from the default or automatic save file), Save falls
    // through to Save As.
    if (!doc.currentFile().empty())
      doc.save(doc.currentFile());
    else
      fileMenuSaveTheatreAsClick();
  });
}

void TlmvRun::fileMenuSaveTheatreAsDefaultClick() {
  command("fileMenuSaveTheatreAsDefaultClick", 530, [&] {
    endInteraction();
    doc.save(doc.defaultTheatrePath());
  });
}

void TlmvRun::fileMenuSaveTheatreAsClick() {
  command("fileMenuSaveTheatreAsClick", 540, [&] {
    endInteraction();
    std::string path = chooseFile(*fileSave, "Theatre files (*.ttr)", true);
    if (!path.empty()) doc.save(path);
  });
}

void TlmvRun::fileMenuCreateReportClick() {
  command("fileMenuCreateReportClick", 550, [&] {
    endInteraction();
    std::string path = chooseFile(*fileSave, "Report files (*.csv)", true);
    if (path.empty() || !doc.theatre()) return;
    // E.g. "rig" becomes "rig.csv"; "RIG.CSV" stays as it is, because the test ignores case.
    if (path.size() < 5 || !endsWithNoCase(path, ".csv")) path += ".csv";
    exportReport(*doc.theatre(), path);
  });
}

void TlmvRun::ReadReportClick() {
  command("ReadReportClick", 560, [&] {
    endInteraction();
    std::string path = chooseFile(*fileOpen, "Report files (*.csv)", true);
    if (!path.empty() && doc.theatre()) importReport(*doc.theatre(), path);
  });
}

void TlmvRun::fileMenuRefreshFixturesClick() {
  command("fileMenuRefreshFixturesClick", 570, [&] {
    QDialog* check = dialogs ? dialogs->checkRefresh() : nullptr;
    // Nothing happens unless the confirmation dialog exists and returns OK.
    if (!check || showModal(*check) != kResultOk) return;
    Theatre* t = doc.theatre();
    if (!t) return;
    logStatus("Refreshing all fixtures ... ");
    // Only lights are bound again to their personality; other objects in the list are left as they
    // are.
    for (const auto& object : t->content->objectList->objects()) {
      if (auto* light = dynamic_cast<Light*>(object.get())) {
        std::string name = light->personality;
        light->bindPersonality(name, true);
      }
    }
    logStatus("Refreshing all fixtures ... done");
  });
}

void TlmvRun::fileMenuSaveViewClick() {
  command("fileMenuSaveViewClick", 580, [&] {
    endInteraction();
    TsaveViewDialog* d = saveViewDialog();
    if (!d) return;
    QStringList names;
    // Fills the dialog with the captions of the six user views, indexes 3 to 8; indexes 0 to 2 are
    // the standard views.
    for (int i = 3; i < 9; ++i) names << viewCaption(i);
    d->setNames(names);
    d->show();
  });
}

void TlmvRun::saveViewDialogSaveClick() {
  command("saveViewDialogSaveClick", 590, [&] {
    TsaveViewDialog* d = saveViewDialog();
    Theatre* t = doc.theatre();
    if (!d || !t) return;
    ViewList& vl = *t->viewList;
    int box[3];
    boxSize(*t, box);
    // The views made, stored and renamed are one step.
    Transaction step(*t);
    // Makes sure the three standard views (plan, side, front) exist, appending any that are
    // missing in that order before the user slots are handled.
    for (int i = 0; i < 3; ++i) {
      if (vl.entry(i)) continue;
      ViewEntry* v = vl.appendEntry();
      v->setName(kStandardViewCaptions[i]);
      if (i == 0) v->makePlan(box);
      if (i == 1) v->makeSide(box);
      if (i == 2) v->makeFront(box);
    }
    const QStringList names = d->names();
    // For each of the six user slots, an existing view takes the current camera only when its box
    // is checked and a view is current; a missing one is appended as a default user view. Either
    // way it gets the name typed in the dialog.
    for (int i = 0; i < 6; ++i) {
      ViewEntry* v = vl.entry(i + 3);
      if (v) {
        if (d->slot(i)->isChecked() && vl.currentIx >= 0) vl.storeCurrentView(i + 3);
      } else {
        v = vl.appendEntry();
        v->makeDefaultUser(box);
      }
      v->setName(s(names[i]));
    }
    // The view buttons follow the new names.
    for (int i = 0; i < 6; ++i) setViewCaption(i + 3, names[i]);
    d->hide();
  });
}

void TlmvRun::fileMenuConfigClick() {
  command("fileMenuConfigClick", 600, [&] {
    endInteraction();
    // The form is filled, shown and read back even when cancelled; only an accepted dialog stores
    // the settings and passes them on to the DMX engine and the document.
    fillPreferencesForm(prefsForm, prefs, background);
    if (dialogs) dialogs->fillPreferences(prefsForm, dmx.dmxOptions);
    QDialog* dialog = dialogs ? dialogs->preferences() : nullptr;
    const bool accepted = dialog && showModal(*dialog) == QDialog::Accepted;
    if (dialogs) dialogs->readPreferences(prefsForm, accepted);
    if (accepted) {
      // The dialog's source boxes edit the engine's options directly.
      storePreferences(store, prefsForm, dmx.dmxOptions, prefs, background);
      // The segment times 16 is the card's window address; e.g. segment 0x1000 gives 0x10000.
      dmx.cardWindowAddress = uint32_t(prefs.cardBaseSegment) * 16;
      dmx.dmxCardFolder = prefs.folders.dmxCard;
      // The current theatre and every theatre built later get the new auto-centre object.
      if (Theatre* t = doc.theatre()) t->autoCenterObject = prefs.autoCenterObject;
      doc.autoCenterObject = prefs.autoCenterObject;
      doc.places.theatreFolder = prefs.folders.theatres;
      doc.places.defaultTheatreName = prefs.folders.defaultTheatreName;
      doc.places.fixtureFolder = prefs.folders.fixtures;
      doc.places.extensionFolder = prefs.folders.extensions;
      // The selected serial link or network source follows the device or universes now set.
      dmx.settingsChanged();
    }
    // This runs after either outcome: the preferences' copy of the DMX options, the colours and
    // the DMX controls are brought back in line with the engine.
    prefs.dmxOptions = dmx.dmxOptions;
    applyColors();
    applyDmxOptions();
  });
}

void TlmvRun::fileMenuExitClick() {
  command("fileMenuExitClick", 610, [&] {
    endInteraction();
    // Closing the window starts the shut-down, since the application quits when its last window
    // closes.
    close();
  });
}

void TlmvRun::implementationClick() {
  command("implementationClick", 620, [&] {
    // Opens the file from the program folder in the desktop's default viewer.
    QDesktopServices::openUrl(QUrl::fromLocalFile(q(prefs.folders.program + "Readme.txt")));
  });
}

void TlmvRun::contentsClick() {
  command("contentsClick", 630, [&] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(q(prefs.folders.program + "manual.html")));
  });
}

void TlmvRun::helpMenuAboutClick() {
  // About only writes the product name and version to the status log.
  command("helpMenuAboutClick", 640,
          [&] { logStatus("%s version %s", kProductName, kProgramVersion); });
}

}  // namespace lmv
