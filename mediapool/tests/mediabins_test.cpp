/*
 * Exercises the media bin tree three ways: by direct edits, through the view nodes built over it,
 * and through the binary records that store it. The tests share the fixture's project and compare
 * its bins with a one-line text form, where a bin is a name with its contents in braces and a
 * reference is # and the media id. Record tests write into a memory stream, rewind it, read into
 * the bins root and compare again. The last one feeds mutated blocks through that path and checks
 * that whatever is accepted settles into a stable form.
 */
#include <gtest/gtest.h>

#include <objidl.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "framework/memorystream.h"
#include "mediapool/binnode.h"
#include "mediapool/mediabinrecords.h"
#include "mediapool/mediabins.h"
#include "mediapool/mediabinsmedia.h"
#include "mediapool/tests/binsfixture.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"

namespace {

IStream* NewStream() {
  IStream* s = nullptr;
  // TRUE ties the memory block to the stream, so the caller's Release frees both.
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  return s;
}

void Rewind(IStream* s) {
  // Writing leaves the position at the end, so a reader handed the same stream without this would
  // find nothing to read.
  LARGE_INTEGER zero{};
  s->Seek(zero, STREAM_SEEK_SET, nullptr);
}

void Put(IStream* s, const void* data, ULONG bytes) {
  ULONG n = 0;
  s->Write(data, bytes, &n);
}

// One stored record, as a writer of another version may have made it.
void PutRecord(IStream* s, uint32_t headerSize, int32_t kind, const wchar_t* name, uint32_t mediaId, int32_t children) {
  // The stored size is in bytes and counts the terminator: L"Wide" gives (4 + 1) * 2 = 10. A null
  // name stores size 0 and no name bytes, which differs from an empty name, stored as 2 bytes.
  const uint32_t nameBytes = name ? static_cast<uint32_t>((wcslen(name) + 1) * 2) : 0;
  std::vector<uint8_t> header(headerSize, 0);
  const uint32_t fields[7] = {headerSize, nameBytes, 77, mediaId, 0, static_cast<uint32_t>(kind),
                              static_cast<uint32_t>(children)};
  // The header is cut or padded to the size asked for. With 20 only the first five fields are
  // stored, so kind and child count are missing; with 40 all seven are followed by 12 zero bytes.
  std::memcpy(header.data(), fields, std::min<size_t>(sizeof(fields), headerSize));
  Put(s, header.data(), headerSize);
  if (name) Put(s, name, nameBytes);
}

TEST_F(BinsTest, NamesAreUniqueAmongSiblingsWithoutRegardToCase) {
  MediaBinEntry* clips = Bin(Root(), L"Clips");
  MediaBinEntry* again = nullptr;
  EXPECT_EQ(MediaPool_CreateBin(project, Root(), L"clips", &again), QZ_E_BINEXISTS);
  // A refused creation leaves the out pointer null, and the child count below shows that no entry
  // was added.
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(MediaBins_ChildCount(Root()), 1);
  // The same name one level down is another sibling set.
  EXPECT_NE(Bin(clips, L"Clips"), nullptr);
  // The last argument chooses the comparison: FALSE finds "Clips" for "CLIPS", TRUE demands the
  // same case.
  EXPECT_EQ(MediaPool_FindBinByName(project, Root(), L"CLIPS", FALSE), clips);
  EXPECT_EQ(MediaPool_FindBinByName(project, Root(), L"CLIPS", TRUE), nullptr);
  EXPECT_EQ(MediaPool_FindBinById(project, Root(), clips->id), clips);
}

TEST_F(BinsTest, ThePoolMakesFreeNamesForNewBins) {
  MediaBinNode* top = BinNode_BuildTree(project);
  ASSERT_NE(top, nullptr);
  MediaBinNode* root = BinNode_FindBinsRoot(top);
  ASSERT_NE(root, nullptr);
  MediaBinNode* made[4] = {};
  ASSERT_EQ(BinNode_CreateUniqueBin(project, root, L"Clips", &made[0]), S_OK);
  ASSERT_EQ(BinNode_CreateUniqueBin(project, root, L"Clips", &made[1]), S_OK);
  // A null base name falls back to "New Bin", which is then numbered like any other name. Numbers
  // made here start at (1), unlike those given to duplicates read from records, which start at
  // (2).
  ASSERT_EQ(BinNode_CreateUniqueBin(project, root, nullptr, &made[2]), S_OK);
  ASSERT_EQ(BinNode_CreateUniqueBin(project, root, nullptr, &made[3]), S_OK);
  EXPECT_EQ(TreeText(Root()), "Clips{},Clips (1){},New Bin{},New Bin (1){}");
  EXPECT_STREQ(made[3]->name, L"New Bin (1)");
  BinNode_DestroyTree(project, top);
}

TEST_F(BinsTest, RemovingMediaTakesEveryReferenceInTheTree) {
  MediaBinEntry* a = Bin(Root(), L"A");
  MediaBinEntry* b = Bin(a, L"B");
  Ref(a, 5);
  Ref(a, 6);
  // Media 5 is put into A a second time and into B below, so the removal has to go on past its
  // first match and down into nested bins.
  Ref(a, 5);
  Ref(b, 5);
  EXPECT_EQ(MediaPool_RemoveMedia(project, 5), S_OK);
  EXPECT_EQ(TreeText(Root()), "A{B{},#6}");
  // With no reference left to remove, the answer is S_FALSE, which SUCCEEDED still accepts;
  // callers that care must compare the value.
  EXPECT_EQ(MediaPool_RemoveMedia(project, 5), S_FALSE);
}

TEST_F(BinsTest, ViewTreeShowsAllMediaAndBinsButTheBinsRootShowsNone) {
  MediaBinEntry* a = Bin(Root(), L"A");
  Bin(Root(), L"Empty");
  Ref(a, 3);
  Ref(a, 4);
  Ref(Root(), 9);
  MediaBinNode* top = BinNode_BuildTree(project);
  ASSERT_NE(top, nullptr);
  // The order matters to what follows: child 0 is the all-media node, child 1 the bins root.
  ASSERT_EQ(top->children.size(), 2u);
  bool all = false;
  std::vector<uint32_t> ids;
  BinNode_CollectMediaIds(top->children[0], &all, &ids);
  EXPECT_TRUE(all);
  MediaBinNode* root = top->children[1];
  BinNode_CollectMediaIds(root, &all, &ids);
  // The flag was true from the call before, so this also shows that the call writes it either way.
  EXPECT_FALSE(all);
  EXPECT_TRUE(ids.empty()) << "the bins root shows none even when it holds references";
  BinNode_CollectMediaIds(root->children[0], &all, &ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{3, 4}));
  // The list still holds 3 and 4 from bin A here. It comes back empty, so the function replaces
  // the list's contents instead of adding to them.
  BinNode_CollectMediaIds(root->children[1], &all, &ids);
  EXPECT_TRUE(ids.empty());
  // A search keeps its references out of the bins, and deleting it frees them.
  MediaBinNode* search = BinNode_BuildSearchResults(project, top, {7, 8}, L"wav");
  ASSERT_NE(search, nullptr);
  EXPECT_STREQ(search->name, L"Search Results: wav");
  EXPECT_EQ(TreeText(Root()), "A{#3,#4},Empty{},#9");
  MediaBinNode* saved = BinNode_SaveSearchAsBin(project, search);
  ASSERT_NE(saved, nullptr);
  // Saving makes a real bin with the default name after the root's existing entries, and only now
  // do 7 and 8 appear in the project's bins.
  EXPECT_EQ(TreeText(Root()), "A{#3,#4},Empty{},#9,New Bin{#7,#8}");
  EXPECT_EQ(BinNode_Delete(project, search), S_OK);
  EXPECT_EQ(BinNode_Delete(project, root), S_FALSE) << "the bins root cannot go";
  BinNode_DestroyTree(project, top);
}

