#pragma once
// What the main window is doing, kept apart from its widgets: run or design mode, the DMX
// source, the smoke level, whether frames are drawn. The menus, the mode and DMX panels and
// the bus all read it here; the widgets only show it.
#include <string>

namespace lmv {

struct ShellState {
  // False until start-up has laid out the run mode once.
  bool runMode = false;
  // A DmxSourceNumber; DmxOff when nothing drives the rig.
  int dmxSource = 0;
  // The DMX options bit set the user is offered (1 tester, 2 card, 4 serial link, 8 network).
  int dmxOptions = 0;
  int smoke = 0;
  bool rendering = false;

  bool designMode() const { return !runMode; }
  bool dmxOn() const { return dmxSource != 0; }
};

// The hidden menu items' captions, which name the state ("<<&RUN>>", "S&moke=25(F4)").
std::string runCaption(bool runMode);
std::string editCaption(bool runMode);
std::string smokeCaption(int level);
// "&DMX=Off(F5)" for an unknown source.
std::string dmxCaption(int source);

}  // namespace lmv
