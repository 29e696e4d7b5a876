/*
 * Shows the DMX engine's simulator table in a grid of kSimulatorRows by 5 cells, refilled from
 * simulatorCells on every showing. OK commits any open cell editor, copies the grid into a new
 * table and hands it to saveSimulatorTable. Cancel, Escape and the title bar all go through
 * cancelClick, which reloads the engine's table. Losing the focus while visible marks the pane
 * views for redrawing.
 */
#include "dialogs/dmxsimulator.h"
#include "dialogs/dialogparts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/guard.h"
#include "dialogs/dialoghost.h"
#include "dialogs/textupdown.h"
#include "engine/dmxsimulator.h"
#include "model/lightedit.h"
#include "model/theatre.h"
#include "model/viewlist.h"

namespace lmv {

namespace {
constexpr const char* kUnit = "dmxSim";
}

TdmxSimulator::TdmxSimulator(DialogHost& h, DmxSimulator& engine, QWidget* parent)
    : QDialog(parent), host(h), dmx(engine) {
  setObjectName("TdmxSimulator");
  setWindowTitle("DMX Tester");
  grid = new QTableWidget(kSimulatorRows, 5, this);
  grid->setObjectName("grid");
  QStringList titles;
  for (const char* t : kSimulatorColumnTitles) titles << t;
  grid->setHorizontalHeaderLabels(titles);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid->setMinimumSize(460, 320);

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("CancelBtn");
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* top = new QVBoxLayout(this);
  top->addWidget(grid);
  top->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &TdmxSimulator::okClick);
  connect(cancel, &QPushButton::clicked, this, &TdmxSimulator::cancelClick);
  tabInScreenOrder(this);
}

void TdmxSimulator::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  fillGrid();
}

void TdmxSimulator::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) formDeactivate();
}

void TdmxSimulator::fillGrid() {
  guarded(kUnit, 100, [&] {
    const SimulatorCells cells = dmx.simulatorCells();
    for (int r = 0; r < kSimulatorRows; ++r)
      for (int c = 0; c < 5; ++c)
        grid->setItem(r, c,
                      new QTableWidgetItem(QString::fromStdString(cells[size_t(r)][size_t(c)])));
  });
}

void TdmxSimulator::okClick() {
  guarded(kUnit, 200, [&] {
    // A cell being edited holds its text in the editor until it is committed.
    if (QWidget* editor = grid->focusWidget(); editor && editor != grid) grid->setFocus();
    // A channel cell without a number keeps its channel: it goes back as shown (from 1), so
    // that taking one off on the way in does not move the channel.
    const SimulatorCells shown = dmx.simulatorCells();
    SimulatorCells cells;
    for (int r = 0; r < kSimulatorRows; ++r)
      for (int c = 0; c < 5; ++c) {
        const QTableWidgetItem* item = grid->item(r, c);
        std::string text = item ? item->text().toStdString() : std::string();
        int number = 0;
        // Only the first two columns must hold a decimal. A cell there that scanDecimal rejects,
        // or one that is empty or has no item, takes the text simulatorCells gives now; for
        // example, "abc" in column 0 goes back as the channel shown. The other columns pass as
        // typed.
        if (c < 2 && !scanDecimal(text, number)) text = shown[size_t(r)][size_t(c)];
        cells[size_t(r)][size_t(c)] = text;
      }
    dmx.saveSimulatorTable(cells);
  });
  // The dialog is accepted whether or not the guarded save finished.
  accept();
}

void TdmxSimulator::cancelClick() {
  guarded(kUnit, 300, [&] { dmx.loadSimulatorTable(); });
  // The base class's reject closes the dialog; calling the overridden reject here would come
  // straight back into cancelClick.
  QDialog::reject();
}

void TdmxSimulator::reject() {
  // Escape and the title bar reach reject, so they discard the grid just as Cancel does.
  cancelClick();
}

void TdmxSimulator::formDeactivate() {
  guarded(kUnit, 400, [&] {
    if (Theatre* t = host.theatre())
      if (t->viewList) t->viewList->paneViewsChanged = 1;
  });
}

TdmxSimulator::~TdmxSimulator() {
  disconnectChildren(this);
}

}  // namespace lmv
