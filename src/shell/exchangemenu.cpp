// File menu commands of the exchange formats: a GDTF fixture type into the fixture library.
#include <QFileDialog>
#include <QInputDialog>

#include "base/runlog.h"
#include "exchange/gdtf.h"
#include "exchange/gdtfimport.h"
#include "model/content.h"
#include "model/theatre.h"
#include "shell/tlmvrun.h"

namespace lmv {

void TlmvRun::fileMenuImportGdtfClick() {
  command("fileMenuImportGdtfClick", 20, [&] {
    endInteraction();
    Theatre* t = doc.theatre();
    if (!t) return;
    QFileDialog open(this);
    open.setObjectName("gdtfOpen");
    open.setWindowTitle("Import Fixture (GDTF)");
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    open.setFileMode(QFileDialog::ExistingFile);
    open.setNameFilters({"GDTF files (*.gdtf)", "All files (*)"});
    const std::string path = chooseFile(open, "GDTF files (*.gdtf)", true);
    if (path.empty()) return;
    GdtfFixture fixture;
    std::string error;
    if (!readGdtfFile(path, fixture, error)) {
      logError("%s", error.c_str());
      return;
    }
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
      const int index = int(items.indexOf(choose.textValue()));
      mode = fixture.modes[size_t(index < 0 ? 0 : index)].name;
    }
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

}  // namespace lmv
