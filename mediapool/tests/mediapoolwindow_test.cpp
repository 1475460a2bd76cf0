// The Project Media window as a user drives it.
#include <gtest/gtest.h>

#include <algorithm>

#include <shellapi.h>

#include "captions/files/captionformats.h"
#include "framework/appprefs.h"
#include "framework/memorystream.h"
#include "kernel/audio/qzsidefiles.h"
#include "media/mediapersist.h"
#include "media/mediarecord.h"
#include "media/mediasettings.h"
#include "media/tests/wavfile.h"
#include "mediapool/mediabins.h"
#include "framework/shelllauncher.h"
#include "mediapool/mediapoolcommands.h"
#include "mediapool/explorer/sourceproject.h"
#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "mediapool/mediapooldragfiles.h"
#include "media/tests/heldjobs.h"
#include "mediapool/mediapoolitem.h"
#include "mediapool/mediapoolmulticam.h"
#include "mediapool/tests/poolfixture.h"
#include "mediapool/tests/sourceprojectfakes.h"
#include "mediapool/tests/windowshot.h"
#include "mediapool/thumbnailmetrics.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "kernel/ui/tests/layoutcheck.h"
#include "persistence/undocommands.h"
#include "ui/skinlook.h"
#include "kernel/tests/menuletters.h"

namespace {

// The paths an HDROP block carries.
std::vector<std::wstring> DroppedFiles(HGLOBAL block) {
  std::vector<std::wstring> files;
  auto drop = static_cast<HDROP>(block);
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    wchar_t path[MAX_PATH] = {};
    DragQueryFileW(drop, i, path, MAX_PATH);
    files.push_back(path);
  }
  return files;
}

// The bin tree is filled with its drawing off and drawn once it is whole: a
// rebuilt tree paints its items' labels on the screen.
TEST_F(PoolTest, TheRebuiltBinTreeDrawsItsItems) {
  MediaPool_RebuildBinTree(pool);
  ASSERT_GT(TreeView_GetCount(pool->tree), 0u);
  RECT item{};
  ASSERT_TRUE(TreeView_GetItemRect(pool->tree, TreeView_GetRoot(pool->tree), &item, TRUE));
  UpdateWindow(pool->tree);
  HDC dc = GetDC(pool->tree);
  const COLORREF background = GetPixel(dc, item.right + 4, (item.top + item.bottom) / 2);
  int inked = 0;
  for (int y = item.top; y < item.bottom; ++y)
    for (int x = item.left; x < item.right; ++x) inked += GetPixel(dc, x, y) != background;
  ReleaseDC(pool->tree, dc);
  EXPECT_GT(inked, 10) << "the first item's label is not drawn";
}

TEST_F(PoolTest, ImportedMediaShowWithAllColumnsInTheDetailsGrid) {
  QZMEDIA* wav = Import(Wav(L"voice.wav", 48000, 2, 48000));
  QZMEDIA* png = Import(Png(L"still.png", 64, 48));
  ASSERT_NE(wav, nullptr);
  ASSERT_NE(png, nullptr);
  // The grid's columns are built and laid out with its drawing off: it stays hidden behind the thumbnails.
  EXPECT_EQ(GetWindowLongPtrW(pool->grid, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_NE(GetWindowLongPtrW(pool->list, GWL_STYLE) & WS_VISIBLE, 0);
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  EXPECT_TRUE(IsWindowVisible(pool->grid));
  EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(pool->grid)), kMediaColumnCount);
  ASSERT_EQ(Rows(), 2);
  // Sorted by name: still.png, voice.wav.
  EXPECT_EQ(Cell(0, kColName), L"still.png");
  EXPECT_EQ(Cell(1, kColName), L"voice.wav");
  EXPECT_EQ(Cell(1, kColSampleRate), L"48000");
  EXPECT_EQ(Cell(1, kColChannels), L"2");
  EXPECT_EQ(Cell(1, kColBitDepth), L"16");
  EXPECT_EQ(Cell(1, kColLength), L"0:00:01.000");
  EXPECT_EQ(Cell(1, kColAudioRate), L"1536 Kbps");  // 192,000 bytes a second
  EXPECT_EQ(Cell(0, kColFrameSize), L"64x48");
  EXPECT_EQ(Cell(0, kColUseCount), L"0");
  EXPECT_FALSE(Cell(0, kColSize).empty());
  EXPECT_FALSE(Cell(0, kColModified).empty());
  EXPECT_EQ(Cell(0, kColPath), std::wstring(png->path));
}

