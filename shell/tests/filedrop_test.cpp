// Files dropped on a real frame: OLE drags driven through the frame's
// registered drop target with a data object holding CF_HDROP, and
// WM_DROPFILES sent to the frame.
#include <gtest/gtest.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "audio/engine/recorder.h"
#include "framework/shortcut.h"
#include "kernel/ui/qzexplorerctl.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/base/qzmetric.h"
#include "media/tests/wavfile.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "persistence/projectsave.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/editdetailspane.h"
#include "shell/frame/explorerpane.h"
#include "shell/frame/mediapoolpane.h"
#include "shell/layouts/windowset.h"
#include "media/tests/fileiomanager.h"
#include "mediapool/mediabinsmodelservice.h"
#include "mediapool/mediabins.h"
#include "mediapool/mediapoolcurrentbin.h"
#include "mediapool/explorer/explorerdrop.h"
#include "mediapool/explorer/explorerpane.h"
#include "media/medialist.h"
#include "shell/files/filedrop.h"
#include "shell/files/filedropmediapool.h"
#include "interchange/open/openlist.h"
#include "shell/tests/filedropdata.h"
#include "shell/tests/framesettingsfixture.h"
#include "timeline/edit/details/editdetailswindow.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

using droptest::FileDataObject;
using droptest::MakeHDrop;

// Writes the text as the whole file.
inline void WriteTextFile(const std::wstring& path, const char* text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  CloseHandle(file);
}

constexpr DWORD kVersion = 0x0A0001D5;
const wchar_t kProduct[] = L"Tavro File Drop Test";

struct PaneCall {
  HWND pane;
  int mode;
  size_t entries;
};
std::vector<PaneCall>* g_calls = nullptr;

LRESULT RecordingHandler(HWND pane, OpenList* list, int, int, int mode) {
  if (g_calls) g_calls->push_back(PaneCall{pane, mode, list ? list->entries.size() : 0});
  return mode == DROP_MODE_OVER ? kDropCursorAccept : 1;
}

class FileDropTest : public framefixture::FrameOwnSettingsTest {
 protected:
  FileDropTest() : FrameOwnSettingsTest(kProduct, kVersion) {}
  void SetUp() override {
    OleInitialize(nullptr);
    ASSERT_NO_FATAL_FAILURE(FrameOwnSettingsTest::SetUp());
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    ASSERT_EQ(Frame_RegisterDropTarget(Frame_GetContext()), S_OK);
    target = Frame_GetDropTarget();
    ASSERT_NE(target, nullptr);
    g_calls = &calls;
  }
  void TearDown() override {
    g_calls = nullptr;
    for (int kind : handlerKinds) FileDrop_SetPaneHandler(kind, nullptr);
    EXPECT_EQ(Frame_RevokeDropTarget(Frame_GetContext()), 0);
    FrameOwnSettingsTest::TearDown();
    OleUninitialize();
  }

