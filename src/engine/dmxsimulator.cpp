/*
 * Runs the main window's DMX engine. selectSource records the source and prepares it. stepDmx,
 * once per frame, has stepSource fill the current theatre's buffer from that source and then
 * brings the value list up to date. The channel tester writes triangle waves from a 100-row table,
 * loaded from and saved to the settings store as five integers of text per row. The serial link,
 * card, shared block reader and network source are each owned here: the reader is built at
 * construction, the others on first use. Failures are caught and logged, never thrown.
 */
#include "engine/dmxsimulator.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "base/runlog.h"
#include "dmx/dmxcard.h"
#include "engine/dmxserial.h"
#include "engine/sharedblockreader.h"
#include "model/theatre.h"
#include "platform/cardwindow.h"
#include "platform/serialport.h"
#include "platform/settings.h"
#include "platform/sharedblock.h"

namespace lmv {

const char* dmxSourceCaption(int source) {
  switch (source) {
    case DmxOff:
      return "&DMX=Off(F5)";
    case DmxSimulate:
      return "&DMX=Simulate(F5)";
    case DmxCard:
      return "&DMX=Card(F5)";
    case DmxRs232:
      return "&DMX=RS232(F5)";
    case DmxFile:
      return "&DMX=File(F5)";
    case DmxNetwork:
      return "&DMX=Network(F5)";
    default:
      return "";
  }
}

SimulatorTable emptySimulatorTable() {
  SimulatorTable t;
  // -1 in every field marks a row as unset; runTester skips it because its start channel is
  // negative.
  for (auto& row : t) row.fill(-1);
  return t;
}

namespace {
// The byte of v for the channel `shifts` places before the end channel: v shifted right
// (arithmetically) 8 bits per place; after four places only the sign is left.
uint8_t byteOf(int32_t v, int64_t shifts) {
  // Example: v = 0x01020304 gives 0x04 at shifts 0 and 0x01 at shifts 3; at 4 or more it gives
  // 0x00, or 0xFF for a negative v.
  if (shifts >= 4) return v < 0 ? 0xFF : 0x00;
  return uint8_t(v >> (8 * shifts));
}

int32_t testerValue(const SimulatorRow& row, int64_t tick) {
  const int minimum = row[2], maximum = row[3], period = row[4];
  if (period <= 0) return minimum;  // no finite phase: hold the minimum
  const double t = double(tick) * 0.001;
  // Example: tick 3000 ms with a period of 4 s gives p = 0.75 and f = 0.75, on the falling half,
  // so min 0 and max 100 yield (1 - 0.75) * 2 * 100 = 50.
  const double p = t / period;
  const double f = p - std::trunc(std::floor(p));
  const double range = double(maximum) - double(minimum);
  const double v = f <= 0.5 ? (2 * f) * range + minimum : (1 - f) * 2 * range + minimum;
  return int32_t(v);  // within [min, max], so the truncation is defined
}

// "%d" scanning: blanks, a sign, digits; the end position, or npos without digits. Values
// beyond 32 bits are clamped.
size_t scanInt(const std::string& s, size_t i, int& out) {
  while (i < s.size() && isspace(uint8_t(s[i]))) ++i;
  // Positions are indexes into s, so the returned one lets the next field's scan continue: "5 10"
  // gives 5 at position 1, then 10 at position 4.
  const char* begin = s.c_str() + i;
  char* end = nullptr;
  errno = 0;
  long long v = strtoll(begin, &end, 10);
  if (end == begin) return std::string::npos;
  // Clamped rather than rejected: "99999999999" reads as INT_MAX.
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  out = int(v);
  return i + size_t(end - begin);
}

void reportException(int line, const char* what) {
  logError("Exception:%s,line%d:%s", "dmxSim", line, what);
}
}  // namespace

void runTester(const SimulatorTable& table, int64_t tick, DmxBuffer& dmx) {
  for (const SimulatorRow& row : table) {
    const int s = row[0], e = row[1];
    // Rows with no start channel, or with an end before the start, are skipped.
    if (s < 0 || e < s) continue;
    const int32_t v = testerValue(row, tick);
    // Writes from the end channel downwards, with each byte's place counted from e even when the
    // end lies past the buffer. Example: channels 10..11 with v = 300 get 0x01 and 0x2C.
    const int last = std::min(e, dmx.size() - 1);
    for (int c = last; c >= s; --c) dmx.set(c, byteOf(v, int64_t(e) - c));
  }
}

SerialSettings readSerialSettings(const SettingsStore& store) {
  SerialSettings s;
  int32_t port = 1;
  store.readInt(kPreferencesKey, "DMXSerialPort", port);
  s.portName = "COM" + std::to_string(port);
  std::string device;
  // A non-empty DMXSerialDevice takes precedence over the COM number.
  if (store.readString(kPreferencesKey, "DMXSerialDevice", device) == SettingStatus::ok &&
      !device.empty())
    s.portName = device;
  int32_t v = 0;
  // A failed read leaves the default from SerialSettings.
  if (store.readInt(kSettingsKey, "DMXSerialBaud", v) == SettingStatus::ok) s.baud = v;
  if (store.readInt(kSettingsKey, "DMXSerialTimeout", v) == SettingStatus::ok) s.timeout = v;
  return s;
}

DmxSimulator::DmxSimulator(DmxPlatform p) : platform(std::move(p)) {
  try {
    std::unique_ptr<SharedBlock> shared;
    // A supplied opener takes precedence over the POSIX block. A block that fails to open is
    // logged, and the reader is still made, holding null.
    if (platform.openSharedBlock) {
      shared = platform.openSharedBlock();
    } else {
      // The same test hook as lmvbatch and lmvfeed: a suffix keeps a run off the real names.
      const char* suffix = getenv("LMV_SHM_SUFFIX");
      std::string error;
      shared = PosixSharedBlock::open(SharedBlockNames::withSuffix(suffix ? suffix : ""), &error);
      if (!shared) logError("Exception:%s,line%d:%s", "dmxSim", __LINE__, error.c_str());
    }
    block = std::make_unique<SharedBlockReader>(std::move(shared), platform.clock);
  } catch (const std::exception& e) {
    reportException(__LINE__, e.what());
  }
}

DmxSimulator::~DmxSimulator() = default;

void DmxSimulator::selectSource(int source) {
  dmxSource = source;
  // With no settings store, the link uses SerialSettings' defaults.
  if (source == DmxRs232 && platform.settings)
    openSerialLink(readSerialSettings(*platform.settings));
  else if (source == DmxRs232)
    openSerialLink(SerialSettings{});
  if (source == DmxCard) startCard();
  // Every source other than Network stops a running network source; picking Network again restarts
  // it on the range the store names.
  if (source == DmxNetwork)
    startNetworkSource(platform.settings ? readNetworkDmxRange(*platform.settings)
                                         : NetworkDmxRange{});
  else if (network)
    network->stop();
}

void DmxSimulator::startNetworkSource(const NetworkDmxRange& range) {
  try {
    // Made once and reused when it is restarted on another range.
    if (!network && platform.newNetworkSource) network = platform.newNetworkSource();
    if (!network) {
      logError("Network DMX: not available in this build");
      return;
    }
    networkUniverses = range;
    // Zeroed and sized for the range: count universes of kUniverseSize bytes each.
    networkFrame.assign(size_t(range.count) * kUniverseSize, 0);
    network->start(range);
  } catch (const std::exception& e) {
    reportException(__LINE__, e.what());
  }
}

namespace {

// All three settings must match; any difference means a new link.
bool linkHas(const DmxSerial* link, const SerialSettings& s) {
  return link && link->portName() == s.portName && link->baudRate() == s.baud &&
         link->timeout() == s.timeout;
}

}  // namespace

void DmxSimulator::openSerialLink(const SerialSettings& s) {
  try {
    if (linkHas(serial.get(), s)) {
      serial->openPort();
      return;
    }
    // The old link closes its port before the new one opens the device now set.
    serial.reset();
    std::unique_ptr<SerialPort> port =
        platform.newSerialPort ? platform.newSerialPort() : std::make_unique<TermiosSerialPort>();
    // The new link gets the current theatre, so its frames go there from the start.
    serial = std::make_unique<DmxSerial>(s.portName, s.baud, s.timeout, std::move(port),
                                         platform.clock, current);
  } catch (const std::exception& e) {
    reportException(__LINE__, e.what());
  }
}

void DmxSimulator::settingsChanged() {
  if (!platform.settings) return;
  if (dmxSource == DmxRs232 && serial) {
    const SerialSettings now = readSerialSettings(*platform.settings);
    // Unchanged settings leave the port untouched, unlike openSerialLink, which reopens it.
    if (!linkHas(serial.get(), now)) openSerialLink(now);
  }
  if (dmxSource == DmxNetwork) {
    const NetworkDmxRange now = readNetworkDmxRange(*platform.settings);
    if (!(now == networkUniverses)) startNetworkSource(now);
  }
}

bool sourceOffered(int source, int options) {
  switch (source) {
    case DmxSimulate:
      return options & 1;
    case DmxCard:
      return options & 2;
    case DmxRs232:
      return options & 4;
    case DmxNetwork:
      return options & kDmxOptionNetwork;
    default:
      return true;
  }
}

void DmxSimulator::setTheatre(Theatre* theatre) {
  current = theatre;
  // The serial link keeps its own theatre pointer, so it is updated here too.
  if (serial) serial->setTheatre(theatre);
}

bool DmxSimulator::stepDmx(int64_t tick) {
  Theatre* t = current;
  // Without a theatre or with an empty buffer there is nothing to fill, and no value can have
  // changed.
  if (!t || t->dmxBuffer.size() == 0) return false;
  if (dmxSource == DmxOff) return false;
  try {
    stepSource(*t, tick);
  } catch (const std::exception& e) {
    reportException(__LINE__, e.what());
  }
  // A source that threw still lets the values be decoded from what the buffer holds.
  try {
    return t->valueList.updateIfNeeded();
  } catch (const std::exception& e) {
    reportException(__LINE__, e.what());
  }
  // Reached only when updateIfNeeded threw, and reported as a change.
  return true;
}

void DmxSimulator::stepSource(Theatre& t, int64_t tick) {
  switch (dmxSource) {
    case DmxCard:
      // The card is copied from only after bootCard returned code 0.
      if (cardIsStarted && cardObject) {
        t.resizeDmxBuffer(kDefaultDmxSize);
        cardObject->copyDmx(t.dmxBuffer);
      }
      return;
    case DmxRs232:
      if (serial) {
        // Sized before receive, since the link expects a buffer of 4096 channels.
        t.resizeDmxBuffer(kDefaultDmxSize);
        serial->receive();
      }
      return;
    case DmxSimulate:
      t.resizeDmxBuffer(kDefaultDmxSize);
      runTester(simulatorTable, tick, t.dmxBuffer);
      return;
    case DmxFile:
      // The reader sizes the buffer itself from the block's header.
      if (block) block->step(t);
      return;
    case DmxNetwork:
      // The receiver may hold its universes this very moment: then the buffer keeps last
      // frame's values rather than waiting.
      if (network) {
        t.resizeDmxBuffer(networkUniverses.bufferSize());
        if (network->takeLatest(networkFrame)) t.dmxBuffer.write(0, networkFrame);
      }
      return;
    default:
      return;
  }
}

void DmxSimulator::loadSimulatorTable() {
  // Reset first, so rows missing from the store, or a missing key, stay unset.
  simulatorTable = emptySimulatorTable();
  if (!platform.settings) return;
  try {
    const SettingsStore& store = *platform.settings;
    if (!store.keyExists(kSimulatorKey)) return;
    for (int r = 0; r < kSimulatorRows; ++r) {
      std::string text;
      if (store.readString(kSimulatorKey, std::to_string(r), text) != SettingStatus::ok) continue;
      size_t at = 0;
      // Fields are filled in order until one holds no integer, and later fields keep -1: "4 7 0"
      // sets only the start, the end and the minimum.
      for (int& field : simulatorTable[size_t(r)]) {
        int v = 0;
        at = scanInt(text, at, v);
        if (at == std::string::npos) break;
        field = v;
      }
    }
  } catch (const std::exception& e) {
    reportException(__LINE__, e.what());
  }
}

SimulatorCells DmxSimulator::simulatorCells() const {
  SimulatorCells cells;
  for (int r = 0; r < kSimulatorRows; ++r) {
    const SimulatorRow& row = simulatorTable[size_t(r)];
    for (int c = 0; c < 5; ++c) {
      const int v = row[size_t(c)];
      // Channels are shown from 1; an unset channel stays "-1".
      cells[size_t(r)][size_t(c)] =
          c < 2 ? (v < 0 ? std::string("-1") : std::to_string(int64_t(v) + 1)) : std::to_string(v);
    }
  }
  return cells;
}

bool DmxSimulator::saveSimulatorTable(const SimulatorCells& cells) {
  if (!platform.settings) return false;
  bool ok = true;
  try {
    SettingsStore& store = *platform.settings;
    ok = store.createKey(kSimulatorKey);
    for (int r = 0; r < kSimulatorRows; ++r) {
      SimulatorRow& row = simulatorTable[size_t(r)];
      for (int c = 0; c < 5; ++c) {
        int v = 0;
        // A cell without an integer keeps the table's current field.
        if (scanInt(cells[size_t(r)][size_t(c)], 0, v) != std::string::npos) row[size_t(c)] = v;
      }
      // 0 and 1 both mean the first channel.
      if (row[0] > 0) row[0] -= 1;
      if (row[1] > 0) row[1] -= 1;
      char text[64];
      // Five ints of at most 11 characters each, with four separators and the terminator, fit in
      // 64 bytes.
      snprintf(text, sizeof text, "%d %d %d %d %d", row[0], row[1], row[2], row[3], row[4]);
      // Every row is written even after a failure; ok stays false once any write has failed.
      ok = store.writeString(kSimulatorKey, std::to_string(r), text) && ok;
    }
  } catch (const std::exception& e) {
    reportException(__LINE__, e.what());
    return false;
  }
  return ok;
}

void DmxSimulator::startCard() {
  if (dmxSource != DmxCard) return;
  logStatus("Starting DMX card - please wait ...");
  try {
    // The previous card is destroyed before a new window is opened.
    cardObject.reset();
    std::string error;
    std::unique_ptr<CardWindow> window = platform.openCardWindow
                                             ? platform.openCardWindow(cardWindowAddress, &error)
                                             : openDevMemWindow(cardWindowAddress, &error);
    // Taken before the window moves into the card.
    const bool noWindow = !window;
    cardObject = std::make_unique<TDMXCard>(dmxCardFolder + "pcdmx.src", std::move(window));
    cardObject->bootCard();
    const int code = cardObject->errorCode();
    // The code alone does not say that the window itself could not be had, nor why.
    if (code == 3 && noWindow && !error.empty()) logError("DMX card: %s", error.c_str());
    if (code == 0)
      logStatus("%s", cardStartReport(code).c_str());
    else
      logError("%s", cardStartReport(code).c_str());
    // Any non-zero code keeps stepSource from copying from the card.
    cardIsStarted = code == 0;
  } catch (const std::exception& e) {
    reportException(__LINE__, e.what());
  }
}

}  // namespace lmv
