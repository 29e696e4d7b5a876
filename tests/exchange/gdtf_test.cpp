// GDTF fixture types into the fixture library: archives built here, imported, read back by the
// fixture index and driven through lmvbatch dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "exchange/gdtf.h"
#include "exchange/gdtfimport.h"
#include "fixtures/attributes.h"
#include "fixtures/colortable.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/gobolist.h"
#include "gdtfutil.h"
#include "model/content.h"
#include "model/light.h"
#include "model/mhlight.h"
#include "model/mmlight.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "values/value.h"

namespace lmv {
namespace {

using test::channel;
using test::GdtfText;

// Slot colours are CIE xyY triples; slot 1, Open, has none.
const std::string kColourWheel =
    "<Wheel Name=\"Color1\"><Slot Name=\"Open\"/><Slot Name=\"Red\" Color=\"0.64,0.33,21.3\"/>"
    "<Slot Name=\"Green\" Color=\"0.3,0.6,71.5\"/><Slot Name=\"Blue\" Color=\"0.15,0.06,7.2\"/>"
    "</Wheel>";
// These gobo slots carry no images; Open and Dot match the bundled gobo list, and Cloud falls back
// to its slot order.
const std::string kGoboWheel =
    "<Wheel Name=\"Gobo1\"><Slot Name=\"Open\"/><Slot Name=\"Dot\"/><Slot Name=\"Cloud\"/></Wheel>";

// A spot with two modes of different footprints: 16-bit pan and tilt, wheels, a virtual
// channel and an attribute we do not show; and 8-bit pan and tilt with a dimmer.
GdtfText spot() {
  GdtfText g;
  g.wheels = kColourWheel + kGoboWheel;
  // Extended spans channels 1 to 12: 16-bit pan on 1,2 and tilt on 3,4, single channels 5 to 9,
  // and 24-bit zoom on 10 to 12. The Dimmer on Beam has an empty offset, so it is virtual and
  // takes no channel.
  g.modes.push_back(
      {"Extended",
       channel("1,2", "Pan",
               "<ChannelFunction Attribute=\"Pan\" DMXFrom=\"0/1\" PhysicalFrom=\"-270\" "
               "PhysicalTo=\"270\"/>",
               "Yoke") +
           channel("3,4", "Tilt",
                   "<ChannelFunction Attribute=\"Tilt\" DMXFrom=\"0/1\" PhysicalFrom=\"-135\" "
                   "PhysicalTo=\"135\"/>") +
           channel("5", "Dimmer") +
           channel("6", "Color1",
                   "<ChannelFunction Attribute=\"Color1\" DMXFrom=\"0/1\" Wheel=\"Color1\">"
                   "<ChannelSet DMXFrom=\"0/1\" WheelSlotIndex=\"1\"/><ChannelSet DMXFrom=\"10/1\" "
                   "WheelSlotIndex=\"2\"/>"
                   "<ChannelSet DMXFrom=\"20/1\" WheelSlotIndex=\"3\"/><ChannelSet "
                   "DMXFrom=\"30/1\" WheelSlotIndex=\"4\"/>"
                   "</ChannelFunction><ChannelFunction Attribute=\"Color1WheelSpin\" "
                   "DMXFrom=\"128/1\"/>") +
           channel("7", "Gobo1",
                   "<ChannelFunction Attribute=\"Gobo1\" DMXFrom=\"0/1\" Wheel=\"Gobo1\">"
                   "<ChannelSet DMXFrom=\"0/1\" WheelSlotIndex=\"1\"/><ChannelSet DMXFrom=\"64/1\" "
                   "WheelSlotIndex=\"2\"/>"
                   "<ChannelSet DMXFrom=\"128/1\" WheelSlotIndex=\"3\"/></ChannelFunction>") +
           channel("8", "Gobo1Pos",
                   "<ChannelFunction Attribute=\"Gobo1Pos\" DMXFrom=\"0/1\" PhysicalFrom=\"0\" "
                   "PhysicalTo=\"360\"/>") +
           channel("9", "Effects1") + channel("", "Dimmer", "", "Beam") +
           channel("10,11,12", "Zoom",
                   "<ChannelFunction Attribute=\"Zoom\" DMXFrom=\"0/1\" PhysicalFrom=\"8\" "
                   "PhysicalTo=\"40\"/>")});
  // Basic uses three 8-bit channels with narrower pan and tilt ranges, so the same archive yields
  // a second personality.
  g.modes.push_back({"Basic", channel("1", "Pan",
                                      "<ChannelFunction Attribute=\"Pan\" DMXFrom=\"0/1\" "
                                      "PhysicalFrom=\"-180\" PhysicalTo=\"180\"/>") +
                                  channel("2", "Tilt",
                                          "<ChannelFunction Attribute=\"Tilt\" DMXFrom=\"0/1\" "
                                          "PhysicalFrom=\"-90\" PhysicalTo=\"90\"/>") +
                                  channel("3", "Dimmer")});
  return g;
}

// Used only by the lmvbatch test, which sits under LMVBATCH_PATH; the pan and tilt functions here
// have no DMXFrom.
[[maybe_unused]] GdtfText cmyWash() {
  GdtfText g;
  g.name = "Wash CMY";
  g.modes.push_back(
      {"Std",
       channel("1", "ColorSub_C") + channel("2", "ColorSub_M") + channel("3", "ColorSub_Y") +
           channel("4", "Dimmer") +
           channel(
               "5", "Pan",
               "<ChannelFunction Attribute=\"Pan\" PhysicalFrom=\"-270\" PhysicalTo=\"270\"/>") +
           channel(
               "6", "Tilt",
               "<ChannelFunction Attribute=\"Tilt\" PhysicalFrom=\"-120\" PhysicalTo=\"120\"/>")});
  return g;
}

GdtfText rgbPar() {
  GdtfText g;
  g.name = "Par RGB";
  g.geometries = "<Geometry Name=\"Body\"><Beam Name=\"Beam\"/></Geometry>";
  g.modes.push_back(
      {"4ch", channel("1", "Dimmer", "", "Body") + channel("2", "ColorAdd_R", "", "Body") +
                  channel("3", "ColorAdd_G", "", "Body") + channel("4", "ColorAdd_B", "", "Body")});
  return g;
}

// The maker replaces the default, so the device is named Generic_Dimmer_1ch.
GdtfText dimmerOnly() {
  GdtfText g;
  g.maker = "Generic";
  g.name = "Dimmer";
  g.geometries = "<Geometry Name=\"Body\"/>";
  g.modes.push_back({"1ch", channel("1", "Dimmer", "", "Body")});
  return g;
}

// Pan and tilt sit on an Axis named Mirror, and the import classifies this fixture as kind 'm'.
GdtfText scanner() {
  GdtfText g;
  g.name = "Scan";
  g.geometries =
      "<Geometry Name=\"Base\"><Axis Name=\"Mirror\"><Beam Name=\"Beam\"/></Axis></Geometry>";
  g.modes.push_back(
      {"Std",
       channel("1", "Pan",
               "<ChannelFunction Attribute=\"Pan\" PhysicalFrom=\"-85\" PhysicalTo=\"85\"/>",
               "Mirror") +
           channel("2", "Tilt",
                   "<ChannelFunction Attribute=\"Tilt\" PhysicalFrom=\"-50\" PhysicalTo=\"50\"/>",
                   "Mirror") +
           channel("3", "Dimmer", "", "Base")});
  return g;
}

struct Library {
  // Each Library makes its own temp folder with the bundled data copied in, so no two tests share
  // fixture files.
  test::TempDir dir{"gdtf"};
  std::string fixtures, extensions;
  Library() {
    test::copyBundledData(dir.path());
    fixtures = dir.folder() + "Personalities/";
    extensions = dir.folder() + "Extensions/";
  }
  GdtfImportResult import(const GdtfText& g, const std::string& mode = "") {
    // The archive name joins maker and name, so a second import of the same type overwrites the
    // same archive.
    std::string path = dir.file(g.maker + "@" + g.name + ".gdtf");
    test::writeGdtf(path, g);
    // The index pointer is null, so only files are written; an index sees them when it scans the
    // folders.
    return importGdtf({path, mode, fixtures, extensions, nullptr, {}});
  }
};

// The fixture index of the library folders as a theatre builds it, with its gobos and colours.
struct Index {
  GoboList gobos;
  ColorTable colours;
  // The list is given the addresses of the gobos and colours members, which are declared before it
  // so they are built first.
  FixtureList index{&gobos, &colours};
  explicit Index(const Library& lib) {
    gobos.loadGobos(lib.extensions);
    colours.loadColours(lib.extensions);
    index.scan(lib.fixtures, lib.extensions);
  }
};

// The value the slot's specs give for these channel levels (fixture channels from 1).
double decode(FixtureEntry& e, int slot, std::map<int, int> levels) {
  // The levels land in a zeroed 512-channel universe with fixture channel 1 at index 0, as if the
  // fixture were patched at the start.
  uint8_t dmx[512] = {};
  for (auto [c, v] : levels) dmx[c - 1] = uint8_t(v);
  DmxSpecs* specs = e.attribute(slot);
  // -12345 signals an attribute with no value spec; none of the decodes tested here yields it.
  if (!specs || !specs->firstOfMode(ModeValue)) return -12345;
  double out = 0;
  specs->firstOfMode(ModeValue)->evaluate(DmxView{dmx, 512}, out);
  return out;
}

TEST(GdtfImport, SpotModesReadBackThroughTheFixtureIndex) {
  Library lib;
  GdtfImportResult extended = lib.import(spot());
  ASSERT_TRUE(extended.ok) << extended.error;
  GdtfImportResult basic = lib.import(spot(), "basic");  // modes match without case
  ASSERT_TRUE(basic.ok) << basic.error;
  EXPECT_EQ(extended.device, "Acme_Spot_Extended");
  EXPECT_EQ(basic.device, "Acme_Spot_Basic");
  // 12 channels, because the virtual dimmer adds none.
  EXPECT_EQ(extended.channelCount, 12);
  EXPECT_EQ(basic.channelCount, 3);
  std::string table;
  for (const auto& l : extended.table) table += l + "\n";
  EXPECT_NE(table.find("Pan 16-bit coarse 1 fine 2, -270..270\n"), std::string::npos) << table;
  EXPECT_NE(table.find("Color1 8-bit channel 6, wheel: 4 slots -> Color Wheel 1\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("Effects1: not shown\n"), std::string::npos) << table;
  // A 24-bit zoom is read from its top two bytes only: 10 is coarse and 11 fine.
  EXPECT_NE(table.find("Zoom 24-bit coarse 10 fine 11 (lower bytes not read), 8..40\n"),
            std::string::npos)
      << table;

  Index library(lib);
  GoboList& gobos = library.gobos;
  ColorTable& colours = library.colours;
  FixtureList& index = library.index;
  FixtureEntry* e = index.findEntry("Acme_Spot_Extended");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->loadPersonality(), 1);
  EXPECT_EQ(e->kind(), 'h');
  EXPECT_EQ(e->channelCount(), 12);
  EXPECT_EQ(e->displayName(), "Acme Spot Extended");
  EXPECT_NEAR(decode(*e, kPan, {{1, 0}, {2, 0}}), -270, 1e-6);
  // Coarse 128 with fine 0 is 32768 of 65535, giving -270 + 540 * 32768 / 65535, just above 0.
  EXPECT_NEAR(decode(*e, kPan, {{1, 128}, {2, 0}}), -270 + 540.0 * 32768 / 65535, 1e-4);
  EXPECT_NEAR(decode(*e, kPan, {{1, 255}, {2, 255}}), 270, 1e-4);
  EXPECT_NEAR(decode(*e, kTilt, {{3, 255}, {4, 255}}), 135, 1e-4);
  EXPECT_NEAR(decode(*e, kDimmer, {{5, 255}}), 255, 1e-6);
  // The colour slots follow the ChannelSet ranges: 5 falls in 0-9 (Open, found as White), 15 in
  // Red, 25 in Green, and 127 in the last set, which runs up to where the spin function starts at
  // 128.
  EXPECT_EQ(decode(*e, kColorWheel1, {{6, 5}}), colours.findColour("White"));
  EXPECT_EQ(decode(*e, kColorWheel1, {{6, 15}}), colours.findColour("Red"));
  EXPECT_EQ(decode(*e, kColorWheel1, {{6, 25}}), colours.findColour("Green"));
  EXPECT_EQ(decode(*e, kColorWheel1, {{6, 127}}), colours.findColour("Blue"));
  EXPECT_EQ(decode(*e, kGobo1, {{7, 10}}), gobos.findGobo("Open"));
  EXPECT_EQ(decode(*e, kGobo1, {{7, 100}}), gobos.findGobo("Dot"));
  EXPECT_EQ(decode(*e, kGobo1, {{7, 200}}), 2);  // "Cloud" is not in the list: by slot order
  EXPECT_NEAR(decode(*e, kGobo1Rotate, {{8, 255}}), 360, 1e-6);
  // Channel 12 is not read, so 255 and 255 on the two read bytes give the top of the range, 40.
  EXPECT_NEAR(decode(*e, kZoom, {{10, 255}, {11, 255}, {12, 0}}), 40, 1e-4);
  // Effects1 is not shown, so nothing fills this attribute.
  EXPECT_EQ(e->attribute(kEffectRotate), nullptr);

  FixtureEntry* b = index.findEntry("Acme_Spot_Basic");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->loadPersonality(), 1);
  EXPECT_EQ(b->channelCount(), 3);
  EXPECT_NEAR(decode(*b, kPan, {{1, 255}}), 180, 1e-6);
  EXPECT_NEAR(decode(*b, kTilt, {{2, 0}}), -90, 1e-6);
}

TEST(GdtfImport, KindsFromPanTiltAndMirror) {
  Library lib;
  ASSERT_TRUE(lib.import(scanner()).ok);
  ASSERT_TRUE(lib.import(dimmerOnly()).ok);
  FixtureList index;
  index.scan(lib.fixtures, lib.extensions);
  FixtureEntry* scan = index.findEntry("Acme_Scan_Std");
  FixtureEntry* dim = index.findEntry("Generic_Dimmer_1ch");
  ASSERT_TRUE(scan && dim);
  ASSERT_EQ(scan->loadPersonality(), 1);
  ASSERT_EQ(dim->loadPersonality(), 1);
  // The Mirror axis makes the fixture kind 'm', with pan limits taken from its Pan function.
  EXPECT_EQ(scan->kind(), 'm');
  EXPECT_EQ(scan->panMin(), -85);
  EXPECT_EQ(scan->panMax(), 85);
  EXPECT_EQ(dim->kind(), 'h');
  // A fixture that cannot move holds pan and tilt at 0 whatever its channels carry.
  EXPECT_EQ(decode(*dim, kPan, {{1, 200}}), 0);
  EXPECT_EQ(decode(*dim, kTilt, {{1, 200}}), 0);
  EXPECT_EQ(dim->channelCount(), 1);
}

TEST(GdtfImport, ReimportReplacesItsOwnFilesOnly) {
  Library lib;
  ASSERT_TRUE(lib.import(rgbPar()).ok);
  // A listing file left in the personalities folder must be removed by the next import.
  test::writeFile(lib.fixtures + "r20.lst", "stale\n");
  GdtfImportResult again = lib.import(rgbPar());
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_FALSE(std::filesystem::exists(lib.fixtures + "r20.lst"));  // rebuilt at the next scan
  // A hand-written personality of the same file name stays.
  test::writeFile(lib.fixtures + "Acme_Spot_Basic.r20", "DEVICE Mine\n");
  // Acme_Spot_Basic.r20 was written by hand, not by an import, so the import refuses and writes
  // neither that file nor the extension.
  GdtfImportResult refused = lib.import(spot(), "Basic");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("was not imported from GDTF"), std::string::npos) << refused.error;
  EXPECT_EQ(test::readFile(lib.fixtures + "Acme_Spot_Basic.r20"), "DEVICE Mine\n");
  EXPECT_FALSE(std::filesystem::exists(lib.extensions + "Acme_Spot_Basic.lmv"));
}

// The index of a running program lists the fixture at once; a second import replaces the
// entry quietly, and a name looked up before the import is filled.
TEST(GdtfImport, ALiveIndexListsTheImportAtOnce) {
  Library lib;
  Index library(lib);
  FixtureList& index = library.index;
  EXPECT_EQ(index.findEntry("Acme_Par_RGB_4ch"), nullptr);
  test::LogCapture log;
  // Imported twice: the second import must replace the live entry without logging any problem.
  for (int i = 0; i < 2; ++i) {
    std::string path = lib.dir.file("par.gdtf");
    test::writeGdtf(path, rgbPar());
    GdtfImportResult r = importGdtf({path, "", lib.fixtures, lib.extensions, &index, {}});
    ASSERT_TRUE(r.ok) << r.error;
    FixtureEntry* e = index.findEntry("Acme_Par_RGB_4ch");
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->loadPersonality(), 1);
    // Channel 3 carries ColorAdd_G in the 4ch mode.
    EXPECT_NEAR(decode(*e, kGreen, {{3, 255}}), 255, 1e-9);
  }
  EXPECT_TRUE(log.problems().empty()) << log.problems().front();
}

