#pragma once
// Every event handler of a dialog runs its body inside this guard: an exception is reported
// as a recoverable error naming the unit and a position in it, and the dialog stays as it was.
#include <exception>

#include "base/runlog.h"

namespace lmv {

template <class Body>
bool handlerGuard(const char* unit, int line, Body&& body) {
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
