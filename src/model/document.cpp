#include "model/document.h"

#include <sys/stat.h>

#include "base/runlog.h"
#include "model/theatre.h"
#include "values/load.h"

namespace lmv {

bool openTheatreFile(Load& in, std::string& path) {
  if (!in.open(path)) return false;
  // A folder opens for reading too, and then reads as an empty file.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    logWarning("<%s> is a folder, not a theatre file", path.c_str());
    return false;
  }
  // Anything else would read as an empty theatre, which a save would then write over a file.
  while (in.nextLineOrEnd()) {
    if (in.tokenCount() == 0) continue;
    const bool header = in.isKey("Header");
    in.pushBack();
    if (header) return true;
    break;
  }
  logWarning("<%s> is no theatre file: it does not start with a Header section", path.c_str());
  return false;
}

bool readTheatreFile(Load& in, Theatre& theatre, const std::string& path) {
  theatre.load(in);
  if (in.endedInside())
    logWarning("Theatre file <%s> ends inside a section; it is loaded as far as it goes",
               path.c_str());
  return in.state == ReadEnd;
}

bool loadTheatreFile(std::string path, const TheatreSetup& setup,
                     std::unique_ptr<Theatre>& current) {
  Load in;
  if (!openTheatreFile(in, path)) return false;
  current.reset();  // one theatre at a time: the old one goes before the new one is built
  current = std::make_unique<Theatre>(setup.autoCenterObject, setup.fixtureFolder,
                                      setup.extensionsFolder, setup.session);
  return readTheatreFile(in, *current, path);
}

}  // namespace lmv
