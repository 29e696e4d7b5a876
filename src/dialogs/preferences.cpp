/*
 * Builds the preferences dialog and moves values between its widgets and the program. The
 * Preferences command fills the widgets with setFields and reads them back with fields. Each of
 * the four DMX source boxes writes its own bit of the host's DMX options the moment it is clicked,
 * and enables the controls that belong to it. Every show replays those four clicks and loads the
 * serial device and the network universes from the settings. Losing activation flags the view
 * list's pane views as changed. OK checks the universes, writes changed ones and the serial device
 * to the settings, normalises the file name and folders, and then accepts.
 */
#include "dialogs/preferences.h"
#include "dialogs/dialogparts.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/guard.h"
#include "dialogs/dialoghost.h"
#include "dialogs/textupdown.h"
#include "dmx/networksource.h"
#include "model/theatre.h"
#include "model/viewlist.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace lmv {

namespace {

// Unit name passed to every guarded call in this file, together with a number that differs for
// each call site.
constexpr const char* kUnit = "prefs";

// Conversions between std::string, used by PreferencesFields and the settings store, and QString,
// used by the widgets.
QString q(const std::string& s) {
  return QString::fromStdString(s);
}
std::string s(const QString& q) {
  return q.toStdString();
}

// Every line edit gets its object name and the same minimum width of 260 pixels, so the file rows
// line up.
QLineEdit* edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMinimumWidth(260);
  return e;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption, bool on) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  c->setChecked(on);
  return c;
}

// One row of the colour grid: its caption, the object names of its red, green and blue boxes, and
// their starting values. The first six rows match PreferencesFields::colors in order, and the
// seventh matches the bkColor defaults.
struct ColourRow {
  const char* caption;
  const char* names[3];
  int initial[3];
};
constexpr ColourRow kColourRows[7] = {
    {"MM Light", {"mmRed", "mmGreen", "mmBlue"}, {0, 255, 255}},
    {"MH Light", {"mhRed", "mhGreen", "mhBlue"}, {255, 255, 0}},
    {"Riser", {"riserRed", "riserGreen", "riserBlue"}, {255, 128, 128}},
    {"Truss", {"trussRed", "trussGreen", "trussBlue"}, {255, 192, 64}},
    {"Sel Object", {"selObjRed", "selObjGreen", "selObjBlue"}, {0, 0, 255}},
    {"Sel Group", {"selGrpRed", "selGrpGreen", "selGrpBlue"}, {255, 0, 0}},
    {"Background", {"bkColorRed", "bkColorGreen", "bkColorBlue"}, {0, 0, 0}},
};

// A number box keeps its value for a text that is no number.
void setNumber(QSpinBox* b, const std::string& text) {
  bool ok = false;
  // Surrounding spaces are dropped, so " 12 " sets 12. Texts such as "", "abc" or "1.5" leave the
  // box as it was. QSpinBox clamps a number outside the box's range, so "300" in a colour box
  // gives 255.
  const int v = q(text).trimmed().toInt(&ok);
  if (ok) b->setValue(v);
}

// The network universes as the settings hold them, defaults for missing values.
void storedUniverses(const SettingsStore& store, int32_t& first, int32_t& count) {
  first = kNetworkDefaultFirstUniverse;
  count = kNetworkDefaultUniverseCount;
  store.readInt(kPreferencesKey, "OlaFirstUniverse", first);
  store.readInt(kPreferencesKey, "OlaUniverseCount", count);
}

}  // namespace

