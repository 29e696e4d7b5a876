#pragma once
// The main window's side of the DMX engine: the selected source and the one call the frame
// loop makes per run-mode frame. Kept behind this small interface so that the window does
// not depend on how the engine is put together.
#include <cstdint>

namespace lmv {

class SettingsStore;

constexpr int kDmxOff = 0;
constexpr int kDmxSimulate = 1;
constexpr int kDmxCard = 2;
constexpr int kDmxRs232 = 4;
constexpr int kDmxFile = 8;

class DmxInput {
 public:
  DmxInput();
  ~DmxInput();
  DmxInput(const DmxInput&) = delete;
  DmxInput& operator=(const DmxInput&) = delete;

  int source() const;
  void setSource(int dmxSource);
  // The tester's table from the settings store.
  void loadSimulatorTable(const SettingsStore& store);
  // One frame's DMX step into the current theatre at tick (ms), then the value update.
  void step(int64_t tick);

 private:
  int dmxSource = kDmxRs232;
};

}  // namespace lmv
