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
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "platform/settings.h"

namespace lmv {

namespace {

// Typed lengths and angles beyond this are taken for typing errors: the object keeps its own.
constexpr int kLimit = 1000000;

int clampLength(long long v) {
  return int(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
}

}  // namespace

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
  const int column[3] = {1, 3, 2};
  const char* axes = "XYZ";
  auto row = [&](NumberBox* boxes, const QString& stem, int r) {
    for (int a = 0; a < 3; ++a) {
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
  for (int a = 0; a < 3; ++a) showNumber(off[a].edit, lastOffset[a]);
  if (truss) {
    grid->addWidget(new QLabel("Origin (% of length)", this), 5, 0);
    origin = makeNumberBox(this, "origin", -10000, 10000);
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
  Theatre* t = host.theatre();
  if (!t || !t->content) return nullptr;
  ObjectEntry* o = t->content->edit->picked();
  Riser* r = o ? o->asRiser() : nullptr;
  if (!r || r->typeLetter != (truss ? 't' : 'r')) return nullptr;
  return r;
}

Truss* TriserProperties::targetTruss() const {
  return truss ? static_cast<Truss*>(target()) : nullptr;
}

bool TriserProperties::isTemplate(const Riser* r) const {
  const ObjectList& list = r->objectList();
  return r == list.defaultRiser.get() || r == list.defaultTruss.get();
}

int TriserProperties::readAddress(const Riser& r) const {
  const int line = dmxLine->currentIndex() < 0 ? 0 : dmxLine->currentIndex();
  const int channel = readBox(dmxChannel.edit, 0, 1, 512);
  if (channel == 0) return r.dmxBase >= 0 ? r.dmxBase : r.objectList().findFreeDmxBase(r);
  return dmxAddress(line, channel);
}

void TriserProperties::showAddress(int address) {
  int line = 0, channel = 1;
  dmxLineAndChannel(address, line, channel);
  dmxLine->setCurrentIndex(line);
  showNumber(dmxChannel.edit, channel);
}

void TriserProperties::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  guarded(unit, __LINE__, [this] {
    host.reopenPatchEditor();
    if (activated) return;
    activated = 1;
    placeBesidePointer(*this, host);
    fill();
  });
}

void TriserProperties::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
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
      if (Theatre* t = host.theatre()) t->undo->revertTo(previewMark);
    });
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

std::vector<FormRefusal> TriserProperties::refusals() const {
  std::vector<FormRefusal> out;
  std::string message;
  auto check = [&](const QLineEdit* box, const char* caption, BoxRange range) {
    if (box && box->isEnabled() &&
        !checkBoxRange(box->text().toStdString(), caption, range, message))
      out.push_back({box->objectName().toStdString(), message});
  };
  for (int a = 0; a < 3; ++a) {
    check(pos[a].edit, "Position", kPlacementRange);
    check(size[a].edit, "Size", kObjectSizeRange);
    check(orient[a].edit, "Orientation", kPlacementRange);
    check(off[a].edit, "Offset", kOffsetRange);
  }
  if (truss) check(origin.edit, "Origin", kOffsetRange);
  if (dmxEnable->isChecked()) check(dmxChannel.edit, "DMX channel", kDmxChannelRange);
  return out;
}

bool TriserProperties::settleRefused() {
  const std::vector<FormRefusal> refused = refusals();
  showRefusals(refusal, refused);
  Riser* r = target();
  if (refused.empty() || !r) return refused.empty();
  const IVec3 p = r->worldPositionInt(), s = r->getSize(), o = r->worldOrientationInt();
  const int pv[3] = {p.x, p.y, p.z}, sv[3] = {s.x, s.y, s.z}, ov[3] = {o.x, o.y, o.z};
  for (const FormRefusal& f : refused) {
    const QString name = QString::fromStdString(f.field);
    for (int a = 0; a < 3; ++a) {
      if (pos[a].edit->objectName() == name) showNumber(pos[a].edit, pv[a]);
      if (size[a].edit->objectName() == name) showNumber(size[a].edit, sv[a]);
      if (orient[a].edit->objectName() == name) showNumber(orient[a].edit, ov[a]);
      if (off[a].edit->objectName() == name) showNumber(off[a].edit, lastOffset[a]);
    }
    if (Truss* t = targetTruss(); t && name == "origin") showNumber(origin.edit, t->origin);
    if (name == "dmxChannel")
      showAddress(r->dmxBase >= 0 ? r->dmxBase : r->objectList().findFreeDmxBase(*r));
  }
  if (QWidget* first = findChild<QLineEdit*>(QString::fromStdString(refused.front().field)))
    first->setFocus();
  return false;
}

void TriserProperties::fill() {
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    if (!r) return;
    loading = 1;
    ObjectList& list = r->objectList();
    list.undo().beginStep();
    const IVec3 p = r->worldPositionInt(), s = r->getSize(), o = r->worldOrientationInt();
    const int pv[3] = {p.x, p.y, p.z}, sv[3] = {s.x, s.y, s.z}, ov[3] = {o.x, o.y, o.z};
    for (int a = 0; a < 3; ++a) {
      showNumber(pos[a].edit, pv[a]);
      showNumber(size[a].edit, sv[a]);
      showNumber(orient[a].edit, ov[a]);
    }
    autoButt->setChecked(r->getAutoButt() != 0);
    lockDevice->setChecked(r->locked != 0);
    if (Truss* t = targetTruss()) {
      showNumber(origin.edit, t->origin);
      focusEnable->setEnabled(t->parentGroup != nullptr);
      focusEnable->setChecked(t->parentGroup && t->parentGroup->principal == t);
    }
    const bool templ = isTemplate(r);
    if (templ) {
      apply->setText("Add One");
      setWindowTitle(truss ? "New Truss Properties" : "New Riser Properties");
      positionLabel->setText("Posn of Next Device");
      deleteBtn->setEnabled(false);
      if (defineStage) {
        defineStage->setEnabled(false);
        defineStage->setChecked(false);
        stageDefaults->setEnabled(false);
        stageDefaults->setChecked(false);
      }
    } else {
      apply->setText("Apply");
      setWindowTitle(truss ? "Truss Properties" : "Riser Properties");
      positionLabel->setText("Position");
      deleteBtn->setEnabled(r->parentGroup == nullptr);
      if (defineStage) {
        defineStage->setEnabled(true);
        defineStage->setChecked(list.stageObject == r);
        stageDefaults->setEnabled(defineStage->isChecked());
        stageDefaults->setChecked(false);
      }
    }
    for (NumberBox& b : off) b.cell->setEnabled(templ);
    dmxEnable->setEnabled(true);
    dmxEnable->setChecked(r->dmxBase != -1);
    dmxRefresh();
    showRefusals(refusal, {});
    previewMark = list.undo().cursorIndex();
    loading = 0;
  });
  loading = 0;
}

