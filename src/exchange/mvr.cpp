/*
 * Reads an MVR scene's XML into an MvrScene. Reader walks each layer's ChildList recursively and
 * multiplies each node's Matrix onto its parent's, so every fixture, truss and scene object gets a
 * world placement. Groups become indices that objects and nested groups point to. Unknown elements
 * and multipatch fixtures are counted in skipped, and unreadable matrices add warnings. When an
 * archive is given, each object's Geometry3D files are read and the min/max of their glTF
 * accessors are combined into a box in the object's own frame; each file is read only once.
 * Nesting depth and object count are capped, so an oversized scene fails with a reason.
 */
#include "exchange/mvr.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "exchange/exchangeio.h"
#include "exchange/ziparchive.h"

namespace lmv {

namespace {

constexpr int kMaxDepth = 64;
// Counts objects and groups together, checked before each element is handled.
constexpr size_t kMaxObjects = 100000;

// The bounding box of a glTF model from its accessors' "min" and "max" (glTF lengths are
// metres). Only the JSON is looked at: a glb's first chunk, or a .gltf's whole text.
bool gltfBox(const std::string& bytes, double lo[3], double hi[3]) {
  // A .gltf file is all JSON, so the whole text is searched unless the glb header below is
  // recognised.
  std::string json = bytes;
  // A glb has a 12-byte header and then the first chunk's header (its length in bytes 12..15, its
  // type in 16..19), so that chunk's JSON starts at byte 20.
  if (bytes.size() >= 20 && bytes.compare(0, 4, "glTF") == 0) {
    // The length is built byte by byte as little-endian, so the host's byte order does not matter.
    uint32_t length = uint32_t(uint8_t(bytes[12])) | uint32_t(uint8_t(bytes[13])) << 8 |
                      uint32_t(uint8_t(bytes[14])) << 16 | uint32_t(uint8_t(bytes[15])) << 24;
    // Compared with the bytes left after the headers; size is at least 20 here, so the subtraction
    // cannot wrap.
    if (length > bytes.size() - 20) return false;
    json = bytes.substr(20, length);
  }
  bool found[2] = {false, false};
  for (int k = 0; k < 2; ++k) {
    const char* key = k == 0 ? "\"min\"" : "\"max\"";
    // Every occurrence of the key is tried, and all matching accessors add to the box.
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
      size_t open = json.find('[', at);
      // Only accepts a key followed directly by optional whitespace, a colon and '['. at + 5 is
      // just past the five-character quoted key, so a "min" used as a string value is passed over.
      if (open == std::string::npos || json.find_first_not_of(" \t\r\n:", at + 5) != open) continue;
      const char* p = json.c_str() + open + 1;
      double v[3];
      int n = 0;
      for (; n < 3; ++n) {
        char* end = nullptr;
        v[n] = strtod(p, &end);
        // Stops at a non-number, a non-finite value, or one larger than a million metres.
        if (end == p || !std::isfinite(v[n]) || std::fabs(v[n]) > 1e6) break;
        p = end;
        while (*p == ' ' || *p == ',' || *p == '\n' || *p == '\r' || *p == '\t') ++p;
      }
      // Only three-component accessors are positions; a fourth number means something else.
      if (n != 3 || *p != ']') continue;
      double* to = k == 0 ? lo : hi;
      for (int i = 0; i < 3; ++i) {
        double mm = v[i] * 1000;
        // The first accepted accessor sets the box. Later ones widen it: min x values of -0.5 and
        // -1 give lo[0] = -1000 mm.
        to[i] = !found[k] ? mm : k == 0 ? std::min(to[i], mm) : std::max(to[i], mm);
      }
      found[k] = true;
    }
  }
  // Fails unless both a min and a max were found and every axis has lo no greater than hi.
  if (!found[0] || !found[1]) return false;
  for (int i = 0; i < 3; ++i)
    if (lo[i] > hi[i]) return false;
  return true;
}

// Fills one MvrScene. It keeps the optional archive, a cache of geometry boxes by file name, and
// the reason for the first failure.
class Reader {
 public:
  Reader(MvrScene& out, const ZipArchive* archive) : out(out), archive(archive) {}

