// The window driven over the session bus (the private bus of the test run) from a second
// connection, as the console software drives it; replies and signals awaited with a bounded
// deadline.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QProcess>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/content.h"
#include "model/objectentry.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "model/viewlist.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "shell/core/singleinstance.h"
#include "shell/core/startup.h"
#include "shell/lmvbus.h"
#include "shell/tlmvrun.h"
#include "shelltestutil.h"
#include "windowtestutil.h"

using namespace lmv;
using lmv::testing::ModalDriver;
using lmv::testing::ProgramFolder;

namespace {

// Collects SelectFixture signals seen by the console's connection.
class SignalSink : public QObject {
  Q_OBJECT
 public slots:
  void selectFixture(int wParam, int lParam) { seen.push_back({wParam, lParam}); }

 public:
  std::vector<std::pair<int, int>> seen;
};

class BusTest : public ::testing::Test {
 protected:
  BusTest() {
    clock.set(1000000);
    setenv("APPDATA", (folder.path + "appdata").c_str(), 1);
  }
  ~BusTest() override {
    window.reset();
    QDBusConnection::disconnectFromBus("console");
    unsetenv("APPDATA");
  }
  void start(std::vector<std::string> args = {}) {
    window = std::make_unique<TlmvRun>(store, folder.path, std::move(args), &clock);
    createWindows(*window);
    window->AllFormsCreated();
    QApplication::processEvents();
    ASSERT_TRUE(window->busRegistered());
  }
  QDBusConnection console() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "console");
  }
  QDBusPendingCall send(const char* method, QVariant w, QVariant l) {
    QDBusMessage m = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, method);
    m << w << l;
    return console().asyncCall(m);
  }
  // The int32 result, or -1000 for an error reply.
  int call(const char* method, int w = 0, int l = 0) {
    QDBusPendingReply<int> r = send(method, w, l);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.isFinished(); }, 10000)) << method;
    return r.isValid() ? r.value() : -1000;
  }
  Theatre& theatre() { return *window->document().theatre(); }
  ObjectList& list() { return *theatre().content->objectList; }

  ProgramFolder folder;
  MemorySettings store;
  ManualClock clock;
  std::unique_ptr<TlmvRun> window;
  ModalDriver modal;
};

TEST_F(BusTest, ModeAndView) {
  start();
  EXPECT_EQ(call("GetMode"), 0);
  EXPECT_EQ(call("SetMode", 1), 0);
  EXPECT_EQ(call("GetMode"), 1);
  EXPECT_FALSE(window->runMode());
  const int view = call("GetView");
  EXPECT_EQ(view, theatre().viewList->currentIx);
  EXPECT_EQ(call("SetView", 9), 0);
  EXPECT_EQ(call("GetView"), view);
  EXPECT_EQ(call("SetView", 0), 0);
  EXPECT_EQ(call("GetView"), 0);
  EXPECT_EQ(call("IsRenderingEnabled"), window->renderingEnabled() ? 1 : 0);
  EXPECT_EQ(call("EnableRendering", 1), 0);
}

// org.lumivor.Diagnostics on the same object: the frames drawn since the last call, with
// their mean, 95th percentile and longest time in microseconds, the console's interface
// answering beside it.
TEST_F(BusTest, FrameStatsSinceTheLastCall) {
  start();
  auto frameStats = [&] {
    QDBusMessage m = QDBusMessage::createMethodCall(kBusService, kBusPath,
                                                    "org.lumivor.Diagnostics", "FrameStats");
    QDBusPendingCall r = console().asyncCall(m);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.isFinished(); }, 10000));
    std::vector<qlonglong> out;
    for (const QVariant& v : r.reply().arguments()) out.push_back(v.toLongLong());
    EXPECT_EQ(r.reply().signature(), "xxxx");
    return out;
  };
  frameStats();  // whatever start-up drew
  // Twenty frames that take 1..20 ms: the drawing phases run while the clock moves on.
  int ms = 0;
  window->frameStepHook = [&](int line) {
    if (line == 172) clock.advance(ms);
  };
  for (ms = 1; ms <= 20; ++ms) {
    theatre().viewList->viewsChanged = 1;
    clock.advance(100);
    window->renderSchedulerTimer();
    window->idleFrame();
  }
  window->frameStepHook = nullptr;
  EXPECT_EQ(frameStats(), (std::vector<qlonglong>{20, 10500, 19000, 20000}));
  EXPECT_EQ(frameStats(), (std::vector<qlonglong>{0, 0, 0, 0}));
  EXPECT_EQ(call("GetMode"), 0);
}

