// lmvbatch: theatre files from scripts. Loads exactly as the main program does; exit codes:
// 0 success, 1 a theatre or report that could not be loaded or written, 2 usage and input
// errors.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "base/cmdline.h"
#include "base/runlog.h"
#include "buildinfo.h"
#include "dmx/levels.h"
#include "dmx/networksource.h"
#include "engine/dmxserial.h"
#include "engine/dmxsimulator.h"
#include "engine/framerunner.h"
#include "engine/sharedblockreader.h"
#include "exchangecommands.h"
#include "model/content.h"
#include "model/coordinates.h"
#include "model/document.h"
#include "model/globals.h"
#include "model/group.h"
#include "model/light.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/riser.h"
#include "model/theatre.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
#include "model/walls.h"
#include "platform/clock.h"
#include "platform/panethreads.h"
#include "platform/paths.h"
#include "platform/qt/pngfile.h"
#include "platform/qt/qimagecanvas.h"
#include "platform/serialport.h"
#include "platform/settings.h"
#include "platform/sharedblock.h"
#include "report/report.h"
#include "values/value.h"
#ifdef LMV_HAVE_OLA
#include "platform/ola/oladmxsource.h"
#endif

using namespace lmv;

namespace {

const char* kUsage =
    "usage:\n"
    "  lmvbatch resave IN.ttr OUT.ttr\n"
    "  lmvbatch render IN.ttr OUT.png [--panes 1|4] [--size WxH] [--dmx LEVELS] [--time SECONDS]\n"
    "                 [--threads N] [--source SOURCE --frames N [--interval MS]]\n"
    "  lmvbatch dump IN.ttr [--dmx LEVELS] [--time SECONDS]\n"
    "  lmvbatch export-report IN.ttr OUT.csv [--dmx LEVELS]\n"
    "  lmvbatch import-report IN.csv OUT.ttr [--base BASE.ttr]\n"
    "  lmvbatch import-gdtf FILE.gdtf [--mode NAME | --list-modes]\n"
    "  lmvbatch import-mvr IN.mvr OUT.ttr [--base BASE.ttr] [--unit mm|cm|in]\n"
    "  lmvbatch export-mvr IN.ttr OUT.mvr [--unit mm|cm|in]\n"
    "  lmvbatch dump IN.ttr --source tester|serial[:DEVICE]|shm|card|ola[:FIRST[,COUNT]]\n"
    "                       --frames N [--interval MS] [--channels]\n"
    "  lmvbatch --help | --version\n"
    "common options: --fixtures DIR  --extensions DIR\n"
    "OUT may be a named pipe or /dev/stdout; warnings of the run go to standard error.\n";

struct Options {
  std::string command;
  std::vector<std::string> files;
  std::string fixtures;
  std::string extensions;
  std::string levels;
  std::string base;  // import-report: the theatre the report is read into
  double time = 0;
  int panes = 4;
  int width = 800;
  int height = 600;
  std::string source;  // dump: the DMX source to run first
  int frames = -1;
  int interval = -1;  // -1: the "RenderDelay" setting
  bool channels = false;
  int threads = 0;  // panes completed side by side; 0: the program's default
};

int usage(const char* problem) {
  fprintf(stderr, "lmvbatch: %s\n%s", problem, kUsage);
  return 2;
}

// The log's warnings and errors go to standard error as they happen, so that scripts see
// what was refused, skipped or dropped; the file-opening notes stay out of the way.
class LogToStderr {
 public:
  LogToStderr() {
    setStatusSink([](const char* text) {
      if (strncmp(text, "Reading file: ", 14) != 0 && strncmp(text, "Writing file: ", 14) != 0)
        fprintf(stderr, "lmvbatch: %s\n", text);
    });
  }
  ~LogToStderr() { setStatusSink(nullptr); }
  LogToStderr(const LogToStderr&) = delete;
  LogToStderr& operator=(const LogToStderr&) = delete;
};

std::string asFolder(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

bool isReportCommand(const std::string& command) {
  return command == "export-report" || command == "import-report";
}

// Options that only the report commands take; 0 when they fit the command.
int checkReportOptions(const Options& o) {
  if (!o.base.empty() && o.command != "import-report")
    return usage("--base goes with import-report only");
  if (!o.levels.empty() && o.command == "import-report")
    return usage("--dmx does not go with import-report");
  return 0;
}

// export-report: the loaded theatre (with its levels applied) as a report.
int exportReportCommand(Theatre& theatre, const Options& o) {
  return exportReport(theatre, o.files[1]) ? 0 : 1;
}

// import-report: the report read into the --base theatre, or into a new one as the main
// program builds it without a file, then saved.
int importReportCommand(const Options& o, const TheatreSetup& setup) {
  std::unique_ptr<Theatre> theatre = baseOrNewTheatre(o.base, setup);
  if (!theatre) return 1;
  if (!importReport(*theatre, o.files[0])) return 1;
  // A failed save has said why through the log.
  return theatre->save(o.files[1]) ? 0 : 1;
}

// Returns 0 when the options are usable, -1 when help was asked for and given, else the exit
// code already reported. A lone "-" is a file name (standard input or output to some tools).
int parse(int argc, char** argv, Options& o) {
  if (int rc = answerHelpOrVersion(argc, argv, "lmvbatch", kUsage, LMV_VERSION_TEXT); rc >= 0)
    return rc == 0 ? -1 : rc;
  if (argc < 2) return usage("no command");
  o.command = argv[1];
  if (o.command == "-h" || o.command == "help") {
    fputs(kUsage, stdout);
    return -1;
  }
  if (o.command.size() > 1 && o.command[0] == '-') return unknownOption("lmvbatch", o.command);
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--fixtures" || a == "--extensions" || a == "--dmx") {
      if (!next(v)) return usage(("missing value for " + a).c_str());
      (a == "--fixtures" ? o.fixtures : a == "--extensions" ? o.extensions : o.levels) = v;
    } else if (a == "--base") {
      if (!next(v)) return usage("missing value for --base");
      o.base = v;
    } else if (a == "--time") {
      // Finite, from 0, and small enough to be a frame time in milliseconds.
      char* end = nullptr;
      if (!next(v) || v.empty() || (o.time = strtod(v.c_str(), &end), *end) ||
          !std::isfinite(o.time) || o.time < 0 || o.time > 1e9)
        return usage("--time takes seconds from 0 to 1e9");
    } else if (a == "--source") {
      if (!next(v) || !(v == "tester" || v == "serial" || v.rfind("serial:", 0) == 0 ||
                        v == "shm" || v == "card" || v.rfind("ola", 0) == 0))
        return usage("--source takes tester, serial[:DEVICE], shm, card or ola[:FIRST[,COUNT]]");
      NetworkDmxRange range;
      std::string error;
      if (v.rfind("ola", 0) == 0 && !parseNetworkDmxRange(v.substr(3), range, error))
        return usage(("--source " + v + ": " + error).c_str());
      // "serial:" with nothing after it is a slip, not a request for the settings' port.
      if (v == "serial:") return usage("--source serial: needs a device (or plain serial)");
      o.source = v;
    } else if (a == "--frames" || a == "--interval") {
      char* end = nullptr;
      long n = 0;
      if (!next(v) || (n = strtol(v.c_str(), &end, 10), *end) || v.empty() || n < 0 || n > 1000000)
        return usage((a + " takes a count from 0").c_str());
      (a == "--frames" ? o.frames : o.interval) = int(n);
    } else if (a == "--channels") {
      o.channels = true;
    } else if (a == "--panes") {
      if (!next(v) || (v != "1" && v != "4")) return usage("--panes takes 1 or 4");
      o.panes = v[0] - '0';
    } else if (a == "--threads") {
      char* end = nullptr;
      long n = 0;
      if (!next(v) || (n = strtol(v.c_str(), &end, 10), *end) || v.empty() || n < 1 || n > 16)
        return usage("--threads takes 1..16");
      o.threads = int(n);
    } else if (a == "--size") {
      int w = 0, h = 0;
      char tail = 0;
      if (!next(v) || sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 ||
          w > 8192 || h > 8192)
        return usage("--size takes WxH, each 16..8192");
      o.width = w;
      o.height = h;
    } else if (a == "-h") {
      fputs(kUsage, stdout);
      return -1;
    } else if (a.size() > 1 && a[0] == '-') {
      return unknownOption("lmvbatch", a);
    } else {
      o.files.push_back(a);
    }
  }
  size_t need = o.command == "dump" ? 1 : 2;
  if (int rc = checkReportOptions(o)) return rc;
  if (o.command != "resave" && o.command != "render" && o.command != "dump" &&
      !isReportCommand(o.command))
    return usage(("unknown command " + o.command).c_str());
  if (o.files.size() != need) return usage("wrong number of files");
  if ((!o.source.empty() || o.frames >= 0 || o.interval >= 0) && o.command != "dump" &&
      o.command != "render")
    return usage("--source, --frames and --interval go with dump and render only");
  if (o.channels && o.command != "dump") return usage("--channels goes with dump only");
  if (!o.source.empty() && o.frames < 0) return usage("--source needs --frames");
  if (o.source.empty() && (o.frames >= 0 || o.interval >= 0))
    return usage("--frames and --interval go with --source");
  return 0;
}

