// The header layouts' space distributor: a table of spans over the same
// three items, from more than they want to less than the least of one.
#include "timeline/headers/trackheaderspace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
  const char* name;
  int span;
  bool fillAfterDrop;
  std::vector<int> sizes;
};

// Items: (least 10, wants 20, level 0), (5, 9, 1), (8, 30, 2).
TEST(TrackHeaderDistributeSpace, ShortSpansDropTheHighestLevelsAndShareTheRestSmallestGapsFirst) {
  const Case cases[] = {
      {"room for every wanted size", 80, false, {20, 9, 30}},
      {"exactly the wanted sizes", 59, false, {20, 9, 30}},
      // Least 23: the rest 12 is the smallest gap (4) for each of the three.
      {"the least sizes and a share", 35, false, {14, 9, 12}},
      {"one more than the least", 24, false, {11, 5, 8}},
      {"exactly the least sizes", 23, false, {10, 5, 8}},
      {"the highest level goes first", 22, false, {10, 5, 0}},
      {"after a drop nothing is shared out", 20, false, {10, 5, 0}},
      // The rest 5: 2 each (less than the gap 4 round), then one unit in order.
      {"unless asked", 20, true, {13, 7, 0}},
      {"then the next level", 14, false, {10, 0, 0}},
      {"room for nothing", 9, false, {0, 0, 0}},
      {"a negative span counts as none", -5, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RECT r[3] = {};
    LayoutItem items[3];
    LayoutItem_Init(&items[0], 10, 20, 0, &r[0]);
    LayoutItem_Init(&items[1], 5, 9, 1, &r[1]);
    LayoutItem_Init(&items[2], 8, 30, 2, &r[2]);
    TrackHeader_DistributeSpace(FALSE, items, 3, 100, 40, 300, 40 + c.span, c.fillAfterDrop);
    int top = 40;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i].size, c.sizes[static_cast<size_t>(i)]) << i;
      // Laid out one under another, full width unless dropped.
      EXPECT_EQ(r[i].top, top) << i;
      EXPECT_EQ(r[i].bottom, top + c.sizes[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(r[i].right, c.sizes[static_cast<size_t>(i)] ? 300 : 100) << i;
      top = r[i].bottom;
    }
  }
}

TEST(TrackHeaderDistributeSpace, HorizontalItemsStandSideBySideAndTheLastUnitsGoInOrder) {
  RECT r[3] = {};
  LayoutItem items[3];
  for (int i = 0; i < 3; ++i) LayoutItem_Init(&items[i], 10, 20, 0, &r[i]);
  // Least 30, the rest 2 cannot go round: one unit each from the first.
  TrackHeader_DistributeSpace(TRUE, items, 3, 5, 0, 37, 14, FALSE);
  EXPECT_EQ(items[0].size, 11);
  EXPECT_EQ(items[1].size, 11);
  EXPECT_EQ(items[2].size, 10);
  EXPECT_EQ(r[0].left, 5);
  EXPECT_EQ(r[1].left, 16);
  EXPECT_EQ(r[2].left, 27);
  EXPECT_EQ(r[2].right, 37);
  EXPECT_EQ(r[2].bottom, 14);
  LayoutItem_Clear(&items[0]);
  EXPECT_EQ(items[0].rect, nullptr);
  EXPECT_EQ(items[0].preferred, 0);
}

}  // namespace
