#pragma once
// A whole rig between MVR and a theatre: import places each fixture (with the GDTF types of
// the archive imported as personalities), truss, measurable scene object and group through
// the document's operations; export writes them back with their GDTF. MVR is right-handed, Z
// up, in millimetres; our frame has x across the stage, y up from the floor and z towards the
// audience: x = X, y = Z, z = -Y, each divided by the unit's millimetres.
#include <map>
#include <string>
#include <vector>

namespace lmv {

class Theatre;

// Millimetres in one theatre unit for "mm", "cm" and "in"; 0 for anything else.
double mvrUnitMillimetres(const std::string& unit);

struct MvrImport {
  std::string path;             // the .mvr file
  std::string fixtureFolder;    // ends in "/"
  std::string extensionFolder;  // ends in "/"
  double unit = 10;             // millimetres in one theatre unit
  bool keepBox = false;         // the theatre's box stays (an import into a given theatre)
  // One undo step of the theatre's history (an import into the open theatre); otherwise the
  // import is no step and no modification, as in a theatre being built.
  bool undoable = false;
};

struct MvrImportResult {
  bool ok = false;
  std::string error;                  // the file could not be read at all: nothing changed
  std::vector<std::string> warnings;  // one per problem
  int lights = 0, trusses = 0, risers = 0, groups = 0;
  std::map<std::string, int> skipped;
  // "skipped: 3 VideoScreen, 2 Support", or empty.
  std::string skippedLine() const;
};

// Reads the archive and adds its rig to the theatre (a new theatre's box is sized to hold it).
MvrImportResult importMvr(Theatre& theatre, const MvrImport& request);

struct MvrExport {
  std::string path;             // the .mvr to write (atomically)
  std::string extensionFolder;  // where imported GDTF files are kept
  double unit = 10;
};

// False with the reason in error; the target is then untouched.
bool exportMvr(Theatre& theatre, const MvrExport& request, std::string& error);

// Our world orientation (degrees, order x, z, y) for an MVR rotation and back; exposed for
// the tests.
void mvrRotationToAngles(const double r[3][3], double angles[3]);
void anglesToMvrRotation(const double angles[3], double r[3][3]);

}  // namespace lmv
