/*
 * Converts between MVR archives and the theatre's objects. On import, each GDTF the fixtures name
 * is imported once per spec and mode. Each object becomes a position and angles in our Y-up axes,
 * scaled by request.unit (millimetres per theatre unit). A shift is then computed, and for a new
 * theatre a wall size, that puts the rig in the positive quadrant, before lights, trusses, risers
 * and groups are built. On export, top-level objects are written recursively with UUIDs derived
 * from their names. The scene is zipped with a shared unit-box glTF and one GDTF per device:
 * either the one an import kept or a generated minimal one.
 */
#include "exchange/mvrrig.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/text.h"
#include "exchange/exchangeio.h"
#include "exchange/gdtf.h"
#include "exchange/gdtfimport.h"
#include "exchange/mvr.h"
#include "exchange/ziparchive.h"
#include "fixtures/attributes.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "fixtures/fixturetext.h"
#include "geometry/transformation.h"
#include "model/content.h"
#include "model/dialogedits.h"
#include "model/group.h"
#include "model/light.h"
#include "model/mhlight.h"
#include "model/mmlight.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/truss.h"
#include "model/undo.h"
#include "model/walls.h"
#include "platform/files.h"
#include "values/value.h"

namespace lmv {

namespace {

constexpr double kPi = 3.141592653589793;
// A position whose magnitude reaches this is dropped, and sizes are clamped to it.
constexpr double kMaxCoordinate = 1e7;  // theatre units; farther is no stage
// The archive name of the one cube geometry that every exported truss and riser refers to.
const char kBoxFile[] = "lumivor-box.gltf";

double degrees(double radians) {
  return radians * 180 / kPi;
}

// Columns scaled to unit length (a matrix may carry a scale); the lengths are returned.
void normalise(const double r[3][3], double out[3][3], double lengths[3]) {
  for (int j = 0; j < 3; ++j) {
    double len = std::sqrt(r[0][j] * r[0][j] + r[1][j] * r[1][j] + r[2][j] * r[2][j]);
    lengths[j] = len;
    // A column shorter than 1e-12 is replaced by the matching identity column, so a zero scale
    // never causes a division by zero.
    for (int i = 0; i < 3; ++i) out[i][j] = len > 1e-12 ? r[i][j] / len : (i == j ? 1 : 0);
  }
}

// C maps MVR axes to ours: (X, Y, Z) -> (X, Z, -Y).
void toOurs(const double v[3], double out[3]) {
  // MVR (1,2,3) becomes ours (1,3,-2).
  out[0] = v[0];
  out[1] = v[2];
  out[2] = -v[1];
}
// The inverse of toOurs: ours (1,3,-2) becomes MVR (1,2,3).
void toMvr(const double v[3], double out[3]) {
  out[0] = v[0];
  out[1] = -v[2];
  out[2] = v[1];
}

std::string trimmed(std::string s) {
  while (!s.empty() && isWhite(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && isWhite(s[i])) ++i;
  return s.substr(i);
}

// Single quotes are left as they are, since every attribute written in this file is double-quoted.
std::string xmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

double mvrUnitMillimetres(const std::string& unit) {
  // Any other unit text gives 0.
  return unit == "mm" ? 1 : unit == "cm" ? 10 : unit == "in" ? 25.4 : 0;
}

// The map is in key order and zero counts are left out: {"Truss":2,"VideoScreen":3} gives
// "skipped: 2 Truss, 3 VideoScreen". With nothing counted it returns an empty string.
std::string MvrImportResult::skippedLine() const {
  std::string s;
  for (const auto& [kind, n] : skipped)
    if (n > 0) s += (s.empty() ? "skipped: " : ", ") + std::to_string(n) + " " + kind;
  return s;
}

void mvrRotationToAngles(const double mvr[3][3], double angles[3]) {
  // Q = C R C^T, then read as R_y(-ay) R_z(-az) R_x(-ax).
  double r[3][3], len[3], q[3][3], col[3];
  // Scale is removed first, so only the rotation reaches the angles.
  normalise(mvr, r, len);
  double tmp[3][3];
  for (int j = 0; j < 3; ++j) {  // C R: each column through C
    double c[3] = {r[0][j], r[1][j], r[2][j]};
    toOurs(c, col);
    for (int i = 0; i < 3; ++i) tmp[i][j] = col[i];
  }
  for (int i = 0; i < 3; ++i) {  // (C R) C^T: each row through C
    double row[3] = {tmp[i][0], tmp[i][1], tmp[i][2]};
    toOurs(row, col);
    for (int j = 0; j < 3; ++j) q[i][j] = col[j];
  }
  // Clamped because rounding can push the entry just outside the range asin accepts.
  double sz = std::clamp(q[1][0], -1.0, 1.0);
  double z = std::asin(sz), x, y;
  // The usual case. Otherwise z is at ±90 degrees, x is fixed at 0, and y is read from the
  // remaining entries; dividing by sz (±1) restores their sign.
  if (std::cos(z) > 1e-9) {
    x = std::atan2(-q[1][2], q[1][1]);
    y = std::atan2(-q[2][0], q[0][0]);
  } else {
    x = 0;
    y = std::atan2(q[2][1] / sz, -q[0][1] / sz);
  }
  // Negated to match the R_y(-ay) R_z(-az) R_x(-ax) reading. Adding 0.0 turns a negative zero into
  // 0.
  angles[0] = -degrees(x) + 0.0;
  angles[1] = -degrees(y) + 0.0;
  angles[2] = -degrees(z) + 0.0;
}

void anglesToMvrRotation(const double angles[3], double r[3][3]) {
  // Q is found by applying the object transformation, with this axis order, to each basis vector.
  // The result carries no scale.
  Transformation t(kAxisX, kAxisZ, kAxisY);
  t.set({}, Vec3{angles[0], angles[1], angles[2]});
  double q[3][3];
  for (int j = 0; j < 3; ++j) {
    Vec3 e{j == 0 ? 1.0 : 0.0, j == 1 ? 1.0 : 0.0, j == 2 ? 1.0 : 0.0};
    Vec3 c = t.apply(e);
    q[0][j] = c.x;
    q[1][j] = c.y;
    q[2][j] = c.z;
  }
  // R = C^T Q C.
  double tmp[3][3], v[3];
  for (int j = 0; j < 3; ++j) {
    double c[3] = {q[0][j], q[1][j], q[2][j]};
    toMvr(c, v);
    for (int i = 0; i < 3; ++i) tmp[i][j] = v[i];
  }
  for (int i = 0; i < 3; ++i) {
    double row[3] = {tmp[i][0], tmp[i][1], tmp[i][2]};
    toMvr(row, v);
    for (int j = 0; j < 3; ++j) r[i][j] = v[j];
  }
}

// ------------------------------------------------------------------ import

namespace {

// A placement computed for one MVR object. A null object means the object was dropped.
struct Placed {
  const MvrObject* object;
  double position[3];  // ours, before the shift into the box
  double angles[3];
  // size is meaningful only when sized is true.
  int size[3];
  bool sized;
  double half[3];  // half the extent of the turned box along our world axes
};

// Carries one import run. devices maps each spec and mode to the personality their fixtures bind
// to.
class RigImport {
 public:
  RigImport(Theatre& t, const MvrImport& r, MvrImportResult& out) : t(t), request(r), out(out) {}

  // Types are imported before any light is built so that lights can bind to them. Every object is
  // placed before frame, because the shift depends on all of them. Groups are created first so
  // that objects can be added to them by scene index. Existing fixture handles are gathered so
  // that new ones do not repeat them.
  void run(const ZipArchive& archive, const MvrScene& scene) {
    out.warnings = scene.warnings;
    out.skipped = scene.skipped;
    importTypes(archive, scene);
    std::vector<Placed> placed;
    for (const MvrObject& o : scene.objects) {
      Placed p = place(o);
      if (!p.object) continue;
      placed.push_back(p);
    }
    double shift[3] = {0, 0, 0};
    frame(placed, shift);
    std::vector<Group*> groups;
    ObjectList& list = *t.content->objectList;
    // One Group for each scene group, with the same indices.
    for (size_t i = 0; i < scene.groups.size(); ++i) groups.push_back(list.newGroup());
    std::set<int> handles;
    for (const auto& o : list.objects())
      if (o->fixtureHandle >= 0) handles.insert(o->fixtureHandle);
    for (const Placed& p : placed) {
      ObjectEntry* made = build(p, shift, handles);
      // An object joins only its innermost group; outer groups receive the inner groups below.
      if (made && p.object->group >= 0) groups[size_t(p.object->group)]->addMember(made);
    }
    for (size_t i = 0; i < scene.groups.size(); ++i) {
      int parent = scene.groups[i].parent;
      // Linked only after all groups exist, since a group refers to its parent by index.
      if (parent >= 0) groups[size_t(parent)]->addMember(groups[i]);
    }
    out.groups = int(groups.size());
  }

 private:
  // Every GDTF the fixtures name, imported once per mode.
  void importTypes(const ZipArchive& archive, const MvrScene& scene) {
    for (const MvrObject& o : scene.objects) {
      if (o.kind != MvrObject::Fixture || o.gdtfSpec.empty()) continue;
      std::string key = o.gdtfSpec + "\n" + o.gdtfMode;
      // The key is marked "" before any attempt, so a failed type is not tried again, and its
      // fixtures find "" and fall back to the built-in personality.
      if (devices.count(key)) continue;
      devices[key] = "";
      int index = archive.find(o.gdtfSpec);
      // The spec is also tried with ".gdtf" appended, for scenes that leave the extension out.
      if (index < 0) index = archive.find(o.gdtfSpec + ".gdtf");
      std::string bytes, error;
      GdtfFixture f;
      std::string label = "GDTF \"" + o.gdtfSpec + "\"";
      if (index < 0) {
        out.warnings.push_back(label +
                               " is not in the archive: its fixtures use the built-in personality");
        continue;
      }
      if (!archive.read(index, bytes, error) ||
          !readGdtfBytes(bytes.data(), bytes.size(), f, error)) {
        out.warnings.push_back(label + ": " + error +
                               "; its fixtures use the built-in personality");
        continue;
      }
      // A type this program wrote for one of its own personalities binds to that personality.
      FixtureList* index2 = t.content->fixtureList.get();
      // generatedGdtf writes Manufacturer "Lumivor" and the device as Name, so such a type is
      // bound back to the existing personality instead of being imported again.
      if (f.manufacturer == "Lumivor" && index2 && index2->findEntry(f.name)) {
        devices[key] = f.name;
        continue;
      }
      // The label joins the MVR path and the spec for messages. The GDTF's own bytes are passed so
      // the import keeps them beside the extension file, and the index lists the new fixture at
      // once.
      GdtfImport g{request.path + ": " + o.gdtfSpec, o.gdtfMode, request.fixtureFolder,
                   request.extensionFolder,          index2,     bytes};
      GdtfImportResult r = importGdtfFixture(f, g);
      if (!r.ok) {
        out.warnings.push_back(r.error + "; its fixtures use the built-in personality");
        continue;
      }
      devices[key] = r.device;
      kinds[r.device] = r.kind;
    }
  }

  // Only sized objects use their box centre as the position; fixtures and unmeasured trusses use
  // the matrix origin. For example, a box from (0,0,0) to (2000,1000,500) mm with identity matrix
  // and unit 10 has centre (1000,500,250). That becomes ours (1000,250,-500), and dividing by the
  // unit gives position (100,25,-50) and size (200,50,100).
  Placed place(const MvrObject& o) {
    Placed p{&o, {}, {}, {0, 0, 0}, false, {0, 0, 0}};
    double local[3] = {0, 0, 0};
    double r[3][3], len[3];
    normalise(o.world.r, r, len);
    if (o.kind != MvrObject::Fixture) {
      // A truss without a measured box is still built, but unsized; a scene object without one is
      // dropped.
      if (!o.hasBox && o.kind == MvrObject::SceneObject) {
        ++out.skipped["SceneObject without a measurable geometry"];
        return {};
      }
      if (o.hasBox) {
        double ext[3];
        for (int i = 0; i < 3; ++i) {
          local[i] = (o.boxMin[i] + o.boxMax[i]) / 2;
          // Multiplied by the column length, so a scale in the matrix grows the size.
          ext[i] = (o.boxMax[i] - o.boxMin[i]) * len[i] / request.unit;
        }
        double ours[3];
        toOurs(ext, ours);
        for (int i = 0; i < 3; ++i) {
          ours[i] = std::fabs(ours[i]);
          // Each size is rounded and kept between 1 and kMaxCoordinate units.
          p.size[i] = int(std::lround(std::clamp(ours[i], 1.0, kMaxCoordinate)));
        }
        p.sized = true;
        double world[3];
        // The extent of the turned box along each world axis is the sum of |r[i][j]| times the
        // half extents. The unnormalised matrix is used, so scale is included.
        for (int i = 0; i < 3; ++i) {
          world[i] = 0;
          for (int j = 0; j < 3; ++j)
            world[i] += std::fabs(o.world.r[i][j]) * (o.boxMax[j] - o.boxMin[j]) / 2 / request.unit;
        }
        toOurs(world, p.half);
        for (double& h : p.half) h = std::fabs(h);
      }
    }
    double w[3];
    for (int i = 0; i < 3; ++i)
      w[i] = o.world.o[i] + o.world.r[i][0] * local[0] + o.world.r[i][1] * local[1] +
             o.world.r[i][2] * local[2];
    toOurs(w, p.position);
    for (double& c : p.position) {
      c /= request.unit;
      // Written as a negated comparison so that a NaN coordinate is also dropped.
      if (!(std::fabs(c) < kMaxCoordinate)) {
        out.warnings.push_back(kindName(o) + " \"" + o.name +
                               "\": placed beyond any stage; skipped");
        ++out.skipped[kindName(o)];
        return {};
      }
    }
    // mvrRotationToAngles removes the scale itself.
    mvrRotationToAngles(o.world.r, p.angles);
    return p;
  }

  static std::string kindName(const MvrObject& o) {
    return o.kind == MvrObject::Fixture ? "Fixture"
           : o.kind == MvrObject::Truss ? "Truss"
                                        : "SceneObject";
  }

  // The shift into our quadrant and, for a new theatre, the box that holds everything.
  void frame(const std::vector<Placed>& placed, double shift[3]) {
    if (placed.empty()) return;
    double lo[3], hi[3];
    // Seeded from the first position; every object then widens the bounds by its half extents.
    for (int i = 0; i < 3; ++i) lo[i] = hi[i] = placed.front().position[i];
    for (const Placed& p : placed)
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], p.position[i] - p.half[i]);
        hi[i] = std::max(hi[i], p.position[i] + p.half[i]);
      }
    // margin is one metre, expressed in theatre units.
    const double margin = 1000 / request.unit;  // a metre
    int box[3];
    t.walls->getSize(box);
    // Only X and Z, the horizontal axes, are handled here; the vertical Y is handled after the
    // loop.
    for (int i = 0; i < 3; i += 2) {
      if (request.keepBox) {
        // Centred in the kept box unless it already lies inside.
        if (lo[i] < 0 || hi[i] > box[i]) shift[i] = box[i] / 2.0 - (lo[i] + hi[i]) / 2;
      } else if (lo[i] < 0) {
        // A rig already in our quadrant (one this program exported) keeps its coordinates.
        shift[i] = margin - lo[i];
      }
    }
    // Applied whether or not the box is kept: the lowest point is lifted to height 0.
    if (lo[1] < 0) shift[1] = -lo[1];  // nothing below the floor
    if (!request.keepBox) {
      int size[3];
      for (int i = 0; i < 3; ++i)
        size[i] =
            int(std::ceil(std::max(hi[i] + shift[i] + (i == 1 ? margin / 2 : margin), margin)));
      t.walls->setSize(size[0], size[1], size[2]);
    }
  }

