/*
 * Shows how one object's value is patched to DMX lines and channels, as read-only information. The
 * object is chosen from the object list or is a template passed in, then a value of that object,
 * then a spec tab. showFor or showing the dialog runs fillAll, which runs fixtureChange, then
 * fillAttributes and showSpec, then showRange. The `filling` flag is set while boxes are changed
 * from code, so their change handlers return at once. The chosen object is found again on each use
 * by matching the combo index against a freshly built item list, and nothing typed in the page is
 * read back.
 */
#include "dialogs/patcheditor.h"
#include "dialogs/dialogparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/guard.h"
#include "dialogs/dialoghost.h"
#include "dialogs/textupdown.h"
#include "model/content.h"
#include "model/objectlist.h"
#include "model/patchview.h"
#include "model/theatre.h"

namespace lmv {

namespace {

constexpr const char* kUnit = "patch";

// Null when there is no theatre or no content; callers then show empty boxes.
ObjectList* objectList(DialogHost& host) {
  Theatre* t = host.theatre();
  return t && t->content ? t->content->objectList.get() : nullptr;
}

QLineEdit* readOnlyText(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setMaximumWidth(80);
  return e;
}

}  // namespace

// Each channel line box has a blank item 0 and then A to H, so item n is the nth letter. An empty
// channel box means no channel. The signals are connected only after every widget exists, and the
// tab order is set from the finished layout.
TpatchEditor::TpatchEditor(DialogHost& h, QWidget* parent) : QDialog(parent), host(h) {
  setObjectName("TpatchEditor");
  setWindowTitle("Value/DMX Patch");
  setWindowFlag(Qt::WindowStaysOnTopHint);

  fixture = new QComboBox(this);
  fixture->setObjectName("fixture");
  fixture->setMinimumWidth(220);
  attribute = new QComboBox(this);
  attribute->setObjectName("attribute");
  attribute->setMinimumWidth(180);
  auto* choose = new QGridLayout;
  choose->addWidget(new QLabel("Object", this), 0, 0);
  choose->addWidget(fixture, 0, 1);
  choose->addWidget(new QLabel("Value", this), 1, 0);
  choose->addWidget(attribute, 1, 1);

  specs = new QTabBar(this);
  specs->setObjectName("specs");
  specs->setExpanding(false);
  for (const char* t : {"Static", "Speed", "Strobe", "Time"}) specs->addTab(t);

  auto* page = new QGroupBox(this);
  auto* grid = new QGridLayout(page);
  firstChan = new QLabel("MSB", page);
  firstChan->setObjectName("firstChan");
  lastChan = new QLabel("LSB", page);
  lastChan->setObjectName("lastChan");
  grid->addWidget(firstChan, 0, 0, 1, 2);
  grid->addWidget(lastChan, 0, 6, 1, 2);
  for (int i = 0; i < 4; ++i) {
    chanLine[i] = new QComboBox(page);
    chanLine[i]->setObjectName(QString("chan%1Line").arg(i + 1));
    chanLine[i]->addItem("");
    for (char l = 'A'; l <= 'H'; ++l) chanLine[i]->addItem(QString(QChar(l)));
    chanChan[i] = new TextUpDown(1, 512, page);
    chanChan[i]->setObjectName(QString("chan%1Chan").arg(i + 1));
    chanChan[i]->setText("");
    chanChan[i]->setMinimumWidth(56);
    grid->addWidget(chanLine[i], 1, i * 2);
    grid->addWidget(chanChan[i], 1, i * 2 + 1);
  }
  mask = new QLineEdit(page);
  mask->setObjectName("mask");
  maxRate = new QLineEdit(page);
  maxRate->setObjectName("maxRate");
  bigEndian = new QCheckBox("Big Endian", page);
  bigEndian->setObjectName("bigEndian");
  isSigned = new QCheckBox("Signed", page);
  isSigned->setObjectName("isSigned");
  grid->addWidget(new QLabel("Mask", page), 2, 0);
  grid->addWidget(mask, 2, 1, 1, 3);
  grid->addWidget(bigEndian, 2, 4, 1, 2);
  grid->addWidget(isSigned, 2, 6, 1, 2);
  grid->addWidget(new QLabel("Max rate", page), 3, 0);
  grid->addWidget(maxRate, 3, 1, 1, 3);
  ranges = new QTableWidget(0, 4, page);
  ranges->setObjectName("ranges");
  ranges->setHorizontalHeaderLabels({"low Dmx", "high Dmx", "scale", "offset"});
  ranges->verticalHeader()->setVisible(false);
  ranges->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  ranges->setMinimumHeight(110);
  grid->addWidget(ranges, 4, 0, 1, 8);

  dmx1 = readOnlyText(this, "dmx1");
  dmx2 = readOnlyText(this, "dmx2");
  dmxPatch = readOnlyText(this, "dmxPatch");
  auto* range = new QHBoxLayout;
  range->addWidget(new QLabel("First DMX", this));
  range->addWidget(dmx1);
  range->addWidget(new QLabel("Last DMX", this));
  range->addWidget(dmx2);
  range->addWidget(new QLabel("Dimmer Patch", this));
  range->addWidget(dmxPatch);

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
  top->addLayout(choose);
  top->addLayout(range);
  top->addWidget(specs);
  top->addWidget(page);
  top->addLayout(buttons);

  connect(fixture, &QComboBox::currentIndexChanged, this, &TpatchEditor::fixtureChange);
  connect(attribute, &QComboBox::currentIndexChanged, this, &TpatchEditor::attributeChange);
  connect(specs, &QTabBar::currentChanged, this, &TpatchEditor::specsChange);
  connect(bigEndian, &QCheckBox::clicked, this, &TpatchEditor::bigEndianClick);
  connect(ok, &QPushButton::clicked, this, &TpatchEditor::okClick);
  connect(cancel, &QPushButton::clicked, this, &TpatchEditor::cancelClick);
  tabInScreenOrder(this);
}

// A visible dialog gets no new show event, so it is refilled directly; otherwise show() leads to
// showEvent, which fills it.
void TpatchEditor::showFor(ObjectEntry* object) {
  target = object;
  if (isVisible())
    fillAll();
  else
    show();
}

void TpatchEditor::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  open = true;
  fillAll();
}

