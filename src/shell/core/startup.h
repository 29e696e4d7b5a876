#pragma once
// What the main program derives before it reads any setting: the command line and the
// folders it works with. Plain values; nothing here fails.
#include <string>
#include <vector>

namespace lmv {

constexpr const char* kProductName = "Korvalis Lumivor";
constexpr int kFileArgumentMax = 100;

struct CommandLine {
  bool csv = false;          // "-csv": the file argument is a report to import
  bool embedded = false;     // "-embed": the window lives inside the console software's screen
  std::string fileArgument;  // arguments not starting with "-", joined by one blank
};

// args without the program name. Other "-" arguments are ignored; the file argument keeps at
// most kFileArgumentMax characters.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// A folder read from the settings store, given its trailing "/" when it lacks one.
std::string withTrailingSlash(std::string folder);

// Folder of the DMX card files: beside a program folder ending in "lmv/" (without case),
// otherwise inside it; either way + "DMXCard/".
std::string dmxCardFolderFor(const std::string& programFolder);

struct ShellFolders {
  std::string program;     // ends in "/"
  std::string theatres;    // program + "Theatres/"
  std::string extensions;  // program + "Extensions/"
  std::string fixtures;    // program + "Personalities/"
  std::string dmxCard;
  std::string defaultTheatreName = "default.ttr";
  std::string autoSaveName = "AutoSave.ttr";
};
// The folders before the settings are read: beside the program, or the user's data folders
// when the program folder is not writable (startFolders).
ShellFolders deriveFolders(const std::string& programFolder);

}  // namespace lmv