  ObjectEntry* build(const Placed& p, const double shift[3], std::set<int>& handles) {
    ObjectList& list = *t.content->objectList;
    const MvrObject& o = *p.object;
    Riser* object = nullptr;
    if (o.kind == MvrObject::Fixture) {
      // A fixture with no GDTFSpec, or one whose type failed, finds "" here.
      std::string device = devices[o.gdtfSpec + "\n" + o.gdtfMode];
      FixtureEntry* entry = device.empty() ? nullptr : t.content->fixtureList->findEntry(device);
      // A moving mirror only when the bound personality's kind is 'm'; anything unknown becomes a
      // moving head.
      bool mirror = entry && entry->kind() == 'm';
      Light* light = mirror ? static_cast<Light*>(list.newMMLight()) : list.newMHLight();
      // A built-in personality comes back as the light's own default, not bound by name.
      if (!device.empty() && device != "KorStdMHead" && device != "KorStdMMirr")
        light->bindPersonality(device, false);
      else
        light->bindPersonality("", true);
      patch(*light, o);
      handle(*light, o, handles);
      object = light;
      ++out.lights;
    } else if (o.kind == MvrObject::Truss) {
      object = list.newTruss();
      ++out.trusses;
    } else {
      object = list.newRiser();
      ++out.risers;
    }
    object->setAutoButt(0);
    // The size is set before orientation and position.
    if (p.sized) object->setSize(p.size[0], p.size[1], p.size[2]);
    object->setWorldOrientation(Vec3{p.angles[0], p.angles[1], p.angles[2]});
    object->setWorldPosition(
        Vec3{p.position[0] + shift[0], p.position[1] + shift[1], p.position[2] + shift[2]});
    return object;
  }

