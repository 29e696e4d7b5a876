#pragma once
// The DMX engine of the main window: the selected input source, the per-frame step that fills
// the DMX buffer of the theatre its owner sets and decodes every value, the channel tester and its
// table in the settings store, the serial link, the shared block and the DMX card.
//
// The main window owns one DmxSimulator for the whole run and calls:
//   setTheatre(t)          whenever a theatre is built, and with null before it goes;
//   selectSource(n)        when the user picks a source (creates/reopens the serial link,
//                          starts the card);
//   stepDmx(tick)          once per frame in run mode with DMX on;
//   loadSimulatorTable()   at start-up and on the tester's Cancel;
//   simulatorCells() / saveSimulatorTable(cells)   to show the table and on OK;
//   startCard()            right after the card is picked (selectSource does it too).
// Errors are reported through the log; nothing here throws to the caller.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dmx/dmxbuffer.h"
#include "dmx/networksource.h"

namespace lmv {

class CardWindow;
class Clock;
class DmxSerial;
class SerialPort;
class SettingsStore;
class SharedBlock;
class SharedBlockReader;
class TDMXCard;
class Theatre;

enum DmxSourceNumber : int {
  DmxOff = 0,
  DmxSimulate = 1,
  DmxCard = 2,
  DmxRs232 = 4,
  DmxFile = 8,
  DmxNetwork = 16,  // olad: Art-Net, sACN, USB interfaces
};
// Whether the DMX options (1 tester, 2 card, 4 serial link, 8 network) offer the source; off
// and the shared block are always offered.
bool sourceOffered(int source, int options);
// The DMX menu item's caption for a source ("&DMX=RS232(F5)"); "" for an unknown number.
const char* dmxSourceCaption(int source);

// ---- the channel tester
inline constexpr int kSimulatorRows = 100;
// Start channel, end channel (both from 0), minimum, maximum, period in seconds; -1 unset.
using SimulatorRow = std::array<int, 5>;
using SimulatorTable = std::array<SimulatorRow, kSimulatorRows>;
// The tester grid's text: channels shown from 1.
using SimulatorCells = std::array<std::array<std::string, 5>, kSimulatorRows>;
inline constexpr const char* kSimulatorColumnTitles[5] = {"start chan", "end chan", "min value",
                                                          "max value", "cycle (secs)"};

SimulatorTable emptySimulatorTable();
// Triangle waves at the tick (ms), big-endian over each active row's channels; later rows
// overwrite earlier ones; channels outside the buffer are not written. A row with period 0 or
// below holds its minimum.
void runTester(const SimulatorTable& table, int64_t tick, DmxBuffer& dmx);

// ---- settings the sources read
struct SerialSettings {
  std::string portName = "COM1";  // "COM%d", or the "DMXSerialDevice" path when set
  int baud = 38400;
  int timeout = 2000;  // ms; 0: no deadline
};
// "DMXSerialPort"/"DMXSerialDevice" from Preferences, "DMXSerialBaud"/"DMXSerialTimeout" from
// Settings; missing values keep their defaults.
SerialSettings readSerialSettings(const SettingsStore& store);

// What the engine uses of the system; every member has a working default except `settings`.
struct DmxPlatform {
  SettingsStore* settings = nullptr;
  const Clock* clock = nullptr;                                // null: a steady clock
  std::function<std::unique_ptr<SerialPort>()> newSerialPort;  // termios
  // /dev/mem; null (and the reason in error) when the window cannot be had.
  std::function<std::unique_ptr<CardWindow>(uint32_t address, std::string* error)> openCardWindow;
  // Null: the POSIX block "/DmxMapFile" and "/SynchDmxMapFile" (with $LMV_SHM_SUFFIX added).
  std::function<std::unique_ptr<SharedBlock>()> openSharedBlock;
  // Null: no network source (the core cannot make one; front ends with libola pass theirs).
  std::function<std::unique_ptr<NetworkDmxSource>()> newNetworkSource;
};

class DmxSimulator {
 public:
  explicit DmxSimulator(DmxPlatform platform);  // opens the shared block
  ~DmxSimulator();
  DmxSimulator(const DmxSimulator&) = delete;
  DmxSimulator& operator=(const DmxSimulator&) = delete;

  int dmxSource = DmxRs232;
  int dmxOptions = 4;                    // sources offered to the user; the step ignores it
  uint32_t cardWindowAddress = 0xD0000;  // DMXBase x 16
  std::string dmxCardFolder;             // ends in "/"; holds "pcdmx.src"
  SimulatorTable simulatorTable = emptySimulatorTable();

  // Sets the source and prepares it: the serial link is created on first pick (settings from
  // the store) and reopened on later picks; the card is started; the network source starts
  // receiving the universes the store names, and stops when another source is picked.
  void selectSource(int source);
  // The theatre the sources write to (null: none). It must outlive the engine or be replaced
  // first.
  void setTheatre(Theatre* theatre);
  Theatre* theatre() const { return current; }
  // One frame: the selected source into the theatre's buffer, then every value (left
  // out when nothing could have changed them). True when a value differs from before.
  bool stepDmx(int64_t tick);

  void loadSimulatorTable();
  SimulatorCells simulatorCells() const;
  // Takes the grid's numbers into the table (cells that hold no number keep their field;
  // channels from 1 stored from 0) and writes all rows; false when the store failed.
  bool saveSimulatorTable(const SimulatorCells& cells);

  void startCard();
  bool cardStarted() const { return cardIsStarted; }
  TDMXCard* card() const { return cardObject.get(); }

  // The serial link: created with these settings, or its port reopened when it exists with
  // the same ones; a link with other settings (a device changed in the preferences) is
  // replaced by one on the device now set.
  void openSerialLink(const SerialSettings& settings);
  // The preferences were applied: the selected serial link or network source follows the
  // device and universes the store names now (nothing happens when they did not change).
  void settingsChanged();
  DmxSerial* serialLink() const { return serial.get(); }
  SharedBlockReader* sharedBlock() const { return block.get(); }

  // Makes the network source on first use and starts it on the range (dmxSource unchanged).
  void startNetworkSource(const NetworkDmxRange& range);
  NetworkDmxSource* networkSource() const { return network.get(); }
  const NetworkDmxRange& networkRange() const { return networkUniverses; }

 private:
  void stepSource(Theatre& t, int64_t tick);
  DmxPlatform platform;
  Theatre* current = nullptr;
  std::unique_ptr<DmxSerial> serial;
  std::unique_ptr<TDMXCard> cardObject;
  bool cardIsStarted = false;
  std::unique_ptr<SharedBlockReader> block;
  std::unique_ptr<NetworkDmxSource> network;
  NetworkDmxRange networkUniverses;
  std::vector<uint8_t> networkFrame;  // what the take fills; sized once per range
};

}  // namespace lmv
