/*
 * Checks how media lists count uses, share records and find them by path, id or time range. Two
 * project lists stand beside the program-wide one: a file used by both is a single record, each
 * project counts its own uses, and the program-wide list holds the record with a count of 0 until
 * the last project lets go. A count of -1 means not listed, which differs from listed with no use.
 * Most paths name missing files, so records are kept only through MEDIALIST_KEEPFAILED. The last
 * test measures work with counters instead of time, so its result does not hang on the machine's
 * speed.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "media/medialist.h"

namespace {

// Two project lists beside the program-wide one.
class MediaListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    global = MediaList_GetGlobal();
    ASSERT_EQ(first.CreateTree(&ownerA), S_OK);
    ASSERT_EQ(second.CreateTree(&ownerB), S_OK);
    // The program-wide list exists before the test and may not be empty, so checks compare with
    // this count rather than with 0.
    before = global->GetCount();
  }
  void TearDown() override {
    // The projects go first: their entries refer to records that the program-wide list holds too,
    // and that list is cleared only when no project uses them any more.
    first.DestroyTree();
    second.DestroyTree();
    global->Clear();
    EXPECT_EQ(global->GetCount(), before);
  }
  // Only the addresses matter; they tell the two trees' owners apart, and the values are never
  // read.
  int ownerA = 0, ownerB = 0;
  MediaList first{}, second{};
  MediaList* global = nullptr;
  int before = 0;
};

TEST_F(MediaListTest, ProjectsShareOneRecordThroughTheProgramWideList) {
  QZMEDIA* a = nullptr;
  int added = 0;
  // A missing file: kept offline with the flag, refused without it.
  EXPECT_EQ(first.FindOrCreate(L"C:\\missing\\shared.wav", nullptr, &a, 0, &added, 0), QZ_E_MEDIANOTFOUND);
  // A refused file leaves no trace: a null record, and no entry in either list.
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(first.GetCount(), 0);
  EXPECT_EQ(global->GetCount(), before);
  ASSERT_EQ(first.FindOrCreate(L"C:\\missing\\shared.wav", nullptr, &a, MEDIALIST_KEEPFAILED, &added, 0), S_OK);
  EXPECT_EQ(added, 1);
  EXPECT_TRUE(a->flags & QZMEDIA_F_OFFLINE);
  EXPECT_EQ(a->lastResult, QZ_E_MEDIANOTFOUND);
  QZMEDIA* b = nullptr;
  // The path differs only in case, so the second project must be given the record the first one
  // made.
  ASSERT_EQ(second.FindOrCreate(L"c:\\MISSING\\Shared.WAV", nullptr, &b,
                                MEDIALIST_KEEPFAILED | MEDIALIST_NOREOPEN, &added, 0),
            S_OK);
  EXPECT_EQ(b, a);  // case-insensitive, one record
  // The record's own count sums the projects: one use from each. The program-wide list adds none,
  // hence its 0 below.
  EXPECT_EQ(a->useCount, 2);
  EXPECT_EQ(first.GetRefCount(a), 1);
  EXPECT_EQ(second.GetRefCount(a), 1);
  EXPECT_EQ(global->GetRefCount(a), 0);
  EXPECT_EQ(first.AddUse(a, FALSE), 2);
  int count = -1;
  EXPECT_EQ(first.Release(a, FALSE, &count, FALSE), S_OK);
  EXPECT_EQ(count, 1);
  // The last use of the first project: the record stays for the second.
  EXPECT_EQ(first.Release(a, FALSE, &count, FALSE), S_OK);
  // Leaving the first project turns its count from 1 to -1, not 0, while the record lives on with
  // the second project's single use.
  EXPECT_EQ(first.GetRefCount(a), -1);
  EXPECT_EQ(global->GetRefCount(a), 0);
  EXPECT_EQ(a->useCount, 1);
  // The last use of all: destroyed and gone from the program-wide list.
  EXPECT_EQ(second.ReleaseByPath(L"C:\\missing\\shared.wav", FALSE, &count, FALSE), S_OK);
  // The record is destroyed by now, so the old pointer must not be read again; the checks below go
  // by path.
  QZMEDIA* found = nullptr;
  EXPECT_EQ(global->FindByPath(L"C:\\missing\\shared.wav", &found), QZ_E_MEDIANOTFOUND);
  EXPECT_EQ(second.ReleaseByPath(L"C:\\missing\\shared.wav", FALSE, &count, FALSE), QZ_E_MEDIANOTFOUND);
}

TEST_F(MediaListTest, TheProgramWideListClosesBeforeItForgets) {
  QZMEDIA* a = nullptr;
  int added = 0;
  ASSERT_EQ(global->FindOrCreate(L"C:\\missing\\alone.wav", nullptr, &a, MEDIALIST_KEEPFAILED, &added, 0), S_OK);
  EXPECT_EQ(global->GetRefCount(a), 0);
  // The program-wide list counts uses only when asked directly, as here. Releasing the last one
  // with FALSE goes back to 0 and keeps the entry; with TRUE the entry goes as well.
  EXPECT_EQ(global->AddUse(a, FALSE), 1);
  int count = -1;
  EXPECT_EQ(global->Release(a, FALSE, &count, FALSE), S_OK);  // only closed
  EXPECT_EQ(global->GetRefCount(a), 0);
  EXPECT_EQ(global->AddUse(a, FALSE), 1);
  EXPECT_EQ(global->Release(a, TRUE, &count, FALSE), S_OK);  // removed
  EXPECT_EQ(global->GetRefCount(a), -1);
}

TEST_F(MediaListTest, SubClipsCountTheirSourcesAndAreFoundByRange) {
  QZMEDIA* source = nullptr;
  QZMEDIA* clip = nullptr;
  int added = 0;
  ASSERT_EQ(first.FindOrCreate(L"C:\\missing\\src.avi", nullptr, &source, MEDIALIST_KEEPFAILED, &added, 0), S_OK);
  const wchar_t* path = L"META:\\SubClip\\{C:\\missing\\src.avi} (1)[100][500][1][0:0:0:0:0:0:0]";
  ASSERT_EQ(first.FindOrCreate(path, nullptr, &clip, MEDIALIST_KEEPFAILED, &added, 0), S_OK);
  EXPECT_TRUE(clip->flags & QZMEDIA_F_SUBCLIP);
  // TRUE carries the use on to the sources: clip and source both go from 1 to 2, and the matching
  // release brings both back to 1. Mixing TRUE and FALSE for the same use would leave the source's
  // count wrong.
  EXPECT_EQ(first.AddUse(clip, TRUE), 2);
  EXPECT_EQ(first.GetRefCount(source), 2);
  int count = 0;
  EXPECT_EQ(first.Release(clip, FALSE, &count, TRUE), S_OK);
  EXPECT_EQ(first.GetRefCount(source), 1);

  struct Case {
    int64_t start, length, tolerance;
    int32_t reversed;
    DWORD flags;
    HRESULT result;
  };
  // The clip starts at 100, is 500 long and reversed. 103 and 497 are each off by 3, within the
  // tolerance of 5; a start of 110 is off by 10. With the REVERSED flag alone the zero start and
  // length are not compared, only the direction. SPAN without ANY is not supported.
  const Case cases[] = {{100, 500, 0, 1, MEDIALIST_RANGE_ANY | MEDIALIST_RANGE_SPAN, S_OK},
                        {103, 497, 5, 1, MEDIALIST_RANGE_ANY | MEDIALIST_RANGE_SPAN, S_OK},
                        {110, 500, 5, 1, MEDIALIST_RANGE_ANY | MEDIALIST_RANGE_SPAN, QZ_E_MEDIANOTFOUND},
                        {0, 0, 0, 0, MEDIALIST_RANGE_ANY | MEDIALIST_RANGE_REVERSED, QZ_E_MEDIANOTFOUND},
                        {0, 0, 0, 1, MEDIALIST_RANGE_ANY | MEDIALIST_RANGE_REVERSED, S_OK},
                        {0, 0, 0, 0, MEDIALIST_RANGE_SPAN, E_NOTIMPL}};
  for (const Case& c : cases) {
    QZMEDIA* found = nullptr;
    EXPECT_EQ(first.FindByRange(L"c:\\missing\\SRC.avi", c.start, c.length, c.tolerance, c.reversed, nullptr,
                                &found, c.flags),
              c.result)
        << c.start << " " << c.flags;
    // A failed search must leave the result null.
    EXPECT_EQ(found, c.result == S_OK ? clip : nullptr);
  }
  // The collecting list is a separate tree; destroying it must leave the clip in the project,
  // where it is released below.
  MediaList collected{};
  ASSERT_EQ(collected.CreateTree(nullptr), S_OK);
  EXPECT_EQ(first.CollectSubClipsOf(L"C:\\missing\\src.avi", &collected), S_OK);
  EXPECT_EQ(collected.GetCount(), 1);
  collected.DestroyTree();
  // The clip's last use removes it and, with its sources, the source's last use too.
  EXPECT_EQ(first.Release(clip, FALSE, &count, TRUE), S_OK);
  QZMEDIA* gone = nullptr;
  EXPECT_EQ(first.FindByPath(path, &gone), QZ_E_MEDIANOTFOUND);
  EXPECT_EQ(first.FindByPath(L"C:\\missing\\src.avi", &gone), QZ_E_MEDIANOTFOUND);
}

TEST_F(MediaListTest, AddKeepsOneEntryPerPathAndFindsById) {
  QZMEDIA* a = Media_Create(L"C:\\x\\one.avi");
  QZMEDIA* other = Media_Create(L"c:\\X\\ONE.avi");
  EXPECT_EQ(first.Add(a), S_OK);
  EXPECT_EQ(first.Add(other), S_OK);  // the key is listed: no error, not added
  EXPECT_EQ(first.GetCount(), 1);
  QZMEDIA* found = nullptr;
  EXPECT_EQ(first.FindById(a->id, &found), S_OK);
  EXPECT_EQ(found, a);
  EXPECT_EQ(first.FindById(other->id, &found), QZ_E_MEDIANOTFOUND);
  EXPECT_EQ(first.RemoveByPath(L"C:\\x\\none.avi"), QZ_E_MEDIANOTFOUND);
  EXPECT_EQ(first.Add(nullptr), E_INVALIDARG);
  // The list did not take this record, so the test still owns it. The listed one is left to the
  // list.
  Media_Destroy(other);
  // Without CreateTree there is nothing to search: a lookup reports a general failure rather than
  // "not found", and the count reads as not listed.
  MediaList unmade{};
  EXPECT_EQ(unmade.FindByPath(L"C:\\a", &found), E_FAIL);
  EXPECT_EQ(unmade.GetRefCount(a), -1);
}

// A project open looks a record up by id and counts a use for every take:
// neither may cost work that grows with the number of records, or opening
// large projects goes quadratic. The ids change after listing, as a loaded
// record's do.
TEST_F(MediaListTest, LookupsByIdAndUsesOfListedRecordsDoNoWorkThatGrowsWithTheList) {
  const int sizes[] = {16, 256, 2048};
  const unsigned seeds[] = {3, 17};
  // At least twice the largest list, so a walk per lookup would show clearly: with 2048 records it
  // could visit about four million in all, against the 4096 allowed below.
  constexpr int kLookups = 4096;
  for (int size : sizes) {
    for (unsigned seed : seeds) {
      SCOPED_TRACE(testing::Message() << size << " records, seed " << seed);
      MediaList list{};
      ASSERT_EQ(list.CreateTree(&ownerA), S_OK);
      std::vector<QZMEDIA*> records;
      for (int i = 0; i < size; ++i) {
        wchar_t path[64];
        wsprintfW(path, L"C:\\media\\clip%05d.wav", i);
        QZMEDIA* media = Media_Create(path);
        ASSERT_EQ(list.Add(media), S_OK);
        records.push_back(media);
      }
      // The new ids are all different, and set after Add, so an index filled while listing would
      // answer with stale ids.
      for (int i = 0; i < size; ++i) records[i]->id = 500000 + 7 * i;
      std::mt19937 rng(seed);
      // The counters keep running across tests; only the difference between two readings belongs
      // to this loop.
      const MediaListWork before = MediaList_GetWork();
      for (int k = 0; k < kLookups; ++k) {
        const int i = static_cast<int>(rng() % static_cast<unsigned>(size));
        QZMEDIA* found = nullptr;
        ASSERT_EQ(list.FindById(records[i]->id, &found), S_OK);
        ASSERT_EQ(found, records[i]);
        ASSERT_EQ(list.AddRef(found, 1), S_OK);
      }
      const MediaListWork after = MediaList_GetWork();
      EXPECT_EQ(after.pathComparisons - before.pathComparisons, 0u) << "uses of listed records compare no paths";
      EXPECT_LE(after.recordsVisited - before.recordsVisited, 2u * static_cast<unsigned>(size))
          << "lookups by id walk the list at most once or twice in all";

      // An id changed after the lookups, and a record gone: the answers follow.
      QZMEDIA* found = nullptr;
      const int32_t old = records[1]->id;
      // 42 lies below 500000, so it cannot clash with another record's id.
      records[1]->id = 42;
      EXPECT_EQ(list.FindById(42, &found), S_OK);
      EXPECT_EQ(found, records[1]);
      EXPECT_EQ(list.FindById(old, &found), QZ_E_MEDIANOTFOUND);
      // Read while the record still exists. The random loop added an unknown number of uses, so
      // they are released down to 0 before the entry is removed by path.
      const int32_t goneId = records[2]->id;
      while (list.GetRefCount(records[2]) > 0) ASSERT_EQ(list.Release(records[2]), S_OK);
      ASSERT_EQ(list.RemoveByPath(L"C:\\media\\clip00002.wav"), S_OK);
      EXPECT_EQ(list.FindById(goneId, &found), QZ_E_MEDIANOTFOUND);
      // The variable held other records earlier; a failed lookup must clear it, or a caller could
      // take an old record for the answer.
      EXPECT_EQ(found, nullptr);
      list.DestroyTree();
    }
  }
}

}  // namespace
