#pragma once
// Loading a theatre file the way the main program does: the old theatre goes, a new one is
// built with the folders and read; success means the reader reached the end of the file.
#include <memory>
#include <string>

namespace lmv {

class Load;
class Theatre;
struct ProgramSession;

struct TheatreSetup {
  int autoCenterObject = 0;
  std::string fixtureFolder;
  std::string extensionsFolder;
  ProgramSession* session = nullptr;  // null: the theatre keeps its own
};

// Opens path (or path + ".ttr", left in path) for reading as a theatre file, which starts
// with its "Header" section. False when it cannot be opened, or (with a warning saying why)
// when it is a folder or anything else that is no theatre file.
bool openTheatreFile(Load& in, std::string& path);

// Reads a file opened by openTheatreFile into a theatre just built. True when the reader
// reached the end of the file; a file that ends inside a section, as one cut short does,
// loads as far as it goes with a warning naming path.
bool readTheatreFile(Load& in, Theatre& theatre, const std::string& path);

// Both steps. When the file cannot be opened or is no theatre file, current is left alone
// and the result is false. Otherwise current is replaced by the newly read theatre, even a
// partly read one, and the result tells whether it was read to its end.
bool loadTheatreFile(std::string path, const TheatreSetup& setup,
                     std::unique_ptr<Theatre>& current);

}  // namespace lmv
