/*
 * Turns the command line and the program folder into the values start-up needs. deriveFolders
 * takes the program, theatre, extension and fixture folders from startFolders and adds the DMX
 * card folder.
 */
#include "shell/core/startup.h"

#include "base/text.h"
#include "platform/paths.h"

namespace lmv {

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string joined;
  for (const std::string& a : args) {
    if (a == "-csv") {
      cl.csv = true;
    } else if (a == "-embed") {
      cl.embedded = true;
    } else if (!a.empty() && a[0] == '-') {
      // Unknown switches are dropped here, so they never become part of the file argument.
      continue;
    } else {
      joined += a;
      joined += ' ';
    }
  }
  if (!joined.empty()) joined.pop_back();  // the blank after the last part
  if (joined.size() > size_t(kFileArgumentMax)) joined.resize(size_t(kFileArgumentMax));
  cl.fileArgument = joined;
  return cl;
}

std::string withTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string dmxCardFolderFor(const std::string& programFolder) {
  std::string folder = programFolder;
  // E.g. "/opt/LMV/" drops its last four characters and becomes "/opt/DMXCard/"; the size > 4 test
  // keeps a bare "lmv/" whole, giving "lmv/DMXCard/".
  if (folder.size() > 4 && endsWithNoCase(folder, "lmv/")) folder.resize(folder.size() - 4);
  return folder + "DMXCard/";
}

ShellFolders deriveFolders(const std::string& programFolder) {
  ShellFolders f;
  ProgramFolders d = startFolders(programFolder);
  f.program = d.program;
  f.theatres = d.theatres;
  f.extensions = d.extensions;
  f.fixtures = d.fixtures;
  f.dmxCard = dmxCardFolderFor(programFolder);
  return f;
}

}  // namespace lmv