// The shell's small icon for a file name, as the views are to show it.
int ShellSmallIcon(const wchar_t* name) {
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(name, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                      SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
    return -2;
  return info.iIcon;
}

// The Views menu's List shows each media's file-type icon before its name, in
// a column wide enough for both, and the details grid's name cells show it
// too: the rows' images are the shell's small icons of their names, drawn in
// the list's icon boxes as the shell's image list draws them.
TEST_F(PoolTest, TheListViewAndTheGridsNamesShowFileTypeIcons) {
  ASSERT_NE(Import(Wav(L"voice.wav", 48000, 2, 4800)), nullptr);
  ASSERT_NE(Import(Png(L"still.png", 64, 48)), nullptr);
  SendMessageW(pool->window, WM_COMMAND, MAKEWPARAM(kPoolCmdViewList, 0), 0);
  Pump();
  ASSERT_EQ(GetWindowLongPtrW(pool->list, GWL_STYLE) & LVS_TYPEMASK, LVS_LIST);
  HIMAGELIST small = ListView_GetImageList(pool->list, LVSIL_SMALL);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(ListView_GetImageList(pool->grid, LVSIL_SMALL), small);
  int iconWidth = 0, iconHeight = 0;
  ASSERT_TRUE(ImageList_GetIconSize(small, &iconWidth, &iconHeight));
  ListView_SetItemState(pool->list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  UpdateWindow(pool->list);
  HDC listDc = GetDC(pool->list);
  HDC drawn = CreateCompatibleDC(listDc);
  HBITMAP picture = CreateCompatibleBitmap(listDc, iconWidth, iconHeight);
  HGDIOBJ old = SelectObject(drawn, picture);
  const COLORREF background = ListView_GetBkColor(pool->list);
  for (int row = 0; row < ListView_GetItemCount(pool->list); ++row) {
    wchar_t name[MAX_PATH] = {};
    ListView_GetItemText(pool->list, row, 0, name, MAX_PATH);
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    const int expected = ShellSmallIcon(name);
    ASSERT_GE(expected, 0);
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ASSERT_TRUE(ListView_GetItem(pool->list, &item));
    EXPECT_EQ(item.iImage, expected);
    item.iImage = -3;
    ASSERT_TRUE(ListView_GetItem(pool->grid, &item));
    EXPECT_EQ(item.iImage, expected) << "the grid's name cell";
    // The icon box holds the shell's icon over the list's background.
    RECT box{};
    ASSERT_TRUE(ListView_GetItemRect(pool->list, row, &box, LVIR_ICON));
    HBRUSH fill = CreateSolidBrush(background);
    const RECT whole{0, 0, iconWidth, iconHeight};
    FillRect(drawn, &whole, fill);
    DeleteObject(fill);
    ImageList_Draw(small, expected, drawn, 0, 0, ILD_NORMAL);
    const int left = box.left + (box.right - box.left - iconWidth) / 2;
    const int top = box.top + (box.bottom - box.top - iconHeight) / 2;
    int differing = 0, inked = 0;
    for (int y = 0; y < iconHeight; ++y)
      for (int x = 0; x < iconWidth; ++x) {
        const COLORREF want = GetPixel(drawn, x, y), seen = GetPixel(listDc, left + x, top + y);
        differing += want != seen;
        inked += seen != background;
      }
    EXPECT_GT(inked, iconWidth) << "no icon is drawn before the name";
    EXPECT_EQ(differing, 0) << "the icon box is not the shell's icon (box " << box.left << "," << box.top << " "
                            << box.right << "," << box.bottom << ")";
    // The column takes the name beside its icon.
    RECT label{};
    ASSERT_TRUE(ListView_GetItemRect(pool->list, row, &label, LVIR_LABEL));
    EXPECT_GE(label.right - label.left, ListView_GetStringWidth(pool->list, name)) << "the name is cut";
  }
  SelectObject(drawn, old);
  DeleteObject(picture);
  DeleteDC(drawn);
  ReleaseDC(pool->list, listDc);
  SaveWindowShot(pool->window, L"pool-list-icons");
}

// The status window under the list shows the clicked media's streams: a
// loop's line names its kind, beats, tempo and root note before the
// attributes, a plain file's line its attributes, its length and format. Its
// text (what a screen reader reads) is the lines it shows.
TEST_F(PoolTest, TheStatusLinesOfAClickedLoopNameItsBeatsAndTempo) {
  g_mediaSettings.loopOctaveBase = 0;
  const std::wstring loop = folder_.Path() + L"\\drums.wav";
  ASSERT_TRUE(test_wav::WriteBytes(
      loop, test_wav::WithChunk(test_wav::PcmBytes(44100, 2, 88200, 3), "acid",
                                test_wav::LoopChunk(0x2, 62, 8, 120.0f))));  // root note valid, eight beats
  ASSERT_NE(Import(loop), nullptr);
  ASSERT_NE(Import(Wav(L"voice.wav", 48000, 1, 48000)), nullptr);
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(Rows(), 2);
  const struct {
    const wchar_t* name;
    const wchar_t* status;
  } cases[] = {
      {L"drums.wav",
       L"Audio: Loop, 8 beats at 240.0 BPM, Root note: D0, 44100 Hz, 16 Bit, Stereo, 0:00:02.000, PCM"},
      {L"voice.wav", L"Audio: 48000 Hz, 16 Bit, Mono, 0:00:01.000, PCM"},
  };
  for (const auto& c : cases) {
    int index = -1;
    for (int i = 0; i < ListView_GetItemCount(pool->grid) && index < 0; ++i) {
      wchar_t text[64] = {};
      ListView_GetItemText(pool->grid, i, 0, text, 64);
      if (c.name == std::wstring(text)) index = i;
    }
    ASSERT_GE(index, 0) << testing::PrintToString(std::wstring(c.name));
    RECT label{};
    ASSERT_TRUE(ListView_GetItemRect(pool->grid, index, &label, LVIR_LABEL));
    SetFocus(pool->grid);
    Click(pool->grid, Centre(label));
    Pump();
    wchar_t shown[512] = {};
    GetWindowTextW(pool->status, shown, 512);
    EXPECT_EQ(std::wstring(shown), c.status) << testing::PrintToString(std::wstring(c.name));
    EXPECT_EQ(GetWindowTextLengthW(pool->status), static_cast<int>(wcslen(c.status)));
    SaveWindowShot(pool->window, (std::wstring(L"status-") + c.name).c_str());
    Sleep(GetDoubleClickTime() + 50);  // the next click is a click of its own
  }
}

// The splitter dragged with the mouse sets the bin tree's width; the width
// is the user's preference when the pool closes, and the next pool opens
// with it.
TEST_F(PoolTest, TheSplitterDraggedIsThePreferenceTheNextPoolOpensWith) {
  const int32_t saved = g_appPrefs.mediaPoolSplitter;
  const int from = pool->splitter;
  const LPARAM down = MAKELPARAM(from + 2, 200), moved = MAKELPARAM(from + 62, 200);
  SendMessageW(pool->window, WM_LBUTTONDOWN, MK_LBUTTON, down);
  SendMessageW(pool->window, WM_MOUSEMOVE, MK_LBUTTON, moved);
  SendMessageW(pool->window, WM_LBUTTONUP, 0, moved);
  EXPECT_EQ(pool->splitter, from + 60);
  DestroyWindow(pool->window);  // the pool goes with its window
  pool = nullptr;
  EXPECT_EQ(g_appPrefs.mediaPoolSplitter, from + 60);
  pool = MediaPool_Create(nullptr, project, nullptr);
  ASSERT_NE(pool, nullptr);
  SetWindowPos(pool->window, nullptr, 0, 0, 900, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(pool->splitter, from + 60);
  g_appPrefs.mediaPoolSplitter = saved;
}

// A change of the media repaints the grid's rows, not its header: painting
// the header's 31 columns costs more than the rows, and a refresh that
// dragged the header along was what held the grid's repaint back.
TEST_F(PoolTest, ARefreshOfTheGridsRowsLeavesItsHeaderUnpainted) {
  ASSERT_NE(Import(Wav(L"voice.wav")), nullptr);
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  HWND header = ListView_GetHeader(pool->grid);
  UpdateWindow(pool->grid);
  ASSERT_FALSE(GetUpdateRect(header, nullptr, FALSE));
  ASSERT_NE(Import(Png(L"still.png")), nullptr);  // the refresh sets the count and invalidates the view
  MediaPool_Sort(pool);
  RECT rows{};
  EXPECT_TRUE(GetUpdateRect(pool->grid, &rows, FALSE));
  EXPECT_FALSE(GetUpdateRect(header, nullptr, FALSE));
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(Cell(0, kColName), L"still.png");
}

TEST_F(PoolTest, ClickingAColumnHeaderSortsByItAndAgainTurnsTheOrder) {
  Import(Wav(L"b long.wav", 8000, 1, 24000));
  Import(Wav(L"a short.wav", 8000, 1, 8000));
  Import(Wav(L"c middle.wav", 8000, 1, 16000));
  Import(Png(L"d still.png"));
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ASSERT_EQ(Rows(), 4);
  auto names = [&] {
    std::wstring all;
    for (int r = 0; r < Rows(); ++r) all += Cell(r, kColName).substr(0, 1);
    return all;
  };
  EXPECT_EQ(names(), L"abcd");
  ClickHeader(kColLength);
  EXPECT_EQ(pool->sortColumn, kColLength);
  const std::wstring up = names();
  ClickHeader(kColLength);
  const std::wstring down = names();
  EXPECT_EQ(std::wstring(up.rbegin(), up.rend()), down);
  EXPECT_TRUE(up == L"dacb" || up == L"bcad") << "by length: " << up;
  // Media without audio stay on one side when sorting by sample rate.
  ClickHeader(kColSampleRate);
  const std::wstring rate = names();
  EXPECT_TRUE(rate.front() == L'd' || rate.back() == L'd') << rate;
}

TEST_F(PoolTest, EditingACommentCellIsOneUndoStep) {
  QZMEDIA* media = Import(Wav(L"take.wav"));
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  UndoBuffer_ClearHistory(project);
  ASSERT_EQ(Rows(), 1);
  RECT cell{};
  ASSERT_TRUE(ListView_GetSubItemRect(pool->grid, 0, kColComment, LVIR_LABEL, &cell));
  // The comment column lies to the right: scroll it into view first.
  ListView_Scroll(pool->grid, cell.left - 40, 0);
  ASSERT_TRUE(ListView_GetSubItemRect(pool->grid, 0, kColComment, LVIR_LABEL, &cell));
  DoubleClick(pool->grid, Centre(cell));
  ASSERT_NE(pool->cellEdit, nullptr) << "a double click on an editable cell edits it";
  EXPECT_EQ(pool->editColumn, kColComment);
  SendMessageW(pool->cellEdit, EM_SETSEL, 0, -1);
  Type(pool->cellEdit, L"best take");
  Key(pool->cellEdit, VK_RETURN);
  EXPECT_EQ(pool->cellEdit, nullptr);
  ASSERT_NE(media->comment, nullptr);
  EXPECT_STREQ(media->comment, L"best take");
  Refresh();
  EXPECT_EQ(Cell(0, kColComment), L"best take");
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
  QZMEDIA* restored = nullptr;
  ASSERT_EQ(project->mediaList.FindById(media->id, &restored), S_OK);
  EXPECT_TRUE(!restored->comment || !*restored->comment);
  Refresh();
  EXPECT_EQ(Cell(0, kColComment), L"");
  // A column the grid does not edit opens no editor.
  ASSERT_TRUE(ListView_GetSubItemRect(pool->grid, 0, kColUseCount, LVIR_LABEL, &cell));
  ListView_Scroll(pool->grid, cell.left - 40, 0);
  ASSERT_TRUE(ListView_GetSubItemRect(pool->grid, 0, kColUseCount, LVIR_LABEL, &cell));
  DoubleClick(pool->grid, Centre(cell));
  EXPECT_EQ(pool->cellEdit, nullptr);
}

TEST_F(PoolTest, BinsAreMadeNamedNestedAndDeletedByKeysAndUndoRestoresThem) {
  UndoBuffer_ClearHistory(project);
  ClickTreeItem(TreeItemNamed(L"Media Bins"));
  Key(pool->tree, VK_INSERT);
  HWND edit = TreeView_GetEditControl(pool->tree);
  ASSERT_NE(edit, nullptr) << "a new bin's name is edited at once";
  SendMessageW(edit, EM_SETSEL, 0, -1);
  Type(edit, L"Interviews");
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(TreeText(Root()), "Interviews{}");
  // Insert on the selected bin nests a bin in it.
  ClickTreeItem(TreeItemNamed(L"Interviews"));
  Key(pool->tree, VK_INSERT);
  edit = TreeView_GetEditControl(pool->tree);
  ASSERT_NE(edit, nullptr) << "the nested bin's name is edited at once";
  SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 1);
  Pump();
  EXPECT_EQ(TreeText(Root()), "Interviews{New Bin{}}");
  ClickTreeItem(TreeItemNamed(L"Interviews"));
  // F2 and Enter on an unchanged name is no edit: the undo steps below count.
  Key(pool->tree, VK_F2);
  edit = TreeView_GetEditControl(pool->tree);
  ASSERT_NE(edit, nullptr) << "F2 edits the bin's name";
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(TreeText(Root()), "Interviews{New Bin{}}");
  Key(pool->tree, VK_DELETE);
  EXPECT_EQ(TreeText(Root()), "");
  EXPECT_EQ(TreeItemNamed(L"Interviews"), nullptr);
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
  Refresh();
  EXPECT_EQ(TreeText(Root()), "Interviews{New Bin{}}");
  EXPECT_NE(TreeItemNamed(L"New Bin"), nullptr) << "the tree shows the restored bins";
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
  Refresh();
  EXPECT_EQ(TreeText(Root()), "Interviews{}");
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditRedo, 0), S_OK);
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditRedo, 0), S_OK);
  Refresh();
  EXPECT_EQ(TreeText(Root()), "");
}

