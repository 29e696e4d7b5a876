#include "dialogs/dialoghost.h"

#include <gtest/gtest.h>

using namespace lmv;

namespace {

TEST(DialogPlacement, BesideThePointerAndOnTheScreen) {
  struct Case {
    QPoint pointer;
    QPoint want;
  } cases[] = {
      {{100, 100}, {110, 110}},  // left half: right of and below the pointer
      {{900, 700}, {590, 490}},  // right half: left of and above it
      {{513, 385}, {203, 175}},  // just past the middle
      {{512, 384}, {522, 394}},  // the middle itself counts as the left half
      {{5, 5}, {15, 15}},       {{520, 390}, {210, 180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer.x());
    DialogPlacement p;
    EXPECT_EQ(placeDialog(p, QSize(300, 200), c.pointer, QSize(1024, 768), false), c.want);
  }
  // Too wide for its side: pushed back onto the screen.
  DialogPlacement p;
  EXPECT_EQ(placeDialog(p, QSize(600, 200), QPoint(500, 100), QSize(1024, 768), false),
            QPoint(414, 110));
  EXPECT_EQ(placeDialog(p, QSize(600, 200), QPoint(550, 100), QSize(1024, 768), false),
            QPoint(10, 110));
}

TEST(DialogPlacement, RememberedPositionWhileTheSelectionShows) {
  DialogPlacement p;
  QSize screen(1024, 768), size(300, 200);
  EXPECT_EQ(placeDialog(p, size, QPoint(100, 100), screen, true), QPoint(110, 110));
  ASSERT_TRUE(p.remembered);
  EXPECT_EQ(placeDialog(p, size, QPoint(900, 700), screen, true), QPoint(110, 110));
  EXPECT_EQ(placeDialog(p, size, QPoint(900, 700), screen, false), QPoint(590, 490));
  // The selection dialog itself always goes to the pointer.
  EXPECT_EQ(placeDialog(p, size, QPoint(900, 700), screen, true, true), QPoint(590, 490));
  EXPECT_EQ(p.position, QPoint(110, 110));
}

}  // namespace
