/*
 * Builds the captions of the hidden menu items from the shell state: the mode, the smoke level or
 * the DMX source, each with its function key.
 */
#include "shell/core/shellstate.h"

#include "engine/dmxsimulator.h"

namespace lmv {

std::string runCaption(bool runMode) {
  return runMode ? "<<&RUN>>" : "&Run (F2)";
}

std::string editCaption(bool runMode) {
  return runMode ? "&Edit(F2)" : "<<&EDIT>>";
}

std::string smokeCaption(int level) {
  return "S&moke=" + std::to_string(level) + "(F4)";
}

std::string dmxCaption(int source) {
  const char* c = dmxSourceCaption(source);
  return c && *c ? c : "&DMX=Off(F5)";
}

}  // namespace lmv
