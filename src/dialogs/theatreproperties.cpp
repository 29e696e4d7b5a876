/*
 * Builds and drives the theatre dialog. Each showing places it beside the pointer and fills the
 * boxes from readTheatreSettings, keeping that record in filled. Apply and OK read every box, the
 * hidden ones included, on top of the theatre's current settings and apply them in a new undo
 * step, setting applied. Cancel, Escape and the title bar's close button call restore, which
 * writes filled back only when an Apply happened since the fill. loading is set while filling, so
 * that neither applyDialog nor restore acts on half-filled controls.
 */
#include "theatreproperties.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialoghost.h"
#include "model/dialogedits.h"
#include "model/theatre.h"
#include "model/undo.h"

namespace lmv {

namespace {
constexpr const char* kUnit = "globProp";
constexpr int kLimit = 1000000;
// Face order of the settings record: left, right, floor, ceiling, back.
const char* kFaceNames[5] = {"left", "right", "floor", "ceiling", "back"};
}  // namespace

TtheatreProperties::TtheatreProperties(DialogHost& h, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), host(h) {
  setObjectName("theatreProperties");
  setWindowTitle("Theatre Properties");
  auto* outer = new QVBoxLayout(this);
  auto* gridLayout = new QGridLayout;
  outer->addLayout(gridLayout);
  gridLayout->addWidget(new QLabel("Theatre Dimensions", this), 0, 0, 1, 3);
  const char* heads[3] = {"Width", "Depth", "Height"};
  // Axis to column: X goes under Width, Y under Height and Z under Depth, so the boxes follow the
  // headings rather than the axis order.
  const int column[3] = {0, 2, 1};
  const char* axes = "XYZ";
  for (int c = 0; c < 3; ++c) gridLayout->addWidget(new QLabel(heads[c], this), 1, c);
  for (int a = 0; a < 3; ++a) {
    sizeBox[a].edit = new QLineEdit(this);
    sizeBox[a].edit->setObjectName(QString("theatreSize") + axes[a]);
    sizeBox[a].edit->setMaximumWidth(80);
    gridLayout->addWidget(sizeBox[a].edit, 2, column[a]);
  }
  auto* smokeRow = new QHBoxLayout;
  outer->addLayout(smokeRow);
  smokeRow->addWidget(new QLabel("Smoke (0..100%)", this));
  smoke = new QLineEdit(this);
  smoke->setObjectName("theatreSmoke");
  smoke->setMaximumWidth(60);
  smokeRow->addWidget(smoke);
  smokeRow->addStretch();
  spots = new QCheckBox("Show Light Spots", this);
  spots->setObjectName("theatreSpots");
  cones = new QCheckBox("Show Light Cones", this);
  cones->setObjectName("theatreCones");
  outer->addWidget(spots);
  outer->addWidget(cones);

  // Carried through unseen: the user can neither see nor change them here.
  auto* hiddenBox = new QWidget(this);
  auto* hidden = new QGridLayout(hiddenBox);
  // These boxes are filled and read back like the visible ones, but they are disabled and hidden,
  // so the user cannot change them.
  grid = makeNumberBox(hiddenBox, "theatreGridFrequency", -kLimit, kLimit);
  auto* gridLabel = new QLabel("Grid Frequency", hiddenBox);
  hidden->addWidget(gridLabel, 0, 0);
  hidden->addWidget(grid.cell, 0, 1);
  const char* parts[3] = {"Red", "Green", "Blue"};
  for (int f = 0; f < 5; ++f)
    for (int c = 0; c < 3; ++c) {
      colour[f][c] = makeNumberBox(hiddenBox, QString(kFaceNames[f]) + parts[c], 0, 255);
      hidden->addWidget(colour[f][c].cell, f + 1, c);
    }
  hiddenBox->setEnabled(false);
  hiddenBox->hide();
  outer->addWidget(hiddenBox);

  refusal = makeRefusalLine(this);
  outer->addWidget(refusal);

  auto* buttons = new QHBoxLayout;
  outer->addLayout(buttons);
  okBtn = new QPushButton("OK", this);
  okBtn->setObjectName("theatrePropertiesOK");
  okBtn->setDefault(true);
  applyBtn = new QPushButton("Apply", this);
  applyBtn->setObjectName("theatrePropertiesApply");
  applyBtn->setAutoDefault(false);
  cancelBtn = new QPushButton("Cancel", this);
  cancelBtn->setObjectName("theatrePropertiesCancel");
  cancelBtn->setAutoDefault(false);
  for (QPushButton* b : {okBtn, applyBtn, cancelBtn}) buttons->addWidget(b);
  connect(okBtn, &QPushButton::clicked, this, [this] {
    // OK closes only when no typed value was refused; otherwise the message stays and the dialog
    // stays open.
    if (applyDialog()) accept();
  });
  connect(applyBtn, &QPushButton::clicked, this, [this] { applyDialog(); });
  connect(cancelBtn, &QPushButton::clicked, this, [this] {
    // Cancel takes back any Apply made since the fill, then closes.
    restore();
    reject();
  });
  tabInScreenOrder(this);
  adjustSize();
}

void TtheatreProperties::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  guarded(kUnit, __LINE__, [this] {
    // The dialog is placed and refilled on every showing, so the boxes never keep values from an
    // earlier showing.
    placeBesidePointer(*this, host);
    fill();
  });
}

