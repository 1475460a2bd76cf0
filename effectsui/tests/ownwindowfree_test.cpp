// The video FX window and a plug-in instance a worker frees while the window
// is in the middle of reading it. The page shows the test panel's own
// window; the instance then leaves its chain (the model let go of it; a
// worker holds it last, as a render or preview worker holds a generated
// medium's stream) and a worker frees it at the moment the window's thread
// is inside a call into the instance: the panel's window holds that call at
// the message the plug-in's window gets from it while the worker frees. For
// each call a user causes (resizing the window lays the plug-in's window
// out; closing the window closes it), the free waits until the window's call
// has returned, and the window, its plug-in's window and the program go on.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "effectsui/tests/plugintreefixture.h"
#include "effectsui/fxwindowsmodelservice.h"
#include "effectsui/videofx/videofxrecord.h"
#include "effectsui/videofx/videofxwindow.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/services/fxwindows.h"

namespace fx_test {
namespace {

constexpr int64_t kOwnWindowFreeSecond = 10000000;
constexpr wchar_t kOwnWindowFreePanelId[] = L"{Plume:net.tavro.test.panel}";
constexpr wchar_t kOwnWindowFreePanelClass[] = L"TavroTestOfxPanel";
// How long the held call waits for a free that does not wait for it.
constexpr DWORD kOwnWindowFreeGraceMs = 400;
constexpr DWORD kOwnWindowFreeLongWaitMs = 10000;

// One forced ordering: the window's call held at a message of the plug-in's window.
struct HeldCall {
  const char* what;
  UINT heldAt;  // the plug-in's window's message the call sends
  void (*trigger)(HWND outer);
};

// A user drags the window's edge: the page lays the plug-in's window out (MoveUI).
void OwnWindowFreeResize(HWND outer) {
  RECT r{};
  GetWindowRect(outer, &r);
  SetWindowPos(outer, nullptr, 0, 0, r.right - r.left + 40, r.bottom - r.top + 30, SWP_NOMOVE | SWP_NOZORDER);
}

// A user closes the window: the page closes the plug-in's window (DestroyUI).
void OwnWindowFreeClose(HWND outer) { SendMessageW(outer, WM_SYSCOMMAND, SC_CLOSE, 0); }

const HeldCall kHeldCalls[] = {
    {"resizing the window lays the plug-in's window out", WM_WINDOWPOSCHANGING, &OwnWindowFreeResize},
    {"closing the window closes the plug-in's window", WM_DESTROY, &OwnWindowFreeClose},
};

// What the held message and the worker share.
struct FreeRace {
  UINT heldAt = 0;
  HANDLE entered = nullptr;  // the window's call is held
  HANDLE freed = nullptr;    // the worker's delete returned
  CVideoPluginInstance* instance = nullptr;
  std::atomic<bool> held{false};
  std::atomic<bool> freedDuringCall{false};
};
FreeRace* g_race = nullptr;
constexpr wchar_t kOwnWindowFreeOldProc[] = L"Tavro.OwnWindowFreeOldProc";

LRESULT CALLBACK OwnWindowFreeHoldingProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  FreeRace* race = g_race;
  if (race && message == race->heldAt && !race->held.exchange(true)) {
    SetEvent(race->entered);
    // A free that does not wait for the window's call ends inside it.
    if (WaitForSingleObject(race->freed, kOwnWindowFreeGraceMs) == WAIT_OBJECT_0) race->freedDuringCall = true;
  }
  auto old = reinterpret_cast<WNDPROC>(GetPropW(w, kOwnWindowFreeOldProc));
  if (message == WM_NCDESTROY) RemovePropW(w, kOwnWindowFreeOldProc);
  return old ? CallWindowProcW(old, w, message, wp, lp) : DefWindowProcW(w, message, wp, lp);
}

DWORD WINAPI OwnWindowFreeWorker(void* data) {
  auto* race = static_cast<FreeRace*>(data);
  if (WaitForSingleObject(race->entered, kOwnWindowFreeLongWaitMs) != WAIT_OBJECT_0) return 1;
  delete race->instance;
  SetEvent(race->freed);
  return 0;
}

class OwnWindowFreeTest : public FxChainTest {
 protected:
  void SetUp() override {
    FxChainTest::SetUp();
    // The test panel is built in a folder of its own beside the plug-in host's tests.
    const std::wstring plugins = TestExeFolder() + L"..\\plumeengine\\OFX Window Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", plugins.c_str());
    HRESULT hr = E_FAIL;
    manager_ = std::make_unique<CPlumePlugInManager>(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll((TestExeFolder() + L"effectsui_tests.exe").c_str()), S_OK);
    ASSERT_EQ(VideoPlugInList_Startup(filters_.Table(), manager_.get()), S_OK);
    listed_ = true;
    previousEffects_ = ModelServices_SetVideoEffects(VideoEffects_ModelService());
    ModelServices_SetFxWindows(FxWindows_ModelService());
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video_, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event_, project, video_, 0, 4 * kOwnWindowFreeSecond), S_OK);
    race_.entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    race_.freed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    VideoFxView_Close();
    Pump();
    g_race = nullptr;
    if (race_.entered) CloseHandle(race_.entered);
    if (race_.freed) CloseHandle(race_.freed);
    if (event_ && event_->video.fxChain) {
      delete event_->video.fxChain;
      event_->video.fxChain = nullptr;
    }
    ModelServices_SetFxWindows(nullptr);
    if (listed_) ModelServices_SetVideoEffects(previousEffects_);
    FxChainTest::TearDown();
    if (listed_) VideoPlugInList_Shutdown();
    manager_.reset();
  }
  // The test panel put on the event's chain and its window shown in the video FX window.
  void ShowPanel() {
    const VideoPlugInDescriptor* panel = VideoPlugInList_Get()->FindById(kOwnWindowFreePanelId, kVideoPlugInKindEffect);
    ASSERT_NE(panel, nullptr) << "the test panel plug-in is not in the list";
    ASSERT_EQ(CVideoEffectChain::InsertCreating(&event_->video.fxChain, panel, nullptr, event_, kVideoFxEventChain,
                                                event_->length, -1, -1),
              S_OK);
    const VideoFxTarget target{kVideoFxEventChain, event_, -1};
    ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
    Pump();
  }
  static HWND Panel() { return FindWindowExW(VideoFxRecordPage(), nullptr, kOwnWindowFreePanelClass, nullptr); }
  static HWND VideoFxRecordPage() {
    VideoFxViewState state{};
    return VideoFxView_GetState(&state) ? state.page : nullptr;
  }

  QZTRACK* video_ = nullptr;
  QZEVENT* event_ = nullptr;
  FreeRace race_;

 private:
  std::unique_ptr<CPlumePlugInManager> manager_;
  plume_test::FilterTable filters_;
  bool listed_ = false;
  IModelVideoEffects* previousEffects_ = nullptr;
};