// Archives over the limits are refused when opened, before anything is unpacked.
TEST(GdtfImport, ArchiveLimits) {
  // Three entries, the first being 3000 bytes of x; the limits below are the entry count, the size
  // of one entry and the total size.
  const std::string zip = test::zipBytes({{"a", std::string(3000, 'x')}, {"b", "y"}, {"c", "z"}});
  std::string error;
  // The first call trips the count limit of 2, and the second trips the total limit of 2048
  // against the 3002 bytes.
  EXPECT_FALSE(ZipArchive::openBytes(zip.data(), zip.size(), error, {2, 1u << 20, 1u << 20}));
  EXPECT_EQ(error, "3 entries, more than 2");
  EXPECT_FALSE(ZipArchive::openBytes(zip.data(), zip.size(), error, {10, 1u << 20, 2048}));
  EXPECT_NE(error.find("(a zip bomb?)"), std::string::npos) << error;
  auto fine = ZipArchive::openBytes(zip.data(), zip.size(), error, {10, 2048, 1u << 20});
  ASSERT_TRUE(fine);
  std::string out;
  // Entry a is 3000 bytes, over the 2048 one-entry limit, so the archive opens but the read fails
  // and leaves out empty.
  EXPECT_FALSE(fine->read(0, out, error));  // one entry over its own limit
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(fine->readNamed("B", out, error));  // names match without case
  EXPECT_EQ(out, "y");
}

