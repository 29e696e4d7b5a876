#pragma once
// The bytes of the two console links, as pure functions over byte spans: the serial frame
// ("KORVALIS", big-endian length, type, reserved, body) with its DMX and selection bodies, and
// the shared block's header (little-endian). Decoders check the length before every read and
// report a bad input as a result; encoders build what a console sends (lmvfeed, tests).
#include <cstdint>
#include <span>
#include <vector>

#include "dmx/dmxbuffer.h"

namespace lmv {

// ---- serial frames
inline constexpr uint8_t kSignature[8] = {'K', 'O', 'R', 'V', 'A', 'L', 'I', 'S'};
inline constexpr int kHeaderSize = 12;        // signature, length, type, reserved
inline constexpr int kMaxFrameLength = 4100;  // L: bytes from offset 10 on
inline constexpr int kMaxFrameSize = 10 + kMaxFrameLength;
inline constexpr int kFrameBufferSize = 4112;
inline constexpr int kSerialChannels = 4096;  // run-length frames cover channels 0..4095
inline constexpr int kMaxSerialUniverses = 6;
inline constexpr uint8_t kAttention = 'Z';
inline constexpr uint8_t kReplyAttention = 0x11;
inline constexpr uint8_t kReplyAck = 0x06;
inline constexpr uint8_t kReplyNak = 0x15;

enum FrameType : int { FrameDmx = 0, FrameSelection = 1 };

// How applying a frame body ended; each failure maps to its link error.
enum class BodyResult { ok, badLength, badCompressionCode, badParse };

uint16_t readBigEndian16(std::span<const uint8_t> bytes, size_t offset, bool& ok);
int32_t readLittleEndian32(std::span<const uint8_t> bytes, size_t offset, bool& ok);

// A DMX body (from offset 12: compression code, universe count, data). Plain: n universes
// from channel 0; a body that holds fewer bytes than n declares is refused whole. Run-length:
// runs from channel 0; runs before a bad one stay applied.
BodyResult applyDmxBody(std::span<const uint8_t> body, DmxBuffer& dmx);
// Run-length runs over channels from 0 up to `channels` (exclusive).
BodyResult decodeRuns(std::span<const uint8_t> runs, DmxBuffer& dmx,
                      int channels = kSerialChannels);

// A selection body (from offset 12): the handle count N and N big-endian handles. Ok only
// when all N fit in the body.
BodyResult selectionCount(std::span<const uint8_t> body, int& count);
uint16_t selectionHandle(std::span<const uint8_t> body, int index);  // after selectionCount

// Whole frames: header + body.
std::vector<uint8_t> encodeFrame(int type, std::span<const uint8_t> body, uint8_t reserved = 0);
// Plain DMX of the first `universes` universes of levels (channels beyond levels send 0).
std::vector<uint8_t> encodePlainFrame(std::span<const uint8_t> levels, int universes);
// Run-length frames that turn `previous` into `levels` over channels 0..4095: channels that
// did not change are skipped. More than one frame when the runs do not fit in one.
std::vector<std::vector<uint8_t>> encodeRunLengthFrames(std::span<const uint8_t> levels,
                                                        std::span<const uint8_t> previous);
// The raw runs for channels [0, count) (tests and the worst case of the benchmark).
std::vector<uint8_t> encodeRuns(std::span<const uint8_t> levels, std::span<const uint8_t> previous,
                                int count);
std::vector<uint8_t> encodeSelectionFrame(std::span<const uint16_t> handles);

// ---- shared block
inline constexpr int kBlockMinUniverses = 8;
inline constexpr int kBlockMinHandles = 1000;
// Beyond any console, and what keeps the buffer's size and a frame's copy bounded whatever
// object a writer makes: a header asking for more is clamped as for a block too small.
inline constexpr int kBlockMaxUniverses = 32768;
inline constexpr int kBlockMaxHandles = 1 << 20;

// Size of a block that reserves room for U universes and H handles: 17 + 4H' + 512U'.
int64_t sharedBlockSize(int universes, int handles);

// The header as the reader may use it: counts clamped to what the mapped block holds.
struct BlockHeader {
  int32_t universes = 0;       // U as declared
  int32_t handles = 0;         // H as declared
  int usableUniverses = 0;     // universes that lie inside the block (0 for U <= 0)
  int usableHandles = 0;       // handles that lie inside the block (0 for H <= 0)
  int64_t universeOffset = 0;  // 8 + 4H'
  bool clamped = false;        // the header declared more than the block holds
  bool valid = false;          // the block holds at least the 8 header bytes
};
BlockHeader readBlockHeader(std::span<const uint8_t> block);
// The same from the block's first bytes (at least the 8 of the header) and its whole size.
BlockHeader readBlockHeader(std::span<const uint8_t> start, int64_t blockSize);
int32_t blockHandle(std::span<const uint8_t> block, int index);  // index < usableHandles

// Writes header, handles and universes into a block; false when the block is too small.
bool writeBlock(std::span<uint8_t> block, std::span<const uint8_t> levels, int universes,
                std::span<const int32_t> handles);

}  // namespace lmv
