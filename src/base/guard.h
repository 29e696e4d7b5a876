#pragma once
// The exception guard every event handler of the programs runs in (windows and dialogs alike):
// an exception is reported with "Exception:%s,line%d:%s" at the recoverable-error level, naming
// the handler's unit and a position in it, and the program goes on.
#include <exception>

#include "base/runlog.h"

namespace lmv {

// Runs body; true when it returned normally, false when it threw (and was reported).
template <class Body>
bool guarded(const char* unit, int line, Body&& body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    logError("Exception:%s,line%d:%s", unit, line, e.what());
  } catch (...) {
    logError("Exception:%s,line%d:%s", unit, line, "unknown exception");
  }
  return false;
}

}  // namespace lmv
