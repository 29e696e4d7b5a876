// One QApplication for every test; the offscreen platform is chosen here because test
// discovery runs this binary outside CTest's environment. Every run gets a session bus of its
// own: CTest runs tests in parallel, and windows of two runs on one bus would own the same
// name and answer each other's calls (nor may a test touch a desktop's bus).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int privateBusPid = 0;

// dbus-daemon as a child that dies with this process, however this process ends.
void startPrivateBus() {
  int out[2];
  if (pipe(out) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(out[0]);
    dup2(out[1], 3);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=3",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return;
  }
  privateBusPid = pid;
  std::string address;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') address += c;
  close(out[0]);
  if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::string(argv[i]) == "--gtest_list_tests";
  if (!listing) startPrivateBus();
  int result = 0;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (privateBusPid > 0) {
    kill(privateBusPid, SIGTERM);
    waitpid(privateBusPid, nullptr, 0);
  }
  return result;
}