  std::wstring Project(const wchar_t* name, int tracks) {
    const std::wstring path = TempPath(name);
    QZPROJECT* project = Project_Create(TRUE, 0);
    for (int i = 0; i < tracks; ++i) {
      QZTRACK* track = nullptr;
      Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE);
    }
    EXPECT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveAs, nullptr, FALSE), S_OK);
    Project_Destroy(project, TRUE, FALSE);
    return path;
  }
  std::wstring Junk(const wchar_t* name) {
    const std::wstring path = TempPath(name);
    WriteTextFile(path, "not media at all");
    return path;
  }
  // The centre of a visible tool window, handled by the recording handler.
  std::vector<DockWindow*> Panes() {
    std::vector<DockWindow*> panes;
    for (DockWindow* w : Frame_GetContext()->docks->windows) {
      RECT r{};
      GetWindowRect(w->window, &r);
      if (IsWindowVisible(w->window) && r.right - r.left > 20 && r.bottom - r.top > 20) panes.push_back(w);
    }
    return panes;
  }
  static POINTL Centre(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINTL{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Drops a file on a window as the shell does; the media record the current
  // project then lists for it (null when none).
  QZMEDIA* DropMediaOn(HWND window, const std::wstring& path) {
    FileDataObject data({path});
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(&data, MK_LBUTTON, Centre(window), &effect), S_OK);
    EXPECT_EQ(target->DragOver(MK_LBUTTON, Centre(window), &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(target->Drop(&data, MK_LBUTTON, Centre(window), &effect), S_OK);
    QZMEDIA* media = nullptr;
    return SUCCEEDED(App_CurrentProject->mediaList.FindByPath(path.c_str(), &media)) ? media : nullptr;
  }
  void Handle(DockWindow* pane) {
    FileDrop_SetPaneHandler(pane->kind, &RecordingHandler);
    handlerKinds.push_back(pane->kind);
  }

  IDropTarget* target = nullptr;
  std::vector<PaneCall> calls;
  std::vector<int> handlerKinds;
};

TEST_F(FileDropTest, DroppingAProjectFileOpensItAsTheProject) {
  const std::wstring path = Project(L"dropped \u00e9.tav", 2);
  FileDataObject data({path});
  const POINTL at = Centre(frame);
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragOver(MK_LBUTTON, at, &effect), S_OK) << "project files only: the frame takes it anywhere";
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  ASSERT_EQ(target->Drop(&data, 0, at, &effect), S_OK);
  EXPECT_EQ(std::wstring(App_CurrentProject->path), path);
  EXPECT_EQ(Project_GetTrackCount(App_CurrentProject), 2);
  EXPECT_EQ(data.refs, 1) << "the data object is released after the drop";
  EXPECT_EQ(FileDrop_SourceKey(), 0);
}

TEST_F(FileDropTest, DataWithoutFilesOrWithNothingOpenableIsRefusedSilently) {
  FileDataObject noFiles({});
  noFiles.hasFiles = false;
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(&noFiles, MK_LBUTTON, Centre(frame), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(target->DragOver(MK_LBUTTON, Centre(frame), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(target->DragLeave(), S_OK);
  EXPECT_EQ(target->DragEnter(nullptr, 0, Centre(frame), &effect), E_INVALIDARG);

  FileDataObject missing({tempFolder + L"no such file.wav"});
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(&missing, MK_LBUTTON, Centre(frame), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY)) << "an unopenable file still counts as accepted";
  target->DragLeave();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileDropTest, MovingFromPaneToPaneTellsTheFirstToLeaveBeforeTheSecondIsAsked) {
  std::vector<DockWindow*> panes = Panes();
  ASSERT_GE(panes.size(), 2u) << "the default arrangement shows tool windows";
  Handle(panes[0]);
  Handle(panes[1]);
  FileDataObject data({Junk(L"clip.xyz")});  // unopenable: not files only, so panes take part
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, Centre(panes[0]->window), &effect), S_OK);
  ASSERT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(target->DragOver(MK_LBUTTON, Centre(panes[0]->window), &effect), S_OK);
  EXPECT_EQ(target->DragOver(MK_LBUTTON, Centre(panes[1]->window), &effect), S_OK);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].pane, panes[0]->window);
  EXPECT_EQ(calls[0].mode, DROP_MODE_OVER);
  EXPECT_EQ(calls[1].pane, panes[0]->window);
  EXPECT_EQ(calls[1].mode, DROP_MODE_LEAVE);
  EXPECT_EQ(calls[2].pane, panes[1]->window);
  EXPECT_EQ(calls[2].mode, DROP_MODE_OVER);
  // Released with the right button held: the pane under the point takes the list.
  calls.clear();
  target->DragOver(MK_RBUTTON, Centre(panes[1]->window), &effect);
  calls.clear();
  ASSERT_EQ(target->Drop(&data, 0, Centre(panes[1]->window), &effect), S_OK);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].mode, DROP_MODE_DROP_RIGHT);
  EXPECT_EQ(calls[0].entries, 1u);
}

TEST_F(FileDropTest, OverAPaneWithoutAHandlerTheDragIsRefused) {
  FileDataObject data({Junk(L"other.xyz")});
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, Centre(frame), &effect), S_OK);
  std::vector<DockWindow*> panes = Panes();
  ASSERT_FALSE(panes.empty());
  EXPECT_EQ(target->DragOver(MK_LBUTTON, Centre(panes[0]->window), &effect), S_FALSE);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  target->DragLeave();
}

