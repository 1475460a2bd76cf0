// The mixer window as a user drives it: a project of real WAV media on the
// host mixer (four output ports, two input ports) with buses, the undo store
// recording, and the mixer's pane in a real top-level window that gets real
// mouse and key messages; popup menus are answered by keys from a thread of
// their own; mixdowns go through the engine's render callbacks.
#pragma once

#include <gtest/gtest.h>
#include <windowsx.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/tests/projectmixdown.h"
#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixerwindowmodelservice.h"
#include "audio/mixer/outmix.h"
#include "audio/mixer/surroundpanner.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/ui/qzfader.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixer/channelviews.h"
#include "model/services/hostmixer.h"
#include "model/services/mixerwindow.h"
#include "model/services/undorecorder.h"
#include "model/core/modelsettings.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "persistence/undorecordermodelservice.h"

namespace mixer_test {

// This program's visible popup menu, or null.
inline HWND OwnVisiblePopupMenu() {
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(w)) return w;
  }
  return nullptr;
}

// Chooses in the next popup menu to open, from a thread of its own (the menu
// runs its loop on the test's thread): `downs` presses of the down arrow
// (with `rights` presses of the right arrow between them to enter submenus,
// given as a list of steps) and Enter, or Escape for none.
class MenuChooser {
 public:
  // Keys: 'D' down, 'U' up, 'R' right (into a submenu), 'E' Enter, 'X' Escape.
  explicit MenuChooser(std::string keys) : keys_(std::move(keys)), thread_([this] { Run(); }) {}
  ~MenuChooser() {
    done_ = true;
    thread_.join();
  }
  bool Chose() const { return chose_; }
  // The texts of the shown menu's items, as it showed them (read before the keys).
  std::vector<std::wstring> Items() const {
    std::lock_guard<std::mutex> guard(lock_);
    return items_;
  }

 private:
  void Run() {
    const DWORD deadline = GetTickCount() + 20000;
    while (!done_ && GetTickCount() < deadline) {
      if (HWND menu = OwnVisiblePopupMenu()) {
        ReadItems(menu);
        chose_ = true;
        // The cursor leaves the menu first, so that it highlights no item of its own.
        RECT r{};
        GetWindowRect(menu, &r);
        SetCursorPos(r.right + 40, r.bottom + 40);
        Sleep(30);
        for (char k : keys_) {
          const WPARAM key = k == 'D'   ? VK_DOWN
                             : k == 'U' ? VK_UP
                             : k == 'R' ? VK_RIGHT
                             : k == 'E' ? VK_RETURN
                                        : VK_ESCAPE;
          PostMessageW(menu, WM_KEYDOWN, key, 0);
          Sleep(30);
        }
        return;
      }
      Sleep(2);
    }
  }
  void ReadItems(HWND menuWindow) {
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    std::vector<std::wstring> items;
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
      wchar_t text[256] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
      items.push_back(text);
    }
    std::lock_guard<std::mutex> guard(lock_);
    items_ = std::move(items);
  }
  std::string keys_;
  mutable std::mutex lock_;
  std::vector<std::wstring> items_;
  std::atomic<bool> done_{false}, chose_{false};
  std::thread thread_;
};

// The keys that reach the n-th item of a menu from its top (separators skipped by the menu).
inline std::string Down(int n) { return std::string(size_t(n), 'D'); }

class MixerHostForTests final : public IMixerWindowHost {
 public:
  HWND FrameWindow() override { return nullptr; }
  HWND TimelineWindow() override { return nullptr; }
  int64_t CurrentTime() override { return cursor; }
  void MoveCursor(int64_t time) override { cursor = time; }
  HRESULT ShowSurroundPanner() override {
    if (!SurroundPanner_Window()) {
      const RECT r = {0, 0, 420, 520};
      if (!owner) owner = CreateWindowExW(0, L"STATIC", L"panner", WS_POPUP | WS_VISIBLE, 40, 40, 420, 520, nullptr,
                                           nullptr, GetModuleHandleW(nullptr), nullptr);
      SurroundPanner_Create(owner, r);
    }
    return SurroundPanner_Window() ? S_OK : E_FAIL;
  }
  HRESULT ShowAudioProperties(HWND) override {
    ++propertiesShown;
    return S_OK;
  }
  void FocusTrack(QZTRACK* track) override { focusedTrack = track; }
  void FocusBusRow(MixerChannel* bus) override { focusedBus = bus; }
  HWND owner = nullptr;
  QZTRACK* focusedTrack = nullptr;
  MixerChannel* focusedBus = nullptr;
  int propertiesShown = 0;
  int64_t cursor = 0;
};

class MixerWindowTest : public ProjectMixdownTest {
 protected:
  static constexpr int kWidth = 1000, kHeight = 520;

  virtual int BusCount() const { return 4; }

