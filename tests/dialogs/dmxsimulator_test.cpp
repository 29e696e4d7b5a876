/*
 * Tests the DMX simulator dialog against a real DmxSimulator engine. Rows typed into the 100-row,
 * 5-column grid become the engine's simulator table on OK. They are written to the settings store,
 * and a new engine reads them back from the same file. Typed channel numbers count from 1 and are
 * stored counting from 0. Cancel drops the edits and reloads the stored table. A cell that is not
 * a number keeps its old field.
 */
#include "dialogs/dmxsimulator.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/testutil.h"
#include "engine/dmxsimulator.h"
#include "model/theatre.h"
#include "model/viewlist.h"
#include "platform/settings.h"
#include "platform/sharedblock.h"
#include "toolhost.h"

using namespace lmv;
using namespace lmv::test;

namespace {

std::unique_ptr<DmxSimulator> engineOn(SettingsStore& store) {
  // The shared-block opener returns an empty pointer, and the source is set to DmxSimulate before
  // the table is loaded, so only the simulator rows drive theatre.dmxBuffer.
  DmxPlatform p;
  p.settings = &store;
  p.openSharedBlock = [] { return std::unique_ptr<SharedBlock>(); };
  auto e = std::make_unique<DmxSimulator>(std::move(p));
  e->dmxSource = DmxSimulate;
  e->loadSimulatorTable();
  return e;
}

void setRow(QTableWidget* grid, int row, std::array<const char*, 5> cells) {
  // This relies on every cell already holding an item; the dialog fills empty rows with "-1", as
  // the check on row 0 shows.
  for (int c = 0; c < 5; ++c) grid->item(row, c)->setText(cells[size_t(c)]);
}

TEST(DmxTesterDialog, RowsDriveTheChannelsAndSurviveARestart) {
  TempDir dir("dlg14tester");
  const std::string path = dir.file("registry.reg");
  Theatre theatre;
  {
    // The inner scope ends this store, host and engine before a second FileSettings opens the same
    // path, which stands in for a restart.
    FileSettings store(path);
    ToolHost host(&store, &theatre);
    auto engine = engineOn(store);
    engine->setTheatre(&theatre);
    TdmxSimulator d(host, *engine);
    d.show();
    saveShot(d, "dmxtester");
    auto* grid = d.findChild<QTableWidget*>("grid");
    ASSERT_EQ(grid->rowCount(), 100);
    ASSERT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "start chan");
    EXPECT_EQ(grid->horizontalHeaderItem(4)->text(), "cycle (secs)");
    EXPECT_EQ(grid->item(0, 0)->text(), "-1");
    setRow(grid, 0, {"1", "1", "0", "255", "2"});
    setRow(grid, 1, {"10", "11", "0", "65535", "2"});  // 16 bits, high byte first
    setRow(grid, 2, {"513", "513", "7", "7", "1"});    // the second line's first channel
    QTest::mouseClick(d.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);

    // Row 0 cycles channel 1 between 0 and 255 every 2 seconds; 500 ms in, it reads 127.
    engine->stepDmx(500);
    EXPECT_EQ(theatre.dmxBuffer[0], 127);
    engine->stepDmx(1000);
    // 4096 channels cover every line; dmxDifferences returns an empty string when the two buffers
    // agree. Channels 10 and 11 both read 255 because 65535 is split high byte first, and channel
    // 513 (index 512) holds 7.
    DmxBuffer want(4096);
    want.set(0, 255);
    want.set(9, 255);
    want.set(10, 255);
    want.set(512, 7);
    EXPECT_EQ(dmxDifferences(want, theatre.dmxBuffer), "");
  }
  // A new store object on the same file, as after a restart.
  FileSettings store(path);
  ToolHost host(&store);
  auto engine = engineOn(store);
  // The stored rows count from 0: typed 1 and 513 come back as 0 and 512.
  EXPECT_EQ(engine->simulatorTable[0], (SimulatorRow{0, 0, 0, 255, 2}));
  EXPECT_EQ(engine->simulatorTable[2], (SimulatorRow{512, 512, 7, 7, 1}));
  TdmxSimulator d(host, *engine);
  d.show();
  auto* grid = d.findChild<QTableWidget*>("grid");
  EXPECT_EQ(grid->item(1, 0)->text(), "10");
  EXPECT_EQ(grid->item(1, 1)->text(), "11");
  EXPECT_EQ(grid->item(3, 0)->text(), "-1");

  // Cancel drops what was typed and reloads the stored table.
  setRow(grid, 0, {"50", "50", "1", "1", "1"});
  QTest::mouseClick(d.findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(engine->simulatorTable[0], (SimulatorRow{0, 0, 0, 255, 2}));
  d.show();
  // After Cancel and show, row 0 is reloaded from the stored 0 and shown as "1", not the typed
  // "50".
  EXPECT_EQ(grid->item(0, 0)->text(), "1");
}

TEST(DmxTesterDialog, CellsWithoutNumbersKeepTheirFieldAndFocusLossRedraws) {
  Theatre theatre;
  ToolHost host(nullptr, &theatre);
  auto engine = engineOn(host.memory);
  // Stored 3 is shown as "4" in the start column because the grid shows channels from 1.
  engine->simulatorTable[4] = {3, 4, 0, 100, 5};
  TdmxSimulator d(host, *engine);
  d.show();
  auto* grid = d.findChild<QTableWidget*>("grid");
  EXPECT_EQ(grid->item(4, 0)->text(), "4");
  setRow(grid, 4, {"x", "", "10", "junk", "5"});
  QTest::mouseClick(d.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  // Kept channels do not drift by the one taken off typed channels.
  EXPECT_EQ(engine->simulatorTable[4], (SimulatorRow{3, 4, 10, 100, 5}));
  // The counter is zeroed so the check below sees the single bump from formDeactivate alone.
  theatre.viewList->paneViewsChanged = 0;
  d.formDeactivate();
  EXPECT_EQ(theatre.viewList->paneViewsChanged, 1);
}

}  // namespace
