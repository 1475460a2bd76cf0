// A real main timeline for the tests: a top-level parent with the Tracks
// strip filling it, a project with an undo store in a folder of the test's
// own, helpers that deliver mouse and key messages to the strip window, the
// project's stored form for comparing states byte for byte, and the strip's
// pixels as the window shows them.
#pragma once

#include <windows.h>
#include <windowsx.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/tests/scopedgditext.h"

#include "framework/appprefs.h"
#include "framework/memorystream.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/services/timelineview.h"
#include "model/services/undorecorder.h"
#include "model/storage/projectstream.h"
#include "model/storage/trackstream.h"
#include "model/tests/storedform.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "persistence/undorecordermodelservice.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/tests/stripinput.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewsettings.h"
#include "kernel/dib/qzdib.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace edit_test {

constexpr int64_t kSecond = 10000000;
constexpr int kStripWidth = 840;
constexpr int kStripHeight = 360;
constexpr int kRowsShown = 4;

// The strip window's pixels (0xRRGGBB, top row first); also saved as a bitmap
// file to the path in TAVRO_TIMELINE_SHOT with the suffix when that is set.
inline std::vector<uint32_t> Capture(HWND window, const wchar_t* suffix) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kStripWidth) * kStripHeight);
  BITMAPINFO info = QzDib_TopDownInfo(kStripWidth, kStripHeight);
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, kStripWidth, kStripHeight, screen, 0, 0, SRCCOPY);
  GdiFlush();
  memcpy(pixels.data(), bits, pixels.size() * 4);
  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"TAVRO_TIMELINE_SHOT", path, MAX_PATH)) {
    const std::wstring name = std::wstring(path) + suffix + L".bmp";
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof(header) + sizeof(info.bmiHeader);
    header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, &header, sizeof(header), &written, nullptr);
    WriteFile(file, &info.bmiHeader, sizeof(info.bmiHeader), &written, nullptr);
    WriteFile(file, pixels.data(), static_cast<DWORD>(pixels.size() * 4), &written, nullptr);
    CloseHandle(file);
  }
  for (uint32_t& p : pixels) p &= 0xffffff;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

using strip_input::ScopedModifiers;

// Counts the error boxes shown while it lives (none opens) and keeps the last text.
class ScopedBoxCounter {
 public:
  ScopedBoxCounter() {
    current_ = this;
    QzErrorHandler_InstallBox(&box_);
  }
  ~ScopedBoxCounter() {
    QzErrorHandler_InstallBox(nullptr);
    current_ = nullptr;
  }
  int boxes = 0;
  std::wstring text;
  HWND owner = nullptr;  // the last box's

 private:
  struct CountingBox final : IQzErrorBox {
    int Show(HWND owner, const wchar_t*, const wchar_t* text, UINT) override {
      if (current_) {
        ++current_->boxes;
        current_->text = text ? text : L"";
        current_->owner = owner;
      }
      return IDOK;
    }
  };
  CountingBox box_;
  static inline ScopedBoxCounter* current_ = nullptr;
};

