/*
 * Builds GDTF archives for tests and runs lmvbatch from them. GdtfText turns its maker, name,
 * wheel, geometry and mode strings into a description.xml, and channel() makes the DMXChannel
 * elements that fill its modes. zipBytes packs named entries with buildZip, and writeGdtf writes
 * an archive holding only description.xml to a path. When LMVBATCH_PATH is defined, runBatch runs
 * that program through the shell. It captures standard output through a pipe and standard error
 * through a temporary file, then returns both with the exit code.
 */
#pragma once
// GDTF archives written by the tests: a description.xml assembled from a few parts and zipped
// with libzip, and lmvbatch run as scripts run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../core/testutil.h"
#include "exchange/ziparchive.h"

namespace lmv::test {

// Every field is pasted into the XML unescaped, so each value must already be valid XML text.
struct GdtfText {
  std::string maker = "Acme";
  std::string name = "Spot";
  std::string wheels;  // <Wheel> elements
  std::string geometries =
      "<Geometry Name=\"Base\"><Axis Name=\"Yoke\"><Axis Name=\"Head\">"
      "<Beam Name=\"Beam\"/></Axis></Axis></Geometry>";
  // Each mode becomes one DMXMode whose Geometry is always "Base", so geometries must keep a
  // top-level Geometry of that name.
  std::vector<std::pair<std::string, std::string>> modes;  // name, <DMXChannel> elements

  // The document is written as wheels, then geometries, then modes; with no modes it still has an
  // empty DMXModes element.
  std::string xml() const {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">\n"
        "<FixtureType Name=\"" +
        name + "\" Manufacturer=\"" + maker +
        "\" FixtureTypeID=\"0B4F1C77-2C6D-4E3A-9E84-6C3D2F9A1B20\">\n"
        "<AttributeDefinitions><FeatureGroups/><Attributes/></AttributeDefinitions>\n"
        "<Wheels>" +
        wheels + "</Wheels>\n<Geometries>" + geometries + "</Geometries>\n<DMXModes>\n";
    for (const auto& [mode, channels] : modes)
      s += "<DMXMode Name=\"" + mode + "\" Geometry=\"Base\"><DMXChannels>\n" + channels +
           "</DMXChannels></DMXMode>\n";
    return s + "</DMXModes>\n</FixtureType>\n</GDTF>\n";
  }
};

// One DMX channel with one logical channel of one function over the whole range.
inline std::string channel(const std::string& offset, const std::string& attribute,
                           const std::string& function = "", const std::string& geometry = "Head") {
  // With no function given, one ChannelFunction for the attribute starting at DMX value 0 is made;
  // a given function string replaces it whole.
  std::string f = function.empty()
                      ? "<ChannelFunction Attribute=\"" + attribute + "\" DMXFrom=\"0/1\"/>"
                      : function;
  // DMXBreak is always 1, and the default geometry "Head" is the inner Axis of GdtfText's default
  // geometries.
  return "<DMXChannel DMXBreak=\"1\" Offset=\"" + offset + "\" Geometry=\"" + geometry +
         "\"><LogicalChannel Attribute=\"" + attribute + "\">" + f +
         "</LogicalChannel></DMXChannel>\n";
}

inline std::string zipBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, error;
  // A failed build is only a non-fatal test failure, and whatever ended up in out is still
  // returned.
  EXPECT_TRUE(buildZip(entries, out, error)) << error;
  return out;
}

inline void writeGdtf(const std::string& path, const GdtfText& g) {
  writeFile(path, zipBytes({{"description.xml", g.xml()}}));
}

struct Outcome {
  int code;
  std::string out;  // standard output
  std::string err;
};

#ifdef LMVBATCH_PATH
inline Outcome runBatch(const std::string& args) {
  TempDir errDir;
  std::string errFile = errDir.file("stderr.txt");
  // args goes to the shell unquoted. Standard error goes to a file because popen reads only
  // standard output.
  std::string cmd = std::string(LMVBATCH_PATH) + " " + args + " 2>" + errFile;
  FILE* p = popen(cmd.c_str(), "r");
  Outcome r{-1, {}, {}};
  if (!p) return r;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = pclose(p);
  // A process that did not exit normally reports -1, like a failed popen.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = readFile(errFile);
  return r;
}
#endif

}  // namespace lmv::test
