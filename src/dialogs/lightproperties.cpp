/*
 * Runs the property window of the light that the content's edit session has picked, either a
 * placed light or a template that adds new ones. formActivate runs once per showing: it places the
 * window and calls fill, which shows the light's form, records the undo cursor as previewMark and
 * clears unfilled. After that, each typed edit, arrow step, combo choice and click calls
 * applyLight. applyLight reads every box into a LightForm, swaps refused fields for their earlier
 * text and applies the form. loading stops handlers while the dialog writes its own controls.
 */
#include "dialogs/lightproperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "base/guard.h"
#include "dialogs/dialoghost.h"
#include "dialogs/dialogparts.h"
#include "dialogs/patcheditor.h"
#include "dialogs/textupdown.h"
#include "fixtures/gobolist.h"
#include "model/beam.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/light.h"
#include "model/objectforms.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/undo.h"
#include "model/viewlist.h"
#include "platform/settings.h"

namespace lmv {

namespace {

constexpr const char* kUnit = "lghtProp";

QString q(const std::string& s) {
  return QString::fromStdString(s);
}
std::string s(const QString& q) {
  return q.toStdString();
}

// The starting text is set as given and is not checked against low..high.
TextUpDown* box(QWidget* parent, const char* name, int low, int high, const char* text = "0") {
  auto* b = new TextUpDown(low, high, parent);
  b->setObjectName(name);
  b->setText(text);
  return b;
}

QComboBox* lineBox(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  // The box is editable, and NoInsert keeps typed letters out of the list of lines A to L.
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  for (char l = 'A'; l <= 'L'; ++l) c->addItem(QString(QChar(l)));
  return c;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // No button but OK, made default below, takes Enter when it has the focus.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TLightProperties::TLightProperties(DialogHost& h, QWidget* parent) : QDialog(parent), host(h) {
  setObjectName("TLightProperties");
  setWindowTitle("Light Properties");
  setWindowFlag(Qt::WindowStaysOnTopHint);

  // identity
  auto* identity = new QGroupBox(this);
  auto* idLayout = new QGridLayout(identity);
  fixtureType = new QComboBox(identity);
  fixtureType->setObjectName("fixtureType");
  fixtureType->setEditable(true);
  fixtureType->setInsertPolicy(QComboBox::NoInsert);
  fixtureType->setMinimumWidth(220);
  fixtureHandle = box(identity, "fixtureHandle", 0, 255, "-1");
  lockDevice = check(identity, "lockDevice", "Lockout device selection");
  idLayout->addWidget(new QLabel("Fixture Type:", identity), 0, 0);
  idLayout->addWidget(fixtureType, 0, 1, 1, 3);
  idLayout->addWidget(new QLabel("Fixture Handle", identity), 1, 0);
  idLayout->addWidget(fixtureHandle, 1, 1);
  idLayout->addWidget(lockDevice, 1, 2, 1, 2);

  // DMX
  auto* dmx = new QGroupBox(this);
  auto* dmxLayout = new QGridLayout(dmx);
  dmxEnable = check(dmx, "dmxEnable", "DMX");
  dmxAuto = check(dmx, "dmxAuto", "Auto");
  dmxLine = lineBox(dmx, "dmxLine");
  dmxChannel = box(dmx, "dmxChannel", 1, 512, "1");
  dimmerLine = lineBox(dmx, "dimmerLine");
  dimmerChannel = box(dmx, "dimmerChannel", 1, 512, "");
  dmxLayout->addWidget(dmxEnable, 0, 0);
  dmxLayout->addWidget(dmxAuto, 0, 1);
  dmxLayout->addWidget(dmxLine, 0, 2);
  dmxLayout->addWidget(dmxChannel, 0, 3);
  dmxLayout->addWidget(new QLabel("Dimmer", dmx), 1, 1);
  dmxLayout->addWidget(dimmerLine, 1, 2);
  dmxLayout->addWidget(dimmerChannel, 1, 3);
  // Spare width goes to the boxes, the check boxes keep to their captions.
  dmxLayout->setColumnStretch(2, 1);
  dmxLayout->setColumnStretch(3, 1);

  // placement
  auto* place = new QGroupBox(this);
  auto* placeLayout = new QGridLayout(place);
  const char* headings[3] = {"Width", "Depth", "Height"};
  for (int i = 0; i < 3; ++i) placeLayout->addWidget(new QLabel(headings[i], place), 0, i + 1);
  positionLabel = new QLabel("Position", place);
  positionLabel->setObjectName("positionLabel");
  placeLayout->addWidget(positionLabel, 1, 0);
  placeLayout->addWidget(new QLabel("Size", place), 2, 0);
  placeLayout->addWidget(new QLabel("Offset to next device", place), 3, 0);
  const char* posNames[3] = {"posX", "posY", "posZ"};
  const char* sizeNames[3] = {"sizeX", "sizeY", "sizeZ"};
  const char* offNames[3] = {"offX", "offY", "offZ"};
  // The offsets to the next device start at 25, 0, 0 unless the store holds others, which are read
  // at the end of the constructor.
  const char* offTexts[3] = {"25", "0", "0"};
  // The columns stand in the order x, z, y under "Width", "Depth", "Height".
  const int column[3] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) {
    posBox[i] = box(place, posNames[i], -32767, 32767);
    sizeBox[i] = box(place, sizeNames[i], -32767, 32767);
    off[i] = box(place, offNames[i], -10000, 10000, offTexts[i]);
    placeLayout->addWidget(posBox[i], 1, column[i]);
    placeLayout->addWidget(sizeBox[i], 2, column[i]);
    placeLayout->addWidget(off[i], 3, column[i]);
  }
  autoButt = check(place, "autoButt", "Auto-butt wall/neighbour");
  placeLayout->addWidget(autoButt, 4, 1, 1, 3);

