// GDTF import of a maker-sized archive (goal: a 300 KB archive under 100 ms): many modes of
// 16-bit channels with functions and channel sets, wheels, and images as real archives carry.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "exchange/gdtfimport.h"
#include "exchange/mvrrig.h"
#include "exchange/ziparchive.h"
#include "model/theatre.h"

namespace fs = std::filesystem;
using namespace lmv;

namespace {

// Builds a GDTF description.xml as text: two colour wheels of 14 slots and two gobo wheels of 10
// slots each, then `modes` DMX modes of `channels` 16-bit channels each. Channel c takes the
// offsets 2c+1 and 2c+2, so with 40 channels c=0 gives "1,2" and c=39 gives "79,80".
std::string description(int modes, int channels) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">\n"
      "<FixtureType Name=\"Bench Spot\" Manufacturer=\"Bench\">\n<Wheels>";
  for (int w = 1; w <= 2; ++w) {
    s += "<Wheel Name=\"Color" + std::to_string(w) + "\">";
    for (int k = 0; k < 14; ++k)
      s += "<Slot Name=\"C" + std::to_string(k) + "\" Color=\"0." + std::to_string(20 + k * 3) +
           ",0.3" + std::to_string(k % 10) + ",50\"/>";
    s += "</Wheel><Wheel Name=\"Gobo" + std::to_string(w) + "\">";
    for (int k = 0; k < 10; ++k)
      s += "<Slot Name=\"G" + std::to_string(k) + "\" MediaFileName=\"gobo" + std::to_string(k) +
           "\"/>";
    s += "</Wheel>";
  }
  s += "</Wheels>\n<Geometries><Geometry Name=\"Base\"><Axis Name=\"Yoke\"><Axis Name=\"Head\">"
       "<Beam Name=\"Beam\"/></Axis></Axis></Geometry></Geometries>\n<DMXModes>\n";
  // The first 17 channels take these attributes in order; every later channel becomes "Effects"
  // plus its index, e.g. c=20 gives "Effects20".
  const char* attrs[] = {"Pan",    "Tilt",       "Dimmer",     "Color1",     "Color2",   "Gobo1",
                         "Gobo2",  "Zoom",       "Focus1",     "Iris",       "Shutter1", "Prism1",
                         "Frost1", "ColorSub_C", "ColorSub_M", "ColorSub_Y", "Effects1"};
  for (int m = 0; m < modes; ++m) {
    s += "<DMXMode Name=\"Mode " + std::to_string(m) + "\" Geometry=\"Base\"><DMXChannels>\n";
    for (int c = 0; c < channels; ++c) {
      std::string attr = c < 17 ? attrs[c] : "Effects" + std::to_string(c);
      s += "<DMXChannel DMXBreak=\"1\" Offset=\"" + std::to_string(2 * c + 1) + "," +
           std::to_string(2 * c + 2) + "\" Geometry=\"Head\"><LogicalChannel Attribute=\"" + attr +
           "\">";
      // Only Color1, Color2 and any Gobo attribute get a Wheel reference: the six-character test
      // keeps ColorSub_C/M/Y out. Those four names match the wheels written above.
      bool wheel = attr.rfind("Color", 0) == 0 && attr.size() == 6;
      wheel |= attr.rfind("Gobo", 0) == 0;
      s += "<ChannelFunction Attribute=\"" + attr +
           "\" DMXFrom=\"0/1\" PhysicalFrom=\"-270\" "
           "PhysicalTo=\"270\"" +
           (wheel ? " Wheel=\"" + attr + "\"" : "") + ">";
      // Ten channel sets per function, starting at DMX 0, 12, …, 108 and pointing at wheel slots 1
      // to 10. A second function takes over from 128.
      for (int k = 0; k < 10; ++k)
        s += "<ChannelSet Name=\"S" + std::to_string(k) + "\" DMXFrom=\"" + std::to_string(k * 12) +
             "/1\" WheelSlotIndex=\"" + std::to_string(k + 1) + "\"/>";
      s += "</ChannelFunction><ChannelFunction Attribute=\"" + attr +
           "WheelSpin\" DMXFrom=\"128/1\" PhysicalFrom=\"-100\" PhysicalTo=\"100\"/>";
      s += "</LogicalChannel></DMXChannel>\n";
    }
    s += "</DMXChannels></DMXMode>\n";
  }
  return s + "</DMXModes>\n</FixtureType>\n</GDTF>\n";
}

