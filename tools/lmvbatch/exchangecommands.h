#pragma once
// lmvbatch's exchange commands (GDTF fixture types, MVR rigs), parsed and run on their own.
#include <memory>
#include <string>

namespace lmv {
class Theatre;
struct TheatreSetup;
}  // namespace lmv

// Whether command is one of them.
bool isExchangeCommand(const char* command);
// The whole run of one: 0 success, 1 a file that could not be read or written, 2 usage.
int runExchangeCommand(int argc, char** argv);

// The theatre an import works on: base loaded when given, else a new one as the main program
// builds it without a file. Null, with "Could not load <base>" said, when base does not load.
std::unique_ptr<lmv::Theatre> baseOrNewTheatre(const std::string& base,
                                               const lmv::TheatreSetup& setup);
