/*
 * Runs a hand-driven serial terminal dialog over a SerialTerminal, which holds the port, the
 * received text, the status message and the pause and hex switches. Showing the dialog lists the
 * ports, starts the 25 ms poll timer and opens the port. Hiding it stops the timer and closes the
 * port, and activation changes while it is visible open or close the port as well. Each tick polls
 * the terminal and appends only the newly received text to the read-only receive area, tracked by
 * shownSize. The send boxes, the Stop/Go and Clear buttons and the receive mode buttons forward to
 * the terminal, then refresh the status or the button label.
 */
#include "dialogs/serialcomm.h"
#include "dialogs/dialogparts.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/guard.h"
#include "dialogs/dialoghost.h"
#include "dialogs/textupdown.h"
#include "platform/serialport.h"
#include "platform/settings.h"

namespace lmv {

namespace {
constexpr const char* kUnit = "serial";
}

TserialComm::TserialComm(DialogHost& h, QWidget* parent,
                         std::function<std::unique_ptr<SerialPort>()> factory,
                         std::vector<std::string> ports)
    : QDialog(parent), host(h), term(std::move(factory)), fixedPorts(std::move(ports)) {
  setObjectName("TserialComm");
  setWindowTitle("Serial Comm");
  setWindowFlag(Qt::WindowStaysOnTopHint);

  port = new QComboBox(this);
  port->setObjectName("port");
  port->setMinimumWidth(160);
  baud = new QComboBox(this);
  baud->setObjectName("baud");
  for (int b : kTerminalBauds) baud->addItem(QString::number(b));
  // No baud is selected at first, so openPort passes an empty baud until the user picks one.
  baud->setCurrentIndex(-1);
  sendAscii = new QLineEdit(this);
  sendAscii->setObjectName("sendAscii");
  sendHex = new QLineEdit(this);
  sendHex->setObjectName("sendHex");
  receiveAscii = new QRadioButton("Receive ASCII", this);
  receiveAscii->setObjectName("receiveAscii");
  receiveAscii->setChecked(true);
  receiveHex = new QRadioButton("Receive Hex", this);
  receiveHex->setObjectName("receiveHex");
  receive = new QPlainTextEdit(this);
  receive->setObjectName("receive");
  receive->setReadOnly(true);
  receive->setLineWrapMode(QPlainTextEdit::NoWrap);
  receive->setMinimumSize(480, 220);
  QFont mono("Monospace");
  mono.setStyleHint(QFont::TypeWriter);
  receive->setFont(mono);
  clearButton = new QPushButton("Clear", this);
  clearButton->setObjectName("clearButton");
  clearButton->setAutoDefault(false);
  stopButton = new QPushButton("Stop", this);
  stopButton->setObjectName("stopButton");
  stopButton->setAutoDefault(false);
  status = new QLabel(this);
  status->setObjectName("status");
  status->setFrameShape(QFrame::StyledPanel);
  status->setMinimumHeight(22);
  // The status label has no click signal; eventFilter catches its mouse presses and calls
  // statusClick to clear the message.
  status->installEventFilter(this);
  timer = new QTimer(this);
  timer->setObjectName("pollTimer");
  timer->setInterval(25);

  auto* top = new QGridLayout;
  top->addWidget(new QLabel("Port", this), 0, 0);
  top->addWidget(port, 0, 1);
  top->addWidget(new QLabel("Baud", this), 0, 2);
  top->addWidget(baud, 0, 3);
  top->addWidget(new QLabel("Send ASCII", this), 1, 0);
  top->addWidget(sendAscii, 1, 1, 1, 3);
  top->addWidget(new QLabel("Send Hex", this), 2, 0);
  top->addWidget(sendHex, 2, 1, 1, 3);
  auto* modes = new QHBoxLayout;
  modes->addWidget(receiveAscii);
  modes->addWidget(receiveHex);
  modes->addStretch();
  modes->addWidget(stopButton);
  modes->addWidget(clearButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(modes);
  layout->addWidget(new QLabel("Receive", this));
  layout->addWidget(receive, 1);
  layout->addWidget(status);

  // Picking either a port or a baud reopens the terminal with both current choices.
  connect(port, &QComboBox::activated, this, &TserialComm::openPort);
  connect(baud, &QComboBox::activated, this, &TserialComm::openPort);
  connect(sendAscii, &QLineEdit::returnPressed, this, &TserialComm::sendAsciiEnter);
  connect(sendHex, &QLineEdit::returnPressed, this, &TserialComm::sendHexEnter);
  connect(stopButton, &QPushButton::clicked, this, &TserialComm::stopGoClick);
  connect(clearButton, &QPushButton::clicked, this, &TserialComm::clearClick);
  connect(receiveAscii, &QRadioButton::clicked, this, &TserialComm::receiveModeClick);
  connect(receiveHex, &QRadioButton::clicked, this, &TserialComm::receiveModeClick);
  connect(timer, &QTimer::timeout, this, &TserialComm::pollTimerTick);
  refreshPorts();
  tabInScreenOrder(this);
}

void TserialComm::refreshPorts() {
  guarded(kUnit, 50, [&] {
    // Ports given to the constructor replace the device scan entirely. Only without them are the
    // present devices listed, with the configured DMX device appended when the settings hold a
    // non-empty name that is not already among them.
    std::vector<std::string> ports = fixedPorts;
    if (ports.empty()) {
      ports = serialDevices();
      std::string device;
      if (host.settings().readString(kPreferencesKey, "DMXSerialDevice", device) ==
              SettingStatus::ok &&
          !device.empty() && std::find(ports.begin(), ports.end(), device) == ports.end())
        ports.push_back(device);
    }
    // The previous choice is kept by its text: if it is no longer listed, findText gives -1 and
    // nothing is selected.
    const QString chosen = port->currentText();
    port->clear();
    for (const std::string& p : ports) port->addItem(QString::fromStdString(p));
    port->setCurrentIndex(chosen.isEmpty() ? -1 : port->findText(chosen));
  });
}

void TserialComm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Listing again on every showing picks up devices that appeared while the dialog was hidden.
  refreshPorts();
  timer->start();
  formActivate();
}

void TserialComm::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  timer->stop();
  formDeactivate();
}

