#pragma once
// What a GDTF fixture type ("description.xml" in a zip archive) says that Lumivor can use:
// its names, wheels, DMX modes with their channels, functions and channel sets, and whether
// the beam is steered by a mirror. Read with limits; errors are results with a reason.
#include <cstdint>
#include <string>
#include <vector>

namespace lmv {

class ZipArchive;

struct GdtfChannelSet {
  uint64_t from = 0;  // DMX value in the channel's full resolution
  int wheelSlot = 0;  // 1-based; 0 none
  std::string name;
};

struct GdtfFunction {
  std::string attribute;
  uint64_t from = 0;
  double physicalFrom = 0;
  double physicalTo = 1;
  std::string wheel;
  std::vector<GdtfChannelSet> sets;
};

struct GdtfChannel {
  std::vector<int> offsets;  // most significant first; empty: a virtual channel
  int dmxBreak = 1;          // 0: "Overwrite"
  std::string geometry;
  std::string attribute;                // of the first logical channel
  std::vector<GdtfFunction> functions;  // of every logical channel, in order
  int byteCount() const { return int(offsets.size()); }
};

struct GdtfMode {
  std::string name;
  std::vector<GdtfChannel> channels;
};

struct GdtfSlot {
  std::string name;
  bool hasColour = false;
  double x = 0.3127, y = 0.3290, luminance = 100;
};

struct GdtfWheel {
  std::string name;
  std::vector<GdtfSlot> wheelSlots;
};

struct GdtfFixture {
  std::string manufacturer;
  std::string name;
  std::string longName;
  bool mirror = false;  // a geometry named as a mirror steers the beam
  std::vector<GdtfWheel> wheels;
  std::vector<GdtfMode> modes;

  const GdtfWheel* wheel(const std::string& name) const;
  const GdtfMode* mode(const std::string& name) const;  // exact, then without case
};

// Limits of what a description may hold.
struct GdtfLimits {
  int maxDepth = 64;         // element nesting
  int maxChannels = 100000;  // all modes together (pixel fixtures carry thousands)
};

// Parses the text of "description.xml". False with the reason.
bool parseGdtfDescription(const std::string& xml, GdtfFixture& out, std::string& error,
                          const GdtfLimits& limits = {});
// Finds and parses "description.xml" of an open archive.
bool readGdtfArchive(const ZipArchive& archive, GdtfFixture& out, std::string& error);
// The archive at path, or its bytes; the error then reads "<path>: <reason>".
bool readGdtfFile(const std::string& path, GdtfFixture& out, std::string& error);
bool readGdtfBytes(const void* data, size_t size, GdtfFixture& out, std::string& error);

// A DMXValue ("128/1", "65535/2", "255/1s", a bare number as one byte) in a channel of
// channelBytes bytes; false when it is not one.
bool parseDmxValue(const std::string& text, int channelBytes, uint64_t& out);

}  // namespace lmv