  void patch(Light& light, const MvrObject& o) {
    const std::pair<int, std::string>* first = nullptr;
    // The address with the lowest break number is patched; the others are only counted.
    for (const auto& a : o.addresses)
      if (!first || a.first < first->first) first = &a;
    if (o.addresses.size() > 1) ++out.skipped["second address of a multi-break Fixture"];
    if (!first) {
      light.disablePatch();
      return;
    }
    long long channel = 0;
    const std::string text = trimmed(first->second);
    if (!parseMvrAddress(text, channel)) {
      out.warnings.push_back("Fixture \"" + o.name + "\": address \"" + text +
                             "\" is neither a number nor universe.address; unpatched");
      light.disablePatch();
    } else if (channel + std::max(1, light.channelCount) > kDmxLines * 512) {
      out.warnings.push_back("Fixture \"" + o.name + "\": address " + text +
                             " lies beyond line H; unpatched");
      light.disablePatch();
    } else {
      light.setPatch(int(channel));
    }
  }

  // A FixtureID is used when it is a non-negative integer not already taken. Otherwise the handle
  // is one above the highest handle in use, or 1 when there is none: with handles {3,7}, FixtureID
  // "3" gets 8. A warning is given only when a FixtureID was present.
  void handle(Light& light, const MvrObject& o, std::set<int>& handles) {
    const std::string id = trimmed(o.fixtureId);
    int h = -1;
    // Keeping h below INT_MAX means "highest plus one" cannot overflow later.
    if (!id.empty() && parseInt(id, h) && h >= 0 && h < INT_MAX && !handles.count(h)) {
      light.fixtureHandle = h;
    } else {
      h = handles.empty() ? 1 : *handles.rbegin() + 1;
      if (!id.empty())
        out.warnings.push_back("Fixture \"" + o.name + "\": FixtureID \"" + id +
                               "\" cannot be a handle here; handle " + std::to_string(h) +
                               " given");
      light.fixtureHandle = h;
    }
    // Recorded so later fixtures in the same import avoid it.
    handles.insert(light.fixtureHandle);
  }

