// The pure decoders and encoders of the serial frame and the shared block.
#include "dmx/dmxwire.h"

#include <gtest/gtest.h>

#include <random>

using namespace lmv;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(uint8_t(b));
  return v;
}

// A 4096-channel buffer at one value, so that a test can tell the channels a call wrote from those
// it left.
DmxBuffer filled(uint8_t value) {
  DmxBuffer b(4096);
  b.fill(0, 4096, value);
  return b;
}

TEST(SerialBody, DmxBodiesAndTheirFaults) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    BodyResult result;
    std::vector<std::pair<int, int>> changed;  // channels that differ from the prefill of 9
  };
  std::vector<uint8_t> twoUniverses = bytes({0, 2});
  twoUniverses.resize(2 + 1024, 5);
  std::vector<uint8_t> shortPlain = bytes({0, 2});
  shortPlain.resize(2 + 1023, 5);
  std::vector<uint8_t> sevenUniverses = bytes({0, 7});
  sevenUniverses.resize(2 + 7 * 512, 5);
  // Byte 0 picks the form: 0 is plain, 1 is run-length, and any other value gives
  // badCompressionCode. A plain body takes byte 1 as the universe count n, followed by n × 512
  // levels; two universes need 1024 bytes, so 1023 fails, and seven universes fail even with all
  // 3584. Runs start at byte 2: 0x83 skips four channels, then 0x00 copies the byte 0x7F to
  // channel 4.
  const Case cases[] = {
      {"skip four, copy one", bytes({1, 0, 0x83, 0x00, 0x7F}), BodyResult::ok, {{4, 0x7F}}},
      {"data run short of bytes", bytes({1, 0, 0x83, 0x01, 0x7F}), BodyResult::badParse, {}},
      {"skip to exactly 4096",
       bytes({1,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       BodyResult::ok,
       {}},
      {"run-length without runs", bytes({1}), BodyResult::ok, {}},
      {"compression code 2", bytes({2, 0}), BodyResult::badCompressionCode, {}},
      {"no compression code", bytes({}), BodyResult::badLength, {}},
      {"plain without count", bytes({0}), BodyResult::badLength, {}},
      {"plain zero universes", bytes({0, 0}), BodyResult::ok, {}},
      {"seven universes", sevenUniverses, BodyResult::badLength, {}},
      {"fewer bytes than universes", shortPlain, BodyResult::badLength, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DmxBuffer dmx = filled(9);
    EXPECT_EQ(applyDmxBody(c.body, dmx), c.result);
    DmxBuffer want = filled(9);
    for (auto [ch, v] : c.changed) want.set(ch, uint8_t(v));
    EXPECT_EQ(dmxDifferences(want, dmx), "");
  }
  DmxBuffer dmx = filled(9);
  ASSERT_EQ(applyDmxBody(twoUniverses, dmx), BodyResult::ok);
  EXPECT_EQ(dmx.at(1023), 5);
  EXPECT_EQ(dmx.at(1024), 9);  // beyond n = 2: kept
}

// In a run header the top bit marks a skip, and the low seven bits plus one give the count: 0x80
// skips one channel, 0x00 copies one byte and 0x01 copies two. Each call starts at channel 0.
TEST(SerialBody, RunsThatLeaveTheChannelsFail) {
  DmxBuffer dmx = filled(0);
  // 32 skips of 128 reach 4096; one more channel of skip or data goes past the end.
  std::vector<uint8_t> runs(32, 0xFF);
  EXPECT_EQ(decodeRuns(runs, dmx), BodyResult::ok);
  runs.push_back(0x80);
  EXPECT_EQ(decodeRuns(runs, dmx), BodyResult::badParse);
  runs.back() = 0x00;
  runs.push_back(1);
  EXPECT_EQ(decodeRuns(runs, dmx), BodyResult::badParse);
  // Runs before a bad one stay applied.
  EXPECT_EQ(decodeRuns(bytes({0x01, 3, 4, 0x05, 1}), dmx), BodyResult::badParse);
  EXPECT_EQ(dmx.at(0), 3);
  EXPECT_EQ(dmx.at(1), 4);
}

// A selection body is a big-endian count in bytes 0 and 1, followed by that many big-endian
// handles: {0, 2, 0, 7, 1, 0} holds 7 and 256. A count of 65535 with no handles behind it fails.
TEST(SerialBody, SelectionCountMustFit) {
  struct Case {
    std::vector<uint8_t> body;
    bool ok;
    int count;
  };
  const Case cases[] = {
      {bytes({0, 0}), true, 0},
      {bytes({0, 2, 0, 7, 1, 0}), true, 2},
      {bytes({0, 2, 0, 7, 1}), false, 0},  // (L - 4) / 2 = 1 rounds down
      {bytes({0}), false, 0},              // no count at all
      {bytes({}), false, 0},
      {bytes({0xFF, 0xFF}), false, 0},
  };
  for (const Case& c : cases) {
    int n = -1;
    EXPECT_EQ(selectionCount(c.body, n) == BodyResult::ok, c.ok) << c.body.size();
    if (c.ok) {
      EXPECT_EQ(n, c.count);
    }
  }
  EXPECT_EQ(selectionHandle(bytes({0, 2, 0, 7, 1, 0}), 1), 256);
}

TEST(SerialEncode, FramesCarryHeaderAndBody) {
  std::vector<uint8_t> levels(1024, 0);
  levels[0] = 1;
  levels[1023] = 2;
  // A frame is the eight bytes KORVALIS, then a big-endian length at bytes 8 and 9 that counts
  // every byte from 10 on, then two more bytes, and the body from byte 12. Here the length is 1028
  // = 2 + 2 + 1024.
  const auto plain = encodePlainFrame(levels, 2);
  ASSERT_EQ(plain.size(), 12u + 2 + 1024);
  EXPECT_EQ(std::string(plain.begin(), plain.begin() + 8), "KORVALIS");
  EXPECT_EQ(plain[8] << 8 | plain[9], 1028);
  EXPECT_EQ(plain[10], 0);
  DmxBuffer dmx(4096);
  ASSERT_EQ(applyDmxBody(std::span(plain).subspan(12), dmx), BodyResult::ok);
  EXPECT_EQ(dmx.at(1023), 2);

  const uint16_t handles[] = {7, 300};
  const auto sel = encodeSelectionFrame(handles);
  // For handles 7 and 300 the length is 8: bytes 1 and 0, the count 0 and 2, then 0, 7 and 1, 44,
  // since 300 = 256 + 44.
  EXPECT_EQ(sel, bytes({'K', 'O', 'R', 'V', 'A', 'L', 'I', 'S', 0, 8, 1, 0, 0, 2, 0, 7, 1, 44}));
}

// Every run-length encoding, applied over the previous levels, gives the new levels; frames
// never exceed the protocol's length, and a full change needs more than one frame.
TEST(SerialEncode, RunLengthFramesRoundTrip) {
  std::mt19937 rng(7);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> previous(4096), levels(4096);
    // Over the rounds, changeEvery is 1, 1, 2, 3, 4, 5. Adding one wraps 255 to 0, which still
    // counts as a change.
    const int changeEvery = round == 0 ? 1 : round;  // round 0 changes every channel
    for (int c = 0; c < 4096; ++c) {
      previous[size_t(c)] = uint8_t(rng());
      levels[size_t(c)] =
          c % changeEvery == 0 ? uint8_t(previous[size_t(c)] + 1) : previous[size_t(c)];
    }
    const auto frames = encodeRunLengthFrames(levels, previous);
    if (round == 0) {
      EXPECT_GT(frames.size(), 1u);
    }
    DmxBuffer dmx(4096);
    dmx.write(0, previous);
    // Each frame's runs begin at channel 0 and land on the result of the frames before. A later
    // frame therefore has to skip up to its own first channel.
    for (const auto& f : frames) {
      ASSERT_LE(f.size(), size_t(kMaxFrameSize));
      // The length field plus the ten bytes up to and including it gives the frame's size.
      ASSERT_EQ(size_t(f[8] << 8 | f[9]) + 10, f.size());
      ASSERT_EQ(applyDmxBody(std::span(f).subspan(12), dmx), BodyResult::ok);
    }
    DmxBuffer want(4096);
    want.write(0, levels);
    EXPECT_EQ(dmxDifferences(want, dmx), "");
  }
  // Nothing changed: one frame without runs.
  std::vector<uint8_t> same(4096, 3);
  const auto frames = encodeRunLengthFrames(same, same);
  ASSERT_EQ(frames.size(), 1u);
  // The 14 bytes are the 12-byte header plus the two body bytes that come before any run.
  EXPECT_EQ(frames[0].size(), 14u);
}

TEST(SharedBlockHeader, CountsClampToTheMappedBlock) {
  // Puts U in bytes 0 to 3 and H in bytes 4 to 7, little-endian; a block under 8 bytes stays all
  // zero.
  auto block = [](int64_t size, int32_t u, int32_t h) {
    std::vector<uint8_t> b(size_t(size), 0);
    for (int i = 0; i < 4 && size >= 8; ++i) {
      b[size_t(i)] = uint8_t(uint32_t(u) >> (8 * i));
      b[size_t(4 + i)] = uint8_t(uint32_t(h) >> (8 * i));
    }
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool valid;
    int universes, handles;
    int64_t offset;
    bool clamped;
  };
  // The offset comes from the declared H as 8 + 4 × max(H, 1000): 4008 for up to 1000 handles,
  // 20008 for 5000. Usable handles are what fits after the header, (8113 - 8) / 4 = 2026, and
  // usable universes what fits after the offset, eight in 8113 bytes. Negative counts read as zero
  // without setting clamped.
  const Case cases[] = {
      {"fresh block", block(8113, 0, 0), true, 0, 0, 4008, false},
      {"four universes", block(8113, 4, 2), true, 4, 2, 4008, false},
      {"twelve universes", block(sharedBlockSize(12, 0), 12, 0), true, 12, 0, 4008, false},
      {"more universes than mapped", block(8113, 12, 0), true, 8, 0, 4008, true},
      {"more handles than room", block(8113, 1, 5000), true, 0, 2026, 20008, true},
      {"negative counts", block(8113, -3, -1), true, 0, 0, 4008, false},
      {"huge counts", block(8113, 0x7FFFFFFF, 0x7FFFFFFF), true, 0, 2026,
       8 + 4 * int64_t(0x7FFFFFFF), true},
      {"header cut short", block(7, 1, 1), false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockHeader h = readBlockHeader(c.bytes);
    EXPECT_EQ(h.valid, c.valid);
    EXPECT_EQ(h.usableUniverses, c.universes);
    EXPECT_EQ(h.usableHandles, c.handles);
    EXPECT_EQ(h.universeOffset, c.offset);
    EXPECT_EQ(h.clamped, c.clamped);
    // In every case, no usable universe or handle reaches past the block.
    if (h.usableUniverses > 0) {
      EXPECT_LE(h.universeOffset + int64_t(h.usableUniverses) * 512, int64_t(c.bytes.size()));
    }
    if (h.valid) {
      EXPECT_LE(8 + 4 * int64_t(h.usableHandles), int64_t(c.bytes.size()));
    }
  }
}

// A writer may make its object as large as it likes: what a frame copies stays bounded.
TEST(SharedBlockHeader, CountsStayBoundedInAnyObject) {
  // Both counts read 0x7FFFFFFF. An object of 2^40 bytes would hold them, so the fixed kBlockMax
  // limits do the clamping instead.
  const uint8_t header[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F};
  const int64_t huge = int64_t(1) << 40;
  const BlockHeader h = readBlockHeader(header, huge);
  ASSERT_TRUE(h.valid);
  EXPECT_EQ(h.usableHandles, kBlockMaxHandles);
  EXPECT_EQ(h.usableUniverses, kBlockMaxUniverses);
  EXPECT_TRUE(h.clamped);
  EXPECT_FALSE(readBlockHeader(header, 7).valid);
}

TEST(SharedBlockHeader, WriterLayoutReadsBack) {
  // 17 + 4000 + 4096 = 8113, the fresh block that the header cases use.
  EXPECT_EQ(sharedBlockSize(0, 0), 8113);
  EXPECT_EQ(sharedBlockSize(12, 1200), 17 + 4800 + 6144);
  std::vector<uint8_t> block(size_t(sharedBlockSize(2, 2)));
  std::vector<uint8_t> levels(1024);
  levels[1000] = 77;
  // A handle of -1 reads back as -1, so handles are stored signed.
  const int32_t handles[] = {5, -1};
  ASSERT_TRUE(writeBlock(block, levels, 2, handles));
  const BlockHeader h = readBlockHeader(block);
  EXPECT_EQ(h.universes, 2);
  EXPECT_EQ(h.handles, 2);
  EXPECT_EQ(blockHandle(block, 0), 5);
  EXPECT_EQ(blockHandle(block, 1), -1);
  EXPECT_EQ(block[size_t(h.universeOffset) + 1000], 77);
  std::vector<uint8_t> small(100);
  // 100 bytes end long before the universes' offset of 4008, so writeBlock refuses.
  EXPECT_FALSE(writeBlock(small, levels, 2, handles));
}

}  // namespace
