#pragma once
// Where the program lives: its folder (ending in "/") and the default folders beside it.
#include <string>

namespace lmv {

// Folder of the running executable, from /proc/self/exe; "./" when it cannot be found.
std::string programFolder();

struct ProgramFolders {
  std::string program;     // ends in "/"
  std::string theatres;    // program + "Theatres/"
  std::string extensions;  // program + "Extensions/"
  std::string fixtures;    // program + "Personalities/"
};
ProgramFolders defaultFolders(const std::string& programFolder);

// The default folders a program starts with: those beside the program, unless the program
// folder exists and is not writable (a package's /opt/lumivor). Then the folders that
// receive writes (theatres, the fixture cache and imported personalities, extensions) are the
// user's: userDataFolder() + "Theatres/", ... ; each is filled from the bundled one when it is
// first made. `program` stays the program folder. Where the user's folder cannot be made the
// program's folders are kept (writes there then fail with their own messages).
ProgramFolders startFolders(const std::string& programFolder);
// The same with the program folder's writability given (tests: root writes anywhere).
ProgramFolders startFolders(const std::string& programFolder, bool programWritable);
// ${XDG_DATA_HOME:-$HOME/.local/share}/Korvalis/Lumivor/ ($APPDATA first, as for the log);
// "" when none of them is set.
std::string userDataFolder();

// The preferences' normalisation of what the user typed: a theatre file name gets "ttr" after
// a final '.' and ".ttr" when it has no '.' at all; a folder gets a trailing "/".
std::string theatreFileName(const std::string& name);
std::string folderWithSlash(const std::string& folder);

// Whether path ends with name, compared without case.
bool endsWithNoCase(const std::string& path, const std::string& name);

}  // namespace lmv
