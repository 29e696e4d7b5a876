/*
 * Scans the arguments for the two shared options; the first of them found wins, and every other
 * argument is left for the program's own parsing.
 */
#include "base/cmdline.h"

#include <cstdio>
#include <cstring>

namespace lmv {

int answerHelpOrVersion(int argc, char** argv, const char* program, const char* usage,
                        const char* versionText) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0) {
      fputs(usage, stdout);
      // Exit code 1 when standard output could not be flushed.
      return fflush(stdout) == 0 ? 0 : 1;
    }
    if (strcmp(argv[i], "--version") == 0) {
      printf("%s %s\n", program, versionText);
      return fflush(stdout) == 0 ? 0 : 1;
    }
  }
  return -1;
}

int unknownOption(const char* program, const std::string& option) {
  fprintf(stderr, "%s: unknown option %s (try '%s --help')\n", program, option.c_str(), program);
  return 2;
}

}  // namespace lmv