  void SetUp() override {
    ProjectMixdownTest::SetUp();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    undoFolder_ = std::wstring(temp) + L"tavro-mixer-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(undoFolder_.c_str(), nullptr);
    UndoFiles_SetFolder(undoFolder_.c_str());
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    ASSERT_EQ(S_OK, UndoBuffer_Create(project, &g_modelSettings.undo));
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ModelServices_SetMixerWindow(MixerWindow_ModelService());
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 4, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
    ASSERT_EQ(S_OK, Project_BuildChannelLists(project, 0));
    for (int i = 0; i < BusCount(); ++i) ASSERT_EQ(S_OK, Project_AddBus(project, kMixerBus, nullptr, FALSE));
    savedProject_ = App_CurrentProject;
    App_CurrentProject = project;
    MixerWindow_InstallHost(&host);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MixerTestOwner";
    RegisterClassW(&wc);
    owner = CreateWindowExW(0, L"MixerTestOwner", L"mixer", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth,
                            kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, owner);
    OleInitialize(nullptr);
    window = MixerWindow_Create(owner, RECT{0, 0, kWidth, kHeight});
    ASSERT_NE(nullptr, window);
    pane = MixerWindow_Pane();
    ASSERT_NE(nullptr, pane);
    Pump();
  }
  void TearDown() override {
    MixerWindow_Destroy();
    SurroundPanner_Destroy();
    if (host.owner) DestroyWindow(host.owner);
    DestroyWindow(owner);
    OleUninitialize();
    MixerWindow_InstallHost(nullptr);
    App_CurrentProject = savedProject_;
    Project_ReleaseChannelLists(project, 0, TRUE);
    HostMixer_Shutdown();
    engine->Release();
    ModelServices_SetHostMixer(nullptr);
    ModelServices_SetMixerWindow(nullptr);
    ProjectMixdownTest::TearDown();
    ModelServices_SetUndoRecorder(nullptr);
    UndoFiles_SetFolder(nullptr);
    RemoveDirectoryW(undoFolder_.c_str());
  }

  // The idle loop: messages, then the project's change word to the views
  // (the mixer's and the panner's, as the program's idle flush gives it).
  void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    if (project->changeWordPtr)
      if (const uint32_t changes = uint32_t(InterlockedExchange(project->changeWordPtr, 0))) {
        MixerWindow_OnRefreshFlags(changes, 0);
        SurroundPanner_OnRefreshFlags(changes, 0);
      }
    if (window) UpdateWindow(window);
  }
  // A mouse message at a client point of a window, the real cursor there too.
  void Mouse(HWND target, UINT message, int x, int y, WPARAM keys = 0) {
    POINT screen = {x, y};
    ClientToScreen(target, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(target, message, keys, MAKELPARAM(x, y));
  }
  void Click(HWND target, POINT p, WPARAM keys = 0) {
    Mouse(target, WM_LBUTTONDOWN, p.x, p.y, keys | MK_LBUTTON);
    Mouse(target, WM_LBUTTONUP, p.x, p.y, keys);
    Pump();
  }
  void RightClick(HWND target, POINT p) {
    Mouse(target, WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    Mouse(target, WM_RBUTTONUP, p.x, p.y, 0);
    Pump();
  }
  void Key(UINT key) {
    SendMessageW(window, WM_KEYDOWN, key, 1);
    SendMessageW(window, WM_KEYUP, key, 0xC0000001);
    Pump();
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

  MixerStrip* StripOf(MixerChannel* bus) { return pane->FindStrip(bus); }
  MixerStrip* Master() { return StripOf(Project_GetMasterBus(project)); }
  MixerChannel* Bus(int n) { return Project_GetBusByKind(project, kMixerBus, n); }
  MixerStrip* BusStrip(int n) { return StripOf(Bus(n)); }
  int UndoSteps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  void UndoOnce() { ASSERT_EQ(S_OK, Undo_OnCommand(project, kCmdEditUndo, 1)); Pump(); }

  // Drags a fader window's thumb from its position by `dy` pixels (negative up).
  void DragFader(HWND fader, int dy, WPARAM keys = 0) {
    RECT client{};
    GetClientRect(fader, &client);
    const int32_t minimum = int32_t(SendMessageW(fader, kFaderGetMinimum, 0, 0));
    const int32_t maximum = int32_t(SendMessageW(fader, kFaderGetMaximum, 0, 0));
    const int y = Fader_YOfPosition(minimum, maximum, client.bottom, int32_t(SendMessageW(fader, kFaderGetPosition, 0, 0)));
    const int x = client.right / 2;
    Mouse(fader, WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
    for (int step = 1; step <= 4; ++step) Mouse(fader, WM_MOUSEMOVE, x, y + dy * step / 4, keys | MK_LBUTTON);
    Mouse(fader, WM_LBUTTONUP, x, y + dy, keys);
    Pump();
  }
  static int32_t FaderValue(HWND fader) { return int32_t(SendMessageW(fader, kFaderGetPosition, 0, 0)); }

  QzMixerEngine* engine = nullptr;
  MixerHostForTests host;
  HWND owner = nullptr, window = nullptr;
  OutMix* pane = nullptr;

 private:
  std::wstring undoFolder_;
  QZPROJECT* savedProject_ = nullptr;
};

}  // namespace mixer_test
