/*
 * Receives the console's serial frames through a byte-level state machine. It waits for the
 * attention byte, then reads an 8-byte signature, a 2-byte length, a frame type and a reserved
 * byte into `frame`, then the body. `received` counts the bytes of the current frame across calls,
 * so one step may finish only part of a stage. Every failure goes through failLink, which logs and
 * reopens; reopen sets lastRead to 0, which stops receive's loop. A complete frame is
 * acknowledged, then applied to the theatre's buffer or to its object marks.
 */
#include "engine/dmxserial.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "base/runlog.h"
#include "model/content.h"
#include "model/objectlist.h"
#include "model/theatre.h"
#include "platform/clock.h"
#include "platform/serialport.h"

namespace lmv {

namespace {
// Steps per receive call; the loop ends sooner as soon as a read returns nothing.
constexpr int kMaxSteps = 12;
// Bytes drained per step while waiting for 'Z': a console that never stops talking must not
// hold the frame forever.
constexpr int kMaxDrain = 4096;

const char* const kErrorNames[] = {
    "Bad Handle",    "Bad GetCommState",    "Bad SetCommState", "Bad Signature", "Bad Length",
    "Bad FrameType", "Bad CompressionCode", "Bad Checksum",     "Bad Read",      "Bad Write",
    "Timeout",       "Bad Parse",
};
}  // namespace

// Out-of-range codes, negative ones included, give "Unknown" instead of indexing past the table.
const char* serialErrorName(int error) {
  return error >= 0 && error < int(std::size(kErrorNames)) ? kErrorNames[error] : "Unknown";
}

DmxSerial::DmxSerial(std::string portName, int baudRate, int timeout, std::unique_ptr<SerialPort> p,
                     const Clock* c, Theatre* t)
    : name(std::move(portName)),
      baud(baudRate),
      timeoutMs(timeout),
      port(std::move(p)),
      clock(c),
      theatre(t) {
  if (name.size() > 99) name.resize(99);
  // When opening throws, the exception is logged and the state stays LinkClosed, so the first
  // receive tries again through that state.
  try {
    openPort();
  } catch (const std::exception& e) {
    logError("Exception:%s,line%d:%s", "dmxser", __LINE__, e.what());
  }
}

DmxSerial::~DmxSerial() {
  if (port) port->close();
}

int64_t DmxSerial::now() const {
  return (clock ? *clock : steadyClock()).nowMs();
}

void DmxSerial::openPort() {
  lastOpenFailure.clear();  // asked for again: a failure that persists is worth saying again
  reopen();
}

void DmxSerial::reopen() {
  port->close();
  linkState = LinkClosed;
  lastRead = 0;  // ends the caller's loop: a port that will not open is tried once a frame
  const SerialOpen result = port->open(name, baud);
  if (result != SerialOpen::ok) {
    // Only three open outcomes are told apart: badHandle, badGetState, and every other failure
    // counted as a failed SetCommState.
    const int error = result == SerialOpen::badHandle     ? BadHandle
                      : result == SerialOpen::badGetState ? BadGetCommState
                                                          : BadSetCommState;
    const std::string problem = port->openProblem();
    std::string text = std::string("Serial comm ") + kErrorNames[error] +
                       " error: " + (problem.empty() ? serialDevicePath(name) : problem);
    // Tried again every frame while the device is missing: said once, not 600 times a minute.
    if (text != lastOpenFailure) logError("%s", text.c_str());
    lastOpenFailure = std::move(text);
    return;
  }
  lastOpenFailure.clear();
  // Only the first kSerialChannels channels are zeroed, or fewer when the buffer is smaller.
  if (Theatre* t = theatre) t->dmxBuffer.fill(0, std::min(kSerialChannels, t->dmxBuffer.size()), 0);
  linkState = WaitAttention;
  received = 0;
  lastRead = 0;
  logStatus("Serial comm started OK");
  startDeadline();
}

void DmxSerial::startDeadline() {
  // A timeout of 0 gives the sentinel -1, which deadlinePassed never treats as passed.
  deadline = timeoutMs == 0 ? -1 : now() + timeoutMs;
}

bool DmxSerial::deadlinePassed() {
  // Example: a timeout of 2000 started at 10000 ms gives deadline 12000; a check at 12001 fails
  // the link with Timeout.
  if (deadline != -1 && deadline < now()) {
    failLink(Timeout);
    return true;
  }
  return false;
}

void DmxSerial::failLink(int error) {
  logError("Serial comm %s error", serialErrorName(error));
  reopen();
}

bool DmxSerial::readUpTo(int total) {
  // total is the frame position to reach; the clamp keeps reads inside frame. Example: with 8
  // received and a total of 10, up to 2 bytes are asked for, and a short read leaves the rest for
  // later steps.
  const int want = std::clamp(total, 0, kFrameBufferSize) - received;
  if (want <= 0) return true;
  lastRead = port->read(frame + received, size_t(want));
  // A failed read is answered with a NAK before the link is reset.
  if (lastRead < 0) {
    const uint8_t nak = kReplyNak;
    port->write(&nak, 1);
    failLink(BadRead);
    return false;
  }
  received += int(lastRead);
  return true;
}

bool DmxSerial::reply(uint8_t byte) {
  // Anything but exactly one byte written counts as a failed write.
  if (port->write(&byte, 1) != 1) {
    failLink(BadWrite);
    return false;
  }
  return true;
}

void DmxSerial::receive() {
  for (int i = 0; i < kMaxSteps; ++i) {
    try {
      step();
    } catch (const std::exception& e) {
      logError("Exception:%s,line%d:%s", "dmxser", __LINE__, e.what());
      return;
    }
    // lastRead is 0 after an empty read and after every reopen, so the frame's work ends there
    // instead of spinning.
    if (lastRead == 0) return;
  }
}

void DmxSerial::step() {
  switch (linkState) {
    case LinkClosed:
      reopen();
      return;
    case WaitAttention: {
      received = 0;
      int count = 0;
      // Reads one byte at a time into frame[0], keeping only the last one; draining stops when the
      // port is empty or kMaxDrain bytes were read, so attention is recognised only as the last
      // byte available.
      do {
        lastRead = port->read(frame, 1);
        if (lastRead < 0) {
          const uint8_t nak = kReplyNak;
          port->write(&nak, 1);
          failLink(BadRead);
          return;
        }
        count += int(lastRead);
      } while (lastRead > 0 && count < kMaxDrain);
      if (count > 0 && frame[0] == kAttention) {
        if (!reply(kReplyAttention)) return;
        linkState = ReadSignature;
        startDeadline();
        received = 0;
        if (firstLink) {
          logStatus("Serial link established");
          firstLink = false;
        }
      }
      return;
    }
    case ReadSignature:
      if (!readUpTo(8)) return;
      if (received == 8) {
        if (memcmp(frame, kSignature, 8) != 0) {
          failLink(BadSignature);
          return;
        }
        linkState = ReadLength;
        startDeadline();
      }
      deadlinePassed();
      return;
    case ReadLength:
      if (!readUpTo(10)) return;
      if (received == 10) {
        // Big-endian. The length also counts the type and reserved bytes: bytes 0x01 0x02 give
        // 258, which leaves a body of 256.
        const int length = frame[8] << 8 | frame[9];
        // Below 2 the frame would end inside its own header.
        if (length > kMaxFrameLength || length < 2) {
          failLink(BadLength);
          return;
        }
        bodyLength = length - 2;
        linkState = ReadFrameType;
        startDeadline();
      }
      deadlinePassed();
      return;
    case ReadFrameType:
      if (!readUpTo(11)) return;
      if (received == 11) {
        frameType = frame[10];
        // Types above 3 get a NAK; of the others only FrameDmx and FrameSelection are applied, the
        // rest are acknowledged and dropped.
        if (frameType > 3) {
          const uint8_t nak = kReplyNak;
          port->write(&nak, 1);
          failLink(BadFrameType);
          return;
        }
        linkState = ReadReserved;
        startDeadline();
      }
      deadlinePassed();
      return;
    case ReadReserved:
      if (!readUpTo(12)) return;
      // The reserved byte is read but its value is not checked.
      if (received == 12) {
        linkState = ReadBody;
        startDeadline();
      }
      deadlinePassed();
      return;
    case ReadBody:
      if (!readUpTo(bodyLength + kHeaderSize)) return;
      if (received == bodyLength + kHeaderSize) {
        // The ACK goes out before the body is decoded, so a body that then fails to parse has
        // already been acknowledged.
        if (!reply(kReplyAck)) return;
        applyFrame();
        ++packetCount;
        if (packetCount % 20 == 0) logStatus("Serial %d packets", packetCount);
        received = 0;
        // The next frame needs no new 'Z', also after a reopen for a bad body.
        if (linkState != LinkClosed) linkState = ReadSignature;
        startDeadline();
      }
      // After a reopen the state is below ReadSignature, so no deadline is checked.
      if (linkState >= ReadSignature) deadlinePassed();
      return;
  }
}

void DmxSerial::applyFrame() {
  Theatre* t = theatre;
  if (!t) return;
  // The body follows the header and takes its length from the frame's length field.
  const std::span<const uint8_t> body(frame + kHeaderSize, size_t(bodyLength));
  if (frameType == FrameDmx) {
    switch (applyDmxBody(body, t->dmxBuffer)) {
      case BodyResult::ok:
        return;
      case BodyResult::badLength:
        failLink(BadLength);
        return;
      case BodyResult::badCompressionCode:
        failLink(BadCompressionCode);
        return;
      case BodyResult::badParse:
        failLink(BadParse);
        return;
    }
    return;
  }
  if (frameType != FrameSelection) return;
  int count = 0;
  if (selectionCount(body, count) != BodyResult::ok) {
    failLink(BadParse);
    return;
  }
  if (!t->content || !t->content->objectList) return;
  ObjectList& objects = *t->content->objectList;
  // A negative count gives no handles, so setMarks receives an empty list.
  std::vector<int32_t> handles(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) handles[size_t(i)] = selectionHandle(body, i);
  objects.setMarks(handles);
}

}  // namespace lmv
