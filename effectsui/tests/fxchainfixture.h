// A project with an undo store in a folder of the test's own, audio plug-in
// classes of the test's own, and helpers that click, drag and right-click the
// plug-in chain window's strip and buttons with real mouse messages.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effectsui/chainwindow/fxview.h"
#include "effectsui/plugintree/pluginnames.h"
#include "effectsui/plugintree/plugintreenode.h"
#include "effectsui/tests/chooserdriver.h"
#include "kernel/base/qzmetric.h"
#include "model/services/toolwindows.h"
#include "effectsui/controls/fxviewstrip.h"
#include "framework/appprefs.h"
#include "framework/memorystream.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/audiographstream.h"
#include "model/mixer/trackfx.h"
#include "model/services/undorecorder.h"
#include "model/tests/storedform.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "persistence/undorecordermodelservice.h"

namespace fx_test {

inline const CLSID kGain = {0x7c100001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
inline const CLSID kEcho = {0x7c100002, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
inline const CLSID kChorus = {0x7c100003, 0x3, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
inline const CLSID kUnknown = {0x7c1000ff, 0xf, 0xf, {1, 2, 3, 4, 5, 6, 7, 8}};

// The chooser, driven with real mouse messages: picks the given classes (by
// their names in the Audio branch's All folder), or cancels when it has none.
class FakeChooser {
 public:
  FakeChooser() {
    driver_.folder = L"All";
    driver_.namesOf = [this] {
      std::vector<std::wstring> names;
      for (const CLSID& id : picks) {
        const QZPLUGINNODE* node = QzPlugIn_FindNode(id);
        wchar_t name[128] = {};
        PlugInName_GetDisplayName(node ? node->name : L"", name, 128);
        names.push_back(name);
      }
      return names;
    };
  }
  ChooserDriver& driver() { return driver_; }

 private:
  ChooserDriver driver_;

 public:
  std::vector<CLSID> picks;
  int& runs = driver_.runs;
  std::wstring& lastTitle = driver_.lastTitle;
};

// Counts the error boxes shown (none opens) and keeps the last text; answers `answer`.
class BoxCounter final : public IQzErrorBox {
 public:
  BoxCounter() { old_ = QzErrorHandler_InstallBox(this); }
  ~BoxCounter() { QzErrorHandler_InstallBox(old_); }
  int Show(HWND owner, const wchar_t*, const wchar_t* text, UINT) override {
    ++boxes;
    this->text = text ? text : L"";
    this->owner = owner;
    return answer;
  }
  int boxes = 0;
  int answer = IDOK;
  std::wstring text;
  HWND owner = nullptr;  // the last box's

 private:
  IQzErrorBox* old_ = nullptr;
};

// The command a right-click menu test picks.
inline UINT g_menuPick = 0;
inline std::vector<std::pair<UINT, UINT>> g_menuItems;  // id, state of the last menu
inline UINT PickFromMenu(HMENU menu, HWND, POINT) {
  g_menuItems.clear();
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    g_menuItems.emplace_back(GetMenuItemID(menu, i), GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION));
  return g_menuPick;
}

// A plain top-level window class for the tests' frames and hosts.
inline const wchar_t* TestWindowClass() {
  static const wchar_t kName[] = L"Tavro.Test.Host";
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kName;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return kName;
}

class FxChainTest : public ::testing::Test {
 public:
  FakeChooser chooser;

 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"tavro-fxchain-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    UndoFiles_SetFolder(folder_.c_str());
    AudioGraphStream_InstallDefault();
    QzPlugIn_RegisterClass(kGain, L"Ulvo Gain", 2);
    QzPlugIn_RegisterClass(kEcho, L"Echo", 3);
    QzPlugIn_RegisterClass(kChorus, L"Chorus", 1);
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    savedCurrent_ = App_CurrentProject;
    App_CurrentProject = project;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    ASSERT_NE(track, nullptr);
    FxView_InstallMenuChooser(&pickFromMenu_);
    // The plug-in tree keeps its settings in a section of the test's own, made anew.
    QzMetric_DeleteUserMetrics(kSettingsProduct, kSettingsVersion);
    ASSERT_EQ(QzMetric_Open(kSettingsProduct, kSettingsVersion, L"Plug-In Manager.1", &settings_), S_OK);
    PlugInTree_SetSettingsKey(settings_);
    // The chooser runs over the main frame.
    frame_ = CreateWindowExW(0, TestWindowClass(), L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(frame_, nullptr) << "error " << GetLastError();
    frameService_.frame = frame_;
    ModelServices_SetToolWindows(&frameService_);
    ASSERT_EQ(ToolWindows_GetMainFrame(), frame_);
  }

  void TearDown() override {
    FxView_Close();
    Pump();
    FxView_InstallMenuChooser(nullptr);
    ModelServices_SetToolWindows(nullptr);
    if (frame_) DestroyWindow(frame_);
    PlugInTree_SetSettingsKey(nullptr);
    QzMetric_Close(settings_);
    QzMetric_DeleteUserMetrics(kSettingsProduct, kSettingsVersion);
    App_CurrentProject = savedCurrent_;
    Project_Destroy(project, TRUE, TRUE);
    UndoFiles_SetFolder(nullptr);
    ModelServices_SetUndoRecorder(nullptr);
    for (const CLSID* id : {&kGain, &kEcho, &kChorus}) QzPlugIn_UnregisterClass(*id);
    RemoveDirectoryW(folder_.c_str());
  }

  static void Pump() {
    MSG msg;
    for (int round = 0; round < 3; ++round)
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
  }
  // Types the text into the edit box over what it holds, then Enter, as the user does.
  static void Type(HWND edit, const wchar_t* text) {
    SetFocus(edit);
    PostMessageW(edit, EM_SETSEL, 0, -1);
    Pump();
    for (const wchar_t* c = text; *c; ++c) PostMessageW(edit, WM_CHAR, *c, 1);
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
    Pump();
  }

  void Chain(std::initializer_list<const CLSID*> ids) {
    for (const CLSID* id : ids) ASSERT_EQ(Track_AddAudioFxByClassId(project, track, *id, FALSE, FALSE), S_OK);
  }
  // The chain of these plug-ins, each slot with an envelope of its first
  // parameter (ids firstId, firstId + 1, ...).
  void ChainWithEnvelopes(std::initializer_list<const CLSID*> ids, int32_t firstId) {
    ASSERT_NO_FATAL_FAILURE(Chain(ids));
    int32_t slot = 0;
    for (const CLSID* id : ids) {
      tQZENVELOPE_PT point{};
      point.value = 0.5f;
      ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f, firstId + slot, 1, &point),
                S_OK);
      Envelope* e = EnvelopeList_Find(&track->envelopes, firstId + slot);
      ASSERT_NE(e, nullptr);
      e->effectSlot = slot;
      e->paramIndex = 0;
      e->classId = *id;
      ++slot;
    }
  }

  // The stored form of the track's chain and its plug-ins.
  static std::string ChainBytes(CQzAudioGraph* graph) {
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    if (graph) {
      EXPECT_EQ(AudioGraph_Save(graph, stream), S_OK);
    }
    return StreamBytes(stream);
  }
  std::string TrackChainBytes() {
    if (!Track_HasAudioFxChain(track)) return {};
    CQzAudioGraph* graph = Track_GetAudioFxChain(track);
    std::string bytes = ChainBytes(graph);
    graph->Release();
    return bytes;
  }

  // Names of the track's plug-ins in chain order, with '*' for a bypassed one.
  std::vector<std::wstring> Names(CQzAudioGraph* graph) {
    std::vector<std::wstring> out;
    for (int i = 0; graph && i < graph->Count(); ++i) {
      IQzAudioFilter* plugin = nullptr;
      EXPECT_EQ(Graph_GetPlugIn(graph, &plugin, i), S_OK);
      CLSID id{};
      plugin->GetClassId(&id);
      const QZPLUGINNODE* node = QzPlugIn_FindNode(id);
      out.push_back(std::wstring(node ? node->name : L"?") + (plugin->GetBypass() ? L"*" : L""));
      plugin->Release();
    }
    return out;
  }
  std::vector<std::wstring> TrackNames() {
    CQzAudioGraph* graph = Track_GetAudioFxChain(track);
    auto names = Names(graph);
    graph->Release();
    return names;
  }

  FxViewState State() {
    FxViewState state{};
    EXPECT_TRUE(FxView_GetState(&state));
    return state;
  }

  POINT EntryPoint(int index, int dx = 0) {
    RECT r{};
    EXPECT_TRUE(SendMessageW(State().strip, kFxStripEntryRect, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    return POINT{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2};
  }
  POINT CheckPoint(int index) {
    RECT r{};
    EXPECT_TRUE(SendMessageW(State().strip, kFxStripEntryRect, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    return POINT{r.left + 8, (r.top + r.bottom) / 2};
  }

  void Send(HWND w, UINT message, WPARAM keys, POINT p) {
    PostMessageW(w, message, keys, MAKELPARAM(p.x, p.y));
    Pump();
  }
  void ClickStrip(POINT p) {
    HWND strip = State().strip;
    Send(strip, WM_LBUTTONDOWN, MK_LBUTTON, p);
    Send(strip, WM_LBUTTONUP, 0, p);
  }
  void DragStrip(POINT from, POINT to) {
    HWND strip = State().strip;
    Send(strip, WM_LBUTTONDOWN, MK_LBUTTON, from);
    Send(strip, WM_MOUSEMOVE, MK_LBUTTON, POINT{(from.x + to.x) / 2, from.y});
    Send(strip, WM_MOUSEMOVE, MK_LBUTTON, to);
    Send(strip, WM_LBUTTONUP, 0, to);
  }
  void RightClickStrip(POINT p, UINT pick) {
    g_menuPick = pick;
    HWND strip = State().strip;
    Send(strip, WM_RBUTTONDOWN, MK_RBUTTON, p);
    Send(strip, WM_RBUTTONUP, 0, p);
  }
  void ClickButton(int id) {
    HWND button = GetDlgItem(State().client, id);
    ASSERT_NE(button, nullptr);
    Send(button, WM_LBUTTONDOWN, MK_LBUTTON, POINT{4, 4});
    Send(button, WM_LBUTTONUP, 0, POINT{4, 4});
  }

  std::wstring NewestStep() {
    wchar_t text[260] = {};
    Undo_GetHistoryText(project, kCmdEditUndo, 0, text, 260);
    return text;
  }
  // The newest step as its operation and the text it was given. These tests
  // have no string table, so the text stands alone; in the program an
  // operation whose words take a name puts it into them ("%s Change").
  std::pair<int, std::wstring> NewestStepOf() {
    const UndoStore* store = UndoBuffer_Store(project);
    return {store ? store->newestOpCode : 0, NewestStep()};
  }
  int32_t Steps() { return Undo_GetStepCount(project, kCmdEditUndo); }
  void Undo() { ASSERT_EQ(Undo_RunSteps(project, kCmdEditUndo, 1, nullptr), S_OK); }
  void Redo() { ASSERT_EQ(Undo_RunSteps(project, kCmdEditRedo, 1, nullptr), S_OK); }

  QZPROJECT* project = nullptr;
  QZTRACK* track = nullptr;

 protected:
  static constexpr const wchar_t* kSettingsProduct = L"Tavro Effects Tests";
  static constexpr DWORD kSettingsVersion = 0x0A000000;
  struct FrameService final : IModelToolWindows {
    HWND frame = nullptr;
    HWND GetMainFrame() override { return frame; }
    void CloseProjectToolWindows() override {}
    void NotifyEventChanged(QZEVENT*) override {}
  };
  HQZMETRIC settings_ = nullptr;
  HWND frame_ = nullptr;
  FrameService frameService_;
  QzMenuChooserCall pickFromMenu_{&PickFromMenu};

 private:
  std::wstring folder_;
  QZPROJECT* savedCurrent_ = nullptr;
};

}  // namespace fx_test