void TserialComm::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Activation changes of a hidden dialog are ignored, since showing and hiding already open and
  // close the port.
  if (e->type() != QEvent::ActivationChange || !isVisible()) return;
  if (isActiveWindow())
    formActivate();
  else
    formDeactivate();
}

bool TserialComm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == status && e->type() == QEvent::MouseButtonPress) statusClick();
  return QDialog::eventFilter(watched, e);
}

void TserialComm::showStatus() {
  status->setText(QString::fromStdString(term.status));
}

void TserialComm::showStopGo() {
  stopButton->setText(term.paused ? "Go" : "Stop");
}

void TserialComm::formActivate() {
  showStopGo();
  // An already open port is left as it is, so reactivating the window does not reopen it.
  if (!term.isOpen()) openPort();
}

void TserialComm::formDeactivate() {
  guarded(kUnit, 100, [&] { term.close(); });
}

void TserialComm::openPort() {
  guarded(kUnit, 200, [&] {
    // An unselected combo box (index -1) passes an empty string rather than whatever text it last
    // held.
    term.open(port->currentIndex() < 0 ? std::string() : port->currentText().toStdString(),
              baud->currentIndex() < 0 ? std::string() : baud->currentText().toStdString());
    showStatus();
  });
}

void TserialComm::sendAsciiEnter() {
  guarded(kUnit, 300, [&] {
    // Latin-1 gives one byte per character, so the bytes sent line up with the characters typed.
    const QByteArray bytes = sendAscii->text().toLatin1();
    term.sendAscii(std::string(bytes.constData(), size_t(bytes.size())));
    showStatus();
  });
}

void TserialComm::sendHexEnter() {
  guarded(kUnit, 310, [&] {
    term.sendHex(sendHex->text().toStdString());
    showStatus();
  });
}

void TserialComm::stopGoClick() {
  guarded(kUnit, 400, [&] {
    term.togglePause();
    showStopGo();
  });
}

void TserialComm::clearClick() {
  guarded(kUnit, 410, [&] {
    term.clear();
    receive->clear();
    // Resetting shownSize makes the next tick append the terminal's text from its start.
    shownSize = 0;
  });
}

void TserialComm::statusClick() {
  term.status.clear();
  status->clear();
}

void TserialComm::receiveModeClick() {
  // Both radio buttons call this, so reading the Hex button alone covers either click.
  term.hexMode = receiveHex->isChecked();
}

void TserialComm::pollTimerTick() {
  guarded(kUnit, 500, [&] {
    // The status is remembered so that the label is rewritten only when a poll changed it, not on
    // every 25 ms tick.
    const std::string before = term.status;
    if (term.poll()) {
      // The text only grows between clears: add what is new rather than set it all again.
      if (term.text.size() < shownSize) {
        // If the terminal's text became shorter than what is shown, the area is emptied and
        // refilled from the start instead.
        receive->clear();
        shownSize = 0;
      }
      QTextCursor end(receive->document());
      end.movePosition(QTextCursor::End);
      // Only the tail past shownSize is inserted: with 10 bytes held and 6 shown, the last 4 are
      // appended and shownSize becomes 10.
      end.insertText(QString::fromLatin1(term.text.data() + shownSize,
                                         qsizetype(term.text.size() - shownSize)));
      shownSize = term.text.size();
      // Scrolls to the end so the newest text stays in view.
      receive->verticalScrollBar()->setValue(receive->verticalScrollBar()->maximum());
    }
    if (term.status != before) showStatus();
  });
}

TserialComm::~TserialComm() {
  // This runs before QObject's own teardown deletes the child widgets, which happens after this
  // body.
  disconnectChildren(this);
}

}  // namespace lmv
