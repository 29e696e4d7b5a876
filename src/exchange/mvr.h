#pragma once
// What an MVR scene ("GeneralSceneDescription.xml" in a zip archive with the GDTF files it
// uses) holds that Lumivor can place: fixtures, trusses, scene objects and the groups around
// them, each with its world matrix (the matrices of its layer, groups and parents applied).
// Everything else is counted by kind. Read with limits; errors are results with a reason.
#include <map>
#include <string>
#include <vector>

namespace lmv {

class ZipArchive;

// A placement in MVR's frame (right-handed, Z up, millimetres): world = origin + rotation * p,
// the rotation's columns being the images of the local axes (they may carry a scale).
struct MvrMatrix {
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double o[3] = {0, 0, 0};
  MvrMatrix operator*(const MvrMatrix& local) const;
};

struct MvrObject {
  enum Kind { Fixture, Truss, SceneObject };
  Kind kind = Fixture;
  std::string name;
  std::string uuid;
  MvrMatrix world;
  std::string gdtfSpec;
  std::string gdtfMode;
  std::string fixtureId;
  std::vector<std::pair<int, std::string>> addresses;  // break, text
  int group = -1;  // index into MvrScene::groups of the innermost group, -1 none
  // The bounding box of its geometry in its own frame (millimetres), when the geometry could
  // be measured.
  bool hasBox = false;
  double boxMin[3] = {0, 0, 0}, boxMax[3] = {0, 0, 0};
};

struct MvrGroup {
  std::string name;
  int parent = -1;
};

struct MvrScene {
  std::vector<MvrObject> objects;
  std::vector<MvrGroup> groups;
  std::map<std::string, int> skipped;  // "VideoScreen" -> 3
  std::vector<std::string> warnings;   // one per problem, the object named
};

// Parses the scene text; geometry files are measured through archive when it is given.
bool parseMvrScene(const std::string& xml, MvrScene& out, std::string& error,
                   const ZipArchive* archive = nullptr);
// "GeneralSceneDescription.xml" of an open archive.
bool readMvrArchive(const ZipArchive& archive, MvrScene& out, std::string& error);

// The "{u}{v}{w}{o}" text; false when it does not hold twelve finite numbers.
bool parseMvrMatrix(const std::string& text, MvrMatrix& out);
// An Address text: "45" (absolute, from 1) or "2.17" (universe from 1, address 1..512), as
// the 0-based absolute channel; false when it is neither.
bool parseMvrAddress(const std::string& text, long long& channel);

}  // namespace lmv