TEST_F(BinsTest, MovingABinNestsItAndNeverIntoItself) {
  MediaBinEntry* a = Bin(Root(), L"A");
  Bin(Root(), L"B");
  Bin(a, L"B");
  MediaBinNode* top = BinNode_BuildTree(project);
  MediaBinNode* root = BinNode_FindBinsRoot(top);
  MediaBinNode* nodeA = root->children[0];
  MediaBinNode* nodeB = root->children[1];
  // A's own child is the target, which would cut A off from the root in a loop.
  EXPECT_EQ(BinNode_MoveBin(project, nodeA, nodeA->children[0]), E_INVALIDARG);
  EXPECT_EQ(BinNode_MoveBin(project, nodeB, nodeA), S_OK);
  // A already holds a "B", so the bin moved in becomes "B (1)" to keep sibling names unique.
  EXPECT_EQ(TreeText(Root()), "A{B{},B (1){}}");
  BinNode_DestroyTree(project, top);
}

TEST_F(BinsTest, RecordsReadBackIntoTheSameTree) {
  MediaBinEntry* a = Bin(Root(), L"Interviews");
  Ref(a, 11);
  MediaBinEntry* b = Bin(a, L"Day two");
  Ref(b, 12);
  Ref(Root(), 13);
  IStream* s = NewStream();
  ASSERT_EQ(MediaPool_WriteSubtree(Root(), s), S_OK);
  // Taken before the clear, since this text is all that the restored tree can be compared with.
  const std::string before = TreeText(Root());
  MediaPool_ClearBin(project, Root());
  EXPECT_EQ(TreeText(Root()), "");
  Rewind(s);
  ASSERT_EQ(MediaPool_ReadSubtree(s, project, Root()), S_OK);
  EXPECT_EQ(TreeText(Root()), before);
  s->Release();
}