TEST_F(FileDropTest, AnotherDataObjectAtTheDropLeavesTheFirstDrag) {
  const std::wstring path = Project(L"second.tav", 1);
  FileDataObject first({Junk(L"first.xyz")});
  FileDataObject second({path});
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(&first, MK_LBUTTON, Centre(frame), &effect), S_OK);
  EXPECT_EQ(first.refs, 2);
  ASSERT_EQ(target->Drop(&second, MK_LBUTTON, Centre(frame), &effect), S_OK);
  EXPECT_EQ(first.refs, 1) << "the first drag was left";
  EXPECT_EQ(std::wstring(App_CurrentProject->path), path);
}

TEST_F(FileDropTest, WmDropFilesOpensAProjectOrSaysWhyAFileDoesNotOpen) {
  const std::wstring path = Project(L"classic.tav", 3);
  SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeHDrop({path})), 0);
  EXPECT_EQ(std::wstring(App_CurrentProject->path), path);
  EXPECT_EQ(Project_GetTrackCount(App_CurrentProject), 3);
  EXPECT_TRUE(boxes.empty()) << "a project that opens shows no box: " << testing::PrintToString(boxes.empty() ? std::wstring() : boxes[0]);
  QZPROJECT* before = App_CurrentProject;
  SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeHDrop({tempFolder + L"gone.tav"})), 0);
  ASSERT_EQ(boxes.size(), 1u) << "an unopenable file is accepted and the box says why it does not open";
  EXPECT_NE(boxes[0].find(L"gone.tav"), std::wstring::npos);
  EXPECT_EQ(App_CurrentProject, before);
  boxes.clear();
  SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeHDrop({})), 0);
  EXPECT_TRUE(boxes.empty()) << "an empty drop builds no list";
}

TEST_F(FileDropTest, ADamagedProjectFileDroppedIsReported) {
  const std::wstring path = Project(L"damaged.tav", 1);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFilePointer(file, 40, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
  QZPROJECT* before = App_CurrentProject;
  SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeHDrop({path})), 0);
  EXPECT_EQ(App_CurrentProject, before);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"damaged.tav"), std::wstring::npos);
}

// A project file holding an event no edit could make (one before the
// timeline's start) opens without it, and the user is told which file.
TEST_F(FileDropTest, AProjectWithAnImpossibleEventOpensWithoutItAndSaysSo) {
  const std::wstring path = TempPath(L"impossible.tav");
  QZPROJECT* source = Project_Create(TRUE, 0);
  ASSERT_NE(source, nullptr);
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, source, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  QZEVENT* kept = nullptr;
  QZEVENT* impossible = nullptr;
  ASSERT_EQ(Track_AddEvent(&kept, source, track, 0, 10000000), S_OK);
  ASSERT_EQ(Track_AddEvent(&impossible, source, track, 20000000, 10000000), S_OK);
  impossible->start = -9200000000000000000ll;
  EXPECT_EQ(Project_SaveToPath(source, path.c_str(), kProjectSaveAs, nullptr, FALSE), S_OK);
  Project_Destroy(source, TRUE, FALSE);
  SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeHDrop({path})), 0);
  EXPECT_EQ(std::wstring(App_CurrentProject->path), path);
  ASSERT_EQ(Project_GetTrackCount(App_CurrentProject), 1);
  const QZTRACK* opened = *QzList_Item<QZTRACK*>(App_CurrentProject->tracks, 0);
  ASSERT_EQ(opened->events->count, 1);
  EXPECT_EQ((*QzList_Item<QZEVENT*>(opened->events, 0))->start, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"impossible.tav"), std::wstring::npos);
}

TEST_F(FileDropTest, MalformedDropBlocksAreRefused) {
  OpenList* list = nullptr;
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + 8);
  auto* files = static_cast<DROPFILES*>(GlobalLock(block));
  files->pFiles = 4000;  // beyond the block
  files->fWide = TRUE;
  GlobalUnlock(block);
  EXPECT_EQ(FileDrop_ListFromHDrop(&list, block), E_INVALIDARG);
  files = static_cast<DROPFILES*>(GlobalLock(block));
  files->pFiles = sizeof(DROPFILES);
  memset(reinterpret_cast<BYTE*>(files) + sizeof(DROPFILES), 'a', 8);  // no terminator
  GlobalUnlock(block);
  EXPECT_EQ(FileDrop_ListFromHDrop(&list, block), E_INVALIDARG);
  GlobalFree(block);
  OpenList_Free(list);
}

