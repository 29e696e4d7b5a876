#include "shell/core/theatredocument.h"

#include "base/runlog.h"
#include "base/text.h"
#include "model/document.h"
#include "model/theatre.h"
#include "platform/paths.h"
#include "shell/core/startup.h"
#include "values/load.h"

namespace lmv {

TheatreDocument::TheatreDocument(DocumentHost& h) : host(h) {}

TheatreDocument::~TheatreDocument() = default;

bool TheatreDocument::isModified() const {
  return current && current->modificationCount != 0;
}

std::string TheatreDocument::caption() const {
  if (!captionWithFile) return format("%s %s", kProductName, kProgramVersion);
  return format("%s %s [%s]", kProductName, kProgramVersion, file.c_str());
}

void TheatreDocument::setCaption() {
  captionWithFile = true;
  host.captionChanged(caption());
}

void TheatreDocument::release() {
  if (!current) return;
  host.theatreClosing();
  current.reset();
}

void TheatreDocument::buildEmpty() {
  release();  // one theatre at a time
  current = std::make_unique<Theatre>(autoCenterObject, places.fixtureFolder,
                                      places.extensionFolder, session);
  host.theatreBuilt(*current, false);
}

bool TheatreDocument::endsWithSpecialName(const std::string& path) const {
  return endsWithNoCase(path, places.defaultTheatreName) ||
         endsWithNoCase(path, places.autoSaveName);
}

bool TheatreDocument::load(const std::string& path) {
  bool ok = false;
  {
    Load in;
    std::string opened = path;  // open may append ".ttr"
    if (openTheatreFile(in, opened)) {
      release();  // one theatre at a time: the old one goes before the new one is built
      current = std::make_unique<Theatre>(autoCenterObject, places.fixtureFolder,
                                          places.extensionFolder, session);
      ok = readTheatreFile(in, *current, opened);
      host.theatreBuilt(*current, true);
    }
  }
  if (ok) {
    logStatus("New theatre loaded");
    file = endsWithSpecialName(path) ? std::string() : path;
    setCaption();
  } else {
    logError("Could not load <%s>", path.c_str());
  }
  if (current) {
    savedCount = current->modificationCount;
    if (!embedded) host.selectFirstUserView();
  }
  return ok;
}

bool TheatreDocument::save(const std::string& requested) {
  if (!current) return false;
  const int count = current->modificationCount;
  std::string path = requested;
  if (path.size() < 5 || !endsWithNoCase(path, ".ttr")) path += ".ttr";
  std::string why;
  if (!current->save(path, &why)) {
    // The file on disk is untouched, so the theatre stays as modified as it was: a later
    // "Save changes?" still asks. The status bar shows this last message: it says why.
    logError("Could not save theatre file %s", why.c_str());
    return false;
  }
  logStatus("Current theatre saved");
  current->modificationCount = endsWithNoCase(path, places.autoSaveName) ? count : 0;
  savedCount = current->modificationCount;
  if (!endsWithSpecialName(path)) file = path;
  setCaption();
  return true;
}

bool TheatreDocument::autoSaveDue() const {
  return !embedded && current && current->modificationCount > savedCount + 500;
}

void TheatreDocument::close() {
  if (current && !embedded) autoSave();
  release();
}

}  // namespace lmv