class MainTimelineTest : public strip_input::StripWindowTest {
 protected:
  ScopedGdiText text_;  // text rows of the UI font, as start-up installs them
  void SetUp() override {
    instance_ = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance_;
    wc.lpszClassName = L"TavroEditTestParent";
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kStripWidth + 40,
                              kStripHeight + 100, nullptr, nullptr, instance_, nullptr);
    const DWORD error = GetLastError();
    ASSERT_NE(parent_, nullptr) << error;
    savedPrefs_ = g_appPrefs;
    savedStrip_ = g_trackViewSettings;
    g_appPrefs.audioQuickFadeOn = 0;
    g_appPrefs.editing.enableSnapping = 1;
    g_appPrefs.editing.snapToGrid = 0;
    g_appPrefs.editing.snapToMarkers = 1;
    g_appPrefs.editing.snapToAllEvents = 0;
    g_appPrefs.editing.quantizeToFrames = 0;
    g_appPrefs.editing.autoRipple = 0;
    g_appPrefs.editing.snapWidthPixels = 7;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tavro-edit-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    UndoFiles_SetFolder(folder_.c_str());
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_NE(UndoBuffer_Store(project), nullptr);
  }

  void TearDown() override {
    if (timeline) MainTimeline_Destroy(timeline);
    Pump();
    if (parent_) DestroyWindow(parent_);
    UnregisterClassW(L"TavroEditTestParent", instance_);
    Project_Destroy(project, TRUE, TRUE);
    UndoFiles_SetFolder(nullptr);
    ModelServices_SetUndoRecorder(nullptr);
    ModelServices_SetTimelineView(nullptr);
    RemoveFolder();
    g_appPrefs = savedPrefs_;
    g_trackViewSettings = savedStrip_;
  }

  // Tracks of the given types (2 audio, 3 video), then the timeline over them.
  void MakeTimeline(std::initializer_list<int> types, int64_t visible = 10 * kSecond) {
    for (int type : types) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, type, -1, nullptr, FALSE)));
      ASSERT_NE(track, nullptr);
    }
    timeline = MainTimeline_Create(parent_, project);
    ASSERT_NE(timeline, nullptr);
    ctx = timeline->ctx;
    window = ctx->window;
    MoveWindow(window, 0, 0, kStripWidth, kStripHeight, TRUE);
    // The rows, rulers and bars keep the fixture's size above the toolbar.
    MoveWindow(window, 0, 0, kStripWidth, kStripHeight + ctx->panes[kPaneBottomToolbar]->height, TRUE);
    Pump();
    ctx->verticalPosition = 0;
    ctx->verticalExtent = kRowsShown * kRowUnits;
    TrackView_SetVisibleRange(ctx, 0, visible, kRangeKeepFollowing);
    Pump();
  }

  QZEVENT* AddEvent(int track, int64_t start, int64_t length) {
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project, Track(track), start, length), S_OK);
    return event;
  }

  QZTRACK* Track(int i) { return *QzList_Item<QZTRACK*>(project->tracks, i); }
  QZEVENT* EventOf(int track, int i) { return *QzList_Item<QZEVENT*>(Track(track)->events, i); }
  int EventCount(int track) { return Track(track)->events ? Track(track)->events->count : 0; }

  int X(int64_t t) { return TrackView_TimeToX(ctx, t); }
  int RowY(int row) {
    TrackRowLayout layout{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, row, &layout));
    return (layout.row.top + layout.row.bottom) / 2;
  }
  int64_t PixelTime(int pixels) { return TrackView_PixelsToDuration(ctx, pixels); }

  void Click(int x, int y, WPARAM keys = 0) {
    Mouse(WM_MOUSEMOVE, x, y, keys);
    Mouse(WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y, keys);
  }
  // A press, moves in steps of at most 8 pixels, and a release.
  void Drag(int x0, int y0, int x1, int y1, WPARAM keys = 0) {
    Mouse(WM_MOUSEMOVE, x0, y0, keys);
    Mouse(WM_LBUTTONDOWN, x0, y0, keys | MK_LBUTTON);
    const int steps = std::max({std::abs(x1 - x0) / 8, std::abs(y1 - y0) / 8, 2});
    for (int i = 1; i <= steps; ++i)
      Mouse(WM_MOUSEMOVE, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, keys | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x1, y1, keys);
  }

  int UndoSteps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  void Undo() { ASSERT_TRUE(SUCCEEDED(Undo_OnCommand(project, kCmdEditUndo, 1))); }

  // The project's stored form (the record and every track with its events);
  // the tracks' segment-rebuild bit is a cache state and left out.
  std::string Stored() { return ProjectStoredForm(project); }

  QZPROJECT* project = nullptr;
  MainTimeline* timeline = nullptr;
  TrackViewContext* ctx = nullptr;
  std::wstring folder_;

 private:
  void RemoveFolder() {
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          DeleteFileW((folder_ + L"\\" + found.cFileName).c_str());
      } while (FindNextFileW(walk, &found));
      FindClose(walk);
    }
    RemoveDirectoryW(folder_.c_str());
  }

  AppPrefs savedPrefs_;
  TrackViewSettings savedStrip_;
  HINSTANCE instance_ = nullptr;
  HWND parent_ = nullptr;
};

}  // namespace edit_test
