/*
 * Drives the list through its C-style functions and reads the outcome straight from the list's
 * items, count and itemSize. The int tests share a fixture that creates an empty list before each
 * test and destroys it afterwards, while the pointer, creation and callback tests build their own.
 * An insert index of -1 means the end, a delete count of -1 means all that follows, and a last
 * index of -1 means up to the end. Otherwise the last index of a search is inclusive. Searches
 * return an index or a negative value, so callers test the sign.
 */
#include "kernel/base/qzlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

int CompareInt(void*, const void* a, const void* b) {
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  // Gives -1, 0 or 1 without subtracting the values, which could overflow for ints far apart.
  return (x > y) - (x < y);
}

class IntList : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, QzList_CreateExZ(&list, sizeof(int), -1, -1, 0, nullptr, nullptr, nullptr)); }
  void TearDown() override { QzList_Destroy(list); }
  // Empties the list first, so a test may call it repeatedly. A failed ASSERT in here leaves just
  // this helper, not the test that called it.
  void Fill(std::vector<int> values) {
    QzList_DeleteList(list, 0, -1, 0);
    ASSERT_EQ(S_OK, QzList_InsertList(list, -1, values.data(), static_cast<int>(values.size())));
  }
  std::vector<int> Values() const {
    return std::vector<int>(static_cast<int*>(list->items), static_cast<int*>(list->items) + list->count);
  }
  tQZLIST* list = nullptr;
};

TEST_F(IntList, CreatesEmptyListThatCallersReadDirectly) {
  EXPECT_TRUE(QzList_IsListFast(list));
  EXPECT_FALSE(QzList_IsListFast(nullptr));
  EXPECT_EQ(0, list->count);
  EXPECT_EQ(static_cast<int>(sizeof(int)), list->itemSize);
}

TEST_F(IntList, InsertAppendsAtMinusOneAndInsertsBeforeIndex) {
  Fill({1, 2, 3});
  int a[] = {10, 11};
  ASSERT_EQ(S_OK, QzList_InsertList(list, 1, a, 2));
  EXPECT_EQ((std::vector<int>{1, 10, 11, 2, 3}), Values());
  int b = 99;
  ASSERT_EQ(S_OK, QzList_InsertList(list, -1, &b, 1));
  ASSERT_EQ(S_OK, QzList_InsertList(list, 0, &b, 1));
  EXPECT_EQ((std::vector<int>{99, 1, 10, 11, 2, 3, 99}), Values());
}

TEST_F(IntList, InsertCopiesFromItsOwnItemsWhileGrowing) {
  Fill({1, 2, 3, 4, 5, 6, 7, 8});
  // The source is the list's own storage. Growing may move that storage and inserting at 0 shifts
  // the old items up by eight, so the insert must not go on reading through a pointer that has
  // become stale.
  ASSERT_EQ(S_OK, QzList_InsertList(list, 0, list->items, list->count));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}), Values());
}

TEST_F(IntList, InsertRejectsIndexOutsideList) {
  Fill({1});
  int v = 5;
  EXPECT_EQ(E_INVALIDARG, QzList_InsertList(list, 2, &v, 1));
  // -1 is the end, but other negative indexes are not read as counted from it.
  EXPECT_EQ(E_INVALIDARG, QzList_InsertList(list, -2, &v, 1));
  EXPECT_EQ(QZ_E_NOLIST, QzList_InsertList(nullptr, 0, &v, 1));
  EXPECT_EQ((std::vector<int>{1}), Values());
}

