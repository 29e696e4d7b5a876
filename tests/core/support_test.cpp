/*
 * Exercises the intrusive LinkedList and the Color model. The Color tests check how setRgb stores
 * channels relative to intensity, how effectiveRgb combines them with filters looked up through a
 * ColorLookup, and how filter counts and loading change the ValueList that each Color registers
 * its values in.
 */
#include <gtest/gtest.h>

#include "model/color.h"
#include "testutil.h"
#include "values/colorlookup.h"
#include "values/linkedlist.h"
#include "values/value.h"

using namespace lmv;

namespace {

// Items carry their own links, and the list reaches them through the member pointer to hook.
struct Item {
  int id;
  LinkedListEntry<Item> hook;
};
using ItemList = LinkedList<Item, &Item::hook>;

// nth counts from zero, so nth(1) is b, and an index past the end gives nullptr.
TEST(LinkedList, AppendRemoveNth) {
  Item a{1, {}}, b{2, {}}, c{3, {}};
  ItemList list;
  list.append(&a);
  list.append(&b);
  list.append(&c);
  EXPECT_EQ(list.nth(1), &b);
  EXPECT_EQ(list.nth(3), nullptr);
  list.remove(&c);  // removing the last leaves the second as last
  EXPECT_EQ(list.last(), &b);
  EXPECT_EQ(ItemList::next(&b), nullptr);
  // A removed item's hook is left unlinked in both directions.
  EXPECT_EQ(c.hook.next, nullptr);
  EXPECT_EQ(c.hook.prev, nullptr);
  list.remove(&a);  // removing the head moves it on
  EXPECT_EQ(list.first(), &b);
  list.append(&a);
  EXPECT_EQ(list.indexOf(&a), 1);
  EXPECT_EQ(list.size(), 2);
}

class TwoColourTable : public ColorLookup {
 public:
  int colorCount() const override { return 2; }
  void colorRgb(int index, int rgb[3]) const override {
    static const int table[2][3] = {{255, 255, 255}, {128, 0, 255}};
    // Out-of-range indices clamp to the nearer entry, so any filter value picks white or purple.
    index = index < 0 ? 0 : (index > 1 ? 1 : index);
    for (int i = 0; i < 3; ++i) rgb[i] = table[index][i];
  }
};

TEST(Color, SetRgbEffectiveAndFilters) {
  ValueList list;
  Color c(list);
  c.intensity->setValue(128);
  // At intensity 128, the stored channels are scaled so the brightest reaches 255 (64 becomes
  // 127). effectiveRgb then scales back to 128 and 63, losing one step on green.
  c.setRgb(128, 64, 0);
  EXPECT_EQ(c.rgbo[0]->currentValue(), 255);
  EXPECT_EQ(c.rgbo[1]->currentValue(), 127);
  EXPECT_EQ(c.rgbo[2]->currentValue(), 0);
  int out[3];
  c.effectiveRgb(out);
  EXPECT_EQ(out[0], 128);
  EXPECT_EQ(out[1], 63);
  EXPECT_EQ(out[2], 0);

  TwoColourTable table;
  list.colorLookup = &table;
  c.intensity->setValue(255);
  c.setRgb(255, 255, 255);
  c.filters[0]->enableDmx();
  c.filters[0]->setValue(0);  // white: 255 darkens to 254
  c.effectiveRgb(out);
  EXPECT_EQ(out[0], 254);
  // Value 1 picks purple (128, 0, 255), which combines with white 255 to give 127, 0, 254.
  c.filters[0]->setValue(1);
  c.effectiveRgb(out);
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 254);
  c.addFilter();  // filter specs scale by the table's size
  EXPECT_DOUBLE_EQ(c.filters[1]->positionSpec()->ranges[0].scale, 2 / 256.0);
  list.colorLookup = nullptr;

  c.setFilterCount(0);
  EXPECT_TRUE(c.filters.empty());
  // Three filter sections replace the empty filter list and intensity reads as 99. The reader is
  // at ReadEnd once the text is used up.
  test::StringLoad s(
      "Color\n filter\n  Value\n filter\n  Value\n filter\n  Value\n intensity\n  Value\n"
      "   valueBuffer\n    99.0\n");
  c.load(s.load);
  EXPECT_EQ(c.filters.size(), 3u);
  EXPECT_EQ(c.intensity->currentValue(), 99);
  EXPECT_EQ(s.load.state, ReadEnd);
}

// A Color with one filter registers five values, and each further filter adds one. Destroying the
// Color takes all of them out of the list.
TEST(Color, RemovedFiltersLeaveTheValueList) {
  ValueList list;
  {
    Color c(list);
    EXPECT_EQ(list.values.size(), 5);
    c.setFilterCount(3);
    EXPECT_EQ(list.values.size(), 7);
    c.setFilterCount(1);
    EXPECT_EQ(list.values.size(), 5);
  }
  EXPECT_EQ(list.values.size(), 0);
}

}  // namespace
