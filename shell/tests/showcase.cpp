// Shows the main frame with a toolbar-style tool window docked in its band
// by a real drag, with menus showing item images, and then the import
// dialog with a numbered still chosen on its image-sequence page, each for a
// few seconds, so that they can be looked at or photographed under an X server. Not a
// test: run it by hand (`shell_showcase.exe`, TAVRO_SHOWCASE_SECONDS sets
// how long, 8 by default).
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shell/docking/dockband.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/docksysmenu.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/frametoolbar.h"
#include "kernel/audio/qzaudiofx.h"
#include "render/rendercore.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/files/render/nonrealtimefxdialog.h"
#include "shell/files/render/prerendercleanup.h"
#include "shell/files/render/previewformatdialog.h"
#include "shell/files/projectproperties/projectpropertiessheet.h"
#include "shell/app/menuimages.h"
#include "shell/tests/framefixture.h"
#include "ui/toolbars/commandbuttons.h"

namespace {

constexpr int kImageSize = 16;
constexpr int kImageCount = 256;

LPARAM Point(POINT p) { return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)); }

// Every image a small square with a frame, in a colour of its own.
HIMAGELIST MakeImages() {
  HIMAGELIST list = ImageList_Create(kImageSize, kImageSize, ILC_COLOR32, kImageCount, 0);
  BITMAPINFO info{{sizeof(BITMAPINFOHEADER), kImageSize * kImageCount, -kImageSize, 1, 32, BI_RGB}};
  void* bits = nullptr;
  HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < kImageSize; ++y) {
    for (int x = 0; x < kImageSize * kImageCount; ++x) {
      const int i = x / kImageSize, u = x % kImageSize;
      const bool edge = u < 2 || u > 13 || y < 2 || y > 13;
      const uint32_t colour = edge ? 0xFF202020u : 0xFF000000u | ((i * 97) % 200 + 40) << 16 | ((i * 57) % 200 + 40) << 8 | 200u;
      pixels[y * kImageSize * kImageCount + x] = colour;
    }
  }
  ImageList_Add(list, strip, nullptr);
  DeleteObject(strip);
  return list;
}