TEST(GdtfImport, DmxValuesInEveryResolution) {
  struct Case {
    const char* text;
    int bytes;
    uint64_t value;
  } cases[] = {{"128/1", 1, 128},   {"255/1", 2, 65535}, {"128/1", 2, 32896},  {"255/1s", 2, 65280},
               {"65535/2", 1, 255}, {"7", 1, 7},         {"1/1", 3, 0x010101}, {"300/1", 1, 255}};
  for (const Case& c : cases) {
    uint64_t v = 0;
    EXPECT_TRUE(parseDmxValue(c.text, c.bytes, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text << " in " << c.bytes;
  }
  uint64_t v;
  // Refused: empty text, a minus sign, no digits, a byte count of 0 or 9, and trailing junk.
  for (const char* bad : {"", "-1/1", "x", "5/0", "5/9", "5/1x"})
    EXPECT_FALSE(parseDmxValue(bad, 1, v)) << bad;
}

// Geometry references stand for one copy of their geometry's channels each, moved by the
// reference's offset; other DMX breaks are not part of the footprint.
TEST(GdtfImport, GeometryReferencesAndBreaks) {
  GdtfText g;
  g.name = "Bar";
  // The Pixel geometry is used twice, at offsets 2 and 5 in break 1.
  g.geometries =
      "<Geometry Name=\"Body\"/><Geometry Name=\"Pixel\"><Beam Name=\"PixelBeam\"/></Geometry>"
      "<GeometryReference Name=\"Pixel1\" Geometry=\"Pixel\"><Break DMXOffset=\"2\" "
      "DMXBreak=\"1\"/></GeometryReference>"
      "<GeometryReference Name=\"Pixel2\" Geometry=\"Pixel\"><Break DMXOffset=\"5\" "
      "DMXBreak=\"1\"/></GeometryReference>";
  auto overwrite = [](const std::string& off, const std::string& attr) {
    return "<DMXChannel DMXBreak=\"Overwrite\" Offset=\"" + off +
           "\" Geometry=\"PixelBeam\"><LogicalChannel Attribute=\"" + attr +
           "\"><ChannelFunction Attribute=\"" + attr + "\"/></LogicalChannel></DMXChannel>\n";
  };
  // Footprint: the dimmer on 1, then the three overwrite channels at each reference's offset, 2 to
  // 4 and 5 to 7, seven in all. The zoom in break 2 adds nothing.
  g.modes.push_back(
      {"Pixels", channel("1", "Dimmer", "", "Body") + overwrite("1", "ColorAdd_R") +
                     overwrite("2", "ColorAdd_G") + overwrite("3", "ColorAdd_B") +
                     "<DMXChannel DMXBreak=\"2\" Offset=\"1\" Geometry=\"Body\"><LogicalChannel "
                     "Attribute=\"Zoom\"/></DMXChannel>"});
  Library lib;
  GdtfImportResult r = lib.import(g);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.channelCount, 7);
  FixtureList index;
  index.scan(lib.fixtures, lib.extensions);
  FixtureEntry* e = index.findEntry(r.device);
  ASSERT_TRUE(e && e->loadPersonality());
  // The channels are counted from 0 here, so red at offset 2 of the first pixel reads 1.
  EXPECT_EQ(e->attribute(kRed)->firstOfMode(ModeValue)->channels[0], 1);  // the first pixel
  // The zoom is in break 2 and so is dropped.
  EXPECT_EQ(e->attribute(kZoom), nullptr);
}

// ------------------------------------------------------------------ through lmvbatch
#ifdef LMVBATCH_PATH  // lmvbatch is built with the programs, not in a core-only build

struct Light {
  double pan, tilt;
  int rgb[3];
};

std::map<int, Light> dumpLights(const std::string& out) {
  std::map<int, Light> lights;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Only lines starting with "light " are parsed; a line missing any of the seven fields is
    // skipped, which the count check in the test catches.
    if (line.rfind("light ", 0) != 0) continue;
    int index = 0;
    Light l{};
    char personality[128] = {};
    if (sscanf(line.c_str(),
               "light %d personality \"%127[^\"]\" pan %lf tilt %lf cone %*f aperture %*f colour "
               "%d %d %d",
               &index, personality, &l.pan, &l.tilt, &l.rgb[0], &l.rgb[1], &l.rgb[2]) == 7)
      lights[index] = l;
  }
  return lights;
}

