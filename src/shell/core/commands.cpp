/*
 * Decides, per command, whether it may run in the current shell state, and keeps one action per
 * command in an array indexed by the enum's value. run applies that decision before calling the
 * action; invoke skips it.
 */
#include "shell/core/commands.h"

#include "shell/core/shellsettings.h"

namespace lmv {

bool commandEnabled(Command c, const ShellState& s) {
  switch (c) {
    case Command::NewTheatre:
    case Command::SaveTheatre:
    case Command::SaveTheatreAsDefault:
    case Command::SaveTheatreAs:
    case Command::SaveView:
    case Command::ExportReport:
    case Command::ImportReport:
    case Command::ImportMvr:
    case Command::ExportMvr:
    case Command::Undo:
    case Command::Redo:
    case Command::ClearUndo:
    case Command::RefreshFixtures:
    case Command::SerialComm:
    case Command::Preferences:
    case Command::LockStep:
      return s.designMode();
    case Command::DmxTester:
      // The tester alone: it drives the rig that another source would drive too.
      return s.designMode() && s.dmxOptions == kDmxOptionTester;
    case Command::SmokeStep:
    case Command::DmxStep:
      return s.runMode;
    // Every command not listed above, such as opening a theatre, exit, the mode switches and the
    // help entries, is allowed in any state.
    default:
      return true;
  }
}

void CommandRouter::bind(Command command, std::function<void()> action) {
  actions[size_t(command)] = std::move(action);
}

bool CommandRouter::run(Command command) {
  if (!enabled(command)) return false;
  invoke(command);
  return true;
}

void CommandRouter::invoke(Command command) {
  // A slot that was never bound holds an empty function, so invoking an unbound command does
  // nothing.
  if (const auto& action = actions[size_t(command)]) action();
}

}  // namespace lmv
