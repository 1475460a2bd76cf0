/*
 * Checks that a toolbar reports its skin elements as present only when slots 0 to 7 all hold an
 * id; slots 8 to 10 are neither needed nor a substitute.
 */
#include "ui/toolbars/toolbar.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolBarSkin, NeedsTheEightRequiredIdsOnly) {
  CQzToolBar bar;
  EXPECT_EQ(0, bar.HasSkinElements());
  for (int i = 0; i < 8; ++i) bar.SetSkinElementId(i, 1131 + i);
  EXPECT_EQ(1, bar.HasSkinElements());
  EXPECT_EQ(-1, bar.SkinElementId(10));
  for (int missing = 0; missing < 8; ++missing) {
    CQzToolBar partial;
    for (int i = 0; i < 8; ++i) partial.SetSkinElementId(i, i == missing ? -1 : 1131 + i);
    for (int i = 8; i < 11; ++i) partial.SetSkinElementId(i, 2000 + i);
    EXPECT_EQ(0, partial.HasSkinElements()) << missing;
  }
}

}  // namespace
