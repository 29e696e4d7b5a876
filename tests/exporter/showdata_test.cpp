// The show reader over show files laid out by the test writer: recognition, the rows of each
// kind of console, the made-up positions, and malformed shows.
#include "show/showdata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "../core/testutil.h"
#include "showwriter.h"

namespace {

using lmv::exporter::Layout;
using lmv::exporter::ShowData;
using lmv::test::ShowFiles;
namespace pool = lmv::test::pool;

const std::string kHead =
    "Reference points,x1,y1,z1,x2,y2,z2,x3,y3,z3,x4,y4,z4\n"
    ",0,10,0,50,10,0,50,10,30,0,10,30\n"
    "Handle,Fixture type,DMX line,start chan,end chan,Location x,y,z,Orientation,Angle to "
    "stage,pan1,tilt1, pan2,tilt2,pan3,tilt3,pan4,tilt4\n";
const std::string kCols = ",10,S,0,0,0,0,0,0,0,0,15,5,5,";

std::string head(const std::string& path) {
  return "Theatre," + path + "\n\n" + kHead;
}

// Loads the show from a fresh folder and returns its report text; fails the test on a message.
std::string report(const ShowFiles& files, ShowData* out = nullptr) {
  lmv::test::TempDir dir("show");
  files.write(dir.file("show"));
  ShowData local;
  ShowData& show = out ? *out : local;
  std::string message, text;
  EXPECT_TRUE(show.loadShow(dir.file("show"), message)) << message;
  EXPECT_TRUE(show.reportText("/r/x.csv", text, message)) << message;
  return text;
}

// The rows after the four head lines.
std::string rows(const std::string& text) {
  std::string h = head("/r/x.csv");
  EXPECT_EQ(text.substr(0, h.size()), h);
  return text.size() >= h.size() ? text.substr(h.size()) : std::string();
}

std::vector<std::vector<std::string>> fields(const std::string& rowText) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(rowText);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream split(line);
    for (std::string x; std::getline(split, x, ',');) f.push_back(x);
    out.push_back(f);
  }
  return out;
}

TEST(ShowLayout, RowsChangeAroundTheMiddleThenResetToZero) {
  Layout at;
  std::vector<int> zs;
  for (int i = 0; i < 13; ++i) {
    at.newRow();
    zs.push_back(at.z);
    EXPECT_EQ(at.x, at.z == 0 && i >= 10 ? 0 : 25) << i;
  }
  EXPECT_EQ(zs, (std::vector<int>{200, 300, 150, 350, 100, 400, 50, 450, 0, 500, 0, 0, 0}));
  EXPECT_EQ(at.y, 150);
}

TEST(ShowNames, TrimAndLines) {
  struct Case {
    const char* name11;
    const char* trimmed;
  } cases[] = {{"Wash 1200  ", "Wash"}, {" Spot      ", " Spot"}, {"ABCDEFGHIJK", "ABCDEFGHIJK"},
               {"X          ", "X"},    {"Beam\0Zoom  ", "Beam"}, {"           ", " "},
               {"A B C      ", "A"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trimmed);
    EXPECT_EQ(lmv::exporter::trimName(reinterpret_cast<const uint8_t*>(c.name11)), c.trimmed);
  }
  struct Index {
    int index;
    char line;
    int channel;
  } indices[] = {{0, 'A', 0}, {1, 'A', 1}, {512, 'A', 512}, {513, 'B', 1}, {2048, 'D', 512}};
  for (const Index& i : indices) {
    EXPECT_EQ(lmv::exporter::lineLetter(i.index), i.line) << i.index;
    EXPECT_EQ(lmv::exporter::lineChannel(i.index), i.channel) << i.index;
  }
}

