// Lights: their defaults and templates, beam directions and aiming, personalities, patching
// and their sections in the theatre file.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "geometry/beamaxis.h"
#include "geometry/transformation.h"
#include "lightutil.h"
#include "model/color.h"
#include "model/content.h"
#include "model/editsession.h"

using namespace lmv;
using test::LightRig;

namespace {

// The size of each of the two nonzero parts of a unit vector halfway between two axes, about
// 0.7071, as a 45 degree tilt produces.
const double kHalf = std::sqrt(0.5);

TEST(Light, DefaultLightsAndNewLightsFromThem) {
  LightRig rig;
  ObjectList& list = rig.list();
  struct Case {
    Light* light;
    char letter;
    Vec3 position;
  };
  // The two templates differ only in letter and x position (3 for heads, 12 for mirrors); both are
  // 15 by 5 in x and z and use the 16-channel built-in layout, pan at offset 4 and intensity at 3.
  for (const Case& c : {Case{list.defaultMHLight.get(), 'h', {3, 150, 250}},
                        Case{list.defaultMMLight.get(), 'm', {12, 150, 250}}}) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(c.light->typeLetter, c.letter);
    EXPECT_TRUE(test::nearVec(c.position, c.light->worldPosition()));
    EXPECT_TRUE(test::nearVec({0, 90, 20}, c.light->worldOrientation()));
    EXPECT_EQ(c.light->getSize().x, 15);
    EXPECT_EQ(c.light->getSize().z, 5);
    // Templates hold dmxBase -2, and position's offset of -1 goes with it never being driven, as
    // the patched lights below confirm with dmxEnabled 0.
    EXPECT_EQ(c.light->dmxBase, -2);
    EXPECT_EQ(c.light->channelCount, 16);
    EXPECT_EQ(c.light->pan->dmxOffset(), 4);
    EXPECT_EQ(c.light->beam->colour->intensity->dmxOffset(), 3);
    EXPECT_EQ(c.light->posn->v[0]->dmxOffset(), -1);
  }
  // New lights look for free channels, since their templates are patched without address.
  MHLight* a = list.newMHLight();
  MMLight* b = list.newMMLight();
  // The head takes channels 0 to 15 and the mirror starts just past them at 16; with pan at offset
  // 4 and tilt at offset 5, the head's pan reads channel 4 and the mirror's tilt 16 + 5 = 21.
  EXPECT_EQ(a->dmxBase, 0);
  EXPECT_EQ(b->dmxBase, 16);
  EXPECT_EQ(a->pan->dmxEnabled, 1);
  EXPECT_EQ(a->pan->positionSpec()->channels[0], 4);
  EXPECT_EQ(b->tilt->positionSpec()->channels[0], 21);
  EXPECT_EQ(b->posn->v[0]->dmxEnabled, 0);
  EXPECT_TRUE(test::nearVec({12, 150, 250}, b->worldPosition()));
  EXPECT_TRUE(test::nearVec({0, 90, 20}, b->worldOrientation()));
  // The default decoding: one channel, raw 128 is 0 degrees.
  rig.theatre->dmxBuffer.set(4, 192);
  rig.theatre->dmxBuffer.set(21, 255);
  rig.theatre->valueList.update();
  // Worked through: pan 192 is 64 steps above 128, and 64 × 1.40625 = 90 degrees; mirror tilt 255
  // is 127 steps above, and 127 × 0.625 = 79.375, 0.625 being the built-in mirror tilt scale
  // checked in the binding test.
  EXPECT_DOUBLE_EQ(a->getPan(), 90);
  EXPECT_DOUBLE_EQ(b->getTilt(), 79.375);
}