  // orientation
  auto* orientation = new QGroupBox(this);
  auto* orLayout = new QGridLayout(orientation);
  orient[0] = box(orientation, "orientX", -32767, 32767);
  orient[1] = box(orientation, "orientY", -32767, 32767);
  orient[2] = box(orientation, "orientZ", -32767, 32767);
  orLayout->addWidget(new QLabel("Axial Rotation (degrees)", orientation), 0, 0);
  orLayout->addWidget(orient[0], 0, 1);
  orLayout->addWidget(new QLabel("Orientation To Stage", orientation), 1, 0);
  orLayout->addWidget(orient[1], 1, 1);
  auto* rose = new QGridLayout;
  const char* compassNames[4] = {"north", "east", "south", "west"};
  // The (row, column) cells of north, east, south and west ring the empty centre (2, 1), with N
  // above at row 0 and S below at row 4; each button's index is the direction passed to
  // compassClick.
  const int rosePlace[4][2] = {{1, 1}, {2, 2}, {3, 1}, {2, 0}};
  for (int i = 0; i < 4; ++i) {
    compass[i] = button(orientation, compassNames[i], "");
    compass[i]->setFixedSize(22, 22);
    rose->addWidget(compass[i], rosePlace[i][0], rosePlace[i][1]);
    connect(compass[i], &QPushButton::clicked, this, [this, i] { compassClick(i); });
  }
  rose->addWidget(new QLabel("N", orientation), 0, 1, Qt::AlignCenter);
  rose->addWidget(new QLabel("S", orientation), 4, 1, Qt::AlignCenter);
  orLayout->addLayout(rose, 0, 2, 3, 1);
  orLayout->addWidget(new QLabel("Angle To Stage", orientation), 2, 0);
  auto* zRow = new QHBoxLayout;
  zRow->addWidget(orient[2]);
  fixtureTilt = new QComboBox(orientation);
  fixtureTilt->setObjectName("fixtureTilt");
  for (const TiltChoice& c : kFixtureTilts) fixtureTilt->addItem(c.text);
  // No tilt is shown until fill or an orientation change picks one.
  fixtureTilt->setCurrentIndex(-1);
  zRow->addWidget(fixtureTilt);
  orLayout->addLayout(zRow, 2, 1);

