/*
 * Builds and tears down the document root, reads and writes its file, and runs its frame phases.
 * Construction sets busy while it builds the value list's partners, so nothing counts as a
 * modification, and then turns undo recording on. load replaces the history and reads the Header
 * and Theatre sections. save writes the whole text to memory first and then to the file. Value
 * notifications pass to the history, which decides whether they mark the theatre changed.
 */
#include "model/theatre.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/runlog.h"
#include "base/text.h"
#include "geometry/represent.h"
#include "model/content.h"
#include "model/editsession.h"
#include "model/globals.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/viewlist.h"
#include "model/walls.h"
#include "platform/files.h"
#include "values/load.h"

namespace lmv {

namespace {
// What fitting measures in this theatre: the objects' outlines and the walls'.
class TheatreFitSource : public FitSource {
 public:
  explicit TheatreFitSource(Theatre& t) : theatre(t) {}
  void forEachObjectRepresent(int pane, const std::function<void(Represent&)>& visit) override {
    // With no content or object list, no outlines are visited and the count is 0.
    if (!theatre.content || !theatre.content->objectList) return;
    for (auto& o : theatre.content->objectList->objects())
      if (Represent* r = o->representation(pane)) visit(*r);
  }
  Represent* wallsRepresent(int pane) override { return theatre.walls->representation(pane); }
  int objectCount() override {
    return theatre.content && theatre.content->objectList ? theatre.content->objectList->count()
                                                          : 0;
  }

