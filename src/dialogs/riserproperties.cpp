/*
 * Edits the riser or truss picked in the theatre's content, with one dialog class serving both
 * kinds through the truss flag. readForm copies the widgets into form and showForm copies form
 * back, while the model functions (fillRiserForm, riserFormRefusals, applyRiserForm,
 * settleRiserForm and others) work on that form against the target. Keys and arrows in the
 * placement boxes apply the form at once as a preview. previewMark holds the undo cursor from the
 * last fill or Apply, so Escape can revert to it. Apply (Add One for a template) commits, OK
 * applies and closes once nothing is refused, and loading keeps handlers from applying while fill
 * writes the widgets.
 */
#include "riserproperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialoghost.h"
#include "model/content.h"
#include "model/dialogedits.h"
#include "model/editsession.h"
#include "model/group.h"
#include "model/objectforms.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "platform/settings.h"

namespace lmv {

namespace {

// A box is written only when its text changes: the dialog applies on every key before the
// key reaches its box, and rewriting the box would move its cursor.
void showText(QLineEdit* box, const std::string& text) {
  const QString t = QString::fromStdString(text);
  // A null box is skipped, and equal text leaves the box, its cursor and its selection untouched.
  if (box && box->text() != t) box->setText(t);
}

void showTexts(NumberBox* boxes, const std::array<std::string, 3>& texts) {
  for (size_t a = 0; a < 3; ++a) showText(boxes[a].edit, texts[a]);
}

void readTexts(const NumberBox* boxes, std::array<std::string, 3>& texts) {
  // Reads the X, Y and Z boxes, in that order, into the three texts.
  for (size_t a = 0; a < 3; ++a) texts[a] = boxes[a].edit->text().toStdString();
}

}  // namespace

// The three-argument form with false builds the riser dialog.
TriserProperties::TriserProperties(DialogHost& h, QWidget* parent)
    : TriserProperties(h, parent, false) {}

TriserProperties::TriserProperties(DialogHost& h, QWidget* parent, bool isTruss)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      host(h),
      truss(isTruss),
      unit(isTruss ? "TrusProp" : "risProp") {
  setObjectName(truss ? "trussProperties" : "riserProperties");
  setWindowTitle(truss ? "Truss Properties" : "Riser Properties");

  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  // Columns in the order x, z, y.
  const char* heads[3] = {"Width", "Depth", "Height"};
  for (int c = 0; c < 3; ++c) grid->addWidget(new QLabel(heads[c], this), 0, c + 1);
  // column[a] places axis a: X under Width (1), Z under Depth (2), Y under Height (3). So the pos
  // row's Y box, named "posY", lands in column 3.
  const int column[3] = {1, 3, 2};
  const char* axes = "XYZ";
  auto row = [&](NumberBox* boxes, const QString& stem, int r) {
    for (int a = 0; a < 3; ++a) {
      // Each box is named stem plus axis letter, such as "sizeZ", and takes -10000 to 10000.
      // settleRefused finds boxes by these names.
      boxes[a] = makeNumberBox(this, stem + axes[a], -10000, 10000);
      grid->addWidget(boxes[a].cell, r, column[a]);
    }
  };
  positionLabel = new QLabel("Position", this);
  positionLabel->setObjectName("positionLabel");
  grid->addWidget(positionLabel, 1, 0);
  row(pos, "pos", 1);
  grid->addWidget(new QLabel("Size", this), 2, 0);
  row(size, "size", 2);
  grid->addWidget(new QLabel("Orientation (degrees)", this), 3, 0);
  row(orient, "orient", 3);
  grid->addWidget(new QLabel("Offset to Next Device", this), 4, 0);
  row(off, "off", 4);
  // The offsets show the form's initial texts from construction. fill enables them only for a
  // template.
  showTexts(off, form.offsets);
  if (truss) {
    grid->addWidget(new QLabel("Origin (% of length)", this), 5, 0);
    origin = makeNumberBox(this, "origin", -10000, 10000);
    // Origin shows 50 before any fill.
    showNumber(origin.edit, 50);
    grid->addWidget(origin.cell, 5, 1);
  }

  auto* checks = new QGridLayout;
  outer->addLayout(checks);
  autoButt = new QCheckBox("Auto-butt wall or neighbour", this);
  autoButt->setObjectName("autoButt");
  lockDevice = new QCheckBox(truss ? "Lockout selection" : "Lockout device selection", this);
  lockDevice->setObjectName("lockDevice");
  checks->addWidget(autoButt, 0, 0);
  checks->addWidget(lockDevice, 1, 0);
  if (truss) {
    focusEnable = new QCheckBox("Group focus", this);
    focusEnable->setObjectName("focusEnable");
    checks->addWidget(focusEnable, 0, 1);
  } else {
    defineStage = new QCheckBox("Use riser to define stage", this);
    defineStage->setObjectName("defineStage");
    stageDefaults = new QCheckBox("Stage definition defaults", this);
    stageDefaults->setObjectName("stageDefaults");
    checks->addWidget(defineStage, 0, 1);
    checks->addWidget(stageDefaults, 1, 1);
  }

  auto* dmxRow = new QHBoxLayout;
  outer->addLayout(dmxRow);
  dmxEnable = new QCheckBox("DMX", this);
  dmxEnable->setObjectName("dmxEnable");
  dmxLine = new QComboBox(this);
  dmxLine->setObjectName("dmxLine");
  // One entry for each DMX line, lettered from A. The entry index is the line number that readForm
  // stores.
  for (char l = 'A'; l < 'A' + kDmxLines; ++l) dmxLine->addItem(QString(QChar(l)));
  dmxChannel = makeNumberBox(this, "dmxChannel", 1, 512);
  dmxRow->addWidget(dmxEnable);
  dmxRow->addWidget(dmxLine);
  dmxRow->addWidget(dmxChannel.cell);
  dmxRow->addStretch();

  refusal = makeRefusalLine(this);
  outer->addWidget(refusal);

  auto* buttons = new QHBoxLayout;
  outer->addLayout(buttons);
  okBtn = new QPushButton("OK", this);
  okBtn->setObjectName("OKBtn");
  okBtn->setDefault(true);
  apply = new QPushButton("Apply", this);
  apply->setObjectName("apply");
  apply->setAutoDefault(false);
  deleteBtn = new QPushButton(truss ? "Delete Truss" : "Delete Riser", this);
  deleteBtn->setObjectName(truss ? "deleteTruss" : "deleteRiser");
  deleteBtn->setAutoDefault(false);
  advancedBtn = new QPushButton("Advanced...", this);
  advancedBtn->setObjectName("advancedBtn");
  advancedBtn->setAutoDefault(false);
  for (QPushButton* b : {okBtn, apply, deleteBtn, advancedBtn}) buttons->addWidget(b);

  // Placement boxes apply on every key (as they read before it) and every use of an arrow.
  std::vector<NumberBox*> applying;
  for (int a = 0; a < 3; ++a) {
    applying.push_back(&pos[a]);
    applying.push_back(&size[a]);
    applying.push_back(&orient[a]);
  }
  // The offset boxes and the DMX channel are not in this list, so typing in them applies nothing
  // until another action reads the form.
  if (truss) applying.push_back(&origin);
  for (NumberBox* b : applying) {
    onKeyDown(b->edit, [this](int) { applyDialog(); });
    connect(b->adjust, &UpDown::used, this, &TriserProperties::applyDialog);
  }
  connect(okBtn, &QPushButton::clicked, this, &TriserProperties::okClicked);
  connect(apply, &QPushButton::clicked, this, &TriserProperties::applyClicked);
  connect(deleteBtn, &QPushButton::clicked, this, &TriserProperties::deleteClicked);
  connect(advancedBtn, &QPushButton::clicked, this, &TriserProperties::advancedClicked);
  connect(autoButt, &QCheckBox::clicked, this, &TriserProperties::autoButtClicked);
  connect(lockDevice, &QCheckBox::clicked, this, &TriserProperties::autoButtClicked);
  // The DMX box refreshes the DMX part of the form rather than applying the placement.
  connect(dmxEnable, &QCheckBox::clicked, this,
          [this] { guarded(unit, __LINE__, [this] { dmxRefresh(); }); });
  if (defineStage) {
    connect(defineStage, &QCheckBox::clicked, this, &TriserProperties::defineStageClicked);
    connect(stageDefaults, &QCheckBox::clicked, this, &TriserProperties::stageDefaultsClicked);
  }
  if (focusEnable) connect(focusEnable, &QCheckBox::clicked, this, &TriserProperties::focusClicked);
  tabInScreenOrder(this);
  adjustSize();
}

Riser* TriserProperties::target() const {
  // Null unless the content has a picked object that is a riser whose typeLetter matches this
  // dialog, 't' for truss and 'r' for riser. Every handler does nothing without one.
  Theatre* t = host.theatre();
  if (!t || !t->content) return nullptr;
  ObjectEntry* o = t->content->edit->picked();
  Riser* r = o ? o->asRiser() : nullptr;
  if (!r || r->typeLetter != (truss ? 't' : 'r')) return nullptr;
  return r;
}

Truss* TriserProperties::targetTruss() const {
  // The static cast relies on target having checked for the 't' letter.
  return truss ? static_cast<Truss*>(target()) : nullptr;
}

void TriserProperties::readForm() {
  readTexts(pos, form.pos);
  readTexts(size, form.size);
  readTexts(orient, form.orient);
  readTexts(off, form.offsets);
  if (truss) form.origin = origin.edit->text().toStdString();
  form.autoButt = autoButt->isChecked();
  form.lockDevice = lockDevice->isChecked();
  form.dmxEnable = dmxEnable->isChecked();
  form.dmxLine = dmxLine->currentIndex() < 0 ? 0 : dmxLine->currentIndex();
  form.dmxChannel = dmxChannel.edit->text().toStdString();
}

void TriserProperties::showForm() {
  showTexts(pos, form.pos);
  showTexts(size, form.size);
  showTexts(orient, form.orient);
  showTexts(off, form.offsets);
  if (truss) showText(origin.edit, form.origin);
  autoButt->setChecked(form.autoButt);
  lockDevice->setChecked(form.lockDevice);
  dmxEnable->setChecked(form.dmxEnable);
  dmxLine->setCurrentIndex(form.dmxLine);
  showText(dmxChannel.edit, form.dmxChannel);
  // Line and channel can be edited only while DMX is on.
  dmxLine->setEnabled(form.dmxEnable);
  dmxChannel.cell->setEnabled(form.dmxEnable);
}

void TriserProperties::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  guarded(unit, __LINE__, [this] {
    // The patch editor is brought back on every show. Placing and filling happen only while
    // activated is still clear.
    host.reopenPatchEditor();
    if (activated) return;
    activated = 1;
    placeBesidePointer(*this, host);
    fill();
  });
}

