// MVR rigs: archives built here, imported through lmvbatch and checked in its dump; the
// orientation conversion; the round trip of the bundled demo and of a rig of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "exchange/gdtfimport.h"
#include "exchange/mvr.h"
#include "exchange/mvrrig.h"
#include "exchange/ziparchive.h"
#include "gdtfutil.h"
#include "geometry/transformation.h"
#include "model/content.h"
#include "model/group.h"
#include "model/light.h"
#include "model/mhlight.h"
#include "model/mmlight.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"

namespace lmv {
namespace {

#ifdef LMVBATCH_PATH  // lmvbatch is built with the programs, not in a core-only build
// One line of lmvbatch dump's object list.
struct Object {
  // The one-letter kind from the dump; the tests below select 'h', 'm', 't' and 'r'.
  char type;
  int handle, dmx, group;
  double pos[3], orient[3], size[3];
};

// A line is kept only when sscanf converts all 15 fields, so light lines and other text are passed
// over. The channel count and index are read and then dropped.
std::vector<Object> dumpObjects(const std::string& out) {
  std::vector<Object> objects;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    Object o{};
    int index, channels;
    if (sscanf(line.c_str(),
               "object %d %c handle %d dmx %d %d pos %lf %lf %lf orient %lf %lf %lf size %lf %lf "
               "%lf group %d",
               &index, &o.type, &o.handle, &o.dmx, &channels, &o.pos[0], &o.pos[1], &o.pos[2],
               &o.orient[0], &o.orient[1], &o.orient[2], &o.size[0], &o.size[1], &o.size[2],
               &o.group) == 15)
      objects.push_back(o);
  }
  return objects;
}

// Collects the text between the first two quotes of each line that starts with "light ", in output
// order. Empty quotes give an empty name, which the import test counts.
std::vector<std::string> personalities(const std::string& out) {
  std::vector<std::string> names;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("light ", 0) == 0) {
      size_t a = line.find('"'), b = line.find('"', a + 1);
      names.push_back(line.substr(a + 1, b - a - 1));
    }
  return names;
}

#endif
// The world direction of each local axis, for comparing orientations however they are written.
::testing::AssertionResult sameTurn(const double a[3], const double b[3], double tolerance) {
  // Both transformations use the same axis mapping, so only the angles differ. Each unit vector is
  // turned by both, and the angle between the two images must stay within tolerance. Triples that
  // describe one rotation in different numbers therefore pass.
  Transformation ta(kAxisX, kAxisZ, kAxisY), tb(kAxisX, kAxisZ, kAxisY);
  ta.set({}, Vec3{a[0], a[1], a[2]});
  tb.set({}, Vec3{b[0], b[1], b[2]});
  for (const Vec3& e : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
    Vec3 u = ta.apply(e), v = tb.apply(e);
    // The dot product is clamped because rounding can push it just past ±1. acos would then give
    // NaN, and NaN > tolerance is false, so the check would pass silently.
    double d = std::acos(std::clamp(u.x * v.x + u.y * v.y + u.z * v.z, -1.0, 1.0)) * 180 / M_PI;
    if (d > tolerance)
      return ::testing::AssertionFailure()
             << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") vs (" << b[0] << ", " << b[1]
             << ", " << b[2] << "): " << d << " degrees apart";
  }
  return ::testing::AssertionSuccess();
}

