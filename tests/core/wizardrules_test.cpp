// The fixture library as the extension-file wizard builds it (FixtureRules::wizard()): every
// personality parsed at scan, no cache, equal names kept, the extension folder applied once.
#include <gtest/gtest.h>

#include "fixture_test_util.h"
#include "fixtures/attributes.h"
#include "fixtures/extensionfiles.h"

using namespace lmv;
using namespace lmvtest;

namespace {

std::string personality(const std::string& device, const std::string& channels) {
  return "DEVICE " + device + "\nNAME \"Maker\" \"" + device +
         "\"\nTYPE x 8\nMIRROR 0 540 270\nDMX\n" + channels + "END\n";
}

const char kDimmerOn1[] = "CHAN 1 B 1 0 -- H 0 \"Dim\" 0 0 0\n";

struct WizardLibrary : Library {
  explicit WizardLibrary(const std::string& tag) : Library(tag) {}
  FixtureList& buildWizard() {
    gobos.loadGobos(extensions);
    colours.loadColours(extensions);
    list = std::make_unique<FixtureList>(&gobos, &colours, FixtureRules::wizard());
    list->scan(personalities, extensions);
    return *list;
  }
};

std::vector<std::string> files(const FixtureList& list) {
  std::vector<std::string> out;
  for (FixtureEntry* e = list.firstEntry(); e; e = list.nextEntry(e))
    out.push_back(e->device() + ":" + e->extensionFile());
  return out;
}

TEST(WizardRules, ParsesEverythingAtScanKeepsDuplicatesInNameOrderWithoutCache) {
  WizardLibrary lib("wizscan");
  lib.personality("c.r20", personality("Zeta", kDimmerOn1));
  lib.personality("a.r20", personality("Alpha", kDimmerOn1));
  lib.personality("b.r20", personality("Alpha", "CHAN 4 B 4 0 -- H 0 \"Dim\" 0 0 0\n"));
  lib.personality("nodevice.r20", "NAME \"A\" \"B\"\nDMX\nEND\n");
  LogCapture log;
  FixtureList& list = lib.buildWizard();

  // Equal names all stay, in listing order; no duplicate warning.
  EXPECT_EQ(files(list), (std::vector<std::string>{"Alpha:a.lmv", "Alpha:b.lmv",
                                                   "KorStdMHead:", "KorStdMMirr:", "Zeta:c.lmv"}));
  EXPECT_FALSE(log.contains("Duplicate fixture name"));
  EXPECT_FALSE(fs::exists(lib.personalities + "r20.lst"));
  FixtureEntry* first = list.firstEntry();
  EXPECT_EQ(list.findEntry("Alpha"), first);
  EXPECT_TRUE(first->isLoaded());
  EXPECT_EQ(valueSpec(first, kDimmer)->channels[0], 0);
  EXPECT_EQ(valueSpec(list.nextEntry(first), kDimmer)->channels[0], 3);
  // An unknown name leaves no placeholder behind to warn about.
  EXPECT_EQ(list.findEntry("Nobody"), nullptr);
  log.clear();
  list.clearEntries();
  EXPECT_TRUE(log.problems().empty());
}

TEST(WizardRules, ExtensionFolderAppliedOnceDefaultFirstPulseReadsAsValue) {
  WizardLibrary lib("wizext");
  lib.personality("alpha.r20", personality("Alpha", kDimmerOn1));
  lib.personality("beta.r20", personality("Beta", kDimmerOn1));
  // A file for Alpha under another fixture's name, a PULSE block, a block no END closes.
  lib.extension("beta.lmv",
                "Device Alpha\nChanRef Dimmer\n Lmvmode Pulse\n DmxOffset 2\n Mapping 0 255 0 10\n"
                "End\nDevice Beta\nChanRef Dimmer\n Mapping 0 255 0 1\n");
  lib.extension("default.lmv", "Device default\nChanRef Dimmer\n Mapping 0 255 0 5\nEnd\n");
  LogCapture log;
  FixtureList& list = lib.buildWizard();

  FixtureEntry* alpha = list.findEntry("Alpha");
  ASSERT_NE(alpha, nullptr);
  DmxSpecs* dim = alpha->attribute(kDimmer);
  ASSERT_EQ(dim->count(), 1);
  EXPECT_EQ(dim->at(0)->mode, ModeValue);
  EXPECT_EQ(dim->at(0)->channels[0], 1);
  ASSERT_EQ(dim->at(0)->ranges.size(), 1u);
  EXPECT_DOUBLE_EQ(dim->at(0)->ranges[0].offset + 255 * dim->at(0)->ranges[0].scale, 10);
  EXPECT_FALSE(log.contains("Error while processing file"));
  EXPECT_FALSE(alpha->extensionFound());
  EXPECT_TRUE(list.findEntry("Beta")->extensionFound());
}

TEST(WizardRules, DefaultPolarityReachesEveryParsedFixture) {
  WizardLibrary lib("wizpol");
  lib.personality("alpha.r20", personality("Alpha", "CHAN 1 B 1 0 -- E 0 \"Pan\" 0 0 0\n"));
  lib.extension("default.lmv", "Device default\nChanRef Pan\nEnd\nPanSpec\n Polarity -1\nEnd\n");
  FixtureList& list = lib.buildWizard();
  FixtureEntry* alpha = list.findEntry("Alpha");
  EXPECT_EQ(alpha->panPolarity(), -1);
  EXPECT_EQ(alpha->panMin(), 270);
}

TEST(WizardRules, LmvRulesUnchanged) {
  // The same folder read the way lmv reads it: PULSE is its own mode and an open block is an
  // error of its file.
  Library lib("wizlmv");
  lib.personality("alpha.r20", personality("Alpha", kDimmerOn1));
  lib.extension("alpha.lmv",
                "Device Alpha\nChanRef Dimmer\n Lmvmode Pulse\n Mapping 0 255 0 10\nEnd\n"
                "ChanRef Dimmer\n Mapping 0 255 0 1\n");
  lib.build();
  LogCapture log;
  FixtureEntry* alpha = lib.load("Alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_NE(alpha->attribute(kDimmer)->firstOfMode(ModePulse), nullptr);
  EXPECT_TRUE(log.contains("Error while processing file"));
}

}  // namespace
