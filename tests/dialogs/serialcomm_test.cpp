/*
 * Drives the serial terminal dialog against a pseudo-terminal pair. The fixture builds the dialog
 * with the pty's path as port entry 0 and a path that cannot open as entry 1. Each test picks port
 * and baud through the combo boxes, types into the send boxes, writes into the pty, and calls the
 * poll tick directly instead of waiting for the timer. Helpers look widgets up by object name, so
 * a renamed widget fails the lookup with its name in the message. The last two tests check the
 * device listing and the hex parser without a dialog.
 */
#include "dialogs/serialcomm.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "core/testutil.h"
#include "platform/serialport.h"
#include "ptypair.h"
#include "toolhost.h"

using namespace lmv;
using namespace lmv::test;

namespace {

struct SerialCommTest : ::testing::Test {
  void SetUp() override {
    // The pty must have opened before the dialog is built, since its path becomes the first port
    // entry that open() chooses.
    ASSERT_FALSE(pty.path.empty());
    d = std::make_unique<TserialComm>(host, nullptr, nullptr,
                                      std::vector<std::string>{pty.path, "/nonexistent/tty"});
  }
  template <class W>
  W* find(const char* name) {
    W* w = d->findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
  }
  QString status() { return find<QLabel>("status")->text(); }
  QString received() { return find<QPlainTextEdit>("receive")->toPlainText(); }
  // Setting the index alone emits no activated signal, so it is emitted by hand to run the
  // dialog's handler as a user's pick would.
  void choose(const char* box, int item) {
    auto* c = find<QComboBox>(box);
    c->setCurrentIndex(item);
    emit c->activated(item);
  }
  void open() {
    d->show();
    choose("port", 0);
    // Baud entry 4 is 38400, as the list test shows; the deactivation test reopens the line at
    // that same rate.
    choose("baud", 4);
    ASSERT_EQ(status(), "Port opened successfully");
  }
  // Polls as the 25 ms timer would until the receive area holds `length` characters.
  void pollUntil(int length) {
    // The two-second deadline keeps a lost byte from hanging the test; the text comparison after
    // it then fails instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (received().size() < length && std::chrono::steady_clock::now() < deadline)
      d->pollTimerTick();
  }
  void enter(const char* box, const QString& text) {
    auto* e = find<QLineEdit>(box);
    e->setText(text);
    QTest::keyClick(e, Qt::Key_Return);
  }