// Lays out three groups (files, start-up, DMX sources) in a left column beside the colour grid,
// with the warning line and the buttons below. Each control gets an object name.
Tpreferences::Tpreferences(DialogHost& h, QWidget* parent) : QDialog(parent), host(h) {
  setObjectName("Tpreferences");
  setWindowTitle("Preferences");
  setWindowFlag(Qt::WindowStaysOnTopHint);

  auto* files = new QGroupBox(this);
  auto* fileGrid = new QGridLayout(files);
  defaultTheatreFile = edit(files, "defaultTheatreFile");
  defaultTheatrePath = edit(files, "defaultTheatrePath");
  fixturePath = edit(files, "fixturePath");
  extPath = edit(files, "extPath");
  dmxPath = edit(files, "dmxPath");
  // The ampersand in each caption marks its mnemonic, and setBuddy below makes that key move the
  // focus to the row's edit box.
  const std::pair<const char*, QLineEdit*> fileRows[] = {
      {"&Default Theatre File Name", defaultTheatreFile},
      {"Path To &Theatre Files", defaultTheatrePath},
      {"Path to &Personality Files", fixturePath},
      {"Path to &Lmv Extension Files", extPath},
      {"Path to DMX &Card Files", dmxPath},
  };
  int row = 0;
  for (const auto& [caption, box] : fileRows) {
    auto* label = new QLabel(caption, files);
    label->setBuddy(box);
    fileGrid->addWidget(label, row, 0);
    fileGrid->addWidget(box, row++, 1);
  }

  auto* startup = new QGroupBox(this);
  auto* startLayout = new QVBoxLayout(startup);
  autoLoadDefault = check(startup, "autoLoadDefault", "&Load default theatre on startup", true);
  autoCenter = check(startup, "autoCenter", "&Auto-center cursor on object", true);
  startLayout->addWidget(autoLoadDefault);
  startLayout->addWidget(autoCenter);

  auto* sources = new QGroupBox(this);
  auto* srcGrid = new QGridLayout(sources);
  simDMX = check(sources, "simDMX", "DMX Tester", false);
  realDMX = check(sources, "realDMX", "DMX Card", false);
  // Until setFields or setDmxOptionBoxes run, RS232 is the only source box checked.
  serDMX = check(sources, "serDMX", "RS232 DMX", true);
  netDMX = check(sources, "netDMX", "Network DMX", false);
  netDMX->setToolTip("Art-Net, sACN and USB interfaces through olad");
  baseLabel = new QLabel("DMX Card Base Address", sources);
  baseLabel->setObjectName("dmxCardBaseLabel");
  // D000 is only the starting text. The validator accepts zero to eight hex digits, so an empty
  // box is accepted too.
  dmxCardBase = new QLineEdit("D000", sources);
  dmxCardBase->setObjectName("dmxCardBase");
  dmxCardBase->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,8}"), dmxCardBase));
  dmxCardBase->setMaximumWidth(90);
  portLabel = new QLabel("Port COM", sources);
  portLabel->setObjectName("portLabel");
  portUpDown = new QSpinBox(sources);
  portUpDown->setObjectName("portUpDown");
  // The COM port can only be 1 or 2. A larger value from setFields is clamped by QSpinBox, so 3
  // becomes 2.
  portUpDown->setRange(1, 2);
  portUpDown->setValue(1);
  // The number itself is not typed, only stepped.
  if (QLineEdit* shown = portUpDown->findChild<QLineEdit*>()) {
    shown->setObjectName("portSelect");
    shown->setReadOnly(true);
  }
  deviceLabel = new QLabel("Device", sources);
  deviceLabel->setObjectName("serialDeviceLabel");
  serialDevice = new QLineEdit(sources);
  serialDevice->setObjectName("serialDevice");
  serialDevice->setPlaceholderText("/dev/ttyUSB0");
  serialDevice->setToolTip("A serial device used instead of the port number (DMXSerialDevice)");
  srcGrid->addWidget(simDMX, 0, 0);
  srcGrid->addWidget(realDMX, 1, 0);
  srcGrid->addWidget(baseLabel, 1, 1);
  srcGrid->addWidget(dmxCardBase, 1, 2);
  srcGrid->addWidget(serDMX, 2, 0);
  srcGrid->addWidget(portLabel, 2, 1);
  srcGrid->addWidget(portUpDown, 2, 2);
  srcGrid->addWidget(deviceLabel, 3, 1);
  // The device box spans two columns in the row under the port, and okClick stores it or removes
  // it from the settings.
  srcGrid->addWidget(serialDevice, 3, 2, 1, 2);
  srcGrid->addWidget(netDMX, 4, 0);
  // The universes of the network source, as the settings name them.
  olaFirstLabel = new QLabel("First universe", sources);
  olaFirstLabel->setObjectName("olaFirstUniverseLabel");
  olaFirstUniverse = new QLineEdit(sources);
  olaFirstUniverse->setObjectName("olaFirstUniverse");
  olaFirstUniverse->setToolTip("OLA universe of DMX line A (OlaFirstUniverse)");
  olaCountLabel = new QLabel("Universes", sources);
  olaCountLabel->setObjectName("olaUniverseCountLabel");
  olaUniverseCount = new QLineEdit(sources);
  olaUniverseCount->setObjectName("olaUniverseCount");
  olaUniverseCount->setToolTip("How many universes follow (OlaUniverseCount, 1 to 64)");
  for (QLineEdit* e : {olaFirstUniverse, olaUniverseCount}) {
    // The pattern admits an optional minus sign and up to nine digits, including partial text such
    // as "-" or an empty box. The range is checked by networkRangeFromText, on show and on OK, not
    // here.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,9}"), e));
    e->setMaximumWidth(90);
  }
  srcGrid->addWidget(olaFirstLabel, 4, 1);
  srcGrid->addWidget(olaFirstUniverse, 4, 2);
  srcGrid->addWidget(olaCountLabel, 5, 1);
  srcGrid->addWidget(olaUniverseCount, 5, 2);

  auto* colourBox = new QGroupBox("Drawing colors (Red, Green, Blue):", this);
  auto* colourGrid = new QGridLayout(colourBox);
  // The box index is row * 3 + channel. Sel Group green is 5 * 3 + 1 = 16, and the Background row
  // fills 18 to 20, which setFields and fields handle apart from the first 18.
  for (int r = 0; r < 7; ++r) {
    colourGrid->addWidget(new QLabel(kColourRows[r].caption, colourBox), r, 0);
    for (int c = 0; c < 3; ++c) {
      auto* b = new QSpinBox(colourBox);
      b->setObjectName(kColourRows[r].names[c]);
      b->setRange(0, 255);
      b->setValue(kColourRows[r].initial[c]);
      colors[r * 3 + c] = b;
      colourGrid->addWidget(b, r, c + 1);
    }
  }

  warning = new QLabel(this);
  warning->setObjectName("warning");
  warning->setWordWrap(true);
  warning->setStyleSheet("color: #b00000;");
  warning->hide();

  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("CancelBtn");
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* left = new QVBoxLayout;
  left->addWidget(files);
  left->addWidget(startup);
  left->addWidget(sources);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addWidget(colourBox, 0, Qt::AlignTop);
  auto* top = new QVBoxLayout(this);
  top->addLayout(columns);
  top->addWidget(warning);
  top->addLayout(buttons);

  connect(simDMX, &QCheckBox::clicked, this, &Tpreferences::simDmxClick);
  connect(netDMX, &QCheckBox::clicked, this, &Tpreferences::netDmxClick);
  connect(realDMX, &QCheckBox::clicked, this, &Tpreferences::realDmxClick);
  connect(serDMX, &QCheckBox::clicked, this, &Tpreferences::serDmxClick);
  connect(ok, &QPushButton::clicked, this, &Tpreferences::okClick);
  // Cancel goes straight to reject, so nothing okClick would write changes. DMX options already
  // set by the source boxes stay as they are.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Called after every child exists, so the tab order covers all of them.
  tabInScreenOrder(this);
}