TEST(GdtfImport, LightsFollowTheChannelsInLmvbatchDump) {
  Library lib;
  const std::string flags = " --fixtures " + lib.fixtures + " --extensions " + lib.extensions;
  std::vector<std::string> devices;
  for (const GdtfText& g : {spot(), cmyWash(), rgbPar(), scanner()}) {
    std::string path = lib.dir.file(std::to_string(devices.size()) + ".gdtf");
    test::writeGdtf(path, g);
    test::Outcome r = test::runBatch("import-gdtf " + path + flags);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.out.rfind("device ", 0), 0u) << r.out;
    // The device name is the word after "device " up to the next space.
    devices.push_back(r.out.substr(7, r.out.find(' ', 7) - 7));
  }
  // One light of each, patched 20 channels apart.
  std::string ttr = lib.dir.file("rig.ttr");
  std::vector<int> index;
  {
    // The theatre lives in its own scope and is destroyed once saved, before lmvbatch reads the
    // file.
    Theatre t(0, lib.fixtures, lib.extensions);
    ObjectList& list = *t.content->objectList;
    for (size_t i = 0; i < devices.size(); ++i) {
      // Index 3, the scanner, is made a mirror light; the others are moving heads.
      lmv::Light* l = i == 3 ? static_cast<lmv::Light*>(list.newMMLight()) : list.newMHLight();
      ASSERT_TRUE(l->bindPersonality(devices[i], false)) << devices[i];
      // Patches at 0, 20, 40 and 60 put each light's first channel at 1, 21, 41 and 61 in the
      // levels file.
      l->setPatch(int(20 * i));
      index.push_back(list.indexOf(l));
    }
    ASSERT_TRUE(t.save(ttr));
  }
  test::writeFile(lib.dir.file("levels.txt"),
                  // spot: pan full, tilt centre, dimmer full, colour red
                  "1 255\n2 255\n3 128\n4 0\n5 255\n6 15\n"
                  // CMY wash: cyan full, dimmer full, pan 0
                  "21 255\n24 255\n25 0\n26 255\n"
                  // RGB par: dimmer full, green only
                  "41 255\n43 255\n"
                  // scanner: pan full, tilt 0, dimmer full
                  "61 255\n62 0\n63 255\n");
  test::Outcome d = test::runBatch("dump " + ttr + " --dmx " + lib.dir.file("levels.txt") + flags);
  ASSERT_EQ(d.code, 0) << d.err;
  auto lights = dumpLights(d.out);
  ASSERT_EQ(lights.count(index[0]) + lights.count(index[1]) + lights.count(index[2]) +
                lights.count(index[3]),
            4u)
      << d.out;
  // The theatre file keeps a range's scale to six decimals: 16-bit ends land within 0.01.
  const Light& s = lights[index[0]];
  EXPECT_NEAR(s.pan, 270, 0.01);
  // Tilt coarse 128 with fine 0 is 32768/65535 of the 270-degree range above -135.
  EXPECT_NEAR(s.tilt, -135 + 270.0 * 32768 / 65535, 0.01);
  EXPECT_GT(s.rgb[0], 240);
  EXPECT_EQ(s.rgb[1], 0);
  EXPECT_EQ(s.rgb[2], 0);
  const Light& w = lights[index[1]];
  // The wash's pan at level 0 gives its low end of -270 and tilt at 255 its high end of 120; full
  // cyan removes red only.
  EXPECT_NEAR(w.pan, -270, 1e-3);
  EXPECT_NEAR(w.tilt, 120, 1e-3);
  EXPECT_EQ(w.rgb[0], 0);
  EXPECT_EQ(w.rgb[1], 255);
  EXPECT_EQ(w.rgb[2], 255);
  const Light& p = lights[index[2]];
  EXPECT_EQ(p.rgb[0], 0);
  EXPECT_EQ(p.rgb[1], 255);
  EXPECT_EQ(p.rgb[2], 0);
  // The par has no pan channel and stays at 0.
  EXPECT_EQ(p.pan, 0);
  const Light& m = lights[index[3]];
  EXPECT_NEAR(m.pan, 85, 1e-3);
  // The scanner at pan 255 and tilt 0 reaches the ends of its Mirror ranges, 85 and -50.
  EXPECT_NEAR(m.tilt, -50, 1e-3);
}

