#pragma once
// Helpers for the DMX engine tests: a value that shows one channel, a buffer built from
// channel/value pairs, and an engine on in-memory services.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dmx/dmxbuffer.h"
#include "engine/dmxsimulator.h"
#include "model/theatre.h"
#include "platform/cardwindow.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "platform/settings.h"
#include "platform/sharedblock.h"
#include "testing/fakeserialport.h"
#include "testing/memorysharedblock.h"
#include "testing/simulatedcard.h"
#include "values/value.h"

namespace lmv::test {

// A DMX-driven value that decodes one channel as 0..255.
inline Value* channelValue(Theatre& t, int channel) {
  Value* v = t.valueList.newValue();
  const int channels[1] = {channel};
  v->specFor(ModeValue, 1, channels, -1, 1, 0)->addRange(0, 255, 1, 0);
  v->enableDmx();
  return v;
}

// A buffer of the size with the given channels set.
inline DmxBuffer dmxWith(int size, std::vector<std::pair<int, int>> levels) {
  DmxBuffer b(size);
  for (auto [c, v] : levels) b.set(c, uint8_t(v));
  return b;
}

// The engine on memory services: settings in memory, a fake serial line, a memory block and
// a simulated card, all reachable from the test.
struct Engine {
  explicit Engine(size_t blockSize = 8113) {
    auto b = std::make_unique<MemorySharedBlock>(blockSize);
    block = b.get();
    DmxPlatform p;
    p.settings = &settings;
    p.clock = &clock;
    p.newSerialPort = [this] { return std::make_unique<FakeSerialPort>(line); };
    p.openCardWindow = [this](uint32_t address, std::string* error) -> std::unique_ptr<CardWindow> {
      cardAddress = address;
      if (!cardAvailable) {
        *error = cardUnavailable;
        return nullptr;
      }
      auto c = std::make_unique<SimulatedCard>();
      card = c.get();
      card->answersUpTo = cardAnswersUpTo;
      return c;
    };
    p.openSharedBlock = [&b]() -> std::unique_ptr<SharedBlock> { return std::move(b); };
    sim = std::make_unique<DmxSimulator>(std::move(p));
  }
  MemorySettings settings;
  ManualClock clock;
  std::shared_ptr<FakeSerialPort::Line> line = std::make_shared<FakeSerialPort::Line>();
  MemorySharedBlock* block = nullptr;
  SimulatedCard* card = nullptr;
  bool cardAvailable = true;
  std::string cardUnavailable = "cannot open /dev/mem: Permission denied";
  SimulatedCard::Stage cardAnswersUpTo = SimulatedCard::Stage::started;
  uint32_t cardAddress = 0;
  std::unique_ptr<DmxSimulator> sim;
};

}  // namespace lmv::test