TEST_F(IntList, DeleteRangesIncludingToTheEnd) {
  struct Case { int index, count; std::vector<int> expected; };
  for (const Case& c : std::vector<Case>{
           {0, 1, {2, 3, 4, 5}}, {1, 2, {1, 4, 5}}, {2, -1, {1, 2}}, {0, -1, {}}, {3, 10, {1, 2, 3}}, {5, -1, {1, 2, 3, 4, 5}}}) {
    // Refilled for each case. With five items, {3, 10} is cut to the two that exist, and {5, -1}
    // starts right at the end: it deletes nothing and still succeeds. Index 6, tried after the
    // loop, is past the end and is refused.
    Fill({1, 2, 3, 4, 5});
    EXPECT_TRUE(SUCCEEDED(QzList_DeleteList(list, c.index, c.count, 1))) << c.index << "," << c.count;
    EXPECT_EQ(c.expected, Values()) << c.index << "," << c.count;
  }
  EXPECT_EQ(E_INVALIDARG, QzList_DeleteList(list, 6, 1, 0));
}

TEST_F(IntList, ForceItemCountZeroesNewItemsAndTruncates) {
  Fill({7, 8});
  ASSERT_EQ(S_OK, QzList_ArrayForceItemCount(list, 5, 0));
  EXPECT_EQ((std::vector<int>{7, 8, 0, 0, 0}), Values());
  ASSERT_TRUE(SUCCEEDED(QzList_ArrayForceItemCount(list, 1, 0)));
  EXPECT_EQ((std::vector<int>{7}), Values());
  // Items deleted then regrown come back zeroed, not with stale contents.
  ASSERT_EQ(S_OK, QzList_ArrayForceItemCount(list, 2, 0));
  EXPECT_EQ((std::vector<int>{7, 0}), Values());
}

TEST_F(IntList, SortedInsertIndexKeepsOrderAndPutsEqualsAfter) {
  Fill({10, 20, 20, 30});
  struct Case { int probe, first, last, expected; };
  for (const Case& c : std::vector<Case>{{5, 0, -1, 0}, {10, 0, -1, 1}, {20, 0, -1, 3}, {25, 0, -1, 3},
                                         {35, 0, -1, 4}, {35, 0, 1, 2}, {5, 2, -1, 2}}) {
    // An equal probe goes behind its equals: 20 in {10, 20, 20, 30} gives 3. The answer stays
    // within the range asked for: 35 in 0..1 gives 2, one past the last, and 5 searched from 2
    // gives 2 although 0 would sort correctly.
    EXPECT_EQ(c.expected, QzList_FindSortedInsertIndexRange(list, &c.probe, c.first, c.last, CompareInt))
        << "probe " << c.probe;
  }
  QzList_DeleteList(list, 0, -1, 0);
  int probe = 1;
  EXPECT_EQ(0, QzList_FindSortedInsertIndexRange(list, &probe, 0, -1, CompareInt));
  EXPECT_LT(QzList_FindSortedInsertIndexRange(nullptr, &probe, 0, -1, CompareInt), 0);
}

TEST_F(IntList, FindsSortedAndUnsortedItems) {
  Fill({10, 20, 20, 30});
  int p20 = 20, p25 = 25, p30 = 30;
  // Of two equal items the sorted search must report the first, index 1.
  EXPECT_EQ(1, QzList_FindSortedItemRange(list, &p20, 0, -1, CompareInt));
  EXPECT_LT(QzList_FindSortedItemRange(list, &p25, 0, -1, CompareInt), 0);
  // 30 is at index 3, just outside the inclusive range 0..2.
  EXPECT_LT(QzList_FindSortedItemRange(list, &p30, 0, 2, CompareInt), 0);
  // The result counts from the start of the list, not from the first index searched.
  EXPECT_EQ(2, QzList_FindItemRange(list, &p20, 2, -1, CompareInt));
  EXPECT_LT(QzList_FindItemRange(list, &p25, 0, -1, CompareInt), 0);
}

TEST_F(IntList, SortIsStableAndMoveRangeLandsAtTarget) {
  Fill({3, 1, 2});
  ASSERT_EQ(S_OK, QzList_Sort(list, nullptr, CompareInt));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Values());
  Fill({0, 1, 2, 3, 4, 5});
  // The arguments are from, to and count, and the target is an index in the finished list: {1, 2}
  // is lifted out, leaving {0, 3, 4, 5}, and goes in at 3.
  ASSERT_EQ(S_OK, QzList_MoveRange(list, 1, 3, 2));
  EXPECT_EQ((std::vector<int>{0, 3, 4, 1, 2, 5}), Values());
  ASSERT_EQ(S_OK, QzList_MoveRange(list, 4, 0, 2));
  EXPECT_EQ((std::vector<int>{2, 5, 0, 3, 4, 1}), Values());
  // Two items from index 5 would end at 7 in a list of six.
  EXPECT_EQ(E_INVALIDARG, QzList_MoveRange(list, 5, 0, 2));
}

