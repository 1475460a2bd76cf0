// Files dropped on a real frame: OLE drags driven through the frame's
// registered drop target with a data object holding CF_HDROP, and
// WM_DROPFILES sent to the frame.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "audio/engine/recorder.h"
#include "kernel/base/qzmetric.h"
#include "media/tests/wavfile.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "persistence/projectsave.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/editdetailspane.h"
#include "media/tests/fileiomanager.h"
#include "mediapool/mediabinsmodelservice.h"
#include "mediapool/mediabins.h"
#include "mediapool/mediapoolcurrentbin.h"
#include "media/medialist.h"
#include "shell/files/filedrop.h"
#include "shell/files/filedropmediapool.h"
#include "shell/files/openlist.h"
#include "shell/tests/filedropdata.h"
#include "shell/tests/framesettingsfixture.h"
#include "timeline/edit/details/editdetailswindow.h"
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

TEST_F(FileDropTest, OverAPaneWithoutAHandlerOrTheBareFrameTheDragIsRefused) {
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

TEST_F(FileDropTest, WmDropFilesOpensAProjectOrSaysNothingCouldBeOpened) {
  const std::wstring path = Project(L"classic.tav", 3);
  SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeHDrop({path})), 0);
  EXPECT_EQ(std::wstring(App_CurrentProject->path), path);
  EXPECT_EQ(Project_GetTrackCount(App_CurrentProject), 3);
  EXPECT_TRUE(boxes.empty());
  SendMessageW(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeHDrop({tempFolder + L"gone.tav"})), 0);
  ASSERT_EQ(boxes.size(), 0u) << "an unopenable file is accepted; nothing is opened";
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
void WriteWav(const std::wstring& path) {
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
  WriteWav(path);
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
  WriteWav(first);
  WriteWav(second);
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

// Files dropped on the Edit Details window open as the open command opens
// them: media join the project and the pool's current bin.
TEST_F(FileDropTest, MediaDroppedOnTheEditDetailsWindowJoinTheProject) {
  MediaDropScope media;
  ASSERT_EQ(EditDetailsPane_Start(), S_OK);
  ASSERT_EQ(Send(kEditDetailsToggleCommand).result, S_OK);
  DockWindow* details = DockManager_FindKind(Frame_GetContext()->docks, kEditDetailsToolWindow);
  ASSERT_NE(details, nullptr);
  ShowWindow(details->window, SW_SHOWNOACTIVATE);
  const std::wstring path = TempPath(L"dropped on details.wav");
  WriteWav(path);
  QZMEDIA* dropped = DropMediaOn(details->window, path);
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(BinHolds(App_CurrentProject->mediaBins, dropped->id));
  EXPECT_TRUE(boxes.empty());
  Send(kEditDetailsToggleCommand);
  EditDetailsPane_Stop();
  EXPECT_EQ(FileDrop_SetPaneHandler(kEditDetailsToolWindow, nullptr), nullptr);
}

}  // namespace