// Returns null when the list's item count no longer matches the box's, since the index could then
// point at a different object.
ObjectEntry* TpatchEditor::currentObject() const {
  ObjectList* list = objectList(host);
  if (!list) return nullptr;
  const std::vector<PatchObjectItem> items = patchObjectItems(*list);
  const int i = fixture->currentIndex();
  // A list that changed since the fill names nothing reliably.
  if (i < 0 || size_t(fixture->count()) != items.size()) return nullptr;
  return items[size_t(i)].object;
}

// `filling` suppresses fixtureChange for every clear and addItem, then fixtureChange runs once by
// hand. It is cleared again after guarded returns, so it can't stay set if the body stops early.
void TpatchEditor::fillAll() {
  guarded(kUnit, 100, [&] {
    ObjectList* list = objectList(host);
    filling = true;
    fixture->clear();
    if (list) {
      const std::vector<PatchObjectItem> items = patchObjectItems(*list);
      for (const PatchObjectItem& item : items) fixture->addItem(QString::fromStdString(item.text));
      // The requested target wins while it is still in the list; otherwise the list's selected
      // object is shown.
      ObjectEntry* want = target && list->contains(target) ? target : list->selectedObject;
      // A template asked for by its own dialog is shown as itself.
      for (const PatchObjectItem& item : items)
        if (item.isTemplate && item.object == target) want = target;
      fixture->setCurrentIndex(patchSelectedItem(items, want));
    }
    filling = false;
    fixtureChange(fixture->currentIndex());
  });
  filling = false;
}

void TpatchEditor::fixtureChange(int) {
  if (filling) return;
  guarded(kUnit, 200, [&] {
    fillAttributes();
    showRange();
  });
}

