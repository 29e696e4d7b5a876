// A frame's geometry shared out among the drawing threads gives what one thread gives, to the
// last bit: placements through nested groups, bodies in every pane, rays, spot records and
// outlines over walls and corners, pane fitting and every line drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "geometry/represent.h"
#include "lightutil.h"
#include "platform/panethreads.h"

using namespace lmv;
using test::LightRig;

namespace {

// Keeps the process's setting for the tests after this one.
struct DrawThreads {
  explicit DrawThreads(int n) : before(drawThreads()) { setDrawThreads(n); }
  ~DrawThreads() { setDrawThreads(before); }
  int before;
};

// Heads and mirrors of the bundled library, enough of them to be shared out, some loose and
// some in two nested, turned groups with risers and trusses; pointed every way so that spots
// fall on every face and some into corners, with gobo outlines, two-gobo wheels and a closing
// iris.
struct Rig : LightRig {
  explicit Rig(int panes) : LightRig(panes) {
    std::mt19937 rng{7};
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    outer = list().newGroup();
    outer->posn->set(300, 20, 100, true);
    outer->orient->set(0, 30, 0, true);
    inner = list().newGroup();
    inner->posn->set(150, 30, 50, true);
    inner->orient->set(10, -45, 5, true);
    outer->linkMember(inner);
    Truss* truss = list().newTruss();
    truss->setAutoButt(0);
    truss->posn->set(0, 120, 0);
    outer->linkMember(truss);
    Riser* riser = list().newRiser();
    riser->setAutoButt(0);
    riser->setWorldPosition(700, 10, 300);
    for (int i = 0; i < 72; ++i) {
      const Vec3 at{double(pick(40, 960)), double(pick(60, 190)), double(pick(40, 460))};
      Light* light = i % 3 == 2
                         ? static_cast<Light*>(place<MMLight>(at, pick(-170, 170), pick(-80, 80)))
                         : static_cast<Light*>(place<MHLight>(at, pick(-180, 180), pick(-85, 85)));
      light->setAutoButt(0);
      light->setSize(20 + 2 * pick(0, 10), 10, 10);
      light->beam->setConeAngle(pick(4, 60));
      if (i % 4 == 1) light->beam->setGoboCount(2);
      for (int g = 0; g < light->beam->goboCount(); ++g) {
        light->beam->setGoboIndex(g, pick(0, 8));
        light->beam->setGoboOrientation(g, pick(0, 359));
      }
      if (i % 5 == 3) light->beam->setAperture(0.4);
      // Group members are placed in their group's frame.
      if (i % 6 == 0) inner->linkMember(light);
      if (i % 6 == 1) outer->linkMember(light);
      if (i % 6 < 2) light->posn->set(pick(-60, 60), pick(-40, 40), pick(-60, 60));
      lights.push_back(light);
    }
    // Enough objects besides for the panes to be fitted side by side, and four panes'
    // outlines to be projected so.
    for (int i = 0; i < 190; ++i) {
      Riser* r = i % 2 ? static_cast<Riser*>(list().newTruss()) : list().newRiser();
      r->setAutoButt(0);
      r->setSize(pick(5, 80), pick(5, 40), pick(5, 80));
      r->setWorldOrientation(0, pick(0, 359), 0);
      r->setWorldPosition(pick(0, 1000), pick(0, 200), pick(0, 500));
      if (i % 4 == 0) inner->linkMember(r);
    }
    list().groupsChanged();
    EXPECT_GE(list().count(), 256);
  }

  // Frame k's input: the groups move to and fro, and some heads turn.
  void change(int k) {
    outer->posn->set(300 + 20 * (k % 2), 20, 100, true);
    inner->orient->set(10 - 25 * (k % 2), -45, 5, true);
    for (size_t i = 0; i < lights.size(); i += 5) {
      lights[i]->setPan(lights[i]->getPan() + 17);
      lights[i]->setTilt(-lights[i]->getTilt());
    }
  }

