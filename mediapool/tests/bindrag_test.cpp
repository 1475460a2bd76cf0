// Bins as flat records and dragged by OLE: a subtree flattened parents first
// with its media by path, re-created under another bin with unique names and
// its media found or added; a bin dragged out of the pool and dropped back
// onto another bin moves there, and records dropped from elsewhere (another
// instance's drag) are copied, each drop one undo step.
#include <gtest/gtest.h>

#include <ole2.h>
#include <shlwapi.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/binflatten.h"
#include "mediapool/mediabins.h"
#include "mediapool/tests/poolfixture.h"
#include "model/tests/mutation.h"
#include "model/tests/readlimits.h"
#include "persistence/undocommands.h"

namespace {

class BinDragTest : public PoolTest {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);  // as the program's start does: the bin tree registers its drop target
    PoolTest::SetUp();
    a = Import(Wav(L"a.wav"));
    b = Import(Png(L"b.png"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Day 1 { a.wav, Close-ups { b.png }, a media no list knows }, Day 2 {}
    MediaBinEntry* day1 = Bin(Root(), L"Day 1");
    Ref(day1, static_cast<uint32_t>(a->id));
    Ref(Bin(day1, L"Close-ups"), static_cast<uint32_t>(b->id));
    Ref(day1, 99999);
    Bin(Root(), L"Day 2");
    MediaPool_RebuildBinTree(pool);
    Pump();
    ASSERT_NE(pool->treeDropTarget, nullptr);
  }
  void TearDown() override {
    PoolTest::TearDown();
    OleUninitialize();
  }
  int UndoSteps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  MediaBinNode* NodeNamed(const wchar_t* name) {
    HTREEITEM item = TreeItemNamed(name);
    if (!item) return nullptr;
    TVITEMW tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    TreeView_GetItem(pool->tree, &tv);
    return reinterpret_cast<MediaBinNode*>(tv.lParam);
  }
  // The bin's children as text: bins by name with their own in braces, references by media name.
  std::wstring Shape(const MediaBinEntry* bin) {
    std::wstring out;
    for (int i = 0; bin && bin->children && i < bin->children->count; ++i) {
      const MediaBinEntry* e = *QzList_Item<MediaBinEntry*>(bin->children, i);
      if (!out.empty()) out += L" ";
      if (e->kind == kMediaBinKindBin) {
        out += std::wstring(e->name ? e->name : L"") + L"{" + Shape(e) + L"}";
      } else {
        QZMEDIA* m = nullptr;
        project->mediaList.FindById(static_cast<int32_t>(e->mediaId), &m);
        wchar_t name[MAX_PATH] = L"?";
        if (m) m->GetDisplayName(name, MAX_PATH);
        out += name;
      }
    }
    return out;
  }
  // The screen point of the tree item's label centre; the cursor is put there.
  POINT PointAt(const wchar_t* name) {
    RECT r{};
    TreeView_GetItemRect(pool->tree, TreeItemNamed(name), &r, TRUE);
    POINT p = Centre(r);
    ClientToScreen(pool->tree, &p);
    SetCursorPos(p.x, p.y);
    return p;
  }
  static HGLOBAL Block(const std::vector<MediaBinRecord>& records) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, records.size() * sizeof(MediaBinRecord));
    memcpy(GlobalLock(block), records.data(), records.size() * sizeof(MediaBinRecord));
    GlobalUnlock(block);
    return block;
  }
  static MediaBinRecord Record(int32_t kind, const std::wstring& text, int32_t children = 0) {
    MediaBinRecord r{};
    r.tag = kMediaBinRecordTag;
    r.kind = kind;
    wcsncpy_s(r.text, text.c_str(), _TRUNCATE);
    r.childCount = children;
    return r;
  }
  // The pool's client point over the tree item's label.
  POINT PoolPointOf(const wchar_t* name) {
    RECT r{};
    TreeView_GetItemRect(pool->tree, FindAnywhere(name), &r, TRUE);
    POINT p = Centre(r);
    MapWindowPoints(pool->tree, pool->window, &p, 1);
    return p;
  }
  // The named item anywhere in the tree, shown.
  HTREEITEM FindAnywhere(const wchar_t* name) {
    HTREEITEM item = TreeItemNamed(name);
    if (item) TreeView_EnsureVisible(pool->tree, item);
    return item;
  }
  static void HoldCtrl(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  // The tree's drag of the item starts (as the tree reports a press and move on it).
  void Press(const wchar_t* name, bool ctrl) {
    HTREEITEM item = FindAnywhere(name);
    ASSERT_NE(item, nullptr) << "no tree item";
    TVITEMW tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    TreeView_GetItem(pool->tree, &tv);
    NMTREEVIEWW begin{};
    begin.hdr = {pool->tree, static_cast<UINT_PTR>(kMediaPoolTreeId), TVN_BEGINDRAGW};
    begin.itemNew.hItem = item;
    begin.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
    begin.itemNew.lParam = tv.lParam;
    HoldCtrl(ctrl);
    SendMessageW(pool->window, WM_NOTIFY, kMediaPoolTreeId, reinterpret_cast<LPARAM>(&begin));
  }
  // Moved over the named item and let go there; Ctrl is let go afterwards.
  void LetGo(const wchar_t* name) {
    const POINT p = PoolPointOf(name);
    SendMessageW(pool->window, WM_MOUSEMOVE, MK_LBUTTON, At(p));
    SendMessageW(pool->window, WM_LBUTTONUP, 0, At(p));
    HoldCtrl(false);
    Pump();
  }
  QZMEDIA* a = nullptr;
  QZMEDIA* b = nullptr;
};