// A Vantel show with generic channels and fixtures of two personalities, interleaved.
ShowFiles vantelRig() {
  ShowFiles s = lmv::test::vantelShow();
  lmv::test::Bytes& patch = lmv::test::patchData(s);
  // Generic slots: 0 patched on A10, 3 in use but unpatched, 4 on B1, 7 patched but unused.
  s.kor.u8(5860, 1).u8(5863, 1).u8(5864, 1);
  patch.u16(13490 + 0, 5).u16(13490 + 6, 6).u16(13490 + 8, 8).u16(13490 + 14, 9);
  patch.u16(2 + 2 * 9, 5).u16(2 + 2 * 512, 8).u16(2 + 2 * 100, 9);
  // Dimmer number 7 sits on the last channel of line D.
  patch.u16(2 + 2 * 2047, 7);
  // Fixture slots 0, 1, 2, 3 (only a free block), 5 (personality missing).
  s.kor.u8(6060, 1).u8(6061, 2).u8(6062, 3).u8(6063, 4).u8(6065, 6);
  s.block(pool::kPersonality + 1, false).data = pool::personality("Wrong", false, 4);
  s.block(pool::kFixture + 1).data = pool::fixture(1, 1, {0, 500, 7});
  s.block(pool::kFixture + 2).data = pool::fixture(513, 2, {3});
  s.block(pool::kFixture + 3).data = pool::fixture(20, 1, {});
  s.block(pool::kFixture + 4, false).data = pool::fixture(40, 1, {});
  s.block(pool::kFixture + 6).data = pool::fixture(60, 9, {});
  s.block(pool::kPersonality + 1).data = pool::personality("Wash 1200", true, 18);
  s.block(pool::kPersonality + 2).data = pool::personality("Spot", true, 16);
  return s;
}

TEST(ShowVantel, GenericRowsThenFixturesGroupedByPersonality) {
  ShowData show;
  std::string text = report(vantelRig(), &show);
  EXPECT_EQ(show.showKind, 0);
  EXPECT_EQ(show.label, "Spring Gala Vantel 4.2");
  EXPECT_EQ(rows(text), "201,Generic,A,10,10,50,150,250" + kCols + "0,,\n" +
                            "205,Generic,B,1,1,75,150,250" + kCols + "0,,\n" +
                            "1,Wash,A,1,18,25,150,200" + kCols + "D,512,\n" +
                            "3,Wash,A,20,37,50,150,200" + kCols + "0,,\n" +
                            "2,Spot,B,1,16,25,150,300" + kCols + "0,,\n");
  // Every export starts afresh: the same show gives the same report again.
  std::string again, message;
  ASSERT_TRUE(show.reportText("/r/x.csv", again, message));
  EXPECT_EQ(again, text);
}

TEST(ShowVantel, ThirtyNineFixturesFillARow) {
  ShowFiles s = lmv::test::vantelShow();
  for (int i = 0; i < 40; ++i) {
    s.kor.u8(6060 + i, uint32_t(i + 1));
    s.block(pool::kFixture + uint32_t(i + 1)).data = pool::fixture(1 + 16 * i, 1, {});
  }
  s.block(pool::kPersonality + 1).data = pool::personality("Par", false, 16);
  auto f = fields(rows(report(s)));
  ASSERT_EQ(f.size(), 40u);
  for (int i = 0; i < 39; ++i) {
    EXPECT_EQ(f[i][5], std::to_string(25 * (i + 1))) << i;
    EXPECT_EQ(f[i][7], "250") << i;
  }
  EXPECT_EQ(f[39][0], "40");
  EXPECT_EQ(f[39][5], "25");
  EXPECT_EQ(f[39][7], "200");
}

ShowFiles morvelRig(const std::string& text) {
  ShowFiles s = lmv::test::morvelShow(text);
  lmv::test::Bytes& patch = lmv::test::patchData(s);
  patch.u16(13090 + 0, 11).u16(2, 11);       // generic slot 0 on A1
  patch.u16(13090 + 4, 12).u16(2 + 40, 12);  // slot 2 patched, but it holds a fixture
  patch.u8(45090 + 2, 1).u8(45090 + 3, 1).u8(45090 + 5, 1);
  s.block(pool::kFixture + 3).data = pool::fixture(1025, 1, {});
  s.block(pool::kFixture + 4).data = pool::fixture(300, 2, {});  // personality 2 missing
  s.block(pool::kFixture + 6).data = pool::fixture(1, 1, {});
  s.block(pool::kPersonality + 1).data = pool::personality("BeamX", false, 20);
  return s;
}