  // beam
  auto* beamBox = new QGroupBox(this);
  auto* beamLayout = new QGridLayout(beamBox);
  pan = box(beamBox, "pan", -10000, 10000);
  tilt = box(beamBox, "tilt", -10000, 10000);
  coneAngle = box(beamBox, "coneAngle", 0, 255);
  // The angle shows as a real ("13.0588").
  coneAngle->setWidestText("000.00000");
  beamLayout->addWidget(new QLabel("Pan (degrees)", beamBox), 0, 0);
  beamLayout->addWidget(pan, 0, 1);
  beamLayout->addWidget(new QLabel("Tilt (degrees)", beamBox), 0, 2);
  beamLayout->addWidget(tilt, 0, 3);
  beamLayout->addWidget(new QLabel("Cone Angle (deg)", beamBox), 1, 0);
  beamLayout->addWidget(coneAngle, 1, 1);
  beamLayout->addWidget(new QLabel("Color (red, green, blue)", beamBox), 2, 0);
  const char* rgbNames[3] = {"red", "green", "blue"};
  auto* rgbRow = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    rgb[i] = box(beamBox, rgbNames[i], 0, 255, "255");
    rgbRow->addWidget(rgb[i]);
  }
  beamLayout->addLayout(rgbRow, 2, 1, 1, 3);
  globalColorBeams = check(beamBox, "globalColorBeams", "Set all beams to this color");
  beamLayout->addWidget(globalColorBeams, 3, 1, 1, 3);
  goboWheels = new QTabBar(beamBox);
  goboWheels->setObjectName("goboWheels");
  goboWheels->setExpanding(false);
  beamLayout->addWidget(goboWheels, 4, 0, 1, 4);
  // goboNumber allows only 0 until rebuildGoboTabs sets its range from the light's gobo list.
  goboNumber = box(beamBox, "goboNumber", 0, 0);
  goboOrient = box(beamBox, "goboOrient", -10000, 10000);
  beamLayout->addWidget(new QLabel("Gobo number", beamBox), 5, 0);
  beamLayout->addWidget(goboNumber, 5, 1);
  beamLayout->addWidget(new QLabel("Orientation (degrees)", beamBox), 5, 2);
  beamLayout->addWidget(goboOrient, 5, 3);

  // buttons
  okButton = button(this, "OKBtn", "OK");
  okButton->setDefault(true);
  applyButton = button(this, "apply", "Apply");
  locateButton = button(this, "locateButton", "Locate");
  deleteLight = button(this, "deleteLight", "Delete Light");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(okButton);
  buttons->addWidget(applyButton);
  buttons->addWidget(locateButton);
  buttons->addStretch();
  buttons->addWidget(deleteLight);

  refusal = makeRefusalLine(this);

  auto* top = new QGridLayout(this);
  top->addWidget(identity, 0, 0, 1, 2);
  top->addWidget(place, 1, 0);
  top->addWidget(dmx, 1, 1);
  top->addWidget(orientation, 2, 0);
  top->addWidget(beamBox, 2, 1);
  top->addWidget(refusal, 3, 0, 1, 2);
  top->addLayout(buttons, 4, 0, 1, 2);