TEST_F(BinDragTest, ASubtreeFlattensParentsFirstAndComesBackUnderAnotherBin) {
  HGLOBAL block = BinNode_Flatten(NodeNamed(L"Day 1"));
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(GlobalSize(block), 5 * sizeof(MediaBinRecord));
  const auto* r = static_cast<const MediaBinRecord*>(GlobalLock(block));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i].tag, kMediaBinRecordTag);
  EXPECT_EQ(r[0].kind, kBinRecordBin);
  EXPECT_STREQ(r[0].text, L"Day 1");
  EXPECT_EQ(r[0].childCount, 3);
  EXPECT_EQ(r[1].kind, kBinRecordMedia);
  EXPECT_STREQ(r[1].text, a->path);
  EXPECT_EQ(r[2].kind, kBinRecordBin);
  EXPECT_STREQ(r[2].text, L"Close-ups");
  EXPECT_EQ(r[2].childCount, 1);
  EXPECT_EQ(r[3].kind, kBinRecordMedia);
  EXPECT_STREQ(r[3].text, b->path);
  EXPECT_EQ(r[4].kind, kBinRecordMissing);  // its media is in no list
  EXPECT_STREQ(r[4].text, L"");
  // Back under the bins root: a unique name, the same media, the unknown one left out.
  const int mediaCount = project->mediaList.GetCount();
  MediaBinNode* created = nullptr;
  ASSERT_EQ(BinNode_Unflatten(project, BinNode_FindBinsRoot(pool->nodes), r, 5, &created), S_OK);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(Shape(created->data), L"a.wav Close-ups{b.png}");
  EXPECT_STREQ(created->data->name, L"Day 1 (1)");
  EXPECT_EQ(project->mediaList.GetCount(), mediaCount);
  // Records of another kind of block are refused.
  MediaBinRecord wrong = r[0];
  wrong.tag = 0x00020001;
  EXPECT_EQ(BinNode_Unflatten(project, NodeNamed(L"Day 2"), &wrong, 1, &created), E_INVALIDARG);
  GlobalUnlock(block);
  GlobalFree(block);
  EXPECT_EQ(BinNode_Flatten(NodeNamed(L"All Media")), nullptr);
}

