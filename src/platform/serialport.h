#pragma once
// A serial line for the DMX link: opened for reading and writing, not shared, 8 data bits, no
// parity, one stop bit, raw, with reads that return at once with what has arrived. Failures are
// results, never exceptions.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace lmv {

enum class SerialOpen { ok, badHandle, badGetState, badSetState };

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Closes a port that is open first.
  virtual SerialOpen open(const std::string& portName, int baud) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // What the last failed open ran into, naming the device ("cannot open serial device
  // /dev/ttyS0: No such file or directory"); "" after an open that succeeded.
  virtual std::string openProblem() const = 0;
  // Bytes read (0: none waiting), or -1 when the read failed (the device went away).
  virtual long read(uint8_t* into, size_t most) = 0;
  // Bytes written, or -1.
  virtual long write(const uint8_t* bytes, size_t count) = 0;
};

// "COM<n>" (n from 1) names /dev/ttyS<n-1>; any other name is a device path as it stands.
std::string serialDevicePath(const std::string& portName);

// termios on the device named by serialDevicePath. Speeds outside the fixed table of
// <termios.h> are set through termios2; a line that will not run at the speed asked (within
// 2 %) is refused as badSetState with the speed named.
class TermiosSerialPort : public SerialPort {
 public:
  TermiosSerialPort() = default;
  ~TermiosSerialPort() override;
  TermiosSerialPort(const TermiosSerialPort&) = delete;
  TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

  SerialOpen open(const std::string& portName, int baud) override;
  void close() override;
  bool isOpen() const override { return fd >= 0; }
  std::string openProblem() const override { return problem; }
  long read(uint8_t* into, size_t most) override;
  long write(const uint8_t* bytes, size_t count) override;

 private:
  SerialOpen fail(SerialOpen result, std::string text);
  int fd = -1;
  std::string problem;
};

}  // namespace lmv
