#pragma once
// A GDTF fixture type as a Lumivor personality: one DMX mode mapped onto the attribute slots
// of a fixture entry, written as a personality file (".r20") and an extension file (".lmv")
// under a device name made from maker, name and mode. Problems are results with a reason;
// nothing is written unless everything could be read and mapped.
#include <memory>
#include <string>
#include <vector>

#include "exchange/gdtf.h"

namespace lmv {

class ColorTable;
class FixtureEntry;
class FixtureList;
class GoboList;

struct GdtfMapping {
  std::string device;  // the personality's DEVICE, unique per maker, name and mode
  std::string maker;   // for the NAME line
  std::string model;   // name and mode, for the NAME line
  char kind = 'h';     // 'h' head, 'm' mirror
  bool moves = true;   // false: pan and tilt held at 0
  int channelCount = 0;
  int panMin = 0, panMax = 0, tiltMin = 0, tiltMax = 0;
  std::unique_ptr<FixtureEntry> entry;  // the attribute specs, standalone
  std::vector<std::string> table;       // what each channel became, one line each
  std::string personalityText;
};

// Highest footprint a personality can have.
constexpr int kMaxGdtfFootprint = 512;

// The device name for a fixture type and mode: letters, digits and '_' only, at most 63
// characters (a longer one ends in a hash of the whole so that names stay apart).
std::string gdtfDeviceName(const GdtfFixture& f, const GdtfMode& m);
// "name: N channels" for each mode, footprint as imported.
std::vector<std::string> gdtfModeLines(const GdtfFixture& f);
int gdtfFootprint(const GdtfMode& m);

// Maps a mode; gobos and colours (either may be null) give the names and colours wheels are
// matched to. source: the file name recorded in the personality's first line.
bool mapGdtfMode(const GdtfFixture& f, const GdtfMode& m, const GoboList* gobos,
                 const ColorTable* colours, const std::string& source, GdtfMapping& out,
                 std::string& error);

struct GdtfImport {
  std::string path;              // the .gdtf file
  std::string mode;              // empty: the first
  std::string fixtureFolder;     // ends in "/"
  std::string extensionFolder;   // ends in "/"
  FixtureList* index = nullptr;  // an index to list the new fixture in at once
  // The archive itself, kept beside the extension file (device + ".gdtf") so that an MVR
  // export can carry it unchanged; read from path when empty.
  std::string archiveBytes;
};

struct GdtfImportResult {
  bool ok = false;
  std::string error;  // names the file and the reason
  std::string device;
  std::string personalityPath;
  std::string extensionPath;
  char kind = 'h';
  int channelCount = 0;
  std::vector<std::string> table;
};

// Reads, maps and writes (both files atomically); the fixture index cache of the folder is
// dropped so that the next scan lists the fixture. A personality file of that name that the
// import did not write is not replaced.
GdtfImportResult importGdtf(const GdtfImport& request);
// The same from a fixture already read (an MVR's embedded types).
GdtfImportResult importGdtfFixture(const GdtfFixture& f, const GdtfImport& request);

// The marker line that starts every personality file this import writes.
extern const char kGdtfMarker[];

}  // namespace lmv
