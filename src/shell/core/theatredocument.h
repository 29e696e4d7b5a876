#pragma once
// The one current theatre with the bookkeeping of the document commands: which file Save
// writes to, the modification count at the last save or load, the window caption and the
// automatic save. The window supplies what a freshly built theatre needs from it through
// DocumentHost. Failures are results and log messages; nothing here throws on its own.
#include <memory>
#include <string>

namespace lmv {

class Theatre;
struct ProgramSession;

class DocumentHost {
 public:
  virtual ~DocumentHost() = default;
  // A theatre was just built (and, for a load, read): view button captions, the preference
  // colours, the pane count and rectangles of the current mode.
  virtual void theatreBuilt(Theatre& theatre, bool loaded) = 0;
  virtual void captionChanged(const std::string& caption) = 0;
  // After a load outside the console's screen: user view button "1" is checked.
  virtual void selectFirstUserView() = 0;
  // The current theatre is about to go (replaced or closed), still whole: whatever is bound
  // to its objects lets go of them.
  virtual void theatreClosing() {}
};

struct DocumentPlaces {
  std::string theatreFolder;  // ends in "/"
  std::string defaultTheatreName = "default.ttr";
  std::string autoSaveName = "AutoSave.ttr";
  std::string fixtureFolder;
  std::string extensionFolder;
};

class TheatreDocument {
 public:
  explicit TheatreDocument(DocumentHost& host);
  ~TheatreDocument();
  TheatreDocument(const TheatreDocument&) = delete;
  TheatreDocument& operator=(const TheatreDocument&) = delete;

  DocumentPlaces places;
  ProgramSession* session = nullptr;  // handed to every new theatre (null: each its own)
  int autoCenterObject = 0;
  bool embedded = false;

  Theatre* theatre() const { return current.get(); }
  const std::string& currentFile() const { return file; }
  int lastSavedCount() const { return savedCount; }
  bool isModified() const;
  // "Korvalis Lumivor 7.20" before any load or save, then with "[currentFile]".
  std::string caption() const;

  // A new, empty theatre (the old one goes first).
  void buildEmpty();
  // Loads a theatre file (path or path + ".ttr"). A file that cannot be opened, a folder or
  // a file that is no theatre file leaves the old theatre; one that is malformed leaves the
  // partly read one. Logs "New theatre loaded"
  // or "Could not load <path>".
  bool load(const std::string& path);
  // Saves to path (".ttr" appended unless it ends so). An automatic save keeps the
  // modification count; a failed one changes no bookkeeping.
  bool save(const std::string& path);

  std::string defaultTheatrePath() const {
    return places.theatreFolder + places.defaultTheatreName;
  }
  std::string autoSavePath() const { return places.theatreFolder + places.autoSaveName; }
  // More than 500 changes since the last save or load, outside the console's screen.
  bool autoSaveDue() const;
  bool autoSave() { return save(autoSavePath()); }
  // Shut-down: the automatic save unless embedded, then the theatre goes.
  void close();

 private:
  bool endsWithSpecialName(const std::string& path) const;
  // The current theatre goes, its host told first.
  void release();
  void setCaption();

  DocumentHost& host;
  std::unique_ptr<Theatre> current;
  std::string file;
  int savedCount = 0;
  bool captionWithFile = false;
};

}  // namespace lmv