void TriserProperties::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Losing activation while visible and hiding both remember the position and flag pane views as
  // changed.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) deactivate();
}

void TriserProperties::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  deactivate();
}

void TriserProperties::deactivate() {
  rememberPosition(*this, host);
  markPaneViewsChanged(host);
}

void TriserProperties::keyPressEvent(QKeyEvent* e) {
  // Escape closes the dialog and takes back the changes it previewed.
  if (e->key() == Qt::Key_Escape) {
    guarded(unit, __LINE__, [this] {
      // Reverts to previewMark, undoing what was previewed since the last fill or Apply, before
      // closing.
      if (Theatre* t = host.theatre()) t->undo->revertTo(previewMark);
    });
    reject();
    return;
  }
  // Other keys, Enter included, get the base dialog handling.
  QDialog::keyPressEvent(e);
}

std::vector<FormRefusal> TriserProperties::refusals() {
  // Reads the widgets into form as a side effect. With no target, the list is empty and form is
  // left alone.
  Riser* r = target();
  if (!r) return {};
  readForm();
  return riserFormRefusals(*r, form);
}

// Returns true when nothing is refused, including when there is no target. Otherwise the model
// settles the refused fields in form, the boxes show them, the first refused field (found by its
// object name) gets the focus, and the result is false.
bool TriserProperties::settleRefused() {
  const std::vector<FormRefusal> refused = refusals();
  showRefusals(refusal, refused);
  Riser* r = target();
  if (refused.empty() || !r) return refused.empty();
  settleRiserForm(*r, form, refused);
  showForm();
  if (QWidget* first = findChild<QLineEdit*>(QString::fromStdString(refused.front().field)))
    first->setFocus();
  return false;
}