TEST(Light, BeamDirections) {
  LightRig rig(1, false);
  struct Case {
    bool mirror;
    double pan, tilt;
    Vec3 expected;
  };
  // Pan 0, tilt 0 points straight down, tilt swings towards -x and pan turns that about the
  // vertical: for the head at pan 30, tilt 60, x = -sin 60·cos 30 = -0.75, y = -cos 60 = -0.5, z =
  // -sin 60·sin 30 ≈ -0.433. A mirror's pan moves the beam even at tilt 0, pan 90 sending it level
  // along +z.
  const Case cases[] = {
      {false, 0, 0, {0, -1, 0}},
      {false, 0, 90, {-1, 0, 0}},
      {false, 0, 45, {-kHalf, -kHalf, 0}},
      {false, 90, 45, {0, -kHalf, -kHalf}},
      {false, 30, 60, {-0.75, -0.5, -0.4330127018922193}},
      {true, 0, 0, {0, -1, 0}},
      {true, 90, 0, {0, 0, 1}},
      {true, 0, 45, {-kHalf, -kHalf, 0}},
      {true, 30, 30, {-0.5, -0.75, 0.4330127018922193}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.mirror ? "mirror" : "head") << " pan " << c.pan << " tilt " << c.tilt);
    Light* light = c.mirror
                       ? static_cast<Light*>(rig.place<MMLight>({500, 150, 250}, c.pan, c.tilt))
                       : rig.place<MHLight>({500, 150, 250}, c.pan, c.tilt);
    EXPECT_TRUE(test::nearVec(c.expected, light->beamDirection(), 1e-9));
    // The rays of the built beam are centred on that direction (the star is symmetric).
    light->project();
    const Beam& b = *light->beam;
    ASSERT_TRUE(b.hasRays());
    Vec3 mean;
    // Each ray end is weighted by 1/rayCount, so mean is their centroid, and the direction from
    // the beam origin to it is the beam's axis.
    for (int i = 0; i < b.rayCount(); ++i) mean = mean + b.rayEnd(i) * (1.0 / b.rayCount());
    Vec3 axis = mean - b.origin;
    normalize(axis);
    EXPECT_TRUE(test::nearVec(c.expected, axis, 1e-9));
  }
}

TEST(Light, AimingAtPoints) {
  LightRig rig(1, false);
  MHLight* head = rig.place<MHLight>({500, 150, 250});
  struct Case {
    Vec3 target;
    double pan, tilt;
  };
  // A target straight below gives pan 0 and tilt 0; one straight above is reached at pan 0 with
  // tilt -180.
  for (const Case& c : {Case{{500, 0, 250}, 0, 0}, Case{{500, 200, 250}, 0, -180}}) {
    SCOPED_TRACE(c.target.y);
    PanTilt a = head->aimAt(c.target);
    EXPECT_NEAR(a.pan, c.pan, 1e-9);
    EXPECT_NEAR(a.tilt, c.tilt, 1e-9);
  }
  MMLight* mirror = rig.place<MMLight>({500, 150, 250}, 40, 20);
  // The mirror centre lies a quarter of the body length along the body: 15 / 4 = 3.
  PanTilt below = mirror->aimAt({503, 0, 250});
  EXPECT_NEAR(below.pan, 0, 1e-9);
  EXPECT_NEAR(below.tilt, 0, 1e-9);

  // Failure values.
  EXPECT_EQ(head->aimAt({500, 150, 250}).pan, 8888);
  EXPECT_EQ(mirror->aimAt({503, 150, 250}).tilt, -999);
  EXPECT_EQ(mirror->aimAt({900, 150, 250}).pan, -999);

  // Whatever the orientation, the angles found point the beam at the target.
  const Vec3 targets[] = {{100, 0, 400}, {900, 20, 10}, {450, 0, 260}, {10, 190, 490}};
  // For each orientation the angles found are set and the resulting beam direction is compared
  // with the unit vector to the target; the mirror is projected first so that its beam origin
  // exists.
  for (const Vec3& orientation : {Vec3{0, 0, 0}, Vec3{0, 90, 20}, Vec3{30, -40, 10}}) {
    head->setWorldOrientation(orientation);
    mirror->setWorldOrientation(orientation);
    for (const Vec3& t : targets) {
      SCOPED_TRACE(testing::Message()
                   << "orientation " << orientation.x << "," << orientation.y << ","
                   << orientation.z << " target " << t.x << "," << t.y << "," << t.z);
      PanTilt a = head->aimAt(t);
      head->setPan(a.pan);
      head->setTilt(a.tilt);
      Vec3 want = t - head->worldPosition();
      normalize(want);
      EXPECT_TRUE(test::nearVec(want, head->beamDirection(), 1e-6));

      PanTilt m = mirror->aimAt(t);
      mirror->setPan(m.pan);
      mirror->setTilt(m.tilt);
      mirror->project();
      // The beam's axis runs from its origin through the mirror centre.
      const Beam& b = *mirror->beam;
      Vec3 centre = mirror->worldPosition();
      Transformation frame;
      setMirrorFrame(frame, mirror->worldOrientation());
      // The mirror centre lies 3 along the mirror frame's x axis from the light's position; the
      // beam must leave it towards the target and continue the line from the beam origin through
      // it.
      centre = centre + 3.0 * frame.apply({1, 0, 0});
      Vec3 toTarget = t - centre;
      normalize(toTarget);
      EXPECT_TRUE(test::nearVec(toTarget, mirror->beamDirection(), 1e-6));
      Vec3 fromOrigin = centre - b.origin;
      normalize(fromOrigin);
      EXPECT_TRUE(test::nearVec(toTarget, fromOrigin, 1e-6));
    }
  }
}

