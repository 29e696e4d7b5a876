/*
 * Works from the shared Line: open counts each call and records its arguments, reads drain queued
 * bytes, and writes append to the record.
 */
#include "testing/fakeserialport.h"

#include <algorithm>

namespace lmv {

SerialOpen FakeSerialPort::open(const std::string& portName, int baud) {
  ++line->opens;
  line->lastName = portName;
  line->lastBaud = baud;
  line->open = line->openResult == SerialOpen::ok;
  return line->openResult;
}

long FakeSerialPort::read(uint8_t* into, size_t most) {
  if (!line->open || line->readFails) return -1;
  // A read returns the smallest of most, the queued count and readChunk, so an empty queue gives
  // 0, not -1.
  size_t n = std::min(most, line->incoming.size());
  if (line->readChunk) n = std::min(n, line->readChunk);
  for (size_t i = 0; i < n; ++i) {
    into[i] = line->incoming.front();
    line->incoming.pop_front();
  }
  return long(n);
}

long FakeSerialPort::write(const uint8_t* bytes, size_t count) {
  if (!line->open || line->writeFails) return -1;
  line->written.insert(line->written.end(), bytes, bytes + count);
  return long(count);
}

}  // namespace lmv