  // Every edit, arrow step and click pushes the dialog into the light.
  TextUpDown* applying[] = {
      fixtureHandle, dmxChannel, dimmerChannel, posBox[0],  posBox[1], posBox[2], sizeBox[0],
      sizeBox[1],    sizeBox[2], orient[0],     pan,        tilt,      coneAngle, rgb[0],
      rgb[1],        rgb[2],     goboNumber,    goboOrient, off[0],    off[1],    off[2]};
  // QLineEdit emits textEdited only for the user's typing, not when text is set in code, so fill
  // and the handlers can write boxes without applying them back.
  for (TextUpDown* b : applying) {
    connect(b->findChild<QLineEdit*>(), &QLineEdit::textEdited, this,
            &TLightProperties::applyLight);
    connect(b, &TextUpDown::stepped, this, &TLightProperties::applyLight);
  }
  // These remembered texts are what applyLight and settleRefused fall back on for a refused field.
  for (QWidget* b : findChildren<TextUpDown*>()) rememberTextOnFocus(b);
  rememberTextOnFocus(dmxLine);
  rememberTextOnFocus(dimmerLine);
  // The orientation-to-stage and angle boxes go to orientChange, which first moves the compass
  // mark and tilt choice and then applies.
  for (TextUpDown* b : {orient[1], orient[2]}) {
    connect(b->findChild<QLineEdit*>(), &QLineEdit::textEdited, this,
            &TLightProperties::orientChange);
    connect(b, &TextUpDown::stepped, this, &TLightProperties::orientChange);
  }
  // activated reports a choice from the list, and textEdited reports a line letter typed into the
  // box.
  connect(dmxLine, &QComboBox::activated, this, &TLightProperties::applyLight);
  connect(dmxLine->lineEdit(), &QLineEdit::textEdited, this, &TLightProperties::applyLight);
  connect(dimmerLine, &QComboBox::activated, this, &TLightProperties::applyLight);
  connect(dimmerLine->lineEdit(), &QLineEdit::textEdited, this, &TLightProperties::applyLight);
  // Both DMX check boxes refresh the DMX row, which sets which of its boxes are enabled.
  connect(dmxEnable, &QCheckBox::clicked, this, &TLightProperties::dmxRefresh);
  connect(dmxAuto, &QCheckBox::clicked, this, &TLightProperties::dmxRefresh);
  connect(autoButt, &QCheckBox::clicked, this, &TLightProperties::autoButtClick);
  connect(lockDevice, &QCheckBox::clicked, this, &TLightProperties::autoButtClick);
  connect(globalColorBeams, &QCheckBox::clicked, this, &TLightProperties::globalColorBeamsClick);
  connect(fixtureType, &QComboBox::activated, this, &TLightProperties::fixtureTypeChange);
  // A name typed into the box counts once it is finished, and only when it changed.
  connect(fixtureType->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    if (!loading && fixtureType->currentText() != boundText) fixtureTypeChange();
  });
  connect(fixtureTilt, &QComboBox::activated, this, &TLightProperties::fixtureTiltChange);
  connect(goboWheels, &QTabBar::currentChanged, this, &TLightProperties::goboTabChange);
  // Apply is wired to addOneClick, which applies and, for a template only, also adds a light.
  connect(okButton, &QPushButton::clicked, this, &TLightProperties::okClick);
  connect(applyButton, &QPushButton::clicked, this, &TLightProperties::addOneClick);
  connect(locateButton, &QPushButton::clicked, this, &TLightProperties::locateClick);
  connect(deleteLight, &QPushButton::clicked, this, &TLightProperties::deleteLightClick);

  // The offsets the templates were last given, kept in the store.
  guarded(kUnit, 10, [&] {
    static const char* const names[3] = {"DefaultLightDistanceX", "DefaultLightDistanceY",
                                         "DefaultLightDistanceZ"};
    for (int i = 0; i < 3; ++i) {
      int32_t v = 0;
      // An offset the store lacks or cannot read keeps its starting text.
      if (host.settings().readInt(kPreferencesKey, names[i], v) == SettingStatus::ok)
        off[i]->setNumber(v);
    }
  });
  tabInScreenOrder(this);
}

// The light is looked up again on every call and never kept; a picked object that is not a light
// gives none, and the handlers then return.
Light* TLightProperties::light() const {
  Theatre* t = host.theatre();
  if (!t || !t->content || !t->content->edit) return nullptr;
  ObjectEntry* o = t->content->edit->picked();
  return o && o->isLight() ? dynamic_cast<Light*>(o) : nullptr;
}

// ---------------------------------------------------------------- form <-> boxes

LightForm TLightProperties::readForm() const {
  LightForm f;
  for (int i = 0; i < 3; ++i) {
    f.pos[size_t(i)] = s(posBox[i]->text());
    f.size[size_t(i)] = s(sizeBox[i]->text());
    f.orient[size_t(i)] = s(orient[i]->text());
    f.offsets[size_t(i)] = s(off[i]->text());
  }
  f.coneAngle = s(coneAngle->text());
  f.pan = s(pan->text());
  f.tilt = s(tilt->text());
  f.fixtureHandle = s(fixtureHandle->text());
  f.red = s(rgb[0]->text());
  f.green = s(rgb[1]->text());
  f.blue = s(rgb[2]->text());
  // No tab (-1) is stored as tab 0.
  f.goboTab = goboWheels->currentIndex() < 0 ? 0 : goboWheels->currentIndex();
  f.goboNumber = s(goboNumber->text());
  f.goboOrient = s(goboOrient->text());
  f.lockDevice = lockDevice->isChecked();
  f.autoButt = autoButt->isChecked();
  f.dmxEnable = dmxEnable->isChecked();
  f.dmxAuto = dmxAuto->isChecked();
  f.dmxLine = s(dmxLine->currentText());
  f.dmxChannel = s(dmxChannel->text());
  // The dimmer counts as enabled exactly as the dialog shows it, which dmxRefresh sets.
  f.dimmerEnabled = dimmerChannel->isEnabled();
  f.dimmerLine = s(dimmerLine->currentText());
  f.dimmerChannel = s(dimmerChannel->text());
  return f;
}