TEST(Light, QuadraticAndHalfAngles) {
  struct Q {
    double a, b, c;
    bool real;
    double r1, r2;
  };
  // With a = 0 the equation is linear and both roots are its single root (2x + 4 = 0 gives -2); a
  // = b = 0 still reports real roots of 0; x² + 1 has none; x² − 3x + 2 gives r1 = 2 and r2 = 1;
  // −x² + 2x − 1 gives the double root 1.
  for (const Q& q : {Q{0, 0, 5, true, 0, 0}, Q{0, 2, 4, true, -2, -2}, Q{1, 0, 1, false, 0, 0},
                     Q{1, -3, 2, true, 2, 1}, Q{-1, 2, -1, true, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << q.a << " " << q.b << " " << q.c);
    double r1 = 99, r2 = 99;
    ASSERT_EQ(solveQuadratic(q.a, q.b, q.c, r1, r2), q.real);
    if (!q.real) continue;
    EXPECT_DOUBLE_EQ(r1, q.r1);
    EXPECT_DOUBLE_EQ(r2, q.r2);
  }
  struct H {
    double x, degrees;
  };
  // halfAngleToDegrees(x) is 2·atan(x) in degrees: 1 gives 2·45 = 90, √3 gives 2·60 = 120, a very
  // large x comes to 180, and a negative x gives the negative angle.
  for (const H& h : {H{0, 0}, H{1, 90}, H{-1, -90}, H{std::sqrt(3.0), 120},
                     H{-std::sqrt(3.0), -120}, H{1e9, 180}, H{0.5, 2 * radToDeg(std::atan(0.5))}}) {
    SCOPED_TRACE(h.x);
    EXPECT_NEAR(halfAngleToDegrees(h.x), h.degrees, 1e-9);
  }
}

TEST(Light, BindingPersonalities) {
  LightRig rig;
  MMLight* mirror = rig.list().newMMLight();
  // An empty name takes the built-in mirror and stays empty.
  ASSERT_TRUE(mirror->bindPersonality("Glint150", false));
  // Glint150 drives 8 channels and its tilt spans 110 degrees over 255 steps; the empty name goes
  // back to the built-in mirror's 16 channels and a tilt scale of 0.625 a step.
  EXPECT_EQ(mirror->channelCount, 8);
  EXPECT_NEAR(mirror->tilt->positionSpec()->ranges.at(0).scale, 110.0 / 255, 1e-12);
  ASSERT_TRUE(mirror->bindPersonality("", false));
  EXPECT_EQ(mirror->personality, "");
  EXPECT_EQ(mirror->channelCount, 16);
  EXPECT_DOUBLE_EQ(mirror->tilt->positionSpec()->ranges.at(0).scale, 0.625);
  // With the built-in personality the saved theatre holds no personality entry at all.
  EXPECT_EQ(test::saveTheatre(*rig.theatre).find("personality"), std::string::npos);

  // The filters follow the leading colour wheels of the personality, the gobos its wheels.
  MHLight* head = rig.list().newMHLight();
  struct Case {
    const char* name;
    int filters, gobos, channels;
  };
  // Binding one personality after another replaces the filter, gobo and channel counts rather than
  // adding to them, so the counts can fall as well as rise.
  for (const Case& c : {Case{"Orbit575", 2, 2, 18}, Case{"Orbit250", 1, 2, 14},
                        Case{"Bare6", 0, 1, 6}, Case{"Zenith1200", 1, 2, 20}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(head->bindPersonality(c.name, false));
    EXPECT_EQ(head->personality, c.name);
    EXPECT_EQ(int(head->beam->colour->filters.size()), c.filters);
    EXPECT_EQ(head->beam->goboCount(), c.gobos);
    EXPECT_EQ(head->channelCount, c.channels);
  }
  // Bare6 has no iris: the aperture is a copy of the template's.
  ASSERT_TRUE(head->bindPersonality("Bare6", true));
  // The aperture spec keeps the head template's channel, since Bare6 gives it none of its own.
  EXPECT_EQ(head->beam->aperture->positionSpec()->channels[0],
            rig.list().defaultMHLight->beam->aperture->positionSpec()->channels[0]);

  // An unknown name changes nothing but is recorded; undo gives the name back.
  Undo& undo = *rig.theatre->undo;
  // A failed bind leaves the personality as it was yet still adds one undo action; the later
  // successful bind has its own step, so one undo and one redo move between Bare6 and Orbit250.
  undo.beginStep();
  const int actions = undo.actionCount();
  EXPECT_FALSE(head->bindPersonality("NoSuchFixture", false));
  EXPECT_EQ(head->personality, "Bare6");
  EXPECT_EQ(undo.actionCount(), actions + 1);
  undo.beginStep();
  ASSERT_TRUE(head->bindPersonality("Orbit250", false));
  undo.undoStep();
  EXPECT_EQ(head->personality, "Bare6");
  undo.redoStep();
  EXPECT_EQ(head->personality, "Orbit250");
}

TEST(Light, Patching) {
  LightRig rig;
  MHLight* light = rig.list().newMHLight();
  light->disablePatch();
  ASSERT_EQ(light->personality, "");
  light->setPatch(100);
  Beam& b = *light->beam;
  struct Channel {
    const char* what;
    Value* value;
    int channel;
  };
  // With the built-in 16-channel layout at base 100 the offsets are aperture 0, filter 1,
  // intensity 3, pan 4, tilt 5, cone 6, gobo 10, gobo orientation 12, red 13 and blue 15.
  const Channel channels[] = {
      {"pan", light->pan, 104},
      {"tilt", light->tilt, 105},
      {"cone", b.coneAngle, 106},
      {"aperture", b.aperture, 100},
      {"red", b.colour->rgbo[0], 113},
      {"blue", b.colour->rgbo[2], 115},
      {"intensity", b.colour->intensity, 103},
      {"filter 1", b.colour->filters[0], 101},
      {"gobo 1", b.gobos[0]->index, 110},
      {"gobo 1 orientation", b.gobos[0]->orientation, 112},
  };
  for (const Channel& c : channels) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.value->dmxEnabled, 1);
    EXPECT_EQ(c.value->positionSpec()->channels[0], c.channel);
  }
  // Position, size and orientation get no DMX, whatever the base.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(light->posn->v[i]->dmxEnabled, 0);
    EXPECT_EQ(light->size->v[i]->dmxEnabled, 0);
    EXPECT_EQ(light->orient->v[i]->dmxEnabled, 0);
  }

  // With a personality only what it drives follows DMX, from its own channels.
  ASSERT_TRUE(light->bindPersonality("Orbit250", false));
  // Orbit250 brings its own layout: at base 200 pan is channel 200 and the iris 206, colour mixing
  // is not driven, and intensity stays enabled and reads 255 before any update.
  light->setPatch(200);
  EXPECT_EQ(light->pan->positionSpec()->channels[0], 200);
  EXPECT_EQ(b.aperture->positionSpec()->channels[0], 206);
  EXPECT_EQ(b.colour->intensity->dmxEnabled, 1);
  EXPECT_EQ(b.colour->rgbo[0]->dmxEnabled, 0);
  EXPECT_DOUBLE_EQ(b.colour->intensity->currentValue(), 255);
  EXPECT_EQ(b.colour->filters[0]->dmxEnabled, 1);
  rig.theatre->dmxBuffer.set(200, 128 + 64);
  rig.theatre->dmxBuffer.set(206, 0);  // the iris is inverted: fully open
  rig.theatre->valueList.update();
  // Orbit250's pan spans −270 to +270 over 255 steps: 192 × 540/255 ≈ 406.59, less 270, is about
  // 136.59 degrees.
  EXPECT_NEAR(light->getPan(), -270 + 192 * (540.0 / 255), 1e-9);
  EXPECT_DOUBLE_EQ(b.getAperture(), 1);

  light->disablePatch();
  // Unpatching leaves dmxBase −1, where templates hold −2, and takes DMX off every value; the
  // aperture keeps the last level read.
  EXPECT_EQ(light->dmxBase, -1);
  EXPECT_EQ(light->pan->dmxEnabled, 0);
  EXPECT_EQ(b.colour->filters[0]->dmxEnabled, 0);
  EXPECT_DOUBLE_EQ(b.getAperture(), 1);
}

