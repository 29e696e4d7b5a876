/*
 * Loads a console show from its two files, KOR.SYS and MEMPOOL.SYS, and uses text found in them to
 * class it as a pool-kind show or a Q5/Q6 legacy show. It then turns the show into a CSV rig
 * report. loadShow reads both files whole, checks the pool chain once and keeps the bytes.
 * reportText writes the fixed header and passes the bytes to PoolRows or LegacyRows. These walk
 * slot tables and pool blocks and append rows through RowWriter, while their Layout places each
 * object in turn. A fault recorded anywhere in the walk discards the whole text, so exportCsv only
 * ever writes a complete report.
 */
#include "show/showdata.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/text.h"
#include "platform/files.h"
#include "show/showpool.h"

namespace lmv::exporter {

namespace {

constexpr size_t kPoolTextAt = 2497;
constexpr size_t kLegacyTextAt = 14617;
constexpr size_t kVantelGenericSlots = 5860;
constexpr size_t kVantelFixtureSlots = 6060;
constexpr size_t kLegacyDimmers = 26;
constexpr size_t kLegacyFixtures = 4916;

// unique_ptr calls its deleter only for a non-null pointer, so fclose never sees the null from a
// failed fopen.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool fileSize(FILE* f, size_t& size) {
  struct stat st;
  // st_size gives the number of bytes a read will return only for a regular file, so directories
  // and devices are refused.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = size_t(st.st_size);
  return true;
}

// A size taken from a file can be more than vector or memory allows, and both exceptions become a
// false return instead of ending the program.
bool allocate(std::vector<uint8_t>& buffer, size_t size) {
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

bool readWhole(FILE* f, std::vector<uint8_t>& buffer) {
  // An empty file counts as read in full, without calling fread on an empty buffer.
  return buffer.empty() || fread(buffer.data(), 1, buffer.size(), f) == buffer.size();
}

// Rows of one export, in the report's formats.
class RowWriter {
 public:
  // Appends to the caller's string, which must outlive the writer. generic ends its own line, but
  // the three fixture writers stop after a trailing comma, so each must be followed by exactly one
  // dimmer or noDimmer call, which ends the line.
  explicit RowWriter(std::string& out) : out(out) {}
  void generic(int handle, int index, const Layout& at) {
    // A generic is one channel wide, so its start and end channels are equal; index 513 writes
    // line B with channels 1 and 1.
    out += format("%d,Generic,%c,%d,%d,%d,%d,%d,10,S,0,0,0,0,0,0,0,0,15,5,5,0,,\n", handle,
                  lineLetter(index), lineChannel(index), lineChannel(index), at.x, at.y, at.z);
  }
  void fixture(int handle, const std::string& name, int start, int end, const Layout& at) {
    out += format("%d,%s,%c,%d,%d,%d,%d,%d,10,S,0,0,0,0,0,0,0,0,15,5,5,", handle, name.c_str(),
                  lineLetter(start), lineChannel(start), end, at.x, at.y, at.z);
  }
  // A fixture none of whose channels is patched: a blank line letter and no channels, which
  // the report's reader takes as unpatched.
  void unpatchedFixture(int handle, const std::string& name, const Layout& at) {
    out += format("%d,%s, ,,,%d,%d,%d,10,S,0,0,0,0,0,0,0,0,15,5,5,", handle, name.c_str(), at.x,
                  at.y, at.z);
  }
  void fixtureLines(int handle, const std::string& name, char line, int start, int end,
                    const Layout& at) {
    out += format("%d,%s,%c,%d,%d,%d,%d,%d,10,S,0,0,0,0,0,0,0,0,15,5,5,", handle, name.c_str(),
                  line, start, end, at.x, at.y, at.z);
  }
  void dimmer(int index) { out += format("%c,%d,\n", lineLetter(index), lineChannel(index)); }
  void noDimmer() { out += "0,,\n"; }

 private:
  std::string& out;
};

std::string blockName(const Block& block) {
  std::span<const uint8_t> name = block.bytes(0, 11);
  // When bytes returns an empty span, the name is empty and trimName is not called.
  return name.empty() ? std::string() : trimName(name.data());
}

// The pool-kind shows: Vantel, Morvel and Tarsen.
class PoolRows {
 public:
  static constexpr uint32_t kPoolBase = 0x960000;
  static constexpr uint32_t kPatch = 0x3C000000;
  static constexpr uint32_t kFixture = 0x33000000;
  static constexpr uint32_t kPersonality = 0x40000000;

  // patch is looked up once, at construction, and every lookup of a channel below goes through it.
  PoolRows(const ShowData& show, Fault& fault, std::string& out)
      : console(show.consoleData, fault),
        pool(show.poolData, kPoolBase, fault),
        patch(pool.findBlock(kPatch)),
        rows(out) {}

  void vantel() {
    // Each of the 200 generic slots with a non-zero console byte and a patched dimmer number
    // becomes a Generic row with handle i + 201. Layout starts a new row only if at least one
    // generic was written.
    bool any = false;
    for (int i = 0; i < 200; ++i) {
      if (console.byte(kVantelGenericSlots + i) == 0 || !patch) continue;
      int index = dimmerLine(patch->u16(13490 + 2 * i));
      if (index == 0) continue;
      layout.nextPosition();
      rows.generic(i + 201, index, layout);
      any = true;
    }
    if (any) layout.newRow();

    uint32_t slot[200];
    for (int i = 0; i < 200; ++i) slot[i] = console.byte(kVantelFixtureSlots + i);
    // Fixtures are grouped by the personality number at byte 26 of their block. The first
    // remaining slot picks a personality, then every slot from there on that shares it is written
    // with handle j + 1 and cleared. Each group then ends a row of the layout.
    for (int i = 0; i < 200; ++i) {
      if (slot[i] == 0) continue;
      std::optional<Block> head = pool.findBlock(kFixture + slot[i]);
      if (!head) continue;
      uint32_t p = head->u8(26);
      for (int j = i; j < 200; ++j) {
        if (slot[j] == 0) continue;
        std::optional<Block> fixture = pool.findBlock(kFixture + slot[j]);
        if (!fixture || fixture->u8(26) != p) continue;
        std::optional<Block> personality = pool.findBlock(kPersonality + p);
        if (!personality) continue;
        // A slot is cleared only after its personality block is found, so a fixture without one
        // stays for later passes.
        slot[j] = 0;
        fixtureRow(j + 1, *fixture, *personality);
      }
      layout.newRow();
    }
  }

  void morvel() {
    // A patch block of any other length gives no rows and no fault, so the report holds only its
    // header.
    if (pool.blockLength(kPatch) != 57788) return;
    uint32_t slot[400];
    // Unlike Vantel, these slot bytes come from the patch block, and a zero slot marks a generic
    // channel rather than an empty slot.
    for (int k = 0; k < 400; ++k) slot[k] = patch->u8(45090 + k);
    bool any = false;
    for (int k = 0; k < 400; ++k) {
      if (slot[k] != 0) continue;
      int index = dimmerLine(patch->u16(13090 + 2 * k));
      if (index == 0) continue;
      layout.nextPosition();
      rows.generic(k + 201, index, layout);
      any = true;
    }
    if (any) layout.newRow();

    for (int m = 0; m < 400; ++m) {
      if (slot[m] == 0) continue;
      // Fixture blocks are found by slot position, m + 1, not by the slot's value.
      std::optional<Block> head = pool.findBlock(kFixture + m + 1);
      if (!head) continue;
      uint32_t p = head->u8(26);
      for (int k = m; k < 400; ++k) {
        if (slot[k] == 0) continue;
        std::optional<Block> fixture = pool.findBlock(kFixture + k + 1);
        if (!fixture || fixture->u8(26) != p) continue;
        // Here the slot is cleared before the personality lookup, so a fixture whose personality
        // is missing gets no row at all.
        slot[k] = 0;
        std::optional<Block> personality = pool.findBlock(kPersonality + p);
        if (personality) fixtureRow(k + 1, *fixture, *personality);
      }
      layout.newRow();
    }
  }

 private:
  // The channel index (from 1) the patch block gives a dimmer number, or 0 when not found.
  int dimmerLine(uint32_t number) const {
    if (!patch || number == 0) return 0;
    // Scans 2048 sixteen-bit numbers from byte 2 and the first match wins; a match at byte 2 + 2 *
    // 5 gives channel 6.
    for (int c = 0; c < 2048; ++c)
      if (patch->u16(2 + 2 * c) == number) return c + 1;
    return 0;
  }

  void fixtureRow(int handle, const Block& fixture, const Block& personality) {
    int start = int(fixture.u16(2));
    int count = int(personality.u16(20));
    // The end channel is the start's channel on its line plus the personality's channel count
    // minus one, so start 520 with 16 channels gives line B, start 8 and end 23. The position
    // advances after the row is written, whereas generics advance before.
    rows.fixture(handle, blockName(personality), start, lineChannel(start) + count - 1, layout);
    layout.nextPosition();
    int dimmer = 0;
    // Only personalities with bit 0 of byte 18 set have dimmer numbers: n of them are read from
    // byte 28, and the first one between 1 and 400 that the patch holds becomes the dimmer column.
    if (personality.u8(18) & 1) {
      int n = int(fixture.u8(27));
      if (!fixture.has(28, size_t(2 * n))) fixture.bytes(28, size_t(2 * n));  // records the fault
      for (int i = 0; i < n && dimmer == 0; ++i) {
        uint32_t number = fixture.u16(28 + 2 * i);
        if (number == 0 || number > 400) continue;
        dimmer = dimmerLine(number);
      }
    }
    dimmer ? rows.dimmer(dimmer) : rows.noDimmer();
  }

  ConsoleFile console;
  Pool pool;
  std::optional<Block> patch;
  RowWriter rows;
  Layout layout;
};

// Shows of the Q5 and Q6 console software.
class LegacyRows {
 public:
  static constexpr uint32_t kPoolBase = 0xB40000;
  static constexpr uint32_t kPatch = 0x06000000;
  static constexpr uint32_t kFixture = 0x1A000000;

  LegacyRows(const ShowData& show, Fault& f, std::string& out)
      : fault(f),
        console(show.consoleData, fault),
        pool(show.poolData, kPoolBase, fault),
        patch(pool.findBlock(kPatch)),
        rows(out) {}

  void write() {
    // Any other length of patch block gives a report with only its header.
    if (pool.blockLength(kPatch) != 19464) return;
    bool any = false;
    // A fault makes the whole report fail, so the rest is not worked out: with a patch cut
    // short every channel lookup below would read outside it thousands of times.
    for (int k = 0; k < 900 && !fault.any(); ++k) {
      // A generic is a non-zero dimmer word whose fixture word at the same position is zero. Its
      // top bit is masked off before the lookup, and its handle is k + 1.
      uint32_t a = console.word16(kLegacyDimmers + 2 * k);
      if (a == 0 || console.word16(kLegacyFixtures + 2 * k) != 0) continue;
      int index = channel(a & 0x7FFF, false);
      if (index == 0) continue;
      layout.nextPosition();
      rows.generic(k + 1, index, layout);
      any = true;
    }
    if (any) layout.newRow();

    for (int s = 1; s <= 900 && !fault.any(); ++s) {
      if (console.word16(kLegacyFixtures + 2 * (s - 1)) == 0) continue;
      std::optional<Block> fixture = pool.findBlock(kFixture + s);
      if (!fixture) continue;
      // The fixture's first 32 bits hold the id of its personality block.
      std::optional<Block> personality = pool.findBlock(fixture->u32(0));
      if (!personality) continue;
      std::string name = blockName(*personality);
      int low = 10000, high = 0, dimmer = 0;
      // Each of the n channel words from byte 6 is either a dimmer word, with its top bit set, or
      // a fixture channel. For dimmers, the highest matching channel is kept. For fixture
      // channels, the lowest and highest matches give the row's span.
      int n = int(fixture->u8(5));
      if (!fixture->has(6, size_t(2 * n))) fixture->bytes(6, size_t(2 * n));  // records the fault
      for (int i = 0; i < n && !fault.any(); ++i) {
        uint32_t w = fixture->u16(6 + 2 * i);
        if (w & 0x8000) {
          dimmer = std::max(dimmer, channel(w & 0x7FFF, false));
        } else if (w != 0) {
          int index = channel(w, true);
          if (index == 0) continue;
          low = std::min(low, index);
          high = std::max(high, index);
        }
      }
      layout.nextPosition();
      // high stays 0 when no fixture channel matched, and such a fixture is written as unpatched.
      if (high == 0)
        rows.unpatchedFixture(s, name, layout);
      else
        rows.fixtureLines(s, name, lineLetter(high), lineChannel(low), lineChannel(high), layout);
      // A dimmer column is written only when byte 24 of the personality has its top bit set and a
      // dimmer channel was found.
      if ((personality->u8(24) & 0x80) && dimmer != 0)
        rows.dimmer(dimmer);
      else
        rows.noDimmer();
    }
  }

 private:
  // legacyChannel: the first channel (from 1) whose number matches, among dimmer channels or
  // among fixture channels; 0 when none does. Looked up in an index of the patch made once,
  // as every fixture channel asks; past the part of the patch its block holds, read on as a
  // scan would, which records the fault.
  int channel(uint32_t number, bool fixtureMode) const {
    // The index is built on the first lookup, which is why it and readable are mutable in a const
    // method.
    if (firstChannel.empty()) indexPatch();
    // For example, fixture-mode number 300 reads firstChannel[65536 + 300], and a non-zero value
    // there is the channel.
    if (int c = firstChannel[size_t(fixtureMode) * 65536 + (number & 0xFFFF)]) return c;
    // Every channel below readable is already in the index, so the scan starts where the block's
    // flags end.
    for (int c = readable; c < 3072 && !fault.any(); ++c) {
      uint32_t flags = patch->u16(6144 + 2 * c);
      if (flags & 0x0001) continue;
      if (bool(flags & 0x2000) != fixtureMode) continue;
      if (patch->u16(2 * c) == number) return c + 1;
    }
    return 0;
  }

  void indexPatch() const {
    firstChannel.assign(2 * 65536, 0);
    while (readable < 3072 && patch->has(6144 + 2 * size_t(readable), 2)) ++readable;
    // Going down from the last channel lets a lower channel overwrite a higher one with the same
    // number, so each entry holds the first match, as a forward scan would find. Channels with
    // flag bit 0 set are left out, and bit 0x2000 puts a channel in the fixture half.
    for (int c = readable - 1; c >= 0; --c) {
      uint32_t flags = patch->u16(6144 + 2 * c);
      if (flags & 0x0001) continue;
      firstChannel[(flags & 0x2000 ? 65536 : 0) + patch->u16(2 * c)] = uint16_t(c + 1);
    }
  }

  mutable std::vector<uint16_t> firstChannel;  // by mode and number; 0: not in the patch
  mutable int readable = 0;                    // channels whose flags the patch block holds
  Fault& fault;
  ConsoleFile console;
  Pool pool;
  std::optional<Block> patch;
  RowWriter rows;
  Layout layout;
};

}  // namespace

char poolConsole(const std::string& text) {
  // Vantel is tested first, so a text naming both kinds counts as Vantel, and 0 means neither
  // kind.
  if (text.find("Vantel") != std::string::npos) return 'V';
  if (text.find("Morvel") != std::string::npos || text.find("Tarsen") != std::string::npos)
    return 'M';
  return 0;
}

char lineLetter(int index) {
  // Each DMX line holds 512 channels, counted from 1: index 1 to 512 is line A, 513 is line B
  // channel 1, and 1024 is line B channel 512.
  return char('A' + (index - 1) / 512);
}
int lineChannel(int index) {
  return (index - 1) % 512 + 1;
}

std::string trimName(const uint8_t* name11) {
  char name[12];
  for (int i = 0; i < 11; ++i) name[i] = char(name11[i]);
  name[11] = 0;
  // Every space after the first byte ends the string, so "AB CD" trims to "AB", while a leading
  // space is kept.
  for (int i = 1; i < 11; ++i)
    if (name[i] == ' ') name[i] = 0;
  return name;
}

// x moves in steps of 25. Past 995 it wraps to 25 and z moves by rowStep, with direction
// alternating and rowStep growing by 50. With z 0, direction 1 and rowStep 50, a wrap gives z 50,
// rowStep 100 and direction -1. The next wrap gives z -50, which is out of range, so x and z go
// back to 0.
void Layout::nextPosition() {
  x += 25;
  if (x <= 995) return;
  x = 25;
  z += direction * rowStep;
  rowStep += 50;
  direction = direction >= 0 ? -1 : 1;
  if (z > 500 || z < 0) x = z = 0;
}

void ShowData::unload() {
  consoleData.clear();
  consoleData.shrink_to_fit();
  poolData.clear();
  poolData.shrink_to_fit();
  // showKind and label are not reset here.
  isLoaded = false;
}

bool ShowData::loadShow(const std::string& folder, std::string& message) {
  // Unloading first means that every failure below leaves isLoaded false.
  unload();
  std::string dir = folder;
  // Without the added '/', the folder and the file names would run together; an empty folder opens
  // the files from the current directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  File console(fopen((dir + "KOR.SYS").c_str(), "rb"));
  if (!console) return message = "Could not open file KOR.SYS", false;
  File pool(fopen((dir + "MEMPOOL.SYS").c_str(), "rb"));
  if (!pool) return message = "Could not open file MEMPOOL.SYS", false;
  size_t consoleSize = 0, poolSize = 0;
  if (!fileSize(console.get(), consoleSize))
    return message = "Could not get Size for file KOR.SYS", false;
  if (!fileSize(pool.get(), poolSize))
    return message = "Could not get Size for file MEMPOOL.SYS", false;
  std::vector<uint8_t> consoleBytes, poolBytes;
  if (!allocate(consoleBytes, consoleSize))
    return message = "Could not allocate memory for KOR.SYS", false;
  // The console's pool is never larger than its buffer; a larger file is not a show.
  if (poolSize > kPoolCapacity)
    return message = format("MEMPOOL.SYS is too large: %zu bytes, at most %zu fit", poolSize,
                            kPoolCapacity),
           false;
  // The size is checked against kPoolCapacity before allocation, so an oversized file never gets
  // its buffer.
  if (!allocate(poolBytes, poolSize))
    return message = "Could not allocate memory for MEMPOOL.SYS", false;
  if (!readWhole(console.get(), consoleBytes))
    return message = "Could not read file KOR.SYS", false;
  if (!readWhole(pool.get(), poolBytes)) return message = "Could not read file MEMPOOL.SYS", false;

  // The show's name comes from the start of the pool, and the console's text from kPoolTextAt in
  // KOR.SYS.
  std::string name = readText(poolBytes, 0);
  std::string poolText = readText(consoleBytes, kPoolTextAt);
  int kind = kUnrecognised;
  std::string text;
  if (char console = poolConsole(poolText)) {
    // A Vantel show's slot tables lie beyond its console text.
    if (console == 'V' && consoleBytes.size() < kVantelFixtureSlots + 200)
      return message = format("KOR.SYS is too short for a Vantel show: %zu bytes, %zu needed",
                              consoleBytes.size(), kVantelFixtureSlots + 200),
             false;
    kind = kPoolShow;
    text = name + " " + poolText;
  } else {
    std::string legacyText = readText(consoleBytes, kLegacyTextAt);
    if (legacyText.find("Q5") != std::string::npos || legacyText.find("Q6") != std::string::npos) {
      // A folder of neither kind still loads, with kUnrecognised and an empty label, and each
      // caller decides how to treat it.
      kind = kLegacyShow;
      text = name + " " + legacyText;
    }
  }
  // A damaged chain is said at once, not found out by an export that would lose rows.
  if (kind != kUnrecognised) {
    Fault fault;
    // Building a Pool over the bytes with the kind's base records any damage in its chain into
    // fault, and loading then fails with that fault's text.
    const Pool chain(poolBytes, kind == kPoolShow ? PoolRows::kPoolBase : LegacyRows::kPoolBase,
                     fault);
    if (fault.any()) return message = fault.text(), false;
  }
  showKind = kind;
  label = text;
  // The bytes are read into local buffers and moved in only here, so nothing is kept on any
  // failure path above.
  consoleData = std::move(consoleBytes);
  poolData = std::move(poolBytes);
  isLoaded = true;
  message.clear();
  return true;
}

bool ShowData::reportText(const std::string& reportPath, std::string& text,
                          std::string& message) const {
  text.clear();
  message.clear();
  if (!isLoaded) return message = "Must Load Show, before Exporting", false;
  // An unrecognised show fails with an empty message, which is why callers check showKind
  // themselves.
  if (showKind == kUnrecognised) return false;
  text = "Theatre," + reportPath + "\n\n";
  text += "Reference points,x1,y1,z1,x2,y2,z2,x3,y3,z3,x4,y4,z4\n";
  text += ",0,10,0,50,10,0,50,10,30,0,10,30\n";
  text +=
      "Handle,Fixture type,DMX line,start chan,end chan,Location x,y,z,Orientation,Angle to "
      "stage,pan1,tilt1, pan2,tilt2,pan3,tilt3,pan4,tilt4\n";
  Fault fault;
  if (showKind == kLegacyShow) {
    LegacyRows(*this, fault, text).write();
  } else {
    // The pool console is worked out again from the stored console text on every export.
    char kind = poolConsole(readText(consoleData, kPoolTextAt));
    if (kind == 'V') PoolRows(*this, fault, text).vantel();
    if (kind == 'M') PoolRows(*this, fault, text).morvel();
  }
  if (fault.any()) {
    // On a fault, any rows already written are discarded, so a partial report is never returned.
    text.clear();
    message = fault.text();
    return false;
  }
  return true;
}

bool ShowData::exportCsv(const std::string& path, std::string& message) const {
  std::string text;
  if (!reportText(path, text, message)) return false;
  // The report is built in full before the file is opened, so a failing report never touches the
  // file.
  AtomicFile file(path);
  if (!file.stream())
    return message = format("Could not open file %s: %s", path.c_str(), strerror(errno)), false;
  // A short write and a failed commit both fail. EIO stands in when errno is zero, so the message
  // always names an error.
  if (fwrite(text.data(), 1, text.size(), file.stream()) != text.size() || !file.commit())
    return message =
               format("Could not write file %s: %s", path.c_str(), strerror(errno ? errno : EIO)),
           false;
  return true;
}

}  // namespace lmv::exporter
