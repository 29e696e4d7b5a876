#pragma once
// The receiver of the console's serial link. Each receive() call reads what the port holds
// without waiting, advances the byte-level state machine at most 12 steps, answers frames
// with one byte, writes DMX into the buffer of the theatre its owner sets and marks the
// console's selection there. Every protocol error is logged as "Serial comm <name> error" and
// answered by reopening the port, which zeroes channels 0..4095. Owns its port.
#include <cstdint>
#include <memory>
#include <string>

#include "dmx/dmxwire.h"

namespace lmv {

class Clock;
class SerialPort;
class Theatre;

enum SerialState : uint8_t {
  LinkClosed = 0,
  WaitAttention = 1,
  ReadSignature = 2,
  ReadLength = 3,
  ReadFrameType = 4,
  ReadReserved = 5,
  ReadBody = 6,
};

enum SerialError : int {
  BadHandle = 0,
  BadGetCommState,
  BadSetCommState,
  BadSignature,
  BadLength,
  BadFrameType,
  BadCompressionCode,
  BadChecksum,  // never raised: a complete frame is accepted as it is
  BadRead,
  BadWrite,
  Timeout,
  BadParse,
};
const char* serialErrorName(int error);

class DmxSerial {
 public:
  // Opens the port at once. Frames go to the theatre (see setTheatre).
  DmxSerial(std::string portName, int baudRate, int timeout, std::unique_ptr<SerialPort> port,
            const Clock* clock = nullptr, Theatre* theatre = nullptr);
  ~DmxSerial();
  DmxSerial(const DmxSerial&) = delete;
  DmxSerial& operator=(const DmxSerial&) = delete;

  // Closes and opens the port again: state WaitAttention, DMX channels 0..4095 zeroed. A port
  // that will not open logs "Serial comm <name> error: <cause naming the device>", once for
  // as long as the same failure repeats on the frames' retries.
  void openPort();
  // Why the port is closed ("" while it is open).
  const std::string& openFailure() const { return lastOpenFailure; }
  // One frame's worth of receiving; the DMX buffer is expected to hold 4096 channels.
  void receive();
  // The theatre frames go to (null: none; frames are answered and dropped). It must outlive
  // the link or be replaced first.
  void setTheatre(Theatre* t) { theatre = t; }

  SerialState state() const { return linkState; }
  int packets() const { return packetCount; }
  const std::string& portName() const { return name; }
  int baudRate() const { return baud; }
  int timeout() const { return timeoutMs; }

 private:
  void reopen();  // openPort for the link's own retries: a repeated failure stays quiet
  void step();
  bool readUpTo(int total);  // false after a failed read (the link was reset)
  bool reply(uint8_t byte);  // false after a failed write (the link was reset)
  void failLink(int error);
  void startDeadline();
  bool deadlinePassed();  // and resets the link when it did
  void applyFrame();
  int64_t now() const;

  std::string name;
  int baud;
  int timeoutMs;
  std::unique_ptr<SerialPort> port;
  const Clock* clock;
  Theatre* theatre = nullptr;
  SerialState linkState = LinkClosed;
  int received = 0;
  uint8_t frame[kFrameBufferSize] = {};
  int bodyLength = 0;
  int frameType = 0;
  int64_t deadline = -1;
  int packetCount = 0;
  long lastRead = 0;
  bool firstLink = true;
  std::string lastOpenFailure;
};

}  // namespace lmv