  // parent is the world matrix of the enclosing node, group is the index of the innermost
  // enclosing group (-1 for none), and depth is the current nesting level.
  bool list(const pugi::xml_node& childList, const MvrMatrix& parent, int group, int depth) {
    if (depth > kMaxDepth) {
      error = "the scene nests deeper than " + std::to_string(kMaxDepth) + " levels";
      return false;
    }
    for (pugi::xml_node n = childList.first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element) continue;
      if (out.objects.size() + out.groups.size() > kMaxObjects) {
        error = "more than " + std::to_string(kMaxObjects) + " objects";
        return false;
      }
      const std::string kind = n.name();
      const std::string name = n.attribute("name").value();
      MvrMatrix local;
      // A missing Matrix leaves local as identity. An unreadable one drops the element together
      // with its whole subtree, because the continue also skips its ChildList.
      if (pugi::xml_node m = n.child("Matrix"); m && !parseMvrMatrix(m.text().get(), local)) {
        out.warnings.push_back(kind + " \"" + name +
                               "\": its matrix is not twelve finite numbers; skipped");
        ++out.skipped[kind];
        continue;
      }
      MvrMatrix world = parent * local;
      int inner = group;
      // A group's parent is the enclosing group, and its children take the new group's index as
      // their own group.
      if (kind == "GroupObject") {
        out.groups.push_back({name, group});
        inner = int(out.groups.size()) - 1;
      } else if (kind == "Fixture" || kind == "Truss" || kind == "SceneObject") {
        // A multipatch fixture is only counted, but its ChildList is still walked below.
        if (kind == "Fixture" && n.attribute("multipatch") && *n.attribute("multipatch").value()) {
          ++out.skipped["multipatch Fixture"];
        } else {
          out.objects.push_back(object(n, kind, world, group));
        }
      } else {
        // Any other element is counted under its element name. Its children are still read with
        // the same enclosing group.
        ++out.skipped[kind];
      }
      // Children are placed relative to this node's world matrix.
      if (pugi::xml_node c = n.child("ChildList"))
        if (!list(c, world, inner, depth + 1)) return false;
    }
    return true;
  }

  MvrObject object(const pugi::xml_node& n, const std::string& kind, const MvrMatrix& world,
                   int group) {
    MvrObject o;
    o.kind = kind == "Fixture" ? MvrObject::Fixture
             : kind == "Truss" ? MvrObject::Truss
                               : MvrObject::SceneObject;
    o.name = n.attribute("name").value();
    o.uuid = n.attribute("uuid").value();
    o.world = world;
    o.group = group;
    o.gdtfSpec = n.child("GDTFSpec").text().get();
    o.gdtfMode = n.child("GDTFMode").text().get();
    o.fixtureId = n.child("FixtureID").text().get();
    // FixtureIDNumeric is used only when FixtureID is empty.
    if (o.fixtureId.empty()) o.fixtureId = n.child("FixtureIDNumeric").text().get();
    for (pugi::xml_node a = n.child("Addresses").child("Address"); a; a = a.next_sibling("Address"))
      o.addresses.push_back({a.attribute("break").as_int(0), a.text().get()});
    // Measured from identity, so the box is in the object's own frame and leaves out its world
    // matrix.
    measure(n.child("Geometries"), MvrMatrix{}, o, 0);
    return o;
  }

  // The union of the boxes of the glTF geometry, each through its own matrices.
  void measure(const pugi::xml_node& geometries, const MvrMatrix& frame, MvrObject& o, int depth) {
    // Without an archive or Geometries element the object keeps hasBox false.
    if (!archive || !geometries || depth > 4) return;
    for (pugi::xml_node g = geometries.child("Geometry3D"); g; g = g.next_sibling("Geometry3D")) {
      MvrMatrix m;
      // A geometry whose matrix cannot be read is left out; one with no matrix uses identity.
      if (pugi::xml_node mx = g.child("Matrix"); mx && !parseMvrMatrix(mx.text().get(), m))
        continue;
      // Each file is measured once, however many objects share it.
      auto [it, fresh] = boxes.try_emplace(g.attribute("fileName").value());
      Box& box = it->second;
      if (fresh) {
        int index = archive->find(it->first);
        std::string bytes, error;
        box.ok = index >= 0 && archive->read(index, bytes, error) && gltfBox(bytes, box.lo, box.hi);
      }
      if (!box.ok) continue;
      const double* lo = box.lo;
      const double* hi = box.hi;
      MvrMatrix place = frame * m;
      // All eight corners are transformed because rotation can make any corner the extreme one.
      // Corner 5 (binary 101) takes hi x, lo y and hi z.
      for (int corner = 0; corner < 8; ++corner) {
        double p[3] = {corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1],
                       corner & 4 ? hi[2] : lo[2]};
        for (int i = 0; i < 3; ++i) {
          double v =
              place.o[i] + place.r[i][0] * p[0] + place.r[i][1] * p[1] + place.r[i][2] * p[2];
          // The first corner of the first measured geometry sets the box; every later corner
          // widens it.
          o.boxMin[i] = o.hasBox ? std::min(o.boxMin[i], v) : v;
          o.boxMax[i] = o.hasBox ? std::max(o.boxMax[i], v) : v;
        }
        o.hasBox = true;
      }
    }
  }

  struct Box {
    bool ok = false;
    double lo[3] = {}, hi[3] = {};
  };

  MvrScene& out;
  const ZipArchive* archive;
  std::map<std::string, Box> boxes;
  std::string error;
};

}  // namespace