void TriserProperties::dmxRefresh() {
  Riser* r = target();
  if (!r) return;
  r->objectList().undo().beginStep();
  const bool on = dmxEnable->isChecked();
  const bool templ = isTemplate(r);
  dmxLine->setEnabled(on);
  dmxChannel.cell->setEnabled(on);
  if (on) {
    const int a = templ || r->dmxBase < 0 ? r->objectList().findFreeDmxBase(*r) : r->dmxBase;
    showAddress(a);
    if (!loading && !templ) patchObject(*r, a);
  } else {
    if (!loading && !templ) patchObject(*r, -1);
    showAddress(r->objectList().findFreeDmxBase(*r));
  }
}

void TriserProperties::applyDialog() {
  if (loading) return;
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    if (!r) return;
    showRefusals(refusal, refusals());
    ObjectList& list = r->objectList();
    list.undo().beginStep();
    const bool templ = isTemplate(r);
    if (!templ) r->eraseOutline();
    const IVec3 p = r->worldPositionInt(), s = r->getSize(), o = r->worldOrientationInt();
    IVec3 np{readBox(pos[0].edit, p.x, -kLimit, kLimit), readBox(pos[1].edit, p.y, -kLimit, kLimit),
             readBox(pos[2].edit, p.z, -kLimit, kLimit)};
    const IVec3 ns{readBox(size[0].edit, s.x, 0, kLimit), readBox(size[1].edit, s.y, 0, kLimit),
                   readBox(size[2].edit, s.z, 0, kLimit)};
    const IVec3 no{readBox(orient[0].edit, o.x, -kLimit, kLimit),
                   readBox(orient[1].edit, o.y, -kLimit, kLimit),
                   readBox(orient[2].edit, o.z, -kLimit, kLimit)};
    if (Truss* t = targetTruss()) {
      // The ends stay where they were: the position moves by the change of the split.
      const int old = t->origin;
      const int now = readBox(origin.edit, old, -10000, 10000);
      setTrussOrigin(*t, now);
      np.x = clampLength((long long)np.x + trussOriginShift(old, now, s.x));
      showNumber(pos[0].edit, np.x);
    }
    // A box left as shown is no edit: rewriting it would round the object to whole units.
    if (np != p) r->setWorldPosition(np.x, np.y, np.z);
    if (ns != s) r->setSize(ns.x, ns.y, ns.z);
    if (no != o) r->setWorldOrientation(no.x, no.y, no.z);
    setLocked(*r, lockDevice->isChecked() ? 1 : 0);
    const int address = readAddress(*r);
    if (templ) {
      setTemplateDmxBase(*r, dmxEnable->isChecked() ? address : -1);
      const char* names[3] = {"DefaultRiserDistanceX", "DefaultRiserDistanceY",
                              "DefaultRiserDistanceZ"};
      const char* trussNames[3] = {"DefaultTrussDistanceX", "DefaultTrussDistanceY",
                                   "DefaultTrussDistanceZ"};
      SettingsStore& store = host.settings();
      store.createKey(kPreferencesKey);
      for (int a = 0; a < 3; ++a) {
        lastOffset[a] = readBox(off[a].edit, lastOffset[a], -10000, 10000);
        store.writeInt(kPreferencesKey, truss ? trussNames[a] : names[a], lastOffset[a]);
      }
    } else {
      patchObject(*r, dmxEnable->isChecked() ? address : -1);
    }
    list.nextDmxAddress() = address;
  });
}