// A .gdtf file in a temporary folder named with this process id. It also holds an empty P folder
// and a copy of the bundled Extensions as E, and the folder is removed when the object goes.
class Archive {
 public:
  Archive() {
    root = fs::temp_directory_path() / ("lmv_exbench_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "P");
    fs::copy(fs::path(LMV_SOURCE_DIR) / "data" / "Extensions", root / "E");
    // Images do not compress: 270 KB of them, and a description that deflates to the rest.
    std::mt19937 random(7);
    // The fixed seed gives the same 270 KB image, and so the same archive size, on every run.
    std::string image(270 * 1024, '\0');
    for (char& c : image) c = char(random());
    std::string zip, error;
    // 24 modes of 40 channels make up the compressible part of the archive.
    buildZip({{"description.xml", description(24, 40)}, {"thumbnail.png", image}}, zip, error);
    path = (root / "bench.gdtf").string();
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(zip.data(), 1, zip.size(), f);
    fclose(f);
    bytes = zip.size();
  }
  ~Archive() { fs::remove_all(root); }
  fs::path root;
  std::string path;
  size_t bytes = 0;
};

void ImportGdtf(benchmark::State& state) {
  // Static: the archive is built on the first run of the case and shared by all later iterations.
  static Archive a;
  // "Mode 12" is one of the 24 modes written (Mode 0 to Mode 23). The folders carry the trailing
  // slash the library folders use elsewhere.
  GdtfImport request{
      a.path, "Mode 12", (a.root / "P").string() + "/", (a.root / "E").string() + "/", nullptr, {}};
  for (auto _ : state) {
    GdtfImportResult r = importGdtf(request);
    // A failed import marks the case with the importer's own error text.
    if (!r.ok) state.SkipWithError(r.error.c_str());
  }
  state.counters["archive_kB"] = double(a.bytes) / 1024;
}
BENCHMARK(ImportGdtf)->Unit(benchmark::kMillisecond);

// An MVR of 100 fixtures of 5 types on 10 trusses, in groups two deep (goal: under 0.5 s).
class Rig {
 public:
  Rig() {
    root = fs::temp_directory_path() / ("lmv_mvrbench_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(fs::path(LMV_SOURCE_DIR) / "data" / "Personalities", root / "P");
    fs::copy(fs::path(LMV_SOURCE_DIR) / "data" / "Extensions", root / "E");
    std::vector<std::pair<std::string, std::string>> entries;
    std::string body;
    for (int type = 0; type < 5; ++type) {
      std::string xml = description(3, 20);
      xml.replace(xml.find("Bench Spot"), 10, "Bench Type " + std::to_string(type));
      std::string gdtf, error;
      buildZip({{"description.xml", xml}}, gdtf, error);
      entries.push_back({"Bench@Type" + std::to_string(type) + ".gdtf", gdtf});
    }
    // The truss geometry is only an accessor's bounds: a box 4 long and 0.3 across.
    entries.push_back(
        {"truss.gltf", "{\"accessors\":[{\"min\":[-2,-0.15,-0.15],\"max\":[2,0.15,0.15]}]}"});
    int fixture = 0;
    // Truss positions: t%5 picks x from -10000 to 10000 in steps of 5000, and t/5 picks y -3000 or
    // 3000, all at height 6000. For example, t=7 gives x=0 and y=3000.
    for (int t = 0; t < 10; ++t) {
      char m[160];
      snprintf(m, sizeof m, "{0,1,0}{-1,0,0}{0,0,1}{%d,%d,6000}", (t % 5) * 5000 - 10000,
               (t / 5) * 6000 - 3000);
      std::string fixtures;
      // Ten fixtures per truss at local x -1800 to 1800 in steps of 400. The type is fixture%5,
      // the mode is fixture%3 (Mode 0 to 2 exist), and the address is fixture*30+1. The uuid ends
      // in the fixture number padded to 12 digits.
      for (int k = 0; k < 10; ++k, ++fixture) {
        char f[600];
        snprintf(
            f, sizeof f,
            "<Fixture uuid=\"00000000-0000-4000-8000-%012d\" "
            "name=\"F%d\"><Matrix>{1,0,0}{0,1,0}{0,0,1}"
            "{%d,0,-300}</Matrix><GDTFSpec>Bench@Type%d.gdtf</GDTFSpec><GDTFMode>Mode %d</GDTFMode>"
            "<Addresses><Address "
            "break=\"0\">%d</Address></Addresses><FixtureID>%d</FixtureID></Fixture>\n",
            fixture, fixture, k * 400 - 1800, fixture % 5, fixture % 3, fixture * 30 + 1,
            fixture + 1);
        fixtures += f;
      }
      // Eleven zeros plus the single digit t make the 12-digit last uuid group, e.g. t=3 gives
      // …000000000003.
      body += "<GroupObject uuid=\"10000000-0000-4000-8000-00000000000" + std::to_string(t) +
              "\" name=\"Pipe\"><ChildList><Truss uuid=\"20000000-0000-4000-8000-00000000000" +
              std::to_string(t) + "\" name=\"T\"><Matrix>" + m +
              "</Matrix><Geometries><Geometry3D fileName=\"truss.gltf\"/></Geometries>"
              "<ChildList>" +
              fixtures + "</ChildList></Truss></ChildList></GroupObject>\n";
    }
    // One layer holds the group "All", which holds the ten "Pipe" groups: this is the two-deep
    // grouping.
    std::string scene =
        "<?xml version=\"1.0\"?><GeneralSceneDescription verMajor=\"1\" "
        "verMinor=\"6\"><Scene><Layers>"
        "<Layer uuid=\"30000000-0000-4000-8000-000000000000\" name=\"L\"><ChildList><GroupObject "
        "uuid=\"40000000-0000-4000-8000-000000000000\" name=\"All\"><ChildList>" +
        body +
        "</ChildList></GroupObject></ChildList></Layer></Layers></Scene></"
        "GeneralSceneDescription>\n";
    entries.insert(entries.begin(), {"GeneralSceneDescription.xml", scene});
    std::string zip, error;
    buildZip(entries, zip, error);
    path = (root / "rig.mvr").string();
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(zip.data(), 1, zip.size(), f);
    fclose(f);
  }
  ~Rig() { fs::remove_all(root); }
  fs::path root;
  std::string path;
};

// Each iteration imports into a fresh Theatre so that fixtures do not pile up across iterations.
// Any result other than ok with exactly 100 lights and 10 trusses fails the case.
void ImportMvr(benchmark::State& state) {
  static Rig rig;
  const std::string p = (rig.root / "P").string() + "/", e = (rig.root / "E").string() + "/";
  for (auto _ : state) {
    Theatre t(0, p, e);
    MvrImportResult r = importMvr(t, {rig.path, p, e, 10, false, false});
    if (!r.ok || r.lights != 100 || r.trusses != 10) state.SkipWithError("the rig did not import");
  }
}
BENCHMARK(ImportMvr)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
