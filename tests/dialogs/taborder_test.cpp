// Tab follows the screen in every dialog: each grid is walked row by row, left to right, so
// that "80 Tab 60" under Width, Depth, Height gives width 80 and depth 60.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <memory>

#include "dialogfixture.h"
#include "dialogs/deviceselect.h"
#include "dialogs/displayproperties.h"
#include "dialogs/dmxsimulator.h"
#include "dialogs/groupproperties.h"
#include "dialogs/lightproperties.h"
#include "dialogs/patcheditor.h"
#include "dialogs/preferences.h"
#include "dialogs/riserproperties.h"
#include "dialogs/serialcomm.h"
#include "dialogs/theatreproperties.h"
#include "engine/dmxsimulator.h"
#include "platform/sharedblock.h"

using namespace lmv;
using namespace lmv::test;

namespace {

// Labels are left out even when their policy admits tab focus, so a grid's caption cells never
// count as controls.
bool takesTab(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<const QLabel*>(w);
}

// The control a grid cell holds: the widget itself, or the first one inside it.
QWidget* cellControl(QWidget* w) {
  // A compound cell is represented by its first focusable descendant, since findChildren searches
  // recursively.
  if (takesTab(w)) return w;
  for (QWidget* c : w->findChildren<QWidget*>())
    if (takesTab(c)) return c;
  return nullptr;
}

// Where each widget stands in the dialog's focus chain.
std::vector<QWidget*> focusChain(QWidget& dialog) {
  std::vector<QWidget*> chain;
  // The focus chain is circular; the walk stops on returning to the dialog, and the null check
  // ends it if the chain breaks.
  for (QWidget* w = dialog.nextInFocusChain(); w && w != &dialog; w = w->nextInFocusChain())
    chain.push_back(w);
  return chain;
}

// For every grid of the dialog: its cells' controls, row by row, stand in that order in the
// focus chain. Returns the first grid cell out of order, or "".
std::string gridsOutOfOrder(QWidget& dialog) {
  const std::vector<QWidget*> chain = focusChain(dialog);
  auto place = [&](QWidget* w) {
    // A control missing from the chain gets chain.size(), which places it after every chained
    // control.
    return int(std::find(chain.begin(), chain.end(), w) - chain.begin());
  };
  for (QGridLayout* grid : dialog.findChildren<QGridLayout*>()) {
    struct Cell {
      int row, column;
      QWidget* control;
    };
    std::vector<Cell> cells;
    for (int i = 0; i < grid->count(); ++i) {
      QWidget* w = grid->itemAt(i)->widget();
      QWidget* control = w ? cellControl(w) : nullptr;
      // Spacers and cells without a focusable control are skipped, so they never count as out of
      // order.
      if (!control) continue;
      int row, column, rs, cs;
      grid->getItemPosition(i, &row, &column, &rs, &cs);
      cells.push_back({row, column, control});
    }
    // stable_sort keeps layout insertion order for items that share a row and column.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // Only neighbouring pairs are compared: if every pair is in order, the whole row-major
    // sequence is in order.
    for (size_t i = 1; i < cells.size(); ++i)
      if (place(cells[i - 1].control) > place(cells[i].control))
        return cells[i - 1].control->objectName().toStdString() + " before " +
               cells[i].control->objectName().toStdString();
  }
  return "";
}

// The next control Tab reaches from w.
QWidget* tabFrom(QWidget* w, QWidget& dialog) {
  // Follows Tab's rules: it skips controls that are disabled, hidden within the dialog or that
  // pass focus to a proxy, and it skips the dialog itself; after a full lap with no match it
  // returns null.
  for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
    if (takesTab(n) && !n->focusProxy() && n->isEnabled() && n->isVisibleTo(&dialog) &&
        &dialog != n)
      return n;
  return nullptr;
}

using TabOrder = DialogTest;

TEST_F(TabOrder, EveryDialogTabsRowByRow) {
  DmxPlatform platform;
  platform.settings = &host.store;
  // The simulator gets no shared block, so the tester dialog can be built with nothing outside the
  // test.
  platform.openSharedBlock = [] { return std::unique_ptr<SharedBlock>(); };
  DmxSimulator engine(std::move(platform));
  std::vector<std::unique_ptr<QDialog>> dialogs;
  dialogs.emplace_back(new TriserProperties(host));
  dialogs.emplace_back(new TtrussProperties(host));
  dialogs.emplace_back(new TLightProperties(host));
  dialogs.emplace_back(new TgroupProperties(host));
  dialogs.emplace_back(new TtheatreProperties(host));
  dialogs.emplace_back(new TdisplayProperties(host));
  dialogs.emplace_back(new Tpreferences(host));
  dialogs.emplace_back(new TpatchEditor(host));
  dialogs.emplace_back(new TdeviceSelect(host));
  dialogs.emplace_back(new TdmxSimulator(host, engine));
  dialogs.emplace_back(new TserialComm(host, nullptr, {}, {"/dev/null"}));
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d->objectName().toStdString());
    EXPECT_EQ(gridsOutOfOrder(*d), "");
  }
}

TEST_F(TabOrder, WidthTabDepthTabHeight) {
  struct Case {
    QDialog* dialog;
    const char* first;
    const char* second;
    const char* third;
  };
  TriserProperties riser(host);
  TtrussProperties truss(host);
  TLightProperties light(host);
  TtheatreProperties theatre(host);
  // Depth is the z box and height the y box, so each case expects X, then Z, then Y.
  for (const Case& c :
       {Case{&riser, "sizeX", "sizeZ", "sizeY"}, Case{&truss, "posX", "posZ", "posY"},
        Case{&light, "posX", "posZ", "posY"}, Case{&light, "sizeX", "sizeZ", "sizeY"},
        Case{&theatre, "theatreSizeX", "theatreSizeZ", "theatreSizeY"}}) {
    SCOPED_TRACE(std::string(c.dialog->objectName().toStdString()) + " " + c.first);
    // Shown first, because tabFrom only accepts controls visible to the dialog.
    c.dialog->show();
    QWidget* from = c.dialog->findChild<QWidget*>(c.first);
    ASSERT_NE(from, nullptr);
    QWidget* second = tabFrom(from, *c.dialog);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName().toStdString(), c.second);
    QWidget* third = tabFrom(second, *c.dialog);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->objectName().toStdString(), c.third);
    c.dialog->hide();
  }
}

}  // namespace
