#pragma once
// The main window on a throw-away program folder, settings in memory and a clock moved by
// hand: what the window, design, dialog and one-step tests start from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/theatre.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "shell/tlmvrun.h"
#include "shelltestutil.h"

namespace lmv::testing {

class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture() {
    clock.set(1000000);
    appdata = folder.path + "appdata";
    setenv("APPDATA", appdata.c_str(), 1);
  }
  ~WindowFixture() override {
    window.reset();
    unsetenv("APPDATA");
  }

  // Builds the window and its dialogs as the program does.
  void open(std::vector<std::string> args = {}, SettingsStore* settings = nullptr) {
    window = std::make_unique<TlmvRun>(settings ? *settings : store, folder.path, std::move(args),
                                       &clock);
    createWindows(*window);
    window->AllFormsCreated();
  }
  Theatre& theatre() { return *window->document().theatre(); }

  ProgramFolder folder;
  MemorySettings store;
  ManualClock clock;
  std::string appdata;
  std::unique_ptr<TlmvRun> window;
};

}  // namespace lmv::testing
