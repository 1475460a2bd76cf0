#include "kernel/dib/qzoverlay.h"
#include "kernel/dib/qzoverlaycompositors.h"

#include <gtest/gtest.h>

TEST(QzOverlay, RegistryOfCompositors) {
  QzOverlay_Clear();
  GUID a = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  GUID b = {2, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(QzOverlay_Register(a, L"First"), S_OK);
  EXPECT_EQ(QzOverlay_Register(b, nullptr), S_OK);
  EXPECT_EQ(QzOverlay_Register(a, L"Again"), S_FALSE);
  EXPECT_EQ(QzOverlay_GetCount(), 2);
  EXPECT_EQ(QzOverlay_FindById(b), 1);
  QzOverlayInfo info{};
  ASSERT_TRUE(QzOverlay_GetInfo(0, &info));
  EXPECT_STREQ(info.name, L"First");
  EXPECT_FALSE(QzOverlay_GetInfo(2, &info));
  EXPECT_FALSE(QzOverlay_GetInfo(-1, &info));
  QzOverlay_Clear();
  EXPECT_EQ(QzOverlay_FindById(a), -1);
}

// The kernel's own compositors register in their table's order, each with its
// own id and blend; a compositor registered without a blend has none.
TEST(QzOverlay, TheKernelsCompositorsRegisterWithTheirBlends) {
  QzOverlay_Clear();
  const GUID plain = {3, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  ASSERT_EQ(QzOverlay_Register(plain, L"Plain"), S_OK);
  ASSERT_EQ(QzOverlayCompositors_Register(), S_OK);
  EXPECT_EQ(QzOverlayCompositors_Register(), S_OK);  // again: every id is known already
  int count = 0;
  const QzOverlayCompositor* table = QzOverlayCompositors_Table(&count);
  ASSERT_GT(count, 0);
  EXPECT_EQ(QzOverlay_GetCount(), count + 1);
  EXPECT_EQ(QzOverlay_GetCompositor(plain), nullptr);
  for (int i = 0; i < count; ++i) {
    QzOverlayInfo info{};
    ASSERT_TRUE(QzOverlay_GetInfo(i + 1, &info));
    EXPECT_TRUE(IsEqualGUID(info.id, table[i].id)) << i;
    EXPECT_STREQ(info.name, table[i].name);
    EXPECT_EQ(QzOverlay_GetCompositor(table[i].id), table[i].blend) << i;
    for (int j = 0; j < i; ++j) EXPECT_FALSE(IsEqualGUID(table[i].id, table[j].id)) << i << " " << j;
    // Blends keep their results inside 0 to 1 over the whole square.
    for (double b = 0.0; b <= 1.0; b += 0.125)
      for (double s = 0.0; s <= 1.0; s += 0.125) {
        const double v = table[i].blend(b, s);
        EXPECT_TRUE(v >= 0.0 && v <= 1.0) << i << " at " << b << ", " << s;
      }
  }
  QzOverlay_Clear();
}
