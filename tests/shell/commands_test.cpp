// The command router without a window: which commands each state allows, and that keys and
// the bus (run) are refused what the menus (which show enabled()) would not offer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dmxsimulator.h"
#include "shell/core/commands.h"
#include "shell/core/shellsettings.h"
#include "shell/core/shellstate.h"

using namespace lmv;

// Each row gives the command's expected commandEnabled result in three states, checked in this
// order on one ShellState: run mode with the serial and tester options, design mode with the same
// options, then design mode with the tester option alone.
TEST(CommandRouterTest, EnabledFollowsModeAndDmxOptions) {
  struct Case {
    Command command;
    // Across every row, design and designTesterOnly differ only for DmxTester, the one command
    // whose result depends on the serial option being absent.
    bool run, design, designTesterOnly;
  } cases[] = {
      {Command::OpenTheatre, true, true, true},  {Command::ImportGdtf, true, true, true},
      {Command::NewTheatre, false, true, true},  {Command::SaveTheatreAs, false, true, true},
      {Command::ImportMvr, false, true, true},   {Command::Undo, false, true, true},
      {Command::Redo, false, true, true},        {Command::ClearUndo, false, true, true},
      {Command::Preferences, false, true, true}, {Command::DmxTester, false, false, true},
      {Command::SmokeStep, true, false, false},  {Command::DmxStep, true, false, false},
      {Command::LockStep, false, true, true},    {Command::ToggleMode, true, true, true},
      {Command::RunMode, true, true, true},      {Command::Exit, true, true, true},
  };
  for (const Case& c : cases) {
    // Failures are tagged with the command's integer value, since Case carries no name.
    SCOPED_TRACE(int(c.command));
    // A fresh state for each row, so the mode and options set for one command cannot carry over to
    // the next.
    ShellState s;
    s.runMode = true;
    s.dmxOptions = kDmxOptionSerial | kDmxOptionTester;
    EXPECT_EQ(commandEnabled(c.command, s), c.run);
    s.runMode = false;
    EXPECT_EQ(commandEnabled(c.command, s), c.design);
    // kDmxOptionSerial is dropped while the mode stays design, so this third check isolates the
    // effect of the serial option.
    s.dmxOptions = kDmxOptionTester;
    EXPECT_EQ(commandEnabled(c.command, s), c.designTesterOnly);
  }
}

// bind stores a handler without looking at the state; run consults commandEnabled at the moment of
// the call and skips the handler when refused, while invoke calls the handler in any state.
TEST(CommandRouterTest, RunRefusesWhatIsDisabledInvokeDoesNot) {
  ShellState state;
  CommandRouter router(state);
  std::vector<std::string> ran;
  router.bind(Command::Undo, [&] { ran.push_back("undo"); });
  router.bind(Command::SmokeStep, [&] { ran.push_back("smoke"); });

  state.runMode = true;
  EXPECT_FALSE(router.run(Command::Undo));  // the state is read at the call, not at bind
  EXPECT_TRUE(router.run(Command::SmokeStep));
  // invoke bypasses the check, so Undo runs even in run mode, after the SmokeStep that run
  // allowed.
  router.invoke(Command::Undo);
  EXPECT_EQ(ran, (std::vector<std::string>{"smoke", "undo"}));

  state.runMode = false;
  EXPECT_TRUE(router.run(Command::Undo));
  EXPECT_FALSE(router.run(Command::SmokeStep));
  EXPECT_TRUE(router.run(Command::About));  // unbound: allowed, does nothing
  // Three handlers ran in all: smoke, undo by invoke, and undo by run in design mode; the refused
  // SmokeStep added nothing.
  EXPECT_EQ(ran.size(), 3u);
}

TEST(ShellStateTest, CaptionsNameTheState) {
  EXPECT_EQ(runCaption(true), "<<&RUN>>");
  EXPECT_EQ(runCaption(false), "&Run (F2)");
  EXPECT_EQ(editCaption(false), "<<&EDIT>>");
  EXPECT_EQ(smokeCaption(25), "S&moke=25(F4)");
  EXPECT_EQ(dmxCaption(DmxRs232), "&DMX=RS232(F5)");
  EXPECT_EQ(dmxCaption(DmxNetwork), "&DMX=Network(F5)");
  // A source value that is none of the known ones is shown as Off.
  EXPECT_EQ(dmxCaption(77), "&DMX=Off(F5)");
  ShellState s;
  // dmxOn reads dmxSource: a default state reports off, and DmxFile alone is enough to report on.
  EXPECT_FALSE(s.dmxOn());
  s.dmxSource = DmxFile;
  EXPECT_TRUE(s.dmxOn());
}