TEST(ShowMorvel, MorvelAndTarsenRows) {
  for (const char* text : {"Morvel 2.0", "Tarsen XL 1.1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(rows(report(morvelRig(text))), "201,Generic,A,1,1,50,150,250" + kCols + "0,,\n" +
                                                 "3,BeamX,C,1,20,25,150,200" + kCols + "0,,\n" +
                                                 "6,BeamX,A,1,20,50,150,200" + kCols + "0,,\n");
  }
}

TEST(ShowMorvel, PatchBlockOfAnotherLengthGivesTheHeadOnly) {
  for (size_t length : {size_t(57784), size_t(57792)}) {
    ShowFiles s = morvelRig("Morvel 2.0");
    lmv::test::patchData(s).b.resize(length - 8);
    EXPECT_EQ(rows(report(s)), "") << length;
  }
}

ShowFiles legacyRig(const std::string& text = "Q6 3.1") {
  ShowFiles s = lmv::test::legacyShow(text);
  lmv::test::Bytes& patch = lmv::test::patchData(s);
  auto channel = [&](int c, uint32_t value, uint32_t flags) {
    patch.u16(2 * size_t(c), value).u16(6144 + 2 * size_t(c), flags);
  };
  // Dimmer number 4: skipped where flagged 0x0001 or as a fixture channel, found on B89.
  channel(5, 4, 0x2000);
  channel(10, 4, 0x0001);
  channel(600, 4, 0);
  channel(1030, 20, 0);       // dimmer 20 on C7
  channel(50, 31, 0x2001);    // never matches
  channel(1035, 31, 0x2000);  // fixture channels 1036 and 1041
  channel(1040, 30, 0x2000);
  s.kor.u16(26 + 0, 0x8000 | 4);            // slot 0: generic, bit 15 dropped
  s.kor.u16(26 + 2, 7).u16(4916 + 2, 1);    // slot 1: a fixture
  s.kor.u16(26 + 4, 9);                     // slot 2: not patched
  s.kor.u16(4916 + 4, 1).u16(4916 + 6, 1);  // slots 2 and 3 hold fixtures
  s.block(0x1A000002)
      .data.u32(0, 0x1B000010)
      .u8(5, 4)
      .u16(6, 0x8000 | 20)
      .u16(8, 30)
      .u16(10, 31)
      .u16(12, 0);
  s.block(0x1A000003).data.u32(0, 0x1B000010).u8(5, 1).u16(6, 40);
  s.block(0x1B000010).data.text(0, "Profile Q  ", false).u8(24, 0x80);
  return s;
}

TEST(ShowLegacy, ChannelRangesAndDimmers) {
  for (const char* text : {"Q6 3.1", "Console Q5"}) {
    SCOPED_TRACE(text);
    ShowData show;
    std::string r = rows(report(legacyRig(text), &show));
    EXPECT_EQ(show.showKind, 1);
    EXPECT_EQ(show.label, std::string("Spring Gala ") + text);
    // A fixture none of whose channels is found is written unpatched.
    EXPECT_EQ(r, "1,Generic,B,89,89,50,150,250" + kCols + "0,,\n" + "2,Profile,C,12,17,50,150,200" +
                     kCols + "C,7,\n" + "3,Profile, ,,,75,150,200" + kCols + "0,,\n");
  }
  ShowFiles gated = legacyRig();
  lmv::test::patchData(gated).b.resize(19468 - 8);
  EXPECT_EQ(rows(report(gated)), "");
}

TEST(ShowKinds, UnrecognisedShowLoadsButExportsNothing) {
  lmv::test::TempDir dir("show");
  ShowFiles s = legacyRig("Q7 9.9");
  s.write(dir.file("show"));
  ShowData show;
  std::string message, text;
  ASSERT_TRUE(show.loadShow(dir.file("show"), message));
  EXPECT_EQ(show.showKind, -1);
  EXPECT_TRUE(show.loaded());
  EXPECT_FALSE(show.reportText("/r/x.csv", text, message));
  EXPECT_EQ(message, "");
  // A failed load leaves nothing loaded and the kind as it was.
  EXPECT_FALSE(show.loadShow(dir.file("none"), message));
  EXPECT_EQ(message, "Could not open file KOR.SYS");
  EXPECT_FALSE(show.loaded());
  EXPECT_EQ(show.showKind, -1);
  ShowData fresh;
  EXPECT_FALSE(fresh.reportText("/r/x.csv", text, message));
  EXPECT_EQ(message, "Must Load Show, before Exporting");
}