// Offsets and the DMX row are not written here: the offsets keep the store's values, and showDmx
// writes the DMX boxes.
void TLightProperties::showForm(const LightForm& f) {
  for (int i = 0; i < 3; ++i) {
    posBox[i]->setText(q(f.pos[size_t(i)]));
    sizeBox[i]->setText(q(f.size[size_t(i)]));
    orient[i]->setText(q(f.orient[size_t(i)]));
  }
  autoButt->setChecked(f.autoButt);
  lockDevice->setChecked(f.lockDevice);
  coneAngle->setText(q(f.coneAngle));
  pan->setText(q(f.pan));
  tilt->setText(q(f.tilt));
  fixtureHandle->setText(q(f.fixtureHandle));
  rgb[0]->setText(q(f.red));
  rgb[1]->setText(q(f.green));
  rgb[2]->setText(q(f.blue));
  goboNumber->setText(q(f.goboNumber));
  goboOrient->setText(q(f.goboOrient));
}

void TLightProperties::showDmx(const LightForm& f) {
  dmxLine->setEditText(q(f.dmxLine));
  dmxChannel->setText(q(f.dmxChannel));
  dimmerLine->setEditText(q(f.dimmerLine));
  dimmerChannel->setText(q(f.dimmerChannel));
}

void TLightProperties::bindChosen(Light& l) {
  // resolvePersonality matches the combo's text and index against deviceNames. A result below 0
  // means no match, and then nothing is bound.
  const int i =
      resolvePersonality(s(fixtureType->currentText()), fixtureType->currentIndex(), deviceNames);
  if (i < 0) return;
  if (fixtureType->currentIndex() != i) {
    fixtureType->setCurrentIndex(i);
    // The bound personality shown by its full name is no new choice: leaving the box must not
    // bind it again as a step of its own.
    if (l.getPersonality() == deviceNames[size_t(i)].device) boundText = fixtureType->currentText();
  }
  l.bindPersonality(deviceNames[size_t(i)].device, false);
}

void TLightProperties::rebuildGoboTabs(Light& l) {
  const bool was = loading;
  // Raising loading hides the removal and addition of tabs from goboTabChange; the caller's own
  // loading state is restored afterwards. Three wheels, for example, give the tabs "Gobo Wheel 1",
  // "2" and "3".
  loading = true;
  while (goboWheels->count() > 0) goboWheels->removeTab(goboWheels->count() - 1);
  for (int i = 0; i < l.beam->goboCount(); ++i)
    goboWheels->addTab(i == 0 ? QString("Gobo Wheel 1") : QString::number(i + 1));
  const GoboList* gobos = l.objectList().gobos;
  // A list of 5 gobos gives the range 0..4. A light without a gobo list, or with an empty one,
  // allows only 0.
  const int count = gobos ? gobos->count() : 1;
  goboNumber->setRange(0, count > 0 ? count - 1 : 0);
  loading = was;
}

void TLightProperties::updateCompassAndTilt() {
  // The mark "o" goes on the button whose index compassFor returns; a result outside 0..3 leaves
  // every button blank.
  const int c = compassFor(readPlacementNumber(s(orient[1]->text())));
  for (int i = 0; i < 4; ++i) compass[i]->setText(i == c ? "o" : "");
  fixtureTilt->setCurrentIndex(tiltChoiceFor(readPlacementNumber(s(orient[2]->text()))));
}

// ---------------------------------------------------------------- handlers

