#pragma once
// The two options every program answers alike, before anything else runs (no window, no
// display, no lock): "--help" prints the usage on standard output, "--version" the program's
// name, version and git revision; both exit 0. Anything else is the program's own to parse.
#include <string>

namespace lmv {

// The exit code (0) when an argument is "--help" or "--version" and it was answered, else -1.
// versionText: LMV_VERSION_TEXT of the generated "buildinfo.h", e.g. "7.20 (git 51e4498a1c)".
int answerHelpOrVersion(int argc, char** argv, const char* program, const char* usage,
                        const char* versionText);

// "<program>: unknown option <option> (try '<program> --help')" on standard error; returns 2.
int unknownOption(const char* program, const std::string& option);

}  // namespace lmv