void Tpreferences::setFields(const PreferencesFields& f) {
  defaultTheatreFile->setText(q(f.defaultTheatreFile));
  defaultTheatrePath->setText(q(f.defaultTheatrePath));
  extPath->setText(q(f.extPath));
  fixturePath->setText(q(f.fixturePath));
  dmxPath->setText(q(f.dmxPath));
  dmxCardBase->setText(q(f.dmxCardBase));
  autoLoadDefault->setChecked(f.autoLoadDefault);
  autoCenter->setChecked(f.autoCenter);
  portUpDown->setValue(f.portUpDown);
  // Indices 0 to 17 follow colors in order, and a text that is no number leaves its box unchanged.
  for (int i = 0; i < 18; ++i) setNumber(colors[i], f.colors[size_t(i)]);
  setNumber(colors[18], f.bkColorRed);
  setNumber(colors[19], f.bkColorGreen);
  setNumber(colors[20], f.bkColorBlue);
}

PreferencesFields Tpreferences::fields() const {
  PreferencesFields f;
  f.defaultTheatreFile = s(defaultTheatreFile->text());
  f.defaultTheatrePath = s(defaultTheatrePath->text());
  f.extPath = s(extPath->text());
  f.fixturePath = s(fixturePath->text());
  f.dmxPath = s(dmxPath->text());
  f.dmxCardBase = s(dmxCardBase->text());
  f.autoLoadDefault = autoLoadDefault->isChecked();
  f.autoCenter = autoCenter->isChecked();
  f.portUpDown = portUpDown->value();
  // Colour values go back out as decimal texts, so a box at 128 becomes "128".
  for (int i = 0; i < 18; ++i) f.colors[size_t(i)] = std::to_string(colors[i]->value());
  f.bkColorRed = std::to_string(colors[18]->value());
  f.bkColorGreen = std::to_string(colors[19]->value());
  f.bkColorBlue = std::to_string(colors[20]->value());
  return f;
}