void TriserProperties::fill() {
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    if (!r) return;
    // loading is set only once a target exists, so signals raised by the setChecked and
    // setCurrentIndex calls below do not apply the form.
    loading = 1;
    fillRiserForm(*r, form);
    const bool templ = isRiserTemplate(*r);
    // For a template, Apply reads "Add One", the title and the position caption change, and
    // Delete, Define Stage and the offsets follow it.
    apply->setText(templ ? "Add One" : "Apply");
    if (templ)
      setWindowTitle(truss ? "New Truss Properties" : "New Riser Properties");
    else
      setWindowTitle(truss ? "Truss Properties" : "Riser Properties");
    positionLabel->setText(templ ? "Posn of Next Device" : "Position");
    // Delete is offered only for a non-template riser that is in no group.
    deleteBtn->setEnabled(!templ && r->parentGroup == nullptr);
    if (defineStage) {
      defineStage->setEnabled(!templ);
      defineStage->setChecked(form.defineStage);
      stageDefaults->setEnabled(form.defineStage);
      stageDefaults->setChecked(false);
    }
    if (focusEnable) {
      focusEnable->setEnabled(form.focusEnabled);
      focusEnable->setChecked(form.focus);
    }
    // Offsets can be edited only on a template.
    for (NumberBox& b : off) b.cell->setEnabled(templ);
    dmxEnable->setEnabled(true);
    refreshRiserDmx(*r, form, false);
    showForm();
    showRefusals(refusal, {});
    // The preview mark is the undo cursor after filling, so Escape returns to this state.
    previewMark = r->objectList().undo().cursorIndex();
    loading = 0;
  });
  // Cleared again outside guarded, so loading is not left set if the body stops before its own
  // reset.
  loading = 0;
}