// What a media drop needs beside the frame: a file-I/O manager to open the
// files and the media pool's bins service with a root bin, as the program
// installs them. At the end the frame's project, whose media came from this
// manager, is replaced by a fresh one before the manager goes.
class MediaDropScope {
 public:
  MediaDropScope() {
    ModelServices_SetMediaBins(MediaBins_ModelService());
    QZPROJECT* project = App_CurrentProject;
    if (project && !project->mediaBins) MediaBins_CreateBin(project, nullptr, L"Project Media", &project->mediaBins);
  }
  ~MediaDropScope() {
    QZPROJECT* used = App_CurrentProject;
    QZPROJECT* fresh = Project_Create(TRUE, 0);
    if (fresh && fresh->mediaBins) MediaBins_DeleteBin(fresh, fresh->mediaBins);
    App_SetActiveProject(fresh);
    if (used) Project_Destroy(used, TRUE, FALSE);
    ModelServices_SetMediaBins(nullptr);
  }

 private:
  test_media::FileIOManagerScope files_;
};

// A mono 16-bit PCM WAV file of a tenth of a second of a rising ramp.
void FileDropWriteWav(const std::wstring& path) {
  constexpr uint32_t kRate = 48000, kSamples = kRate / 10;
  const std::vector<uint8_t> bytes = test_wav::PcmBytes(kRate, 1, kSamples, 13);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

bool BinHolds(const MediaBinEntry* bin, int32_t id) { return MediaBins_CountRefs(bin, static_cast<uint32_t>(id)) > 0; }

TEST_F(FileDropTest, AFinishedRecordingsMediaGoesIntoThePoolsCurrentBin) {
  MediaDropScope media;
  QZPROJECT* project = App_CurrentProject;
  ASSERT_NE(project, nullptr);
  MediaBinEntry* root = project->mediaBins;
  ASSERT_NE(root, nullptr);
  const std::wstring path = TempPath(L"recorded take.wav");
  FileDropWriteWav(path);
  QZMEDIA* recorded = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &recorded), S_OK);
  // The recorder tells the frame of the file by posting a copy of its path.
  auto tell = [&](const std::wstring& file) {
    auto* copy = new wchar_t[file.size() + 1];
    wcscpy(copy, file.c_str());
    SendMessageW(frame, WM_RECORDER_NEW_MEDIA, 0, reinterpret_cast<LPARAM>(copy));
  };
  tell(path);
  EXPECT_TRUE(BinHolds(root, recorded->id));
  EXPECT_EQ(MediaBins_ChildCount(root), 1);
  // A path the project does not list adds nothing.
  tell(TempPath(L"never recorded.wav"));
  EXPECT_EQ(MediaBins_ChildCount(root), 1);
}

TEST_F(FileDropTest, MediaDroppedOnTheProjectMediaWindowGoIntoThePoolsCurrentBin) {
  MediaDropScope media;
  DockWindow* pool = nullptr;
  for (DockWindow* w : Panes()) {
    if (w->kind == kDockKindProjectMedia) pool = w;
  }
  ASSERT_NE(pool, nullptr) << "the default arrangement shows the project media window";
  QZPROJECT* project = App_CurrentProject;
  ASSERT_NE(project, nullptr);
  MediaBinEntry* root = project->mediaBins;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(MediaPool_GetCurrentBin(project), root) << "until a bin is chosen the root is current";

  auto drop = [&](const std::wstring& path) { return DropMediaOn(pool->window, path); };

  const std::wstring first = TempPath(L"drop one.wav"), second = TempPath(L"drop two.wav");
  FileDropWriteWav(first);
  FileDropWriteWav(second);
  QZMEDIA* one = drop(first);
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(BinHolds(root, one->id));

  MediaBinEntry* dropped = nullptr;
  ASSERT_EQ(MediaBins_CreateBin(project, root, L"Dropped", &dropped), S_OK);
  MediaPool_SetCurrentBin(project, dropped);
  QZMEDIA* two = drop(second);
  ASSERT_NE(two, nullptr);
  EXPECT_TRUE(BinHolds(dropped, two->id));
  EXPECT_FALSE(BinHolds(root, two->id));
  // Dropping it again adds no second reference.
  drop(second);
  EXPECT_EQ(MediaBins_ChildCount(dropped), 1);

  // A bin that goes takes the choice with it: the root is current again.
  ASSERT_EQ(MediaBins_DeleteBin(project, dropped), S_OK);
  EXPECT_EQ(MediaPool_GetCurrentBin(project), root);
  EXPECT_TRUE(boxes.empty());
}

