#pragma once
// The document root: values, globals, walls, content, views, the DMX buffer and the undo
// history. Whoever builds a theatre hands it to what works on it (members reach it through
// their lists). Loading and saving report through results and the log.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/programsession.h"
#include "model/undo.h"
#include "values/value.h"

namespace lmv {

class Content;
class Globals;
class Load;
class ViewList;
class Walls;

constexpr const char* kProgramVersion = "7.20";

class Theatre : public ValueObserver, public UndoHost {
 public:
  // session: what the program keeps across theatres (null: the theatre keeps its own).
  explicit Theatre(int autoCenterObject = 0, std::string fixtureFolder = {},
                   std::string extensionsFolder = {}, ProgramSession* session = nullptr);
  ~Theatre();
  Theatre(const Theatre&) = delete;
  Theatre& operator=(const Theatre&) = delete;

  ValueList valueList;  // first built, last destroyed: it owns every value
  std::unique_ptr<Undo> undo;
  std::unique_ptr<Globals> globals;
  std::unique_ptr<Walls> walls;
  std::unique_ptr<Content> content;
  std::unique_ptr<ViewList> viewList;

  DmxBuffer dmxBuffer;  // the values decode from it; sources write through it
  int paneCount = 1;
  int paneRects[4][4] = {{1, 1, 2, 2}, {}, {}, {}};
  int autoCenterObject = 0;
  int modificationCount = 0;
  std::string fileVersionText;
  int fileVersion = 7020;  // no header read: the current syntax
  std::vector<DMXEntry> dmxList;
  int busy = 0;
  std::string name;
  int changed = 0;

  // Twelve-sided circles: sines and cosines of i * 30 degrees.
  double sines[12], cosines[12], sines2[12], cosines2[12];

  ProgramSession& session() const { return *programSession; }

  void markChanged() override;
  bool isChanged() const { return changed != 0; }
  void clearChanged() { changed = 0; }
  // Keeps the bytes, zeroes new channels; the same size again does nothing.
  void resizeDmxBuffer(int n) { dmxBuffer.resize(n); }

  // Reads a whole file from an opened reader; the caller checks for state ReadEnd.
  void load(Load& in);
  // Writes the whole file atomically; false if it cannot be written, logged and, with why,
  // told there as "<path>: <reason>".
  bool save(const std::string& path, std::string* why = nullptr);

  // Frame phases, in this order; the draw phase that follows them is the renderer's.
  void buildPhase();
  void projectPhase();
  void fitPhase();
  // The rubber-box zoom of a pane (pixel corners); see ViewList::zoomPane.
  void zoomPane(int pane, int x0, int y0, int x1, int y1);

  // ValueObserver
  void valueAboutToChange(Value& v) override;
  void valueEdited(Value& v) override;
  void valueAdded(Value& v) override;
  void valueRemoved(Value& v) override;
  // UndoHost
  void recomputeDmxAddress() override;

 private:
  std::unique_ptr<ProgramSession> ownSession;  // when none was given
  ProgramSession* programSession;

  void loadHeader(Load& in);
  void loadTheatreSection(Load& in);
};

}  // namespace lmv