// Records that do not hold a whole subtree, or nest deeper than a tree is,
// make nothing: the stack of a reader that followed a nesting of 100,000
// bins ran out. A drop comes from any program that offers the format.
TEST_F(BinDragTest, RecordsOfNoWholeSubtreeOrNestedTooDeepMakeNothing) {
  // A chain of bins, each the one child of the one before.
  auto chain = [](size_t bins) {
    std::vector<MediaBinRecord> records(bins, Record(kBinRecordBin, L"Nested", 1));
    records.back().childCount = 0;
    return records;
  };
  struct Case {
    const char* what;
    std::vector<MediaBinRecord> records;
    HRESULT result;
  };
  const Case cases[] = {
      {"bins nested as deep as a tree may be", chain(kMediaBinMaxDepth + 1), S_OK},
      {"one bin deeper", chain(kMediaBinMaxDepth + 2), QZ_E_MALFORMED},
      {"100,000 nested bins", chain(100000), QZ_E_MALFORMED},
      {"a bin awaiting more children than follow",
       {Record(kBinRecordBin, L"Short", 5), Record(kBinRecordMedia, L""), Record(kBinRecordBin, L"Inner", 0)},
       QZ_E_MALFORMED},
      {"a child count of 2147483647", {Record(kBinRecordBin, L"Huge", 0x7FFFFFFF)}, QZ_E_MALFORMED},
      {"a bin's child awaiting past the end",
       {Record(kBinRecordBin, L"Outer", 1), Record(kBinRecordBin, L"Inner", 1)}, QZ_E_MALFORMED},
      {"a negative child count is none", {Record(kBinRecordBin, L"Negative", -3)}, S_OK},
      // Made under the new-bin name: before, the name rules refused it and the drop failed.
      {"a name of blanks and control characters alone", {Record(kBinRecordBin, L" \t\x01 ", 0)}, S_OK},
  };
  MediaBinNode* target = NodeNamed(L"Day 2");
  ASSERT_NE(target, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MediaBinNode* created = nullptr;
    EXPECT_EQ(BinNode_Unflatten(project, target, c.records.data(), c.records.size(), &created), c.result);
    if (FAILED(c.result)) {
      EXPECT_EQ(created, nullptr);
      EXPECT_EQ(Shape(target->data), L"") << "a refused block made bins";
    }
    while (!target->children.empty()) ASSERT_EQ(BinNode_Delete(project, target->children.back()), S_OK);
  }
}

// Seeded mutations of a real flattened subtree dropped on a bin: refused, or
// re-created with every bin named and no more bins than the block holds
// records.
TEST_F(BinDragTest, MutatedRecordBlocksDroppedAreRefusedOrMakeNamedBins) {
  HGLOBAL flat = BinNode_Flatten(NodeNamed(L"Day 1"));
  ASSERT_NE(flat, nullptr);
  const size_t bytes = GlobalSize(flat);
  const auto* first = static_cast<const uint8_t*>(GlobalLock(flat));
  const std::vector<uint8_t> real(first, first + bytes);
  GlobalUnlock(flat);
  GlobalFree(flat);
  MediaBinEntry* day2 = MediaPool_FindBinByName(project, Root(), L"Day 2", TRUE);
  ASSERT_NE(day2, nullptr);
#ifdef TAVRO_LONG_SEED_TABLES
  const unsigned seeds = 5000;
#else
  const unsigned seeds = 300;
#endif
  std::function<bool(const MediaBinEntry*, size_t*)> everyBinNamed = [&](const MediaBinEntry* bin, size_t* bins) {
    for (int i = 0; bin->children && i < bin->children->count; ++i) {
      const MediaBinEntry* e = *QzList_Item<MediaBinEntry*>(bin->children, i);
      if (e->kind != kMediaBinKindBin) continue;
      ++*bins;
      if (!e->name || !e->name[0] || !everyBinNamed(e, bins)) return false;
    }
    return true;
  };
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    // Whole records only: a drop's block is read as so many of them.
    std::vector<uint8_t> mutated = test_mutation::Mutate(real, seed);
    mutated.resize(mutated.size() / sizeof(MediaBinRecord) * sizeof(MediaBinRecord));
    if (mutated.empty()) continue;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, mutated.size());
    ASSERT_NE(block, nullptr);
    memcpy(GlobalLock(block), mutated.data(), mutated.size());
    GlobalUnlock(block);
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost =
        test_mutation::MeasureRead([&] { hr = MediaPool_PlaceBinRecords(pool, NodeNamed(L"Day 2"), block, nullptr); });
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, mutated.size())) << "seed " << seed;
    GlobalFree(block);
    size_t bins = 0;
    EXPECT_TRUE(everyBinNamed(day2, &bins)) << "seed " << seed << ": a bin without a name";
    EXPECT_LE(bins, mutated.size() / sizeof(MediaBinRecord)) << "seed " << seed;
    if (FAILED(hr) && hr != QZ_E_MALFORMED && hr != E_INVALIDARG)
      ADD_FAILURE() << "seed " << seed << ": 0x" << std::hex << hr;
    MediaPool_ClearBin(project, day2);
    MediaPool_RebuildBinTree(pool);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(BinDragTest, ABinDraggedOutOfThePoolAndDroppedOnAnotherBinMovesThere) {
  UndoBuffer_ClearHistory(project);
  const int steps = UndoSteps();
  // The pointer (with no button held, so the drag drops at once) rests on Day 2.
  PointAt(L"Day 2");
  NMTREEVIEWW begin{};
  begin.hdr = {pool->tree, static_cast<UINT_PTR>(kMediaPoolTreeId), TVN_BEGINDRAGW};
  begin.itemNew.hItem = TreeItemNamed(L"Day 1");
  begin.itemNew.mask = TVIF_HANDLE | TVIF_PARAM;
  begin.itemNew.lParam = reinterpret_cast<LPARAM>(NodeNamed(L"Day 1"));
  SendMessageW(pool->window, WM_NOTIFY, kMediaPoolTreeId, reinterpret_cast<LPARAM>(&begin));
  ASSERT_NE(pool->draggedBin, nullptr);
  RECT client{};
  GetClientRect(pool->window, &client);
  SendMessageW(pool->window, WM_MOUSEMOVE, MK_LBUTTON, At(POINT{client.right + 300, client.bottom / 2}));
  Pump();
  EXPECT_EQ(pool->draggedBin, nullptr);
  MediaBinEntry* day2 = MediaPool_FindBinByName(project, Root(), L"Day 2", TRUE);
  ASSERT_NE(day2, nullptr);
  EXPECT_EQ(MediaPool_FindBinByName(project, Root(), L"Day 1", TRUE), nullptr) << "moved, not copied";
  EXPECT_EQ(Shape(day2), L"Day 1{a.wav Close-ups{b.png}}");
  EXPECT_EQ(UndoSteps(), steps + 1);
  ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
  EXPECT_NE(MediaPool_FindBinByName(project, Root(), L"Day 1", TRUE), nullptr);
  EXPECT_EQ(Shape(MediaPool_FindBinByName(project, Root(), L"Day 2", TRUE)), L"");
}