  Theatre& t;
  const MvrImport& request;
  MvrImportResult& out;
  std::map<std::string, std::string> devices;  // spec + "\n" + mode -> device
  std::map<std::string, char> kinds;
};

}  // namespace

MvrImportResult importMvr(Theatre& theatre, const MvrImport& request) {
  MvrImportResult out;
  std::string error;
  // If the archive cannot be opened or read, the theatre is not touched and ok stays false.
  auto archive = ZipArchive::openFile(request.path, error);
  MvrScene scene;
  if (!archive || !readMvrArchive(*archive, scene, error)) {
    out.error = request.path + ": " + error;
    return out;
  }
  if (request.undoable) {
    // The whole import is recorded within this one undo step.
    theatre.undo->beginStep();
    RigImport(theatre, request, out).run(*archive, scene);
  } else {
    // As the report import: no step and no modification of a theatre being built.
    theatre.undo = std::make_unique<Undo>(&theatre, theatre.valueList);
    // busy is raised only while the objects are built.
    theatre.busy = 1;
    RigImport(theatre, request, out).run(*archive, scene);
    theatre.busy = 0;
    theatre.modificationCount = 0;
    theatre.undo->enableRecording();
  }
  // ok is true even when warnings or skipped counts were reported.
  out.ok = true;
  return out;
}