// Files dropped on the Edit Details window open as those dropped on the
// frame: media go onto the timeline at the edit cursor, in one undo step,
// the window's rows following; a file nothing opens is named in the box.
TEST_F(FileDropTest, MediaDroppedOnTheEditDetailsWindowGoOntoTheTimelineAtTheCursor) {
  MediaDropScope media;
  ASSERT_EQ(EditDetailsPane_Start(), S_OK);
  ASSERT_EQ(Send(kEditDetailsToggleCommand).result, S_OK);
  DockWindow* details = DockManager_FindKind(Frame_GetContext()->docks, kEditDetailsToolWindow);
  ASSERT_NE(details, nullptr);
  ShowWindow(details->window, SW_SHOWNOACTIVATE);
  TrackViewContext* strip = Frame_GetContext()->timeline->ctx;
  // Frame 60 of the project's 30000/1001 frames a second: where media added at the cursor start.
  constexpr int64_t kCursor = 20020000;
  TrackView_SetCursorAndSelection(strip, kCursor, 0, 0);
  ASSERT_EQ(TrackView_GetCursorTime(strip), kCursor);

  const std::wstring path = TempPath(L"dropped on details.wav");
  FileDropWriteWav(path);
  ASSERT_NE(DropMediaOn(details->window, path), nullptr);
  ASSERT_EQ(Project_GetTrackCount(App_CurrentProject), 1);
  const QZTRACK* track = Project_GetTrackAt(App_CurrentProject, 0);
  ASSERT_TRUE(track && track->events);
  ASSERT_EQ(track->events->count, 1);
  EXPECT_EQ((*QzList_Item<QZEVENT*>(track->events, 0))->start, kCursor);
  EXPECT_TRUE(boxes.empty());

  // What no reader opens is refused as the frame refuses it.
  const std::wstring junk = Junk(L"dropped junk.wav");
  SendMessageW(details->window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeHDrop({junk})), 0);
  EXPECT_EQ(track->events->count, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"dropped junk.wav"), std::wstring::npos) << boxes[0];

  Send(kEditDetailsToggleCommand);
  EditDetailsPane_Stop();
  EXPECT_EQ(FileDrop_SetPaneHandler(kEditDetailsToolWindow, nullptr), nullptr);
}

// The tree item of the text, searched through the whole tree.
HTREEITEM TreeItemNamed(HWND tree, HTREEITEM from, const wchar_t* name) {
  for (HTREEITEM item = from; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t text[260] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 260;
    TreeView_GetItem(tree, &tv);
    if (std::wstring(text) == name) return item;
    if (HTREEITEM inner = TreeItemNamed(tree, TreeView_GetChild(tree, item), name)) return inner;
  }
  return nullptr;
}

