// Files dropped onto the Trimmer window through the frame's drop target, as
// the shell drags them: they open in the trimmer (the first shown, the others
// in its history) and nothing reaches the timeline; while dragging, inverted
// frames, one row per file over its length, show where they go; a right-button drop asks
// first; the trimmer's own drag is handled; a dropped list is sorted as the
// open list sorts it (a file no reader opens is refused and left out).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/ui/qzerrorbox.h"
#include "media/mediarecord.h"
#include "media/tests/fileiomanager.h"
#include "media/tests/wavfile.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "preview/trimmer/trimmerdrop.h"
#include "preview/trimmer/trimmerhistory.h"
#include "preview/trimmer/trimmerpane.h"
#include "shell/app/framecontext.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docksysmenu.h"
#include "shell/docking/dockwindow.h"
#include "shell/files/filedrop.h"
#include "interchange/open/openlist.h"
#include "interchange/open/openlisthost.h"
#include "shell/frame/trimmerdock.h"
#include "shell/tests/filedropdata.h"
#include "shell/tests/framesettingsfixture.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "shell/startup/programservices.h"

namespace {

using droptest::FileDataObject;

constexpr DWORD kTrimmerDropVersion = 0x0A0001D5;
const wchar_t kTrimmerDropProduct[] = L"Tavro Trimmer Drop Test";
constexpr int64_t kFileLength = 10000000;  // the dropped files' second

// The keys a user presses in the popup menu that opens next (from a timer
// inside its loop): Down selects the first item, Return chooses it, Escape
// cancels.
std::vector<WPARAM> g_menuKeys;
void CALLBACK PressMenuKeys(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (!menu || !IsWindowVisible(menu)) return;
  KillTimer(nullptr, timer);
  for (WPARAM key : g_menuKeys) {
    PostMessageW(menu, WM_KEYDOWN, key, 1);
    PostMessageW(menu, WM_KEYUP, key, 0xC0000001);
  }
  g_menuKeys.clear();
}

class TrimmerDropTest : public framefixture::FrameOwnSettingsTest {
 protected:
  TrimmerDropTest() : FrameOwnSettingsTest(kTrimmerDropProduct, kTrimmerDropVersion) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrameOwnSettingsTest::SetUp());
    files_ = std::make_unique<test_media::FileIOManagerScope>();
    SetWindowPos(frame, nullptr, 0, 0, 1100, 760, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    ASSERT_EQ(Frame_RegisterDropTarget(Frame_GetContext()), S_OK);
    target = Frame_GetDropTarget();
    ASSERT_NE(target, nullptr);
    DockManager* docks = Frame_GetContext()->docks;
    DockWindow* tool = DockManager_FindKind(docks, kDockKindTrimmer);
    if (!tool) tool = DockManager_OpenKind(docks, kDockKindTrimmer, RECT{120, 120, 720, 520});
    ASSERT_NE(tool, nullptr);
    // Over the timeline, attached to the frame, so that the point finds it.
    SendMessageW(tool->window, WM_SYSCOMMAND, kDockSysAllowDocking, 0);
    DockWindow_AttachToFrame(tool, RECT{100, 120, 800, 460});
    ShowWindow(tool->window, SW_SHOWNA);
    SetWindowPos(tool->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ProgramServices_InstallPaneHosts();  // the hosts start-up installs
    ASSERT_EQ(TrimmerDock_Start(), S_OK);
    started = true;
    ASSERT_TRUE(TrimmerDock_Attach());
    pane = Trimmer_GetPane();
    ASSERT_NE(pane, nullptr);
    Pump();
    for (const wchar_t* name : {L"first take.wav", L"second take.wav"}) {
      paths.push_back(TempPath(name));
      Write(paths.back(), test_wav::PcmBytes(48000, 2, 48000, static_cast<int>(paths.size()) + 2));
    }
  }
  void TearDown() override {
    KillTimer(nullptr, menuTimer);
    Frame_RevokeDropTarget(Frame_GetContext());
    // The media came from this test's file-I/O manager: the trimmer lets go of them first.
    if (Trimmer_GetPane()) Trimmer_UnloadMedia(Trimmer_GetPane(), FALSE);
    if (started) TrimmerDock_Stop();
    ProgramServices_UninstallPaneHosts();
    App_NewProject(FALSE);
    FrameOwnSettingsTest::TearDown();
    files_.reset();
  }
  static void Write(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  // A screen point over the trimmer strip's event area, at a fraction of its width.
  POINTL OverStrip(double fraction) {
    const RECT area = pane->ctx->panes[kPaneEventArea]->rect;
    POINT p{area.left + static_cast<LONG>((area.right - area.left) * fraction), (area.top + area.bottom) / 2};
    ClientToScreen(pane->strip, &p);
    return POINTL{p.x, p.y};
  }
  COLORREF StripPixel(POINT p) {
    HDC dc = GetDC(pane->strip);
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(pane->strip, dc);
    return c;
  }
  std::vector<RECT> Feedback() {
    RECT rects[8];
    const int n = TrimmerDrop_FeedbackRects(rects, 8);
    return std::vector<RECT>(rects, rects + std::min(n, 8));
  }
  int Events() {
    int n = 0;
    for (int i = 0; i < Project_GetTrackCount(App_CurrentProject); ++i) {
      const QZTRACK* track = Project_GetTrackAt(App_CurrentProject, i);
      n += track && track->events ? track->events->count : 0;
    }
    return n;
  }
  void AnswerMenuWith(std::vector<WPARAM> keys) {
    g_menuKeys = std::move(keys);
    menuTimer = SetTimer(nullptr, 0, 30, &PressMenuKeys);
  }
  bool Shows(const std::wstring& path) { return pane->area.media && lstrcmpiW(pane->area.media->path, path.c_str()) == 0; }

  IDropTarget* target = nullptr;
  TrimmerPane* pane = nullptr;
  std::vector<std::wstring> paths;
  UINT_PTR menuTimer = 0;
  bool started = false;

 private:
  std::unique_ptr<test_media::FileIOManagerScope> files_;
};

TEST_F(TrimmerDropTest, DroppedFilesOpenInTheTrimmerWithFramesWhileDragging) {
  FileDataObject data(paths);
  DWORD effect = DROPEFFECT_COPY;
  const POINTL at = OverStrip(0.25);
  ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragOver(MK_LBUTTON, at, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  // Two rows sharing the event area's height, from the pointer to the visible end.
  const RECT area = pane->ctx->panes[kPaneEventArea]->rect;
  std::vector<RECT> frames = Feedback();
  ASSERT_EQ(frames.size(), 2u);
  POINT client{at.x, at.y};
  ScreenToClient(pane->strip, &client);
  EXPECT_NEAR(frames[0].left, client.x, 1);
  EXPECT_EQ(frames[0].top, area.top);
  EXPECT_EQ(frames[0].bottom, frames[1].top);
  EXPECT_EQ(frames[1].bottom, area.bottom);
  // Each over its file's length (a second), not to the visible end.
  const int right = std::min<int>(
      area.right, TrackView_TimeToX(pane->ctx, TrackView_XToTime(pane->ctx, client.x) + kFileLength));
  EXPECT_LT(right, area.right) << "the files are shorter than the view";
  EXPECT_NEAR(frames[0].right, right, 1);
  EXPECT_NEAR(frames[1].right, right, 1);
  EXPECT_LE(std::abs((frames[0].bottom - frames[0].top) - (frames[1].bottom - frames[1].top)), 3);
  // Moved further right, the frames follow; where they were the strip is as it was drawn.
  const POINT edge{frames[0].left, (frames[0].top + frames[0].bottom) / 2};
  const COLORREF framed = StripPixel(edge);
  const POINTL later = OverStrip(0.6);
  EXPECT_EQ(target->DragOver(MK_LBUTTON, later, &effect), S_OK);
  EXPECT_EQ(StripPixel(edge), framed ^ 0xFFFFFF) << "the frame was drawn inverted and taken away again";
  frames = Feedback();
  ASSERT_EQ(frames.size(), 2u);
  client = POINT{later.x, later.y};
  ScreenToClient(pane->strip, &client);
  EXPECT_NEAR(frames[0].left, client.x, 1);

  ASSERT_EQ(target->Drop(&data, MK_LBUTTON, later, &effect), S_OK);
  Pump();
  EXPECT_TRUE(Feedback().empty()) << "the frames go with the drop";
  EXPECT_TRUE(Shows(paths[0])) << "the first file is shown";
  EXPECT_EQ(pane->area.rowCount, 1);
  EXPECT_EQ(TrimmerHistory_Count(App_CurrentProject), 2);
  EXPECT_NE(TrimmerHistory_Find(App_CurrentProject, paths[1].c_str()), nullptr) << "the second joins the history";
  EXPECT_EQ(GetFocus(), pane->strip);
  EXPECT_EQ(Events(), 0) << "nothing goes onto the timeline";
  EXPECT_TRUE(boxes.empty());
  // The second, chosen in the history combo, shows whole though it was never opened.
  const int second = static_cast<int>(SendMessageW(pane->combo, CB_GETCOUNT, 0, 0)) - 1;
  ASSERT_EQ(second, 2);
  SendMessageW(pane->combo, CB_SETCURSEL, second, 0);
  SendMessageW(pane->window, WM_COMMAND, MAKEWPARAM(kTrimmerComboId, CBN_SELENDOK),
               reinterpret_cast<LPARAM>(pane->combo));
  Pump();
  EXPECT_TRUE(Shows(paths[1]));
  EXPECT_EQ(pane->ctx->visibleDuration, Trimmer_MediaLength(pane)) << "the strip shows the whole media";
}

TEST_F(TrimmerDropTest, ARightButtonDropAsksFirst) {
  const struct {
    const char* name;
    std::vector<WPARAM> keys;
    bool opens;
  } cases[] = {
      {"cancelled", {VK_ESCAPE}, false},
      {"open in trimmer chosen", {VK_DOWN, VK_RETURN}, true},
  };
  for (const auto& c : cases) {
    Trimmer_UnloadMedia(pane, FALSE);
    FileDataObject data({paths[1]});
    DWORD effect = DROPEFFECT_COPY;
    const POINTL at = OverStrip(0.5);
    ASSERT_EQ(target->DragEnter(&data, MK_RBUTTON, at, &effect), S_OK) << c.name;
    EXPECT_EQ(target->DragOver(MK_RBUTTON, at, &effect), S_OK) << c.name;
    AnswerMenuWith(c.keys);
    ASSERT_EQ(target->Drop(&data, 0, at, &effect), S_OK) << c.name;
    Pump();
    EXPECT_TRUE(g_menuKeys.empty()) << c.name << ": the menu was shown and answered";
    EXPECT_EQ(Shows(paths[1]), c.opens) << c.name;
    EXPECT_TRUE(Feedback().empty()) << c.name;
  }
}

TEST_F(TrimmerDropTest, ItsOwnDragAndAFileThatWillNotOpen) {
  // The trimmer's own media drag coming back over it: taken, and nothing opens again.
  OpenList* list = nullptr;
  ASSERT_EQ(OpenList_Add(&list, paths[0].c_str()), S_OK);
  FrameContext* context = Frame_GetContext();
  ASSERT_EQ(FileDrop_Enter(context, list, kDockKindTrimmer), 1);
  const POINTL at = OverStrip(0.5);
  EXPECT_EQ(FileDrop_Over(context, list, at.x, at.y), kDropCursorAccept);
  EXPECT_TRUE(Feedback().empty());
  FileDrop_Drop(context, list, at.x, at.y, FALSE);
  FileDrop_Leave(context);
  OpenList_Free(list);
  EXPECT_EQ(pane->area.media, nullptr);

  // A file no reader opens: refused while dragging, and dropped all the same it opens nothing and asks nothing.
  const std::wstring junk = TempPath(L"notes.wav");
  Write(junk, std::vector<uint8_t>(64, 'x'));
  FileDataObject data({junk});
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, at, &effect), S_OK);
  target->DragOver(MK_LBUTTON, at, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  ASSERT_EQ(target->Drop(&data, MK_LBUTTON, at, &effect), S_OK);
  Pump();
  EXPECT_EQ(pane->area.media, nullptr);
  EXPECT_TRUE(boxes.empty());
}

// The program's side of the open list as far as a drop needs it: edit lists
// are queued for import (counted), the media-only calls do nothing.
struct ImportingHost final : IOpenListHost {
  HWND frame = nullptr;
  std::vector<std::wstring> imported;
  HWND Frame() override { return frame; }
  HRESULT OpenProject(const wchar_t*) override { return E_FAIL; }
  HRESULT AddMediaToProject(const wchar_t*) override { return S_OK; }
  HRESULT ImportEditList(const wchar_t* path, int) override {
    imported.emplace_back(path);
    return S_OK;
  }
  // An archive is extracted into the temporary folder; its failure is shown as the program shows it.
  HRESULT ChooseArchiveFolder(wchar_t* folder, int size) override {
    return GetTempPathW(static_cast<DWORD>(size), folder) ? S_OK : E_FAIL;
  }
  void ReportArchiveFailure(const wchar_t* path, HRESULT why) override {
    QzErrorHandler_MsgBox(frame, MB_ICONERROR, 0, why, path, 0);
  }
  HQZMETRIC SettingsKey() override { return nullptr; }
};

// A dropped list is sorted as the program's open list sorts it: a file no
// reader opens is left out, an edit list is imported before the media open in
// the trimmer, and a damaged archive names itself in its box and keeps the
// media out of the trimmer.
TEST_F(TrimmerDropTest, DroppedListsAreSortedThroughTheOpenList) {
  const std::wstring junk = TempPath(L"notes.wav");
  Write(junk, std::vector<uint8_t>(64, 'x'));
  const std::wstring archive = TempPath(L"takes.zip");
  std::vector<uint8_t> zip = {'P', 'K', 3, 4};
  zip.resize(64, 0);
  Write(archive, zip);
  const std::wstring edl = TempPath(L"cut list.edl");
  const std::string edlText =
      "TITLE: CUT LIST\r\nFCM: NON-DROP FRAME\r\n\r\n"
      "001  AX       AA/V  C        00:00:00:00 00:00:01:00 00:00:00:00 00:00:01:00\r\n";
  Write(edl, std::vector<uint8_t>(edlText.begin(), edlText.end()));
  ImportingHost host;
  host.frame = frame;
  IOpenListHost* previous = OpenList_InstallHost(&host);
  const struct {
    const char* name;
    std::vector<std::wstring> files;
    bool shown;      // the wave file is shown in the trimmer
    size_t boxes;    // error boxes
    size_t imports;  // edit lists queued for import
  } cases[] = {
      {"a file nothing reads, then media", {junk, paths[0]}, true, 0, 0},
      {"media, then an edit list", {paths[0], edl}, true, 0, 1},
      {"an archive and media", {archive, paths[0]}, false, 1, 0},
  };
  for (const auto& c : cases) {
    Trimmer_UnloadMedia(pane, FALSE);
    boxes.clear();
    host.imported.clear();
    FileDataObject data(c.files);
    DWORD effect = DROPEFFECT_COPY;
    const POINTL at = OverStrip(0.5);
    ASSERT_EQ(target->DragEnter(&data, MK_LBUTTON, at, &effect), S_OK) << c.name;
    EXPECT_EQ(target->DragOver(MK_LBUTTON, at, &effect), S_OK) << c.name;
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY)) << c.name;
    ASSERT_EQ(target->Drop(&data, MK_LBUTTON, at, &effect), S_OK) << c.name;
    Pump();
    EXPECT_EQ(Shows(paths[0]), c.shown) << c.name;
    EXPECT_EQ(boxes.size(), c.boxes) << c.name;
    if (c.boxes && !boxes.empty())
      EXPECT_NE(boxes[0].find(L"takes.zip"), std::wstring::npos) << c.name << ": " << boxes[0];
    EXPECT_EQ(host.imported.size(), c.imports) << c.name;
    if (c.imports && !host.imported.empty()) EXPECT_EQ(lstrcmpiW(host.imported[0].c_str(), edl.c_str()), 0);
    EXPECT_EQ(TrimmerHistory_Find(App_CurrentProject, junk.c_str()), nullptr) << c.name;
    EXPECT_EQ(TrimmerHistory_Find(App_CurrentProject, edl.c_str()), nullptr) << c.name;
  }
  OpenList_InstallHost(previous);
}

}  // namespace
