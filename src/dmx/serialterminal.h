#pragma once
// The serial terminal: a port of its own (independent of the DMX link), text or hexadecimal
// bytes sent by hand, and what arrives kept as the text of the receive area, as text or as
// hexadecimal, broken into lines of about 80 characters and full at 29901 characters. Every
// outcome is a status text; nothing here throws or blocks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lmv {

class SerialPort;

inline constexpr int kTerminalBauds[5] = {2400, 4800, 9600, 19200, 38400};
inline constexpr size_t kTerminalFull = 29901;  // receive text this long takes no more
inline constexpr size_t kTerminalLine = 80;     // a line end after about this many characters
inline constexpr size_t kTerminalRead = 100;    // bytes read per poll

// The serial devices present in `dev`: ttyS*, ttyUSB* and ttyACM*, as full paths, sorted
// (ttyS2 before ttyS10).
std::vector<std::string> serialDevices(const std::string& dev = "/dev/");

// The low byte of each hexadecimal number in the text (separated by white space), up to the
// first text that is not one.
std::vector<uint8_t> parseHexBytes(const std::string& text);

class SerialTerminal {
 public:
  // factory: a new port each time one is opened (default: termios).
  explicit SerialTerminal(std::function<std::unique_ptr<SerialPort>()> factory = {});
  ~SerialTerminal();
  SerialTerminal(const SerialTerminal&) = delete;
  SerialTerminal& operator=(const SerialTerminal&) = delete;

  std::string status;  // the status line
  std::string text;    // the receive area
  bool paused = false;
  bool hexMode = false;
  size_t lineStart = 0;  // where the current display line began in `text`

  // Opens the port (closing one that is open); port and baud as the lists show them. False
  // with the status saying why.
  bool open(const std::string& port, const std::string& baud);
  void close();
  bool isOpen() const;

  // Without a line end. False when nothing could be sent (status says why).
  bool sendAscii(const std::string& line);
  bool sendHex(const std::string& line);

  // One poll: reads what arrived and appends it. True when `text` changed.
  bool poll();
  void clear();
  void togglePause() { paused = !paused; }

 private:
  bool send(const uint8_t* bytes, size_t count);
  std::function<std::unique_ptr<SerialPort>()> factory;
  std::unique_ptr<SerialPort> port;
};

}  // namespace lmv