  PtyPair pty;
  ToolHost host;
  std::unique_ptr<TserialComm> d;
};

TEST_F(SerialCommTest, ListsAndStatusTexts) {
  auto* baud = find<QComboBox>("baud");
  ASSERT_EQ(baud->count(), 5);
  EXPECT_EQ(baud->itemText(0), "2400");
  EXPECT_EQ(baud->itemText(4), "38400");
  EXPECT_EQ(find<QPushButton>("stopButton")->text(), "Stop");
  EXPECT_EQ(find<QTimer>("pollTimer")->interval(), 25);
  EXPECT_TRUE(find<QRadioButton>("receiveAscii")->isChecked());
  d->show();
  saveShot(*d, "serialcomm");
  // The status texts come in order: with nothing chosen the port is asked for first, then the
  // baud, and sending before both are set is refused.
  EXPECT_EQ(status(), "Must specify Comm Port");
  choose("port", 0);
  EXPECT_EQ(status(), "Must specify Baud Rate");
  enter("sendAscii", "x");
  EXPECT_EQ(status(), "First select Port and Baud to open port");
  // Port entry 1 is the path that does not exist, so choosing a baud tries to open it and the
  // status reports the failure.
  choose("port", 1);
  choose("baud", 2);
  EXPECT_EQ(status(), "Failed to open /nonexistent/tty - error 2");
  // A click on the status line clears it.
  QTest::mouseClick(find<QLabel>("status"), Qt::LeftButton);
  EXPECT_EQ(status(), "");
}

TEST_F(SerialCommTest, SendsAsciiAndHexByteForByte) {
  open();
  enter("sendAscii", "Hello 1");
  // Exactly seven bytes are read, so a line end sent after them would be left in the pty and show
  // at the start of the next read.
  EXPECT_EQ(pty.read(7), "Hello 1");  // no line end
  enter("sendHex", "41 42 0D");
  EXPECT_EQ(pty.read(3), "AB\r");
  enter("sendHex", "  ff 100 e0 zz 41");  // the low byte of each; "zz" ends the sending
  enter("sendAscii", "!");                // so 0x41 would show before it
  // Worked through: ff gives 0xff, 100 keeps its low byte 0x00, e0 gives 0xe0, then '!' arrives
  // from the ASCII box.
  EXPECT_EQ(pty.read(4), std::string("\xff\x00\xe0!", 4));
}

TEST_F(SerialCommTest, ReceivesAsTextAndAsHex) {
  open();
  pty.write("abc");
  pollUntil(3);
  EXPECT_EQ(received(), "abc");
  find<QRadioButton>("receiveHex")->click();
  pty.write(std::string("\xe0\x01", 2));
  // Hex mode adds a space and two lowercase digits per byte, so two bytes take the text from 3 to
  // 9 characters.
  pollUntil(9);
  EXPECT_EQ(received(), "abc e0 01");

  // Stop pauses the poll; Go picks up what waited.
  auto* stop = find<QPushButton>("stopButton");
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(stop->text(), "Go");
  pty.write("Z");
  // Five ticks while stopped leave the Z waiting in the pty and the text unchanged.
  for (int i = 0; i < 5; ++i) d->pollTimerTick();
  EXPECT_EQ(received(), "abc e0 01");
  QTest::mouseClick(stop, Qt::LeftButton);
  EXPECT_EQ(stop->text(), "Stop");
  // 12 is 9 plus 3 for " 5a", the Z picked up after Go.
  pollUntil(12);
  EXPECT_EQ(received(), "abc e0 01 5a");

  QTest::mouseClick(find<QPushButton>("clearButton"), Qt::LeftButton);
  EXPECT_EQ(received(), "");
}

TEST_F(SerialCommTest, LinesBreakAfterEightyCharacters) {
  open();
  pty.write(std::string(90, 'x'));
  pollUntil(90);
  pty.write("yy");
  pollUntil(93);
  // The 90 characters of one read stay on one line; the break comes before the next read's text,
  // so 93 is 90, the newline and 2.
  EXPECT_EQ(received(), QString(90, 'x') + "\nyy");
}

TEST_F(SerialCommTest, FullBufferAndVanishingDevice) {
  open();
  // Filling the text to kTerminalFull makes one more byte overflow; the size check below shows
  // that byte was dropped, not appended.
  d->terminal().text.assign(kTerminalFull, '.');
  pty.write("q");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (status() != "Receive buffer is full - press Clear" &&
         std::chrono::steady_clock::now() < deadline)
    d->pollTimerTick();
  EXPECT_EQ(status(), "Receive buffer is full - press Clear");
  EXPECT_EQ(d->terminal().text.size(), kTerminalFull);

  d->terminal().clear();
  // With the master closed, reads on the line fail and the poll reports the failure in the status
  // line.
  pty.closeMaster();
  for (int i = 0; i < 3; ++i) d->pollTimerTick();
  EXPECT_EQ(status(), "ReadFile() failed - error 5");
}

TEST_F(SerialCommTest, DeactivationReleasesThePort) {
  open();
  EXPECT_TRUE(d->terminal().isOpen());
  // Deactivation closes the port so another opener can take the line, and activation opens it
  // again.
  d->formDeactivate();
  EXPECT_FALSE(d->terminal().isOpen());
  // The DMX link can have the line now.
  TermiosSerialPort link;
  EXPECT_EQ(link.open(pty.path, 38400), SerialOpen::ok);
  link.close();
  d->formActivate();
  EXPECT_TRUE(d->terminal().isOpen());
}

TEST(SerialDevices, PresentDevicesInNaturalOrder) {
  TempDir dev("dlg14dev");
  // Only ttyS, ttyUSB and ttyACM names with a number come back; tty0, ttyUSBx and null are left
  // out, and ttyS2 sorts before ttyS10 because the number compares as a number.
  for (const char* name : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "tty0", "ttyUSBx", "null"})
    writeFile(dev.file(name), "");
  const std::vector<std::string> want = {dev.folder() + "ttyACM1", dev.folder() + "ttyS2",
                                         dev.folder() + "ttyS10", dev.folder() + "ttyUSB0"};
  EXPECT_EQ(serialDevices(dev.folder()), want);
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(serialDevices(dev.file("missing")).empty());
}

TEST(SerialDevices, HexParsingStopsAtTheFirstUnreadableNumber) {
  EXPECT_EQ(parseHexBytes("41 42 0D"), (std::vector<uint8_t>{0x41, 0x42, 0x0d}));
  // "1ff" keeps its low byte 0xff, a tab separates like a space, and a 0x prefix is accepted.
  EXPECT_EQ(parseHexBytes("1ff\t0x10"), (std::vector<uint8_t>{0xff, 0x10}));
  // A first token that is not hex yields nothing, even with a good token after it.
  EXPECT_EQ(parseHexBytes("g1 41"), (std::vector<uint8_t>{}));
  EXPECT_EQ(parseHexBytes(""), (std::vector<uint8_t>{}));
}

}  // namespace