// ------------------------------------------------------------------ export

namespace {

// A UUID of the name, the same for the same name: FNV-1a spread over 128 bits, version and
// variant bits set as for a name-based UUID.
std::string nameUuid(const std::string& name) {
  // The hash is deterministic, so the same theatre name, object index, type and handle give the
  // same UUID on every export.
  uint64_t a = 1469598103934665603ull, b = 1099511628211ull ^ 0x9e3779b97f4a7c15ull;
  for (unsigned char c : name) {
    a = (a ^ c) * 1099511628211ull;
    b = (b ^ c) * 0x100000001b3ull + (a >> 29);
  }
  unsigned char bytes[16];
  for (int i = 0; i < 8; ++i) {
    bytes[i] = uint8_t(a >> (8 * i));
    bytes[8 + i] = uint8_t(b >> (8 * i));
  }
  // The high nibble of byte 6 is set to 5 (the version) and the top two bits of byte 8 to binary
  // 10 (the variant).
  bytes[6] = uint8_t((bytes[6] & 0x0f) | 0x50);
  bytes[8] = uint8_t((bytes[8] & 0x3f) | 0x80);
  char out[40];
  // Uppercase hex in the 8-4-4-4-12 grouping.
  snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
           bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
           bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return out;
}

std::string number(double v) {
  char buf[40];
  // Six decimals. Adding 0.0 turns a negative zero into 0.
  snprintf(buf, sizeof buf, "%.6f", v + 0.0);
  return buf;
}

std::string matrixText(const double r[3][3], const double o[3]) {
  std::string s;
  // Columns are written as u, v, w and then the origin, the order parseMvrMatrix reads them in.
  for (int j = 0; j < 3; ++j)
    s += "{" + number(r[0][j]) + "," + number(r[1][j]) + "," + number(r[2][j]) + "}";
  return s + "{" + number(o[0]) + "," + number(o[1]) + "," + number(o[2]) + "}";
}

// The GDTF attribute that stands for a slot in a generated type.
const char* gdtfAttribute(int slot) {
  // A slot with no case here returns null, and generatedGdtf leaves it out.
  switch (slot) {
    case kPan:
      return "Pan";
    case kTilt:
      return "Tilt";
    case kDimmer:
      return "Dimmer";
    case kZoom:
      return "Zoom";
    case kIris:
      return "Iris";
    case kFocus:
      return "Focus1";
    case kShutter:
      return "Shutter1";
    case kPrism:
      return "Prism1";
    case kFrost:
      return "Frost1";
    case kGobo1:
      return "Gobo1";
    case kGobo1Rotate:
      return "Gobo1Pos";
    case kGobo2:
      return "Gobo2";
    case kGobo2Rotate:
      return "Gobo2Pos";
    case kColorWheel1:
      return "Color1";
    case kColorWheel2:
      return "Color2";
    case kColorWheel3:
      return "Color3";
    case kColorWheel4:
      return "Color4";
    case kRed:
      return "ColorAdd_R";
    case kGreen:
      return "ColorAdd_G";
    case kBlue:
      return "ColorAdd_B";
    default:
      return nullptr;
  }
}

// A minimal GDTF describing a personality's channels, for one without a GDTF of its own.
std::string generatedGdtf(const FixtureEntry* e, const std::string& device, char kind) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">\n"
      "<FixtureType Name=\"" +
      xmlText(device) + "\" ShortName=\"" + xmlText(device) +
      "\" Manufacturer=\"Lumivor\" Description=\"Generated from a Lumivor personality\" "
      "FixtureTypeID=\"" +
      nameUuid("gdtf:" + device) +
      "\">\n"
      "<AttributeDefinitions><FeatureGroups/><Attributes/></AttributeDefinitions>\n"
      "<Geometries><Geometry Name=\"Base\"><Axis Name=\"" +
      std::string(kind == 'm' ? "Mirror" : "Yoke") +
      "\"><Axis Name=\"Head\"><Beam Name=\"Beam\"/></Axis></Axis></Geometry></Geometries>\n"
      "<DMXModes><DMXMode Name=\"Default\" Geometry=\"Base\"><DMXChannels>\n";
  std::set<int> used;
  // A null entry gives a mode with no channels.
  for (int slot = 0; e && slot < kAttributeSlots; ++slot) {
    const DmxSpecs* specs = e->attribute(slot);
    const char* attr = gdtfAttribute(slot);
    const DmxSpec* s = specs ? specs->firstOfMode(ModeValue) : nullptr;
    // The first value-mode spec of each slot is used. A slot is left out if it has no GDTF name,
    // no spec, no ranges, or a specOffset of 65536 or more.
    if (!attr || !s || s->ranges.empty() || s->specOffset >= 65536) continue;
    // One or two bytes, written coarse first: 0-based channels 4 and 5 become Offset "5,6".
    int bytes = std::clamp(s->channelCount, 1, 2);
    std::string offset;
    bool clash = false;
    for (int b = 0; b < bytes; ++b) {
      int c = s->channels[b] + 1;
      // A channel outside 1..512, or one another slot already uses, drops the whole slot.
      clash |= c < 1 || c > 512 || used.count(c);
      offset += (b ? "," : "") + std::to_string(c);
    }
    if (clash) continue;
    for (int b = 0; b < bytes; ++b) used.insert(s->channels[b] + 1);
    const Range& r = s->ranges.front();
    // Only the first range sets the physical endpoints. Dimmer and RGB are divided by 255, so a
    // range ending at 255 ends at 1.0.
    double from = r.offset + r.low * r.scale, to = r.offset + r.high * r.scale;
    if (slot == kDimmer || slot == kRed || slot == kGreen || slot == kBlue) from /= 255, to /= 255;
    x += std::string("<DMXChannel DMXBreak=\"1\" Offset=\"") + offset +
         "\" Geometry=\"Head\"><LogicalChannel Attribute=\"" + attr +
         "\"><ChannelFunction Attribute=\"" + attr + "\" DMXFrom=\"0/1\" PhysicalFrom=\"" +
         number(from) + "\" PhysicalTo=\"" + number(to) + "\"/></LogicalChannel></DMXChannel>\n";
  }
  return x + "</DMXChannels></DMXMode></DMXModes>\n</FixtureType>\n</GDTF>\n";
}

