/*
 * Runs the group window over the object list's current group. The first showing after shown is
 * cleared opens an undo step and places the window. It then fills the member counts, placement
 * boxes, DMX row and lockout box through fillGroupForm. refresh redraws counts and placement after
 * the main window adds or removes a member. readForm copies every control into the shared
 * GroupForm, which applyGroupPlacement takes on each arrow use and applyGroupForm takes on Apply
 * and OK. OK, Escape and the title bar end the group edit, and Delete Group removes a group that
 * has no parent.
 */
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
#include "model/objectforms.h"
#include "model/objectlist.h"
#include "model/theatre.h"

namespace lmv {

namespace {
constexpr const char* kUnit = "GrpProp";

// The three texts go to the boxes in x, y, z order, whatever column each box stands in.
void showTexts(NumberBox* boxes, const std::array<std::string, 3>& texts) {
  for (size_t a = 0; a < 3; ++a) boxes[a].edit->setText(QString::fromStdString(texts[a]));
}

void readTexts(const NumberBox* boxes, std::array<std::string, 3>& texts) {
  for (size_t a = 0; a < 3; ++a) texts[a] = boxes[a].edit->text().toStdString();
}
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
  // x goes under Width, y under Height and z under Depth, matching the headings placed at columns
  // 1, 2 and 3.
  const int column[3] = {1, 3, 2};
  const char* axes = "XYZ";
  positionLabel = new QLabel("Position", this);
  positionLabel->setObjectName("positionLabel");
  orientLabel = new QLabel("Orientation", this);
  orientLabel->setObjectName("orientLabel");
  grid->addWidget(positionLabel, 1, 0);
  grid->addWidget(orientLabel, 2, 0);
  for (int a = 0; a < 3; ++a) {
    // Placement boxes run -10000..10000 in steps of 1. Their arrows apply the placement at once,
    // while typed text waits for Apply or OK.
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
  // The list holds one letter per DMX line from A, kDmxLines in all; the form stores the list
  // index, not the letter.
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
  // Only OK takes Enter; the other buttons do not become default when they get the focus.
  for (QPushButton* b : {okBtn, apply, deleteGroup, advancedBtn}) {
    b->setAutoDefault(b == okBtn);
    buttons->addWidget(b);
  }
  status = new QStatusBar(this);
  status->setObjectName("status");
  status->setSizeGripEnabled(false);
  // The dialog watches the status bar so that a click on it can clear the message.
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
  // shown stays set until whoever shows the window clears it, so a repeated show event neither
  // opens another undo step nor overwrites the boxes.
  if (shown) return;
  shown = 1;
  guarded(kUnit, __LINE__, [this] {
    host.reopenPatchEditor();
    if (Theatre* t = host.theatre()) t->undo->beginStep();
    placeBesidePointer(*this, host);
    showGroup();
    Group* g = group();
    if (!g) return;
    fillGroupForm(*g, form);
    lockDevice->setChecked(form.lockDevice);
    dmxEnable->setEnabled(true);
    // Only a group without a parent group can be deleted.
    deleteGroup->setEnabled(g->parentGroup == nullptr);
    dmxEnable->setChecked(form.dmxEnable);
    dmxLine->setCurrentIndex(form.dmxLine);
    dmxChannel.edit->setText(QString::fromStdString(form.dmxChannel));
    // dmxClicked enables the line and channel to match the DMX box just filled.
    dmxClicked();
  });
}

void TgroupProperties::showGroup() {
  Group* g = group();
  // Without a group (an undo took it away) there is nothing to edit.
  for (QWidget* w : std::initializer_list<QWidget*>{apply, deleteGroup, advancedBtn, dmxEnable,
                                                    lockDevice, positionLabel})
    w->setEnabled(g != nullptr);
  // The position boxes follow whether there is a group; the orientation boxes below also need the
  // form's orientEnabled.
  for (NumberBox& b : pos) b.cell->setEnabled(g != nullptr);
  if (!g) {
    for (NumberBox& b : orient) b.cell->setEnabled(false);
    orientLabel->setEnabled(false);
    for (QLabel* c : counts) c->setText("0");
    return;
  }
  // The group's placement is read into form before the boxes show it, and form.orientEnabled then
  // decides whether orientation can be edited.
  fillGroupPlacement(*g, form);
  showTexts(pos, form.pos);
  showTexts(orient, form.orient);
  const Group::Counts c = g->countMembers();
  const int n[4] = {c.groups, c.lights, c.trusses, c.risers};
  for (int i = 0; i < 4; ++i) counts[i]->setNum(n[i]);
  orientLabel->setEnabled(form.orientEnabled);
  for (NumberBox& b : orient) b.cell->setEnabled(form.orientEnabled);
}

void TgroupProperties::refresh(int change) {
  guarded(kUnit, __LINE__, [&] {
    Theatre* t = host.theatre();
    if (!t) return;
    // Every membership change begins a new undo step, even a change of 0, which shows no message
    // but still redraws.
    t->undo->beginStep();
    const ObjectEntry* o = t->content->objectList->selectedObject;
    const char letter = o ? o->typeLetter : 0;
    // The message names the selected object by its type letter: 'r' is a riser, 't' a truss, and
    // any other letter or no selection an object.
    const char* kind = letter == 'r' ? "riser" : (letter == 't' ? "truss" : "object");
    if (change == 1)
      status->showMessage(QString("Added %1 to group").arg(kind));
    else if (change == -1)
      status->showMessage(QString("Deleted %1 from group").arg(kind));
    showGroup();
  });
}

void TgroupProperties::readForm() {
  readTexts(pos, form.pos);
  readTexts(orient, form.orient);
  // Orientation counts as enabled exactly as the label shows it; showGroup keeps the label and the
  // boxes alike.
  form.orientEnabled = orientLabel->isEnabled();
  form.lockDevice = lockDevice->isChecked();
  form.dmxEnable = dmxEnable->isChecked();
  form.dmxLine = dmxLine->currentIndex() < 0 ? 0 : dmxLine->currentIndex();
  form.dmxChannel = dmxChannel.edit->text().toStdString();
}

void TgroupProperties::applyPlacement() {
  guarded(kUnit, __LINE__, [this] {
    Group* g = group();
    if (!g) return;
    readForm();
    applyGroupPlacement(*g, form);
  });
}

void TgroupProperties::applyClicked() {
  guarded(kUnit, __LINE__, [this] {
    Group* g = group();
    if (!g) return;
    readForm();
    applyGroupForm(*g, form);
  });
}

void TgroupProperties::endEdit() {
  guarded(kUnit, __LINE__, [this] {
    if (Theatre* t = host.theatre()) endGroupEdit(*t->content);
    host.groupEditEnded();
  });
}

void TgroupProperties::okClicked() {
  // OK applies before hiding, and the hide runs hideEvent, which remembers the window's place.
  // With no group, applying does nothing, but the window still hides and the edit still ends.
  applyClicked();
  hide();
  endEdit();
}

void TgroupProperties::closeEvent(QCloseEvent* e) {
  QDialog::closeEvent(e);
  // If the close was refused, the edit keeps running.
  if (e->isAccepted()) endEdit();
}

void TgroupProperties::deleteClicked() {
  guarded(kUnit, __LINE__, [this] {
    Group* g = group();
    // A nested group is left alone, as its disabled button already shows.
    if (!g || g->parentGroup) return;
    // The window hides before the group is deleted, so its hide handling runs while the group
    // still exists.
    hide();
    deleteFromDialog(*g);
    host.groupEditEnded();
    host.objectsChanged();
  });
}

void TgroupProperties::dmxClicked() {
  guarded(kUnit, __LINE__, [this] {
    // Each click of the DMX box opens an undo step of its own.
    if (Theatre* t = host.theatre()) t->undo->beginStep();
    const bool on = dmxEnable->isChecked();
    dmxLine->setEnabled(on);
    dmxChannel.cell->setEnabled(on);
  });
}

void TgroupProperties::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // The isVisible test leaves a window that is being hidden to hideEvent, so a hide deactivates
  // only once there.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) deactivate();
}

void TgroupProperties::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  deactivate();
}

void TgroupProperties::deactivate() {
  // The window's position is kept for the next placement.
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
  // The press is not consumed here; the result is whatever QDialog's own filter returns.
  if (watched == status && e->type() == QEvent::MouseButtonPress) status->clearMessage();
  return QDialog::eventFilter(watched, e);
}

}  // namespace lmv