  Group* outer;
  Group* inner;
  std::vector<Light*> lights;
};

void add(std::string& out, double v) {
  char text[40];
  std::snprintf(text, sizeof text, " %a", v);
  out += text;
}
void add(std::string& out, const Vec3& v) {
  add(out, v.x);
  add(out, v.y);
  add(out, v.z);
}
void add(std::string& out, int v) {
  out += ' ' + std::to_string(v);
}

// Everything the geometry phases leave, exactly, and every call drawn.
std::string state(Rig& rig) {
  std::string out;
  const ViewList& views = *rig.theatre->viewList;
  for (int pane = 0; pane < 4; ++pane) {
    out += "\npane";
    for (int i = 0; i < 2; ++i) {
      add(out, views.paneScale[pane][i]);
      add(out, views.paneOffset[pane][i]);
    }
  }
  ObjectList& objects = rig.list();
  const ObjectList::PlacementFrame frame(objects);
  for (const auto& o : objects.objects()) {
    out += "\nobject ";
    out += o->typeLetter;
    add(out, o->worldPosition());
    add(out, o->worldOrientation());
    for (int pane = 0; pane < 4; ++pane) {
      const Represent* r = o->representation(pane);
      if (!r) continue;
      out += "\n rep";
      add(out, pane);
      for (double e : {r->extent.xMin, r->extent.xMax, r->extent.yMin, r->extent.yMax}) add(out, e);
      for (int k = 0; k < r->polygons.count(); ++k) {
        const PolygonEntry& p = r->polygons[k];
        for (int i = 0; i < p.pointCount(); ++i) {
          add(out, p.viewPoint(i));
          add(out, p.planePoint(i).x);
          add(out, p.planePoint(i).y);
        }
      }
    }
    const auto* light = dynamic_cast<const Light*>(o.get());
    if (!light) continue;
    const Beam& beam = *light->beam;
    out += "\n beam";
    add(out, beam.origin);
    for (int i = 0; i < beam.rayCount(); ++i) add(out, beam.rayEnd(i));
    for (int i = 0; i < beam.recordCount(); ++i) {
      const SpotRecord& s = beam.record(i);
      add(out, s.ray);
      add(out, s.face);
      add(out, int(s.kind));
      add(out, s.point);
    }
    for (int p = 0; p < beam.spots.count(); ++p) {
      const SpotPoly& poly = beam.spots.poly(p);
      out += "\n spot";
      add(out, poly.face);
      for (int i = 0; i < poly.vertexCount(); ++i) {
        add(out, poly.vertex(i).point);
        for (const ScreenPoint& s : poly.vertex(i).pixels) {
          add(out, s.x);
          add(out, s.y);
        }
      }
    }
  }
  for (int pane = 0; pane < 4; ++pane) out += "\ncanvas\n" + rig.canvas[pane]->describeCalls();
  return out;
}

TEST(FrameThreads, SharedOutGeometryIsTheSameToTheBit) {
  constexpr int kFrames = 6;
  for (const int panes : {1, 4}) {
    std::vector<std::string> alone;
    {
      const DrawThreads one(1);
      Rig rig(panes);
      for (int k = 0; k < kFrames; ++k) {
        rig.change(k);
        rig.frame();
        alone.push_back(state(rig));
      }
      // What the frames must show for the test to mean anything: beams over several faces,
      // into corners, and lights placed through both groups.
      int edges = 0, roomCorners = 0;
      for (Light* l : rig.lights) {
        for (int i = 0; i < l->beam->recordCount(); ++i)
          edges += l->beam->record(i).kind == SpotKind::Corner;
        roomCorners += l->beam->spots.count() == 3;
      }
      EXPECT_GT(edges, 0);
      EXPECT_GT(roomCorners, 0);
      EXPECT_EQ(rig.inner->parentGroup, rig.outer);
      EXPECT_EQ(rig.lights[0]->parentGroup, rig.inner);
    }
    for (const int threads : {2, 4}) {
      const DrawThreads n(threads);
      Rig rig(panes);
      for (int k = 0; k < kFrames; ++k) {
        SCOPED_TRACE(testing::Message()
                     << panes << " panes, " << threads << " threads, frame " << k);
        rig.change(k);
        rig.frame();
        EXPECT_TRUE(state(rig) == alone[size_t(k)]);
      }
    }
  }
}

TEST(FrameThreads, ObjectsWithoutViewsBuildNothing) {
  // The views are gone while a list builds (a theatre being taken down): nothing to do.
  Rig rig(4);
  const DrawThreads n(4);
  std::unique_ptr<ViewList> views = std::move(rig.theatre->viewList);
  rig.list().buildPhase();
  rig.list().projectPhase();
  for (Light* l : rig.lights) {
    EXPECT_EQ(l->representation(0), nullptr);
    EXPECT_FALSE(l->beam->hasRays());
  }
  rig.theatre->viewList = std::move(views);
}

}  // namespace