// The program's refresh of the new bin's change comes while its name is being
// typed: the editor stays, the name typed is the bin's, and the tree follows.
TEST_F(PoolTest, ARefreshWhileANewBinsNameIsTypedKeepsTheEditor) {
  ClickTreeItem(TreeItemNamed(L"Media Bins"));
  Key(pool->tree, VK_INSERT);
  HWND edit = TreeView_GetEditControl(pool->tree);
  ASSERT_NE(edit, nullptr);
  Refresh();
  ASSERT_EQ(TreeView_GetEditControl(pool->tree), edit) << "the refresh took the name's editor away";
  SendMessageW(edit, EM_SETSEL, 0, -1);
  Type(edit, L"Interviews");
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(TreeText(Root()), "Interviews{}");
  // The rebuild that waited comes just after, and keeps the tree as it is.
  const DWORD until = GetTickCount() + 2000;
  while (pool->binsRebuildWaiting && GetTickCount() < until) {
    Pump();
    Sleep(5);
  }
  EXPECT_FALSE(pool->binsRebuildWaiting);
  EXPECT_EQ(TreeText(Root()), "Interviews{}");
  EXPECT_NE(TreeItemNamed(L"Interviews"), nullptr);
}

// The new bin is undone (Edit > Undo from the menu) while its name is typed:
// the name then names nothing. It is not written into the bin that is gone,
// and no rename step takes the undone making's place: it can be redone.
TEST_F(PoolTest, ANameTypedForABinUndoneMeanwhileChangesNothing) {
  UndoBuffer_ClearHistory(project);
  ClickTreeItem(TreeItemNamed(L"Media Bins"));
  Key(pool->tree, VK_INSERT);
  HWND edit = TreeView_GetEditControl(pool->tree);
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
  Refresh();
  ASSERT_EQ(TreeView_GetEditControl(pool->tree), edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  Type(edit, L"Interviews");
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  const DWORD until = GetTickCount() + 2000;
  while (pool->binsRebuildWaiting && GetTickCount() < until) {
    Pump();
    Sleep(5);
  }
  EXPECT_FALSE(pool->binsRebuildWaiting);
  EXPECT_EQ(TreeText(Root()), "");
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditRedo, 0), S_OK) << "a rename step took the place of the undone bin";
  Refresh();
  EXPECT_EQ(TreeText(Root()), "New Bin{}");
}

TEST_F(PoolTest, ABinShowsItsMediaAndMediaDraggedOntoABinGoInto) {
  QZMEDIA* a = Import(Wav(L"a.wav"));
  QZMEDIA* b = Import(Wav(L"b.wav"));
  MediaBinEntry* bin = Bin(Root(), L"Picks");
  Refresh();
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(Rows(), 2);
  ClickTreeItem(TreeItemNamed(L"Picks"));
  EXPECT_EQ(Rows(), 0) << "an empty bin shows nothing";
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(Rows(), 2);
  // Drag the second row onto the bin with the mouse.
  RECT row{};
  ASSERT_TRUE(ListView_GetItemRect(pool->grid, 1, &row, LVIR_LABEL));
  ListView_SetItemState(pool->grid, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  NMLISTVIEW begin{};
  begin.hdr = {pool->grid, static_cast<UINT_PTR>(kMediaPoolGridId), LVN_BEGINDRAG};
  begin.iItem = 1;
  SendMessageW(pool->window, WM_NOTIFY, kMediaPoolGridId, reinterpret_cast<LPARAM>(&begin));
  ASSERT_TRUE(pool->mediaDrag);
  RECT target{};
  ASSERT_TRUE(TreeView_GetItemRect(pool->tree, TreeItemNamed(L"Picks"), &target, TRUE));
  POINT p = Centre(target);
  MapWindowPoints(pool->tree, pool->window, &p, 1);
  SendMessageW(pool->window, WM_MOUSEMOVE, MK_LBUTTON, At(p));
  SendMessageW(pool->window, WM_LBUTTONUP, 0, At(p));
  Pump();
  EXPECT_FALSE(pool->mediaDrag);
  EXPECT_EQ(MediaBins_CountRefs(bin, static_cast<uint32_t>(b->id)), 1);
  EXPECT_EQ(MediaBins_CountRefs(bin, static_cast<uint32_t>(a->id)), 0);
  ClickTreeItem(TreeItemNamed(L"Picks"));
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Cell(0, kColName), L"b.wav");
  // Delete in a bin takes the media out of the bin only.
  ListView_SetItemState(pool->grid, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Key(pool->grid, VK_DELETE);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(MediaBins_ChildCount(bin), 0);
  QZMEDIA* still = nullptr;
  EXPECT_EQ(project->mediaList.FindById(b->id, &still), S_OK);
}

// The timeline's Select in Media Pool: the media are selected (the first
// focused); a media the selected bin does not show brings All Media back
// first; extending keeps what was selected; media the pool lacks select nothing.
TEST_F(PoolTest, SelectingMediaFromTheTimelineShowsAllMediaWhenTheBinLacksThem) {
  QZMEDIA* a = Import(Wav(L"a.wav"));
  QZMEDIA* b = Import(Wav(L"b.wav"));
  QZMEDIA* c = Import(Wav(L"c.wav"));
  MediaBinEntry* bin = Bin(Root(), L"Picks");
  ASSERT_EQ(MediaPool_AddMediaRef(project, bin, -1, static_cast<uint32_t>(a->id), nullptr), S_OK);
  Refresh();
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"Picks"));
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(MediaPool_SelectMedia(pool, {a}, false), S_OK);
  EXPECT_EQ(Rows(), 1) << "the bin shows the media: it stays";
  EXPECT_EQ(MediaPool_GetSelectedMedia(pool), std::vector<QZMEDIA*>{a});

  EXPECT_EQ(MediaPool_SelectMedia(pool, {c}, false), S_OK);
  EXPECT_EQ(Rows(), 3) << "All Media is shown";
  EXPECT_EQ(MediaPool_GetSelectedMedia(pool), std::vector<QZMEDIA*>{c});
  const int focused = ListView_GetNextItem(pool->grid, -1, LVNI_FOCUSED);
  ASSERT_GE(focused, 0);
  EXPECT_EQ(pool->shown[focused]->media, c);

  EXPECT_EQ(MediaPool_SelectMedia(pool, {b}, true), S_OK);
  std::vector<QZMEDIA*> both = MediaPool_GetSelectedMedia(pool);
  std::sort(both.begin(), both.end());
  std::vector<QZMEDIA*> expected{b, c};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(both, expected);

  EXPECT_EQ(MediaPool_SelectMedia(pool, {}, false), S_FALSE);
  EXPECT_TRUE(MediaPool_GetSelectedMedia(pool).empty());
}

TEST_F(PoolTest, MediaDraggedOutOfThePoolTravelAsFiles) {
  QZMEDIA* a = Import(Wav(L"out a.wav"));
  QZMEDIA* b = Import(Png(L"out b.png"));
  // What the OLE data object hands a drop target: the paths as a shell drop.
  HGLOBAL block = MediaPool_MakeHDrop({a->path, b->path});
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(DroppedFiles(block), (std::vector<std::wstring>{a->path, b->path}));
  GlobalFree(block);
  // The pointer leaves the pool with the button held: the pool's own drag ends
  // and the OLE drag takes over (with no button down it finishes at once).
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(Rows(), 2);
  for (int r = 0; r < Rows(); ++r) ListView_SetItemState(pool->grid, r, LVIS_SELECTED, LVIS_SELECTED);
  NMLISTVIEW begin{};
  begin.hdr = {pool->grid, static_cast<UINT_PTR>(kMediaPoolGridId), LVN_BEGINDRAG};
  SendMessageW(pool->window, WM_NOTIFY, kMediaPoolGridId, reinterpret_cast<LPARAM>(&begin));
  ASSERT_TRUE(pool->mediaDrag);
  RECT client{};
  GetClientRect(pool->window, &client);
  POINT outside{client.right + 300, client.bottom / 2};
  SendMessageW(pool->window, WM_MOUSEMOVE, MK_LBUTTON, At(outside));
  Pump();
  EXPECT_FALSE(pool->mediaDrag);
  EXPECT_EQ(project->mediaList.GetCount(), 2);
}