// A bin pressed in the tree and let go over another bin of the same pool,
// with Ctrl held or not: the tree after the drop, then undone.
TEST_F(BinDragTest, ABinLetGoOverAnotherMovesOrWithCtrlCopiesInOneUndoStep) {
  const std::wstring start = Shape(Root());
  // The imports went into the bins root, the current bin.
  ASSERT_EQ(start, L"a.wav b.png Day 1{a.wav Close-ups{b.png} ?} Day 2{}");
  struct Case {
    const wchar_t* dragged;
    const wchar_t* target;
    bool ctrl;
    const wchar_t* after;  // the bins root afterwards; null: nothing changes
  } cases[] = {
      {L"Day 1", L"Day 2", false, L"a.wav b.png Day 2{Day 1{a.wav Close-ups{b.png} ?}}"},
      {L"Day 1", L"Day 2", true, L"a.wav b.png Day 1{a.wav Close-ups{b.png} ?} Day 2{Day 1{a.wav Close-ups{b.png}}}"},
      {L"Close-ups", L"Day 1", false, nullptr},  // onto its own parent
      {L"Close-ups", L"Day 1", true, L"a.wav b.png Day 1{a.wav Close-ups{b.png} ? Close-ups (1){b.png}} Day 2{}"},
      {L"Day 1", L"Close-ups", false, nullptr},  // below itself
      {L"Day 1", L"Day 1", false, nullptr},      // onto itself
      {L"Day 1", L"Day 1", true, L"a.wav b.png Day 1{a.wav Close-ups{b.png} ? Day 1{a.wav Close-ups{b.png}}} Day 2{}"},
      {L"Day 2", L"All Media", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.ctrl ? "Ctrl+" : "") << std::string(c.dragged, c.dragged + wcslen(c.dragged))
                                    << " onto " << std::string(c.target, c.target + wcslen(c.target)));
    MediaPool_RebuildBinTree(pool);
    Pump();
    UndoBuffer_ClearHistory(project);
    Press(c.dragged, c.ctrl);
    LetGo(c.target);
    EXPECT_EQ(pool->draggedBin, nullptr);
    EXPECT_EQ(Shape(Root()), c.after ? c.after : start);
    EXPECT_EQ(UndoSteps(), c.after ? 1 : 0);
    if (c.after) {
      ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
      EXPECT_EQ(Shape(Root()), start) << "undone";
    }
  }
  // Search results let go over a bin become a bin of their media there, in their place.
  MediaBinNode* found = BinNode_BuildSearchResults(project, pool->nodes, {static_cast<uint32_t>(a->id)}, L"wav");
  ASSERT_NE(found, nullptr);
  MediaPool_RebuildBinTree(pool);
  Pump();
  const std::wstring results = found->name;
  Press(results.c_str(), false);
  LetGo(L"Day 2");
  EXPECT_EQ(Shape(MediaPool_FindBinByName(project, Root(), L"Day 2", TRUE)), results + L"{a.wav}");
  for (const MediaBinNode* n : pool->nodes->children) EXPECT_NE(n->kind, kBinNodeSearch) << "the results left the tree";
}