// Composes placements: the result applies b first and then this one. With identity rotations, a
// translation of (100,0,0) times one of (0,50,0) gives origin (100,50,0).
MvrMatrix MvrMatrix::operator*(const MvrMatrix& b) const {
  MvrMatrix c;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += r[i][k] * b.r[k][j];
      c.r[i][j] = s;
    }
    double s = o[i];
    for (int k = 0; k < 3; ++k) s += r[i][k] * b.o[k];
    c.o[i] = s;
  }
  return c;
}

// Braces, commas and whitespace between numbers are skipped, so any mix of those separators is
// read. out is written only after all twelve numbers parse, and text after the twelfth is ignored.
bool parseMvrMatrix(const std::string& text, MvrMatrix& out) {
  double v[12];
  const char* p = text.c_str();
  for (int n = 0; n < 12; ++n) {
    while (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\n' || *p == '\r' ||
           *p == '\t')
      ++p;
    char* end = nullptr;
    v[n] = strtod(p, &end);
    if (end == p || !std::isfinite(v[n])) return false;
    p = end;
  }
  // u, v, w are the images of the local axes: the columns of the rotation.
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < 3; ++i) out.r[i][axis] = v[3 * axis + i];
  for (int i = 0; i < 3; ++i) out.o[i] = v[9 + i];
  return true;
}

// Only leading spaces are skipped, and trailing spaces are allowed. "45" gives 44. "2.17" gives
// (2-1)*512+17-1 = 528. "0" or "-3" fail the lower bound.
bool parseMvrAddress(const std::string& text, long long& channel) {
  const char* p = text.c_str();
  while (*p == ' ') ++p;
  char* end = nullptr;
  long long a = strtoll(p, &end, 10);
  if (end == p) return false;
  if (*end == '.') {
    const char* q = end + 1;
    char* e2 = nullptr;
    long long b = strtoll(q, &e2, 10);
    while (*e2 == ' ') ++e2;
    // Anything other than spaces after the address part, or a part out of range, rejects the whole
    // text.
    if (e2 == q || *e2 || a < 1 || a > 1000000 || b < 1 || b > 512) return false;
    channel = (a - 1) * 512 + b - 1;
    return true;
  }
  while (*end == ' ') ++end;
  // An absolute address is accepted up to 1000000000.
  if (*end || a < 1 || a > 1000000000) return false;
  channel = a - 1;
  return true;
}

bool parseMvrScene(const std::string& xml, MvrScene& out, std::string& error,
                   const ZipArchive* archive) {
  // out is cleared first. After a failure it may still hold whatever was read before the error.
  out = MvrScene{};
  pugi::xml_document doc;
  if (!loadXml(xml, "GeneralSceneDescription.xml", 4 * kMaxDepth, doc, error)) return false;
  pugi::xml_node scene = doc.child("GeneralSceneDescription").child("Scene");
  if (!scene) {
    error = "GeneralSceneDescription.xml has no GeneralSceneDescription/Scene";
    return false;
  }
  Reader reader(out, archive);
  for (pugi::xml_node layer = scene.child("Layers").child("Layer"); layer;
       layer = layer.next_sibling("Layer")) {
    MvrMatrix m;
    if (pugi::xml_node mx = layer.child("Matrix"); mx && !parseMvrMatrix(mx.text().get(), m)) {
      out.warnings.push_back("Layer \"" + std::string(layer.attribute("name").value()) +
                             "\": its matrix is not twelve finite numbers; read without it");
      // A layer with an unreadable matrix is still read, using identity, while an object with one
      // is dropped.
      m = MvrMatrix{};
    }
    // Top-level objects have no group and start at depth 0. The first layer that fails stops the
    // whole parse.
    if (!reader.list(layer.child("ChildList"), m, -1, 0)) {
      error = reader.error;
      return false;
    }
  }
  return true;
}

bool readMvrArchive(const ZipArchive& archive, MvrScene& out, std::string& error) {
  std::string xml;
  // The archive is passed on so that geometry files can be measured.
  return archive.readNamed("GeneralSceneDescription.xml", xml, error) &&
         parseMvrScene(xml, out, error, &archive);
}

}  // namespace lmv