TEST_F(BusTest, WrongArgumentsGetTheBusError) {
  start();
  QDBusPendingCall r = send("GetMode", QString("a"), QString("b"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.isFinished(); }, 10000));
  EXPECT_TRUE(r.isError());
  QDBusPendingCall u = send("GetMode", 1u, 2u);  // uint32 is not int32
  ASSERT_TRUE(QTest::qWaitFor([&] { return u.isFinished(); }, 10000));
  EXPECT_TRUE(u.isError());
  EXPECT_EQ(call("GetMode"), 0);  // still answering
}

TEST_F(BusTest, DeleteFixtureByHandleOnly) {
  start();
  ObjectEntry* light = nullptr;
  for (const auto& o : list().objects())
    if (o->isLight()) light = o.get();
  ASSERT_NE(light, nullptr);
  light->fixtureHandle = 4711;
  const int count = list().count();
  EXPECT_EQ(call("DeleteFixture", 0, 4712), 0);  // no light has it
  EXPECT_EQ(call("DeleteFixture", 2, 4711), 0);  // nothing is looked at
  EXPECT_EQ(call("DeleteFixture", 0, -1), 0);
  EXPECT_EQ(list().count(), count);
  EXPECT_EQ(call("DeleteFixture", 0, 4711), 0);
  EXPECT_EQ(list().count(), count - 1);
}

TEST_F(BusTest, FileNewAsksOnAModifiedTheatreNewTheatreDoesNot) {
  start();
  theatre().markChanged();
  std::string asked;
  modal.onNext([&](QDialog& d) {
    asked = d.objectName().toStdString();
    ModalDriver::press(d, "cancelButton");
  });
  EXPECT_EQ(call("FileNew"), 0);
  EXPECT_EQ(asked, "TloadTheatreWarning");
  ASSERT_TRUE(window->document().isModified());
  EXPECT_EQ(call("NewTheatre"), 0);
  EXPECT_EQ(modal.met, 1);
  EXPECT_FALSE(window->document().isModified());  // loaded afresh, unasked
}

TEST_F(BusTest, ImportAndExportNeedCsvOnTheCommandLine) {
  start();
  const int count = list().count();
  EXPECT_EQ(call("Export"), 0);
  EXPECT_EQ(call("Import"), 0);
  EXPECT_EQ(list().count(), count);
  window.reset();
  const std::string rig = folder.path + "rig.csv";
  start({"-csv", rig});
  EXPECT_EQ(call("Export"), 0);
  EXPECT_TRUE(std::filesystem::exists(rig));
}

