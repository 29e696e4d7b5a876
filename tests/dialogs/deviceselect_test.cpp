// The object selection: list order by mode, line texts, opening the chosen object, and the
// list following objects that go away.
#include "dialogs/deviceselect.h"

#include <QApplication>
#include <QFocusEvent>
#include <QListWidget>

#include "dialogfixture.h"
#include "dialogs/riserproperties.h"
#include "model/mhlight.h"

using namespace lmv;
using namespace lmv::test;

namespace {

constexpr int kPlan = 1;

class SelectDialog : public DialogTest {
 protected:
  QListWidget* lines(TdeviceSelect& d) { return child<QListWidget>(d, "dsDeviceList"); }
  QStringList texts(TdeviceSelect& d) {
    QStringList out;
    for (int i = 0; i < lines(d)->count(); ++i) out << lines(d)->item(i)->text();
    return out;
  }
  void clickLine(TdeviceSelect& d, int row) {
    QListWidget* l = lines(d);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
  }
};

TEST_F(SelectDialog, KindListStartsAtThePickedObjectAndWraps) {
  Riser* r1 = riser(100, 5, 100);
  truss(300, 150, 100);
  Riser* r2 = riser(200, 5, 100);
  Riser* r3 = riser(300, 5, 100);
  edit().select(r2);
  TdeviceSelect d(host);
  d.setMode('r');
  EXPECT_EQ(d.items, (std::vector<ObjectEntry*>{r2, r3, r1}));
  EXPECT_EQ(lines(d)->count(), 3);
  EXPECT_EQ(lines(d)->currentRow(), 0);
}

TEST_F(SelectDialog, PointListGivesTheGroupsMembersBeforeTheGroup) {
  Riser* m1 = riser(500, 5, 250);
  Riser* m2 = riser(500, 40, 250);
  undo().beginStep();
  Group* g = list().newGroup();
  g->addMember(m1);
  g->addMember(m2);
  Truss* t = truss(500, 150, 250);
  Riser* elsewhere = riser(100, 5, 100);
  frame();
  int x = 0, y = 0;
  t->screenPoint(kPlan, x, y);
  edit().pick(kPlan, x, y, false);
  edit().select(t);  // the truss is what was picked first
  TdeviceSelect d(host);
  d.setMode('p');
  EXPECT_EQ(d.items, (std::vector<ObjectEntry*>{t, m1, m2, g}));
  EXPECT_EQ(std::count(d.items.begin(), d.items.end(), elsewhere), 0);

  // A first object that is a group lists its members last.
  edit().select(g);
  d.setMode('p');
  ASSERT_EQ(d.items.size(), 4u);
  EXPECT_EQ(d.items[0], g);
  EXPECT_EQ(d.items[1], t);
}

TEST_F(SelectDialog, AllObjectsWithTheirLines) {
  Riser* r = riser(100, 5, 100);
  r->fixtureHandle = 7;
  Truss* t = truss(300, 150, 100);
  undo().beginStep();
  MHLight* head = list().newMHLight();
  head->fixtureHandle = 3;
  head->personality = "Orbit250";
  MHLight* plain = list().newMHLight();
  plain->fixtureHandle = 4;
  undo().beginStep();
  Group* g = list().newGroup();
  g->addMember(t);
  edit().select(t);
  TdeviceSelect d(host);
  d.resize(360, 240);
  d.setMode('a');
  saveShot(d, "selection");
  EXPECT_EQ(texts(d), (QStringList{"Handle:7 Device:Riser", "Handle:-1 Device:Truss",
                                   "Handle:3 Device:Orbit250", "Handle:4 Device:KorStdMHead",
                                   "Handle:-1 Device:Group"}));
  // Mode 'a' starts at the first object and picks it.
  EXPECT_EQ(edit().picked(), r);
  // The list keeps its margins as the window is resized.
  d.show();
  d.resize(400, 300);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(lines(d)->geometry().right() + 1, d.width() - 32);
  EXPECT_EQ(lines(d)->geometry().bottom() + 1, d.height() - 76);
  (void)g;
}

TEST_F(SelectDialog, ClickingALinePicksAndOpensItsObject) {
  Riser* r = riser(100, 5, 100);
  Riser* other = riser(300, 5, 100);
  undo().beginStep();
  Group* g = list().newGroup();
  g->addMember(other);
  edit().select(r);
  TdeviceSelect d(host);
  d.setMode('a');
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  host.opened.clear();
  clickLine(d, 2);
  ASSERT_FALSE(host.opened.empty());
  EXPECT_EQ(host.opened.back(), g);
  EXPECT_EQ(edit().picked(), g);
  EXPECT_EQ(list().currentGroup, g);
  clickLine(d, 0);
  EXPECT_EQ(host.opened.back(), r);
  EXPECT_EQ(edit().picked(), r);

  // A line whose object went away by other means opens nothing; the list is made again.
  undo().beginStep();
  list().removeObject(r);
  const size_t opened = host.opened.size();
  clickLine(d, 0);
  EXPECT_EQ(host.opened.size(), opened);
  EXPECT_EQ(std::count(d.items.begin(), d.items.end(), r), 0);

  d.hide();
  EXPECT_GE(host.selectionsClosed, 1);
}

TEST_F(SelectDialog, DeletingTheLastRiserClosesTheSelection) {
  Riser* r = riser(100, 5, 100);
  truss(300, 150, 100);
  edit().select(r);
  TdeviceSelect select(host);
  host.onObjectsChanged = [&] { select.objectsChanged(); };
  select.setMode('r');
  select.activated = 0;
  select.show();
  ASSERT_TRUE(select.isVisible());
  EXPECT_EQ(select.activated, 1);

  TriserProperties d(host);
  edit().select(r);
  d.activated = 0;
  d.show();
  click(d, "deleteRiser");
  EXPECT_FALSE(list().contains(r));
  EXPECT_FALSE(select.isVisible());
  EXPECT_TRUE(select.items.empty());
}

// The list opens its selected line when it is opened and when the user moves the focus into
// it; the window merely becoming active again (a property dialog over it closed) must not open
// the line again, or the user could never leave.
TEST_F(SelectDialog, OnlyTheOpeningAndTheUserOpenTheSelectedLine) {
  Riser* r1 = riser(100, 5, 100);
  Riser* r2 = riser(300, 5, 100);
  TdeviceSelect d(host);
  d.setMode('a');
  auto focusIn = [&](Qt::FocusReason why) {
    QFocusEvent e(QEvent::FocusIn, why);
    QApplication::sendEvent(lines(d), &e);
  };
  focusIn(Qt::ActiveWindowFocusReason);  // the window shows
  ASSERT_EQ(host.opened, std::vector<ObjectEntry*>{r1});
  for (int i = 0; i < 3; ++i) focusIn(Qt::ActiveWindowFocusReason);  // dialogs over it close
  EXPECT_EQ(host.opened.size(), 1u);
  focusIn(Qt::TabFocusReason);  // the user tabs into the list
  EXPECT_EQ(host.opened.size(), 2u);
  // Another line by the keyboard, opened with Return.
  lines(d)->setCurrentRow(1);
  QTest::keyClick(lines(d), Qt::Key_Return);
  ASSERT_EQ(host.opened.size(), 3u);
  EXPECT_EQ(host.opened.back(), r2);
  // A new opening opens its first line again.
  d.setMode('a');
  focusIn(Qt::ActiveWindowFocusReason);
  EXPECT_EQ(host.opened.back(), r1);
}

TEST_F(SelectDialog, NothingToListClosesAtOnce) {
  TdeviceSelect d(host);
  d.show();
  d.setMode('a');
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(lines(d)->count(), 0);
}

}  // namespace