void TLightProperties::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Clearing activated lets formActivate fill again on each showing.
  activated = false;
  formActivate();
}

void TLightProperties::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) formDeactivate();
}

void TLightProperties::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    guarded(kUnit, 120, [&] {
      // Escape undoes everything since fill or the last Add One, then closes the window.
      if (Theatre* t = host.theatre()) t->undo->revertTo(previewMark);
    });
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TLightProperties::formActivate() {
  if (activated) return;
  activated = true;
  guarded(kUnit, 100, [&] {
    // adjustSize comes first because placeDialog places the window by its size.
    adjustSize();
    move(placeDialog(host.placement, size(), host.pointer(), host.screenSize(),
                     host.selectionVisible()));
    fill();
    // The patch editor the main window closed before calling comes back, on this light.
    host.reopenPatchEditor();
    // An open patch editor is switched to this light.
    if (patchEditor && patchEditor->isVisible()) patchEditor->showFor(light());
  });
}

void TLightProperties::formDeactivate() {
  guarded(kUnit, 110, [&] {
    // The next placement starts from where this window was left.
    host.placement.remembered = true;
    host.placement.position = pos();
    if (Theatre* t = host.theatre())
      if (t->viewList) t->viewList->paneViewsChanged = 1;
  });
}

void TLightProperties::fill() {
  guarded(kUnit, 200, [&] {
    Light* l = light();
    if (!l) return;
    loading = true;
    beginLightEdit(*l);
    deviceNames = personalityChoices(l->objectList().fixtures, l->typeLetter);
    QStringList labels;
    labels.reserve(int(deviceNames.size()));
    for (const PersonalityChoice& c : deviceNames) labels << q(c.label);
    fixtureType->clear();
    fixtureType->addItems(labels);
    // No list item is chosen: the edit text alone shows the light's personality name. boundText
    // records that text, so leaving the box unchanged binds nothing.
    fixtureType->setCurrentIndex(-1);
    fixtureType->setEditText(q(l->getPersonality()));
    boundText = fixtureType->currentText();

    LightForm f;
    fillLightForm(*l, f);
    showForm(f);
    rebuildGoboTabs(*l);
    goboWheels->setCurrentIndex(0);
    // The boxes show the first wheel's gobo values.
    fillGoboTab(*l, 0, f);
    goboNumber->setText(q(f.goboNumber));
    goboOrient->setText(q(f.goboOrient));

    const bool templ = isTemplateLight(*l);
    const bool mirror = l->typeLetter == 'm';
    // A template turns Apply into Add One and the position row into the last device's position.
    // The offsets can be edited only for a template, and Locate works only for a placed light.
    applyButton->setText(templ ? "Add One" : "Apply");
    setWindowTitle(
        templ ? (mirror ? "New Moving Mirror Light Properties" : "New Moving Head Light Properties")
              : (mirror ? "Moving Mirror Light Properties" : "Moving Head Light Properties"));
    positionLabel->setText(templ ? "Posn of Last Device" : "Position");
    deleteLight->setEnabled(canDeleteLight(*l));
    locateButton->setEnabled(!templ);
    for (TextUpDown* b : off) b->setEnabled(templ);

    updateCompassAndTilt();
    dmxEnable->setChecked(f.dmxEnable);
    dmxAuto->setChecked(f.dmxAuto);
    // dmxRefresh runs while loading is raised, so it only shows the DMX values and binds nothing.
    dmxRefresh();
    // The texts as filled become the fallback for refused edits, and an empty refusal list hides
    // the refusal line.
    rememberBoxes();
    showRefusals(refusal, {});
    // previewMark is the point Escape reverts the undo history to.
    if (Theatre* t = host.theatre()) previewMark = t->undo->cursorIndex();
    loading = false;
    unfilled = false;
  });
  // loading is lowered again in case the guarded body stopped before its own reset.
  loading = false;
}

