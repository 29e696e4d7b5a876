// One QApplication for every test; the offscreen platform is chosen here because test
// discovery runs this binary outside CTest's environment. Without a session bus (the test
// binary run by hand) a private one is started for the run, so the D-Bus tests never touch a
// desktop's bus.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int privateBusPid = 0;

void startPrivateBus() {
  FILE* p = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
  if (!p) return;
  char address[512] = {}, pid[32] = {};
  if (fgets(address, sizeof address, p) && fgets(pid, sizeof pid, p)) {
    address[strcspn(address, "\n")] = 0;
    setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    privateBusPid = atoi(pid);
  }
  pclose(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::string(argv[i]) == "--gtest_list_tests";
  if (!listing && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) startPrivateBus();
  int result = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (privateBusPid > 0) kill(privateBusPid, SIGTERM);
  return result;
}