// Keys pressed while the pop-up menu is up: sent from a timer the menu's loop runs.
std::vector<UINT> g_menuKeys;
void CALLBACK PressMenuKeys(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  for (UINT key : g_menuKeys) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
    PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
  }
}

// The media menu over a still, a sound, both, and nothing selected gives
// every item of a popup (and of its submenus) a letter of its own.
TEST_F(PoolTest, EachPopupsItemsOfTheMediaMenuHaveLettersOfTheirOwn) {
  Import(Png(L"letters.png", 64, 48));
  Import(Wav(L"letters.wav"));
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(Rows(), 2);
  const struct {
    const char* name;
    int row;  // -1: all rows, -2: none
  } cases[] = {{"first", 0}, {"second", 1}, {"both", -1}, {"none", -2}};
  for (const auto& c : cases) {
    ListView_SetItemState(pool->grid, -1, 0, LVIS_SELECTED);
    if (c.row != -2) ListView_SetItemState(pool->grid, c.row, LVIS_SELECTED, LVIS_SELECTED);
    HMENU menu = MediaPool_BuildMediaMenu(pool);
    ASSERT_NE(menu, nullptr) << c.name;
    for (const std::string& clash : menuletters::Clashes(menu, std::string("media menu, ") + c.name))
      ADD_FAILURE() << clash;
    DestroyMenu(menu);
  }
}