void TriserProperties::dmxRefresh() {
  Riser* r = target();
  if (!r) return;
  readForm();
  // The third argument is false while fill runs and true for a click on the DMX box.
  refreshRiserDmx(*r, form, !loading);
  showForm();
}

void TriserProperties::applyDialog() {
  // Nothing applies while fill is writing the widgets.
  if (loading) return;
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    if (!r) return;
    // refusals() reads the widgets into form, which applyRiserForm then uses. Refused fields are
    // only shown here, not settled.
    showRefusals(refusal, refusals());
    applyRiserForm(*r, form, &host.settings());
    showForm();
  });
}

void TriserProperties::okClicked() {
  // OK previews the form first and closes only when settleRefused finds nothing refused. Otherwise
  // the settled values and the focus are shown, and the dialog stays open.
  applyDialog();
  if (settleRefused()) accept();
}

void TriserProperties::applyClicked() {
  // With refusals, the button only previews and settles, committing nothing. refusals() has
  // already read the form that the commit below uses.
  if (!refusals().empty()) {
    applyDialog();
    settleRefused();
    return;
  }
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    if (!r) return;
    showRefusals(refusal, {});
    // The host is told of a change only when applyRiserButton reports one. The mark then moves, so
    // Escape keeps the committed change.
    if (applyRiserButton(*r, form, &host.settings())) host.objectsChanged();
    showForm();
    previewMark = r->objectList().undo().cursorIndex();
  });
}

void TriserProperties::deleteClicked() {
  bool done = false;
  guarded(unit, __LINE__, [&] {
    Riser* r = target();
    // A template cannot be deleted, and the dialog closes only after a deletion.
    if (!r || isRiserTemplate(*r)) return;
    deleteFromDialog(*r);
    done = true;
    host.objectsChanged();
  });
  if (done) accept();
}

void TriserProperties::advancedClicked() {
  guarded(unit, __LINE__, [this] {
    if (Riser* r = target()) host.showPatchEditor(r);
  });
}

void TriserProperties::autoButtClicked() {
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    if (!r) return;
    setRiserAutoButt(*r, autoButt->isChecked());
  });
}

void TriserProperties::defineStageClicked() {
  if (loading) return;
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    // A stage is given up only by making another riser the stage or deleting it.
    if (!defineStage->isChecked()) {
      // An unticked box is ticked again at once.
      defineStage->setChecked(true);
      return;
    }
    if (!r || isRiserTemplate(*r)) return;
    stageDefaults->setEnabled(true);
    stageDefaults->setChecked(false);
    readForm();
    // The Y size, shown under Height, is set to "0" in the form before the stage is defined, and
    // the refusals shown are for that form.
    form.size[1] = std::to_string(0);
    showRefusals(refusal, riserFormRefusals(*r, form));
    defineRiserStage(*r, form, &host.settings());
    showForm();
  });
}

void TriserProperties::stageDefaultsClicked() {
  // Only ticking the box applies the defaults, and unticking does nothing.
  if (loading || !stageDefaults->isChecked()) return;
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    if (!r) return;
    readForm();
    applyStageDefaults(*r, form, &host.settings());
    showRefusals(refusal, riserFormRefusals(*r, form));
    showForm();
  });
}

void TriserProperties::focusClicked() {
  if (loading) return;
  guarded(unit, __LINE__, [this] {
    // The box is ticked again after every click, so a click cannot turn focus off; it only focuses
    // the truss again.
    focusEnable->setChecked(true);
    if (Truss* t = targetTruss()) focusTruss(*t);
  });
}

}  // namespace lmv