TEST(GdtfImport, LmvbatchListsModes) {
  test::TempDir dir;
  test::writeGdtf(dir.file("spot.gdtf"), spot());
  test::Outcome r = test::runBatch("import-gdtf " + dir.file("spot.gdtf") + " --list-modes");
  EXPECT_EQ(r.code, 0);
  // Each mode is listed in file order with its channel count.
  EXPECT_EQ(r.out, "Extended: 12 channels\nBasic: 3 channels\n");
}

// Each bad input: one message naming the file and the reason, its exit code, nothing written.
TEST(GdtfImport, BadInputIsRefusedAndWritesNothing) {
  GdtfText duplicate = rgbPar();
  duplicate.modes[0].second += channel("4", "Zoom", "", "Body");
  GdtfText wide = rgbPar();
  wide.modes[0].second += channel("513", "Zoom", "", "Body");
  GdtfText deep = rgbPar();
  deep.geometries = std::string(200 * 10, ' ');
  deep.geometries.clear();
  // 100 geometries, each opened inside the last, then all closed.
  for (int i = 0; i < 100; ++i) deep.geometries += "<Geometry Name=\"G" + std::to_string(i) + "\">";
  for (int i = 0; i < 100; ++i) deep.geometries += "</Geometry>";
  // 70 MiB of spaces compresses small but unpacks over the size limit.
  std::string bomb(70u << 20, ' ');
  struct Case {
    const char* what;
    std::string bytes;
    std::string args;
    int code;
    const char* message;
  } cases[] = {
      {"not a zip", "<GDTF/>", "", 1, "not a zip archive"},
      {"no description", test::zipBytes({{"thumbnail.png", "x"}}), "", 1, "no description.xml"},
      {"broken XML", test::zipBytes({{"description.xml", "<GDTF><FixtureType>"}}), "", 1,
       "does not parse"},
      {"zip bomb", test::zipBytes({{"description.xml", bomb}}), "", 1, "zip bomb"},
      {"no mode", test::zipBytes({{"description.xml", rgbPar().xml()}}), " --mode 9ch", 2,
       "no mode \"9ch\" (modes: \"4ch\")"},
      {"duplicate offsets", test::zipBytes({{"description.xml", duplicate.xml()}}), "", 1,
       "duplicate offset 4"},
      {"footprint", test::zipBytes({{"description.xml", wide.xml()}}), "", 1, "footprint over 512"},
      {"deep XML", test::zipBytes({{"description.xml", deep.xml()}}), "", 1, "nests deeper"},
      {"no file", "", "", 1, "no such file"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    std::string fixtures = dir.sub("P"), extensions = dir.sub("E");
    std::string path = dir.file("in.gdtf");
    // In the no-file case nothing is written, so the path does not exist.
    if (!c.bytes.empty()) test::writeFile(path, c.bytes);
    test::Outcome r = test::runBatch("import-gdtf " + path + c.args + " --fixtures " + fixtures +
                                     " --extensions " + extensions);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_NE(r.err.find(path), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    // Both output folders must stay empty after any refusal.
    EXPECT_TRUE(std::filesystem::is_empty(fixtures) && std::filesystem::is_empty(extensions))
        << c.what;
  }
}

#endif  // LMVBATCH_PATH

}  // namespace
}  // namespace lmv