// A unit cube (one metre, centred) as glTF, scaled by each riser's and truss's geometry matrix.
std::string boxGltf() {
  // 8 positions (float32 x3), then 36 uint16 indices: one buffer, base64 in a data URI.
  const float p[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                         {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                         {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
  const uint16_t idx[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                            2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
  // 8 positions × 3 floats × 4 bytes = 96 bytes, then 36 × 2 = 72 bytes of indices: the 168 bytes
  // the buffer declares.
  std::string raw(reinterpret_cast<const char*>(p), sizeof p);
  raw.append(reinterpret_cast<const char*>(idx), sizeof idx);
  static const char* const b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string enc;
  // Base64: each three bytes become four characters, with '=' for missing bytes. 168 bytes is 56
  // whole groups, so the output is 224 characters with no padding.
  for (size_t i = 0; i < raw.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(raw[i])) << 16;
    if (i + 1 < raw.size()) v |= uint32_t(uint8_t(raw[i + 1])) << 8;
    if (i + 2 < raw.size()) v |= uint8_t(raw[i + 2]);
    enc += b64[(v >> 18) & 63];
    enc += b64[(v >> 12) & 63];
    enc += i + 1 < raw.size() ? b64[(v >> 6) & 63] : '=';
    enc += i + 2 < raw.size() ? b64[v & 63] : '=';
  }
  return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Lumivor\"},\"scene\":0,\"scenes\":[{"
         "\"nodes\":[0]}],"
         "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},"
         "\"indices\":1}]}],"
         "\"buffers\":[{\"byteLength\":168,\"uri\":\"data:application/octet-stream;base64," +
         enc +
         "\"}],"
         "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":96,\"target\":34962},"
         "{\"buffer\":0,\"byteOffset\":96,\"byteLength\":72,\"target\":34963}],"
         "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":8,\"type\":\"VEC3\","
         "\"min\":[-0.5,-0.5,-0.5],\"max\":[0.5,0.5,0.5]},"
         "{\"bufferView\":1,\"componentType\":5123,\"count\":36,\"type\":\"SCALAR\"}]}";
}

// Builds the scene text, and collects the GDTF bytes and mode name for each device it exports.
class RigExport {
 public:
  RigExport(Theatre& t, const MvrExport& r) : t(t), request(r) {}

  bool run(std::string& error) {
    const ObjectList& list = *t.content->objectList;
    std::string body;
    // Only top-level objects are written here; group members are written inside their GroupObject.
    for (const auto& o : list.objects())
      if (!o->parentGroup) body += object(*o);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<GeneralSceneDescription verMajor=\"1\" verMinor=\"6\" provider=\"Lumivor\" "
        "providerVersion=\"7.20\">\n"
        "<Scene><Layers><Layer uuid=\"" +
        nameUuid(identity + "layer") + "\" name=\"Lumivor\"><ChildList>\n" + body +
        "</ChildList></Layer></Layers></Scene>\n</GeneralSceneDescription>\n";
    std::vector<std::pair<std::string, std::string>> entries{{"GeneralSceneDescription.xml", xml}};
    // The cube file is included only if a truss or riser was written.
    if (needBox) entries.push_back({kBoxFile, boxGltf()});
    for (auto& [name, bytes] : types) entries.push_back({name, bytes});
    std::string zip;
    if (!buildZip(entries, zip, error)) return false;
    AtomicFile file(request.path);
    if (!file.stream() || fwrite(zip.data(), 1, zip.size(), file.stream()) != zip.size() ||
        !file.commit()) {
      // The error names the path and the text for errno.
      error = "cannot write " + request.path + ": " + strerror(errno);
      return false;
    }
    return true;
  }

  // Prefix for every name hashed into a UUID; exportMvr adds the theatre name.
  std::string identity = "lumivor:";

 private:
  std::string placement(const ObjectEntry& o) {
    Vec3 p = o.worldPosition(), a = o.worldOrientation();
    double angles[3] = {a.x, a.y, a.z}, r[3][3],
           ours[3] = {p.x * request.unit, p.y * request.unit, p.z * request.unit}, w[3];
    anglesToMvrRotation(angles, r);
    toMvr(ours, w);
    return "<Matrix>" + matrixText(r, w) + "</Matrix>";
  }

  std::string object(const ObjectEntry& o) {
    // The UUID depends on the list index, type letter and handle, so it stays the same across
    // exports while these stay the same.
    const int index = t.content->objectList->indexOf(&o);
    const std::string uuid = nameUuid(identity + std::to_string(index) + ":" + o.typeLetter + ":" +
                                      std::to_string(o.fixtureHandle));
    if (const Group* g = o.asGroup()) {
      std::string s = "<GroupObject uuid=\"" + uuid + "\" name=\"Group " + std::to_string(index) +
                      "\"><ChildList>\n";
      for (const ObjectEntry* m : g->members()) s += object(*m);
      return s + "</ChildList></GroupObject>\n";
    }
    if (const auto* light = dynamic_cast<const Light*>(&o)) return fixture(*light, uuid);
    const Riser* riser = o.asRiser();
    // Any other kind of object writes nothing.
    if (!riser) return "";
    needBox = true;
    IVec3 size = riser->getSize();
    // The cube is one metre, so each axis is scaled by size × unit / 1000. Our z depth goes to MVR
    // Y and our height y to MVR Z. Size (300,20,100) at unit 10 gives scale (3, 1, 0.2).
    double scale[3] = {size.x * request.unit / 1000, size.z * request.unit / 1000,
                       size.y * request.unit / 1000};
    double r[3][3] = {{scale[0], 0, 0}, {0, scale[1], 0}, {0, 0, scale[2]}}, zero[3] = {0, 0, 0};
    const char* kind = o.typeLetter == 't' ? "Truss" : "SceneObject";
    return std::string("<") + kind + " uuid=\"" + uuid + "\" name=\"" +
           (o.typeLetter == 't' ? "Truss " : "Riser ") + std::to_string(index) + "\">" +
           placement(o) + "<Geometries><Geometry3D fileName=\"" + kBoxFile + "\"><Matrix>" +
           matrixText(r, zero) + "</Matrix></Geometry3D></Geometries></" + kind + ">\n";
  }

  std::string fixture(const Light& light, const std::string& uuid) {
    // A light with no personality uses the built-in mirror or head default, chosen by its type
    // letter.
    std::string device = !light.personality.empty() ? light.personality
                         : light.typeLetter == 'm'  ? "KorStdMMirr"
                                                    : "KorStdMHead";
    FixtureList* index = t.content->fixtureList.get();
    FixtureEntry* e = index ? index->findEntry(device) : nullptr;
    // Loaded so that generatedGdtf can read its attribute specs.
    if (e && !e->isLoaded()) e->loadPersonality();
    std::string spec = device + ".gdtf", mode = "Default";
    // Each device's GDTF is worked out once per export.
    if (!types.count(spec)) {
      // The GDTF an import kept, unchanged, where it is there and still describes this device.
      std::string kept;
      GdtfFixture f;
      std::string error;
      // importGdtf keeps the archive as device + ".gdtf" in the extension folder. It is reused
      // only if one of its modes still produces this device name; when several do, the last one's
      // name is recorded.
      if (readFileBytes(request.extensionFolder + device + ".gdtf", kept) &&
          readGdtfBytes(kept.data(), kept.size(), f, error)) {
        for (const GdtfMode& m : f.modes)
          if (gdtfDeviceName(f, m) == device) modes[spec] = m.name;
      }
      if (modes.count(spec)) {
        types[spec] = kept;
      } else if (!buildZip({{"description.xml", generatedGdtf(e, device, light.typeLetter)}},
                           types[spec], error)) {
        types.erase(spec);
        return "";
      }
    }
    if (modes.count(spec)) mode = modes[spec];
    std::string s = "<Fixture uuid=\"" + uuid + "\" name=\"" + xmlText(device) + " " +
                    std::to_string(light.fixtureHandle) + "\">" + placement(light) + "<GDTFSpec>" +
                    xmlText(spec) + "</GDTFSpec><GDTFMode>" + xmlText(mode) + "</GDTFMode>";
    // An unpatched light (dmxBase below 0) gets no Addresses. Otherwise the 1-based absolute
    // address is written, which parseMvrAddress reads back as dmxBase.
    if (light.dmxBase >= 0)
      s += "<Addresses><Address break=\"0\">" + std::to_string(light.dmxBase + 1) +
           "</Address></Addresses>";
    // The handle is written as both FixtureID and FixtureIDNumeric; import reads FixtureID first.
    s += "<FixtureID>" + std::to_string(light.fixtureHandle) + "</FixtureID><FixtureIDNumeric>" +
         std::to_string(light.fixtureHandle) +
         "</FixtureIDNumeric><UnitNumber>0</UnitNumber></Fixture>\n";
    return s;
  }

  Theatre& t;
  const MvrExport& request;
  bool needBox = false;
  std::map<std::string, std::string> types;  // archive name -> GDTF bytes
  std::map<std::string, std::string> modes;
};

}  // namespace

bool exportMvr(Theatre& theatre, const MvrExport& request, std::string& error) {
  RigExport rig(theatre, request);
  // Set before run so that every UUID also depends on the theatre's name.
  rig.identity = "lumivor:" + theatre.name + ":";
  return rig.run(error);
}

}  // namespace lmv