TEST_F(BinDragTest, BinsDroppedFromElsewhereAreCopiedWithTheirMediaAdded) {
  const std::wstring fresh = Wav(L"c new.wav");
  ASSERT_EQ(Media_FindInList(project, fresh.c_str()), nullptr);
  UndoBuffer_ClearHistory(project);
  const int steps = UndoSteps();
  // Another instance's drag: a bin "Day 1" holding a file this project lacks and one it has.
  HGLOBAL block = Block({Record(kBinRecordBin, L"Day 1", 3), Record(kBinRecordMedia, fresh),
                         Record(kBinRecordMedia, a->path), Record(kBinRecordMissing, L"")});
  PointAt(L"Day 2");
  EXPECT_EQ(MediaPool_OleDragBins(block, nullptr), static_cast<DWORD>(DROPEFFECT_COPY));
  Pump();
  EXPECT_NE(Media_FindInList(project, fresh.c_str()), nullptr) << "the new file joined the project";
  EXPECT_EQ(Shape(MediaPool_FindBinByName(project, Root(), L"Day 2", TRUE)), L"Day 1{c new.wav a.wav}");
  EXPECT_NE(MediaPool_FindBinByName(project, Root(), L"Day 1", TRUE), nullptr) << "the first Day 1 stays";
  EXPECT_EQ(UndoSteps(), steps + 1);
  // Over All Media nothing is taken.
  PointAt(L"All Media");
  EXPECT_EQ(MediaPool_OleDragBins(Block({Record(kBinRecordBin, L"X", 0)}), nullptr),
            static_cast<DWORD>(DROPEFFECT_NONE));
}

// Two instances of the program: a second test process shows its pool and
// takes the bins this one drags over its tree, as a user's drag between two
// running programs does. The receiving side runs only when started so.
constexpr wchar_t kReceiverEnv[] = L"TAVRO_BIN_DROP_RECEIVER";
constexpr DWORD kInstanceWaitMs = 30000;

// A named event of the drag between the two, named after the result file (a
// backslash in an object's name would name a namespace).
std::wstring EventName(const wchar_t* what, std::wstring key) {
  for (wchar_t& c : key)
    if (c == L'\\' || c == L':') c = L'_';
  return L"TavroBinDrop" + std::wstring(what) + key;
}

