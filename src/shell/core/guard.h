#pragma once
// The exception guard every handler of the main program runs in: an exception is reported
// with "Exception:%s,line%d:%s" at the recoverable-error level and the program goes on.
#include <exception>
#include <string>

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