void Tpreferences::setDmxOptionBoxes(int options) {
  // QCheckBox::setChecked does not emit clicked, so the host's options change only when
  // formActivate replays the clicks on the next show.
  simDMX->setChecked(options & 1);
  netDMX->setChecked(options & kDmxOptionNetwork);
  realDMX->setChecked(options & 2);
  serDMX->setChecked(options & 4);
}

void Tpreferences::showEvent(QShowEvent* e) {
  // Each show runs formActivate, not only the first one.
  QDialog::showEvent(e);
  formActivate();
}

void Tpreferences::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Only a loss of activation while still visible counts. Hiding the dialog does not call
  // formDeactivate.
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) formDeactivate();
}

void Tpreferences::formActivate() {
  // The options and the enabled controls follow the boxes as the command set them.
  simDmxClick();
  netDmxClick();
  realDmxClick();
  serDmxClick();
  // The serial device box mirrors the stored value. It is cleared when the read does not report
  // ok, so an earlier text does not linger.
  guarded(kUnit, 100, [&] {
    std::string device;
    if (host.settings().readString(kPreferencesKey, "DMXSerialDevice", device) == SettingStatus::ok)
      serialDevice->setText(q(device));
    else
      serialDevice->clear();
    // The universes as the network source uses them; stored ones out of range say so.
    int32_t first = 0, count = 0;
    storedUniverses(host.settings(), first, count);
    std::string clamped;
    // Stored numbers go through the same check as typed ones, here with a default NetworkDmxRange
    // as the third argument. clamped receives the warning text, which stays empty when nothing was
    // changed.
    const NetworkDmxRange range = networkRangeFromText(std::to_string(first), std::to_string(count),
                                                       NetworkDmxRange{}, clamped);
    olaFirstUniverse->setText(QString::number(range.first));
    olaUniverseCount->setText(QString::number(range.count));
    warning->setText(q(clamped));
    // The warning line is visible only while it has text.
    warning->setVisible(!clamped.empty());
  });
}

void Tpreferences::formDeactivate() {
  guarded(kUnit, 110, [&] {
    // Does nothing while there is no theatre or no view list.
    if (Theatre* t = host.theatre())
      if (t->viewList) t->viewList->paneViewsChanged = 1;
  });
}

