/*
 * A byte terminal over a serial port, together with listing serial devices and parsing typed hex.
 * open checks its inputs, builds a port through the factory (or a termios port when no factory is
 * given), and keeps the port only on success. send, sendAscii and sendHex need an open port. poll
 * drains one read into the text buffer, as hex or as raw characters, and breaks lines by length.
 * Errors go to `status` as messages carrying the errno of the failing call.
 */
#include "dmx/serialterminal.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"
#include "platform/serialport.h"

namespace lmv {

namespace {

// "ttyUSB" + digits: the family and the number, for a natural order.
bool deviceName(const std::string& name, std::string& family, long& number) {
  static const char* const families[] = {"ttyACM", "ttyS", "ttyUSB"};
  for (const char* f : families) {
    const std::string prefix = f;
    // The name must be longer than the prefix, so a bare "ttyS" is not taken as a device.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return isdigit(uint8_t(c)); }))
      continue;
    family = prefix;
    number = strtol(digits.c_str(), nullptr, 10);
    return true;
  }
  return false;
}

int lastError() {
  // errno is cleared before each port call. A failure that sets nothing reports EIO instead of 0.
  return errno ? errno : EIO;
}

}  // namespace

std::vector<std::string> serialDevices(const std::string& dev) {
  struct Found {
    std::string family;
    long number;
    std::string name;
  };
  std::vector<Found> found;
  // A missing or unreadable folder gives an empty list.
  if (DIR* d = opendir(dev.c_str())) {
    while (dirent* e = readdir(d)) {
      Found f{{}, 0, e->d_name};
      if (deviceName(f.name, f.family, f.number)) found.push_back(f);
    }
    closedir(d);
  }
  // Families sort in alphabetical order, then numbers sort by value, so ttyUSB2 comes before
  // ttyUSB10.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.family != b.family ? a.family < b.family : a.number < b.number;
  });
  std::string folder = dev;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::vector<std::string> out;
  for (const Found& f : found) out.push_back(folder + f.name);
  return out;
}

std::vector<uint8_t> parseHexBytes(const std::string& text) {
  std::vector<uint8_t> out;
  const char* s = text.c_str();
  for (;;) {
    while (*s && isspace(uint8_t(*s))) ++s;
    char* end = nullptr;
    // Base 16 accepts an optional 0x prefix, and only the low byte is kept: "1ff" gives 0xff.
    // Parsing stops at the first word that is not a number, so "41 zz 42" gives only 0x41.
    const unsigned long long v = strtoull(s, &end, 16);
    // strtoull takes a sign, which "%x" takes too; a bare sign or "0x" prefix alone is no number.
    if (end == s) break;
    out.push_back(uint8_t(v & 0xff));
    s = end;
  }
  return out;
}

SerialTerminal::SerialTerminal(std::function<std::unique_ptr<SerialPort>()> f)
    : factory(std::move(f)) {}

SerialTerminal::~SerialTerminal() = default;

bool SerialTerminal::isOpen() const {
  return port && port->isOpen();
}

void SerialTerminal::close() {
  if (port) port->close();
  port.reset();
}

bool SerialTerminal::open(const std::string& portName, const std::string& baudText) {
  if (portName.empty()) {
    status = "Must specify Comm Port";
    return false;
  }
  // Both inputs are checked before close(), so a bad entry leaves the current port open.
  const int baud = atoi(baudText.c_str());
  if (baudText.empty() || baud <= 0) {
    status = "Must specify Baud Rate";
    return false;
  }
  close();
  port = factory ? factory() : std::make_unique<TermiosSerialPort>();
  if (!port) {
    status = format("Failed to open %s - error %d", portName.c_str(), ENODEV);
    return false;
  }
  errno = 0;
  const SerialOpen result = port->open(portName, baud);
  const int error = lastError();
  switch (result) {
    case SerialOpen::ok:
      status = "Port opened successfully";
      return true;
    case SerialOpen::badHandle:
      status = format("Failed to open %s - error %d", portName.c_str(), error);
      break;
    case SerialOpen::badGetState:
      status = format("GetCommState() failed - error %d", error);
      break;
    case SerialOpen::badSetState:
      status = format("SetCommState() failed - error %d", error);
      break;
  }
  // Dropping the port makes isOpen false after any failed open.
  port.reset();
  return false;
}

bool SerialTerminal::send(const uint8_t* bytes, size_t count) {
  if (!isOpen()) {
    status = "First select Port and Baud to open port";
    return false;
  }
  if (count == 0) return true;
  errno = 0;
  // A short write counts as a failure as well.
  if (port->write(bytes, count) != long(count)) {
    status = format("WriteFile() failed - error %d", lastError());
    return false;
  }
  return true;
}

bool SerialTerminal::sendAscii(const std::string& line) {
  return send(reinterpret_cast<const uint8_t*>(line.data()), line.size());
}

bool SerialTerminal::sendHex(const std::string& line) {
  const std::vector<uint8_t> bytes = parseHexBytes(line);
  // When no port is open, the empty send sets the status asking for a port and returns false.
  if (!isOpen()) return send(nullptr, 0);
  // One at a time, as typed; a failure stops the rest.
  for (uint8_t b : bytes)
    if (!send(&b, 1)) return false;
  return true;
}

bool SerialTerminal::poll() {
  if (paused || !isOpen()) return false;
  uint8_t bytes[kTerminalRead];
  errno = 0;
  const long n = port->read(bytes, sizeof bytes);
  if (n < 0) {
    status = format("ReadFile() failed - error %d", lastError());
    return false;
  }
  if (n == 0) return false;
  // Once the buffer is full, each read still drains the port, but its bytes are dropped.
  if (text.size() >= kTerminalFull) {
    status = "Receive buffer is full - press Clear";
    return false;
  }
  // Guards against lineStart pointing past a text that has become shorter.
  if (lineStart > text.size()) lineStart = 0;
  for (long i = 0; i < n; ++i) {
    if (hexMode) {
      char hex[4];
      // Three characters plus the terminator fit in hex[4].
      snprintf(hex, sizeof hex, " %02x", bytes[i]);
      text += hex;
    } else {
      text += char(bytes[i]);
    }
  }
  // The break is checked once per read, so a line can run past kTerminalLine by up to one read's
  // worth of bytes.
  if (text.size() > lineStart + kTerminalLine) {
    text += '\n';
    lineStart = text.size();
  }
  return true;
}

void SerialTerminal::clear() {
  text.clear();
  lineStart = 0;
}

}  // namespace lmv
