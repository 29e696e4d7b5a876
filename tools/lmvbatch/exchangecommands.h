#pragma once
// lmvbatch's exchange commands (GDTF fixture types, MVR rigs), parsed and run on their own.

// Whether command is one of them.
bool isExchangeCommand(const char* command);
// The whole run of one: 0 success, 1 a file that could not be read or written, 2 usage.
int runExchangeCommand(int argc, char** argv);