// Writes the levels into the DMX buffer and decodes every value once at the given time.
int applyLevels(Theatre& t, const Options& o) {
  if (!o.levels.empty()) {
    LevelsResult levels = readLevelsFile(o.levels);
    if (!levels.ok) {
      fprintf(stderr, "lmvbatch: %s: %s\n", o.levels.c_str(), levels.error.c_str());
      return 2;
    }
    int highest = 0;
    for (const Level& l : levels.levels)
      highest = l.channel + 1 > highest ? l.channel + 1 : highest;
    if (highest > t.dmxBuffer.size()) t.resizeDmxBuffer((highest + 511) / 512 * 512);
    for (const Level& l : levels.levels) t.dmxBuffer.set(l.channel, uint8_t(l.value));
  }
  ManualClock clock;
  clock.set(int64_t(o.time * 1000 + 0.5));
  t.valueList.setClock(&clock);
  t.valueList.update();
  t.valueList.setClock(nullptr);
  return 0;
}

// "%.3f" of -0.0 prints a sign; adding zero makes it plain 0 for stable output.
double plain(double v) {
  return v + 0.0;
}

void dumpObjects(const ObjectList& objects) {
  const ObjectList::PlacementFrame frame(objects);
  for (const auto& holder : objects.objects()) {
    const ObjectEntry& o = *holder;
    Vec3 p = o.worldPosition();
    Vec3 a = o.worldOrientation();
    double size[3] = {0, 0, 0};
    if (const Riser* r = o.asRiser()) r->size->get(size);
    printf(
        "object %d %c handle %d dmx %d %d pos %.3f %.3f %.3f orient %.3f %.3f %.3f "
        "size %.3f %.3f %.3f group %d selected %d\n",
        objects.indexOf(&o), o.typeLetter, o.fixtureHandle, o.dmxBase, o.channelCount, plain(p.x),
        plain(p.y), plain(p.z), plain(a.x), plain(a.y), plain(a.z), plain(size[0]), plain(size[1]),
        plain(size[2]), o.parentGroup ? objects.indexOf(o.parentGroup) : -1, o.marked ? 1 : 0);
  }
}