// While a modal dialog is open every call is answered at once: reads with their value,
// commands with -1; a refused command never runs later (the user's answer to the dialog is
// what happens, not a queued NewTheatre).
TEST_F(BusTest, DuringAModalDialogReadsAnswerAndCommandsAreRefusedAtOnce) {
  start();
  theatre().markChanged();
  const int view = theatre().viewList->currentIx;
  const char* methods[] = {
      "GetMode",  "SetMode",        "GetView", "NewTheatre", "IsRenderingEnabled",
      "EditUndo", "EnableRendering"};
  std::vector<int> answers;
  bool answeredInside = false;
  modal.onNext([&](QDialog& d) {
    std::vector<QDBusPendingCall> calls;
    for (const char* m : methods) calls.push_back(send(m, 1, 0));
    answeredInside = QTest::qWaitFor(
        [&] {
          for (auto& c : calls)
            if (!c.isFinished()) return false;
          return true;
        },
        10000);
    for (auto& c : calls) answers.push_back(QDBusPendingReply<int>(c).value());
    ModalDriver::press(d, "cancelButton");
  });
  window->fileMenuNewClick();
  ASSERT_EQ(modal.met, 1);
  EXPECT_TRUE(answeredInside);
  const int rendering = window->renderingEnabled() ? 1 : 0;
  EXPECT_EQ(answers, (std::vector<int>{0, -1, view, -1, rendering, -1, -1}));
  QTest::qWait(50);  // nothing was kept for later
  EXPECT_TRUE(window->runMode());
  EXPECT_TRUE(window->document().isModified());
  EXPECT_EQ(call("SetMode", 1), 0);  // and the dialog gone, commands run again
  EXPECT_FALSE(window->runMode());
}

// A dialog that a bus call opened: calls meanwhile are answered at once too, and a caller's
// retries open no further dialogs.
TEST_F(BusTest, CallsDuringADialogABusCallOpenedAreAnsweredAtOnce) {
  start();
  std::vector<int> answers;
  modal.onNext([&](QDialog& d) {
    EXPECT_EQ(d.objectName(), "fileOpen");
    std::vector<QDBusPendingCall> calls;
    for (const char* m : {"FileOpen", "FileOpen", "GetMode"}) calls.push_back(send(m, 0, 0));
    for (auto& c : calls) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return c.isFinished(); }, 10000));
      answers.push_back(QDBusPendingReply<int>(c).value());
    }
    d.reject();
  });
  QDBusPendingReply<int> first = send("FileOpen", 0, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished(); }, 20000));
  EXPECT_EQ(first.value(), 0);
  EXPECT_EQ(modal.met, 1);
  EXPECT_EQ(answers, (std::vector<int>{-1, -1, 0}));
  QTest::qWait(50);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BusTest, RunModeClickOnALightSendsSelectFixture) {
  start();
  SignalSink sink;
  ASSERT_TRUE(console().connect(kBusService, kBusPath, kBusInterface, "SelectFixture", &sink,
                                SLOT(selectFixture(int, int))));
  window->resize(900, 700);
  QApplication::processEvents();
  window->windowMenu1PanelClick();
  clock.advance(100);
  window->renderSchedulerTimer();
  window->idleFrame();
  // A light in no group that a pick in the run pane finds, and a riser likewise.
  auto find = [&](bool light, QPoint& at) -> ObjectEntry* {
    for (const auto& o : list().objects()) {
      if (o->isLight() != light || o->typeLetter == 'g' || o->parentGroup) continue;
      int x = 0, y = 0;
      o->screenPoint(0, x, y);
      const bool found = list().pickBest(0, x, y, false) == o.get();
      list().clearSelection();
      if (found && x > 0 && y > 0) {
        at = QPoint(x, y);
        return o.get();
      }
    }
    return nullptr;
  };
  QPoint lightAt, riserAt;
  ObjectEntry* light = find(true, lightAt);
  ASSERT_NE(light, nullptr);
  light->fixtureHandle = 17;
  QWidget* pane = window->findChild<QWidget*>("pane1");
  if (find(false, riserAt)) {
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, riserAt);
    QTest::qWait(100);
    EXPECT_TRUE(sink.seen.empty());
  }
  QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, lightAt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sink.seen.empty(); }, 10000));
  EXPECT_EQ(sink.seen.front(), std::make_pair(0, 17));
}

TEST_F(BusTest, ASecondStartActivatesTheFirstAndExitsZero) {
  start();
  window->hide();
  const std::string runtime = folder.path + "runtime";
  std::filesystem::create_directories(runtime);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  SingleInstance first(kProductName);  // this process is the running lmv
  ASSERT_TRUE(first.acquired());
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(env);
  second.start(LMV_PROGRAM, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(window->isVisible());
}

}  // namespace

#include "dbus_test.moc"