void TtheatreProperties::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) deactivate();
}

void TtheatreProperties::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  deactivate();
}

void TtheatreProperties::deactivate() {
  markPaneViewsChanged(host);
}

void TtheatreProperties::closeEvent(QCloseEvent* e) {
  // Only a close sent by the window system restores; a close issued from code does not.
  if (e->spontaneous()) restore();
  QDialog::closeEvent(e);
}

void TtheatreProperties::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape goes through the Cancel button, so it restores as Cancel does instead of taking
    // QDialog's plain reject.
    cancelBtn->click();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TtheatreProperties::fill() {
  Theatre* t = host.theatre();
  if (!t) return;
  loading = 1;
  guarded(kUnit, __LINE__, [&] {
    const TheatreSettings s = readTheatreSettings(*t);
    for (int a = 0; a < 3; ++a) showNumber(sizeBox[a].edit, s.size[a]);
    showNumber(smoke, s.smoke);
    showNumber(grid.edit, s.gridFrequency);
    spots->setChecked(s.spots != 0);
    cones->setChecked(s.cones != 0);
    for (int f = 0; f < 5; ++f)
      for (int c = 0; c < 3; ++c) showNumber(colour[f][c].edit, s.faceRgb[f][c]);
    // The snapshot Cancel returns to; applied is cleared because nothing has been applied since
    // this fill.
    filled = s;
    applied = false;
    showRefusals(refusal, {});
  });
  loading = 0;
}

void TtheatreProperties::restore() {
  // Before any Apply there is nothing to put back, and nothing is done in the middle of a fill.
  if (loading || !applied) return;
  guarded(kUnit, __LINE__, [this] {
    if (Theatre* t = host.theatre()) applyTheatreSettings(*t, filled);
    applied = false;
  });
}

bool TtheatreProperties::applyDialog() {
  if (loading) return true;
  bool accepted = true;
  guarded(kUnit, __LINE__, [&] {
    Theatre* t = host.theatre();
    // With no theatre nothing is applied and accepted stays true, so OK still closes.
    if (!t) return;
    // The theatre's current settings are the base, so any field not taken from a box keeps the
    // theatre's value.
    TheatreSettings s = readTheatreSettings(*t);
    const std::string sizes[3] = {sizeBox[0].edit->text().toStdString(),
                                  sizeBox[1].edit->text().toStdString(),
                                  sizeBox[2].edit->text().toStdString()};
    const std::vector<FormRefusal> refused = theatreRefusals(sizes, smoke->text().toStdString());
    accepted = !showRefusals(refusal, refused);
    // A refused box shows the theatre's own value again, which is what is applied.
    for (const FormRefusal& r : refused) {
      for (int a = 0; a < 3; ++a)
        if (r.field == sizeBox[a].edit->objectName().toStdString())
          showNumber(sizeBox[a].edit, s.size[a]);
      if (r.field == "theatreSmoke") showNumber(smoke, s.smoke);
    }
    for (int a = 0; a < 3; ++a)
      s.size[a] =
          readBox(sizeBox[a].edit, s.size[a], kTheatreSizeRange.low, kTheatreSizeRange.high);
    s.smoke = readBox(smoke, s.smoke, kSmokeRange.low, kSmokeRange.high);
    // Each box is read with the theatre's current value and its range passed along.
    s.gridFrequency = readBox(grid.edit, s.gridFrequency, -kLimit, kLimit);
    s.spots = spots->isChecked();
    s.cones = cones->isChecked();
    for (int f = 0; f < 5; ++f)
      for (int c = 0; c < 3; ++c)
        s.faceRgb[f][c] = readBox(colour[f][c].edit, s.faceRgb[f][c], 0, 255);
    // OK and Apply are each a step of their own; one that changes nothing records nothing.
    t->undo->beginStep();
    applyTheatreSettings(*t, s);
    // Records that Cancel now has something to put back.
    applied = true;
  });
  return accepted;
}

}  // namespace lmv