// The media menu for what is selected: the item the Delete key gives names
// the key; the multicam layouts take two media at least; a selection of
// generated media alone has no file to delete.
TEST_F(PoolTest, TheMediaMenuOffersWhatTheSelectionTakes) {
  QZMEDIA* first = Import(Wav(L"menu first.wav"));
  QZMEDIA* second = Import(Wav(L"menu second.wav"));
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(Rows(), 2);
  auto rowOf = [&](const QZMEDIA* m) {
    for (int r = 0; r < Rows(); ++r)
      if (pool->shown[r]->media == m) return r;
    return -1;
  };
  const struct {
    const char* name;
    std::vector<QZMEDIA*> selected;
    bool generatedFirst;
    bool layouts, deleteFiles;
  } cases[] = {
      {"one", {first}, false, false, true},
      {"two", {first, second}, false, true, true},
      {"one generated", {first}, true, false, false},
      {"a generated and a file", {first, second}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListView_SetItemState(pool->grid, -1, 0, LVIS_SELECTED);
    for (QZMEDIA* m : c.selected) ListView_SetItemState(pool->grid, rowOf(m), LVIS_SELECTED, LVIS_SELECTED);
    if (c.generatedFirst) first->flags |= QZMEDIA_F_GENERATED;
    HMENU menu = MediaPool_BuildMediaMenu(pool);
    first->flags &= ~QZMEDIA_F_GENERATED;
    ASSERT_NE(menu, nullptr);
    for (UINT layout : {UINT(kMulticamLayoutByTimecode), UINT(kMulticamLayoutByDateTime)})
      EXPECT_EQ(!(GetMenuState(menu, layout, MF_BYCOMMAND) & MF_GRAYED), c.layouts) << layout;
    EXPECT_EQ(!(GetMenuState(menu, kPoolCmdRemoveAndDeleteFiles, MF_BYCOMMAND) & MF_GRAYED), c.deleteFiles);
    wchar_t text[128] = {};
    GetMenuStringW(menu, kPoolCmdRemoveSelected, text, 128, MF_BYCOMMAND);
    EXPECT_NE(std::wstring(text).find(L"\tDelete"), std::wstring::npos) << std::wstring(text);
    DestroyMenu(menu);
  }
}

TEST_F(PoolTest, TheMediaMenuRotatesStillsAQuarterTurn) {
  QZMEDIA* still = Import(Png(L"turn.png", 64, 48));
  QZMEDIA* voice = Import(Wav(L"voice only.wav"));
  ASSERT_NE(voice, nullptr);
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(Rows(), 2);
  int stillRow = -1, voiceRow = -1;
  for (int r = 0; r < Rows(); ++r) (pool->shown[r]->media == still ? stillRow : voiceRow) = r;
  auto video = [](QZMEDIA* m) -> MediaStream* {
    for (int i = 0; i < m->streamCount; ++i)
      if (m->streams[i].type == kMediaStreamVideo) return &m->streams[i];
    return nullptr;
  };
  ASSERT_NE(video(still), nullptr);
  ASSERT_EQ(video(still)->rotation, 0);
  // Audio alone: the rotations are greyed.
  ListView_SetItemState(pool->grid, voiceRow, LVIS_SELECTED, LVIS_SELECTED);
  HMENU menu = MediaPool_BuildMediaMenu(pool);
  EXPECT_TRUE(GetMenuState(menu, kPoolCmdRotateClockwise, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  ListView_SetItemState(pool->grid, -1, 0, LVIS_SELECTED);
  UndoBuffer_ClearHistory(project);
  // A right click on the still's row, then down to "clockwise" and Enter.
  RECT row{};
  ASSERT_TRUE(ListView_GetItemRect(pool->grid, stillRow, &row, LVIR_LABEL));
  Click(pool->grid, Centre(row));
  menu = MediaPool_BuildMediaMenu(pool);
  EXPECT_FALSE(GetMenuState(menu, kPoolCmdRotateClockwise, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  g_menuKeys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};  // below the two remove items
  SetTimer(nullptr, 0, 100, PressMenuKeys);
  POINT at = Centre(row);
  PostMessageW(pool->grid, WM_RBUTTONUP, 0, At(at));
  SendMessageW(pool->grid, WM_RBUTTONDOWN, MK_RBUTTON, At(at));
  Pump();
  EXPECT_EQ(video(still)->rotation, 90);
  EXPECT_TRUE(still->flags & QZMEDIA_F_CHANGED);
  // Counter-clockwise from 0 gives three quarter turns; four turns come round.
  ASSERT_EQ(MediaPool_RunCommand(pool, kPoolCmdRotateCounterClockwise), S_OK);
  ASSERT_EQ(MediaPool_RunCommand(pool, kPoolCmdRotateCounterClockwise), S_OK);
  EXPECT_EQ(video(still)->rotation, 270);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(MediaPool_RunCommand(pool, kPoolCmdRotateClockwise), S_OK);
  EXPECT_EQ(video(still)->rotation, 180);
  // An offline media does not turn.
  still->flags |= QZMEDIA_F_OFFLINE;
  EXPECT_EQ(MediaPool_RunCommand(pool, kPoolCmdRotateClockwise), S_FALSE);
  still->flags &= ~QZMEDIA_F_OFFLINE;
  EXPECT_EQ(video(still)->rotation, 180);
}

TEST_F(PoolTest, RenamingAFileInTheGridRenamesItOnDiskWithItsPeaks) {
  const std::wstring wav = Wav(L"take.wav");
  test_media::WriteBytes(folder_.Path() + L"\\take.qzk", {1, 2, 3});
  ASSERT_NE(Import(wav), nullptr);
  // Straight after a rename, before the frame's refresh comes: the one item
  // shows the record of the new path (the old record is freed with the
  // rename, and a paint, preview or thumbnail of the item would read it),
  // selected.
  auto showsRenamed = [&](const std::wstring& name) {
    QZMEDIA* renamed = Media_FindInList(project, (folder_.Path() + L"\\" + name).c_str());
    ASSERT_NE(renamed, nullptr) << "the project has no record of " << testing::PrintToString(name);
    ASSERT_EQ(pool->shown.size(), 1u);
    EXPECT_EQ(pool->shown[0]->media, renamed) << "the item still points to the record the rename let go";
    EXPECT_EQ(pool->shown[0]->mediaId, static_cast<uint32_t>(renamed->id));
    HWND view = pool->viewMode == kPoolViewDetails ? pool->grid : pool->list;
    EXPECT_TRUE(ListView_GetItemState(view, 0, LVIS_SELECTED) & LVIS_SELECTED);
  };
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ASSERT_EQ(Rows(), 1);
  RECT cell{};
  ASSERT_TRUE(ListView_GetSubItemRect(pool->grid, 0, kColName, LVIR_LABEL, &cell));
  DoubleClick(pool->grid, Centre(cell));
  ASSERT_NE(pool->cellEdit, nullptr);
  SendMessageW(pool->cellEdit, EM_SETSEL, 0, -1);
  Type(pool->cellEdit, L"keeper.wav");
  Key(pool->cellEdit, VK_RETURN);
  ASSERT_NO_FATAL_FAILURE(showsRenamed(L"keeper.wav"));
  EXPECT_EQ(GetFileAttributesW(wav.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((folder_.Path() + L"\\keeper.wav").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((folder_.Path() + L"\\keeper.qzk").c_str()), INVALID_FILE_ATTRIBUTES);
  Refresh();
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Cell(0, kColName), L"keeper.wav");
  // The media menu's Rename (its mnemonic N) edits the same cell of the row clicked.
  Click(pool->grid, Centre(cell));
  ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(0, {'N'}));
  ASSERT_NE(pool->cellEdit, nullptr) << "Rename opens no editor";
  EXPECT_EQ(pool->editColumn, kColName);
  SendMessageW(pool->cellEdit, EM_SETSEL, 0, -1);
  Type(pool->cellEdit, L"final.wav");
  Key(pool->cellEdit, VK_RETURN);
  ASSERT_NO_FATAL_FAILURE(showsRenamed(L"final.wav"));
  EXPECT_NE(GetFileAttributesW((folder_.Path() + L"\\final.wav").c_str()), INVALID_FILE_ATTRIBUTES);
  Refresh();
  EXPECT_EQ(Cell(0, kColName), L"final.wav");
  // In the list views Rename (and F2) edit the file's label, the name
  // selected without its extension: the name typed renames the file.
  for (const int mode : {kPoolViewList, kPoolViewThumbnails}) {
    SCOPED_TRACE(mode == kPoolViewList ? "list" : "thumbnails");
    MediaPool_SetViewMode(pool, mode);
    ListView_SetItemState(pool->list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    HMENU menu = MediaPool_BuildMediaMenu(pool);
    EXPECT_FALSE(GetMenuState(menu, kPoolCmdRename, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
    const std::wstring from = mode == kPoolViewList ? L"final" : L"scene";
    const std::wstring to = mode == kPoolViewList ? L"scene" : L"last";
    if (mode == kPoolViewList) {
      ASSERT_EQ(MediaPool_RunCommand(pool, kPoolCmdRename), S_OK);
    } else {
      SetFocus(pool->list);
      Key(pool->list, VK_F2);
    }
    HWND edit = ListView_GetEditControl(pool->list);
    ASSERT_NE(edit, nullptr) << "no label editor on the file";
    Pump();
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, from.size()) << "the name is not selected without its extension";
    Type(edit, to.c_str());
    Key(edit, VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(showsRenamed(to + L".wav"));
    Pump();
    EXPECT_EQ(GetFileAttributesW((folder_.Path() + L"\\" + from + L".wav").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((folder_.Path() + L"\\" + to + L".wav").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((folder_.Path() + L"\\" + to + L".qzk").c_str()), INVALID_FILE_ATTRIBUTES);
    Refresh();
    wchar_t shown[MAX_PATH] = {};
    ListView_GetItemText(pool->list, 0, 0, shown, MAX_PATH);
    EXPECT_EQ(std::wstring(shown), to + L".wav");
  }
}

TEST_F(PoolTest, ARotationTravelsWithTheStoredMediaAndUndoTurnsItBack) {
  QZMEDIA* still = Import(Png(L"portrait.png", 48, 64));
  ASSERT_NE(still, nullptr);
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ListView_SetItemState(pool->grid, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  UndoBuffer_ClearHistory(project);
  ASSERT_EQ(MediaPool_RunCommand(pool, kPoolCmdRotateClockwise), S_OK);
  MediaStream* video = still->FindStream(kMediaStreamVideo);
  ASSERT_EQ(video->rotation, 90);
  // Written and read back, the record keeps the turn.
  IQzMemoryBufferStream* stream = nullptr;
  ASSERT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
  ASSERT_EQ(Media_Persist(still, stream, nullptr, FALSE), S_OK);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  QZMEDIA* read = nullptr;
  ASSERT_TRUE(SUCCEEDED(Media_LoadFromStream(stream, nullptr, &read, TRUE, TRUE, 0)));
  stream->Release();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->FindStream(kMediaStreamVideo)->rotation, 90);
  Media_Destroy(read);
  // Undo turns the stream back.
  ASSERT_TRUE(SUCCEEDED(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr)));
  QZMEDIA* back = Media_FindInList(project, still->path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->FindStream(kMediaStreamVideo)->rotation, 0);
}

// The pool's details over All Media, with `used` played by the one event of a
// second on an audio track and no undo history.
// A launcher that starts nothing and keeps the folders it was asked to
// explore, answering as the test sets.
class ExploreLauncher final : public IShellLauncher {
 public:
  ExploreLauncher() : previous_(ShellLauncher_Install(this)) {}
  ~ExploreLauncher() { ShellLauncher_Install(previous_); }
  ExploreLauncher(const ExploreLauncher&) = delete;
  ExploreLauncher& operator=(const ExploreLauncher&) = delete;
  BOOL Open(const wchar_t* path) override {
    opened.push_back(path);
    return FALSE;
  }
  BOOL Run(const wchar_t*) override { return FALSE; }
  BOOL Explore(const wchar_t* folder) override {
    explored.push_back(folder);
    return starts;
  }
  std::vector<std::wstring> opened;
  std::vector<std::wstring> explored;
  BOOL starts = TRUE;

 private:
  IShellLauncher* previous_;
};

// The media menu's last item, Explore Folder, opens the folder of the
// focused media in the shell; when the shell does not start the box says so
// with the folder.
TEST_F(PoolTest, ExploreFolderOpensTheFocusedMediasFolderInTheShell) {
  const std::wstring path = Wav(L"take one.wav");
  QZMEDIA* media = Import(path);
  ASSERT_NE(media, nullptr);
  const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(Rows(), 1);
  RECT row{};
  ASSERT_TRUE(ListView_GetItemRect(pool->grid, 0, &row, LVIR_LABEL));
  Click(pool->grid, Centre(row));
  HMENU menu = MediaPool_BuildMediaMenu(pool);
  const int items = GetMenuItemCount(menu);
  // The grid's menu ends with its view submenu after a separator.
  EXPECT_EQ(GetMenuItemID(menu, items - 1), static_cast<UINT>(-1)) << "the view submenu last";
  EXPECT_EQ(GetMenuItemID(menu, items - 3), static_cast<UINT>(kPoolCmdExploreFolder)) << "the last item before it";
  EXPECT_FALSE(GetMenuState(menu, kPoolCmdExploreFolder, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);

  ExploreLauncher launcher;
  // A right click on the row, then up past the view submenu and Enter.
  g_menuKeys = {VK_UP, VK_UP, VK_RETURN};
  SetTimer(nullptr, 0, 100, PressMenuKeys);
  POINT at = Centre(row);
  PostMessageW(pool->grid, WM_RBUTTONUP, 0, At(at));
  SendMessageW(pool->grid, WM_RBUTTONDOWN, MK_RBUTTON, At(at));
  Pump();
  ASSERT_EQ(launcher.explored.size(), 1u);
  EXPECT_EQ(_wcsicmp(launcher.explored[0].c_str(), folder.c_str()), 0);
  EXPECT_TRUE(asked.empty());

  launcher.starts = FALSE;
  EXPECT_EQ(MediaPool_RunCommand(pool, kPoolCmdExploreFolder), E_FAIL);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(launcher.explored.back()), std::wstring::npos) << "the box names the folder";
}

using pool_test::RecordingProjectOpener;
using pool_test::WriteProjectLink;

// Edit Source Project on the media menu: the item names the project a
// rendered file's link names (with its application for the known project
// kinds), greyed for a file without one; chosen by its key it opens one of
// this program's projects through the opener and another's through the
// shell; a linked project that is gone shows the box naming it and opens nothing.
TEST_F(PoolTest, EditSourceProjectOpensTheProjectARenderedFileNames) {
  const std::wstring tav = folder_.Path() + L"\\cut one.tav", kma = folder_.Path() + L"\\loop.KMA-ZIP";
  const std::wstring exe = folder_.Path() + L"\\setup.EXE", shortcut = folder_.Path() + L"\\project.lnk";
  for (const std::wstring& made : {tav, kma, exe, shortcut}) test_media::WriteBytes(made, {'M', 'Z'});
  const struct {
    const wchar_t* file;
    std::wstring project;  // empty: no link
    const wchar_t* text;
    bool enabled;
  } cases[] = {
      {L"plain.wav", L"", L"Edit Source Pro&ject", false},
      {L"from tav.wav", tav, L"Edit Source Pro&ject in Tavro (cut one.tav)", true},
      {L"from kma.wav", kma, L"Edit Source Pro&ject in KEMA (loop.KMA-ZIP)", true},
      {L"from gone.wav", folder_.Path() + L"\\gone.veg", L"Edit Source Pro&ject (gone.veg)", true},
      {L"from exe.wav", exe, L"Edit Source Pro&ject (setup.EXE)", true},
      {L"from lnk.wav", shortcut, L"Edit Source Pro&ject (project.lnk)", true},
      // The file system drops a name's trailing dots and spaces: these name the program.
      {L"from exe dot.wav", exe + L".", L"Edit Source Pro&ject (setup.EXE.)", true},
      {L"from exe space.wav", exe + L" . ", L"Edit Source Pro&ject (setup.EXE . )", true},
  };
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  RecordingProjectOpener opener;
  ExploreLauncher launcher;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file);
    const std::wstring path = Wav(c.file);
    if (!c.project.empty()) ASSERT_NO_FATAL_FAILURE(WriteProjectLink(path, c.project));
    QZMEDIA* media = Import(path);
    ASSERT_NE(media, nullptr);
    int row = 0;
    while (row < Rows() && Cell(row, kColName) != c.file) ++row;
    ASSERT_LT(row, Rows());
    RECT r{};
    ASSERT_TRUE(ListView_GetItemRect(pool->grid, row, &r, LVIR_LABEL));
    Click(pool->grid, Centre(r));
    HMENU menu = MediaPool_BuildMediaMenu(pool);
    wchar_t text[MAX_PATH] = {};
    GetMenuStringW(menu, kPoolCmdEditSourceProject, text, MAX_PATH, MF_BYCOMMAND);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ((GetMenuState(menu, kPoolCmdEditSourceProject, MF_BYCOMMAND) & MF_GRAYED) == 0, c.enabled);
    DestroyMenu(menu);
  }
  // The Tavro project, by the item's key on the right-click menu.
  int row = 0;
  while (row < Rows() && Cell(row, kColName) != L"from tav.wav") ++row;
  ASSERT_LT(row, Rows());
  RECT r{};
  ASSERT_TRUE(ListView_GetItemRect(pool->grid, row, &r, LVIR_LABEL));
  Click(pool->grid, Centre(r));
  ASSERT_NO_FATAL_FAILURE(ChooseFromRowMenu(row, {'J'}));
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0], tav);
  EXPECT_TRUE(asked.empty());
  // Another application's project goes to the shell; one that does not start says so.
  QZMEDIA* fromKma = nullptr;
  QZMEDIA* gone = nullptr;
  project->mediaList.FindByPath((folder_.Path() + L"\\from kma.wav").c_str(), &fromKma);
  project->mediaList.FindByPath((folder_.Path() + L"\\from gone.wav").c_str(), &gone);
  ASSERT_TRUE(fromKma && gone);
  EXPECT_EQ(MediaPool_EditSourceProject(pool->window, fromKma), E_FAIL);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(kma), std::wstring::npos) << "the box names the project";
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0], kma);
  asked.clear();
  // A link naming a program or a shortcut is never handed to the shell.
  for (const wchar_t* name : {L"from exe.wav", L"from lnk.wav", L"from exe dot.wav", L"from exe space.wav"}) {
    SCOPED_TRACE(testing::Message() << name);
    QZMEDIA* runs = nullptr;
    project->mediaList.FindByPath((folder_.Path() + L"\\" + name).c_str(), &runs);
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(MediaPool_EditSourceProject(pool->window, runs), E_ACCESSDENIED);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(L"not a project"), std::wstring::npos) << "the box says why";
    asked.clear();
  }
  EXPECT_EQ(launcher.opened.size(), 1u) << "the shell was given nothing more";
  asked.clear();
  EXPECT_EQ(MediaPool_EditSourceProject(pool->window, gone), QZ_E_MEDIANOTFOUND);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(L"gone.veg"), std::wstring::npos);
  EXPECT_EQ(opener.opened.size(), 1u) << "nothing more opened";
}