TEST_F(BinDragTest, ReceiverOfAnotherInstancesDrag) {
  wchar_t result[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(kReceiverEnv, result, MAX_PATH)) GTEST_SKIP() << "runs as the second instance only";
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(L"Ready", result).c_str());
  HANDLE done = OpenEventW(SYNCHRONIZE, FALSE, EventName(L"Done", result).c_str());
  ASSERT_NE(ready, nullptr);
  ASSERT_NE(done, nullptr);
  // Away from the first instance's windows, on top; the point of Day 2 goes to the first instance.
  SetWindowPos(pool->window, HWND_TOPMOST, 200, 150, 900, 500, SWP_NOACTIVATE);
  Pump();
  const POINT at = PointAt(L"Day 2");
  const std::wstring pointFile = std::wstring(result) + L".point";
  const std::string text = std::to_string(at.x) + " " + std::to_string(at.y);
  HANDLE f = CreateFileW(pointFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD wrote = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
  CloseHandle(f);
  SetEvent(ready);
  // The drop arrives through this thread's messages.
  for (DWORD waited = 0; waited < kInstanceWaitMs; waited += 10) {
    if (MsgWaitForMultipleObjects(1, &done, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    Pump();
  }
  Pump();
  const std::wstring shape = Shape(MediaPool_FindBinByName(project, Root(), L"Day 2", TRUE));
  f = CreateFileW(result, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  WriteFile(f, shape.data(), static_cast<DWORD>(shape.size() * sizeof(wchar_t)), &wrote, nullptr);
  CloseHandle(f);
  CloseHandle(ready);
  CloseHandle(done);
}

TEST(BinDragInstances, ABinDraggedFromThisInstanceIsCopiedIntoAnother) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring key = std::to_wstring(GetCurrentProcessId());
  const std::wstring result = std::wstring(temp) + L"tavro-bindrop-" + key;
  const std::wstring media = result + L" tone.wav";
  test_media::WriteWav(media, 44100, 1, 4410, 3);
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, EventName(L"Ready", result).c_str());
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, EventName(L"Done", result).c_str());
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=BinDragTest.ReceiverOfAnotherInstancesDrag";
  SetEnvironmentVariableW(kReceiverEnv, result.c_str());
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION child = {};
  const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(kReceiverEnv, nullptr);
  ASSERT_TRUE(started);
  HANDLE waits[2] = {ready, child.hProcess};
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kInstanceWaitMs);
  DWORD effect = DROPEFFECT_NONE;
  if (woke == WAIT_OBJECT_0) {
    char text[64] = {};
    DWORD read = 0;
    HANDLE f = CreateFileW((result + L".point").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ReadFile(f, text, sizeof text - 1, &read, nullptr);
    CloseHandle(f);
    POINT at{};
    sscanf_s(text, "%ld %ld", &at.x, &at.y);
    SetCursorPos(at.x, at.y);
    // This instance's bin "Shots" { tone.wav, Wide {} }, as the tree's drag carries it.
    std::vector<MediaBinRecord> records(3);
    for (MediaBinRecord& r : records) r.tag = kMediaBinRecordTag;
    records[0].kind = kBinRecordBin;
    wcsncpy_s(records[0].text, L"Shots", _TRUNCATE);
    records[0].childCount = 2;
    records[1].kind = kBinRecordMedia;
    wcsncpy_s(records[1].text, media.c_str(), _TRUNCATE);
    records[2].kind = kBinRecordBin;
    wcsncpy_s(records[2].text, L"Wide", _TRUNCATE);
    // On a loaded machine the receiver's window can still be settling when
    // the first drag looks under the cursor: a drag that met no target is
    // made again, a few times (each drag owns its block).
    for (int attempt = 0; attempt < 3 && effect == DROPEFFECT_NONE; ++attempt) {
      if (attempt > 0) {
        Sleep(250);
        SetCursorPos(at.x, at.y);
      }
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, records.size() * sizeof(MediaBinRecord));
      memcpy(GlobalLock(block), records.data(), records.size() * sizeof(MediaBinRecord));
      GlobalUnlock(block);
      effect = MediaPool_OleDragBins(block, nullptr);
    }
  }
  SetEvent(done);
  WaitForSingleObject(child.hProcess, kInstanceWaitMs);
  DWORD exitCode = 1;
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CloseHandle(ready);
  CloseHandle(done);
  std::wstring shape;
  HANDLE f = CreateFileW(result.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    wchar_t text[512] = {};
    DWORD read = 0;
    ReadFile(f, text, sizeof text - sizeof(wchar_t), &read, nullptr);
    CloseHandle(f);
    shape = text;
  }
  DeleteFileW(result.c_str());
  DeleteFileW((result + L".point").c_str());
  DeleteFileW(media.c_str());
  OleUninitialize();
  ASSERT_EQ(woke, WAIT_OBJECT_0) << "the second instance did not start";
  EXPECT_EQ(exitCode, 0u) << "the second instance's checks failed";
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  wchar_t name[MAX_PATH] = {};
  wcsncpy_s(name, PathFindFileNameW(media.c_str()), _TRUNCATE);
  EXPECT_EQ(shape, L"Shots{" + std::wstring(name) + L" Wide{}}") << "the bins and their media arrived in the other project";
}

