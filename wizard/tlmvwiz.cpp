/*
 * Loads the fixture library and its gobo and colour tables, shows one fixture's DMX use as a tree
 * (root, one node per channel and attribute, spec nodes with four detail rows and their ranges),
 * and edits the selected spec through a side panel before writing it as an .lmv file. Tree items
 * carry kind, slot, a raw spec pointer and a range index in user roles, pointing into the
 * FixtureList's DmxSpec objects, so nodes must be pruned or rebuilt whenever those change.
 * Selecting a node fills the panel; panel edits set pending; apply copies them into the spec and
 * sets unsaved; saving clears unsaved. guard stands before every action that would lose pending
 * panel edits, or unsaved changes when the fixture, folders or window go, and asks to cancel,
 * discard or apply.
 */
#include "tlmvwiz.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "base/runlog.h"
#include "fixtures/attributes.h"
#include "fixtures/colortable.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/fixturetext.h"
#include "fixtures/gobolist.h"
#include "fixtures/specbytes.h"
#include "fixtures/wizardtext.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "values/value.h"
#include "wizarddialogs.h"

namespace lmv {

namespace {

// Item data lives in column 0 under consecutive user roles; Detail numbers the four detail rows
// under each spec node, in the order they are created and shown.
enum Role { KindRole = Qt::UserRole, SlotRole, SpecRole, RangeRole, DetailRole };
enum Detail { ChannelsDetail, MaskDetail, OrderDetail, SignDetail };

// Clamps the byte count into 1..4, so a count of 0 gives 1 and a count of 6 gives 4; the panel has
// four channel boxes, one per byte.
int usedBytes(const DmxSpec& s) {
  return s.channelCount < 1 ? 1 : s.channelCount > 4 ? 4 : s.channelCount;
}

// "%d" and "%lf" of a box: the leading number; false leaves out untouched.
bool readInt(const QLineEdit* box, int& out) {
  // The std::string holds the bytes that p points into for the whole scan.
  std::string text = box->text().toStdString();
  const char* p = text.c_str();
  return scanInt(p, out);
}

bool readDouble(const QLineEdit* box, double& out) {
  std::string text = box->text().toStdString();
  const char* p = text.c_str();
  return scanDouble(p, out);
}

// A channel box holding 1..512, as a channel counted from 0; -1 otherwise.
int boxChannel(const QString& text) {
  int v = 0;
  // For example "12" gives 11, while "0", "513" or text that does not parse gives -1.
  if (!parseInt(text.toStdString(), v) || v < 1 || v > 512) return -1;
  return v - 1;
}

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// Appends '/' only when it is missing, so "a/b" and "a/b/" both give "a/b/", and an empty path
// gives "/".
std::string asFolder(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// Empty or missing settings leave the caller's folders as they were; a failed group read is
// reported through error only when a pointer is given, and the result is false even though any
// non-empty strings it got were already applied.
bool readWizardFolders(const SettingsStore& store, std::string& fixtures, std::string& extensions,
                       std::string* error) {
  std::string ext, fix;
  SettingsGroup group(store, kWizardKey);
  group.readString("ExtensionPath", ext).readString("FixturePath", fix);
  if (!ext.empty()) extensions = asFolder(ext);
  if (!fix.empty()) fixtures = asFolder(fix);
  if (group.failed() && error) *error = group.error();
  return !group.failed();
}

// buildUi must run before loadLibrary, which writes to the status line, fixture box and tree;
// setAdvanced(false) then hides the advanced widgets and detail rows.
TlmvWiz::TlmvWiz(const std::string& fixtures, const std::string& extensions, QWidget* parent)
    : QWidget(parent), fixtureFolder(asFolder(fixtures)), extensionFolder(asFolder(extensions)) {
  setObjectName("TlmvWiz");
  setWindowTitle("Korvalis Lumivor Extension File Creator");
  buildUi();
  fixturePathBox->setText(q(fixtureFolder));
  extensionPathBox->setText(q(extensionFolder));
  loadLibrary();
  setAdvanced(false);
}

TlmvWiz::~TlmvWiz() {
  // The tree goes first: its items hold raw pointers into the list's specs.
  clearTree();
  list.reset();
}

// ---------------------------------------------------------------- layout

void TlmvWiz::buildUi() {
  // Object names set here are how main finds the fixture box ("Name of fixture") and how the
  // widgets can be looked up by name.
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  auto* top = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  top->addLayout(columns, 1);

  // Left: folders, fixture, tree.
  auto* left = new QVBoxLayout;
  columns->addLayout(left, 3);
  auto* paths = new QFormLayout;
  fixturePathBox = new QLineEdit(this);
  named(fixturePathBox, "Path to .r20 files");
  extensionPathBox = new QLineEdit(this);
  named(extensionPathBox, "Path to .lmv files");
  paths->addRow("Path to .r20 files", fixturePathBox);
  paths->addRow("Path to .lmv files", extensionPathBox);
  fixtureBox = new QComboBox(this);
  named(fixtureBox, "Name of fixture");
  fixtureBox->setMinimumContentsLength(20);
  paths->addRow("Name of fixture", fixtureBox);
  left->addLayout(paths);
  tree = new QTreeWidget(this);
  named(tree, "DMX Usage");
  tree->setHeaderHidden(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // Both filters feed eventFilter: the tree for the Delete key, its viewport for mouse presses
  // that would move the selection.
  tree->installEventFilter(this);
  tree->viewport()->installEventFilter(this);
  left->addWidget(tree, 1);
  auto* bottom = new QHBoxLayout;
  saveButton = new QPushButton("Save .lmv file ...", this);
  named(saveButton, "Save .lmv file ...");
  auto* refresh = new QPushButton("Refresh", this);
  named(refresh, "Refresh");
  bottom->addWidget(saveButton);
  bottom->addWidget(refresh);
  bottom->addStretch(1);
  left->addLayout(bottom);

  // Right: the edit panel.
  auto* panel = new QVBoxLayout;
  columns->addLayout(panel, 2);
  auto* form = new QFormLayout;
  auto* channelRow = new QHBoxLayout;
  // One box per spec byte; only the first stays visible outside advanced mode.
  for (int i = 0; i < 4; ++i) {
    channelBoxes[i] = new TextSpin(1, 512, this);
    channelBoxes[i]->setObjectName(QString("Channels%1").arg(i + 1));
    channelBoxes[i]->setMinimumWidth(64);
    channelRow->addWidget(channelBoxes[i]);
    connect(channelBoxes[i], &TextSpin::edited, this, &TlmvWiz::markPending);
  }
  channelRow->addStretch(1);
  form->addRow("Channels", channelRow);
  panel->addLayout(form);
  maskRow = new QWidget(this);
  auto* maskLayout = new QHBoxLayout(maskRow);
  maskLayout->setContentsMargins(0, 0, 0, 0);
  maskBox = new QLineEdit(maskRow);
  named(maskBox, "Mask");
  maskLayout->addWidget(new QLabel("Mask", maskRow));
  maskLayout->addWidget(maskBox, 1);
  panel->addWidget(maskRow);

  // Button id 0 is the first caption and id 1 the second, so id 1 means Motorola or Signed, as
  // apply and fillPanel read it.
  auto radios = [&](QGroupBox*& box, QButtonGroup*& group, const char* title, const char* a,
                    const char* b) {
    box = new QGroupBox(title, this);
    group = new QButtonGroup(this);
    auto* row = new QHBoxLayout(box);
    const char* names[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
      auto* r = new QRadioButton(names[i], box);
      r->setObjectName(names[i]);
      group->addButton(r, i);
      row->addWidget(r);
    }
    connect(group, &QButtonGroup::idClicked, this, &TlmvWiz::markPending);
    panel->addWidget(box);
  };
  radios(orderGroup, order, "Byte order", "Intel", "Motorola");
  radios(signGroup, sign, "Sign", "Unsigned", "Signed");

  auto* rangeForm = new QGridLayout;
  auto box = [&](QLineEdit*& edit, const char* name, int row, int col) {
    edit = new QLineEdit(this);
    edit->setObjectName(name);
    rangeForm->addWidget(new QLabel(name, this), row, col * 2);
    rangeForm->addWidget(edit, row, col * 2 + 1);
  };
  box(lowDmx, "Low DMX", 0, 0);
  box(highDmx, "High DMX", 0, 1);
  box(lowOutput, "Low Output", 1, 0);
  box(highOutput, "High Output", 1, 1);
  for (QLineEdit* e : {maskBox, lowDmx, highDmx})
    connect(e, &QLineEdit::textEdited, this, &TlmvWiz::markPending);
  // The output boxes go through outputsEdited, which also keeps the name box in step with a typed
  // table index.
  for (QLineEdit* e : {lowOutput, highOutput})
    connect(e, &QLineEdit::textEdited, this, &TlmvWiz::outputsEdited);
  panel->addLayout(rangeForm);
  auto* nameForm = new QFormLayout;
  nameBox = new QComboBox(this);
  named(nameBox, "Color/Gobo name");
  // activated is raised only by a user's choice, so the name box changes made by fillPanel and
  // outputsEdited do not write outputs back.
  connect(nameBox, &QComboBox::activated, this, &TlmvWiz::nameChosen);
  nameForm->addRow("Color/Gobo name", nameBox);
  panel->addLayout(nameForm);

  ifGroup = new QGroupBox("If", this);
  named(ifGroup, "If");
  auto* ifRow = new QHBoxLayout(ifGroup);
  ifChannel = new TextSpin(1, 512, ifGroup);
  ifChannel->setObjectName("Channel");
  ifChannel->setMinimumWidth(64);
  minBox = new QLineEdit(ifGroup);
  minBox->setObjectName("Min");
  maxBox = new QLineEdit(ifGroup);
  maxBox->setObjectName("Max");
  ifRow->addWidget(new QLabel("Channel", ifGroup));
  ifRow->addWidget(ifChannel);
  ifRow->addWidget(new QLabel("Min", ifGroup));
  ifRow->addWidget(minBox);
  ifRow->addWidget(new QLabel("Max", ifGroup));
  ifRow->addWidget(maxBox);
  connect(ifChannel, &TextSpin::edited, this, &TlmvWiz::markPending);
  connect(minBox, &QLineEdit::textEdited, this, &TlmvWiz::markPending);
  connect(maxBox, &QLineEdit::textEdited, this, &TlmvWiz::markPending);
  panel->addWidget(ifGroup);

  auto* buttons = new QGridLayout;
  auto button = [&](const char* caption, int row, int col) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(caption);
    buttons->addWidget(b, row, col);
    return b;
  };
  QPushButton* applyButton = button("Apply", 0, 0);
  QPushButton* cancelButton = button("Cancel", 0, 1);
  QPushButton* addRangeButton = button("Add Range", 1, 0);
  advancedButton = button("Advanced", 1, 1);
  QPushButton* aboutButton = button("About ...", 2, 0);
  panel->addLayout(buttons);
  panel->addStretch(1);

  statusLine = new QLabel(this);
  named(statusLine, "StatusLine");
  statusLine->setFrameShape(QFrame::StyledPanel);
  statusLine->setTextInteractionFlags(Qt::NoTextInteraction);
  // A click on the status line clears it; eventFilter swallows the press.
  statusLine->installEventFilter(this);
  top->addWidget(statusLine);

  connect(applyButton, &QPushButton::clicked, this, &TlmvWiz::apply);
  connect(cancelButton, &QPushButton::clicked, this, [this] {
    // Cancel drops the panel edits by refilling the panel from the spec as it stands.
    pending = false;
    fillPanel();
  });
  connect(addRangeButton, &QPushButton::clicked, this, [this] {
    // Adding a range or saving first needs pending panel edits applied or dropped, or they would
    // be left behind in the panel.
    if (guard(false)) addRange();
  });
  connect(advancedButton, &QPushButton::clicked, this, [this] { setAdvanced(!advancedMode); });
  connect(aboutButton, &QPushButton::clicked, this,
          [this] { setStatus(QString("LmvWiz version %1").arg(kWizardVersion)); });
  connect(saveButton, &QPushButton::clicked, this, [this] {
    if (guard(false)) save();
  });
  connect(refresh, &QPushButton::clicked, this, [this] {
    // Rebuilding drops the selection, and with it any edits of the panel.
    if (current && guard(false)) buildTree();
  });
  connect(fixturePathBox, &QLineEdit::returnPressed, this, &TlmvWiz::pathsEntered);
  connect(extensionPathBox, &QLineEdit::returnPressed, this, &TlmvWiz::pathsEntered);
  connect(fixtureBox, &QComboBox::activated, this, &TlmvWiz::fixtureActivated);
  connect(tree, &QTreeWidget::currentItemChanged, this, &TlmvWiz::treeSelectionChanged);
  connect(tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The press before it has moved the selection, through the guard; a node that is not
    // current now is one whose guard was cancelled, and is not asked about again.
    QTreeWidgetItem* item = tree->itemAt(pos);
    if (!item || item != tree->currentItem()) return;
    openSelectAction();
  });
  resize(900, 640);
}

bool TlmvWiz::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the event so the widget never sees it.
  if (watched == statusLine && event->type() == QEvent::MouseButtonPress) {
    statusLine->clear();
    return true;
  }
  // A press on another node asks before the view moves its selection: a cancelled guard then
  // leaves nothing highlighted but the node being edited.
  if (watched == tree->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    // A press on empty space, or on the node already being edited, passes through without asking.
    QTreeWidgetItem* item = tree->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (item && item != editItem && !guard(false)) {
      restoreSelection();
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  // Delete does not remove anything by itself: it opens the same action dialog as the context
  // menu.
  if (watched == tree && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    openSelectAction();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QString TlmvWiz::status() const {
  return statusLine->text();
}

void TlmvWiz::setStatus(const QString& text) {
  statusLine->setText(text);
}

// ---------------------------------------------------------------- library

void TlmvWiz::loadLibrary() {
  setStatus("Loading fixtures from disk - please wait ...");
  // Forces the message onto the screen before the load blocks the event loop.
  statusLine->repaint();
  // Items must go before list is reset, since they point into the old list's specs.
  clearTree();
  current = nullptr;
  currentIndex = -1;
  fixtureBox->clear();
  list.reset();
  colours.reset();
  gobos.reset();

  // The readers report what they skip through the log; count it for the status line.
  int problems = 0;
  std::string lastProblem;
  // The sink captures locals by reference, so it is removed at the end of the load, before they go
  // out of scope; "Reading file: " and "Writing file: " lines are progress, not problems.
  setStatusSink([&](const char* text) {
    std::string t(text);
    if (t.rfind("Reading file: ", 0) == 0 || t.rfind("Writing file: ", 0) == 0) return;
    ++problems;
    lastProblem = t;
  });
  gobos = std::make_unique<GoboList>();
  colours = std::make_unique<ColorTable>();
  // The gobo and colour tables are loaded first because the fixture list is built with pointers to
  // them.
  gobos->loadGobos(extensionFolder);
  colours->loadColours(extensionFolder);
  list = std::make_unique<FixtureList>(gobos.get(), colours.get(), FixtureRules::wizard());
  list->scan(fixtureFolder, extensionFolder);
  setStatusSink(nullptr);

  // The built-in personalities have no file and lmv never reads an extension file for them.
  for (FixtureEntry* e = list->firstEntry(); e; e = list->nextEntry(e))
    if (!e->personalityPath().empty())
      fixtureBox->addItem(q(e->device()), QVariant::fromValue(quintptr(e)));
  // No fixture is preselected, and saving stays off until one is chosen.
  fixtureBox->setCurrentIndex(-1);
  saveButton->setEnabled(false);
  pending = unsaved = false;

  QString text = "Loading fixtures from disk done";
  QStringList notes;
  int64_t t = 0;
  // lastWriteTime serves as an existence test; with 10 .r20 files and 8 fixtures listed the note
  // reads "2 of 10 .r20 files not read".
  if (!lastWriteTime(fixtureFolder, t))
    notes << QString("personality folder %1 not found").arg(q(fixtureFolder));
  else if (size_t files = listFiles(fixtureFolder, "*.r20").size(); files == 0)
    notes << QString("no .r20 files in %1").arg(q(fixtureFolder));
  else if (int(files) > fixtureBox->count())
    notes << QString("%1 of %2 .r20 files not read (unreadable or without a DEVICE line)")
                 .arg(int(files) - fixtureBox->count())
                 .arg(files);
  if (!lastWriteTime(extensionFolder, t))
    notes << QString("extension folder %1 not found").arg(q(extensionFolder));
  if (problems)
    notes << QString("%1 problem(s) in the files, the last: %2").arg(problems).arg(q(lastProblem));
  if (!notes.isEmpty()) text += " - " + notes.join("; ");
  setStatus(text);
}

void TlmvWiz::pathsEntered() {
  // Switching folders reloads everything, so unsaved changes of the current fixture are guarded
  // too.
  if (!guard(true)) return;
  fixtureFolder = asFolder(fixturePathBox->text().toStdString());
  extensionFolder = asFolder(extensionPathBox->text().toStdString());
  fixturePathBox->setText(q(fixtureFolder));
  extensionPathBox->setText(q(extensionFolder));
  loadLibrary();
}

void TlmvWiz::fixtureActivated(int index) {
  // Activating the fixture already shown is a no-op; on a cancelled guard the box is put back with
  // its signals blocked, so no second activation follows.
  if (index == currentIndex) return;
  if (!guard(true)) {
    QSignalBlocker block(fixtureBox);
    fixtureBox->setCurrentIndex(currentIndex);
    return;
  }
  currentIndex = index;
  // The entry pointer comes back out of the item's data; a negative index means no fixture.
  current = index >= 0
                ? reinterpret_cast<FixtureEntry*>(fixtureBox->itemData(index).value<quintptr>())
                : nullptr;
  buildTree();
  saveButton->setEnabled(current != nullptr);
}

// The box is set first because fixtureActivated only reacts to an index; the result is false when
// the index is out of range or the guard was refused.
bool TlmvWiz::chooseFixture(int index) {
  if (index < 0 || index >= fixtureBox->count()) return false;
  fixtureBox->setCurrentIndex(index);
  fixtureActivated(index);
  return currentIndex == index;
}

// ---------------------------------------------------------------- tree

int TlmvWiz::kindOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, KindRole).toInt() : -1;
}

int TlmvWiz::slotOf(const QTreeWidgetItem* item) {
  // The root carries no slot.
  return item && kindOf(item) != RootNode ? item->data(0, SlotRole).toInt() : -1;
}

DmxSpec* TlmvWiz::specOf(const QTreeWidgetItem* item) {
  int k = kindOf(item);
  // Only spec, detail and range nodes store a spec pointer.
  if (k != SpecNode && k != DetailNode && k != RangeNode) return nullptr;
  return reinterpret_cast<DmxSpec*>(item->data(0, SpecRole).value<quintptr>());
}

int TlmvWiz::rangeOf(const QTreeWidgetItem* item) {
  return kindOf(item) == RangeNode ? item->data(0, RangeRole).toInt() : -1;
}

QTreeWidgetItem* TlmvWiz::attributeItemOf(QTreeWidgetItem* item) const {
  while (item && kindOf(item) != AttributeNode) item = item->parent();
  return item;
}

void TlmvWiz::clearTree() {
  // Blocked signals keep the clearing away from treeSelectionChanged; the root is made again so
  // topLevelItem(0) exists after every clear.
  QSignalBlocker block(tree);
  tree->clear();
  editItem = nullptr;
  selSlot = -1;
  selSpec = nullptr;
  selRange = -1;
  pending = false;
  clearPanel();
  auto* root = new QTreeWidgetItem(tree, QStringList("DMX Usage"));
  root->setData(0, KindRole, RootNode);
}

// A spec is listed under each channel it uses, so one DmxSpec can have several spec nodes: a
// two-byte spec on channels 0 and 1 gives nodes "Dmx 1" and "Dmx 2" for its slot, each holding
// that spec.
void TlmvWiz::buildTree() {
  clearTree();
  if (!current) return;
  // Every (channel, attribute) pair that a byte of a spec uses, in channel order.
  std::set<std::pair<int, int>> uses;
  for (int slot = 0; slot < kAttributeSlots; ++slot) {
    DmxSpecs* specs = current->attribute(slot);
    if (!specs) continue;
    for (const auto& s : specs->specs)
      for (int i = 0; i < usedBytes(*s); ++i)
        if (s->channels[i] >= 0 && s->channels[i] < 512) uses.insert({s->channels[i], slot});
  }
  QSignalBlocker block(tree);
  // The set orders the nodes by channel, then by slot.
  for (auto [channel, slot] : uses) {
    QTreeWidgetItem* node = addAttributeNode(channel + 1, slot);
    for (const auto& s : current->attribute(slot)->specs) {
      bool usesChannel = false;
      for (int i = 0; i < usedBytes(*s); ++i) usesChannel |= s->channels[i] == channel;
      if (usesChannel) addSpecNodes(node, slot, s.get());
    }
  }
  tree->topLevelItem(0)->setExpanded(true);
  // Nothing is current after a build, so the panel stays empty until a node is picked.
  tree->setCurrentItem(nullptr);
}

QTreeWidgetItem* TlmvWiz::addAttributeNode(int channel, int slot) {
  auto* node = new QTreeWidgetItem(
      tree->topLevelItem(0),
      QStringList(QString("Dmx %1: %2").arg(channel).arg(wizardAttributeName(slot))));
  node->setData(0, KindRole, AttributeNode);
  node->setData(0, SlotRole, slot);
  return node;
}

void TlmvWiz::addSpecNodes(QTreeWidgetItem* parent, int slot, DmxSpec* spec) {
  auto* node = new QTreeWidgetItem(parent, QStringList(modeName(spec->mode)));
  node->setData(0, KindRole, SpecNode);
  node->setData(0, SlotRole, slot);
  node->setData(0, SpecRole, QVariant::fromValue(quintptr(spec)));
  // The detail rows are created without text; refreshTexts fills them.
  for (int d = ChannelsDetail; d <= SignDetail; ++d) {
    auto* detail = new QTreeWidgetItem(node);
    detail->setData(0, KindRole, DetailNode);
    detail->setData(0, SlotRole, slot);
    detail->setData(0, SpecRole, QVariant::fromValue(quintptr(spec)));
    detail->setData(0, DetailRole, d);
    detail->setHidden(!advancedMode);
  }
  for (int r = 0; r < int(spec->ranges.size()); ++r) addRangeNode(node, slot, spec, r);
  refreshTexts();
}

QTreeWidgetItem* TlmvWiz::addRangeNode(QTreeWidgetItem* specItem, int slot, DmxSpec* spec,
                                       int range) {
  auto* node = new QTreeWidgetItem(specItem);
  node->setData(0, KindRole, RangeNode);
  node->setData(0, SlotRole, slot);
  node->setData(0, SpecRole, QVariant::fromValue(quintptr(spec)));
  node->setData(0, RangeRole, range);
  return node;
}

// Rewrites every node's text from its spec, so all nodes showing one spec agree after any edit.
void TlmvWiz::refreshTexts() {
  WizardTables tables{gobos.get(), colours.get()};
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    QTreeWidgetItem* item = *it;
    DmxSpec* spec = specOf(item);
    if (!spec) continue;
    int slot = slotOf(item);
    switch (kindOf(item)) {
      case DetailNode:
        switch (item->data(0, DetailRole).toInt()) {
          case ChannelsDetail:
            item->setText(0, q(channelsText(*spec)));
            break;
          case MaskDetail:
            item->setText(0, q(maskText(*spec)));
            break;
          case OrderDetail:
            item->setText(0, spec->bigEndian ? "Big-endian" : "Little-endian");
            break;
          default:
            item->setText(0, spec->isSigned ? "Signed" : "Unsigned");
        }
        break;
      case RangeNode: {
        int r = rangeOf(item);
        // A range index that no longer exists in the spec leaves the text as it was.
        if (r >= 0 && r < int(spec->ranges.size()))
          item->setText(0, q(rangeText(slot, *spec, spec->ranges[size_t(r)], tables)));
        break;
      }
      case SpecNode:
        item->setText(0, modeName(spec->mode));
        break;
    }
  }
}

void TlmvWiz::setAdvanced(bool on) {
  advancedMode = on;
  advancedButton->setText(on ? "No Advanced" : "Advanced");
  // Outside advanced mode only the first channel box shows.
  for (int i = 1; i < 4; ++i) channelBoxes[i]->setVisible(on);
  maskRow->setVisible(on);
  orderGroup->setVisible(on);
  signGroup->setVisible(on);
  ifGroup->setVisible(on);
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (kindOf(*it) == DetailNode) (*it)->setHidden(!on);
}

// ---------------------------------------------------------------- guard and selection

bool TlmvWiz::guard(bool switching) {
  if (!(pending || (switching && unsaved))) return true;
  // A guard asked while the dialog is still open answers false instead of stacking a second
  // dialog.
  if (guarding) return false;
  guarding = true;
  TwarningDialog dialog(this);
  dialog.exec();
  guarding = false;
  switch (dialog.choice()) {
    case TwarningDialog::Cancel:
      return false;
    case TwarningDialog::Discard:
      pending = false;
      fillPanel();
      if (switching) unsaved = false;
      return true;
    case TwarningDialog::Apply:
      if (pending) apply();
      // Going on without the save would lose the edits: a save that is cancelled or fails
      // abandons the action.
      return switching ? save() : true;
  }
  return false;
}

void TlmvWiz::treeSelectionChanged(QTreeWidgetItem* now, QTreeWidgetItem* before) {
  // Putting editItem back raises this signal again; the early return keeps that from asking twice,
  // and the counter lets a deferred restore see that a newer selection came.
  if (now == editItem) return;
  ++selectionChanges;
  if (!guard(false)) {
    restoreSelection(before);
    return;
  }
  // The node's slot, spec and range are cached so the panel and apply keep working on them while
  // the tree changes.
  editItem = now;
  selSlot = slotOf(now);
  selSpec = specOf(now);
  selRange = rangeOf(now);
  pending = false;
  fillPanel();
}

void TlmvWiz::restoreSelection(QTreeWidgetItem* fallback) {
  {
    QSignalBlocker block(tree);
    // The node being edited wins; the fallback is used only when nothing is being edited, and with
    // neither the selection is cleared.
    QTreeWidgetItem* to = editItem ? editItem : fallback;
    tree->setCurrentItem(to);
    if (!to) tree->clearSelection();
  }
  // Keys set the view's selection after the current node changed; put it back once they are
  // done as well, unless another selection came meanwhile (the fallback is only trusted now,
  // while it surely exists).
  QTimer::singleShot(0, this, [this, seen = selectionChanges] {
    if (!editItem || guarding || seen != selectionChanges) return;
    QSignalBlocker block(tree);
    tree->setCurrentItem(editItem);
  });
}

void TlmvWiz::clearPanel() {
  // filling makes markPending and outputsEdited ignore any signals the clearing raises.
  filling = true;
  for (TextSpin* b : channelBoxes) b->setText("");
  for (QLineEdit* e : {maskBox, lowDmx, highDmx, lowOutput, highOutput, minBox, maxBox}) e->clear();
  ifChannel->setText("");
  nameBox->clear();
  nameBox->setEnabled(false);
  filling = false;
}

void TlmvWiz::fillPanel() {
  clearPanel();
  if (!selSpec) return;
  filling = true;
  const DmxSpec& s = *selSpec;
  for (int i = 0; i < usedBytes(s); ++i)
    channelBoxes[i]->setText(QString::number(s.channels[i] + 1));
  maskBox->setText(QString::number(s.mask));
  // Id 1 is Motorola or Signed, matching apply.
  order->button(s.bigEndian ? 1 : 0)->setChecked(true);
  sign->button(s.isSigned ? 1 : 0)->setChecked(true);
  if (selRange >= 0 && selRange < int(s.ranges.size())) {
    const Range& r = s.ranges[size_t(selRange)];
    lowDmx->setText(QString::number(r.low));
    highDmx->setText(QString::number(r.high));
    // Outputs are shown as offset + dmx × scale: low 0, high 255, scale 1 and offset 0 show 0 and
    // 255.
    lowOutput->setText(q(formatNumber(r.offset + r.low * r.scale)));
    highOutput->setText(q(formatNumber(r.offset + r.high * r.scale)));
    ifChannel->setText(r.selectChannel >= 0 ? QString::number(r.selectChannel + 1) : QString());
    minBox->setText(QString::number(r.selLow));
    maxBox->setText(QString::number(r.selHigh));
    bool wheel = isGoboWheel(selSlot) || isColourWheel(selSlot);
    if (s.mode == ModeValue && wheel) {
      WizardTables tables{gobos.get(), colours.get()};
      int count = isGoboWheel(selSlot) ? gobos->count() : colours->count();
      for (int i = 0; i < count; ++i) nameBox->addItem(q(tableName(selSlot, i, tables)));
      nameBox->setEnabled(true);
      // Only a constant range, with scale 0, names a table entry: offset 3.0 selects entry 3;
      // anything out of the table's count leaves no selection.
      long index = r.scale == 0 ? std::lround(r.offset) : -1;
      nameBox->setCurrentIndex(index >= 0 && index < count ? int(index) : -1);
    }
  }
  filling = false;
}

void TlmvWiz::markPending() {
  if (!filling) pending = true;
}

void TlmvWiz::outputsEdited() {
  if (filling) return;
  pending = true;
  if (!nameBox->isEnabled()) return;
  double a = 0, b = 0;
  int index = -1;
  // Equal outputs such as 4 and 4 select entry 4; unequal, unreadable or huge values (|a| of 1e9
  // or more, kept out so lround fits an int) clear the selection.
  if (readDouble(lowOutput, a) && readDouble(highOutput, b) && a == b && std::fabs(a) < 1e9)
    index = int(std::lround(a));
  nameBox->setCurrentIndex(index >= 0 && index < nameBox->count() ? index : -1);
}

void TlmvWiz::nameChosen(int index) {
  if (filling || index < 0) return;
  // Writing the index as both outputs makes apply store scale 0 and offset equal to the index.
  lowOutput->setText(QString::number(index));
  highOutput->setText(QString::number(index));
  pending = true;
}

// ---------------------------------------------------------------- edits

void TlmvWiz::apply() {
  pending = false;
  if (!selSpec) return;
  DmxSpec& s = *selSpec;
  int channels[4];
  int width = 0;
  // Reading stops at the first box not holding 1..512, so width counts the leading valid boxes:
  // boxes 10, 11 and an empty one give width 2 with channels 9 and 10.
  for (int i = 0; i < 4; ++i) {
    int c = boxChannel(channelBoxes[i]->text());
    if (c < 0) break;
    channels[i] = c;
    width = i + 1;
  }
  s.beginEdit();
  s.bigEndian = order->checkedId() == 1 ? 1 : 0;
  s.isSigned = sign->checkedId() == 1 ? 1 : 0;
  if (width == 0) {
    // Box 1 does not hold a channel: byte 0 stays where it was.
    width = 1;
    channels[0] = s.channels[0];
  }
  s.channelCount = width;
  int offsets[4] = {0, 1, 2, 3};
  // Offsets are taken from byte 0; past width they continue one by one: channels 9 and 11 give {0,
  // 2, 3, 4}.
  for (int i = 1; i < 4; ++i)
    offsets[i] = i < width ? channels[i] - channels[0] : offsets[i - 1] + 1;
  s.endEdit();
  placeSpecBytes(s, channels[0], offsets);
  int mask = 0;
  // An unreadable mask box leaves the mask as it was.
  if (readInt(maskBox, mask)) s.mask = mask;

  if (selRange >= 0 && selRange < int(s.ranges.size())) {
    Range& r = s.ranges[size_t(selRange)];
    // The current values are the defaults, so a box that does not read keeps its value.
    double outLow = r.offset + r.low * r.scale;
    double outHigh = r.offset + r.high * r.scale;
    int dmxLow = r.low, dmxHigh = r.high;
    readInt(lowDmx, dmxLow);
    readInt(highDmx, dmxHigh);
    readDouble(lowOutput, outLow);
    readDouble(highOutput, outHigh);
    s.beginEdit();
    r.low = dmxLow;
    r.high = dmxHigh;
    double span = double(dmxHigh) - double(dmxLow);
    // Two points give the line: DMX 0..255 to output 0..100 gives scale 100/255 and offset 0;
    // equal DMX ends, such as 10..10 with output 3, give scale 0 and offset 3.
    r.scale = span == 0 ? 0 : (outHigh - outLow) / span;
    r.offset = outLow - dmxLow * r.scale;
    int selChannel = boxChannel(ifChannel->text());
    r.selectChannel = selChannel;
    // Unreadable Min or Max boxes leave the full signed 16-bit range.
    r.selLow = -32768;
    r.selHigh = 32767;
    readInt(minBox, r.selLow);
    readInt(maxBox, r.selHigh);
    s.endEdit();
  }
  unsaved = true;
  // The panel is refilled so it shows the values as stored, with outputs computed again from scale
  // and offset.
  refreshTexts();
  fillPanel();
}

void TlmvWiz::addRange() {
  if (!selSpec) return;
  selSpec->addRange(0, 255, 1, 0);
  int index = int(selSpec->ranges.size()) - 1;
  // A spec may show under several attribute nodes, so every one of them gets a node for the new
  // range.
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (kindOf(*it) == SpecNode && specOf(*it) == selSpec) {
      addRangeNode(*it, slotOf(*it), selSpec, index);
      (*it)->setExpanded(true);
    }
  unsaved = true;
  refreshTexts();
}

// Option availability follows the node's kind. The address is taken from a spec's first channel,
// else from the attribute text: "Dmx 12: …" has section "Dmx 12", and mid(4) leaves 12; anything
// outside 1..512 becomes 1.
void TlmvWiz::openSelectAction() {
  QTreeWidgetItem* item = tree->currentItem();
  if (!current || !item || !guard(false)) return;
  ToptionsDialog dialog(this);
  int k = kindOf(item);
  QTreeWidgetItem* attributeItem = attributeItemOf(item);
  dialog.setAvailable(ToptionsDialog::DeleteNode, k != RootNode);
  for (auto c : {ToptionsDialog::AddValue, ToptionsDialog::AddSpeed, ToptionsDialog::AddStrobe})
    dialog.setAvailable(c, attributeItem != nullptr);
  dialog.setAvailable(ToptionsDialog::AddRange, specOf(item) != nullptr);
  int address = 1;
  if (DmxSpec* s = specOf(item))
    address = s->channels[0] + 1;
  else if (attributeItem)
    address = attributeItem->text(0).section(':', 0, 0).mid(4).toInt();
  dialog.setAddress(address < 1 || address > 512 ? 1 : address);
  if (dialog.exec() != QDialog::Accepted) return;
  switch (dialog.choice()) {
    case ToptionsDialog::AddAttribute: {
      int slot = dialog.attributeSlot();
      if (slot < 0 || slot >= kAttributeSlots) return;
      // The preselected address and name easily land on an attribute the fixture has: adding
      // it again would move its channels, so it is shown instead.
      if (DmxSpecs* existing = current->attribute(slot); existing && existing->count() > 0) {
        selectExisting(slot, nullptr, dialog.address());
        setStatus(
            QString("%1 already exists: selected, nothing changed").arg(wizardAttributeName(slot)));
        return;
      }
      // The attribute is created in the fixture before its node and first value spec are added at
      // the dialog's address.
      current->ensureAttribute(slot);
      QSignalBlocker block(tree);
      QTreeWidgetItem* node = addAttributeNode(dialog.address(), slot);
      addSpec(node, slot, ModeValue, dialog.address());
      node->setExpanded(true);
      break;
    }
    case ToptionsDialog::DeleteNode:
      deleteNode(item);
      break;
    case ToptionsDialog::AddValue:
    case ToptionsDialog::AddSpeed:
    case ToptionsDialog::AddStrobe: {
      int mode = dialog.choice() == ToptionsDialog::AddValue   ? ModeValue
                 : dialog.choice() == ToptionsDialog::AddSpeed ? ModeSpeed
                                                               : ModeStrobe;
      int slot = slotOf(attributeItem);
      DmxSpecs* specs = current->attribute(slot);
      // Each attribute holds at most one spec of a mode here; an existing one is selected instead
      // of a second being made.
      if (DmxSpec* existing = specs ? specs->firstOfMode(mode) : nullptr) {
        selectExisting(slot, existing, dialog.address());
        setStatus(QString("%1 already has a %2 spec: selected, nothing changed")
                      .arg(wizardAttributeName(slot), modeName(mode)));
        return;
      }
      QSignalBlocker block(tree);
      addSpec(attributeItem, slot, mode, dialog.address());
      break;
    }
    case ToptionsDialog::AddRange:
      addRange();
      break;
  }
  // Early returns above skip this, so only a change marks the fixture unsaved.
  unsaved = true;
}

void TlmvWiz::selectExisting(int slot, const DmxSpec* spec, int address) {
  // The attribute's node at the dialog's address when there is one, else its first node; for
  // a spec, that spec's node under it.
  QTreeWidgetItem* found = nullptr;
  QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int i = 0; root && i < root->childCount(); ++i) {
    QTreeWidgetItem* a = root->child(i);
    if (kindOf(a) != AttributeNode || slotOf(a) != slot) continue;
    QTreeWidgetItem* pick = a;
    if (spec) {
      pick = nullptr;
      for (int j = 0; j < a->childCount() && !pick; ++j)
        if (kindOf(a->child(j)) == SpecNode && specOf(a->child(j)) == spec) pick = a->child(j);
      if (!pick) continue;
    }
    // The colon keeps "Dmx 1:" from matching a node "Dmx 12:".
    bool atAddress = a->text(0).startsWith(QString("Dmx %1:").arg(address));
    if (!found || atAddress) found = pick;
    if (atAddress) break;
  }
  if (!found) return;
  if (found->parent()) found->parent()->setExpanded(true);
  tree->setCurrentItem(found);
  tree->scrollToItem(found);
}

void TlmvWiz::addSpec(QTreeWidgetItem* attributeItem, int slot, int mode, int address) {
  DmxSpecs* specs = current->ensureAttribute(slot);
  if (!specs || !attributeItem) return;
  // After placing the bytes, a node is added only if the attribute node does not already show this
  // spec, so no duplicate node appears.
  DmxSpec* s = specs->specFor(mode, 1, nullptr, -1, 1, 1);
  const int offsets[4] = {0, 1, 2, 3};
  placeSpecBytes(*s, address - 1, offsets);
  bool shown = false;
  for (int i = 0; i < attributeItem->childCount(); ++i)
    shown |= specOf(attributeItem->child(i)) == s;
  if (!shown) addSpecNodes(attributeItem, slot, s);
  attributeItem->setExpanded(true);
  refreshTexts();
  unsaved = true;
}

void TlmvWiz::deleteNode(QTreeWidgetItem* item) {
  int k = kindOf(item);
  int slot = slotOf(item);
  DmxSpec* spec = specOf(item);
  int range = rangeOf(item);
  // The panel loses what it showed; nothing may point at what is deleted.
  {
    // Clearing with signals blocked keeps treeSelectionChanged from running on items about to be
    // deleted.
    QSignalBlocker block(tree);
    tree->setCurrentItem(nullptr);
  }
  editItem = nullptr;
  selSpec = nullptr;
  selSlot = selRange = -1;
  pending = false;
  clearPanel();

  // Deleting an attribute removes every node of its slot; deleting a spec or one of its detail
  // rows removes every spec node showing that spec, with its children; deleting a range removes
  // that range's nodes for the spec.
  std::vector<QTreeWidgetItem*> doomed;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    QTreeWidgetItem* i = *it;
    if (k == AttributeNode && kindOf(i) == AttributeNode && slotOf(i) == slot) doomed.push_back(i);
    if ((k == SpecNode || k == DetailNode) && kindOf(i) == SpecNode && specOf(i) == spec)
      doomed.push_back(i);
    if (k == RangeNode && kindOf(i) == RangeNode && specOf(i) == spec && rangeOf(i) == range)
      doomed.push_back(i);
  }
  {
    QSignalBlocker block(tree);
    // Nodes are collected first and deleted afterwards, since deleting during the walk would break
    // the iterator.
    for (QTreeWidgetItem* i : doomed) delete i;
  }
  // The nodes are gone before the fixture's data is changed, so no item points at a freed spec.
  if (k == AttributeNode) {
    current->setAttribute(slot, nullptr);
  } else if (k == SpecNode || k == DetailNode) {
    if (DmxSpecs* specs = current->attribute(slot)) {
      auto& v = specs->specs;
      for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == spec) {
          v.erase(it);
          break;
        }
    }
  } else if (k == RangeNode && spec && range >= 0 && range < int(spec->ranges.size())) {
    spec->ranges.erase(spec->ranges.begin() + range);
    // Later range nodes move down by one to match the vector: deleting range 1 of 0, 1, 2 turns
    // node 2 into 1.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if (kindOf(*it) == RangeNode && specOf(*it) == spec && rangeOf(*it) > range)
        (*it)->setData(0, RangeRole, rangeOf(*it) - 1);
    refreshTexts();
  }
  unsaved = true;
}