// A rig of both kinds with personalities, patches, gobos, filters and a group.
void buildLightShow(Theatre& t) {
  ObjectList& list = *t.content->objectList;
  // The head template is bound before any head is made, and its personality is checked again after
  // the theatre is reloaded.
  list.defaultMHLight->bindPersonality("Orbit250", false);
  MHLight* spot = list.newMHLight();
  spot->setWorldPosition(Vec3{300, 180, 100});
  spot->setPan(45);
  spot->setTilt(30);
  spot->beam->setConeAngle(15);
  MHLight* wash = list.newMHLight();
  wash->bindPersonality("Orbit575", false);
  wash->setPatch(300);
  MMLight* scanner = list.newMMLight();
  scanner->bindPersonality("Glint150", false);
  scanner->setWorldPosition(Vec3{700, 190, 250});
  MHLight* plain = list.newMHLight();
  plain->bindPersonality("", true);
  // Three gobos, two filters and gobo 2 set to 4 give the beam lists longer than the built-in ones
  // to save and load.
  plain->beam->setGoboCount(3);
  plain->beam->colour->setFilterCount(2);
  plain->beam->setGoboIndex(2, 4);
  plain->fixtureHandle = 12;
  Group* g = list.newGroup();
  g->addMember(spot);
  g->addMember(scanner);
}

