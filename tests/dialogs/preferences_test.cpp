/*
 * Tests the preferences dialog and two name helpers. theatreFileName and folderWithSlash are
 * checked on their own against pairs of input and expected output. The remaining tests drive a
 * Tpreferences built on a ToolHost, reaching its controls by name. They cover how OK normalises
 * paths and the DMX source checkboxes that write the host's option bits as soon as they change.
 * They also cover the network universe clamp and its warning, the default field values, the fields
 * round trip, the stored serial device and the pane redraw on losing focus.
 */
#include "dialogs/preferences.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "dmx/networksource.h"
#include "model/globals.h"
#include "model/theatre.h"
#include "model/viewlist.h"
#include "platform/paths.h"
#include "toolhost.h"

using namespace lmv;
using namespace lmv::test;

namespace {

// A name ending in a dot gets ttr appended, and a name with no dot gets .ttr. A name with a dot
// inside keeps what it has, and the empty name becomes just .ttr.
TEST(PreferenceNames, FileNameAndFolders) {
  struct Case {
    const char* in;
    const char* out;
  } names[] = {{"mytheatre", "mytheatre.ttr"},
               {"mytheatre.", "mytheatre.ttr"},
               {"show.old", "show.old"},
               {"", ".ttr"},
               {"a.b.", "a.b.ttr"}};
  for (const Case& c : names) EXPECT_EQ(theatreFileName(c.in), c.out) << c.in;
  // Reuses the Case type from above. A folder gets a trailing slash unless it already ends in one,
  // and the empty folder becomes a single slash.
  struct Case folders[] = {
      {"/srv/Theatres", "/srv/Theatres/"}, {"/srv/Theatres/", "/srv/Theatres/"}, {"", "/"}};
  for (const Case& c : folders) EXPECT_EQ(folderWithSlash(c.in), c.out) << c.in;
}

struct PreferencesTest : ::testing::Test {
  QString text(const char* name) { return d.findChild<QLineEdit*>(name)->text(); }
  // Takes any QAbstractButton, so both push buttons and checkboxes are clicked through it.
  void click(const char* name) {
    QTest::mouseClick(d.findChild<QAbstractButton*>(name), Qt::LeftButton);
  }
  ToolHost host;
  Tpreferences d{host};
};

TEST_F(PreferencesTest, OkNormalisesNamesAndPaths) {
  PreferencesFields f;
  f.defaultTheatreFile = "mytheatre.";
  f.defaultTheatrePath = "/srv/Theatres";
  f.extPath = "/srv/Extensions/";
  f.fixturePath = "/srv/Personalities";
  f.dmxPath = "";
  d.setFields(f);
  d.show();
  saveShot(d, "preferences");
  // setFields loads the raw texts and OK normalises them. Afterwards both fields() and the line
  // edit read back the fixed names: the extension is added, slashes are appended and the empty dmx
  // path becomes a slash.
  click("OKBtn");
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const PreferencesFields back = d.fields();
  EXPECT_EQ(back.defaultTheatreFile, "mytheatre.ttr");
  EXPECT_EQ(back.defaultTheatrePath, "/srv/Theatres/");
  EXPECT_EQ(back.extPath, "/srv/Extensions/");
  EXPECT_EQ(back.fixturePath, "/srv/Personalities/");
  EXPECT_EQ(back.dmxPath, "/");
  EXPECT_EQ(text("defaultTheatreFile"), "mytheatre.ttr");
}

TEST_F(PreferencesTest, SourceBoxesChangeTheOptionsAtOnce) {
  // The host options start at 0, so every bit seen later comes from the boxes.
  host.setDmxOptions(0);
  d.setDmxOptionBoxes(4 | 1);
  d.show();  // activation applies the boxes
  EXPECT_EQ(host.dmxOptions(), 5);
  EXPECT_TRUE(d.findChild<QWidget*>("portUpDown")->isEnabled());
  EXPECT_FALSE(d.findChild<QWidget*>("dmxCardBase")->isEnabled());

  // Unticking serDMX clears bit 4 from 5, leaving 1, and greys the port and serial device
  // controls.
  click("serDMX");
  EXPECT_EQ(host.dmxOptions(), 1);
  for (const char* name : {"portUpDown", "portSelect", "portLabel", "serialDevice"})
    EXPECT_FALSE(d.findChild<QWidget*>(name)->isEnabled()) << name;
  // Ticking realDMX adds bit 2, so 1 | 2 = 3, and enables the card base controls.
  click("realDMX");
  EXPECT_EQ(host.dmxOptions(), 3);
  EXPECT_TRUE(d.findChild<QWidget*>("dmxCardBase")->isEnabled());
  EXPECT_TRUE(d.findChild<QWidget*>("dmxCardBaseLabel")->isEnabled());
  // Cancel does not take back the bits already written: the options stay at 3.
  click("CancelBtn");
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(host.dmxOptions(), 3);
}

TEST_F(PreferencesTest, NetworkBoxIsBitEight) {
  host.setDmxOptions(0);
  // Bit 8 belongs to the netDMX box, and setDmxOptionBoxes ticks the box at once, before the
  // dialog is shown.
  d.setDmxOptionBoxes(8 | 4);
  EXPECT_TRUE(d.findChild<QCheckBox*>("netDMX")->isChecked());
  d.show();
  EXPECT_EQ(host.dmxOptions(), 12);
  // Each click toggles bit 8, so 12 becomes 4 and then 12 again.
  click("netDMX");
  EXPECT_EQ(host.dmxOptions(), 4);
  click("netDMX");
  EXPECT_EQ(host.dmxOptions(), 12);
  d.setDmxOptionBoxes(1);
  EXPECT_FALSE(d.findChild<QCheckBox*>("netDMX")->isChecked());
}

TEST_F(PreferencesTest, NetworkUniversesWithAWarningOnAClamp) {
  // A stored count of 100 lies above the range of 1 to 64 that the dialog allows.
  host.store->writeInt(kPreferencesKey, "OlaUniverseCount", 100);
  host.setDmxOptions(0);
  d.setDmxOptionBoxes(4);
  d.show();
  // A stored value out of range shows as the network source uses it, and says so.
  EXPECT_EQ(text("olaFirstUniverse"), "1");
  EXPECT_EQ(text("olaUniverseCount"), "64");
  auto* warning = d.findChild<QLabel*>("warning");
  ASSERT_NE(warning, nullptr);
  EXPECT_TRUE(warning->isVisible());
  EXPECT_EQ(warning->text(), "Universe count 100 is out of range (1 to 64): 64 is used");
  // They follow the "Network DMX" box.
  EXPECT_FALSE(d.findChild<QWidget*>("olaFirstUniverse")->isEnabled());
  click("netDMX");
  EXPECT_TRUE(d.findChild<QWidget*>("olaFirstUniverse")->isEnabled());
  EXPECT_TRUE(d.findChild<QWidget*>("olaUniverseCount")->isEnabled());

  d.findChild<QLineEdit*>("olaFirstUniverse")->setText("3");
  d.findChild<QLineEdit*>("olaUniverseCount")->setText("200");
  click("OKBtn");
  // Brought into range and shown first; the dialog stays.
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(text("olaUniverseCount"), "64");
  EXPECT_EQ(warning->text(), "Universe count 200 is out of range (1 to 64): 64 is used");
  // With the box now in range, the second OK accepts. readNetworkDmxRange and the raw key both
  // give the clamped 64, and the typed first universe of 3 is kept.
  click("OKBtn");
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const NetworkDmxRange stored = readNetworkDmxRange(*host.store);
  EXPECT_EQ(stored.first, 3);
  EXPECT_EQ(stored.count, 64);
  int32_t raw = 0;
  host.store->readInt(kPreferencesKey, "OlaUniverseCount", raw);
  EXPECT_EQ(raw, 64);
}

TEST_F(PreferencesTest, InitialTextsAreTheDefaults) {
  const PreferencesFields f = d.fields();
  EXPECT_EQ(f.dmxCardBase, "D000");
  EXPECT_TRUE(f.autoLoadDefault);
  EXPECT_TRUE(f.autoCenter);
  EXPECT_EQ(f.portUpDown, 1);
  EXPECT_EQ(d.findChild<QLineEdit*>("portSelect")->text(), "1");
  EXPECT_TRUE(d.findChild<QLineEdit*>("portSelect")->isReadOnly());
  const PreferencesFields defaults;
  // A default-built PreferencesFields holds the same colour texts as a fresh dialog.
  EXPECT_EQ(f.colors, defaults.colors);
  struct Case {
    const char* box;
    int value;
  } cases[] = {{"mmRed", 0},      {"mmGreen", 255},    {"mmBlue", 255},
               {"riserRed", 255}, {"riserGreen", 128}, {"riserBlue", 128},
               {"trussBlue", 64}, {"selObjBlue", 255}, {"bkColorRed", 0}};
  for (const Case& c : cases) EXPECT_EQ(d.findChild<QSpinBox*>(c.box)->value(), c.value) << c.box;
  auto* port = d.findChild<QSpinBox*>("portUpDown");
  EXPECT_EQ(port->minimum(), 1);
  // The port spin box allows only 1 or 2.
  EXPECT_EQ(port->maximum(), 2);
}

TEST_F(PreferencesTest, FieldsRoundTripAndBadNumbersKeepTheBox) {
  PreferencesFields f;
  f.colors[3] = "12";
  f.colors[4] = "junk";  // not a number: the box keeps its value
  f.bkColorBlue = "200";
  f.portUpDown = 2;
  f.dmxCardBase = "c800";
  f.autoCenter = false;
  d.setFields(f);
  const PreferencesFields back = d.fields();
  EXPECT_EQ(back.colors[3], "12");
  // colors[4] comes back as 255, the value its box held before the junk text was given.
  EXPECT_EQ(back.colors[4], "255");
  EXPECT_EQ(back.bkColorBlue, "200");
  EXPECT_EQ(back.portUpDown, 2);
  EXPECT_EQ(back.dmxCardBase, "c800");
  EXPECT_FALSE(back.autoCenter);
}

TEST_F(PreferencesTest, SerialDeviceIsStored) {
  // The device is read from host.memory when the dialog is shown.
  host.memory.writeString(kPreferencesKey, "DMXSerialDevice", "/dev/ttyUSB3");
  d.show();
  EXPECT_EQ(text("serialDevice"), "/dev/ttyUSB3");
  typeInto(d.findChild<QLineEdit*>("serialDevice"), "/dev/ttyACM0");
  click("OKBtn");
  std::string device;
  ASSERT_EQ(host.memory.readString(kPreferencesKey, "DMXSerialDevice", device), SettingStatus::ok);
  EXPECT_EQ(device, "/dev/ttyACM0");
  d.show();
  // Empty text on OK removes the key instead of storing an empty string, so readString reports
  // missing.
  typeInto(d.findChild<QLineEdit*>("serialDevice"), "");
  click("OKBtn");
  EXPECT_EQ(host.memory.readString(kPreferencesKey, "DMXSerialDevice", device),
            SettingStatus::missing);
}

TEST_F(PreferencesTest, LosingTheFocusRedrawsThePanes) {
  Theatre t;
  host.current = &t;
  // Zeroing the counter first makes the single increment from formDeactivate visible.
  t.viewList->paneViewsChanged = 0;
  d.formDeactivate();
  EXPECT_EQ(t.viewList->paneViewsChanged, 1);
}

}  // namespace
