#pragma once
// The main window on a throw-away program folder, settings in memory and a clock moved by
// hand: what the window, design, dialog and one-step tests start from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/content.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/viewentry.h"
#include "model/viewlist.h"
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
  ObjectList& list() { return *theatre().content->objectList; }
  // One due frame, drawn (or not) at once.
  void frame() {
    clock.advance(100);
    window->renderSchedulerTimer();
    window->idleFrame();
  }
  // Design mode with plan, side and front in panes 1 to 3, drawn once.
  void design() {
    window->windowMenu4PanelsClick();
    ViewList& vl = *theatre().viewList;
    for (int i = 0; i < 3; ++i) vl.setPaneView(i, vl.entry(i));
    vl.setPaneView(3, vl.currentView.get());
    window->windowMenu4PanelsClick();
    frame();
  }
  template <class T>
  T* child(const char* name) {
    T* c = window->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  QWidget* pane(int i) { return child<QWidget>(("pane" + std::to_string(i + 1)).c_str()); }

  ProgramFolder folder;
  MemorySettings store;
  ManualClock clock;
  std::string appdata;
  std::unique_ptr<TlmvRun> window;
};

}  // namespace lmv::testing