void dumpView(const char* index, const ViewEntry& v) {
  double p[3], a[3];
  v.posn->get(p);
  v.orient->get(a);
  printf("view %s \"%s\" %c pos %.3f %.3f %.3f orient %.3f %.3f %.3f\n", index, v.name.c_str(),
         v.viewType, plain(p[0]), plain(p[1]), plain(p[2]), plain(a[0]), plain(a[1]), plain(a[2]));
}

// Each light with its decoded angles, beam and colour, then its spot outlines, as the build
// phase of a frame leaves them.
void dumpLights(Theatre& t) {
  t.buildPhase();
  const ObjectList& objects = *t.content->objectList;
  for (const auto& holder : objects.objects()) {
    const auto* light = dynamic_cast<const Light*>(holder.get());
    if (!light) continue;
    const int index = objects.indexOf(light);
    const Beam& beam = *light->beam;
    int rgb[3];
    beam.evaluateColour(rgb);
    printf(
        "light %d personality \"%s\" pan %.3f tilt %.3f cone %.3f aperture %.3f colour %d %d %d "
        "origin %.3f %.3f %.3f\n",
        index, light->personality.c_str(), plain(light->getPan()), plain(light->getTilt()),
        plain(beam.getConeAngle()), plain(beam.getAperture()), rgb[0], rgb[1], rgb[2],
        plain(beam.origin.x), plain(beam.origin.y), plain(beam.origin.z));
    if (!beam.hasRays()) continue;  // its outlines are not shown
    for (int p = 0; p < beam.spots.count(); ++p) {
      const SpotPoly& poly = beam.spots.poly(p);
      printf("spot %d face %d %d", index, poly.face, poly.vertexCount());
      for (int i = 0; i < poly.vertexCount(); ++i) {
        const Vec3& v = poly.vertex(i).point;
        printf(" %.3f %.3f %.3f", plain(v.x), plain(v.y), plain(v.z));
      }
      printf("\n");
    }
  }
}

