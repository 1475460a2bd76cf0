/*
 * Checks that a summary stores texts under four-character codes, from creation to destruction.
 */
#include <gtest/gtest.h>

#include "kernel/qzsummary.h"

TEST(QzSummary, ItemsByCode) {
  HQZSUMMARY summary = nullptr;
  ASSERT_EQ(QzSummary_Create(&summary), S_OK);
  EXPECT_EQ(QzSummary_SetItem(summary, QzSummaryCode("INAM"), L"Title"), S_OK);
  EXPECT_EQ(QzSummary_SetItem(summary, QzSummaryCode("IART"), L"Artist"), S_OK);
  EXPECT_STREQ(QzSummary_GetItem(summary, QzSummaryCode("INAM")), L"Title");
  EXPECT_EQ(QzSummary_GetItem(summary, QzSummaryCode("ICMT")), nullptr);
  EXPECT_EQ(QzSummary_GetCount(summary), 2);
  // An empty text removes the item, so the count falls from 2 to 1.
  QzSummary_SetItem(summary, QzSummaryCode("INAM"), L"");
  EXPECT_EQ(QzSummary_GetCount(summary), 1);
  // The first character is the lowest byte: 'I' is 0x49 and 'M', the last, 0x4D.
  EXPECT_EQ(QzSummaryCode("INAM"), 0x4D414E49u);
  QzSummary_Destroy(summary);
  EXPECT_EQ(QzSummary_SetItem(nullptr, 1, L"x"), E_POINTER);
}
