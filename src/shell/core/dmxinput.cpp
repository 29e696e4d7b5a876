/*
 * Holds the selected DMX source and, on each frame step, updates the current theatre's value list
 * unless there is no theatre or the source is off.
 */
#include "shell/core/dmxinput.h"

#include "model/theatre.h"

namespace lmv {

DmxInput::DmxInput() = default;
DmxInput::~DmxInput() = default;

int DmxInput::source() const {
  return dmxSource;
}

void DmxInput::setSource(int s) {
  dmxSource = s;
}

void DmxInput::loadSimulatorTable(const SettingsStore&) {}

void DmxInput::step(int64_t) {
  Theatre* t = theTheatre();
  if (!t || dmxSource == kDmxOff) return;
  t->valueList.update();
}

}  // namespace lmv