// The Project Media window with its pool: shell files dropped on its list
// go into the current bin, on a bin of its tree into that bin.
TEST_F(FileDropTest, MediaDroppedOnThePoolsTreeGoIntoTheBinUnderThePoint) {
  MediaDropScope media;
  QZPROJECT* project = App_CurrentProject;
  ASSERT_NE(project, nullptr);
  MediaBinEntry* root = project->mediaBins;
  MediaBinEntry* dropped = nullptr;
  ASSERT_EQ(MediaBins_CreateBin(project, root, L"Dropped", &dropped), S_OK);
  ASSERT_EQ(MediaPoolPane_Start(), S_OK);
  DockWindow* tool = DockManager_FindKind(Frame_GetContext()->docks, kDockKindProjectMedia);
  ASSERT_NE(tool, nullptr);
  SetWindowPos(tool->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  struct Views {
    HWND tree = nullptr, list = nullptr;
  } pool;
  EnumChildWindows(
      tool->window,
      [](HWND child, LPARAM found) -> BOOL {
        auto* views = reinterpret_cast<Views*>(found);
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (!wcscmp(name, WC_TREEVIEWW)) views->tree = child;
        if (!wcscmp(name, WC_LISTVIEWW) && IsWindowVisible(child)) views->list = child;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&pool));
  ASSERT_NE(pool.tree, nullptr) << "the pool's bin tree";
  ASSERT_NE(pool.list, nullptr) << "the pool's shown list";

  // WM_DROPFILES over the list: the current bin (the root) takes the file.
  const std::wstring first = TempPath(L"pool drop one.wav"), second = TempPath(L"pool drop two.wav"),
                     third = TempPath(L"pool drop three.wav");
  for (const std::wstring& p : {first, second, third}) FileDropWriteWav(p);
  HGLOBAL block = MakeHDrop({first});
  POINTL grid = Centre(pool.list);
  POINT at{grid.x, grid.y};
  ScreenToClient(tool->window, &at);
  auto* files = static_cast<DROPFILES*>(GlobalLock(block));
  files->pt = at;
  GlobalUnlock(block);
  SendMessageW(tool->window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  QZMEDIA* one = nullptr;
  ASSERT_EQ(project->mediaList.FindByPath(first.c_str(), &one), S_OK);
  EXPECT_TRUE(BinHolds(root, one->id));
  EXPECT_FALSE(BinHolds(dropped, one->id));

  // An OLE drag over the bin marks it; the drop puts the media there only.
  HTREEITEM item = TreeItemNamed(pool.tree, TreeView_GetRoot(pool.tree), L"Dropped");
  ASSERT_NE(item, nullptr);
  TreeView_EnsureVisible(pool.tree, item);
  RECT row{};
  ASSERT_TRUE(TreeView_GetItemRect(pool.tree, item, &row, TRUE));
  POINT p{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ClientToScreen(pool.tree, &p);
  const POINTL onBin{p.x, p.y};
  FileDataObject data({second});
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, onBin, &effect), S_OK);
  ASSERT_EQ(target->DragOver(MK_LBUTTON, onBin, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(TreeView_GetDropHilight(pool.tree), item);
  ASSERT_EQ(target->Drop(&data, 0, onBin, &effect), S_OK);
  EXPECT_EQ(TreeView_GetDropHilight(pool.tree), nullptr);
  QZMEDIA* two = nullptr;
  ASSERT_EQ(project->mediaList.FindByPath(second.c_str(), &two), S_OK);
  EXPECT_TRUE(BinHolds(dropped, two->id));
  EXPECT_FALSE(BinHolds(root, two->id));

  // Over the tree where no bin is, the drag is refused and nothing is added.
  RECT tree{};
  GetClientRect(pool.tree, &tree);
  POINT below{tree.right / 2, tree.bottom - 4};
  ClientToScreen(pool.tree, &below);
  FileDataObject refused({third});
  effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(&refused, MK_LBUTTON, POINTL{below.x, below.y}, &effect), S_OK);
  EXPECT_EQ(target->DragOver(MK_LBUTTON, POINTL{below.x, below.y}, &effect), S_FALSE);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  ASSERT_EQ(target->Drop(&refused, 0, POINTL{below.x, below.y}, &effect), S_OK);
  QZMEDIA* three = nullptr;
  EXPECT_FALSE(SUCCEEDED(project->mediaList.FindByPath(third.c_str(), &three)) && three);
  EXPECT_TRUE(boxes.empty());
  MediaPoolPane_Stop();
}

// The Explorer window over a folder of its own, with a "Takes" folder in it
// and the files to drop lying elsewhere.
class ExplorerDropTest : public FileDropTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FileDropTest::SetUp());
    media_ = new MediaDropScope;
    shown = tempFolder + L"explorer shown";
    takes = shown + L"\\Takes";
    // Wine's shortcuts keep their target in the ANSI code page: the files a
    // shortcut is made to lie in a folder of plain letters.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    elsewhere = std::wstring(temp) + L"tavro explorer drop " + std::to_wstring(GetCurrentProcessId());
    for (const std::wstring& f : {shown, takes, elsewhere}) {
      RemoveTree(f);  // left by a run that stopped early
      ASSERT_TRUE(CreateDirectoryW(f.c_str(), nullptr));
    }
    ASSERT_EQ(ExplorerFramePane_Start(), S_OK);
    int kind = -1;
    for (int k = 0; k < kWindowSetKinds; ++k)
      if (WindowSet_KindCommand(k) == CMD_VIEW_EXPLORER) kind = k;
    ASSERT_GE(kind, 0);
    tool = DockManager_FindKind(Frame_GetContext()->docks, kind);
    if (!tool) Send(CMD_VIEW_EXPLORER);
    tool = DockManager_FindKind(Frame_GetContext()->docks, kind);
    ASSERT_NE(tool, nullptr);
    ShowWindow(tool->window, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(ExplorerFramePane_Attach());
    SetWindowPos(tool->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    control = ExplorerPane_Control();
    ASSERT_NE(control, nullptr);
    list = reinterpret_cast<HWND>(SendMessageW(control, QZEXP_GETCHILD, kExpChildList, 0));
    SendMessageW(control, QZEXP_NAVIGATE, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    Pump();
    wchar_t path[MAX_PATH] = {};
    SendMessageW(control, QZEXP_GETPATH, MAX_PATH, reinterpret_cast<LPARAM>(path));
    ASSERT_EQ(std::wstring(path), shown);
    previousTracker = ExplorerPane_InstallMenuChooser(&tracker_);
    g_answer = 0;
    g_menus.clear();
  }
  void TearDown() override {
    ExplorerPane_InstallMenuChooser(previousTracker);
    ExplorerFramePane_Stop();
    delete media_;
    for (const std::wstring& f : {shown, elsewhere}) RemoveTree(f);
    FileDropTest::TearDown();
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  static void RemoveTree(const std::wstring& path) {
    std::wstring from = path;
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationW(&op);
  }
  static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  std::wstring Source(const wchar_t* name) {
    const std::wstring path = elsewhere + L"\\" + name;
    FileDropWriteWav(path);
    return path;
  }
  // The screen point over the list's row of the name, or over its empty part.
  POINTL RowPoint(const wchar_t* name) {
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
      wchar_t text[MAX_PATH] = {};
      ListView_GetItemText(list, i, 0, text, MAX_PATH);
      if (std::wstring(text) != name) continue;
      RECT r{};
      ListView_GetItemRect(list, i, &r, LVIR_LABEL);
      POINT p{r.left + 4, (r.top + r.bottom) / 2};
      ClientToScreen(list, &p);
      return POINTL{p.x, p.y};
    }
    ADD_FAILURE() << "no row";
    return POINTL{0, 0};
  }
  POINTL EmptyPoint() {
    RECT r{};
    GetClientRect(list, &r);
    POINT p{r.right - 10, r.bottom - 10};
    ClientToScreen(list, &p);
    return POINTL{p.x, p.y};
  }
  // A drag from the shell with the button, over the point and dropped there.
  DWORD DragAndDrop(const std::vector<std::wstring>& paths, POINTL at, DWORD button) {
    FileDataObject data(paths);
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(&data, button, at, &effect), S_OK);
    target->DragOver(button, at, &effect);  // S_FALSE where refused
    const DWORD shown = effect;
    EXPECT_EQ(target->Drop(&data, 0, at, &effect), S_OK);
    Pump();
    return shown;
  }
  static UINT Tracker(HMENU menu, POINT) {
    std::vector<UINT> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) items.push_back(GetMenuItemID(menu, i));
    g_menus.push_back(items);
    return g_answer;
  }

  static inline UINT g_answer = 0;
  static inline std::vector<std::vector<UINT>> g_menus;
  MediaDropScope* media_ = nullptr;
  QzMenuChooserCall tracker_{[](HMENU menu, HWND, POINT screen) { return Tracker(menu, screen); }};
  IQzMenuChooser* previousTracker = nullptr;
  DockWindow* tool = nullptr;
  HWND control = nullptr, list = nullptr;
  std::wstring shown, takes, elsewhere;
};