// What a drop target of any program sees of a bin drag: one format, 0x0200
// in a global block, and nothing else.
class ProbeTarget final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == IID_IDropTarget ? static_cast<IDropTarget*>(this) : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    Probe(data);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  void Probe(IDataObject* data) {
    FORMATETC format{kMediaBinClipFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    queryHGlobalOrStream = data->QueryGetData(&(format.tymed = TYMED_HGLOBAL | TYMED_ISTREAM, format));
    FORMATETC other = format;
    other.cfFormat = CF_HDROP;
    queryOther = data->QueryGetData(&other);
    STGMEDIUM medium{};
    format.tymed = TYMED_ISTREAM;
    getStream = data->GetData(&format, &medium);
    format.tymed = TYMED_HGLOBAL;
    if (SUCCEEDED(data->GetData(&format, &medium))) {
      size = GlobalSize(medium.hGlobal);
      if (const auto* r = static_cast<const MediaBinRecord*>(GlobalLock(medium.hGlobal))) {
        firstName = r->text;
        GlobalUnlock(medium.hGlobal);
      }
      ReleaseStgMedium(&medium);
    }
    IEnumFORMATETC* formats = nullptr;
    if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &formats))) {
      FORMATETC got[5] = {};
      ULONG fetched = 0;
      firstNext = formats->Next(1, got, &fetched);
      firstFormat = got[0].cfFormat;
      secondNext = formats->Next(1, got, &fetched);
      formats->Reset();
      fiveNext = formats->Next(5, got, &fetched);
      fiveFetched = fetched;
      formats->Release();
    }
    enumSet = data->EnumFormatEtc(DATADIR_SET, &formats);
  }
  ULONG refs = 1;
  HRESULT queryHGlobalOrStream = E_FAIL, queryOther = E_FAIL, getStream = E_FAIL, firstNext = E_FAIL,
          secondNext = E_FAIL, fiveNext = E_FAIL, enumSet = E_FAIL;
  CLIPFORMAT firstFormat = 0;
  ULONG fiveFetched = 0;
  SIZE_T size = 0;
  std::wstring firstName;
};

TEST_F(BinDragTest, TheDraggedDataOffersTheRecordsInOneFormatOnly) {
  // A window of another program beside the pool, in the screen's corner.
  const int right = GetSystemMetrics(SM_CXSCREEN), bottom = GetSystemMetrics(SM_CYSCREEN);
  WNDCLASSW plain{};
  plain.lpfnWndProc = DefWindowProcW;
  plain.lpszClassName = L"TavroBinDropProbe";
  RegisterClassW(&plain);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, plain.lpszClassName, L"", WS_POPUP | WS_VISIBLE, right - 80, bottom - 80, 80, 80,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ProbeTarget probe;
  ASSERT_EQ(RegisterDragDrop(window, &probe), S_OK);
  SetCursorPos(right - 40, bottom - 40);
  const DWORD effect = MediaPool_OleDragBins(BinNode_Flatten(NodeNamed(L"Day 1")), NodeNamed(L"Day 1"));
  RevokeDragDrop(window);
  DestroyWindow(window);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(probe.queryHGlobalOrStream, S_OK);
  EXPECT_EQ(probe.queryOther, DV_E_FORMATETC) << "a failure: a success code would offer the format";
  EXPECT_EQ(probe.getStream, DV_E_FORMATETC);
  EXPECT_EQ(probe.size, 5 * sizeof(MediaBinRecord));
  EXPECT_EQ(probe.firstName, L"Day 1");
  EXPECT_EQ(probe.firstNext, S_OK);
  EXPECT_EQ(probe.firstFormat, kMediaBinClipFormat);
  EXPECT_EQ(probe.secondNext, S_FALSE);
  EXPECT_EQ(probe.fiveNext, S_FALSE);
  EXPECT_EQ(probe.fiveFetched, 1u);
  EXPECT_EQ(probe.enumSet, E_NOTIMPL);
  // Copied to another window: this pool's bins are untouched.
  EXPECT_NE(MediaPool_FindBinByName(project, Root(), L"Day 1", TRUE), nullptr);
}

}  // namespace