// The frame's messages for the time asked.
void RunFor(int seconds) {
  const DWORD until = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  while (static_cast<int>(until - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

class Showcase : public framefixture::FrameTest {};

TEST_F(Showcase, ABandWindowAndAMenuWithImages) {
  const char* env = std::getenv("TAVRO_SHOWCASE_SECONDS");
  const int seconds = env ? std::max(1, std::atoi(env)) : 8;
  SetWindowPos(frame, nullptr, 20, 20, 1200, 740, SWP_NOZORDER);
  ShowWindow(frame, SW_SHOW);
  HIMAGELIST images = MakeImages();
  Frame_SetMenuImageList(images);
  DockManager* docks = Frame_GetContext()->docks;
  POINT top{0, 0};
  ClientToScreen(frame, &top);
  DockWindow* w = DockWindow_CreateWithFlags(docks, 22, L"Band Tool", RECT{top.x + 600, top.y + 300, top.x + 820, top.y + 360},
                                             DOCKF_ALLOWED | DOCKF_TOOLBAR_CAPABLE | DOCKF_TOOLBAR_STYLE);
  ASSERT_NE(w, nullptr);
  // Dragged by its caption until its top edge reaches the band.
  POINT client{0, 0};
  ClientToScreen(w->window, &client);
  RECT r{};
  GetWindowRect(w->window, &r);
  const POINT from{r.left + 30, client.y - 4};
  SendMessageW(w->window, WM_NCLBUTTONDOWN, HTCAPTION, Point(from));
  for (int i = 1; i <= 4; ++i) {
    POINT at{from.x, from.y + (top.y - r.top) * i / 4};
    ScreenToClient(GetCapture(), &at);
    SendMessageW(GetCapture(), WM_MOUSEMOVE, MK_LBUTTON, Point(at));
  }
  SendMessageW(GetCapture(), WM_LBUTTONUP, 0, 0);
  EXPECT_TRUE(DockBand_Holds(w));
  // The frame runs for the time asked; a real click on "File" (from the X
  // server, for example with xdotool) opens the menu with its images.
  SetForegroundWindow(frame);
  RunFor(seconds);
  EndMenu();
  Frame_SetMenuImageList(nullptr);
  ImageList_Destroy(images);
}

// A tool window attached to the frame without docking, the main toolbar
// floating with its loaded images, and a floating small-caption window with
// its grip glyphs.
TEST_F(Showcase, AnAttachedWindowAndTheFloatingToolbar) {
  const char* env = std::getenv("TAVRO_SHOWCASE_SECONDS");
  const int seconds = env ? std::max(1, std::atoi(env)) : 8;
  SetWindowPos(frame, nullptr, 20, 20, 1200, 740, SWP_NOZORDER);
  ShowWindow(frame, SW_SHOW);
  DockManager* docks = Frame_GetContext()->docks;
  if (DockWindow* trimmer = DockManager_FindKind(docks, 2)) {
    // No longer docking, it stays attached where it was; then it is put over the timeline.
    SendMessageW(trimmer->window, WM_SYSCOMMAND, kDockSysAllowDocking, 0);
    DockWindow_AttachToFrame(trimmer, RECT{320, 400, 720, 520});
  }
  POINT top{0, 0};
  ClientToScreen(frame, &top);
  FrameToolbar_SetFloating(0, TRUE, POINT{top.x + 300, top.y + 520});
  DockWindow* scopes =
      DockWindow_CreateToolWindow(docks, 12, L"Video Scopes", RECT{top.x + 760, top.y + 480, top.x + 1060, top.y + 660}, true);
  SetForegroundWindow(frame);
  RunFor(2);
  // The X server stacks the windows as they were shown: raise the floating and attached ones over the frame.
  DockWindow* trimmer = DockManager_FindKind(docks, 2);
  for (HWND w : {FrameToolbar_Pane(0), scopes ? scopes->window : nullptr, trimmer ? trimmer->window : nullptr}) {
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(w, SW_HIDE);
    ShowWindow(w, SW_SHOWNA);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  RunFor(seconds);
}

// The import dialog over a folder of three numbered stills, the first one
// selected (from another thread, as a user's click would) so that the page
// offers its sequence; the dialog is cancelled when the time is up.
TEST_F(Showcase, TheImportDialogOffersASequence) {
  const char* env = std::getenv("TAVRO_SHOWCASE_SECONDS");
  const int seconds = env ? std::max(1, std::atoi(env)) : 8;
  ShowWindow(frame, SW_SHOW);
  std::vector<uint8_t> bmp(54 + 4 * 3 * 2, 0x60);
  const uint32_t header[] = {static_cast<uint32_t>(bmp.size()), 0, 54, 40, 4, 2};
  bmp[0] = 'B';
  bmp[1] = 'M';
  std::memcpy(&bmp[2], header, sizeof(header));
  const uint16_t planesAndBits[] = {1, 24};
  std::memcpy(&bmp[26], planesAndBits, sizeof(planesAndBits));
  std::memset(&bmp[30], 0, 24);
  for (const wchar_t* name : {L"shot 0007.bmp", L"shot 0008.bmp", L"shot 0009.bmp"}) {
    HANDLE file = CreateFileW(TempPath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bmp.data(), static_cast<DWORD>(bmp.size()), &written, nullptr);
    CloseHandle(file);
  }
  IFileDialogAnswers* answers = FileDialog_InstallAnswers(nullptr);
  static int shownFor = 0;
  shownFor = seconds;
  HANDLE thread = CreateThread(
      nullptr, 0, [](void*) -> DWORD {
        HWND dialog = nullptr;
        for (int i = 0; i < 500 && !(dialog = FindWindowW(L"#32770", L"Import Media")); ++i) Sleep(20);
        if (!dialog) return 0;
        HWND list = nullptr;
        for (int i = 0; i < 500; ++i, Sleep(20)) {
          HWND view = FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr);
          list = view ? FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
          LVFINDINFOW find{LVFI_PARTIAL | LVFI_STRING, L"shot 0007"};
          const LRESULT index = list ? SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)) : -1;
          if (index < 0) continue;
          LVITEMW item{};
          item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
          SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
          break;
        }
        Sleep(static_cast<DWORD>(shownFor) * 1000);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
      },
      nullptr, 0, nullptr);
  std::vector<wchar_t> chosen(4096, 0);
  FileDialogOpenAs openAs{};
  FileDialog_ChooseWithPage(frame, FILEDIALOG_IMPORT_MEDIA, tempFolder.c_str(), chosen.data(),
                            static_cast<int>(chosen.size()), &openAs);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  FileDialog_InstallAnswers(answers);
}

// The dialogs of renders and project properties, each saved as a picture
// of its window ("<TAVRO_SHOWCASE_SHOTS>\\<name>.bmp", the temporary folder
// without it) once it is up, then closed: the sheet's Video, Audio and
// Internal pages, the format dialog of Preview in Player, the non-real-time
// effects dialog and the prerender clean-up dialog.
struct Shot {
  const wchar_t* name;
  int page;  // the sheet's page to show first, or -1
};
Shot g_shot{};
std::wstring g_shotFolder;

void SaveWindow(HWND window, const std::wstring& path) {
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB}};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u, bytes = stride * uint32_t(h);
  BITMAPFILEHEADER file{0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + bytes), 0, 0,
                        DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(out, &file, sizeof(file), &written, nullptr);
  WriteFile(out, &info.bmiHeader, sizeof(BITMAPINFOHEADER), &written, nullptr);
  WriteFile(out, bits, bytes, &written, nullptr);
  CloseHandle(out);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