class PoolRemoveTest : public PoolTest {
 protected:
  // A media file's caption side files are those start-up names.
  PoolRemoveTest() { QzSideFiles_InstallCaptionSuffixes(CCLib::CaptionFormats_SideFileSuffixService()); }
  ~PoolRemoveTest() override { QzSideFiles_InstallCaptionSuffixes(nullptr); }
  void ShowWithUsed(QZMEDIA* used) {
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, TRUE)));
    ASSERT_NE(track, nullptr);
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 10000000), S_OK);
    QZTAKE pattern{};
    pattern.length = 10000000;
    ASSERT_EQ(Event_AddTake(project, event, used, &pattern, TRUE, TRUE), S_OK);
    UndoBuffer_ClearHistory(project);
    MediaPool_SetViewMode(pool, kPoolViewDetails);
    ClickTreeItem(TreeItemNamed(L"All Media"));
    ASSERT_EQ(Rows(), 2);
  }
  QZTRACK* track = nullptr;
};

TEST_F(PoolRemoveTest, RemovingMediaTheTimelineUsesAsksFirst) {
  QZMEDIA* used = Import(Wav(L"used.wav"));
  QZMEDIA* loose = Import(Wav(L"loose.wav"));
  ASSERT_NO_FATAL_FAILURE(ShowWithUsed(used));
  auto selectAll = [&] {
    for (int r = 0; r < Rows(); ++r) ListView_SetItemState(pool->grid, r, LVIS_SELECTED, LVIS_SELECTED);
  };
  struct Case {
    int answer;
    size_t rowsLeft;
    int events;
  };
  // No keeps the used media (and the events); cancel keeps both, as does a
  // question that could not be shown (0); yes takes both.
  const Case cases[] = {{IDCANCEL, 2, 1}, {0, 2, 1}, {IDNO, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    asked.clear();
    answer = c.answer;
    selectAll();
    Key(pool->grid, VK_DELETE);
    Refresh();
    EXPECT_EQ(asked.size(), 1u) << "asked once, for the used media";
    EXPECT_EQ(static_cast<size_t>(Rows()), c.rowsLeft);
    EXPECT_EQ(track->events->count, c.events);
  }
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
  Refresh();
  ASSERT_EQ(Rows(), 2) << "one undo step brings the removed media back";
  asked.clear();
  answer = IDYES;
  selectAll();
  Key(pool->grid, VK_DELETE);
  Refresh();
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(track->events->count, 0);
  (void)loose;
}

// With the General page's "Confirm the deletion of media files that are
// still in use" off, a media the timeline uses goes with its events unasked.
TEST_F(PoolRemoveTest, RemovingMediaInUseAsksNothingWithTheConfirmPreferenceOff) {
  QZMEDIA* used = Import(Wav(L"used unasked.wav"));
  Import(Wav(L"loose unasked.wav"));
  ASSERT_NO_FATAL_FAILURE(ShowWithUsed(used));
  const int32_t kept = g_appPrefs.general.confirmDeleteMediaInUse;
  g_appPrefs.general.confirmDeleteMediaInUse = 0;
  asked.clear();
  for (int r = 0; r < Rows(); ++r) ListView_SetItemState(pool->grid, r, LVIS_SELECTED, LVIS_SELECTED);
  Key(pool->grid, VK_DELETE);
  Refresh();
  g_appPrefs.general.confirmDeleteMediaInUse = kept;
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(track->events->count, 0);
}

}  // namespace

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The media menu's Remove and Delete Files: the used media's question (no
// keeps it and its events), then one question for each file of the media that
// left the project (no keeps the file); yes deletes the files with their
// companion files. A read-only file is named in an error box and kept.
TEST_F(PoolRemoveTest, RemoveAndDeleteFilesAsksForEachFileAndKeepsWhatTheUserKeeps) {
  const std::wstring usedPath = Wav(L"used.wav"), loosePath = Wav(L"loose.wav");
  const std::wstring side = loosePath + L".scc";
  HANDLE h = CreateFileW(side.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  QZMEDIA* used = Import(usedPath);
  Import(loosePath);
  ASSERT_NO_FATAL_FAILURE(ShowWithUsed(used));
  const auto removeAll = [&] {
    for (int r = 0; r < Rows(); ++r) ListView_SetItemState(pool->grid, r, LVIS_SELECTED, LVIS_SELECTED);
    RECT row{};
    ASSERT_TRUE(ListView_GetItemRect(pool->grid, 0, &row, LVIR_LABEL));
    // A right click on a row, then down to the second item and Enter.
    g_menuKeys = {VK_DOWN, VK_DOWN, VK_RETURN};
    SetTimer(nullptr, 0, 100, PressMenuKeys);
    const POINT at = Centre(row);
    PostMessageW(pool->grid, WM_RBUTTONUP, 0, At(at));
    SendMessageW(pool->grid, WM_RBUTTONDOWN, MK_RBUTTON, At(at));
    Pump();
    Refresh();
  };
  asked.clear();
  answer = IDNO;
  ASSERT_NO_FATAL_FAILURE(removeAll());
  ASSERT_EQ(asked.size(), 2u) << "the used media, then the loose media's file";
  EXPECT_NE(asked[0].find(L"used.wav"), std::wstring::npos);
  EXPECT_NE(asked[1].find(loosePath), std::wstring::npos);
  EXPECT_EQ(Rows(), 1) << "no keeps the used media";
  EXPECT_EQ(track->events->count, 1);
  EXPECT_TRUE(Exists(loosePath) && Exists(side)) << "no keeps the file";
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 0), S_OK);
  Refresh();
  ASSERT_EQ(Rows(), 2);

  asked.clear();
  answer = IDYES;
  ASSERT_NO_FATAL_FAILURE(removeAll());
  EXPECT_EQ(asked.size(), 3u) << "the used media, then each file";
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(track->events->count, 0);
  EXPECT_FALSE(Exists(usedPath));
  EXPECT_FALSE(Exists(loosePath));
  EXPECT_FALSE(Exists(side)) << "the companion files go first";

  const std::wstring locked = Wav(L"locked.wav");
  ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
  asked.clear();
  EXPECT_TRUE(FAILED(MediaPool_DeleteMediaFiles(pool->window, {locked})));
  ASSERT_EQ(asked.size(), 2u) << "the question, then the error box";
  EXPECT_NE(asked[1].find(L"could not be deleted"), std::wstring::npos);
  EXPECT_TRUE(Exists(locked));
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  answer = IDCANCEL;
  asked.clear();
  EXPECT_EQ(MediaPool_DeleteMediaFiles(pool->window, {locked, locked}), S_FALSE);
  EXPECT_EQ(asked.size(), 1u) << "cancel stops at once";
  EXPECT_TRUE(Exists(locked));
}