TEST(ShowKinds, TextsReadToTheEndOfTheirFile) {
  // Neither the console text nor the show name has a zero byte inside its file.
  lmv::test::TempDir dir("show");
  ShowFiles s = lmv::test::legacyShow();
  s.kor.b.resize(14617);
  s.kor.text(14617, "Q6 cut", false);
  s.write(dir.file("show"));
  ShowData show;
  std::string message, text;
  ASSERT_TRUE(show.loadShow(dir.file("show"), message)) << message;
  EXPECT_EQ(show.label, "Spring Gala Q6 cut");
  EXPECT_TRUE(show.reportText("/r/x.csv", text, message)) << message;
  EXPECT_EQ(text, head("/r/x.csv"));
  // A pool that is all name has no room for its chain: damage, said at once.
  std::vector<uint8_t> name(20, 'N');
  ShowFiles::writeBytes(dir.file("show/MEMPOOL.SYS"), name);
  EXPECT_FALSE(show.loadShow(dir.file("show"), message));
  EXPECT_EQ(message,
            "MEMPOOL.SYS is damaged: its 20 bytes end before the block chain at offset 32");
}

// MEMPOOL.SYS cut short at points over each kind of show: a cut anywhere before the chain's
// end link is damage, said when the show is loaded; a cut after it loses nothing the report
// reads.
TEST(ShowMalformed, PoolCutShortIsDamageNotAShorterReport) {
  const ShowFiles shows[] = {vantelRig(), morvelRig("Morvel 2.0"), legacyRig()};
  for (const ShowFiles& s : shows) {
    const std::string whole = report(s);
    const std::vector<uint8_t> bytes = s.pool();
    const std::vector<size_t> heads = s.offsets();
    const size_t endLink = heads.back() + 4;  // the file may end after the end link
    std::vector<size_t> cuts = {0, 10, 31, 32, 34, 36, bytes.size() - 1, endLink};
    for (size_t at : heads)
      for (size_t step : {0, 2, 4, 6, 8, 12, 30}) cuts.push_back(at + step);
    for (size_t cut : cuts) {
      if (cut > bytes.size()) continue;
      SCOPED_TRACE(s.kor.b.size() > 14617 ? "legacy" : "pool kind");
      SCOPED_TRACE(cut);
      lmv::test::TempDir dir("cut");
      s.write(dir.file("show"));
      ShowFiles::writeBytes(dir.file("show/MEMPOOL.SYS"),
                            std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
      ShowData show;
      std::string message, text;
      const bool loaded = show.loadShow(dir.file("show"), message);
      if (cut >= endLink) {
        EXPECT_TRUE(loaded) << message;
        EXPECT_TRUE(show.reportText("/r/x.csv", text, message)) << message;
        EXPECT_EQ(text, whole);
      } else {
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(show.loaded());
        EXPECT_EQ(message.rfind("MEMPOOL.SYS is damaged: ", 0), 0u) << message;
      }
    }
  }
}

struct Malformed {
  const char* what;
  std::function<void(ShowFiles&)> edit;                  // before writing
  std::function<void(const std::string& folder)> after;  // on the written folder
  std::string loadMessage;                               // empty: the load succeeds
  std::string exportMessage;                             // empty: the export succeeds
};

ShowFiles oneFixture() {
  ShowFiles s = lmv::test::vantelShow();
  s.kor.u8(6060, 1);
  s.block(pool::kFixture + 1).data = pool::fixture(1, 1, {3});
  s.block(pool::kPersonality + 1).data = pool::personality("Wash", true, 8);
  return s;
}

TEST(ShowMalformed, EachGivesItsMessageAndNoReport) {
  namespace fs = std::filesystem;
  const Malformed cases[] = {
      {"no KOR.SYS", nullptr, [](const std::string& d) { fs::remove(d + "/KOR.SYS"); },
       "Could not open file KOR.SYS", ""},
      {"no MEMPOOL.SYS", nullptr, [](const std::string& d) { fs::remove(d + "/MEMPOOL.SYS"); },
       "Could not open file MEMPOOL.SYS", ""},
      {"KOR.SYS a folder", nullptr,
       [](const std::string& d) {
         fs::remove(d + "/KOR.SYS");
         fs::create_directory(d + "/KOR.SYS");
       },
       "Could not get Size for file KOR.SYS", ""},
      {"MEMPOOL.SYS a folder", nullptr,
       [](const std::string& d) {
         fs::remove(d + "/MEMPOOL.SYS");
         fs::create_directory(d + "/MEMPOOL.SYS");
       },
       "Could not get Size for file MEMPOOL.SYS", ""},
      {"pool beyond its buffer", nullptr,
       [](const std::string& d) { fs::resize_file(d + "/MEMPOOL.SYS", 0x150001); },
       "MEMPOOL.SYS is too large: 1376257 bytes, at most 1376256 fit", ""},
      {"pool filling its buffer", nullptr,
       [](const std::string& d) { fs::resize_file(d + "/MEMPOOL.SYS", 0x150000); }, "", ""},
      {"KOR.SYS without the Vantel slot tables", [](ShowFiles& s) { s.kor.b.resize(6259); },
       nullptr, "KOR.SYS is too short for a Vantel show: 6259 bytes, 6260 needed", ""},
      // Damage to the chain is said when the show is loaded.
      {"chain looping back", [](ShowFiles& s) { s.endLink = lmv::test::kVantelBase + 32 + 1; },
       nullptr, "MEMPOOL.SYS is damaged: the block chain loops back to offset 32", ""},
      {"block header cut by the end of the file",
       [](ShowFiles& s) { s.endLink = uint32_t(lmv::test::kVantelBase + s.offsets().back() + 6); },
       nullptr, "MEMPOOL.SYS is damaged: the block at offset 14010 is cut off", ""},
      {"link outside the file", [](ShowFiles& s) { s.endLink = 0x00A00000; }, nullptr,
       "MEMPOOL.SYS is damaged: the block at offset 14004 links to offset 655360, outside the "
       "file's 14012 bytes",
       ""},
      {"link before the pool", [](ShowFiles& s) { s.endLink = 0x00900000; }, nullptr,
       "MEMPOOL.SYS is damaged: the block at offset 14004 links to offset -393216, outside the "
       "file's 14012 bytes",
       ""},
      {"dimmer count larger than its block", [](ShowFiles& s) { s.blocks[1].data.u8(27, 200); },
       nullptr, "", "MEMPOOL.SYS is damaged: block 33000001 holds 32 data bytes, 428 needed"},
      {"patch block too short for its tables",
       [](ShowFiles& s) { lmv::test::patchData(s).b.resize(4000); }, nullptr, "",
       "MEMPOOL.SYS is damaged: block 3C000000 holds 4000 data bytes"},
      {"personality shorter than its name", [](ShowFiles& s) { s.blocks[2].data.b.resize(8); },
       nullptr, "", "MEMPOOL.SYS is damaged: block 40000001 holds 8 data bytes"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.what);
    lmv::test::TempDir dir("bad");
    ShowFiles s = oneFixture();
    if (c.edit) c.edit(s);
    s.write(dir.file("show"));
    if (c.after) c.after(dir.file("show"));
    ShowData show;
    std::string message;
    bool loaded = show.loadShow(dir.file("show"), message);
    EXPECT_EQ(message, c.loadMessage);
    EXPECT_EQ(loaded, c.loadMessage.empty());
    EXPECT_EQ(show.loaded(), loaded);
    if (!loaded) continue;
    // A report already there stays as it was when the export fails.
    const std::string out = dir.file("out.csv");
    lmv::test::writeFile(out, "old");
    bool exported = show.exportCsv(out, message);
    EXPECT_EQ(exported, c.exportMessage.empty());
    if (c.exportMessage.empty()) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(c.exportMessage), std::string::npos) << message;
      EXPECT_EQ(lmv::test::readFile(out), "old");
    }
  }
}

