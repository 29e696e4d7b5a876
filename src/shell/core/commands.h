#pragma once
// The main window's commands by number, and the one router that runs them for the menus, the
// keys and the bus alike. Whether a command may run is computed from ShellState, never read
// back from a widget: a menu item shows what the router says, and a key or a bus message that
// asks for a command the menu would not offer is refused the same way.
#include <array>
#include <functional>

#include "shell/core/shellstate.h"

namespace lmv {

enum class Command : int {
  NewTheatre,
  OpenTheatre,
  SaveTheatre,
  SaveTheatreAsDefault,
  SaveTheatreAs,
  SaveView,
  ExportReport,
  ImportReport,
  ImportGdtf,
  ImportMvr,
  ExportMvr,
  Exit,
  RunMode,
  DesignMode,
  ToggleMode,  // F2
  Undo,
  Redo,
  ClearUndo,
  RefreshFixtures,
  DmxTester,
  SerialComm,
  Preferences,
  Contents,
  ReleaseNotes,
  About,
  SmokeStep,  // F4
  DmxStep,    // F5
  LockStep,   // F6
  Count
};

// Whether the command may run in this state.
bool commandEnabled(Command command, const ShellState& state);

class CommandRouter {
 public:
  explicit CommandRouter(const ShellState& state) : state(state) {}

  void bind(Command command, std::function<void()> action);
  bool enabled(Command command) const { return commandEnabled(command, state); }
  // Keys and the bus: runs the command if it is enabled; false (nothing done) when it is not.
  bool run(Command command);
  // A caller that has already checked (a menu item the router enabled, a start-up step):
  // runs it whatever the state.
  void invoke(Command command);

 private:
  const ShellState& state;
  std::array<std::function<void()>, size_t(Command::Count)> actions;
};

}  // namespace lmv
