#pragma once
// A console show (KOR.SYS and MEMPOOL.SYS from one folder) and the rig report made from it.
// ShowData owns copies of both files; loading and exporting report failures as message
// texts for the user, never by exceptions. The bytes come from outside: every read is
// bounded, and a show that cannot be read whole gives a message instead of a report.
#include <cstdint>
#include <string>
#include <vector>

namespace lmv::exporter {

enum ShowKind : int {
  kPoolShow = 0,    // Vantel, Morvel or Tarsen console
  kLegacyShow = 1,  // Q5 or Q6 console software
  kUnrecognised = -1,
};

class ShowData {
 public:
  static constexpr size_t kPoolCapacity = 0x150000;  // bytes of MEMPOOL.SYS that fit

  // Reads KOR.SYS and MEMPOOL.SYS from folder. Any loaded show is discarded first; on failure
  // message says why and no show is loaded (showKind is then unchanged).
  bool loadShow(const std::string& folder, std::string& message);
  void unload();
  bool loaded() const { return isLoaded; }

  // Set by a load that got as far as recognising the kind.
  int showKind = kPoolShow;
  // "<show name> <console text>" for a recognised show, empty otherwise.
  std::string label;

  // The whole report for a file at reportPath (which its first line names). False with a
  // message when no show is loaded or the show cannot be read; an unrecognised show gives
  // false with an empty message. Every export starts from the same state, so exporting twice
  // gives the same report.
  bool reportText(const std::string& reportPath, std::string& text, std::string& message) const;
  // reportText written to path atomically: on any failure the file is left as it was.
  bool exportCsv(const std::string& path, std::string& message) const;

  std::vector<uint8_t> consoleData;  // KOR.SYS
  std::vector<uint8_t> poolData;     // MEMPOOL.SYS

 private:
  bool isLoaded = false;
};

// Which pool-kind console wrote a console text: 'V' Vantel, 'M' Morvel or Tarsen, 0 none.
char poolConsole(const std::string& consoleText);

// An index from 1 over consecutive lines of 512 channels as line letter and channel.
char lineLetter(int index);
int lineChannel(int index);

// The 11 name bytes cut before the first space that is not the first character (and at a
// zero byte).
std::string trimName(const uint8_t* name11);

// The made-up stage positions rows are laid out on.
struct Layout {
  int x = 25, y = 150, z = 250;
  int direction = -1, rowStep = 50;
  void nextPosition();
  void newRow() {
    x = 1000;
    nextPosition();
  }
};

}  // namespace lmv::exporter