TEST(ShowMalformed, LegacyCountBeyondItsBlock) {
  ShowFiles s = legacyRig();
  s.blocks[1].data.u8(5, 255);
  lmv::test::TempDir dir("bad");
  s.write(dir.file("show"));
  ShowData show;
  std::string message, text;
  ASSERT_TRUE(show.loadShow(dir.file("show"), message));
  EXPECT_FALSE(show.reportText("/r/x.csv", text, message));
  EXPECT_NE(message.find("block 1A000002"), std::string::npos) << message;
  EXPECT_EQ(text, "");
}

}  // namespace

namespace {

// Damage in random places (links, types, counts, cut ends) of each kind of show: every load
// and export ends with a report or a message, never a read outside the files.
TEST(ShowMalformed, RandomDamageEndsWithAReportOrAMessage) {
  lmv::test::TempDir dir("fuzz");
  const lmv::test::ShowFiles shows[] = {vantelRig(), morvelRig("Morvel 2.0"), legacyRig()};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  int reports = 0, messages = 0;
  for (int round = 0; round < 120; ++round) {
    const ShowFiles& s = shows[round % 3];
    std::vector<uint8_t> kor = s.kor.b, bytes = s.pool();
    std::vector<size_t> heads = s.offsets();
    for (int i = 0; i < 4; ++i) {
      // Mostly block headers and the starts of block data, where the structure lives.
      size_t at =
          next(2) ? heads[next(uint32_t(heads.size()))] + next(40) : next(uint32_t(bytes.size()));
      if (at < bytes.size()) bytes[at] = uint8_t(next(256));
    }
    if (next(3) == 0) bytes.resize(next(uint32_t(bytes.size())));
    if (next(4) == 0) kor.resize(next(uint32_t(kor.size())));
    std::string folder = dir.file("s" + std::to_string(round));
    std::filesystem::create_directories(folder);
    ShowFiles::writeBytes(folder + "/KOR.SYS", kor);
    ShowFiles::writeBytes(folder + "/MEMPOOL.SYS", bytes);
    ShowData show;
    std::string message, text;
    if (!show.loadShow(folder, message)) {
      EXPECT_FALSE(message.empty());
      ++messages;
      continue;
    }
    if (show.reportText("/r/x.csv", text, message)) {
      EXPECT_EQ(text.rfind(head("/r/x.csv"), 0), 0u);
      ++reports;
    } else {
      EXPECT_TRUE(text.empty());
      EXPECT_TRUE(!message.empty() || show.showKind == -1);
      ++messages;
    }
  }
  EXPECT_GT(reports, 0);
  EXPECT_GT(messages, 0);
}

}  // namespace