TEST_F(ExplorerDropTest, ShellFilesDroppedOnTheWindowAreCopiedIntoTheFolderThere) {
  // WM_DROPFILES on the tool window, at the empty part of the list: the folder shown takes the file.
  const std::wstring first = Source(L"first.wav");
  HGLOBAL block = MakeHDrop({first});
  POINTL empty = EmptyPoint();
  POINT at{empty.x, empty.y};
  ScreenToClient(tool->window, &at);
  auto* files = static_cast<DROPFILES*>(GlobalLock(block));
  files->pt = at;
  GlobalUnlock(block);
  SendMessageW(tool->window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  Pump();
  EXPECT_TRUE(Exists(shown + L"\\first.wav"));
  EXPECT_TRUE(Exists(first)) << "a left-button drop copies";

  // An OLE drag over the folder's row marks it and drops into it.
  const std::wstring second = Source(L"second.wav");
  FileDataObject data({second});
  DWORD effect = DROPEFFECT_COPY;
  const POINTL row = RowPoint(L"Takes");
  ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, row, &effect), S_OK);
  ASSERT_EQ(target->DragOver(MK_LBUTTON, row, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  int marked = -1;
  for (int i = 0; i < ListView_GetItemCount(list); ++i)
    if (ListView_GetItemState(list, i, LVIS_DROPHILITED)) marked = i;
  EXPECT_GE(marked, 0) << "the folder under the point shows that it takes the files";
  ASSERT_EQ(target->Drop(&data, 0, row, &effect), S_OK);
  Pump();
  EXPECT_TRUE(Exists(takes + L"\\second.wav"));
  EXPECT_TRUE(Exists(second));
  for (int i = 0; i < ListView_GetItemCount(list); ++i) EXPECT_FALSE(ListView_GetItemState(list, i, LVIS_DROPHILITED));
  EXPECT_TRUE(g_menus.empty()) << "no menu for a left-button drop";
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ExplorerDropTest, ARightButtonDropAsksWhatToDoWithTheFiles) {
  struct Case {
    UINT answer;
    bool copied, sourceStays, shortcut;
  };
  const Case cases[] = {
      {kExplorerDropCopy, true, true, false},
      {kExplorerDropMove, true, false, false},
      {kExplorerDropShortcut, false, true, true},
      {IDCANCEL, false, true, false},
      {0, false, true, false},  // the menu dismissed
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::wstring name = L"take " + std::to_wstring(++n) + L".wav";
    const std::wstring source = Source(name.c_str());
    g_answer = c.answer;
    g_menus.clear();
    EXPECT_EQ(DragAndDrop({source}, RowPoint(L"Takes"), MK_RBUTTON), static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(g_menus.size(), 1u);
    EXPECT_EQ(g_menus[0], (std::vector<UINT>{kExplorerDropCopy, kExplorerDropMove, kExplorerDropShortcut,
                                             0 /* separator */, IDCANCEL}));
    EXPECT_EQ(Exists(takes + L"\\" + name), c.copied);
    EXPECT_EQ(Exists(source), c.sourceStays);
    const std::wstring link = takes + L"\\" + name + L" - Shortcut.lnk";
    EXPECT_EQ(Exists(link), c.shortcut);
    if (c.shortcut) {
      wchar_t resolved[MAX_PATH] = {};
      EXPECT_EQ(QzResolveShortcut(link.c_str(), resolved, MAX_PATH), S_OK);
      EXPECT_EQ(_wcsicmp(resolved, source.c_str()), 0);
    }
  }
  EXPECT_TRUE(boxes.empty());
}

// Over the Explorer the drag's cursor says whether a folder is there; a
// right-button drop where none takes files asks nothing and changes nothing.
TEST_F(ExplorerDropTest, WithoutAFolderUnderThePointNothingIsAskedOrPlaced) {
  const std::wstring source = Source(L"lost.wav");
  g_answer = kExplorerDropMove;
  HWND toolbar = reinterpret_cast<HWND>(SendMessageW(control, QZEXP_GETCHILD, kExpChildToolbar, 0));
  ASSERT_NE(toolbar, nullptr);
  RECT r{};
  GetWindowRect(toolbar, &r);
  const POINTL over{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(DragAndDrop({source}, over, MK_RBUTTON), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_TRUE(g_menus.empty());
  EXPECT_TRUE(Exists(source));
  EXPECT_FALSE(Exists(shown + L"\\lost.wav"));
}

}  // namespace