TEST_F(PoolTest, MulticamLayoutGroupsByTapeNameAtOffsetsFromTheEarliest) {
  std::vector<QZMEDIA*> a, b;
  const int64_t second = 10000000;
  for (int i = 0; i < 3; ++i) {
    QZMEDIA* m = Import(Wav((L"cam a " + std::to_wstring(i) + L".wav").c_str()));
    ASSERT_EQ(m->SetTapeName(L"A"), S_OK);
    m->timeCodeStart = (10 + i) * second;
    a.push_back(m);
  }
  for (int i = 0; i < 2; ++i) {
    QZMEDIA* m = Import(Wav((L"cam b " + std::to_wstring(i) + L".wav").c_str()));
    ASSERT_EQ(m->SetTapeName(L"B"), S_OK);
    m->timeCodeStart = (5 + 2 * i) * second;
    b.push_back(m);
  }
  const std::vector<QZMEDIA*> selection{a[0], b[0], a[1], a[2], b[1]};
  MulticamLayout layout = Multicam_PlanLayout(selection, kMulticamLayoutByTimecode);
  EXPECT_FALSE(layout.missingTime);
  ASSERT_EQ(layout.groups.size(), 2u);
  ASSERT_EQ(layout.groups[0].size(), 3u);
  ASSERT_EQ(layout.groups[1].size(), 2u);
  EXPECT_EQ(layout.groups[0][0].media, a[0]);
  EXPECT_EQ(layout.groups[0][0].offset, 5 * second);  // camera B started first
  EXPECT_EQ(layout.groups[0][2].offset, 7 * second);
  EXPECT_EQ(layout.groups[1][0].media, b[0]);
  EXPECT_EQ(layout.groups[1][0].offset, 0);
  EXPECT_EQ(layout.groups[1][1].offset, 2 * second);

  // Without tape names each media goes alone; without a time code a media
  // is left out. By date/time stamp the recorded times count.
  QZMEDIA* loose1 = Import(Wav(L"loose 1.wav"));
  QZMEDIA* loose2 = Import(Wav(L"loose 2.wav"));
  QZMEDIA* untimed = Import(Wav(L"untimed.wav"));
  loose1->recordedTime = FILETIME{1000, 1};
  loose2->recordedTime = FILETIME{4000, 1};
  untimed->recordedTime = FILETIME{0, 0};
  layout = Multicam_PlanLayout({loose1, untimed, loose2}, kMulticamLayoutByDateTime);
  EXPECT_TRUE(layout.missingTime);
  ASSERT_EQ(layout.groups.size(), 2u);
  EXPECT_EQ(layout.groups[1][0].media, loose2);
  EXPECT_EQ(layout.groups[1][0].offset, 3000);

  // From the pool's menu the user hears once about the media left out.
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  for (int r = 0; r < Rows(); ++r) ListView_SetItemState(pool->grid, r, LVIS_SELECTED, LVIS_SELECTED);
  HMENU menu = MediaPool_BuildMediaMenu(pool);
  EXPECT_FALSE(GetMenuState(menu, kMulticamLayoutByTimecode, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  asked.clear();
  MediaPool_RunCommand(pool, kMulticamLayoutByTimecode);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(L"offset"), std::wstring::npos);
}

}  // namespace