namespace {

// A legacy show whose patch block is cut by the end of MEMPOOL.SYS (a fuzz find, kept with the
// show corpus): every channel lookup read outside the block, each with its message written,
// for minutes. The damage is named once, at load or at the first fault, and nothing is reported.
TEST(ShowMalformed, LegacyPatchCutShortFailsAtItsFirstFault) {
  const std::string bytes =
      lmv::test::readFile(std::string(LMV_SOURCE_DIR) + "/fuzz/corpus/show/legacy-patch-cut");
  ASSERT_GT(bytes.size(), 4u);
  const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t declared = size_t(d[0]) << 24 | size_t(d[1]) << 16 | size_t(d[2]) << 8 | d[3];
  const size_t kor = std::min(declared, bytes.size() - 4);
  lmv::test::TempDir dir("cut");
  std::filesystem::create_directories(dir.file("show"));
  lmv::test::writeFile(dir.file("show/KOR.SYS"), bytes.substr(4, kor));
  lmv::test::writeFile(dir.file("show/MEMPOOL.SYS"), bytes.substr(4 + kor));
  ShowData show;
  std::string message, text;
  if (show.loadShow(dir.file("show"), message)) {
    EXPECT_FALSE(show.reportText("/r/x.csv", text, message));
  }
  const size_t at = message.find("MEMPOOL.SYS is damaged");
  ASSERT_NE(at, std::string::npos) << message;
  EXPECT_EQ(message.find("MEMPOOL.SYS is damaged", at + 1), std::string::npos) << message;
  EXPECT_EQ(text, "");
}

}  // namespace