void TLightProperties::applyLight() {
  guarded(kUnit, 300, [&] {
    // Nothing applies while the dialog is writing its own boxes or before a fill has completed.
    if (loading || unfilled) return;
    Light* l = light();
    if (!l) return;
    beginLightEdit(*l);
    // The chosen personality is bound before the form is read, so the form applies against that
    // fixture.
    bindChosen(*l);
    // A refused box keeps what it held before this edit, on the light as in the box.
    LightForm form = readForm();
    const std::vector<FormRefusal> refused = lightFormRefusals(*l, form);
    showRefusals(refusal, refused);
    // Suppose a typed 999 in red is refused: the light gets the text red held before that edit,
    // while the box keeps showing 999 until settleRefused or another edit.
    for (const FormRefusal& r : refused)
      if (std::string* typed = lightFormText(form, r.field))
        *typed = s(rememberedText(findChild<QWidget*>(q(r.field))));
    applyLightForm(*l, form, &host.settings());
  });
}

void TLightProperties::rememberBoxes() {
  for (TextUpDown* b : findChildren<TextUpDown*>()) rememberText(b, b->text());
  for (QComboBox* c : {dmxLine, dimmerLine}) rememberText(c, c->currentText());
}

// Returns false when boxes held refused values. Each refused box gets back its remembered text,
// and a box still refused then shows the light's present value. The new texts become the
// remembered ones and the first refused box takes the focus, so OK and Add One stop there.
bool TLightProperties::settleRefused() {
  bool settled = true;
  guarded(kUnit, 310, [&] {
    Light* l = light();
    if (!l || loading || unfilled) return;
    const std::vector<FormRefusal> refused = lightFormRefusals(*l, readForm());
    showRefusals(refusal, refused);
    if (refused.empty()) return;
    settled = false;
    auto show = [this](const std::string& field, const QString& text) {
      QWidget* w = findChild<QWidget*>(q(field));
      if (auto* b = qobject_cast<TextUpDown*>(w))
        b->setText(text);
      else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setEditText(text);
    };
    for (const FormRefusal& r : refused)
      show(r.field, rememberedText(findChild<QWidget*>(q(r.field))));
    // A box that held a refused text before the edit shows the light's own value.
    LightForm present;
    fillLightForm(*l, present);
    fillGoboTab(*l, goboWheels->currentIndex() < 0 ? 0 : goboWheels->currentIndex(), present);
    // The present DMX values come from refreshLightDmx given false, as dmxRefresh passes while
    // loading.
    showDmxRefresh(refreshLightDmx(*l, dmxEnable->isChecked(), dmxAuto->isChecked(), false),
                   present);
    for (const FormRefusal& r : lightFormRefusals(*l, readForm()))
      if (const std::string* text = lightFormText(present, r.field)) show(r.field, q(*text));
    rememberBoxes();
    if (auto* first = findChild<QWidget*>(q(refused.front().field))) first->setFocus();
  });
  return settled;
}

void TLightProperties::dmxRefresh() {
  guarded(kUnit, 400, [&] {
    Light* l = light();
    if (!l) return;
    beginLightEdit(*l);
    const bool enable = dmxEnable->isChecked();
    dmxAuto->setEnabled(enable);
    // While loading or unfilled, the personality is not rebound and refreshLightDmx gets false as
    // its last argument.
    const bool flags = loading || unfilled;
    if (!flags) bindChosen(*l);
    const DmxRefresh r = refreshLightDmx(*l, enable, dmxAuto->isChecked(), !flags);
    LightForm f;
    // The refresh is written into an empty form, whose DMX fields showDmx then puts into the four
    // DMX boxes.
    showDmxRefresh(r, f);
    showDmx(f);
    dmxLine->setEnabled(enable);
    dmxChannel->setEnabled(enable);
    // The dimmer boxes work only when DMX is on and the refresh reports dimmerEnabled.
    dimmerLine->setEnabled(enable && r.dimmerEnabled);
    dimmerChannel->setEnabled(enable && r.dimmerEnabled);
  });
}

void TLightProperties::okClick() {
  applyLight();
  // A refusal keeps the window open with the boxes corrected.
  if (settleRefused()) accept();
}

