// Object sections of the theatre file: writing, reading back to the same bytes, and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "model/mhlight.h"
#include "objectutil.h"

using namespace lmv;
using test::objects;

namespace {

// A theatre with risers, trusses and nested groups, a principal truss, a stage riser, a
// patched group and the odd member settings.
void buildShow(Theatre& t) {
  ObjectList& list = objects(t);
  t.name = "Show";
  // New risers copy this switch from the template. With it off, the risers below stay exactly
  // where they are put, and their written positions can be compared after reading.
  list.defaultRiser->setAutoButt(0);
  list.defaultTruss->setSize(80, 4, 4);

  Riser* stage = list.newRiser();
  stage->setSize(600, 0, 300);
  stage->setWorldPosition(Vec3{500, 0, 200});
  // The first object made becomes the stage, so the round trip expects the stage at index 0.
  list.setStageObject(stage);

  Truss* front = list.newTruss();
  front->setWorldPosition(Vec3{400, 180, 350});
  front->setWorldOrientation(Vec3{0, 30, 0});
  // An origin of 25 differs from the truss default of 50, so the file must carry it for the
  // reloaded truss to match.
  front->origin = 25;
  front->locked = 1;
  front->fixtureHandle = 17;

  Riser* deck = list.newRiser();
  deck->setWorldPosition(Vec3{450, 12.5, 380});
  // Patched at channel 24, which must come back as this riser's dmxBase.
  deck->setPatch(24);
  deck->setAutoButt(1);

  Truss* back = list.newTruss();
  back->setWorldPosition(Vec3{500, 190, 50});
  back->setWorldOrientation(Vec3{0, 0, 10});

  // rig is later put inside all, so the file must hold a group nested in a group, with its own
  // principal in each.
  Group* rig = list.newGroup();
  rig->addMember(front);  // principal
  rig->addMember(deck);
  Group* all = list.newGroup();
  all->addMember(rig);
  all->addMember(back);  // principal of the outer group
  // Patching the group enables its first position value on channel 200. The round trip checks
  // both.
  all->setPatch(200);
  all->locked = 1;

  list.newGroup();  // an empty group
}

// Saving, loading and saving again must give the same text, and a load must leave
// modificationCount at 0.
TEST(ObjectFile, SaveLoadSaveGivesTheSameBytes) {
  Theatre first;
  buildShow(first);
  const std::string saved = test::saveTheatre(first);

  Theatre second;
  ASSERT_TRUE(test::loadTheatre(second, saved));
  EXPECT_TRUE(test::sameText(saved, test::saveTheatre(second)));
  EXPECT_EQ(second.modificationCount, 0);

  // Same objects, same places, same membership.
  ObjectList& a = objects(first);
  ObjectList& b = objects(second);
  ASSERT_EQ(b.count(), a.count());
  for (int i = 0; i < a.count(); ++i) {
    SCOPED_TRACE(i);
    const ObjectEntry* x = a.at(i);
    const ObjectEntry* y = b.at(i);
    EXPECT_EQ(y->typeLetter, x->typeLetter);
    EXPECT_TRUE(test::nearVec(x->worldPosition(), y->worldPosition(), 1e-5));
    // Parents are compared by list index, because the two theatres hold different objects; -1
    // stands for no parent.
    EXPECT_EQ(y->parentGroup ? b.indexOf(y->parentGroup) : -1,
              x->parentGroup ? a.indexOf(x->parentGroup) : -1);
    EXPECT_EQ(y->dmxBase, x->dmxBase);
    EXPECT_EQ(y->locked, x->locked);
  }
  EXPECT_EQ(b.stageObject, b.at(0));
  // Indices follow buildShow's creation order: stage riser 0, front 1, deck 2, back 3, rig 4, all
  // 5, empty group 6.
  auto* rig = b.at(4)->asGroup();
  auto* all = b.at(5)->asGroup();
  ASSERT_TRUE(rig && all);
  EXPECT_EQ(rig->principal, b.at(1));
  EXPECT_EQ(all->principal, b.at(3));
  EXPECT_EQ(static_cast<Truss*>(b.at(1))->origin, 25);
  EXPECT_EQ(static_cast<Riser*>(b.at(2))->getAutoButt(), 1);
  EXPECT_EQ(all->posn->v[0]->dmxEnabled, 1);
  EXPECT_EQ(all->posn->v[0]->positionSpec()->channels[0], 200);
}

TEST(ObjectFile, SectionLayout) {
  Theatre t;
  buildShow(t);
  const std::string saved = test::saveTheatre(t);
  // Keys in write order, each at its depth; risers carry the type word ObjectEntry.
  const char* inOrder[] = {
      " content\n  Content\n   objectList\n    ObjectList\n     defaultRiser\n"
      "      ObjectEntry\n       dmxBase\n        -1\n       fixtureHandle\n        -1\n"
      "       posn\n        Coordinates\n",
      "     defaultTruss\n      ObjectEntry\n",
      "       origin\n        50\n     defaultMMLight\n      ObjectEntry\n       dmxBase\n"
      "        -2\n",
      "     defaultMHLight\n      ObjectEntry\n       dmxBase\n        -2\n",
      "     riser 0\n      ObjectEntry\n",
      "     truss 1\n",
      "       locked\n       origin\n        25\n       locked\n     riser 2\n",
      "     truss 3\n",
      "     groupRef 4\n     groupRef 5\n     groupRef 6\n     definesStage 0\n"
      "     groupDef 4\n      Group\n       posn\n",
      "       list\n        1 2\n       principal\n        1\n     groupDef 5\n      Group\n"
      "       dmxBase\n        200\n       posn\n",
      "       list\n        4 3\n       locked\n       principal\n        3\n     groupDef 6\n",
      "       list\n        -1\n",
  };
  // Each fragment is searched for only after the end of the one before it, so the test fails if
  // any section moves while text between fragments may vary. All three groupRef lines come before
  // definesStage and the groupDef sections, and a list names members by index: '4 3' for all
  // holding rig and back, '-1' for the empty group.
  size_t at = 0;
  for (const char* part : inOrder) {
    SCOPED_TRACE(part);
    size_t found = saved.find(part, at);
    ASSERT_NE(found, std::string::npos);
    at = found + strlen(part);
  }
  EXPECT_EQ(saved.find("\n       color"), std::string::npos);  // face colours are not written
}

// A compact document around an object list (indentation is for people only).
std::string document(const std::string& objectList) {
  // Only the headers down to ObjectList are written; the object keys follow with no indentation.
  return "Theatre\ncontent\nContent\nobjectList\nObjectList\n" + objectList;
}

// A riser section holding just a fixture handle, so the cases can tell risers apart by handle.
std::string riser(int n, int handle) {
  return "riser " + std::to_string(n) + "\nObjectEntry\nfixtureHandle\n" + std::to_string(handle) +
         "\n";
}

std::string groupDef(int n, const std::string& list, const std::string& extra = "") {
  // The member list is written on one line after a space. Extra text, such as a principal key,
  // follows the list.
  return "groupDef " + std::to_string(n) + "\nGroup\nlist\n " + list + "\n" + extra;
}

// Handles of a group's members in member order. The result is empty for null, for an object that
// is not a group, or for a group without members.
std::vector<int> memberHandles(const ObjectEntry* o) {
  std::vector<int> out;
  if (const Group* g = o ? o->asGroup() : nullptr)
    for (const ObjectEntry* m : g->members()) out.push_back(m->fixtureHandle);
  return out;
}

using Check = std::function<void(ObjectList&)>;

// Each case reads a hand-made object list, then checks the read state, a logged warning when one
// is given, and the objects that result. All cases but one end in ReadEnd. A groupDef without an
// index stops with ReadError, yet the four objects read so far remain. An unknown key ends the
// list, so the riser section after 'bogus' is never read.
TEST(ObjectFile, BadReferencesChangeNothing) {
  const std::string three = riser(0, 10) + riser(1, 11) + riser(2, 12);
  struct Case {
    const char* name;
    std::string objectList;
    int state;
    const char* warning;  // part of a logged message, or empty
    Check check;
  } cases[] = {
      {"group definition past the end",
       three + "groupRef 3\ngroupRef 4\n" + groupDef(9, "0 1") + groupDef(4, "2"), ReadEnd,
       "Group definition 9 names no group",
       [](ObjectList& l) {
         // Definition 9 is past the end and is skipped with a warning. Group 3 stays empty while
         // the later definition for group 4 still applies.
         EXPECT_TRUE(memberHandles(l.at(3)).empty());
         EXPECT_EQ(memberHandles(l.at(4)), std::vector<int>({12}));
       }},
      {"group definition naming a riser",
       three + "groupRef 3\n" + groupDef(0, "1") + "definesStage 2\n", ReadEnd, "names no group",
       [](ObjectList& l) {
         // groupDef 0 names a riser, so riser 1 joins no group. Reading still goes on and sets the
         // stage to riser 2.
         EXPECT_EQ(l.at(1)->parentGroup, nullptr);
         EXPECT_EQ(l.stageObject, l.at(2));
       }},
      {"stage past the end", three + "definesStage 7\n", ReadEnd, "Stage 7 names no riser",
       [](ObjectList& l) { EXPECT_EQ(l.stageObject, nullptr); }},
      {"stage naming a group", three + "groupRef 3\ndefinesStage 3\n", ReadEnd, "names no riser",
       [](ObjectList& l) { EXPECT_EQ(l.stageObject, nullptr); }},
      {"member list stops at a missing object", three + "groupRef 3\n" + groupDef(3, "0 8 1"),
       ReadEnd, "",
       [](ObjectList& l) { EXPECT_EQ(memberHandles(l.at(3)), std::vector<int>({10})); }},
      {"member list stops at a negative index", three + "groupRef 3\n" + groupDef(3, "1 -1 2"),
       ReadEnd, "",
       [](ObjectList& l) { EXPECT_EQ(memberHandles(l.at(3)), std::vector<int>({11})); }},
      {"a group cannot hold itself, nor a member of another group",
       three + "groupRef 3\ngroupRef 4\n" + groupDef(3, "0 3 1") + groupDef(4, "1 2 1"), ReadEnd,
       "cannot join group",
       [](ObjectList& l) {
         // Group 3 takes 0, refuses itself, then takes 1. Group 4 refuses 1, already in group 3,
         // takes 2 and refuses 1 again. Unlike a missing or negative index, a refused member does
         // not end the list.
         EXPECT_EQ(memberHandles(l.at(3)), std::vector<int>({10, 11}));
         EXPECT_EQ(memberHandles(l.at(4)), std::vector<int>({12}));
       }},
      {"groups listing each other make no cycle",
       three + "groupRef 3\ngroupRef 4\n" + groupDef(3, "4") + groupDef(4, "3 0"), ReadEnd,
       "cannot join group",
       [](ObjectList& l) {
         // Group 3 takes group 4 first. Group 4 then cannot take group 3, since that would close a
         // loop, but it still takes riser 0 after the refusal.
         EXPECT_EQ(l.at(4)->parentGroup, l.at(3));
         EXPECT_EQ(l.at(3)->parentGroup, nullptr);
         EXPECT_EQ(l.at(0)->parentGroup, l.at(4));
       }},
      {"principal that is no member", three + "groupRef 3\n" + groupDef(3, "0", "principal\n2\n"),
       ReadEnd, "Principal 2 is no member",
       [](ObjectList& l) { EXPECT_EQ(l.at(3)->asGroup()->principal, nullptr); }},
      {"principal read before the list still counts",
       three + "groupRef 3\ngroupDef 3\nGroup\nprincipal\n1\nlist\n 0 1\n", ReadEnd, "",
       [](ObjectList& l) { EXPECT_EQ(l.at(3)->asGroup()->principal, l.at(1)); }},
      {"face colour outside 0..5 is read and dropped",
       "riser 0\nObjectEntry\ncolor 7\nColor\nintensity\nValue\nvalueBuffer\n9.0\ncolor 1\nColor\n"
       "intensity\nValue\nvalueBuffer\n8.0\nfixtureHandle\n5\n",
       ReadEnd, "Face colour 7 ignored",
       [](ObjectList& l) {
         // Colour 7 lies outside faces 0 to 5, yet its section is read through. That is why colour
         // 1 and the fixture handle after it arrive intact.
         Riser* r = l.at(0)->asRiser();
         EXPECT_EQ(r->fixtureHandle, 5);
         EXPECT_EQ(r->faceColors[1]->intensity->currentValue(), 8.0);
       }},
      {"group definition without its index", three + "groupRef 3\ngroupDef\nGroup\n", ReadError, "",
       [](ObjectList& l) { EXPECT_EQ(l.count(), 4); }},
      {"unknown key closes the list", three + "bogus\n" + riser(3, 13), ReadEnd, "",
       [](ObjectList& l) { EXPECT_EQ(l.count(), 3); }},
      {"old key names the default riser", "defaultObject\nObjectEntry\nfixtureHandle\n44\n",
       ReadEnd, "", [](ObjectList& l) { EXPECT_EQ(l.defaultRiser->fixtureHandle, 44); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    Theatre t;
    test::StringLoad s(document(c.objectList));
    // Loading goes through the theatre's own reader; s.load.state tells whether it reached the end
    // or stopped on an error.
    t.load(s.load);
    EXPECT_EQ(s.load.state, c.state);
    // A case with an empty warning does not check the log at all.
    if (*c.warning) {
      EXPECT_TRUE(log.contains(c.warning));
    }
    c.check(objects(t));
    // Whatever was read saves and reads back to the same bytes.
    std::string saved = test::saveTheatre(t);
    Theatre again;
    ASSERT_TRUE(test::loadTheatre(again, saved));
    EXPECT_TRUE(test::sameText(saved, test::saveTheatre(again)));
  }
}

// Light sections use the same ObjectEntry body as risers. The moving-head template, an mhLight at
// index 1 and an mmLight at index 2 take places in the list, and a group can list them by index
// like any other object.
TEST(ObjectFile, LightSectionsTakeTheirPlaceInTheList) {
  const std::string light =
      "ObjectEntry\ndmxBase\n-2\nfixtureHandle\n9\nposn\nCoordinates\nvalue 0\nValue\nvalueBuffer\n"
      "3.0\npersonality\nSpot\nbeam\nBeam\ncolor\nColor\nrgbo 0\nValue\nvalueBuffer\n1.0\n"
      "intensity\nValue\nvalueBuffer\n255.0\nconeAngle\nValue\nvalueBuffer\n10.0\naperture\nValue\n"
      "valueBuffer\n1.0\ngoboOrient 0\nValue\nvalueBuffer\n0.0\ngoboIx 0\nValue\nvalueBuffer\n"
      "1.0\npan\nValue\nvalueBuffer\n0.0\ntilt\nValue\nvalueBuffer\n0.0\n";
  test::LogCapture log;
  Theatre t;
  ASSERT_TRUE(test::loadTheatre(
      t,
      document("defaultMHLight\n" + light + riser(0, 10) + "mhLight 1\n" + light + "mmLight 2\n" +
               light + riser(3, 13) + "definesStage 3\ngroupRef 4\n" + groupDef(4, "0 1 3"))));
  ObjectList& l = objects(t);
  // The template is not counted: two risers, two lights and the group make five.
  ASSERT_EQ(l.count(), 5);
  EXPECT_EQ(l.defaultMHLight->fixtureHandle, 9);
  EXPECT_EQ(l.at(1)->typeLetter, 'h');
  EXPECT_EQ(l.at(2)->typeLetter, 'm');
  EXPECT_EQ(l.at(1)->fixtureHandle, 9);
  EXPECT_EQ(l.at(3)->fixtureHandle, 13);
  EXPECT_EQ(l.stageObject, l.at(3));
  // Members 0, 1 and 3 give handles 10, 9 and 13; the light's 9 comes from the shared section
  // text.
  EXPECT_EQ(memberHandles(l.at(4)), std::vector<int>({10, 9, 13}));
  // The unknown personality is logged, yet loadTheatre succeeded above, so it does not fail the
  // load.
  EXPECT_TRUE(log.contains("Personality \"Spot\" is not in the fixture index"));
}

}  // namespace
