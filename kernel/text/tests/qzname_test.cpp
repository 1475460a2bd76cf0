/*
 * Tests QzPrepareName on blanks, control characters, cuts and empty results.
 */
#include <gtest/gtest.h>

#include "kernel/text/qzname.h"

TEST(QzPrepareName, TrimsCutsAndRejectsEmpty) {
  wchar_t buffer[8];
  EXPECT_STREQ(QzPrepareName(L"  Drums  ", buffer, 8), L"Drums");
  EXPECT_STREQ(QzPrepareName(L"a\tb\nc", buffer, 8), L"a b c");
  // Capacity 8 leaves seven characters, exactly "Guitars".
  EXPECT_STREQ(QzPrepareName(L"Guitars and more", buffer, 8), L"Guitars");
  EXPECT_EQ(QzPrepareName(L"   ", buffer, 8), nullptr);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(QzPrepareName(nullptr, buffer, 8), nullptr);
  EXPECT_EQ(QzPrepareName(L"x", buffer, 0), nullptr);
}