void Tpreferences::setOption(int bit, bool on) {
  // Reads the host's options afresh each time, so other bits are kept. With options 5, turning bit
  // 2 on gives 7, and turning bit 4 off gives 1.
  const int options = host.dmxOptions();
  host.setDmxOptions(on ? options | bit : options & ~bit);
}

void Tpreferences::simDmxClick() {
  guarded(kUnit, 200, [&] { setOption(1, simDMX->isChecked()); });
}

void Tpreferences::netDmxClick() {
  guarded(kUnit, 230, [&] {
    setOption(kDmxOptionNetwork, netDMX->isChecked());
    // The four universe controls follow the network box and are enabled only while it is checked.
    for (QWidget* w : std::initializer_list<QWidget*>{olaFirstLabel, olaFirstUniverse,
                                                      olaCountLabel, olaUniverseCount})
      w->setEnabled(netDMX->isChecked());
  });
}

void Tpreferences::realDmxClick() {
  guarded(kUnit, 210, [&] {
    setOption(2, realDMX->isChecked());
    // The card base address can be edited only while the card source is on.
    baseLabel->setEnabled(realDMX->isChecked());
    dmxCardBase->setEnabled(realDMX->isChecked());
  });
}

void Tpreferences::serDmxClick() {
  guarded(kUnit, 220, [&] {
    const bool on = serDMX->isChecked();
    setOption(4, on);
    for (QWidget* w :
         std::initializer_list<QWidget*>{portLabel, portUpDown, deviceLabel, serialDevice})
      w->setEnabled(on);
  });
}

void Tpreferences::okClick() {
  // clamped is set inside the guarded body, and done is what guarded returns.
  bool clamped = false;
  const bool done = guarded(kUnit, 300, [&] {
    SettingsStore& store = host.settings();
    std::string said;
    int32_t first = 0, count = 0;
    storedUniverses(store, first, count);
    // The third argument here is the range read from the store, where formActivate passes a
    // default one. Either way, the boxes are rewritten with the resulting numbers.
    const NetworkDmxRange range = networkRangeFromText(
        s(olaFirstUniverse->text()), s(olaUniverseCount->text()), readNetworkDmxRange(store), said);
    olaFirstUniverse->setText(QString::number(range.first));
    olaUniverseCount->setText(QString::number(range.count));
    warning->setText(q(said));
    warning->setVisible(!said.empty());
    // A value brought into range is shown with its warning first; the next OK takes it.
    if (!said.empty()) {
      clamped = true;
      return;
    }
    // Settings are written only when the checked pair differs from what is stored. createKey runs
    // first so that the key exists to write into.
    if (range.first != first || range.count != count) {
      store.createKey(kPreferencesKey);
      store.writeInt(kPreferencesKey, "OlaFirstUniverse", range.first);
      store.writeInt(kPreferencesKey, "OlaUniverseCount", range.count);
    }
    // The file name and the folders are normalised in their boxes, so fields() read after accept
    // returns the normalised texts.
    defaultTheatreFile->setText(q(theatreFileName(s(defaultTheatreFile->text()))));
    for (QLineEdit* path : {defaultTheatrePath, extPath, fixturePath, dmxPath})
      path->setText(q(folderWithSlash(s(path->text()))));
    const std::string device = s(serialDevice->text().trimmed());
    // An empty or all-space device removes DMXSerialDevice from the settings rather than storing
    // an empty string.
    if (device.empty())
      store.deleteValue(kPreferencesKey, "DMXSerialDevice");
    else
      store.writeString(kPreferencesKey, "DMXSerialDevice", device);
  });
  // The dialog stays open when guarded returns false or when a universe value was brought into
  // range.
  if (done && !clamped) accept();
}

Tpreferences::~Tpreferences() {
  disconnectChildren(this);
}

}  // namespace lmv