void dumpChannels(const DmxBuffer& dmx) {
  for (int c = 0; c < dmx.size(); ++c)
    if (dmx.at(c)) printf("dmx %d %d\n", c + 1, dmx.at(c));
}

void dump(Theatre& t, bool channels) {
  double box[3];
  t.walls->size->get(box);
  printf("theatre %.3f %.3f %.3f smoke %.3f spot %d cone %d\n", box[0], box[1], box[2],
         t.globals->smoke->currentValue(), t.globals->spots(), t.globals->cones());
  dumpObjects(*t.content->objectList);
  dumpLights(t);
  if (channels) dumpChannels(t.dmxBuffer);
  const ViewList& views = *t.viewList;
  for (int i = 0; i < views.entryCount(); ++i) dumpView(std::to_string(i).c_str(), *views.entry(i));
  if (views.currentView) dumpView("current", *views.currentView);
}

// The DMX card folder beside the program: its folder with a trailing "lmv/" cut off, plus
// "DMXCard/", unless the "DMXFilePath" setting names one.
std::string cardFolder(const SettingsStore& store, const std::string& program) {
  std::string folder;
  if (store.readString(kPreferencesKey, "DMXFilePath", folder) == SettingStatus::ok &&
      !folder.empty())
    return asFolder(folder);
  folder = program;
  if (folder.size() > 4 && endsWithNoCase(folder, "lmv/")) folder.resize(folder.size() - 4);
  return folder + "DMXCard/";
}

