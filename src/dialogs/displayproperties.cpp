/*
 * Edits the display settings: two check boxes write the view list's same-scale and depth values,
 * and six number boxes write the current view's position and orientation. Each showing places the
 * window beside the pointer and fills every control from the theatre. While fill writes the
 * controls it raises loading, so the handlers ignore what they see. Enter in a box, or any use of
 * its arrows, reads all six boxes and applies them together as one undo step. Losing the focus
 * while visible, or hiding, marks the pane views for redrawing.
 */
#include "displayproperties.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialoghost.h"
#include "model/dialogedits.h"
#include "model/theatre.h"
#include "model/undo.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "values/value.h"

namespace lmv {

namespace {

constexpr const char* kUnit = "disProp";

// Only the digits and minus signs of the box count ("1,000" is 1000); a box without a number
// keeps the view's own value.
int readView(const QLineEdit* box, int present) {
  int v = 0;
  // A box whose text scanDigits cannot read gives back present, which applyView takes from the
  // view itself.
  return scanDigits(box->text().toStdString(), v) ? v : present;
}

}  // namespace

TdisplayProperties::TdisplayProperties(DialogHost& h, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), host(h) {
  setObjectName("displayProperties");
  setWindowTitle("Display Properties");
  auto* outer = new QVBoxLayout(this);
  sameScale = new QCheckBox("Same scale in all elevations", this);
  sameScale->setObjectName("sameScaleCheck");
  depth = new QCheckBox("Show elevations with depth", this);
  depth->setObjectName("depthCheck");
  outer->addWidget(sameScale);
  outer->addWidget(depth);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  grid->addWidget(new QLabel("Viewpoint position", this), 0, 1);
  grid->addWidget(new QLabel("Viewpoint orientation", this), 0, 2);
  // Rows in the order x, z, y.
  const char* rows[3] = {"Width", "Height", "Depth"};
  // The labels land on rows 1, 3 and 2, so the screen reads Width, Depth, Height from the top, and
  // each axis's two boxes share its label's row.
  const int row[3] = {1, 3, 2};
  const char* axes = "XYZ";
  for (int a = 0; a < 3; ++a) {
    grid->addWidget(new QLabel(rows[a], this), row[a], 0);
    // Position boxes span -32000..32000 and move 10 per arrow click, so an up click on 0 gives 10;
    // orientation boxes span -360..360 in steps of 1.
    position[a] = makeNumberBox(this, QString("viewPos") + axes[a] + "Val", -32000, 32000, 10,
                                QString("viewPos") + axes[a] + "Adjust");
    rotation[a] = makeNumberBox(this, QString("viewRot") + axes[a] + "Val", -360, 360, 1,
                                QString("viewRot") + axes[a] + "Adjust");
    grid->addWidget(position[a].cell, row[a], 1);
    grid->addWidget(rotation[a].cell, row[a], 2);
    for (NumberBox* b : {&position[a], &rotation[a]}) {
      connect(b->adjust, &UpDown::used, this, &TdisplayProperties::applyView);
      // Enter applies; other keys wait.
      connect(b->edit, &QLineEdit::returnPressed, this, &TdisplayProperties::applyView);
    }
  }
  // Each check box opens an undo step before writing 1 or 0, so every click can be undone on its
  // own; without a theatre nothing is written.
  connect(sameScale, &QCheckBox::clicked, this, [this](bool on) {
    if (loading) return;
    guarded(kUnit, __LINE__, [&] {
      if (Theatre* t = host.theatre()) {
        t->undo->beginStep();
        t->viewList->sameScale->setValue(on ? 1 : 0);
      }
    });
  });
  connect(depth, &QCheckBox::clicked, this, [this](bool on) {
    if (loading) return;
    guarded(kUnit, __LINE__, [&] {
      if (Theatre* t = host.theatre()) {
        t->undo->beginStep();
        t->viewList->showDepth->setValue(on ? 1 : 0);
      }
    });
  });
  tabInScreenOrder(this);
  adjustSize();
}

void TdisplayProperties::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  guarded(kUnit, __LINE__, [this] {
    placeBesidePointer(*this, host);
    fill();
  });
}

void TdisplayProperties::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // The isVisible test leaves a window that is being hidden to hideEvent, which deactivates on its
  // own.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) deactivate();
}

void TdisplayProperties::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  deactivate();
}

void TdisplayProperties::deactivate() {
  markPaneViewsChanged(host);
}

void TdisplayProperties::fill() {
  Theatre* t = host.theatre();
  // Without a theatre, a view list or a current view, the controls keep whatever they show.
  if (!t || !t->viewList || !t->viewList->currentView) return;
  loading = 1;
  guarded(kUnit, __LINE__, [&] {
    ViewList& views = *t->viewList;
    sameScale->setChecked(views.sameScale->currentValue() != 0);
    depth->setChecked(views.showDepth->currentValue() != 0);
    int p[3], o[3];
    views.currentView->getPosition(p);
    views.currentView->getOrientation(o);
    for (int a = 0; a < 3; ++a) {
      showNumber(position[a].edit, p[a]);
      showNumber(rotation[a].edit, o[a]);
    }
  });
  loading = 0;
}

void TdisplayProperties::applyView() {
  if (loading) return;
  guarded(kUnit, __LINE__, [this] {
    Theatre* t = host.theatre();
    if (!t || !t->viewList || !t->viewList->currentView) return;
    ViewList& views = *t->viewList;
    ViewEntry& view = *views.currentView;
    int p[3], o[3];
    view.getPosition(p);
    view.getOrientation(o);
    // The view's own numbers are read first, so a box without a number leaves that axis as it was;
    // for example, position boxes 100, "x", 50 change only x and z.
    for (int a = 0; a < 3; ++a) {
      p[a] = readView(position[a].edit, p[a]);
      o[a] = readView(rotation[a].edit, o[a]);
    }
    // Each use of Enter or an arrow is a step of its own.
    t->undo->beginStep();
    view.setPosition(p[0], p[1], p[2]);
    view.setOrientation(o[0], o[1], o[2]);
    // The transformations are rebuilt only after both setters ran, and viewsChanged then tells the
    // view list its views differ.
    views.updateTransformations();
    views.viewsChanged = 1;
  });
}

}  // namespace lmv
