#include "kernel/dib/qzoverlay.h"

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
