// A person's road through the tool dialogs: patch a new light from the light dialog, look at
// its pan channel in the patch editor, set up a tester row that sweeps it, watch it move.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "core/lightutil.h"
#include "dialogs/dmxsimulator.h"
#include "dialogs/lightproperties.h"
#include "dialogs/patcheditor.h"
#include "engine/dmxsimulator.h"
#include "fixtures/fixtureentry.h"
#include "fixtures/fixturelist.h"
#include "model/content.h"
#include "model/editsession.h"
#include "platform/sharedblock.h"
#include "toolhost.h"

using namespace lmv;
using namespace lmv::test;

namespace {

TEST(DialogWalkthrough, PatchSeeSweepAndWatch) {
  LightRig rig;
  ToolHost host{nullptr, rig.theatre.get()};
  ObjectList& list = rig.list();
  EditSession& edit = *rig.theatre->content->edit;

  // The patch editor is open on something else; showing the light dialog brings it along.
  TpatchEditor patch(host);
  patch.showFor(list.defaultTruss.get());
  TLightProperties lights(host);
  lights.setPatchEditor(&patch);

  edit.select(list.defaultMHLight.get());
  lights.show();
  QTest::mouseClick(lights.findChild<QPushButton*>("apply"), Qt::LeftButton);  // Add One
  ASSERT_EQ(list.count(), 1);
  auto* light = static_cast<Light*>(list.at(0));
  ASSERT_EQ(light->dmxBase, 0);
  lights.hide();

  edit.select(light);
  lights.show();
  EXPECT_EQ(patch.currentObject(), light);
  EXPECT_EQ(patch.findChild<QLineEdit*>("dmx1")->text(), "A 1");
  auto* attribute = patch.findChild<QComboBox*>("attribute");
  attribute->setCurrentIndex(attribute->findText("Pan angle"));
  EXPECT_EQ(patch.findChild<QComboBox*>("chan1Line")->currentText(), "A");
  EXPECT_EQ(textOf(patch.findChild<QWidget*>("chan1Chan")), "5");

  // A tester row over that channel, period 2 s.
  DmxPlatform p;
  p.settings = &host.memory;
  p.openSharedBlock = [] { return std::unique_ptr<SharedBlock>(); };
  DmxSimulator engine(std::move(p));
  engine.dmxSource = DmxSimulate;
  engine.setTheatre(rig.theatre.get());
  TdmxSimulator tester(host, engine);
  tester.show();
  auto* grid = tester.findChild<QTableWidget*>("grid");
  const char* row[5] = {"5", "5", "0", "255", "2"};
  for (int c = 0; c < 5; ++c) grid->item(0, c)->setText(row[c]);
  QTest::mouseClick(tester.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);

  // Run mode frames: the pan follows the sweep (1.40625 degrees a step around 128).
  engine.stepDmx(0);
  EXPECT_DOUBLE_EQ(light->getPan(), -180);
  engine.stepDmx(500);
  EXPECT_DOUBLE_EQ(light->getPan(), -1.40625);
  engine.stepDmx(1000);
  EXPECT_DOUBLE_EQ(light->getPan(), 178.59375);
}

TEST(DialogWalkthrough, ALongPersonalityListIsFilledOncePerShowing) {
  LightRig rig;
  ToolHost host{nullptr, rig.theatre.get()};
  ObjectList& list = rig.list();
  for (int i = 0; i < 5000; ++i) {
    auto e = std::make_unique<FixtureEntry>(list.fixtures);
    const std::string line = "x" + std::to_string(i) + ".r20,Many" + std::to_string(i) +
                             ",h,Many Head " + std::to_string(i);
    ASSERT_TRUE(e->readCacheLine(rig.theatre->content->fixtureFolder, line));
    list.fixtures->addEntry(std::move(e));
  }
  MHLight* l = list.newMHLight();
  rig.theatre->content->edit->select(l);
  TLightProperties d(host);
  d.show();
  auto* type = d.findChild<QComboBox*>("fixtureType");
  EXPECT_GE(type->count(), 5000);
  QSignalSpy inserted(type->model(), &QAbstractItemModel::rowsInserted);
  for (const char* t : {"1", "12", "123"}) typeInto(d.findChild<QWidget*>("posX"), t);
  typeInto(type->lineEdit(), "Many Head 4321");
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(l->worldPositionInt().x, 123);
}

}  // namespace