TEST_F(OwnWindowFreeTest, AWorkersFreeWaitsForTheWindowsCallIntoTheInstance) {
  for (const HeldCall& call : kHeldCalls) {
    SCOPED_TRACE(call.what);
    ASSERT_NO_FATAL_FAILURE(ShowPanel());
    VideoFxRecord* v = VideoFxView_Record();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(VideoFxPage_ShowsOwnWindow(v));
    const HWND panelWindow = Panel();
    ASSERT_NE(panelWindow, nullptr) << "the page shows no plug-in window";
    HWND outer = GetAncestor(v->frame, GA_ROOT);

    // The model lets go of the instance; a worker holds it last.
    race_.instance = event_->video.fxChain->TakeAt(0);
    ASSERT_NE(race_.instance, nullptr);
    race_.heldAt = call.heldAt;
    race_.held = false;
    race_.freedDuringCall = false;
    ResetEvent(race_.entered);
    ResetEvent(race_.freed);
    SetPropW(panelWindow, kOwnWindowFreeOldProc,
             reinterpret_cast<HANDLE>(
                 SetWindowLongPtrW(panelWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnWindowFreeHoldingProc))));
    g_race = &race_;
    HANDLE worker = CreateThread(nullptr, 0, &OwnWindowFreeWorker, &race_, 0, nullptr);
    ASSERT_NE(worker, nullptr);

    call.trigger(outer);
    EXPECT_TRUE(race_.held) << "the window's call never reached the plug-in's window";
    EXPECT_FALSE(race_.freedDuringCall) << "the instance was freed while the window's call into it ran";
    ASSERT_EQ(WaitForSingleObject(worker, kOwnWindowFreeLongWaitMs), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeThread(worker, &exitCode);
    CloseHandle(worker);
    EXPECT_EQ(exitCode, 0u);
    Pump();  // a window left open goes on its own thread
    g_race = nullptr;

    // The plug-in's window went with its instance, and the window goes on.
    EXPECT_FALSE(IsWindow(panelWindow)) << "the plug-in's window stayed after its instance was freed";
    if (VideoFxRecord* after = VideoFxView_Record()) {
      EXPECT_FALSE(VideoFxPage_ShowsOwnWindow(after));
      OwnWindowFreeResize(GetAncestor(after->frame, GA_ROOT));
      VideoFxView_Close();
      Pump();
    }
    EXPECT_EQ(VideoFxView_Record(), nullptr);
  }
}

// The instance a worker freed leaves its plug-in's window to be disposed of
// on the window's thread; until then the window still takes the user's
// clicks, and a click with Shift makes the plug-in bracket an edit of its
// level. The bracket reaches nothing of the freed instance: no undo step opens.
TEST_F(OwnWindowFreeTest, AnEditBracketAfterAWorkersFreeOpensNoUndoStep) {
  ASSERT_NO_FATAL_FAILURE(ShowPanel());
  const HWND panelWindow = Panel();
  ASSERT_NE(panelWindow, nullptr) << "the page shows no plug-in window";
  ASSERT_NE(project->undoBuffer, nullptr);
  const int32_t steps = project->undoBuffer->stepCount;

  race_.instance = event_->video.fxChain->TakeAt(0);
  ASSERT_NE(race_.instance, nullptr);
  SetEvent(race_.entered);  // nothing held: the worker frees at once
  HANDLE worker = CreateThread(nullptr, 0, &OwnWindowFreeWorker, &race_, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  ASSERT_EQ(WaitForSingleObject(worker, kOwnWindowFreeLongWaitMs), WAIT_OBJECT_0);
  CloseHandle(worker);
  ASSERT_TRUE(IsWindow(panelWindow)) << "the plug-in's window went before its thread read its messages";

  SendMessageW(panelWindow, WM_LBUTTONUP, MK_SHIFT, 0);
  EXPECT_EQ(project->undoBuffer->depth, 0) << "the bracket opened a step for the freed instance";
  EXPECT_EQ(project->undoBuffer->stepCount, steps);
  Pump();
  EXPECT_FALSE(IsWindow(panelWindow));
}

}  // namespace
}  // namespace fx_test