namespace {

TEST_F(PoolTest, PressingOnAThumbnailAndMovingStartsTheMediaDrag) {
  Import(Png(L"drag me.png"));
  MediaPool_SetViewMode(pool, kPoolViewThumbnails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(ListView_GetItemCount(pool->list), 1);
  RECT icon{};
  ASSERT_TRUE(ListView_GetItemRect(pool->list, 0, &icon, LVIR_ICON));
  POINT at = Centre(icon);
  // The moves wait in the queue, as the mouse sends them while the button is down.
  for (int i = 1; i <= 4; ++i)
    PostMessageW(pool->list, WM_MOUSEMOVE, MK_LBUTTON, At(POINT{at.x + 4 * i, at.y}));
  SendMessageW(pool->list, WM_LBUTTONDOWN, MK_LBUTTON, At(at));
  Pump();
  EXPECT_TRUE(pool->mediaDrag);
  SendMessageW(pool->window, WM_KEYDOWN, VK_ESCAPE, 0);
  SendMessageW(pool->window, WM_LBUTTONUP, 0, At(POINT{5, 5}));
  Pump();
}

// A click on a clip already selected and focused, then Shift+End: both clips
// are still selected once the double-click time has passed. The list view
// edits a label a click on its focused item asks for after that time, and
// selects the item alone before it asks whether the item takes a name: a
// file never does, so its click must ask for no edit. A generated media
// takes one, and the media menu's Rename opens its editor.
TEST_F(PoolTest, AClickOnASelectedFileAsksNoLabelEditThatTakesTheSelectionBack) {
  QZMEDIA* first = Import(Wav(L"a take.wav"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(Import(Wav(L"b take.wav")), nullptr);
  MediaPool_SetViewMode(pool, kPoolViewThumbnails);
  ClickTreeItem(TreeItemNamed(L"All Media"));
  ASSERT_EQ(ListView_GetItemCount(pool->list), 2);
  ListView_SetItemState(pool->list, -1, LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetItemState(pool->list, 0, LVIS_FOCUSED, LVIS_FOCUSED);
  RECT label{};
  ASSERT_TRUE(ListView_GetItemRect(pool->list, 0, &label, LVIR_LABEL));
  SetFocus(pool->list);
  Click(pool->list, Centre(label));
  ASSERT_EQ(ListView_GetSelectedCount(pool->list), 1u) << "the click selects the clip alone";
  BYTE keys[256] = {};
  ASSERT_TRUE(GetKeyboardState(keys));
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  Key(pool->list, VK_END);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  ASSERT_EQ(ListView_GetSelectedCount(pool->list), 2u) << "Shift+End selects both";
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 2 * GetDoubleClickTime()) {
    Pump();
    Sleep(10);
  }
  EXPECT_EQ(ListView_GetSelectedCount(pool->list), 2u) << "the click's label edit took the selection back";
  EXPECT_EQ(ListView_GetEditControl(pool->list), nullptr);

  first->flags |= QZMEDIA_F_GENERATED;
  ListView_SetItemState(pool->list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemState(pool->list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_EQ(MediaPool_RunCommand(pool, kPoolCmdRename), S_OK);
  EXPECT_NE(ListView_GetEditControl(pool->list), nullptr) << "Rename opens no editor on a generated media";
  first->flags &= ~QZMEDIA_F_GENERATED;
}

}  // namespace

namespace {

// A mono 16-bit file: the first half silent, the second half a loud square wave.
std::vector<uint8_t> HalfSilentWav(uint32_t rate, uint32_t samples) {
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto put16 = [&](uint16_t v) { out.push_back(static_cast<uint8_t>(v)); out.push_back(static_cast<uint8_t>(v >> 8)); };
  const uint32_t data = samples * 2;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put32(36 + data);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(data);
  for (uint32_t i = 0; i < samples; ++i)
    put16(static_cast<uint16_t>(i < samples / 2 ? 0 : ((i / 4) % 2 ? 30000 : -30000)));
  return out;
}

}  // namespace

TEST_F(PoolTest, AnAudioThumbnailShowsTheFilesPeaks) {
  const std::wstring path = folder_.Path() + L"\\half loud.wav";
  test_media::WriteBytes(path, HalfSilentWav(8000, 16000));
  QZMEDIA* media = Import(path);
  ASSERT_NE(media, nullptr);
  int slot = -1;
  for (int i = 0; i < media->streamCount; ++i)
    if (media->streams[i].type == kMediaStreamAudio) slot = i;
  ASSERT_GE(slot, 0);
  // Drawn into a picture of the thumbnail box's size.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kThumbWidth, -kThumbHeight, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(picture, nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  const RECT box{0, 0, kThumbWidth, kThumbHeight};
  // The first paint starts the peaks' job and asks to be painted again.
  HeldJobs jobs;
  IMediaJobs* previous = MediaServices_GetJobs();
  MediaServices_SetJobs(&jobs);
  EXPECT_FALSE(MediaPool_DrawAudioPicture(dc, box, media, slot));
  EXPECT_EQ(jobs.jobs.size(), 1u);
  EXPECT_FALSE(MediaPool_DrawAudioPicture(dc, box, media, slot)) << "still building";
  EXPECT_EQ(jobs.jobs.size(), 1u) << "one job per stream";
  jobs.RunAll();
  MediaServices_SetJobs(previous);
  const bool drawn = MediaPool_DrawAudioPicture(dc, box, media, slot);
  GdiFlush();
  ASSERT_TRUE(drawn) << "the peaks were not built";
  ASSERT_NE(media->streams[slot].peakReader, nullptr);
  const auto* pixels = static_cast<const uint32_t*>(bits);
  const uint32_t background = pixels[0];
  // The rows a column of the picture lights.
  auto lit = [&](int x) {
    int rows = 0;
    for (int y = 0; y < kThumbHeight; ++y) rows += pixels[y * kThumbWidth + x] != background;
    return rows;
  };
  for (int x = 8; x < kThumbWidth / 2 - 4; ++x) EXPECT_LE(lit(x), 2) << "silent column " << x;
  for (int x = kThumbWidth / 2 + 4; x < kThumbWidth - 8; ++x) EXPECT_GE(lit(x), kThumbHeight * 3 / 4) << "loud column " << x;
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
}

// The thumbnail view as the list paints it, into a picture of its client area.
std::vector<uint32_t> PaintedList(HWND list, int* width, int* height) {
  RECT client{};
  GetClientRect(list, &client);
  *width = client.right;
  *height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), *width, -*height, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, picture);
  SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + *width * *height);
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
  return pixels;
}

// A still's thumbnail shows the still's own colours: the reader's studio RGB
// made computer RGB again for the screen. At the middle of the fixture's
// still blue is 40 (shown as studio RGB it would be 50) and red halfway up
// its ramp to 200 (studio 103).
TEST_F(PoolTest, AThumbnailShowsTheStillsOwnColours) {
  QZMEDIA* media = Import(Png(L"ramp.png"));
  ASSERT_NE(media, nullptr);
  ThumbnailCache_Clear(&pool->thumbs);
  const ThumbnailEntry* entry = ThumbnailCache_Get(&pool->thumbs, media);
  ASSERT_NE(entry, nullptr);
  const RECT& p = entry->picture;
  ASSERT_LT(p.left, p.right);
  const uint32_t centre = entry->pixels[size_t((p.top + p.bottom) / 2) * kThumbWidth + (p.left + p.right) / 2];
  EXPECT_NEAR(int((centre >> 16) & 0xFF), 100, 2);
  EXPECT_NEAR(int(centre & 0xFF), 40, 1);
}

TEST_F(PoolTest, AMediaWithoutAPictureShowsItsFileTypeIcon) {
  QZMEDIA* media = Import(Png(L"gone.png"));
  ASSERT_NE(media, nullptr);
  // Offline before its picture was made: the cache has none to give.
  media->flags |= QZMEDIA_F_OFFLINE;
  ThumbnailCache_Clear(&pool->thumbs);
  MediaPool_SetViewMode(pool, kPoolViewThumbnails);
  Pump();
  RECT icon{};
  icon.left = LVIR_ICON;
  ASSERT_TRUE(SendMessageW(pool->list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon)));
  int width = 0, height = 0;
  const std::vector<uint32_t> painted = PaintedList(pool->list, &width, &height);
  // The reference: the shell's large icon of a ".png" name, drawn on the box's colour.
  const int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
  SHFILEINFOW shell{};
  ASSERT_TRUE(SHGetFileInfoW(L"gone.png", FILE_ATTRIBUTE_NORMAL, &shell, sizeof shell,
                             SHGFI_ICON | SHGFI_LARGEICON | SHGFI_USEFILEATTRIBUTES));
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, picture);
  const RECT all{0, 0, w, h};
  FillRect(dc, &all, Skin_GetBrush(QZSKINCOLOR_SHADOW));
  DrawIconEx(dc, 0, 0, shell.hIcon, w, h, 0, nullptr, DI_NORMAL);
  GdiFlush();
  const auto* reference = static_cast<const uint32_t*>(bits);
  // The picture box the list centres in the item's icon rectangle, the icon centred in it.
  const RECT thumbBox = MediaPool_ThumbnailBox(icon);
  const int bx = thumbBox.left, by = thumbBox.top;
  const int x0 = (2 * bx + kThumbWidth - w) / 2, y0 = (2 * by + kThumbHeight - h) / 2;
  int differing = 0, iconPixels = 0;
  const uint32_t back = reference[0];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t want = reference[y * w + x] & 0xFFFFFF;
      iconPixels += want != (back & 0xFFFFFF);
      differing += (painted[(y0 + y) * width + x0 + x] & 0xFFFFFF) != want;
    }
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
  DestroyIcon(shell.hIcon);
  EXPECT_GT(iconPixels, w * h / 8) << "the shell's icon has a shape";
  EXPECT_EQ(differing, 0) << "the box shows the file-type icon, centred";
}

// Narrowed as a docked window on a small screen: the toolbar's buttons go on
// in further rows, none cut off at the right, and the tree, the list and the
// status lie below them, apart from each other; a button of a lower row
// answers its click; wide again, the buttons are one row.
TEST_F(PoolTest, NarrowedTheToolbarWrapsIntoRowsAboveThePanes) {
  ASSERT_NE(pool->toolbar, nullptr);
  int rows = 0;
  for (int width : {900, 500, 300, 230, 180}) {
    SCOPED_TRACE(width);
    SetWindowPos(pool->window, nullptr, 0, 0, width, 500, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    Pump();
    std::vector<layout_check::Placed> placed = layout_check::ToolbarButtons(pool->toolbar, pool->window, "toolbar");
    std::vector<LONG> tops;
    for (const layout_check::Placed& b : placed)
      if (std::find(tops.begin(), tops.end(), b.rect.top) == tops.end()) tops.push_back(b.rect.top);
    EXPECT_GE(int(tops.size()), rows) << "a narrower window never has fewer rows";
    rows = int(tops.size());
    if (width == 900) EXPECT_EQ(rows, 1);
    const RECT bar = layout_check::Child(pool->toolbar, pool->window, "toolbar").rect;
    for (HWND child : {pool->tree, pool->list, pool->grid, pool->status}) {
      if (!IsWindowVisible(child)) continue;
      const layout_check::Placed pane = layout_check::Child(child, pool->window, "pane");
      EXPECT_GE(pane.rect.top, bar.bottom) << "a pane under the toolbar";
      placed.push_back(pane);
    }
    layout_check::ExpectInsideAndApart(placed);
  }
  EXPECT_GT(rows, 2) << "the buttons took more rows";
  RECT views{};
  ASSERT_TRUE(SendMessageW(pool->toolbar, TB_GETRECT, kPoolCmdViews, reinterpret_cast<LPARAM>(&views)));
  EXPECT_GT(views.top, 0) << "Views is on a lower row";
  const int mode = pool->viewMode;
  Click(pool->toolbar, Centre(views));
  EXPECT_EQ(pool->viewMode, (mode + 1) % 3) << "the click reached Views";
  SetWindowPos(pool->window, nullptr, 0, 0, 900, 500, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  Pump();
  for (const layout_check::Placed& b : layout_check::ToolbarButtons(pool->toolbar, pool->window, "toolbar"))
    EXPECT_EQ(b.rect.top, layout_check::ToolbarButtons(pool->toolbar, pool->window, "toolbar").front().rect.top);
}

// The time columns follow the program's time format: a change of it writes
// them again at the next refresh, with no change of the media.
TEST_F(PoolTest, TimeColumnsFollowTheProgramTimeFormat) {
  ASSERT_NE(Import(Wav(L"voice.wav", 48000, 2, 48000)), nullptr);  // 1 s
  MediaPool_SetViewMode(pool, kPoolViewDetails);
  ASSERT_EQ(Rows(), 1);
  const struct {
    int32_t format;
    const wchar_t* length;
    const wchar_t* timecodeOut;
  } cases[] = {
      {kTimeFormatSamples, L"48000", L"48000"},
      {kTimeFormatTimeAndFrames, L"00:00:01:00", L"00:00:01:00"},
      {kTimeFormatTime, L"0:00:01.000", L"0:00:01.000"},
  };
  g_appPrefs.defaultTime.sampleRate = 48000;
  g_appPrefs.defaultTime.rulerOffset = 10000000;  // a ruler offset moves no media time
  for (const auto& c : cases) {
    g_appPrefs.defaultTime.timeFormat = c.format;
    Refresh();
    EXPECT_EQ(Cell(0, kColLength), c.length) << "format " << c.format;
    EXPECT_EQ(Cell(0, kColTimecodeOut), c.timecodeOut) << "format " << c.format;
  }
}
