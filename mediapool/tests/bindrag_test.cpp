// Bins as flat records and dragged by OLE: a subtree flattened parents first
// with its media by path, re-created under another bin with unique names and
// its media found or added; a bin dragged out of the pool and dropped back
// onto another bin moves there, and records dropped from elsewhere (another
// instance's drag) are copied, each drop one undo step.
#include <gtest/gtest.h>

#include <ole2.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/binflatten.h"
#include "mediapool/mediabins.h"
#include "mediapool/tests/poolfixture.h"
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

}  // namespace
