#pragma once
// A serial port for tests and fuzzing.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/serialport.h"

namespace lmv {

// In memory, for tests: reads come from queued bytes, writes are recorded. Failures are set
// by hand. State lives in a shared part so that a test keeps its handle after handing the port
// over to its owner.
class FakeSerialPort : public SerialPort {
 public:
  struct Line {
    std::deque<uint8_t> incoming;
    std::vector<uint8_t> written;
    SerialOpen openResult = SerialOpen::ok;
    std::string openProblem;  // what a failed open says
    bool readFails = false;
    bool writeFails = false;
    size_t readChunk = 0;  // most bytes one read returns; 0 for no limit
    int opens = 0;
    bool open = false;
    std::string lastName;
    int lastBaud = 0;
    void push(const std::vector<uint8_t>& bytes) {
      incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    }
  };

  explicit FakeSerialPort(std::shared_ptr<Line> line = std::make_shared<Line>())
      : line(std::move(line)) {}
  const std::shared_ptr<Line>& state() const { return line; }

  SerialOpen open(const std::string& portName, int baud) override;
  void close() override { line->open = false; }
  bool isOpen() const override { return line->open; }
  std::string openProblem() const override { return line->open ? "" : line->openProblem; }
  long read(uint8_t* into, size_t most) override;
  long write(const uint8_t* bytes, size_t count) override;

 private:
  std::shared_ptr<Line> line;
};

}  // namespace lmv
