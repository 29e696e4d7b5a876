/*
 * Tests ObjectList: how new risers, trusses and groups copy the default templates, DMX patching
 * and the search for a free channel block, auto-butt snapping against walls and neighbours, marks,
 * role colours and the order of build, project and draw phases. Each test makes its own Theatre
 * and reaches the list through objects(t), so state such as nextDmxAddress or the selection never
 * carries across tests. Integer positions and sizes are compared one axis at a time through
 * expectIVec.
 */
#include "model/objectlist.h"

#include <gtest/gtest.h>

#include "geometry/draw.h"
#include "model/globals.h"
#include "model/theatre.h"
#include "model/walls.h"
#include "objectutil.h"
#include "render/drawphase.h"

using namespace lmv;
using test::objects;

namespace {

IVec3 sizeOf(const Riser& r) {
  return r.getSize();
}

void expectIVec(const IVec3& expected, const IVec3& actual) {
  EXPECT_EQ(expected.x, actual.x);
  EXPECT_EQ(expected.y, actual.y);
  EXPECT_EQ(expected.z, actual.z);
}

// With the default templates a riser is 50 × 10 × 30, placed at (25, 5, 15), half its size, with
// 12 channels and unpatched at -1. A truss is 72 × 3 × 3 at the truss template's place with origin
// 50. Objects are appended in creation order, and a new group becomes currentGroup.
TEST(ObjectList, NewObjectsCopyTheirDefaults) {
  Theatre t;
  ObjectList& list = objects(t);
  expectIVec({36, 150, 250}, list.defaultTruss->worldPositionInt());

  Riser* r = list.newRiser();
  EXPECT_EQ(r->typeLetter, 'r');
  EXPECT_EQ(r->channelCount, 12);
  EXPECT_EQ(r->dmxBase, -1);
  expectIVec({50, 10, 30}, sizeOf(*r));
  expectIVec({25, 5, 15}, r->worldPositionInt());
  expectIVec({0, 0, 0}, r->worldOrientationInt());
  for (Value* v : r->posn->v) EXPECT_EQ(v->dmxEnabled, 0);

  Truss* tr = list.newTruss();
  EXPECT_EQ(tr->typeLetter, 't');
  EXPECT_EQ(tr->origin, 50);
  expectIVec({72, 3, 3}, sizeOf(*tr));
  expectIVec({36, 150, 250}, tr->worldPositionInt());

  Group* g = list.newGroup();
  EXPECT_EQ(g->typeLetter, 'g');
  EXPECT_EQ(list.currentGroup, g);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.at(0), r);
  EXPECT_EQ(list.at(2), g);
  EXPECT_TRUE(list.isChanged());
}

// setPatch gives each of the six position and orientation values two consecutive signed channels
// from the base, 100 to 111 for base 100, with posn first and then orient, axis by axis. Position
// channels scale by 0.0625 and orientation channels by 0.00549, and size values stay unpatched.
TEST(ObjectList, PatchingLaysOutTwelveChannels) {
  Theatre t;
  Riser* r = objects(t).newRiser();
  r->setPatch(100);
  EXPECT_EQ(r->dmxBase, 100);
  const int expectedFirst[6] = {100, 102, 104, 106, 108, 110};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 2; ++k) {
      // k picks posn or orient and i the axis, so the first channel is base + 6k + 2i.
      Value* v = (k == 0 ? r->posn : r->orient)->v[i];
      DmxSpec* s = v->positionSpec();
      EXPECT_EQ(v->dmxEnabled, 1);
      EXPECT_EQ(s->channelCount, 2);
      EXPECT_EQ(s->channels[0], expectedFirst[3 * k + i]);
      EXPECT_EQ(s->channels[1], expectedFirst[3 * k + i] + 1);
      EXPECT_EQ(s->isSigned, 1);
      ASSERT_EQ(s->ranges.size(), 1u);
      EXPECT_DOUBLE_EQ(s->ranges[0].scale, k == 0 ? 0.0625 : 0.00549);
    }
    EXPECT_EQ(r->size->v[i]->dmxEnabled, 0);
  }
  // disablePatch sets dmxBase back to -1 and switches the DMX values off.
  r->disablePatch();
  EXPECT_EQ(r->dmxBase, -1);
  for (Value* v : r->orient->v) EXPECT_EQ(v->dmxEnabled, 0);
}