// Each triple goes to an MVR matrix and back. The result is compared by axes, not by numbers,
// since angles can come back in a different but equivalent form.
TEST(MvrRig, RotationsConvertBothWays) {
  const double cases[][3] = {{0, 0, 0},    {0, 90, 0},    {0, -90, 0}, {30, 0, 0},     {0, 0, 45},
                             {10, 20, 30}, {0, 180, -30}, {0, 0, 180}, {-60, 135, 89}, {0, 45, 90}};
  for (const auto& a : cases) {
    double r[3][3], back[3];
    anglesToMvrRotation(a, r);
    mvrRotationToAngles(r, back);
    EXPECT_TRUE(sameTurn(a, back, 1e-5));
  }
  // A quarter turn about MVR's Z (up) is a turn about our y that swings +x to -z (upstage).
  double r[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, angles[3];
  mvrRotationToAngles(r, angles);
  const double expected[3] = {0, -90, 0};
  EXPECT_TRUE(sameTurn(angles, expected, 1e-9));
}

// The first three brace triples are columns of r; the first triple's second value lands in
// r[1][0], and the fourth triple is the offset o. A NaN, an infinity or a missing triple makes
// parsing fail.
TEST(MvrRig, MatricesAndAddresses) {
  MvrMatrix m;
  EXPECT_TRUE(parseMvrMatrix("{0,1,0}{-1,0,0}{0,0,1}{1000,2000,3000}", m));
  EXPECT_EQ(m.r[1][0], 1);  // u is the first column
  EXPECT_EQ(m.o[2], 3000);
  EXPECT_FALSE(parseMvrMatrix("{nan,1,0}{-1,0,0}{0,0,1}{1,2,3}", m));
  EXPECT_FALSE(parseMvrMatrix("{1,0,0}{0,1,0}{0,0,1}{inf,2,3}", m));
  EXPECT_FALSE(parseMvrMatrix("{1,0,0}{0,1,0}{0,0,1}", m));
  long long c = 0;
  EXPECT_TRUE(parseMvrAddress("45", c));
  // A plain number is a 1-based channel stored 0-based: "45" gives 44.
  EXPECT_EQ(c, 44);
  EXPECT_TRUE(parseMvrAddress("2.17", c));
  // For "universe.channel", 2.17 gives (2-1)*512 + (17-1) = 528.
  EXPECT_EQ(c, 512 + 16);
  // Rejected: empty, non-numeric, zero, channel 0, channel 513 past a 512-channel universe,
  // negative, and trailing text.
  for (const char* bad : {"", "x", "0", "1.0", "1.513", "-4", "2.5x"})
    EXPECT_FALSE(parseMvrAddress(bad, c)) << bad;
}

#ifdef LMVBATCH_PATH
// A box of the given size in metres, centred, as glTF.
std::string gltfBox(double x, double y, double z) {
  // The box is only an accessor with min and max and no buffers. gltfBox(2, 0.3, 0.3) gives min
  // [-1,-0.15,-0.15] and max [1,0.15,0.15], which the import test expects as a 200 by 30 truss.
  char s[256];
  snprintf(s, sizeof s,
           "{\"asset\":{\"version\":\"2.0\"},\"accessors\":[{\"type\":\"VEC3\",\"count\":8,"
           "\"min\":[%g,%g,%g],\"max\":[%g,%g,%g]}]}",
           -x / 2, -y / 2, -z / 2, x / 2, y / 2, z / 2);
  return s;
}

// Three identity columns with no offset triple; callers append the position.
const char* kIdentityUp = "{1,0,0}{0,1,0}{0,0,1}";

// The uuid's last digit is the name length mod 10, so names of equal length share a uuid. The mode
// is always Basic.
std::string fixtureXml(const std::string& name, const std::string& matrix, const std::string& spec,
                       const std::string& addresses, const std::string& id) {
  return "<Fixture uuid=\"6A0F8C3E-1B2D-4E5F-8A9B-0C1D2E3F4A5" + std::to_string(name.size() % 10) +
         "\" name=\"" + name + "\"><Matrix>" + matrix + "</Matrix><GDTFSpec>" + spec +
         "</GDTFSpec><GDTFMode>Basic</GDTFMode><Addresses>" + addresses +
         "</Addresses><FixtureID>" + id + "</FixtureID></Fixture>\n";
}

// break defaults to 0; Split's second address uses break 1.
std::string address(const std::string& a, int brk = 0) {
  return "<Address break=\"" + std::to_string(brk) + "\">" + a + "</Address>";
}

// Each Rig copies the bundled data into a fresh temporary folder. flags points lmvbatch's fixture
// and extension folders at that copy.
struct Rig {
  test::TempDir dir{"mvr"};
  // flags begins with a space so it can be appended straight after other arguments.
  std::string fixtures, extensions, flags;
  Rig() {
    test::copyBundledData(dir.path());
    fixtures = dir.folder() + "Personalities/";
    extensions = dir.folder() + "Extensions/";
    flags = " --fixtures " + fixtures + " --extensions " + extensions;
  }
};

// One "Basic" mode: Pan with a physical range of -270 to 270 at offset 1, then Tilt and Dimmer
// with the default function. It returns zip bytes, so the same archive can be embedded in an MVR
// or written out as a .gdtf.
std::string spotGdtf() {
  test::GdtfText g;
  g.modes.push_back(
      {"Basic",
       test::channel(
           "1", "Pan",
           "<ChannelFunction Attribute=\"Pan\" PhysicalFrom=\"-270\" PhysicalTo=\"270\"/>") +
           test::channel("2", "Tilt") + test::channel("3", "Dimmer")});
  return test::zipBytes({{"description.xml", g.xml()}});
}

// Fixtures nested in a raised layer, a turned group and under a truss, both address forms, a
// missing GDTF, a multi-break fixture, a video screen, a broken matrix, a patch beyond the
// buffer and a FixtureID that is no number.
TEST(MvrRig, ImportPlacesNestedObjectsAndSaysWhatItSkipped) {
  // The layer lifts by 1000 mm along MVR Z (up), and the group turns a quarter and adds 3000 mm
  // more. The truss sits at the group's origin, with Under 500 mm along its X and 300 mm below.
  Rig rig;
  const std::string truss =
      "<Truss uuid=\"1B2C3D4E-5F60-4718-92A3-B4C5D6E7F809\" name=\"Pipe\"><Matrix>" +
      std::string(kIdentityUp) +
      "{0,0,0}</Matrix><Geometries><Geometry3D "
      "fileName=\"truss.gltf\"/></Geometries><ChildList>\n" +
      fixtureXml("Under", std::string(kIdentityUp) + "{500,0,-300}", "Acme@Spot.gdtf",
                 address("2.17"), "7") +
      "</ChildList></Truss>\n";
  const std::string scene =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeneralSceneDescription verMajor=\"1\" "
      "verMinor=\"6\" "
      "provider=\"Test\" providerVersion=\"1\"><Scene><Layers><Layer "
      "uuid=\"2C3D4E5F-6071-4829-A3B4-C5D6E7F8091A\" "
      "name=\"Rig\"><Matrix>" +
      std::string(kIdentityUp) +
      "{0,0,1000}</Matrix><ChildList>\n"
      "<GroupObject uuid=\"3D4E5F60-7182-4930-B4C5-D6E7F8091A2B\" "
      "name=\"Turned\"><Matrix>{0,1,0}{-1,0,0}{0,0,1}{1000,2000,3000}</Matrix><ChildList>\n" +
      truss + "</ChildList></GroupObject>\n" +
      fixtureXml("Front", std::string(kIdentityUp) + "{-2000,-4000,5000}", "Acme@Spot.gdtf",
                 address("45"), "8") +
      fixtureXml("Lost", std::string(kIdentityUp) + "{0,0,5000}", "Gone@Type.gdtf", address("100"),
                 "9") +
      fixtureXml("Split", std::string(kIdentityUp) + "{1000,0,5000}", "Acme@Spot.gdtf",
                 address("200") + address("1.1", 1), "x1") +
      fixtureXml("Far", std::string(kIdentityUp) + "{2000,0,5000}", "Acme@Spot.gdtf",
                 address("9.1"), "11") +
      fixtureXml("Broken", "{nan,0,0}{0,1,0}{0,0,1}{0,0,0}", "Acme@Spot.gdtf", address("300"),
                 "12") +
      "<VideoScreen uuid=\"4E5F6071-8293-4A41-C5D6-E7F8091A2B3C\" name=\"LED\"/>\n"
      "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>\n";
  const std::string mvr = rig.dir.file("rig.mvr");
  test::writeFile(mvr, test::zipBytes({{"GeneralSceneDescription.xml", scene},
                                       {"Acme@Spot.gdtf", spotGdtf()},
                                       {"truss.gltf", gltfBox(2, 0.3, 0.3)}}));
  const std::string ttr = rig.dir.file("rig.ttr");
  test::Outcome r = test::runBatch("import-mvr " + mvr + " " + ttr + rig.flags);
  ASSERT_EQ(r.code, 0) << r.err;
  // Five lights are Under, Front, Lost, Split and Far. Broken is the one skipped Fixture, along
  // with the screen and Split's break-1 address.
  EXPECT_NE(r.out.find("imported 5 lights, 1 trusses, 0 risers, 1 groups\n"), std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("skipped: 1 Fixture, 1 VideoScreen, 1 second address of a multi-break Fixture\n"),
      std::string::npos)
      << r.out;
  for (const char* message :
       {"GDTF \"Gone@Type.gdtf\" is not in the archive", "Fixture \"Broken\": its matrix",
        "Fixture \"Far\": address 9.1 lies beyond line H",
        "Fixture \"Split\": FixtureID \"x1\" cannot be a handle here"})
    EXPECT_NE(r.err.find(message), std::string::npos) << message << "\n" << r.err;

  test::Outcome d = test::runBatch("dump " + ttr + rig.flags);
  ASSERT_EQ(d.code, 0) << d.err;
  std::vector<Object> objects = dumpObjects(d.out);
  // Lights go into byHandle by handle. trussObject points into objects, which is not changed
  // afterwards.
  std::map<int, Object> byHandle;
  const Object* trussObject = nullptr;
  for (const Object& o : objects) {
    if (o.type == 'h') byHandle[o.handle] = o;
    if (o.type == 't') trussObject = &o;
  }
  ASSERT_TRUE(trussObject);
  ASSERT_EQ(byHandle.size(), 5u) << d.out;
  // Positions are in centimetres with y up. The truss height is (1000 + 3000) mm = 400 cm. Under's
  // 500 mm X offset is turned to MVR +Y, which is our -z, giving -50.
  const Object& under = byHandle[7];
  // Under the truss: the group's quarter turn swings the local +X offset to MVR +Y, which is
  // upstage (our -z); 30 cm below the truss.
  EXPECT_NEAR(under.pos[0] - trussObject->pos[0], 0, 0.5);
  EXPECT_NEAR(under.pos[1] - trussObject->pos[1], -30, 0.5);
  EXPECT_NEAR(under.pos[2] - trussObject->pos[2], -50, 0.5);
  EXPECT_NEAR(trussObject->pos[1], 400, 0.5);  // the layer's metre and the group's three
  EXPECT_NEAR(trussObject->size[0], 200, 0.5);
  EXPECT_NEAR(trussObject->size[1], 30, 0.5);
  const double quarter[3] = {0, -90, 0};
  EXPECT_TRUE(sameTurn(trussObject->orient, quarter, 0.01));
  EXPECT_TRUE(sameTurn(under.orient, quarter, 0.01));
  EXPECT_EQ(under.dmx, 512 + 16);
  // The front fixture: 2 m left of and 4 m downstage of the MVR origin, relative to the truss.
  const Object& front = byHandle[8];
  // Front sits at MVR (-2000,-4000) and the truss at the group offset (1000,2000). In x, -2000 -
  // 1000 = -3000 mm = -300. In MVR Y, -4000 - 2000 = -6000 mm, which is +600 in our z. Its height
  // is 1000 + 5000 mm = 600.
  EXPECT_NEAR(front.pos[0] - trussObject->pos[0], -300, 0.5);
  EXPECT_NEAR(front.pos[2] - trussObject->pos[2], 400 + 200, 0.5);
  EXPECT_NEAR(front.pos[1], 600, 0.5);
  EXPECT_EQ(front.dmx, 44);
  // Address "100" becomes 99.
  EXPECT_EQ(byHandle[9].dmx, 99);     // built-in personality, still patched
  EXPECT_EQ(byHandle[10].dmx, 199);   // "x1" took the next free handle; first address only
  // 9.1 would be (9-1)*512 = 4096, and -1 marks the light as unpatched.
  EXPECT_EQ(byHandle[11].dmx, -1);    // beyond the buffer: unpatched
  EXPECT_EQ(byHandle.count(12), 0u);  // the broken matrix
  // Front and the truss lie at negative MVR coordinates, yet every imported object must land at
  // non-negative x and z.
  for (const Object& o : objects) {
    EXPECT_GE(o.pos[0], 0);  // everything inside the box
    EXPECT_GE(o.pos[2], 0);
  }
  std::vector<std::string> names = personalities(d.out);
  // Under, Front, Split and Far use the embedded Acme GDTF; Lost, whose GDTF is absent, has the
  // empty name.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Acme_Spot_Basic"), 4);
  EXPECT_EQ(std::count(names.begin(), names.end(), ""), 1);
}

// Each broken archive must exit with 1, name the file in its message and leave no .ttr behind.
TEST(MvrRig, BadArchivesWriteNothing) {
  Rig rig;
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not a zip", "<GeneralSceneDescription/>", "not a zip archive"},
      {"no scene", test::zipBytes({{"a.gdtf", "x"}}), "no GeneralSceneDescription.xml"},
      {"broken XML",
       test::zipBytes({{"GeneralSceneDescription.xml", "<GeneralSceneDescription><Scene>"}}),
       "does not parse"},
      {"no Scene", test::zipBytes({{"GeneralSceneDescription.xml", "<Other/>"}}),
       "has no GeneralSceneDescription/Scene"},
  };
  for (const Case& c : cases) {
    // The same paths are reused in every case. That still works because a failed import must not
    // create ttr.
    std::string mvr = rig.dir.file("bad.mvr"), ttr = rig.dir.file("bad.ttr");
    test::writeFile(mvr, c.bytes);
    test::Outcome r = test::runBatch("import-mvr " + mvr + " " + ttr + rig.flags);
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_NE(r.err.find(mvr + ": "), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(ttr)) << c.what;
  }
  // A bad option exits with 2, distinct from the 1 of a bad archive.
  EXPECT_EQ(test::runBatch("import-mvr a.mvr b.ttr --unit yards").code, 2);
}

