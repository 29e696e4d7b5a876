#include "dmx/networksource.h"

#include <gtest/gtest.h>

#include "platform/settings.h"

namespace lmv {
namespace {

TEST(NetworkDmxRange, SourceOptionText) {
  struct Case {
    const char* text;
    bool ok;
    int first;
    int count;
  } cases[] = {
      {"", true, 1, 8},       {":3", true, 3, 8},           {":0,1", true, 0, 1},
      {":1,64", true, 1, 64}, {":65535,2", true, 65535, 2}, {":1,65", false, 0, 0},
      {":1,0", false, 0, 0},  {":-1", false, 0, 0},         {":", false, 0, 0},
      {":1,", false, 0, 0},   {":1,2,3", false, 0, 0},      {"3", false, 0, 0},
      {": 1", false, 0, 0},   {":65536", false, 0, 0},      {":99999999999999", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    NetworkDmxRange range;
    std::string error;
    ASSERT_EQ(parseNetworkDmxRange(c.text, range, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(range.first, c.first);
      EXPECT_EQ(range.count, c.count);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(NetworkDmxRange, PreferencesWithDefaultsAndLimits) {
  struct Case {
    const char* name;
    int first;  // -1000: not stored
    int count;
    NetworkDmxRange expected;
  } cases[] = {
      {"nothing stored", -1000, -1000, {1, 8}},   {"both stored", 17, 4, {17, 4}},
      {"count above the limit", 1, 500, {1, 64}}, {"count zero", 1, 0, {1, 1}},
      {"negative first", -5, 2, {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySettings store;
    if (c.first != -1000) store.writeInt(kPreferencesKey, "OlaFirstUniverse", c.first);
    if (c.count != -1000) store.writeInt(kPreferencesKey, "OlaUniverseCount", c.count);
    EXPECT_EQ(readNetworkDmxRange(store), c.expected);
  }
  // A value of the wrong type keeps the defaults from there on.
  MemorySettings store;
  store.writeString(kPreferencesKey, "OlaFirstUniverse", "5");
  store.writeInt(kPreferencesKey, "OlaUniverseCount", 3);
  EXPECT_EQ(readNetworkDmxRange(store), (NetworkDmxRange{1, 8}));
}

TEST(NetworkDmxRange, BufferSizeNeverBelowEightUniverses) {
  EXPECT_EQ((NetworkDmxRange{1, 1}).bufferSize(), 4096);
  EXPECT_EQ((NetworkDmxRange{1, 8}).bufferSize(), 4096);
  EXPECT_EQ((NetworkDmxRange{1, 9}).bufferSize(), 4608);
  EXPECT_EQ((NetworkDmxRange{1, 64}).bufferSize(), 32768);
}

}  // namespace
}  // namespace lmv
