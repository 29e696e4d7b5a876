// The DMX card: firmware files, the boot handshake against a simulated card, and its codes.
#include "dmx/dmxcard.h"

#include <gtest/gtest.h>

#include "dmxutil.h"
#include "testing/simulatedcard.h"
#include "testutil.h"

using namespace lmv;
using Stage = SimulatedCard::Stage;

namespace {

// Bytes are read only after the first '{' and end at '}' or at the end of the text, so the "x99"
// before it and the "x55" after it are skipped. Text without a brace gives an empty image and
// succeeds. Each x is read as a hexadecimal number and keeps its low byte, so "x3F4" gives 0xF4
// and "x-1" gives 0xFF. An x without digits fails, but the bytes read before it stay counted.
TEST(Firmware, ImageFollowsTheBraceAndItsXs) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::vector<int> image;
  };
  const Case cases[] = {
      {"bytes after the brace", "x99 skipped{x12, x3F4 ,x 0a}x55", true, {0x12, 0xF4, 0x0A}},
      {"no brace", "x12 x13", true, {}},
      {"end of file ends it", "{x1\nx2", true, {1, 2}},
      {"0x prefix and sign as scanf reads them", "{x0x1f x-1}", true, {0x1F, 0xFF}},
      {"x without digits", "{x12 xg}", false, {0x12}},
      {"x at the very end", "{x12 x", false, {0x12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, kFirmwareSize> image{};
    // The count is preset to -1 to show that every case writes it, even a failing one.
    int count = -1;
    EXPECT_EQ(parseFirmware(c.text, image, count), c.ok);
    ASSERT_EQ(count, int(c.image.size()));
    for (size_t i = 0; i < c.image.size(); ++i) EXPECT_EQ(image[i], c.image[i]);
  }
  std::string many = "{";
  for (int i = 0; i < 3000; ++i) many += "x" + std::to_string(i % 10) + " ";
  std::array<uint8_t, kFirmwareSize> image{};
  int count = 0;
  EXPECT_TRUE(parseFirmware(many, image, count));
  // 3000 entries are given, and reading stops when the image is full.
  EXPECT_EQ(count, 2048);  // at most the image
}

TEST(Firmware, ReportsByCode) {
  // Codes 0 to 4 have fixed texts, and any other code reports "unknown error" with its number.
  EXPECT_EQ(cardStartReport(0), "DMX card started OK");
  EXPECT_EQ(cardStartReport(1), "DMX error 1: firmware file not found");
  EXPECT_EQ(cardStartReport(2), "DMX error 2: firmware file is corrupted");
  EXPECT_EQ(cardStartReport(3), "DMX error 3: start procedure failed");
  EXPECT_EQ(cardStartReport(4), "DMX error 4: boot protocol failed");
  EXPECT_EQ(cardStartReport(9), "DMX error 9: unknown error");
}

// The fixture points the simulator at a temporary folder for pcdmx.src, makes the card the DMX
// source and attaches the theatre. firmware() writes the file that startCard reads.
class CardStart : public ::testing::Test {
 protected:
  CardStart() {
    engine.sim->dmxCardFolder = dir.folder();
    engine.sim->dmxSource = DmxCard;
    engine.sim->setTheatre(&theatre);
  }
  void firmware(const std::string& text) { test::writeFile(dir.file("pcdmx.src"), text); }
  test::TempDir dir;
  test::LogCapture log;
  Theatre theatre;
  test::Engine engine;
};

// Entry i is written as the decimal digits of i % 100 and read back as hexadecimal. Entry 2047
// therefore downloads as 0x47, and after the 2048 image bytes the 3072-byte download continues
// with zeros.
TEST_F(CardStart, AFullBootAndItsUniverses) {
  std::string text = "card firmware {";
  for (int i = 0; i < 2048; ++i) text += "x" + std::to_string(i % 100) + ",";
  firmware(text + "}");
  engine.sim->cardWindowAddress = 0xC8000;
  engine.sim->startCard();
  EXPECT_EQ(engine.cardAddress, 0xC8000u);
  ASSERT_TRUE(engine.sim->cardStarted()) << ::testing::PrintToString(log.messages);
  EXPECT_TRUE(log.contains("Starting DMX card - please wait ..."));
  EXPECT_TRUE(log.contains("DMX card started OK"));
  SimulatedCard& card = *engine.card;
  EXPECT_EQ(card.reached, Stage::started);
  EXPECT_EQ(card.mailboxStart, 0x8000);
  EXPECT_EQ(card.mailboxEnd, 0x8BFF);
  ASSERT_EQ(card.downloaded.size(), 3072u);
  EXPECT_EQ(card.downloaded[2047], 0x47);  // 2047 % 100 = 47, read as hexadecimal
  EXPECT_EQ(card.downloaded[2048], 0);
  EXPECT_EQ(card.bytes[255], 0x55);  // the image's first 256 bytes at offset 0
  EXPECT_EQ(card.bytes[510], 0x01);
  EXPECT_EQ(card.bytes[511], 0xEF);
  EXPECT_EQ(card.bytes[3902], 1);

  // Every frame copies the card's six universes.
  for (int c = 0; c < 3072; ++c) card.bytes[size_t(272 + c)] = uint8_t(c % 251);
  theatre.dmxBuffer.set(3072, 77);
  engine.sim->stepDmx(0);
  EXPECT_EQ(theatre.dmxBuffer.at(0), 0);
  EXPECT_EQ(theatre.dmxBuffer.at(3071), 3071 % 251);
  EXPECT_EQ(theatre.dmxBuffer.at(3072), 77);
}

// Codes follow the point of failure. A missing file gives 1, and a malformed x gives 2. No access
// to card memory, no answer at all, or silence after the download gives 3. Silence at the start
// stage gives 4.
TEST_F(CardStart, FailuresByCode) {
  struct Case {
    const char* name;
    const char* firmware;  // null: no file
    bool cardAvailable;
    Stage answersUpTo;
    const char* report;
  };
  const Case cases[] = {
      {"no firmware file", nullptr, true, Stage::started, "DMX error 1: firmware file not found"},
      {"x without digits", "{x1 x}", true, Stage::started,
       "DMX error 2: firmware file is corrupted"},
      {"no access to the card's memory", "{x1}", false, Stage::started,
       "DMX error 3: start procedure failed"},
      {"never answers 0xAA", "{x1}", true, Stage::never, "DMX error 3: start procedure failed"},
      {"stops after the download", "{x1}", true, Stage::download,
       "DMX error 3: start procedure failed"},
      {"never answers at 3889", "{x1}", true, Stage::start, "DMX error 4: boot protocol failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The firmware file is removed so that each case starts without the file the previous case
    // wrote.
    std::remove(dir.file("pcdmx.src").c_str());
    if (c.firmware) firmware(c.firmware);
    engine.cardAvailable = c.cardAvailable;
    engine.cardAnswersUpTo = c.answersUpTo;
    log.clear();
    // Channel 0 is preset to 5 so the later step can show that a failed card leaves the buffer as
    // it was.
    theatre.dmxBuffer.set(0, 5);
    engine.sim->startCard();
    EXPECT_FALSE(engine.sim->cardStarted());
    EXPECT_TRUE(log.contains(c.report)) << ::testing::PrintToString(log.messages);
    // Without the window the cause comes too; a card that is there but silent has none.
    EXPECT_EQ(log.contains("DMX card: cannot open /dev/mem: Permission denied"), !c.cardAvailable)
        << ::testing::PrintToString(log.messages);
    if (c.answersUpTo == Stage::never) {
      // A card that never answers is polled exactly this many times before the start gives up.
      EXPECT_EQ(engine.card->polls, 1048575);
    }
    engine.sim->stepDmx(0);
    EXPECT_EQ(theatre.dmxBuffer.at(0), 5);  // the card source delivers nothing
  }
}

// With the simulator as source, startCard does nothing: there is no message and no card. Selecting
// the card as source starts it, and a later restart that fails leaves it stopped.
TEST_F(CardStart, OnlyWhenTheCardIsTheSourceAndAFailedRestartStopsIt) {
  firmware("{x1}");
  engine.sim->dmxSource = DmxSimulate;
  engine.sim->startCard();
  EXPECT_TRUE(log.messages.empty());
  EXPECT_EQ(engine.sim->card(), nullptr);
  engine.sim->selectSource(DmxCard);  // picking the card starts it
  ASSERT_TRUE(engine.sim->cardStarted());
  engine.cardAnswersUpTo = Stage::never;
  engine.sim->startCard();
  EXPECT_FALSE(engine.sim->cardStarted());
}

}  // namespace