// Export then import: the same lights (kind, personality, patch, handle), positions within half
// a unit, orientations within 0.01 degrees, the same trusses and risers.
void expectRoundTrip(const Rig& rig, const std::string& ttr) {
  // out.mvr stays in the rig folder, and the last test opens it after this returns.
  const std::string mvr = rig.dir.file("out.mvr"), back = rig.dir.file("back.ttr");
  test::Outcome e = test::runBatch("export-mvr " + ttr + " " + mvr + rig.flags);
  ASSERT_EQ(e.code, 0) << e.err;
  test::Outcome i = test::runBatch("import-mvr " + mvr + " " + back + rig.flags);
  ASSERT_EQ(i.code, 0) << i.err;
  // An empty stderr is required, so any skipped object or warning from the import fails the round
  // trip.
  EXPECT_EQ(i.err, "");
  test::Outcome a = test::runBatch("dump " + ttr + rig.flags),
                b = test::runBatch("dump " + back + rig.flags);
  std::vector<Object> before = dumpObjects(a.out), after = dumpObjects(b.out);
  // Objects of one kind in a fixed order (groups may list their members elsewhere): lights by
  // handle, the others by position.
  auto real = [](std::vector<Object> v, char type) {
    std::vector<Object> out;
    for (const Object& o : v)
      if (o.type == type) out.push_back(o);
    std::sort(out.begin(), out.end(), [](const Object& a, const Object& b) {
      if (a.handle != b.handle) return a.handle < b.handle;
      return std::lexicographical_compare(a.pos, a.pos + 3, b.pos, b.pos + 3);
    });
    return out;
  };
  // Groups are not matched; only these four kinds are compared one by one.
  for (char type : {'h', 'm', 't', 'r'}) {
    std::vector<Object> x = real(before, type), y = real(after, type);
    ASSERT_EQ(x.size(), y.size()) << type;
    for (size_t k = 0; k < x.size(); ++k) {
      SCOPED_TRACE(std::string(1, type) + " " + std::to_string(k));
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(x[k].pos[c], y[k].pos[c], 0.5);
      EXPECT_TRUE(sameTurn(x[k].orient, y[k].orient, 0.01));
      // Trusses and risers compare sizes; lights compare handle and patch instead.
      if (type == 't' || type == 'r')
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(x[k].size[c], y[k].size[c], 0.5);
      else {
        EXPECT_EQ(x[k].handle, y[k].handle);
        EXPECT_EQ(x[k].dmx, y[k].dmx);
      }
    }
  }
  // Personality names are compared as sorted lists, so their order in the dump does not matter.
  std::vector<std::string> x = personalities(a.out), y = personalities(b.out);
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  EXPECT_EQ(x, y);
}