// Runs the frames of the DMX step of the chosen source on the real clock (its messages reach
// standard error through the log). A source that cannot be opened ends the run with exit 1.
// Each frame runs onFrame, or steps the DMX alone without one.
int runSource(Theatre& theatre, const Options& o, const ProgramFolders& folders,
              const std::function<void(DmxSimulator&)>& onFrame = {}) {
  FileSettings store(defaultSettingsPath());
  int32_t delay = 100;
  store.readInt(kSettingsKey, "RenderDelay", delay);
  const int interval = o.interval >= 0 ? o.interval : std::max(0, int(delay));

  DmxPlatform platform;
  platform.settings = &store;
  const char* suffix = getenv("LMV_SHM_SUFFIX");
  const SharedBlockNames names = SharedBlockNames::withSuffix(suffix ? suffix : "");
  std::string blockError;
  platform.openSharedBlock = [&]() -> std::unique_ptr<SharedBlock> {
    if (o.source != "shm") return nullptr;  // only the shm source needs the block
    return PosixSharedBlock::open(names, &blockError);
  };
#ifdef LMV_HAVE_OLA
  platform.newNetworkSource = [] { return std::make_unique<OlaDmxSource>(); };
#endif
  DmxSimulator sim(std::move(platform));
  sim.setTheatre(&theatre);
  if (o.source.rfind("ola", 0) == 0) {
    // Universes from the settings, the option's numbers over them.
    NetworkDmxRange range = readNetworkDmxRange(store);
    std::string error;
    parseNetworkDmxRange(o.source.substr(3), range, error);
    sim.startNetworkSource(range);
    if (!sim.networkSource()) return 1;
    sim.dmxSource = DmxNetwork;
  } else if (o.source == "tester") {
    sim.loadSimulatorTable();
    sim.selectSource(DmxSimulate);
  } else if (o.source == "shm") {
    if (!sim.sharedBlock() || !sim.sharedBlock()->isOpen()) {
      fprintf(stderr, "lmvbatch: %s\n", blockError.c_str());
      return 1;
    }
    sim.selectSource(DmxFile);
  } else if (o.source == "card") {
    int32_t base = 0xd000;
    store.readInt(kPreferencesKey, "DMXBase", base);
    sim.cardWindowAddress = uint32_t(base) * 16;
    sim.dmxCardFolder = cardFolder(store, folders.program);
    sim.selectSource(DmxCard);
    if (!sim.cardStarted()) return 1;
  } else {
    SerialSettings serial = readSerialSettings(store);
    if (o.source.size() > 7) serial.portName = o.source.substr(7);
    sim.dmxSource = DmxRs232;
    sim.openSerialLink(serial);
    if (!sim.serialLink() || sim.serialLink()->state() == LinkClosed) {
      // The link has logged why, naming the device ("Serial comm Bad Handle error: ...").
      if (!sim.serialLink())
        fprintf(stderr, "lmvbatch: cannot open serial device %s\n",
                serialDevicePath(serial.portName).c_str());
      return 1;
    }
  }
  const Clock& clock = steadyClock();
  for (int frame = 0; frame < o.frames; ++frame) {
    if (frame > 0 && interval > 0) std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    if (onFrame)
      onFrame(sim);
    else
      sim.stepDmx(clock.nowMs());
  }
  // Zeros from a daemon that never answered are no monitor reading.
  if (sim.dmxSource == DmxNetwork && sim.networkSource() && !sim.networkSource()->hasConnected()) {
    fprintf(stderr, "lmvbatch: Network DMX: olad did not answer within the %d frames\n", o.frames);
    return 1;
  }
  return 0;
}

// Lays the panes out as the main window does in each mode (run: one pane; design: plan,
// side / front, perspective in a two-by-two grid) and writes the PNG.
// The frames drawn by a run from a source and how long each took, from the DMX step to the
// finished pictures: the figures the main window gives through its frame statistics.
void printFrameTimes(std::vector<int64_t> us, int ticks) {
  int64_t mean = 0, p95 = 0, longest = 0;
  if (!us.empty()) {
    int64_t sum = 0;
    for (int64_t t : us) sum += t;
    mean = sum / int64_t(us.size());
    std::sort(us.begin(), us.end());
    p95 = us[(us.size() * 95 + 99) / 100 - 1];  // nearest rank
    longest = us.back();
  }
  fprintf(stderr,
          "lmvbatch: %zu frames drawn in %d ticks: mean %lld us, p95 %lld us, max %lld us\n",
          us.size(), ticks, (long long)mean, (long long)p95, (long long)longest);
}