TEST(ObjectList, NewObjectsFollowTheDefaultPatch) {
  Theatre t;
  ObjectList& list = objects(t);
  list.defaultRiser->dmxBase = 7;  // patched default: new risers take the next free block
  Riser* a = list.newRiser();
  Riser* b = list.newRiser();
  // Base 7 marks the template as patched. a and b then get the first free blocks, 0 and 12, twelve
  // channels apart.
  EXPECT_EQ(a->dmxBase, 0);
  EXPECT_EQ(b->dmxBase, 12);
  list.defaultRiser->dmxBase = -2;  // marker: enabled, channels where they are
  Riser* c = list.newRiser();
  EXPECT_EQ(c->dmxBase, -2);
  EXPECT_EQ(c->posn->v[1]->dmxEnabled, 1);
  EXPECT_EQ(c->posn->v[1]->positionSpec()->channels[0], 2);
  list.recomputeDmxAddress();
  // Recomputing after the patches gives 24, the end of b's block 12 to 23.
  EXPECT_EQ(list.nextDmxAddress(), 24);
}

// findFreeDmxBase looks for channelCount free channels from nextDmxAddress, inside one 512-channel
// universe and below 4096. A start that would cross a universe moves to the next one (505 + 12
// passes 512, giving 512), while a block ending on channel 511 stays (500). A conflict restarts
// the scan from the start. 0 is both a real answer and the result when nothing fits: 4084 + 12
// ends exactly at 4096, 4085 does not.
TEST(ObjectList, FindFreeDmxBase) {
  struct Block {
    int base, count;
  };
  struct Case {
    const char* name;
    std::vector<Block> patched;
    int next;
    int count;  // channels of the object looking for a place
    int expected;
  } cases[] = {
      {"after two blocks", {{0, 12}, {12, 12}}, 0, 12, 24},
      {"next universe when the block ends one", {{500, 12}}, 500, 12, 512},
      {"a block never straddles universes", {{495, 12}}, 490, 12, 512},
      {"free start is kept", {{0, 12}}, 100, 12, 100},
      {"a free start that would straddle moves to the next line", {}, 505, 12, 512},
      {"a free start ending on the line's last channel stays", {}, 500, 12, 500},
      {"conflicts rescan from the start", {{24, 12}, {0, 24}}, 0, 12, 36},
      {"negative start begins at 0", {{0, 12}}, -5, 12, 12},
      {"start past the buffer begins at 0", {}, 5000, 12, 0},
      {"running out gives 0", {{4080, 16}}, 4085, 12, 0},
      {"last block that fits", {}, 4084, 12, 4084},
      {"one past gives 0", {}, 4085, 12, 0},
      {"unpatched and empty objects are no obstacle", {{-1, 12}, {3, 0}}, 0, 12, 0},
      {"an object with no channels goes anywhere", {{0, 12}}, 5, 0, 5},
      {"huge bases from a file", {{2147483000, 2000}}, 0, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Theatre t;
    ObjectList& list = objects(t);
    for (const Block& b : c.patched) {
      Riser* r = list.newRiser();
      r->dmxBase = b.base;
      r->channelCount = b.count;
    }
    Riser probe(list);
    probe.channelCount = c.count;
    // nextDmxAddress returns a reference, so the test sets the search start directly.
    list.nextDmxAddress() = c.next;
    EXPECT_EQ(list.findFreeDmxBase(probe), c.expected);
  }
}

// Beginning an undo step recomputes nextDmxAddress only when an undone step is waiting to be
// dropped. The riser patched at 40 with 12 channels then gives 52.
TEST(ObjectList, UndoHistoryRecomputesNextDmxAddress) {
  Theatre t;
  ObjectList& list = objects(t);
  Riser* r = list.newRiser();
  r->setPatch(40);
  list.nextDmxAddress() = 0;
  t.undo->beginStep();  // nothing to redo: left alone
  EXPECT_EQ(list.nextDmxAddress(), 0);
  t.undo->beginStep();
  list.newTruss();
  t.undo->undoStep();
  t.undo->beginStep();  // an undone step waits to be dropped
  EXPECT_EQ(list.nextDmxAddress(), 52);
  list.nextDmxAddress() = 0;
  list.newTruss();  // recording drops the undone step
  EXPECT_EQ(list.nextDmxAddress(), 52);
}

// A lone riser (auto-butt on) in a box of 1000 x 200 x 500.
TEST(AutoButt, SnapsToWalls) {
  // Positions are centres, so a face meets a wall when the centre is half the size away: 25 from x
  // = 0, 975 from x = 1000, 5 above the floor and 195 below the 200 ceiling. A riser at 30 has its
  // face 5 from the wall and snaps, while at 60 its face is 35 away and stays. One outside the
  // right wall snaps to that wall's outside face, at 1025.
  struct Case {
    const char* name;
    IVec3 size;
    IVec3 at;
    IVec3 expected;
  } cases[] = {
      {"30 from the left wall touches it", {50, 10, 30}, {30, 100, 250}, {25, 100, 250}},
      {"60 from the left wall stays", {50, 10, 30}, {60, 100, 250}, {60, 100, 250}},
      {"near the right wall from inside", {50, 10, 30}, {970, 100, 250}, {975, 100, 250}},
      {"outside the right wall stays outside", {50, 10, 30}, {1020, 100, 250}, {1025, 100, 250}},
      {"rests on the floor", {50, 10, 30}, {500, 3, 250}, {500, 5, 250}},
      {"hangs from the ceiling", {50, 10, 30}, {500, 196, 250}, {500, 195, 250}},
      {"back and front walls", {50, 10, 30}, {500, 100, 20}, {500, 100, 15}},
      {"both planes within reach: the near one wins",
       {2000, 10, 30},
       {500, 100, 250},
       {1000, 100, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Theatre t;
    Riser* r = objects(t).newRiser();
    r->setSize(c.size.x, c.size.y, c.size.z);
    r->setWorldPosition(c.at.x, c.at.y, c.at.z);
    r->setAutoButt(1);
    r->autoButtNow();
    expectIVec(c.expected, r->worldPositionInt());
  }
}

// With auto-butt off, b stays put even though it overlaps a.
TEST(AutoButt, OffNeverMoves) {
  Theatre t;
  ObjectList& list = objects(t);
  Riser* a = list.newRiser();
  a->setWorldPosition(500, 100, 250);
  Riser* b = list.newRiser();
  b->setWorldPosition(510, 100, 255);
  b->autoButtNow();
  expectIVec({510, 100, 255}, b->worldPositionInt());
  // New risers take the default riser's switch.
  list.defaultRiser->setAutoButt(1);
  EXPECT_EQ(list.newRiser()->getAutoButt(), 1);
}

// Neighbour A (50 x 10 x 30) at (500, 100, 250), away from every wall; B of the same size is
// dropped near it. Butting places: -x 450, +x 550, -y 90, +y 110, -z 220, +z 280.
TEST(AutoButt, ButtsAgainstNeighbours) {
  // A dropped riser near A moves to one of A's butting places. The case names give the rules: the
  // closest place first, the earlier side on a tie, and the next place when a blocker fills the
  // best one. A blocker that only touches a place does not count as a collision, and a drop too
  // far from A does not move.
  struct Case {
    const char* name;
    IVec3 drop;
    std::vector<IVec3> blockers;  // further risers of the same size
    IVec3 expected;
  } cases[] = {
      {"overlap: the closest butting place, centred on the face",
       {530, 100, 250},
       {},
       {550, 100, 250}},
      {"closest by the sum of distances", {510, 100, 255}, {}, {500, 90, 250}},
      {"equal keys: the earlier side", {480, 101, 252}, {}, {500, 110, 250}},
      {"near but clear still butts", {560, 100, 250}, {}, {550, 100, 250}},
      {"too far away stays", {700, 100, 250}, {}, {700, 100, 250}},
      {"occupied best side: the next one", {530, 100, 250}, {{580, 100, 250}}, {500, 90, 250}},
      {"occupied among equals: the later one", {510, 100, 255}, {{500, 90, 250}}, {500, 110, 250}},
      {"touching is no collision", {510, 100, 255}, {{500, 80, 250}}, {500, 90, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Theatre t;
    ObjectList& list = objects(t);
    Riser* a = list.newRiser();
    a->setWorldPosition(500, 100, 250);
    for (const IVec3& p : c.blockers) list.newRiser()->setWorldPosition(p.x, p.y, p.z);
    list.newGroup();  // groups have no body and are never neighbours
    Riser* b = list.newRiser();
    b->setWorldPosition(c.drop.x, c.drop.y, c.drop.z);
    b->setAutoButt(1);
    b->autoButtNow();
    expectIVec(c.expected, b->worldPositionInt());
    // A, the neighbour, must never be moved by B's butting.
    expectIVec({500, 100, 250}, a->worldPositionInt());
  }
}

// The template sits at (500, 100, 250) with auto-butt on. The first new riser stays there, and the
// second lands on it and is moved below, to (500, 90, 250), where it no longer collides.
TEST(AutoButt, NewRiserDroppedOnAnotherMovesAside) {
  Theatre t;
  ObjectList& list = objects(t);
  list.defaultRiser->setAutoButt(1);
  list.defaultRiser->setWorldPosition(500, 100, 250);
  Riser* first = list.newRiser();
  Riser* second = list.newRiser();  // same place: moved to the nearest free face
  expectIVec({500, 100, 250}, first->worldPositionInt());
  expectIVec({500, 90, 250}, second->worldPositionInt());
  EXPECT_FALSE(second->collides(second->worldPositionInt()));
}

// markByHandle marks each object with the handle and, for a group, everything inside it down
// through nested groups, while 'other' with handle 8 stays unmarked. isChanged turns true again
// after clearChanged.
TEST(ObjectList, MarksFollowHandlesIntoGroups) {
  Theatre t;
  ObjectList& list = objects(t);
  Riser* lone = list.newRiser();
  Riser* inner = list.newRiser();
  Riser* other = list.newRiser();
  Group* g = list.newGroup();
  Group* sub = list.newGroup();
  ASSERT_EQ(sub->addMember(inner), 1);
  ASSERT_EQ(g->addMember(sub), 1);
  g->fixtureHandle = 7;
  lone->fixtureHandle = 7;
  other->fixtureHandle = 8;
  list.clearChanged();
  int before = t.modificationCount;
  list.markByHandle(7);
  EXPECT_EQ(lone->marked, 1);
  EXPECT_EQ(g->marked, 1);
  EXPECT_EQ(sub->marked, 1);
  EXPECT_EQ(inner->marked, 1);
  EXPECT_EQ(other->marked, 0);
  EXPECT_TRUE(list.isChanged());
  EXPECT_EQ(t.modificationCount, before);  // display state, not an edit
  list.clearMarks();
  for (const auto& o : list.objects()) EXPECT_EQ(o->marked, 0);
}

// Risers and trusses take their colours from Globals, and an unselected group is white. Once a
// group is selected, its members take the selected-group colour and the group the selected-object
// colour. A marked object also shows the selected-object colour.
TEST(ObjectList, RoleColours) {
  Theatre t;
  ObjectList& list = objects(t);
  const Globals& g = *t.globals;
  Riser* r = list.newRiser();
  Truss* tr = list.newTruss();
  Riser* member = list.newRiser();
  Group* group = list.newGroup();
  group->addMember(member);
  auto colour = [](const ObjectEntry* o) {
    int c[3];
    o->roleColor(c);
    return std::vector<int>(c, c + 3);
  };
  auto of = [](const int c[3]) { return std::vector<int>(c, c + 3); };
  EXPECT_EQ(colour(r), of(g.riserColor));
  EXPECT_EQ(colour(tr), of(g.trussColor));
  EXPECT_EQ(colour(group), std::vector<int>({255, 255, 255}));
  list.selectedObject = group;
  EXPECT_EQ(colour(member), of(g.selectedGroupColor));
  EXPECT_EQ(colour(group), of(g.selectedObjectColor));
  tr->marked = 1;
  EXPECT_EQ(colour(tr), of(g.selectedObjectColor));
}

// Each probe logs the phases it is called for. Build and project visit the light first and then
// the others in list order. Drawing draws the member where its group stands in the list and the
// selected object last.
TEST(ObjectList, FramePhasesVisitLightsFirstAndDrawSelectedLast) {
  Theatre t;
  ObjectList& list = objects(t);
  std::vector<std::string> log;
  test::addProbe(t, "riser", 'r', &log);
  auto* member = test::addProbe(t, "member", 'r', &log);
  test::addProbe(t, "light", 'h', &log);
  auto* selected = test::addProbe(t, "selected", 'r', &log);
  Group* g = list.newGroup();
  g->addMember(member);
  list.selectedObject = selected;

  t.buildPhase();
  t.projectPhase();
  drawTheatre(t, PaneCanvases::first(nullptr, t.paneCount));
  const std::vector<std::string> expected = {"build light",    "build riser",      "build member",
                                             "build selected", "project light",    "project riser",
                                             "project member", "project selected", "draw riser",
                                             "draw light",     "draw member",  // through its group
                                             "draw selected"};
  EXPECT_EQ(log, expected);
}

}  // namespace