TEST(MvrRig, RoundTripOfTheDemoTheatre) {
  Rig rig;
  expectRoundTrip(rig, rig.dir.folder() + "Theatres/default.ttr");
}

TEST(MvrRig, RoundTripOfEveryKindCarriesImportedGdtfUnchanged) {
  Rig rig;
  // The file is named like a GDTF referenced from an MVR, and import-gdtf with --mode Basic turns
  // it into the personality Acme_Spot_Basic that the spot binds.
  const std::string gdtf = rig.dir.file("Acme@Spot.gdtf");
  const std::string original = spotGdtf();  // zip times vary: the very bytes written
  test::writeFile(gdtf, original);
  ASSERT_EQ(test::runBatch("import-gdtf " + gdtf + " --mode Basic" + rig.flags).code, 0);
  const std::string ttr = rig.dir.file("every.ttr");
  {
    Theatre t(0, rig.fixtures, rig.extensions);
    ObjectList& list = *t.content->objectList;
    Truss* truss = list.newTruss();
    truss->setAutoButt(0);
    truss->setSize(600, 30, 30);
    // The truss and the spot are turned and the spot's angles are uneven, so the round trip's
    // orientation check has real rotations to compare.
    truss->setWorldOrientation(Vec3{0, 30, 0});
    truss->setWorldPosition(Vec3{500, 450, 300});
    Riser* riser = list.newRiser();
    riser->setAutoButt(0);
    riser->setSize(300, 60, 200);
    riser->setWorldPosition(Vec3{400, 30, 600});
    MHLight* spot = list.newMHLight();
    spot->setAutoButt(0);
    ASSERT_TRUE(spot->bindPersonality("Acme_Spot_Basic", false));
    spot->setPatch(600);
    spot->fixtureHandle = 31;
    spot->setWorldOrientation(Vec3{10, -40, 25});
    spot->setWorldPosition(Vec3{450, 420, 300});
    // The mirror light gets a personality and handle but no setPatch, so its patch round-trips as
    // whatever it starts with.
    Light* mirror = list.newMMLight();
    mirror->setAutoButt(0);
    ASSERT_TRUE(mirror->bindPersonality("Glint150", false));
    mirror->fixtureHandle = 32;
    mirror->setWorldPosition(Vec3{700, 200, 500});
    MHLight* plain = list.newMHLight();
    plain->setAutoButt(0);
    plain->bindPersonality("", true);
    plain->fixtureHandle = 33;
    plain->setPatch(700);
    plain->setWorldPosition(Vec3{800, 380, 200});
    // The outer group holds another group and the truss, so nested groups are exported; the
    // comparison checks only their member objects.
    Group* inner = list.newGroup();
    inner->addMember(spot);
    Group* outer = list.newGroup();
    outer->addMember(inner);
    outer->addMember(truss);
    ASSERT_TRUE(t.save(ttr));
  }
  expectRoundTrip(rig, ttr);
  // The imported type travels as it came.
  std::string error;
  // The exported archive carries the GDTF under the personality's name, not under the imported
  // file's name.
  auto archive = ZipArchive::openFile(rig.dir.file("out.mvr"), error);
  ASSERT_TRUE(archive) << error;
  std::string carried;
  ASSERT_TRUE(archive->read(archive->find("Acme_Spot_Basic.gdtf"), carried, error)) << error;
  // The carried bytes must equal the zip written at the start, byte for byte.
  EXPECT_TRUE(carried == original);
}

#endif  // LMVBATCH_PATH

}  // namespace
}  // namespace lmv