 private:
  Theatre& theatre;
};

void completeViewsForBox(Theatre& t) {
  int size[3];
  t.walls->getSize(size);
  t.viewList->completeViews(size);
}

// "major.minor" becomes major * 1000 + minor: "7.20" gives 7020, the default fileVersion, while
// "7.2" gives 7002; parts that do not parse stay 0.
int versionNumber(const std::string& text) {
  long long major = 0, minor = 0;
  sscanf(text.c_str(), "%lld.%lld", &major, &minor);
  // Held within int: a version text from a damaged file must not overflow the number.
  const long long limit = 2147483647LL;
  // Each part is clamped before the multiply, so an absurd major becomes 2147483 and major * 1000
  // cannot overflow long long.
  major = std::clamp(major, -limit / 1000, limit / 1000);
  minor = std::clamp(minor, -limit / 2, limit / 2);
  return int(std::clamp(major * 1000 + minor, -limit, limit));
}
}  // namespace

// ownSession is declared before programSession, so it already exists when programSession takes its
// pointer; a given session is not owned by the theatre.
Theatre::Theatre(int autoCenter, std::string fixtureFolder, std::string extensionsFolder,
                 ProgramSession* session)
    : autoCenterObject(autoCenter),
      ownSession(session ? nullptr : std::make_unique<ProgramSession>()),
      programSession(session ? session : ownSession.get()) {
  busy = 1;  // building the members is no modification
  // The history is made before the observer is set, so the first value notifications already find
  // it.
  undo = std::make_unique<Undo>(this, valueList);
  valueList.observer = this;
  valueList.dmxList = &dmxList;
  valueList.setDmxBuffer(&dmxBuffer);
  globals = std::make_unique<Globals>(valueList);
  walls = std::make_unique<Walls>(valueList);
  content = std::make_unique<Content>(*this, std::move(fixtureFolder), std::move(extensionsFolder));
  viewList = std::make_unique<ViewList>(valueList, paneCount, paneRects, &undo);
  walls->onResize = [this](const int oldSize[3], const int newSize[3]) {
    viewList->boxResized(oldSize, newSize);
  };
  for (int i = 0; i < 12; ++i) {
    // i * 30 degrees in radians: 0, 30, ..., 330 degrees.
    double a = i * 30 * 3.141592653589793 * (1.0 / 180);
    sines[i] = sines2[i] = std::sin(a);
    cosines[i] = cosines2[i] = std::cos(a);
  }
  completeViewsForBox(*this);
  // Recording starts only once everything is built, so construction leaves an empty history.
  undo->enableRecording();
  resizeDmxBuffer(4096);
  busy = 0;
}

Theatre::~Theatre() {
  busy = 1;
  resizeDmxBuffer(0);
  globals.reset();
  walls.reset();
  content.reset();
  viewList.reset();
  // The history goes before the value list: objects it still owns remove their values from
  // the list as they are destroyed.
  undo.reset();
  valueList.observer = nullptr;
  busy = 0;
}

void Theatre::markChanged() {
  // changed is set whatever busy is; only the modification count is held back while building,
  // loading, saving or destroying.
  changed = 1;
  if (!busy) ++modificationCount;
}

void Theatre::valueAboutToChange(Value& v) {
  if (undo) undo->valueAboutToChange(v);
}

// With no history, every edit counts as a change; otherwise the history answers whether the value
// really changed.
void Theatre::valueEdited(Value& v) {
  // Writing the value it already had is no change of the theatre.
  if (!undo || undo->valueEdited(v)) markChanged();
}

void Theatre::valueAdded(Value& v) {
  if (undo) undo->valueAdded(v);
}

void Theatre::valueRemoved(Value& v) {
  if (undo) undo->valueRemoved(v);
}

void Theatre::recomputeDmxAddress() {
  if (content && content->objectList) content->objectList->recomputeDmxAddress();
}

void Theatre::loadHeader(Load& in) {
  readSection(in, nullptr, {"softwareVersion", "fileFormat"}, [&](int key) {
    // fileFormat is skipped, and only softwareVersion sets fileVersion. A file version above the
    // program's is logged: "7.30" gives 7030 against 7020.
    if (key == 1) {
      skipValueLine(in);
      return;
    }
    if (!readString(in, fileVersionText)) return;
    fileVersion = versionNumber(fileVersionText);
    valueList.fileVersion = fileVersion;
    if (versionNumber(kProgramVersion) < fileVersion)
      logError(
          "Theatre may be incompatable with Lumivor - theatre version = %s; lumivor version = %s",
          fileVersionText.c_str(), kProgramVersion);
  });
}

void Theatre::loadTheatreSection(Load& in) {
  readSection(in, nullptr, {"name", "dmxList", "globals", "walls", "content", "viewList"},
              [&](int key) {
                switch (key) {
                  case 0:
                    readString(in, name);
                    break;
                  case 1:
                    // The list is cleared before reading, so a file's DMX list replaces the
                    // current one.
                    dmxList.clear();
                    readSection(in, "DMXList", {"dmxEntry"}, [&](int) {
                      readSection(in, "DMXEntry", {"desc", "startChan", "endChan"}, [&](int k) {
                        int chan = 0;
                        if (k == 0) {
                          skipValueLine(in);
                        } else if (readInt(in, chan)) {
                          // Each startChan opens an entry ending at the same channel. A later
                          // endChan moves the end of the newest entry and is ignored before any
                          // entry exists; desc lines are skipped.
                          if (k == 1)
                            dmxList.push_back({chan, chan});
                          else if (!dmxList.empty())
                            dmxList.back().endChan = chan;
                        }
                      });
                    });
                    break;
                  case 2:
                    globals->load(in);
                    break;
                  case 3:
                    walls->load(in);
                    break;
                  case 4:
                    content->load(in);
                    break;
                  case 5:
                    viewList->load(in);
                    break;
                }
              });
}

void Theatre::load(Load& in) {
  // A fresh history replaces the old one before reading, so earlier undo steps are gone; recording
  // starts again only after the file is read.
  undo = std::make_unique<Undo>(this, valueList);
  busy = 1;
  while (in.state > ReadEnd) {
    if (!in.nextLineOrEnd()) break;
    if (in.isKey("Header"))
      loadHeader(in);
    else if (in.isKey("Theatre"))
      loadTheatreSection(in);
  }
  busy = 0;
  completeViewsForBox(*this);
  // The loaded file counts as unmodified; changed is not cleared here.
  modificationCount = 0;
  undo->enableRecording();
}

bool Theatre::save(const std::string& path, std::string* why) {
  // Every failure says which file and why; the caller may show the same words.
  auto fail = [&](const std::string& reason) {
    logError("Could not write file: %s: %s", path.c_str(), reason.c_str());
    if (why) *why = path + ": " + reason;
    return false;
  };
  auto out = openLoggedAtomic(path);
  if (!out) return fail(strerror(errno));
  // Written to memory first, so that no line goes out that the reader could not take back.
  char* text = nullptr;
  size_t length = 0;
  FILE* f = open_memstream(&text, &length);
  if (!f) return fail(strerror(errno));
  busy = 1;
  fprintf(f, "Header\n");
  fprintf(f, " softwareVersion\n");
  fprintf(f, "  %s\n", kProgramVersion);
  fprintf(f, " fileFormat\n");
  fprintf(f, "  0.0\n");
  fprintf(f, "Theatre\n");
  fprintf(f, " name\n");
  fprintf(f, "  \"%s\"\n", fitText(name).c_str());
  fprintf(f, " globals\n");
  globals->save(f, "  ");
  fprintf(f, " walls\n");
  walls->save(f, "  ");
  fprintf(f, " content\n");
  content->save(f, "  ");
  fprintf(f, " viewList\n");
  viewList->save(f, "  ");
  busy = 0;
  // text and length are usable only after fclose succeeds, and errno is kept at once, before free
  // can change it.
  const bool complete = fclose(f) == 0 && text;
  const int memoryError = errno;
  const std::string written = complete ? std::string(text, length) : std::string();
  free(text);
  // A failed memory stream without errno is reported as out of memory.
  if (!complete) return fail(strerror(memoryError ? memoryError : ENOMEM));
  int badLine = 0;
  errno = 0;
  // badLine names a line too long for the reader; without one, the failure is reported as an I/O
  // error.
  if (!writeReadableLines(out->stream(), written, &badLine)) {
    if (badLine > 0) return fail(format("line %d would be too long to read back", badLine));
    return fail(strerror(errno ? errno : EIO));
  }
  // modificationCount is reset only after commit succeeds, so a failed save leaves the theatre
  // counted as modified.
  if (!out->commit()) return fail(strerror(errno ? errno : EIO));
  modificationCount = 0;
  return true;
}

void Theatre::buildPhase() {
  // Undo and redo put view coordinates back without passing the views' setters.
  viewList->updateTransformations();
  walls->build(*viewList);
  content->objectList->buildPhase();
}

void Theatre::projectPhase() {
  walls->project(*viewList);
  content->objectList->projectPhase();
}

void Theatre::fitPhase() {
  TheatreFitSource source(*this);
  viewList->fitPanes(source);
}

void Theatre::zoomPane(int pane, int x0, int y0, int x1, int y1) {
  TheatreFitSource source(*this);
  viewList->zoomPane(pane, x0, y0, x1, y1, source);
}

}  // namespace lmv
