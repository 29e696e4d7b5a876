#pragma once
// TserialComm: a terminal for checking a serial line by hand, on a port of its own. The port
// opens when the dialog is activated and closes when it is deactivated (so the DMX link can
// have it); a 25 ms poll shows what arrives. The logic is dmx/serialterminal.h.
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "dmx/serialterminal.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace lmv {

class DialogHost;
class SerialPort;

class TserialComm : public QDialog {
  Q_OBJECT
 public:
  // ports: the ports offered (default: the serial devices present, plus "DMXSerialDevice");
  // factory: a new port for each opening (default: termios).
  TserialComm(DialogHost& host, QWidget* parent = nullptr,
              std::function<std::unique_ptr<SerialPort>()> factory = {},
              std::vector<std::string> ports = {});
  // Child widgets still signal while the dialog is torn down (a focus leaving a box); the
  // handlers must not run on a half-destroyed dialog.
  ~TserialComm() override;

  SerialTerminal& terminal() { return term; }
  QTimer* pollTimer() const { return timer; }

 public slots:
  void formActivate();
  void formDeactivate();
  void openPort();
  void sendAsciiEnter();
  void sendHexEnter();
  void stopGoClick();
  void clearClick();
  void statusClick();
  void receiveModeClick();
  void pollTimerTick();
  // Lists the ports again (the devices present and the configured device).
  void refreshPorts();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void showStatus();
  void showStopGo();

  DialogHost& host;
  SerialTerminal term;
  std::vector<std::string> fixedPorts;
  QComboBox* port;
  QComboBox* baud;
  QLineEdit* sendAscii;
  QLineEdit* sendHex;
  QRadioButton* receiveAscii;
  QRadioButton* receiveHex;
  QPlainTextEdit* receive;
  QPushButton* clearButton;
  QPushButton* stopButton;
  QLabel* status;
  QTimer* timer;
  size_t shownSize = 0;  // how much of the terminal's text the receive area shows
};

}  // namespace lmv