// ---------------------------------------------------------------- saving and closing

bool TlmvWiz::save() {
  if (!current) return false;
  QFileDialog dialog(this, "Save .lmv file", q(extensionFolder), "Lmv Extension Files (*.lmv)");
  dialog.setObjectName("SaveDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The suggested name is the fixture's extension file when it has one, else the device name plus
  // ".lmv".
  std::string name =
      current->extensionFile().empty() ? current->device() + ".lmv" : current->extensionFile();
  dialog.selectFile(q(name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  // Cancelling the dialog or selecting no file gives false, as guard expects.
  return saveTo(dialog.selectedFiles().front().toStdString());
}

bool TlmvWiz::saveTo(const std::string& path) {
  if (!current) return false;
  WizardTables tables{gobos.get(), colours.get()};
  if (!writeExtensionFile(path, *current, tables)) {
    // A failure that left errno at 0 still gets an error text, through EIO.
    setStatus(QString("Failed to open %1: %2").arg(q(path), q(strerror(errno ? errno : EIO))));
    return false;
  }
  unsaved = false;
  setStatus(QString("Saved lmv file %1").arg(q(path)));
  return true;
}

void TlmvWiz::closeEvent(QCloseEvent* event) {
  // Closing counts as switching, so unsaved changes are asked about too.
  if (guard(true))
    event->accept();
  else
    event->ignore();
}

}  // namespace lmv