int render(Theatre& t, std::vector<std::unique_ptr<QImageCanvas>>& canvases, const Options& o,
           const ProgramFolders& folders) {
  if (o.threads > 0) setDrawThreads(o.threads);
  t.paneCount = o.panes;
  for (int i = 0; i < o.panes; ++i) {
    int* r = t.paneRects[i];
    r[0] = 0;
    r[1] = 0;
    r[2] = o.width - 1;
    r[3] = o.height - 1;
  }
  FrameRunner frames(steadyClock());
  frames.backgroundColor = 0x000000;
  for (int i = 0; i < o.panes; ++i) frames.canvases[i] = canvases[size_t(i)].get();
  if (o.source.empty()) {
    frames.draw(t);
  } else {
    // The frame loop of the window: a tick per frame, drawing when the DMX changed anything.
    std::vector<int64_t> times;
    int ticks = 0;
    const Clock& clock = steadyClock();
    if (int rc = runSource(t, o, folders, [&](DmxSimulator& sim) {
          ++ticks;
          const FrameResult r = frames.tick(t, &sim);
          if (r.drawn) times.push_back(clock.nowUs() - r.startUs);
        }))
      return rc;
    printFrameTimes(std::move(times), ticks);
  }
  QImage out(o.panes == 1 ? o.width : 2 * o.width, o.panes == 1 ? o.height : 2 * o.height,
             QImage::Format_RGB32);
  out.fill(Qt::black);
  {
    QPainter painter(&out);
    for (int i = 0; i < o.panes; ++i)
      painter.drawImage((i % 2) * o.width, (i / 2) * o.height, canvases[size_t(i)]->image());
  }
  std::string error;
  if (!savePng(out, o.files[1], &error)) {
    fprintf(stderr, "lmvbatch: %s\n", error.c_str());  // the reason names the file
    return 1;
  }
  return 0;
}

}  // namespace

int runBatch(int argc, char** argv) {
  if (argc >= 2 && isExchangeCommand(argv[1])) return runExchangeCommand(argc, argv);
  Options o;
  if (int rc = parse(argc, argv, o)) return rc < 0 ? 0 : rc;
  LogToStderr log;
  std::vector<std::unique_ptr<QImageCanvas>> canvases;
  std::unique_ptr<QGuiApplication> app;
  int qtArgc = 1;
  if (o.command == "render") {
    // Text needs fonts, which need a GUI application; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(qtArgc, argv);
    for (int i = 0; i < o.panes; ++i)
      canvases.push_back(std::make_unique<QImageCanvas>(o.width, o.height));
  }
  ProgramFolders folders = startFolders(programFolder());
  TheatreSetup setup;
  setup.fixtureFolder = o.fixtures.empty() ? folders.fixtures : asFolder(o.fixtures);
  setup.extensionsFolder = o.extensions.empty() ? folders.extensions : asFolder(o.extensions);

  if (o.command == "import-report") return importReportCommand(o, setup);

  std::unique_ptr<Theatre> theatre;
  if (!loadTheatreFile(o.files[0], setup, theatre)) {
    fprintf(stderr, "Could not load <%s>\n", o.files[0].c_str());
    return 1;
  }
  if (o.command == "resave") return theatre->save(o.files[1]) ? 0 : 1;
  if (int rc = applyLevels(*theatre, o)) return rc;
  if (o.command == "export-report") return exportReportCommand(*theatre, o);
  if (o.command == "dump") {
    if (!o.source.empty())
      if (int rc = runSource(*theatre, o, folders)) return rc;
    dump(*theatre, o.channels);
    return 0;
  }
  return render(*theatre, canvases, o, folders);
}

// Nothing escapes as a crash: an exception ends the run with a message and exit code 1.
int main(int argc, char** argv) {
  try {
    return runBatch(argc, argv);
  } catch (const std::exception& e) {
    fprintf(stderr, "lmvbatch: Exception:%s\n", e.what());
  } catch (...) {
    fprintf(stderr, "lmvbatch: Exception:unknown\n");
  }
  return 1;
}