void TLightProperties::addOneClick() {
  applyLight();
  if (!settleRefused()) return;
  guarded(kUnit, 500, [&] {
    Light* l = light();
    if (!l || !isTemplateLight(*l) || loading || unfilled) return;
    // A new light is placed from the template at the offsets read from the boxes. The position
    // boxes then show the template's world position, which is the last device's.
    addOneLight(*l, readOffsets(readForm()));
    const IVec3 p = l->worldPositionInt();
    posBox[0]->setNumber(p.x);
    posBox[1]->setNumber(p.y);
    posBox[2]->setNumber(p.z);
    host.objectsChanged();
  });
  dmxRefresh();
  // Moving the revert point past the added light means Escape no longer removes it.
  if (Theatre* t = host.theatre()) previewMark = t->undo->cursorIndex();
}

void TLightProperties::locateClick() {
  guarded(kUnit, 600, [&] {
    Light* l = light();
    if (!l || isTemplateLight(*l)) return;
    // The light first takes the dialog's values. After locating, the beam boxes show cone 1, pan
    // 0, tilt 0 and white.
    applyLight();
    locateLight(*l);
    coneAngle->setText("1");
    pan->setText("0");
    tilt->setText("0");
    for (TextUpDown* b : rgb) b->setText("255");
  });
}

void TLightProperties::deleteLightClick() {
  guarded(kUnit, 700, [&] {
    Light* l = light();
    Theatre* t = host.theatre();
    if (!l || !t || !canDeleteLight(*l)) return;
    deleteFromDialog(*l);
    host.objectsChanged();
    // The window closes once the light is gone.
    accept();
  });
}

void TLightProperties::fixtureTypeChange() {
  if (loading || unfilled) return;
  // Recording the text first keeps editingFinished from binding the same name a second time.
  boundText = fixtureType->currentText();
  dmxRefresh();
  applyLight();
  guarded(kUnit, 800, [&] {
    Light* l = light();
    if (!l) return;
    // When the new personality resets the beam, the colour boxes show white.
    if (resetBeamAfterPersonality(*l))
      for (TextUpDown* b : rgb) b->setText("255");
    rebuildGoboTabs(*l);
    goboWheels->setCurrentIndex(0);
    // The call is made directly because selecting tab 0 when it is already current emits no
    // currentChanged.
    goboTabChange(0);
  });
}

void TLightProperties::compassClick(int direction) {
  // Only directions 0..3 (north, east, south, west) are used, each taking its angle from
  // kCompassAngles.
  if (direction < 0 || direction > 3) return;
  orient[1]->setNumber(kCompassAngles[direction]);
  orientChange();
}

void TLightProperties::fixtureTiltChange(int item) {
  // Only items 0..15 set the angle; -1, meaning no choice, is ignored.
  if (item < 0 || item >= 16) return;
  orient[2]->setNumber(kFixtureTilts[item].angle);
  orientChange();
}

void TLightProperties::orientChange() {
  guarded(kUnit, 900, [&] { updateCompassAndTilt(); });
  applyLight();
}

void TLightProperties::goboTabChange(int tab) {
  guarded(kUnit, 1000, [&] {
    Light* l = light();
    // -1 arrives while the tabs are being emptied and is ignored, as is any tab change during
    // loading.
    if (!l || loading || tab < 0) return;
    LightForm f;
    fillGoboTab(*l, tab, f);
    goboNumber->setText(q(f.goboNumber));
    goboOrient->setText(q(f.goboOrient));
  });
}

void TLightProperties::autoButtClick() {
  guarded(kUnit, 1100, [&] {
    Light* l = light();
    if (!l || loading) return;
    setLightAutoButt(*l, autoButt->isChecked());
  });
}

void TLightProperties::globalColorBeamsClick() {
  guarded(kUnit, 1200, [&] {
    Light* l = light();
    if (l && !loading) {
      const LightForm f = readForm();
      // Each colour starts at 0 before scanDecimal reads its text.
      int v[3] = {0, 0, 0};
      scanDecimal(f.red, v[0]);
      scanDecimal(f.green, v[1]);
      scanDecimal(f.blue, v[2]);
      setAllBeamColours(l->objectList(), v[0], v[1], v[2]);
    }
    // The box is unchecked again even without a light, so each click acts once.
    globalColorBeams->setChecked(false);
  });
}

TLightProperties::~TLightProperties() {
  // As in the DMX tester, child widgets' signals during teardown must not reach the handlers of a
  // half-destroyed dialog.
  disconnectChildren(this);
}

}  // namespace lmv