// Resets to the first value (or -1 when the object has none) and to the Static tab, then shows the
// spec once for the result.
void TpatchEditor::fillAttributes() {
  filling = true;
  attribute->clear();
  if (ObjectEntry* o = currentObject())
    for (const PatchValueItem& item : patchValueItems(*o)) attribute->addItem(item.label);
  attribute->setCurrentIndex(attribute->count() > 0 ? 0 : -1);
  specs->setCurrentIndex(0);
  filling = false;
  showSpec();
}

// An object the list doesn't contain is treated as a template. With no object, the default
// PatchRange strings are shown.
void TpatchEditor::showRange() {
  PatchRange r;
  ObjectList* list = objectList(host);
  if (ObjectEntry* o = currentObject()) {
    const bool templ = list && !list->contains(o);
    r = patchRange(*o, templ);
  }
  dmx1->setText(QString::fromStdString(r.first));
  dmx2->setText(QString::fromStdString(r.last));
  dmxPatch->setText(QString::fromStdString(r.dimmer));
}

// Switching value starts again on the Static tab; the tab change is made under `filling` so
// specsChange doesn't show the spec twice.
void TpatchEditor::attributeChange(int) {
  if (filling) return;
  guarded(kUnit, 300, [&] {
    filling = true;
    specs->setCurrentIndex(0);
    filling = false;
    showSpec();
  });
  filling = false;
}

void TpatchEditor::specsChange(int) {
  if (filling) return;
  guarded(kUnit, 400, [&] { showSpec(); });
}

void TpatchEditor::showSpec() {
  Value* value = nullptr;
  if (ObjectEntry* o = currentObject()) {
    const std::vector<PatchValueItem> items = patchValueItems(*o);
    const int i = attribute->currentIndex();
    // An out-of-range index leaves value null, and patchSpecView receives that.
    if (i >= 0 && size_t(i) < items.size()) value = items[size_t(i)].value;
  }
  const PatchSpecView v = patchSpecView(value, specs->currentIndex());
  for (size_t i = 0; i < 4; ++i) {
    int item = v.lineItem[i];
    // Lines past "H" (a patch beyond the usual buffer) get their letter as an item.
    while (item >= chanLine[i]->count() && chanLine[i]->count() < 27)
      chanLine[i]->addItem(QString(QChar('A' + chanLine[i]->count() - 1)));
    chanLine[i]->setCurrentIndex(item < chanLine[i]->count() ? item : 0);
    // A channel of 0 or less shows as empty.
    chanChan[i]->setText(v.channel[i] > 0 ? QString::number(v.channel[i]) : QString());
  }
  mask->setText(QString::fromStdString(v.mask));
  maxRate->setText(QString::fromStdString(v.maxRate));
  bigEndian->setChecked(v.bigEndian);
  isSigned->setChecked(v.isSigned);
  // setChecked does not emit clicked, so the MSB/LSB labels are updated here to match the loaded
  // byte order.
  bigEndianClick();
  // Setting the row count drops rows left over from the previous spec before the new cells are
  // set.
  ranges->setRowCount(int(v.ranges.size()));
  for (int r = 0; r < int(v.ranges.size()); ++r)
    for (int c = 0; c < 4; ++c)
      ranges->setItem(r, c,
                      new QTableWidgetItem(QString::fromStdString(v.ranges[size_t(r)][size_t(c)])));
}

void TpatchEditor::bigEndianClick() {
  firstChan->setText(firstChannelLabel(bigEndian->isChecked()));
  lastChan->setText(lastChannelLabel(bigEndian->isChecked()));
}

void TpatchEditor::okClick() {
  open = false;
  QDialog::accept();
}

void TpatchEditor::cancelClick() {
  open = false;
  QDialog::reject();
}

// Escape and the close button reach reject; sending it through cancelClick clears `open` there
// too.
void TpatchEditor::reject() {
  cancelClick();
}

// disconnectChildren runs before the QDialog base deletes the child widgets, so a signal from a
// child being torn down doesn't reach a handler that reads members.
TpatchEditor::~TpatchEditor() {
  disconnectChildren(this);
}

}  // namespace lmv