// Stored records of other writers and damaged ones.
TEST_F(BinsTest, ReadingRecordsCopesWithOtherHeadersAndDamage) {
  struct Case {
    const char* what;
    std::function<void(IStream*)> write;
    HRESULT result;
    const char* tree;
  };
  const Case cases[] = {
      {"larger header skipped", [](IStream* s) { PutRecord(s, 40, 1, L"Wide", 0, 0); PutRecord(s, 28, 1, L"Next", 0, 0); },
       S_OK, "Wide{},Next{}"},
      {"bin without a name", [](IStream* s) { PutRecord(s, 28, 1, nullptr, 0, 0); }, QZ_E_MALFORMED, ""},
      {"name starting with a NUL takes the new-bin name", [](IStream* s) { PutRecord(s, 28, 1, L"\0lips", 0, 0); },
       S_OK, "New Bin{}"},
      {"cut inside the header", [](IStream* s) { const uint32_t size = 28; Put(s, &size, 4); Put(s, &size, 4); },
       QZ_E_NOTPROJECTFILE, ""},
      {"header below 28 bytes", [](IStream* s) { PutRecord(s, 20, 1, L"Short", 0, 0); }, QZ_E_NOTPROJECTFILE, ""},
      {"unknown kind makes nothing", [](IStream* s) { PutRecord(s, 28, 7, nullptr, 0, 0); }, S_OK, ""},
      {"reference", [](IStream* s) { PutRecord(s, 28, 2, nullptr, 42, 0); }, S_OK, "#42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one project, so bins left by the case before would show up in this one's
    // tree text.
    MediaPool_ClearBin(project, Root());
    IStream* s = NewStream();
    c.write(s);
    Rewind(s);
    HRESULT hr = S_OK;
    // Reads at most two records and stops at the first result other than S_OK, so the result
    // checked is that of the last read made.
    for (int i = 0; i < 2 && hr == S_OK; ++i) {
      MediaBinEntry* entry = nullptr;
      int32_t children = 0;
      hr = MediaPool_ReadEntryRecord(s, project, Root(), &entry, &children);
      STATSTG stat{};
      s->Stat(&stat, STATFLAG_NONAME);
      LARGE_INTEGER zero{};
      ULARGE_INTEGER at{};
      s->Seek(zero, STREAM_SEEK_CUR, &at);
      // Stops at the end of the data, because reading on would replace a good result with an
      // error. The lone reference ends at byte 28 of 28 and stops after one read; the wide-header
      // case is at 50 of 88 and goes on to its second record.
      if (at.QuadPart >= stat.cbSize.QuadPart) break;
    }
    EXPECT_EQ(hr, c.result);
    EXPECT_EQ(TreeText(Root()), c.tree);
    s->Release();
  }
}

// Every stored size is held against the bytes the stream still holds: the
// header's own size (its surplus is skipped) and the name's.
TEST_F(BinsTest, StoredSizesBeyondTheStreamAreRefusedBeforeTheyAreUsed) {
  const wchar_t name[] = L"Clips";
  // Six characters with the terminator make 12 bytes. One past the limit is thus a header size of
  // 41, asking for 13 surplus bytes where 12 remain, or a name size of 13.
  const uint32_t nameBytes = sizeof(name);  // what follows the 28-byte header
  struct Case {
    const char* what;
    int field;  // 0 header size, 1 name size
    uint32_t value;
    HRESULT result;
    const char* tree;
  };
  const Case cases[] = {
      {"header size 0", 0, 0, QZ_E_NOTPROJECTFILE, ""},
      {"header size 1", 0, 1, QZ_E_NOTPROJECTFILE, ""},
      {"header surplus of the remaining bytes plus one", 0, 28 + nameBytes + 1, QZ_E_NOTPROJECTFILE, ""},
      {"header size 0xFFFFFFFF", 0, 0xFFFFFFFFu, QZ_E_NOTPROJECTFILE, ""},
      {"name size 0", 1, 0, QZ_E_MALFORMED, ""},
      {"name size 1: an empty name", 1, 1, S_OK, "New Bin{}"},
      {"name size of the remaining bytes plus one", 1, nameBytes + 1, QZ_E_NOTPROJECTFILE, ""},
      {"name size 0xFFFFFFFF", 1, 0xFFFFFFFFu, QZ_E_NOTPROJECTFILE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MediaPool_ClearBin(project, Root());
    IStream* s = NewStream();
    // Just one size is altered per case and the other stays correct, so a refusal can be put down
    // to that field.
    const uint32_t fields[7] = {c.field == 0 ? c.value : 28u, c.field == 1 ? c.value : nameBytes, 1, 0, 0, 1, 0};
    Put(s, fields, sizeof(fields));
    Put(s, name, nameBytes);
    Rewind(s);
    MediaBinEntry* entry = nullptr;
    int32_t children = 0;
    EXPECT_EQ(MediaPool_ReadEntryRecord(s, project, Root(), &entry, &children), c.result);
    EXPECT_EQ(TreeText(Root()), c.tree);
    s->Release();
  }
}

TEST_F(BinsTest, ADuplicateNameReadGetsTheNextFreeNumberAndADetailLine) {
  QzErrorHandler_DetailsInit();
  IStream* s = NewStream();
  PutRecord(s, 28, 1, L"Clips", 0, 0);
  PutRecord(s, 28, 1, L"clips", 0, 0);
  Rewind(s);
  for (int i = 0; i < 2; ++i) {
    MediaBinEntry* entry = nullptr;
    int32_t children = 0;
    ASSERT_EQ(MediaPool_ReadEntryRecord(s, project, Root(), &entry, &children), S_OK);
  }
  // The second name keeps its own lower case although it clashed without regard to case.
  EXPECT_EQ(TreeText(Root()), "Clips{},clips (2){}");
  // Two records were read but only the renamed bin leaves a detail line.
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 1);
  s->Release();
}

TEST_F(BinsTest, ReplacingMediaMovesItsReferencesAndKeepsOnePerBin) {
  MediaBinEntry* a = Bin(Root(), L"A");
  Ref(a, 1);
  Ref(a, 2);
  Ref(Root(), 1);
  // The result counts the references changed, one in A and one in the root. Each keeps its
  // position, so #3 still stands before #2.
  EXPECT_EQ(MediaPool_ReplaceMediaId(project, Root(), 1, 3), 2);
  EXPECT_EQ(TreeText(Root()), "A{#3,#2},#3");
}

std::vector<uint8_t> StreamBytes(IStream* s) {
  STATSTG stat{};
  // STATFLAG_NONAME spares the allocation of a name that the caller would have to free.
  s->Stat(&stat, STATFLAG_NONAME);
  std::vector<uint8_t> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  Rewind(s);
  ULONG got = 0;
  if (!bytes.empty()) s->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  return bytes;
}

IStream* StreamOf(const std::vector<uint8_t>& bytes) {
  IStream* s = NewStream();
  if (!bytes.empty()) Put(s, bytes.data(), static_cast<ULONG>(bytes.size()));
  Rewind(s);
  return s;
}

// Every bin of the subtree has a name.
bool EveryBinNamed(const MediaBinEntry* bin) {
  for (int i = 0; i < MediaBins_ChildCount(bin); ++i) {
    const MediaBinEntry* e = MediaBins_ChildAt(bin, i);
    // References are passed over, as they need no name. The bin handed in is not checked itself,
    // only what lies below it, so the root may be passed.
    if (e->kind == kMediaBinKindBin && (!e->name || !e->name[0] || !EveryBinNamed(e))) return false;
  }
  return true;
}

// Seeded mutations of a real block of records: refused with an error, or read
// into a tree whose bins all have names, which writes, reads and writes again
// to the same bytes.
TEST_F(BinsTest, MutatedRecordBlocksAreRefusedOrReadToAStableForm) {
  MediaBinEntry* a = Bin(Root(), L"Interviews");
  Ref(a, 11);
  MediaBinEntry* b = Bin(a, L"Day two");
  Ref(b, 12);
  Bin(b, L"Selects");
  Ref(Root(), 13);
  IStream* s = NewStream();
  ASSERT_EQ(MediaPool_WriteSubtree(Root(), s), S_OK);
  const std::vector<uint8_t> real = StreamBytes(s);
  s->Release();
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 20000;
#else
  const unsigned seeds = 600;
#endif
  // The seed alone picks the mutation of the block, so the number in a failure message is enough
  // to repeat it.
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    const std::vector<uint8_t> bytes = test_mutation::Mutate(real, seed);
    IStream* in = StreamOf(bytes);
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost =
        test_mutation::MeasureRead([&] { hr = MediaPool_ReadSubtree(in, project, Root()); });
    in->Release();
    // The cost is judged against the input's size and also for refused blocks, so a damaged count
    // or size may not cause outsized work before the error.
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size())) << "seed " << seed;
    if (SUCCEEDED(hr)) {
      EXPECT_TRUE(EveryBinNamed(Root())) << "seed " << seed;
      IStream* out = NewStream();
      ASSERT_EQ(MediaPool_WriteSubtree(Root(), out), S_OK) << "seed " << seed;
      // The mutated bytes are no use for comparison, since reading may rename bins or skip
      // records. The first rewrite is the settled form that the second must match.
      const std::vector<uint8_t> first = StreamBytes(out);
      out->Release();
      IStream* back = StreamOf(first);
      // The root still holds the tree from the first read. The match below therefore depends on
      // the read replacing those contents, not adding to them.
      EXPECT_EQ(MediaPool_ReadSubtree(back, project, Root()), S_OK) << "seed " << seed;
      back->Release();
      IStream* again = NewStream();
      ASSERT_EQ(MediaPool_WriteSubtree(Root(), again), S_OK);
      EXPECT_EQ(StreamBytes(again), first) << "seed " << seed;
      again->Release();
    }
    // Runs after refusals too, so that nothing an interrupted read left behind reaches the next
    // seed.
    MediaPool_ClearBin(project, Root());
    // EXPECT failures do not end the test, so without this one fault could be reported again for
    // thousands of seeds.
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
