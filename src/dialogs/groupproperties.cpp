#include "groupproperties.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "dialoghost.h"
#include "model/content.h"
#include "model/dialogedits.h"
#include "model/editsession.h"
#include "model/group.h"
#include "model/objectlist.h"
#include "model/theatre.h"

namespace lmv {

namespace {
constexpr const char* kUnit = "GrpProp";
constexpr int kLimit = 1000000;
}  // namespace

TgroupProperties::TgroupProperties(DialogHost& h, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), host(h) {
  setObjectName("groupProperties");
  setWindowTitle("Group Properties");
  setModal(false);

  auto* outer = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  outer->addLayout(top);
  const char* names[4] = {"numGroups", "numLights", "numTrusses", "numRisers"};
  const char* captions[4] = {"Number of groups", "Number of lights", "Number of trusses",
                             "Number of risers"};
  for (int i = 0; i < 4; ++i) {
    top->addWidget(new QLabel(captions[i], this), i, 0);
    counts[i] = new QLabel("0", this);
    counts[i]->setObjectName(names[i]);
    top->addWidget(counts[i], i, 1);
  }
  outer->addWidget(new QLabel("Click on devices to add to or delete from group ...", this));

  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  const char* heads[3] = {"Width", "Depth", "Height"};
  for (int c = 0; c < 3; ++c) grid->addWidget(new QLabel(heads[c], this), 0, c + 1);
  const int column[3] = {1, 3, 2};
  const char* axes = "XYZ";
  positionLabel = new QLabel("Position", this);
  positionLabel->setObjectName("positionLabel");
  orientLabel = new QLabel("Orientation", this);
  orientLabel->setObjectName("orientLabel");
  grid->addWidget(positionLabel, 1, 0);
  grid->addWidget(orientLabel, 2, 0);
  for (int a = 0; a < 3; ++a) {
    pos[a] = makeNumberBox(this, QString("pos") + axes[a], -10000, 10000);
    orient[a] = makeNumberBox(this, QString("orient") + axes[a], -10000, 10000);
    grid->addWidget(pos[a].cell, 1, column[a]);
    grid->addWidget(orient[a].cell, 2, column[a]);
    connect(pos[a].adjust, &UpDown::used, this, &TgroupProperties::applyPlacement);
    connect(orient[a].adjust, &UpDown::used, this, &TgroupProperties::applyPlacement);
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
  lockDevice = new QCheckBox("Lockout device selection", this);
  lockDevice->setObjectName("lockDevice");
  outer->addWidget(lockDevice);

  auto* buttons = new QHBoxLayout;
  outer->addLayout(buttons);
  okBtn = new QPushButton("OK", this);
  okBtn->setObjectName("OKBtn");
  okBtn->setDefault(true);
  apply = new QPushButton("Apply", this);
  apply->setObjectName("apply");
  deleteGroup = new QPushButton("Delete Group[", this);
  deleteGroup->setObjectName("deleteGroup");
  advancedBtn = new QPushButton("Advanced...", this);
  advancedBtn->setObjectName("advancedBtn");
  for (QPushButton* b : {okBtn, apply, deleteGroup, advancedBtn}) {
    b->setAutoDefault(b == okBtn);
    buttons->addWidget(b);
  }
  status = new QStatusBar(this);
  status->setObjectName("status");
  status->setSizeGripEnabled(false);
  status->installEventFilter(this);
  outer->addWidget(status);

  connect(okBtn, &QPushButton::clicked, this, &TgroupProperties::okClicked);
  connect(apply, &QPushButton::clicked, this, &TgroupProperties::applyClicked);
  connect(deleteGroup, &QPushButton::clicked, this, &TgroupProperties::deleteClicked);
  connect(advancedBtn, &QPushButton::clicked, this, [this] {
    guarded(kUnit, __LINE__, [this] {
      if (Group* g = group()) host.showPatchEditor(g);
    });
  });
  connect(dmxEnable, &QCheckBox::clicked, this, &TgroupProperties::dmxClicked);
  tabInScreenOrder(this);
  adjustSize();
}

Group* TgroupProperties::group() const {
  Theatre* t = host.theatre();
  if (!t || !t->content || !t->content->objectList) return nullptr;
  // The list forgets its current group as soon as the group leaves the theatre.
  return t->content->objectList->currentGroup;
}

void TgroupProperties::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (shown) return;
  shown = 1;
  guarded(kUnit, __LINE__, [this] {
    host.reopenPatchEditor();
    if (Theatre* t = host.theatre()) t->undo->beginStep();
    placeBesidePointer(*this, host);
    showGroup();
    Group* g = group();
    if (!g) return;
    lockDevice->setChecked(g->locked != 0);
    dmxEnable->setEnabled(true);
    deleteGroup->setEnabled(g->parentGroup == nullptr);
    const int address = g->dmxBase == -1 ? g->objectList().findFreeDmxBase(*g) : g->dmxBase;
    dmxEnable->setChecked(g->dmxBase != -1);
    int line = 0, channel = 1;
    dmxLineAndChannel(address, line, channel);
    dmxLine->setCurrentIndex(line);
    showNumber(dmxChannel.edit, channel);
    dmxClicked();
  });
}

void TgroupProperties::showGroup() {
  Group* g = group();
  // Without a group (an undo took it away) there is nothing to edit.
  for (QWidget* w : std::initializer_list<QWidget*>{apply, deleteGroup, advancedBtn, dmxEnable,
                                                    lockDevice, positionLabel})
    w->setEnabled(g != nullptr);
  for (NumberBox& b : pos) b.cell->setEnabled(g != nullptr);
  if (!g) {
    for (NumberBox& b : orient) b.cell->setEnabled(false);
    orientLabel->setEnabled(false);
    for (QLabel* c : counts) c->setText("0");
    return;
  }
  const IVec3 p = g->worldPositionInt(), o = g->worldOrientationInt();
  const int pv[3] = {p.x, p.y, p.z}, ov[3] = {o.x, o.y, o.z};
  for (int a = 0; a < 3; ++a) {
    showNumber(pos[a].edit, pv[a]);
    showNumber(orient[a].edit, ov[a]);
  }
  const Group::Counts c = g->countMembers();
  const int n[4] = {c.groups, c.lights, c.trusses, c.risers};
  for (int i = 0; i < 4; ++i) counts[i]->setNum(n[i]);
  const bool principal = g->principal != nullptr;
  orientLabel->setEnabled(principal);
  for (NumberBox& b : orient) b.cell->setEnabled(principal);
}

void TgroupProperties::refresh(int change) {
  guarded(kUnit, __LINE__, [&] {
    Theatre* t = host.theatre();
    if (!t) return;
    t->undo->beginStep();
    const ObjectEntry* o = t->content->objectList->selectedObject;
    const char letter = o ? o->typeLetter : 0;
    const char* kind = letter == 'r' ? "riser" : (letter == 't' ? "truss" : "object");
    if (change == 1)
      status->showMessage(QString("Added %1 to group").arg(kind));
    else if (change == -1)
      status->showMessage(QString("Deleted %1 from group").arg(kind));
    showGroup();
  });
}

void TgroupProperties::applyPlacement() {
  guarded(kUnit, __LINE__, [this] {
    Group* g = group();
    if (!g) return;
    g->objectList().undo().beginStep();
    g->eraseOutline();
    // A box left as shown is no edit: rewriting it would round the group to whole units.
    const IVec3 p = g->worldPositionInt();
    const IVec3 np{readBox(pos[0].edit, p.x, -kLimit, kLimit),
                   readBox(pos[1].edit, p.y, -kLimit, kLimit),
                   readBox(pos[2].edit, p.z, -kLimit, kLimit)};
    if (np != p) g->setWorldPosition(np.x, np.y, np.z);
    if (orientLabel->isEnabled() && g->principal) {
      const IVec3 o = g->worldOrientationInt();
      const IVec3 no{readBox(orient[0].edit, o.x, -kLimit, kLimit),
                     readBox(orient[1].edit, o.y, -kLimit, kLimit),
                     readBox(orient[2].edit, o.z, -kLimit, kLimit)};
      if (no != o) g->setWorldOrientation(no.x, no.y, no.z);
    }
  });
}

void TgroupProperties::applyClicked() {
  applyPlacement();
  guarded(kUnit, __LINE__, [this] {
    Group* g = group();
    if (!g) return;
    if (dmxEnable->isChecked()) {
      const int line = dmxLine->currentIndex() < 0 ? 0 : dmxLine->currentIndex();
      const int channel = readBox(dmxChannel.edit, 0, 1, 512);
      const int present = g->dmxBase >= 0 ? g->dmxBase : g->objectList().findFreeDmxBase(*g);
      patchObject(*g, channel == 0 ? present : dmxAddress(line, channel));
    } else {
      patchObject(*g, -1);
    }
    setLocked(*g, lockDevice->isChecked() ? 1 : 0);
  });
}

void TgroupProperties::endEdit() {
  guarded(kUnit, __LINE__, [this] {
    if (Theatre* t = host.theatre()) endGroupEdit(*t->content);
    host.groupEditEnded();
  });
}

void TgroupProperties::okClicked() {
  applyClicked();
  hide();
  endEdit();
}

void TgroupProperties::closeEvent(QCloseEvent* e) {
  QDialog::closeEvent(e);
  if (e->isAccepted()) endEdit();
}

void TgroupProperties::deleteClicked() {
  guarded(kUnit, __LINE__, [this] {
    Theatre* t = host.theatre();
    Group* g = group();
    if (!t || !g || g->parentGroup) return;
    t->undo->beginStep();
    hide();
    EditSession& edit = *t->content->edit;
    edit.select(g);
    edit.deleteSelected();
    host.groupEditEnded();
    host.objectsChanged();
  });
}

void TgroupProperties::dmxClicked() {
  guarded(kUnit, __LINE__, [this] {
    if (Theatre* t = host.theatre()) t->undo->beginStep();
    const bool on = dmxEnable->isChecked();
    dmxLine->setEnabled(on);
    dmxChannel.cell->setEnabled(on);
  });
}

void TgroupProperties::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) deactivate();
}

void TgroupProperties::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  deactivate();
}

void TgroupProperties::deactivate() {
  rememberPosition(*this, host);
  markPaneViewsChanged(host);
}

void TgroupProperties::keyPressEvent(QKeyEvent* e) {
  // Escape closes the window like its title bar does, which ends the group edit.
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TgroupProperties::eventFilter(QObject* watched, QEvent* e) {
  if (watched == status && e->type() == QEvent::MouseButtonPress) status->clearMessage();
  return QDialog::eventFilter(watched, e);
}

}  // namespace lmv