BOOL CALLBACK FindShown(HWND window, LPARAM out) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (IsWindowVisible(window) && !wcscmp(name, L"#32770")) {
    *reinterpret_cast<HWND*>(out) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK TakeShot(HWND, UINT, UINT_PTR timer, DWORD) {
  static int ticks = 0;
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindShown, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;
  if (g_shot.page >= 0 && ProjectProperties_OpenSheet()) {
    dialog = ProjectProperties_OpenSheet();
    PropSheet_SetCurSel(dialog, nullptr, g_shot.page);
  }
  if (++ticks < 6) return;  // painted
  ticks = 0;
  KillTimer(nullptr, timer);
  SaveWindow(dialog, g_shotFolder + g_shot.name + L".bmp");
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

void Photograph(const Shot& shot, const std::function<void()>& show) {
  g_shot = shot;
  SetTimer(nullptr, 0, 100, &TakeShot);
  show();
}

TEST_F(Showcase, RenderAndPropertiesDialogs) {
  const char* env = std::getenv("TAVRO_SHOWCASE_SHOTS");
  g_shotFolder = env ? std::wstring(env, env + std::strlen(env)) : tempFolder;
  if (!g_shotFolder.empty() && g_shotFolder.back() != L'\\') g_shotFolder += L'\\';
  ShowWindow(frame, SW_SHOW);
  framefixture::FileIOManagerScope files;
  files.Install();
  IProjectPropertiesAnswers* answers = ProjectProperties_InstallAnswers(nullptr);
  QZPROJECT* project = App_CurrentProject;
  for (const Shot& shot : {Shot{L"properties-video", kSheetPageVideo}, Shot{L"properties-audio", kSheetPageAudio}}) {
    Photograph(shot, [&] {
      ProjectProperties_ShowDialog(frame, shot.page, ProjectProps_InitFromProject, ProjectProps_Apply,
                                   ProjectProps_SaveAsDefaults, project, nullptr);
    });
  }
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  BYTE held[256];
  std::memcpy(held, keys, sizeof(held));
  held[VK_SHIFT] = 0x80;
  SetKeyboardState(held);
  Photograph(Shot{L"properties-internal", kSheetPageInternal}, [&] {
    ProjectProperties_ShowDialog(frame, kSheetPageInternal, ProjectProps_InitFromProject, ProjectProps_Apply,
                                 ProjectProps_SaveAsDefaults, project, nullptr);
  });
  SetKeyboardState(keys);
  ProjectProperties_InstallAnswers(answers);
  Photograph(Shot{L"preview-format", -1}, [&] {
    RenderTarget target;
    RenderTarget_Init(&target);
    target.loopRegionOnly = 1;
    PreviewFormatDlg_Run(frame, project, 0, &target, 10000000);
    RenderTarget_Free(&target);
  });
  Photograph(Shot{L"nonrealtime-fx", -1}, [&] {
    CQzAudioGraph* graph = nullptr;
    if (SUCCEEDED(QzAudio_CreateGraphObject(&graph)) && SUCCEEDED(graph->Init()))
      NonRealTimeFxDlg_Run(frame, nullptr, graph);
    if (graph) graph->Release();
  });
  Photograph(Shot{L"prerender-cleanup", -1}, [&] { PrerenderedVideo_ShowDeleteDialog(frame, project); });
  files.Restore();
}

}  // namespace