TEST(QzListPointers, AllocatedItemsAreZeroedOwnedAndFreedWithTheirPointer) {
  tQZLIST* list = nullptr;
  ASSERT_EQ(S_OK, QzList_CreateExZ(&list, sizeof(void*), 16, 16, QZLIST_F_LOCKED | 2, nullptr, nullptr, nullptr));
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(S_OK, QzList_AllocItem(list, 64, &a));
  // Inserting at 0 moves the first block's pointer to index 1, where the checks below expect it.
  ASSERT_EQ(S_OK, QzList_AllocAndInsertItem(list, 0, 32, &b));
  ASSERT_EQ(2, list->count);
  EXPECT_EQ(b, *QzList_Item<void*>(list, 0));
  EXPECT_EQ(a, *QzList_Item<void*>(list, 1));
  for (int i = 0; i < 64; ++i) EXPECT_EQ(0, static_cast<unsigned char*>(a)[i]);
  EXPECT_EQ(1, QzList_FindSpecificItemRange(list, 0, -1, a));
  EXPECT_LT(QzList_FindSpecificItemRange(list, 0, 0, a), 0);

  static_cast<char*>(a)[0] = 'x';
  void* grown = nullptr;
  // The block may move, so the list's slot is updated and `a` must not be used afterwards. Old
  // bytes are kept, and those beyond the first 64 are zeroed.
  ASSERT_EQ(S_OK, QzList_ReAllocItem(list, 1, 4096, &grown));
  EXPECT_EQ('x', static_cast<char*>(grown)[0]);
  EXPECT_EQ(0, static_cast<char*>(grown)[4095]);
  EXPECT_EQ(grown, *QzList_Item<void*>(list, 1));

  QzList_Lock(list);
  // Deleting has to work while this same thread holds the list's lock.
  ASSERT_EQ(S_OK, QzList_DeleteList(list, 0, 1, 0));
  QzList_Unlock(list);
  EXPECT_EQ(1, list->count);
  QzList_Destroy(list);
}

TEST(QzListCreate, RejectsBadArguments) {
  // Starts as a non-null dummy, so the check below proves that a failed creation writes null.
  tQZLIST* list = reinterpret_cast<tQZLIST*>(1);
  EXPECT_EQ(E_INVALIDARG, QzList_CreateExZ(&list, 0, -1, -1, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, list);
  EXPECT_EQ(E_POINTER, QzList_CreateExZ(nullptr, 4, -1, -1, 0, nullptr, nullptr, nullptr));
  QzList_Destroy(nullptr);
}

TEST(QzListCallbacks, SeeEveryItemEnterAndLeave) {
  // Static because lambdas passed as plain function pointers can't capture locals. Statics keep
  // their values when the test is repeated, hence the reset.
  static int inserted, deleted;
  inserted = deleted = 0;
  tQZLIST* list = nullptr;
  ASSERT_EQ(S_OK, QzList_CreateExZ(
                      &list, sizeof(int), -1, -1, 0, [](tQZLIST*, void*) { ++inserted; },
                      [](tQZLIST*, void*) { ++deleted; }, nullptr));
  int v[] = {1, 2, 3};
  QzList_InsertList(list, -1, v, 3);
  QzList_DeleteList(list, 0, 1, 0);
  QzList_Destroy(list);
  EXPECT_EQ(3, inserted);
  // One leaves through the delete and two through the destroy, so destroying must run the callback
  // too.
  EXPECT_EQ(3, deleted);
}

}  // namespace
