/*
 * Exercises a list of texts keyed by four-character codes, through its C-style handle functions.
 * One test stores, reads, removes and counts items; the other copies a list, changes the copy and
 * checks that the source keeps its text. Each list a test creates or copies is destroyed at its
 * end.
 */
#include <gtest/gtest.h>

#include "kernel/fileio/qzsummary.h"

TEST(QzSummary, ItemsByCode) {
  HQZSUMMARY summary = nullptr;
  ASSERT_EQ(QzSummary_Create(&summary), S_OK);
  EXPECT_EQ(QzSummary_SetItem(summary, QzSummaryCode("INAM"), L"Title"), S_OK);
  EXPECT_EQ(QzSummary_SetItem(summary, QzSummaryCode("IART"), L"Artist"), S_OK);
  EXPECT_STREQ(QzSummary_GetItem(summary, QzSummaryCode("INAM")), L"Title");
  EXPECT_EQ(QzSummary_GetItem(summary, QzSummaryCode("ICMT")), nullptr);
  EXPECT_EQ(QzSummary_GetCount(summary), 2);
  // Setting an empty text removes the item, so the count falls from 2 to 1.
  QzSummary_SetItem(summary, QzSummaryCode("INAM"), L"");
  EXPECT_EQ(QzSummary_GetCount(summary), 1);
  // The first character is the lowest byte: 'I' is 0x49.
  EXPECT_EQ(QzSummaryCode("INAM"), 0x4D414E49u);
  QzSummary_Destroy(summary);
  EXPECT_EQ(QzSummary_SetItem(nullptr, 1, L"x"), E_POINTER);
}

TEST(QzSummary, CopyIsIndependentAndComparesEqual) {
  HQZSUMMARY source = nullptr;
  ASSERT_EQ(QzSummary_Create(&source), S_OK);
  QzSummary_SetItem(source, QzSummaryCode("INAM"), L"Title");
  HQZSUMMARY copy = nullptr;
  ASSERT_EQ(QzSummary_Copy(source, &copy), S_OK);
  EXPECT_EQ(QzSummary_Compare(source, copy), 0);
  QzSummary_SetItem(copy, QzSummaryCode("INAM"), L"Other");
  EXPECT_STREQ(QzSummary_GetItem(source, QzSummaryCode("INAM")), L"Title");
  EXPECT_EQ(QzSummary_Compare(source, copy), 1);
  // A null text removes the copy's only item.
  QzSummary_SetItem(copy, QzSummaryCode("INAM"), nullptr);
  EXPECT_EQ(QzSummary_Compare(nullptr, copy), 0);  // a null list is empty
  HQZSUMMARY empty = nullptr;
  ASSERT_EQ(QzSummary_Copy(nullptr, &empty), S_OK);
  EXPECT_EQ(QzSummary_GetCount(empty), 0);
  EXPECT_EQ(QzSummary_Copy(source, nullptr), E_POINTER);
  QzSummary_Destroy(empty);
  QzSummary_Destroy(copy);
  QzSummary_Destroy(source);
}
