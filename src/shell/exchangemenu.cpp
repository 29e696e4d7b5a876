// File menu commands of the exchange formats: a GDTF fixture type into the fixture library,
// an MVR rig into the theatre (or a new one) and out of it.
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "base/runlog.h"
#include "exchange/gdtf.h"
#include "exchange/gdtfimport.h"
#include "exchange/mvrrig.h"
#include "model/content.h"
#include "model/theatre.h"
#include "shell/tlmvrun.h"

namespace lmv {

namespace {

// A file dialog of this window for one kind of exchange file.
void prepare(QFileDialog& dialog, const char* name, const char* title, const char* filter,
             bool save) {
  dialog.setObjectName(name);
  dialog.setWindowTitle(title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Opening accepts only an existing file, while saving accepts any name; the format's filter
  // comes first, with all files as the second choice.
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters({filter, "All files (*)"});
}

}  // namespace

void TlmvRun::fileMenuImportGdtfClick() {
  command("fileMenuImportGdtfClick", 20, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    // A theatre is needed for its fixture and extension folders and its fixture list, which the
    // import is given.
    if (!t) return;
    QFileDialog open(this);
    prepare(open, "gdtfOpen", "Import Fixture (GDTF)", "GDTF files (*.gdtf)", false);
    const std::string path = chooseFile(open, "GDTF files (*.gdtf)", true);
    if (path.empty()) return;
    GdtfFixture fixture;
    std::string error;
    // A file that cannot be read stops here, and the reader's message is logged.
    if (!readGdtfFile(path, fixture, error)) {
      logError("%s", error.c_str());
      return;
    }
    // A single mode is taken without asking; with several, the user picks from one line per mode.
    std::string mode = fixture.modes.front().name;
    if (fixture.modes.size() > 1) {
      QStringList items;
      for (const std::string& line : gdtfModeLines(fixture)) items << QString::fromStdString(line);
      QInputDialog choose(this);
      choose.setObjectName("gdtfModeDialog");
      choose.setWindowTitle("Import Fixture (GDTF)");
      choose.setLabelText("DMX mode:");
      choose.setComboBoxItems(items);
      choose.setComboBoxEditable(false);
      if (showModal(choose) != QDialog::Accepted) return;
      // The chosen line is matched back to its mode by its position in the list; a line not found
      // falls back to the first mode.
      const int index = int(items.indexOf(choose.textValue()));
      mode = fixture.modes[size_t(index < 0 ? 0 : index)].name;
    }
    // The import gets the file, the chosen mode, the theatre's two folders and its fixture list;
    // the last field is left empty.
    GdtfImportResult r = importGdtfFixture(fixture, {path,
                                                     mode,
                                                     t->content->fixtureFolder,
                                                     t->content->extensionsFolder,
                                                     t->content->fixtureList.get(),
                                                     {}});
    if (!r.ok) {
      logError("%s", r.error.c_str());
      return;
    }
    logStatus("Imported fixture %s (%d channels)", r.device.c_str(), r.channelCount);
  });
}

void TlmvRun::fileMenuImportMvrClick() {
  command("fileMenuImportMvrClick", 80, [&] {
    endInteraction();
    if (!doc.theatre()) return;
    QFileDialog open(this);
    prepare(open, "mvrOpen", "Import Rig (MVR)", "MVR files (*.mvr)", false);
    const std::string path = chooseFile(open, "MVR files (*.mvr)", true);
    if (path.empty()) return;
    // Three buttons; the choice is read from clickedButton rather than the dialog's result, since
    // two of them share the accept role.
    QMessageBox where(QMessageBox::Question, "Import Rig (MVR)", "Import the rig into", {}, this);
    where.setObjectName("mvrTargetDialog");
    QPushButton* current = where.addButton("The Current Theatre", QMessageBox::AcceptRole);
    current->setObjectName("mvrIntoCurrent");
    where.addButton("A New Theatre", QMessageBox::AcceptRole)->setObjectName("mvrIntoNew");
    where.addButton(QMessageBox::Cancel)->setObjectName("mvrCancel");
    showModal(where);
    QAbstractButton* chosen = where.clickedButton();
    // No button at all, or Cancel, ends the command.
    if (!chosen || chosen->objectName() == "mvrCancel") return;
    const bool intoCurrent = chosen == current;
    // A new theatre is built only after the unsaved-changes check lets the current one go; the
    // import then goes into it.
    if (!intoCurrent) {
      if (!guardedReplace()) return;
      doc.buildEmpty();
    }
    Theatre* t = doc.theatre();
    if (!t) return;
    // intoCurrent fills the two last flags, so an import into the current theatre and one into a
    // fresh theatre differ only there.
    MvrImportResult r = importMvr(*t, {path, t->content->fixtureFolder,
                                       t->content->extensionsFolder, 10, intoCurrent, intoCurrent});
    if (!r.ok) {
      logError("%s", r.error.c_str());
      return;
    }
    // Warnings are logged one by one before the summary; the skipped part follows "; " only when
    // it is not empty.
    for (const std::string& w : r.warnings) logWarning("%s", w.c_str());
    const std::string skipped = r.skippedLine();
    logStatus("Imported %d lights, %d trusses, %d risers, %d groups%s%s", r.lights, r.trusses,
              r.risers, r.groups, skipped.empty() ? "" : "; ", skipped.c_str());
  });
}

void TlmvRun::fileMenuExportMvrClick() {
  command("fileMenuExportMvrClick", 120, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    if (!t) return;
    QFileDialog save(this);
    prepare(save, "mvrSave", "Export Rig (MVR)", "MVR files (*.mvr)", true);
    std::string path = chooseFile(save, "MVR files (*.mvr)", true);
    if (path.empty()) return;
    // A name not ending in ".mvr" gets it; e.g. "rig" becomes "rig.mvr".
    if (path.size() < 5 || path.compare(path.size() - 4, 4, ".mvr") != 0) path += ".mvr";
    std::string error;
    // Failure logs the exporter's message; success reports the path written.
    if (!exportMvr(*t, {path, t->content->extensionsFolder, 10}, error))
      logError("%s", error.c_str());
    else
      logStatus("Rig written to %s", path.c_str());
  });
}

}  // namespace lmv
