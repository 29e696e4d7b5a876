// lmv: the stage-lighting preview program.
#include "base/cmdline.h"
#include "buildinfo.h"
#include "shell/lmvapp.h"

namespace {

// Passed to answerHelpOrVersion together with the program name and the version text.
const char kUsage[] =
    "usage: lmv [FILE.ttr]          open the theatre FILE (default: Theatres/default.ttr)\n"
    "       lmv -csv REPORT.csv     an empty theatre with the report imported; shared-block DMX\n"
    "       lmv -embed [FILE.ttr]   for the console software's screen: no window until asked,\n"
    "                               no automatic save\n"
    "       lmv --help | --version\n"
    "A file name with blanks may be given unquoted; other arguments that start with '-' are\n"
    "ignored. Only one lmv runs per session: a second start brings the running window to the\n"
    "front. Settings: $LMV_REGISTRY, else ~/.config/Korvalis/registry.reg. When the program\n"
    "folder is not writable, theatres, fixtures and extensions are kept in\n"
    "${XDG_DATA_HOME:-~/.local/share}/Korvalis/Lumivor/. Driven over the session bus as\n"
    "Korvalis.Lumivor, object /TlmvRun.\n";

}  // namespace

int main(int argc, char** argv) {
  // A result of 0 or more means the help or version request was answered and ends the process with
  // that code; a negative result falls through to the normal start.
  if (int rc = lmv::answerHelpOrVersion(argc, argv, "lmv", kUsage, LMV_VERSION_TEXT); rc >= 0)
    return rc;
  return lmv::runLmv(argc, argv);
}