TEST(Light, TheatreWithLightsSavesLoadsAndSavesTheSameBytes) {
  LightRig first;
  buildLightShow(*first.theatre);
  const std::string saved = test::saveTheatre(*first.theatre);
  // Each level of nesting in the theatre file is indented one space further, so these searches
  // check both the order of the sections and their depth.
  EXPECT_NE(saved.find("     mhLight 0\n      ObjectEntry\n"), std::string::npos);
  EXPECT_NE(saved.find("       personality\n        Orbit250\n       beam\n        Beam\n"),
            std::string::npos);

  LightRig second;
  ASSERT_TRUE(test::loadTheatre(*second.theatre, saved));
  EXPECT_TRUE(test::sameText(saved, test::saveTheatre(*second.theatre)));
  ObjectList& a = first.list();
  ObjectList& b = second.list();
  ASSERT_EQ(b.count(), a.count());
  // Lights are compared by index; positions get a tolerance of 1e-5 because they pass through
  // text, and pan must agree to within a few units in the last place.
  for (int i = 0; i < a.count(); ++i) {
    SCOPED_TRACE(i);
    auto* x = dynamic_cast<Light*>(a.at(i));
    auto* y = dynamic_cast<Light*>(b.at(i));
    ASSERT_EQ(x == nullptr, y == nullptr);
    if (!x) continue;
    EXPECT_EQ(y->typeLetter, x->typeLetter);
    EXPECT_EQ(y->personality, x->personality);
    EXPECT_EQ(y->channelCount, x->channelCount);
    EXPECT_EQ(y->dmxBase, x->dmxBase);
    EXPECT_EQ(y->beam->goboCount(), x->beam->goboCount());
    EXPECT_EQ(y->beam->colour->filters.size(), x->beam->colour->filters.size());
    EXPECT_TRUE(test::nearVec(x->worldPosition(), y->worldPosition(), 1e-5));
    EXPECT_DOUBLE_EQ(y->getPan(), x->getPan());
  }
  EXPECT_EQ(b.defaultMHLight->personality, "Orbit250");
}