void TriserProperties::okClicked() {
  applyDialog();
  if (settleRefused()) accept();
}

void TriserProperties::applyClicked() {
  applyDialog();
  if (!settleRefused()) return;
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    if (!r) return;
    if (isTemplate(r)) {
      const IVec3 p = r->worldPositionInt();
      IVec3 next{readBox(pos[0].edit, p.x, -kLimit, kLimit),
                 readBox(pos[1].edit, p.y, -kLimit, kLimit),
                 readBox(pos[2].edit, p.z, -kLimit, kLimit)};
      for (int a = 0; a < 3; ++a)
        lastOffset[a] = readBox(off[a].edit, lastOffset[a], -10000, 10000);
      next = {clampLength((long long)next.x + lastOffset[0]),
              clampLength((long long)next.y + lastOffset[1]),
              clampLength((long long)next.z + lastOffset[2])};
      r->setWorldPosition(next.x, next.y, next.z);
      showNumber(pos[0].edit, next.x);
      showNumber(pos[1].edit, next.y);
      showNumber(pos[2].edit, next.z);
      ObjectList& list = r->objectList();
      if (truss)
        list.newTruss();
      else
        list.newRiser();
      host.objectsChanged();
    }
    dmxRefresh();
    previewMark = r->objectList().undo().cursorIndex();
  });
}

void TriserProperties::deleteClicked() {
  bool done = false;
  guarded(unit, __LINE__, [&] {
    Riser* r = target();
    if (!r || isTemplate(r)) return;
    Theatre& t = *host.theatre();
    t.undo->beginStep();
    t.content->edit->select(r);
    t.content->edit->deleteSelected();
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
    r->objectList().undo().beginStep();
    r->setAutoButt(autoButt->isChecked() ? 1 : 0);
  });
}

void TriserProperties::defineStageClicked() {
  if (loading) return;
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    // A stage is given up only by making another riser the stage or deleting it.
    if (!defineStage->isChecked()) {
      defineStage->setChecked(true);
      return;
    }
    if (!r || isTemplate(r)) return;
    r->objectList().undo().beginStep();
    setStage(r->objectList(), r);
    stageDefaults->setEnabled(true);
    stageDefaults->setChecked(false);
    size[1].edit->setText("0");
    applyDialog();
  });
}

void TriserProperties::stageDefaultsClicked() {
  if (loading || !stageDefaults->isChecked()) return;
  guarded(unit, __LINE__, [this] {
    Riser* r = target();
    if (!r) return;
    const StageDefaults d = lmv::stageDefaults(r->objectList().wallSize());
    const IVec3* rows[3] = {&d.position, &d.size, &d.orientation};
    NumberBox* boxes[3] = {pos, size, orient};
    for (int i = 0; i < 3; ++i) {
      showNumber(boxes[i][0].edit, rows[i]->x);
      showNumber(boxes[i][1].edit, rows[i]->y);
      showNumber(boxes[i][2].edit, rows[i]->z);
    }
    applyDialog();
  });
}

void TriserProperties::focusClicked() {
  if (loading) return;
  guarded(unit, __LINE__, [this] {
    focusEnable->setChecked(true);
    Truss* t = targetTruss();
    if (!t || !t->parentGroup) return;
    t->objectList().undo().beginStep();
    t->parentGroup->setPrincipal(t);
  });
}

}  // namespace lmv