TEST(Light, PatchAtTheTopOfTheChannelRangeIsRefusedNotWrapped) {
  LightRig rig;
  MHLight* head = rig.list().newMHLight();
  ASSERT_TRUE(head->bindPersonality("Orbit575", false));
  test::LogCapture log;
  // 2147483647 is the largest int, so adding a channel offset to it would overflow; the patch is
  // refused with a log message, and every pan spec channel stays non-negative.
  head->setPatch(2147483647);
  EXPECT_TRUE(log.contains("beyond the last channel; the patch is refused"));
  for (const auto& spec : head->pan->specs.specs)
    for (int i = 0; i < spec->channelCount; ++i) EXPECT_GE(spec->channels[i], 0);
  // From a file too: the light loads and saves without wrapped channels.
  const std::string saved = test::saveTheatre(*rig.theatre);
  LightRig back;
  ASSERT_TRUE(test::loadTheatre(*back.theatre, saved));
  EXPECT_TRUE(test::sameText(saved, test::saveTheatre(*back.theatre)));
}

TEST(Light, UnknownPersonalityIsKeptThroughAResave) {
  LightRig first;
  buildLightShow(*first.theatre);
  const std::string saved = test::saveTheatre(*first.theatre);
  ASSERT_NE(saved.find("personality\n        Orbit250\n"), std::string::npos);

  // Without the library every light loads with a warning and keeps its name and decoding.
  LightRig bare(1, false);
  test::LogCapture log;
  // sameText on the resave shows that nothing was dropped or rewritten while the library was
  // absent.
  ASSERT_TRUE(test::loadTheatre(*bare.theatre, saved));
  EXPECT_TRUE(log.contains("Personality \"Orbit250\" is not in the fixture index"));
  const std::string resaved = test::saveTheatre(*bare.theatre);
  EXPECT_TRUE(test::sameText(saved, resaved));

  // With the library again, the lights are bound as before.
  LightRig again;
  // With the library the resaved text binds each light by name again, so every personality matches
  // the light at the same index in the first rig.
  ASSERT_TRUE(test::loadTheatre(*again.theatre, resaved));
  EXPECT_TRUE(test::sameText(saved, test::saveTheatre(*again.theatre)));
  ASSERT_EQ(again.list().count(), first.list().count());
  for (int i = 0; i < again.list().count(); ++i) {
    if (auto* l = dynamic_cast<Light*>(again.list().at(i))) {
      EXPECT_EQ(l->personality, dynamic_cast<Light*>(first.list().at(i))->personality);
    }
  }
}

// A section may name a personality more than once. Whatever the order, the light that is
// loaded is the light that is saved: the saved file loads into the same channel count and
// personality, and saves again to the same bytes.
TEST(Light, RepeatedPersonalityLinesLoadAsTheySave) {
  struct Case {
    const char* first;
    const char* second;
    const char* kept;
    int channels;
  } cases[] = {
      {"Orbit250", "Vanished300", "Orbit250", 14},
      {"Vanished300", "Orbit250", "Orbit250", 14},
      {"Orbit250", "Zenith1200", "Zenith1200", 20},
      {"Vanished300", "Gone100", "Gone100", 16},
  };
  // A known personality beats an unknown one in either order; between two known names, or two
  // unknown ones, the later line is kept, and an unknown name leaves the built-in 16 channels.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    // A minimal file: one head patched at 0, its section ending in the two personality lines.
    const std::string text =
        std::string(
            "Header\n softwareVersion\n  7.20\nTheatre\n content\n  Content\n"
            "   objectList\n    ObjectList\n     mhLight 0\n      ObjectEntry\n"
            "       dmxBase\n        0\n       personality\n        ") +
        c.first + "\n       personality\n        " + c.second + "\n";
    LightRig first;
    ASSERT_TRUE(test::loadTheatre(*first.theatre, text));
    auto* loaded = dynamic_cast<Light*>(first.list().at(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->personality, c.kept);
    EXPECT_EQ(loaded->channelCount, c.channels);
    const std::string saved = test::saveTheatre(*first.theatre);

    LightRig second;
    ASSERT_TRUE(test::loadTheatre(*second.theatre, saved));
    auto* reloaded = dynamic_cast<Light*>(second.list().at(0));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->personality, c.kept);
    EXPECT_EQ(reloaded->channelCount, c.channels);
    EXPECT_TRUE(test::sameText(saved, test::saveTheatre(*second.theatre)));
  }
}

TEST(Light, BeamSectionsOfOldAndDamagedFiles) {
  // Files before version 5.0 carried other cone and iris scales.
  const std::string old =
      "Header\nsoftwareVersion\n4.50\nTheatre\ncontent\nContent\nobjectList\nObjectList\n"
      "mhLight 0\nObjectEntry\nbeam\nBeam\nconeAngle\nValue\nstructure\n0 1 1 1 0 0 0 2.5 0\n"
      "aperture\nValue\nstructure\n0 1 1 1 0 0 0 3.0 0\ngoboIx\nValue\nstructure\n"
      "0 1 1 1 0 0 0 1.0 0\n";
  LightRig rig;
  ASSERT_TRUE(test::loadTheatre(*rig.theatre, old));
  auto* light = dynamic_cast<Light*>(rig.list().at(0));
  ASSERT_NE(light, nullptr);
  // Loaded from a 4.50 file, the cone, iris and gobo-index specs take scales of 0.1, 1/255 and
  // 1.0.
  EXPECT_DOUBLE_EQ(light->beam->coneAngle->specs.at(0)->ranges.at(0).scale, 0.1);
  EXPECT_DOUBLE_EQ(light->beam->aperture->specs.at(0)->ranges.at(0).scale, 1 / 255.0);
  EXPECT_DOUBLE_EQ(light->beam->gobos[0]->index->specs.at(0)->ranges.at(0).scale, 1.0);

  // A gobo number no beam has is reported and read past.
  test::LogCapture log;
  LightRig damaged;
  ASSERT_TRUE(test::loadTheatre(
      *damaged.theatre,
      "Theatre\ncontent\nContent\nobjectList\nObjectList\nmhLight 0\nObjectEntry\nbeam\nBeam\n"
      "goboIx 99999\nValue\nvalueBuffer\n3.0\ngoboOrient 1\nValue\nvalueBuffer\n7.0\n"
      "pan\nValue\nvalueBuffer\n12.0\nmmLight 1\nObjectEntry\n"));
  // Only the bad gobo line is passed over: gobo 1's orientation of 7 and the pan of 12 still load,
  // the beam keeps two gobos, and the mirror section after it makes the second object.
  EXPECT_TRUE(log.contains("Gobo 99999 ignored"));
  ASSERT_EQ(damaged.list().count(), 2);
  auto* first = dynamic_cast<Light*>(damaged.list().at(0));
  EXPECT_EQ(first->beam->goboCount(), 2);
  EXPECT_EQ(first->beam->goboOrientation(1), 7);
  EXPECT_DOUBLE_EQ(first->getPan(), 12);
}

}  // namespace

namespace {

TEST(Light, LocateSendsEveryLightHome) {
  test::LightRig rig;
  MHLight* head = rig.place<MHLight>({300, 150, 200}, 45, -30);
  MMLight* mirror = rig.place<MMLight>({600, 150, 200}, 20, 10);
  for (Light* l : {static_cast<Light*>(head), static_cast<Light*>(mirror)}) {
    l->beam->aperture->setValue(0.25);
    l->beam->colour->intensity->setValue(40);
    l->beam->colour->rgbo[1]->setValue(7);
    for (Value* f : l->beam->colour->filters) f->setValue(3);
  }
  rig.theatre->undo->beginStep();
  // For heads and mirrors alike, homeLights sets pan and tilt to 0, the iris to 1, intensity and
  // each colour value to 255 and each filter to 0, all inside the step begun just before.
  rig.theatre->content->edit->homeLights();
  for (Light* l : {static_cast<Light*>(head), static_cast<Light*>(mirror)}) {
    SCOPED_TRACE(l->typeLetter);
    EXPECT_EQ(l->pan->currentValue(), 0);
    EXPECT_EQ(l->tilt->currentValue(), 0);
    EXPECT_EQ(l->beam->aperture->currentValue(), 1);
    EXPECT_EQ(l->beam->colour->intensity->currentValue(), 255);
    for (Value* c : l->beam->colour->rgbo) EXPECT_EQ(c->currentValue(), 255);
    for (Value* f : l->beam->colour->filters) EXPECT_EQ(f->currentValue(), 0);
  }
  // One step: a single undo puts every light back.
  rig.theatre->undo->undoStep();
  EXPECT_EQ(head->pan->currentValue(), 45);
  EXPECT_EQ(mirror->beam->aperture->currentValue(), 0.25);
}

}  // namespace
