// The video FX window driven as a user drives it: the chain button, the tab
// check boxes and drags, the remove button, keys typed into the parameter
// page, double-clicks, drags and keys in the keyframe strip, the preset row
// and the help button. After each, the chain in the model, its undo step, and
// a frame rendered through the chain checked against a plain computation of
// what the test filter does.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/fxwindowsmodelservice.h"
#include "effectsui/listchooser.h"
#include "effectsui/plugintree/pluginchooser.h"
#include "effectsui/tests/fxchainfixture.h"
#include "effectsui/tests/invertreference.h"
#include "effectsui/videofx/videofxowner.h"
#include "effectsui/videofx/videofxrecord.h"
#include "effectsui/videofx/videofxwindow.h"
#include "model/edit/trackremoval.h"
#include "model/lifecycle/eventfree.h"
#include "model/services/jobs.h"
#include "model/services/undorecorder.h"
#include "persistence/undocommands.h"
#include "model/services/undorecordkinds.h"
#include "model/core/videoeffectchain.h"
#include "model/video/videocontext.h"
#include "model/core/videoplugininstance.h"
#include "model/services/fxwindows.h"
#include "model/services/videoeffects.h"
#include "plumeengine/cookedstate.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeparamrecord.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/tests/plugintables.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "timeline/edit/keyframestrip/keyframestrip.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackcompositingmode.h"
#include "model/core/compositing.h"
#include "model/tests/scopedchangeword.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "effectsui/controls/fxhelpviewer.h"

namespace fx_test {
namespace {

// A step of the window's on the invert: its operation and the effect's name,
// which the operation's words take in the program.
std::pair<int, std::wstring> VfxStep(int operation) { return {operation, L"Invert"}; }

// Holds Ctrl down in the thread's keyboard state for the strip's key handling.
class ScopedCtrl {
 public:
  ScopedCtrl() {
    GetKeyboardState(saved_);
    BYTE state[256];
    memcpy(state, saved_, sizeof(state));
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
  }
  ~ScopedCtrl() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};


constexpr int64_t kVideoFxWindowSecond = 10000000;
const wchar_t kInvertId[] = L"{Plume:net.tavro.test.invert}";

// Picks the invert filter `count` times in the chooser (clicked and added
// each time with real mouse messages), or cancels with 0.
class InvertChooser {
 public:
  InvertChooser() {
    driver_.namesOf = [this] {
      const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kInvertId, kVideoPlugInKindEffect);
      const wchar_t* name = invert && invert->PlumePlugIn() ? invert->PlumePlugIn()->GetName() : L"?";
      return std::vector<std::wstring>(static_cast<size_t>(count), name);
    };
  }
  int count = 1;

 private:
  ChooserDriver driver_;

 public:
  int& runs = driver_.runs;
  // Run in the chooser after the picks, before OK.
  std::function<void(PlugInExplorer*)>& extra = driver_.extra;
};

std::wstring g_helpShown;
HRESULT VideoFxWindowRecordHelp(HWND, const wchar_t* path, int) {
  g_helpShown = path;
  return S_OK;
}
struct RecordingHelp final : IFxHelpViewer {
  HRESULT Open(HWND owner, const wchar_t* path, BOOL, UINT, DWORD context) override {
    return VideoFxWindowRecordHelp(owner, path, static_cast<int>(context));
  }
} g_recordingHelp;

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  return s.substr(0, s.find_last_of(L'\\') + 1);
}

class VideoFxWindowTest : public FxChainTest {
 protected:
  void SetUp() override {
    FxChainTest::SetUp();
    // The test plug-ins are built beside the plug-in host's tests; a help page beside the working folder.
    const std::wstring plugins = ExeFolder() + L"..\\plumeengine\\OFX Video Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", plugins.c_str());
    HANDLE help = CreateFileW(L"invert.htm", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(help);
    HRESULT hr = E_FAIL;
    manager_ = std::make_unique<CPlumePlugInManager>(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll((ExeFolder() + L"effectsui_tests.exe").c_str()), S_OK);
    ASSERT_EQ(VideoPlugInList_Startup(filters_.Table(), manager_.get()), S_OK);
    listed_ = true;
    ASSERT_NE(VideoPlugInList_Get()->FindById(kInvertId, kVideoPlugInKindEffect), nullptr)
        << "the test filter was not found in " << std::string(plugins.begin(), plugins.end());
    previousEffects_ = ModelServices_SetVideoEffects(VideoEffects_ModelService());
    ModelServices_SetFxWindows(FxWindows_ModelService());
    FxHelp_InstallViewer(&g_recordingHelp);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event, project, video, 2 * kVideoFxWindowSecond, 10 * kVideoFxWindowSecond), S_OK);
  }
  void TearDown() override {
    VideoFxView_Close();
    Pump();
    VideoFxOwner_ForgetCurrentIndexes();  // the next test's owners may take these identities
    FxHelp_InstallViewer(nullptr);
    ModelServices_SetFxWindows(nullptr);
    if (event && event->video.fxChain) {
      delete event->video.fxChain;
      event->video.fxChain = nullptr;
    }
    if (video && video->video.fxChain) {
      delete video->video.fxChain;
      video->video.fxChain = nullptr;
    }
    if (project->videoOutputFx) {
      delete project->videoOutputFx;
      project->videoOutputFx = nullptr;
    }
    ModelServices_SetVideoEffects(previousEffects_);
    FxChainTest::TearDown();
    if (listed_) VideoPlugInList_Shutdown();
    manager_.reset();
    DeleteFileW(L"invert.htm");
  }

  void OpenOnEvent() {
    const VideoFxTarget target{kVideoFxEventChain, event, -1};
    ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
    Pump();
  }
  VideoFxViewState View() {
    VideoFxViewState state{};
    EXPECT_TRUE(VideoFxView_GetState(&state));
    return state;
  }
  CVideoEffectChain* Chain() { return event->video.fxChain; }
  CPlumePlugInParameter* Mix(int index = 0) {
    CVideoPluginInstance* instance = Chain() ? Chain()->GetAt(index) : nullptr;
    return instance && instance->GetPlumePlugIn() ? instance->GetPlumePlugIn()->FindParameter(L"mix") : nullptr;
  }
  double MixAt(int64_t time, int index = 0) {
    double value = -1;
    CPlumePlugInParameter* p = Mix(index);
    if (p) p->GetDoubleAt(time, &value);
    return value;
  }

  // A frame of the event at the effect time through its chain, as the renderer's
  // event layer runs it: each effect cooked at the project time.
  std::vector<uint8_t> Render(int64_t time) {
    const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
    return InvertRenderChain(Chain(), rate, event->start + time, event->start, event->length, time);
  }

  HWND MixEdit() { return GetDlgItem(View().page, kVfxIdFirstParam + 0); }
  void ClickControl(int id) {
    HWND w = GetDlgItem(View().client, id);
    ASSERT_NE(w, nullptr) << id;
    Send(w, WM_LBUTTONDOWN, MK_LBUTTON, POINT{4, 4});
    Send(w, WM_LBUTTONUP, 0, POINT{4, 4});
  }
  POINT TabPoint(int index, bool check) {
    RECT r{};
    EXPECT_TRUE(SendMessageW(View().tabStrip, kFxStripEntryRect, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    return POINT{check ? r.left + 8 : (r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickTab(int index, bool check) {
    const POINT p = TabPoint(index, check);
    Send(View().tabStrip, WM_LBUTTONDOWN, MK_LBUTTON, p);
    Send(View().tabStrip, WM_LBUTTONUP, 0, p);
  }
  // The keyframe strip, as its own tests drive it.
  int KeyX(int64_t time) { return KeyframeStrip_TimeToX(View().strip, time); }
  int KeyY(int row) { return KeyframeStrip_RowTop(View().strip, row) + View().strip->rowHeight / 2; }
  void StripMouse(UINT message, int x, int y, WPARAM keys = 0) {
    SendMessageW(View().keyframes, message, keys, MAKELPARAM(x, y));
  }
  void StripKey(UINT vk) {
    SendMessageW(View().keyframes, WM_KEYDOWN, vk, 1);
    SendMessageW(View().keyframes, WM_KEYUP, vk, 0xC0000001);
  }
  void SetCursor(int64_t time) {
    TrackView_SetCursorAndSelection(View().strip->ctx, time, 0, kSelectNoHistory);
    Pump();
  }
  std::vector<int64_t> KeyTimes(int index = 0) {
    std::vector<int64_t> times;
    CVideoPluginInstance* instance = Chain()->GetAt(index);
    for (int i = 0; i < instance->GetKeyframeCount(); ++i) times.push_back(instance->GetKeyframeTime(i));
    return times;
  }

  // The window opened on the track's or the event's chain, with two inverts
  // chosen in the chooser (one as it opens on the empty chain, one more by
  // its Plug-In Chain button).
  void OpenOnTwoEffects(int32_t kind, CVideoEffectChain** chain) {
    const bool track = kind == kVideoFxTrackChain;
    const VideoFxTarget target{kind, track ? static_cast<void*>(video) : static_cast<void*>(event), -1};
    ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
    Pump();
    videoChooser.count = 1;
    ClickControl(kVfxIdChain);
    *chain = track ? video->video.fxChain : event->video.fxChain;
    ASSERT_TRUE(*chain && (*chain)->Count() == 2);
  }

  InvertChooser videoChooser;
  QZTRACK* video = nullptr;
  QZEVENT* event = nullptr;

 private:
  std::unique_ptr<CPlumePlugInManager> manager_;
  plume_test::FilterTable filters_;
  bool listed_ = false;
  IModelVideoEffects* previousEffects_ = nullptr;
};

TEST_F(VideoFxWindowTest, TheEventFxButtonOpensTheChooserOnAnEmptyChainAndShowsThePlugIn) {
  videoChooser.count = 0;  // cancelled: no window stays
  const VideoFxTarget target{kVideoFxEventChain, event, -1};
  EXPECT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_FALSE);
  EXPECT_EQ(VideoFxView_Window(), nullptr);
  EXPECT_EQ(Steps(), 0);

  videoChooser.count = 1;
  OpenOnEvent();
  VideoFxViewState state = View();
  EXPECT_EQ(state.kind, kVideoFxEventChain);
  EXPECT_EQ(state.owner, event);
  EXPECT_EQ(state.tabs, 1);
  EXPECT_EQ(state.current, 0);
  EXPECT_GE(state.params, 1);  // the mix row
  ASSERT_NE(Chain(), nullptr);
  EXPECT_EQ(Chain()->Count(), 1);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoChain));
  wchar_t title[200] = {};
  GetWindowTextW(state.frame, title, 200);
  EXPECT_NE(std::wstring(title).find(L"Video Event FX"), std::wstring::npos) << std::string(title, title + wcslen(title));
  VideoFxTarget shown{};
  EXPECT_TRUE(VideoFxWindow_GetOpenTarget(kVideoFxEventChain, &shown));
  EXPECT_EQ(shown.owner, event);

  // The layout: toolbar row, tabs, page, splitter, keyframe strip from top to bottom.
  RECT tabs{}, page{}, keys{};
  GetWindowRect(state.tabStrip, &tabs);
  GetWindowRect(state.page, &page);
  GetWindowRect(state.keyframes, &keys);
  EXPECT_LT(tabs.bottom, page.top + 4);
  EXPECT_LT(page.bottom, keys.top);
  EXPECT_GT(keys.bottom - keys.top, 30);
}

// A transition chosen for an edge of no length gives the edge the default
// transition size, in the chooser's undo step; an edge with a length keeps it.
TEST_F(VideoFxWindowTest, ATransitionChosenForAnEdgeOfNoLengthGivesItTheDefaultSize) {
  const VideoPlugInDescriptor* wipe = VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.wipe}", kVideoPlugInKindTransition);
  ASSERT_TRUE(wipe && wipe->PlumePlugIn());
  const std::wstring wipeName = wipe->PlumePlugIn()->GetName();
  const int64_t size = g_appPrefs.transitions.defaultSize;
  struct Case {
    int32_t kind;
    int64_t before, after;
  } cases[] = {
      {kVideoFxTransitionIn, 0, size},
      {kVideoFxTransitionOut, 0, size},
      {kVideoFxTransitionIn, kVideoFxWindowSecond / 2, kVideoFxWindowSecond / 2},
  };
  videoChooser.count = 0;
  videoChooser.extra = [&](PlugInExplorer* w) {
    ASSERT_TRUE(fx_test::ClickItem(w, wipeName));
    fx_test::PressButton(w->add);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", length before " << c.before);
    const bool in = c.kind == kVideoFxTransitionIn;
    event->fade.fadeIn = in ? c.before : 0;
    event->fade.fadeOut = in ? 0 : c.before;
    const int32_t steps = Steps();
    const VideoFxTarget target{c.kind, event, -1};
    ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
    Pump();
    CVideoEffectChain* edge = in ? event->video.fadeInChain : event->video.fadeOutChain;
    ASSERT_TRUE(edge && edge->Count() == 1) << "the wipe went on the edge";
    EXPECT_EQ(in ? event->fade.fadeIn : event->fade.fadeOut, c.after);
    EXPECT_EQ(in ? event->fade.fadeOut : event->fade.fadeIn, 0) << "the other edge is left alone";
    EXPECT_EQ(Steps(), steps + 1) << "one step: the chooser's";
    Undo();
    EXPECT_EQ(in ? event->fade.fadeIn : event->fade.fadeOut, c.before) << "undo gives the length back";
    VideoFxView_Close();
    Pump();
  }
}

// The window in a tool window docked in the main frame: its buttons' tips go
// when it closes, not when the frame does.
TEST_F(VideoFxWindowTest, ClosingTheWindowDockedInTheFrameTakesItsTipsAlong) {
  struct DockedHost final : IVideoFxWindowHost {
    HWND frame = nullptr;
    HWND MakeHost(const wchar_t*, const RECT& place) override {
      return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, place.right - place.left,
                             place.bottom - place.top, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    void ActivateHost(HWND) override {}
    RECT ContentRect(HWND host) override {
      RECT r{};
      GetClientRect(host, &r);
      return r;
    }
    bool IsDocked(HWND) override { return true; }
    void SetContentSize(HWND, int, int) override {}
  } host;
  host.frame = CreateWindowExW(0, L"STATIC", L"main frame", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host.frame, nullptr);
  VideoFxView_InstallHost(&host);
  OpenOnEvent();
  const VideoFxRecord* v = VideoFxView_Record();
  HWND tips = v ? v->tips : nullptr;
  VideoFxView_Close();
  Pump();
  VideoFxView_InstallHost(nullptr);
  ASSERT_NE(tips, nullptr) << "the window made no tips";
  EXPECT_FALSE(IsWindow(tips)) << "the tips outlived the window";
  DestroyWindow(host.frame);
}

TEST_F(VideoFxWindowTest, TypingAParameterChangesTheRenderedFrameAsOneStep) {
  OpenOnEvent();
  const std::vector<uint8_t> before = Render(kVideoFxWindowSecond);
  EXPECT_EQ(before, InvertExpected(MixAt(kVideoFxWindowSecond)));
  const int32_t steps = Steps();

  Type(MixEdit(), L"0.25");
  EXPECT_DOUBLE_EQ(MixAt(kVideoFxWindowSecond), 0.25);
  const std::vector<uint8_t> after = Render(kVideoFxWindowSecond);
  EXPECT_EQ(after, InvertExpected(0.25));
  EXPECT_NE(after, before);
  ASSERT_EQ(Steps(), steps + 1);
  EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoChange));

  // The same parameter changed again joins that step.
  Type(MixEdit(), L"0.5");
  EXPECT_EQ(Render(kVideoFxWindowSecond), InvertExpected(0.5));
  EXPECT_EQ(Steps(), steps + 1);
  // Text that is no value puts the value back and changes nothing.
  Type(MixEdit(), L"abc");
  EXPECT_EQ(Steps(), steps + 1);
  wchar_t shown[64] = {};
  GetWindowTextW(MixEdit(), shown, 64);
  EXPECT_STREQ(shown, L"0.5");

  Undo();
  EXPECT_EQ(Render(kVideoFxWindowSecond), before);
  Redo();
  EXPECT_EQ(Render(kVideoFxWindowSecond), InvertExpected(0.5));
}

// Each change also tells the views showing the picture (the project's
// change word), a change joined to the step before too.
TEST_F(VideoFxWindowTest, EveryChangeAdvancesThePlugInsRevisionButARefusedValueDoesNot) {
  OpenOnEvent();
  ScopedChangeWord changes(project);
  CVideoPluginInstance* instance = Chain()->GetAt(0);
  const int32_t start = instance->revision;
  Type(MixEdit(), L"0.25");
  EXPECT_EQ(instance->revision, start + 1);
  EXPECT_NE(changes.Take() & QZCHANGE_EVENT_CONTENT, 0);
  Type(MixEdit(), L"0.5");  // joins the step before, but changes the plug-in
  EXPECT_EQ(instance->revision, start + 2);
  EXPECT_NE(changes.Take() & QZCHANGE_EVENT_CONTENT, 0) << "the joined change tells no view";
  Type(MixEdit(), L"half");
  EXPECT_EQ(instance->revision, start + 2);
  EXPECT_EQ(changes.Take() & QZCHANGE_EVENT_CONTENT, 0);
  EXPECT_DOUBLE_EQ(MixAt(kVideoFxWindowSecond), 0.5);
}

TEST_F(VideoFxWindowTest, ACaptionDoubleClickSizesTheWindowToItsPage) {
  OpenOnEvent();
  VideoFxViewState state = View();
  const int rows = state.params;
  ASSERT_GE(rows, 1);
  SetWindowPos(state.frame, nullptr, 0, 0, 1000, 900, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  RECT page{};
  GetClientRect(state.page, &page);
  ASSERT_GT(page.bottom, 6 + rows * 24 + 6 + 100);
  // A tall keyframe strip, so that the page's size and not the window's least size decides.
  HWND splitter = GetDlgItem(state.client, kVfxIdSplitter);
  SendMessageW(splitter, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessageW(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, -300));
  SendMessageW(splitter, WM_LBUTTONUP, 0, MAKELPARAM(0, -300));
  RECT keys{};
  GetClientRect(state.keyframes, &keys);
  ASSERT_GT(keys.bottom, 350);
  // Every row and nothing more, unless the page's least height (the strip's, 40 with its edges) is more.
  RECT edges{};
  GetWindowRect(state.page, &edges);
  GetClientRect(state.page, &page);
  const int wanted = std::max<int>(6 + rows * 24 + 6, 40 - (edges.bottom - edges.top - page.bottom));
  PostMessageW(state.frame, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  Pump();
  GetClientRect(state.page, &page);
  EXPECT_EQ(page.bottom, wanted);
  // The toolbar's row (410 pixels) is wider than the page's 384: the page gets the window's width less margins and edges.
  RECT client{};
  GetClientRect(state.client, &client);
  EXPECT_EQ(client.right, 410);
  EXPECT_GE(page.right, 8 + 140 + 4 + 220 + 12);
  RECT help{}, del{};
  GetWindowRect(GetDlgItem(state.client, kVfxIdHelp), &help);
  GetWindowRect(GetDlgItem(state.client, kVfxIdDeletePreset), &del);
  EXPECT_LT(del.right, help.left);
  EXPECT_FALSE(IsZoomed(state.frame));
  RECT frame{}, again{};
  GetWindowRect(state.frame, &frame);
  VideoFxView_FitToPage();
  Pump();
  GetWindowRect(state.frame, &again);
  EXPECT_TRUE(EqualRect(&frame, &again));
  // A short window: the keyframe strip gets its height back and the page still shows whole.
  SetWindowPos(state.frame, nullptr, 0, 0, 500, 260, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  VideoFxView_FitToPage();
  Pump();
  GetClientRect(state.page, &page);
  EXPECT_EQ(page.bottom, wanted);
  GetClientRect(state.keyframes, &keys);
  EXPECT_GT(keys.bottom, 350);
}

TEST_F(VideoFxWindowTest, TabsSwitchReorderAndRemovePlugInsAsStepsThatUndo) {
  OpenOnEvent();
  videoChooser.count = 1;
  ClickControl(kVfxIdChain);
  ASSERT_EQ(Chain()->Count(), 2);
  EXPECT_EQ(View().tabs, 2);
  EXPECT_EQ(View().current, 1);  // the added one
  Type(MixEdit(), L"0.75");      // the second invert at 0.75 tells the two apart
  const int32_t steps = Steps();

  ClickTab(0, true);  // its check box switches the first off
  EXPECT_TRUE(Chain()->GetAt(0)->IsBypassed());
  EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoDisable));
  EXPECT_EQ(Render(0), InvertExpected(0.75));
  ClickTab(0, true);
  EXPECT_FALSE(Chain()->GetAt(0)->IsBypassed());
  EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoEnable));
  EXPECT_EQ(Steps(), steps + 2);

  // Drag the second tab onto the first: the chain's order follows.
  const POINT from = TabPoint(1, false), to = TabPoint(0, false);
  Send(View().tabStrip, WM_LBUTTONDOWN, MK_LBUTTON, from);
  Send(View().tabStrip, WM_MOUSEMOVE, MK_LBUTTON, POINT{(from.x + to.x) / 2, from.y});
  Send(View().tabStrip, WM_MOUSEMOVE, MK_LBUTTON, to);
  Send(View().tabStrip, WM_LBUTTONUP, 0, to);
  EXPECT_DOUBLE_EQ(MixAt(0, 0), 0.75);
  EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoChain));
  EXPECT_EQ(View().current, 0);

  ClickControl(kVfxIdRemove);
  EXPECT_EQ(Chain()->Count(), 1);
  EXPECT_EQ(View().tabs, 1);
  EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoRemove));
  EXPECT_EQ(Steps(), steps + 4);
  Undo();
  ASSERT_NE(event->video.fxChain, nullptr);
  EXPECT_EQ(event->video.fxChain->Count(), 2);
}

// The pre/post toggle of a row in the strip: a press and release on it moves
// the effect across its owner's motion (a track's) or pan/crop (an event's)
// as one step, and the window shows the effect in its new place; a release
// away from the toggle does nothing. Undo puts the chain back.
TEST_F(VideoFxWindowTest, ARowsPrePostToggleMovesTheEffectAcrossTheChainAsOneStep) {
  const struct {
    const char* name;
    int32_t kind;
    int row;    // the toggled row
    int moved;  // where its effect goes
  } cases[] = {{"track: after the motion", kVideoFxTrackChain, 0, 1}, {"event: before the pan/crop", kVideoFxEventChain, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool track = c.kind == kVideoFxTrackChain;
    CVideoEffectChain* chain = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOnTwoEffects(c.kind, &chain));
    CVideoPluginInstance* toggled = chain->GetAt(c.row);
    CVideoPluginInstance* other = chain->GetAt(1 - c.row);
    KeyframeStrip* strip = View().strip;
    RECT button{};
    ASSERT_EQ(KeyframeStrip_RowButtonRect(&button, strip, c.row), kRowButtonPrePost);
    const int before = strip->keys.desc.GetRowState(&strip->keys.desc, c.row);
    const int32_t steps = Steps();
    const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;

    // Pressed, then released beside the toggle: nothing moves.
    StripMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    StripMouse(WM_LBUTTONUP, button.right + 40, y);
    EXPECT_EQ(chain->GetAt(c.row), toggled);
    EXPECT_EQ(Steps(), steps);

    StripMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    StripMouse(WM_LBUTTONUP, x, y);
    Pump();
    EXPECT_EQ(chain->GetAt(c.moved), toggled);
    EXPECT_EQ(chain->GetAt(1 - c.moved), other);
    EXPECT_TRUE(track ? toggled->IsPinnedLast() : toggled->IsPinnedFirst());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoChain));
    // The window and the strip follow the effect.
    EXPECT_EQ(View().current, c.moved);
    EXPECT_EQ(View().tabs, 2);
    EXPECT_EQ(View().strip->keys.desc.currentRow, c.moved);
    EXPECT_NE(View().strip->keys.desc.GetRowState(&View().strip->keys.desc, c.moved), before);

    Undo();
    chain = track ? video->video.fxChain : event->video.fxChain;
    ASSERT_TRUE(chain && chain->Count() == 2);
    EXPECT_FALSE(chain->GetAt(0)->IsPinnedLast() || chain->GetAt(0)->IsPinnedFirst() || chain->GetAt(1)->IsPinnedLast() ||
                 chain->GetAt(1)->IsPinnedFirst());
    VideoFxView_Close();
    Pump();
  }
}

// An effect pinned after the track's motion (or before the event's pan/crop)
// by its row's toggle stays at its end of the chain through the chooser: a
// plug-in the chooser appends goes before the pinned one, a pinned one moved
// in the chooser's strip goes back, and the window shows the plug-in the
// strip had chosen where it is now.
TEST_F(VideoFxWindowTest, PinnedEffectsKeepTheirEndOfTheChainThroughTheChooser) {
  const struct {
    const char* name;
    int32_t kind;
    int row;      // the toggled row of the two effects
    bool moveIt;  // the pinned effect moved one place to the right in the chooser's strip
    int pinned;   // where the pinned effect is after the chooser's OK
    int current;  // the plug-in the window shows then
  } cases[] = {{"track: an effect appended", kVideoFxTrackChain, 0, false, 2, 1},
               {"event: the pinned effect moved right", kVideoFxEventChain, 1, true, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool track = c.kind == kVideoFxTrackChain;
    CVideoEffectChain* chain = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenOnTwoEffects(c.kind, &chain));
    RECT button{};
    ASSERT_EQ(KeyframeStrip_RowButtonRect(&button, View().strip, c.row), kRowButtonPrePost);
    const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
    StripMouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    StripMouse(WM_LBUTTONUP, x, y);
    Pump();

    videoChooser.count = c.moveIt ? 0 : 1;
    videoChooser.extra = [&](PlugInExplorer* w) {
      if (!c.moveIt) return;
      PlugInChooser_Select(w, 1 - c.row);
      PlugInChooser_MoveRight(w);
    };
    ClickControl(kVfxIdChain);
    videoChooser.extra = nullptr;
    chain = track ? video->video.fxChain : event->video.fxChain;
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->Count(), c.moveIt ? 2 : 3);
    for (int i = 0; i < chain->Count(); ++i) {
      CVideoPluginInstance* instance = chain->GetAt(i);
      EXPECT_EQ(track ? instance->IsPinnedLast() != FALSE : instance->IsPinnedFirst() != FALSE, i == c.pinned)
          << "effect " << i;
    }
    EXPECT_EQ(View().current, c.current);
    VideoFxView_Close();
    Pump();
  }
}

TEST_F(VideoFxWindowTest, KeyframesAreAddedMovedCopiedAndDeletedInTheStripAndFramesFollow) {
  OpenOnEvent();
  Type(MixEdit(), L"0");
  const int32_t steps = Steps();
  // A double-click at 4 s adds a keyframe there.
  StripMouse(WM_LBUTTONDBLCLK, KeyX(4 * kVideoFxWindowSecond), KeyY(0), MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, KeyX(4 * kVideoFxWindowSecond), KeyY(0));
  std::vector<int64_t> times = KeyTimes();
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(static_cast<double>(times[1]), 4.0 * kVideoFxWindowSecond, static_cast<double>(KeyframeStrip_HalfRowDuration(View().strip)));
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoKeyframe));
  // At that keyframe the mix becomes 1: frames between the two follow the curve.
  SetCursor(times[1]);
  Type(MixEdit(), L"1");
  EXPECT_DOUBLE_EQ(MixAt(times[1]), 1.0);
  EXPECT_DOUBLE_EQ(MixAt(0), 0.0);
  const double middle = MixAt(times[1] / 2);
  EXPECT_GT(middle, 0.0);
  EXPECT_LT(middle, 1.0);
  EXPECT_EQ(Render(times[1] / 2), InvertExpected(middle));
  EXPECT_EQ(Render(times[1]), InvertExpected(1.0));

  // Dragging the keyframe to 6 s moves it, with its value.
  const int32_t beforeMove = Steps();
  // A press right after the double-click only takes the mouse, as a third click does.
  StripMouse(WM_LBUTTONDOWN, KeyX(times[1]), KeyY(0), MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, KeyX(times[1]), KeyY(0));
  ReleaseCapture();
  StripMouse(WM_MOUSEMOVE, KeyX(times[1]), KeyY(0));
  StripMouse(WM_LBUTTONDOWN, KeyX(times[1]), KeyY(0), MK_LBUTTON);
  for (int step = 1; step <= 4; ++step)
    StripMouse(WM_MOUSEMOVE, KeyX(times[1]) + (KeyX(6 * kVideoFxWindowSecond) - KeyX(times[1])) * step / 4, KeyY(0), MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, KeyX(6 * kVideoFxWindowSecond), KeyY(0));
  times = KeyTimes();
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(static_cast<double>(times[1]), 6.0 * kVideoFxWindowSecond, static_cast<double>(KeyframeStrip_HalfRowDuration(View().strip)));
  EXPECT_DOUBLE_EQ(MixAt(times[1]), 1.0);
  EXPECT_EQ(Render(times[1]), InvertExpected(1.0));
  EXPECT_EQ(Steps(), beforeMove + 1);

  // Ctrl+C on the selected keyframe, Ctrl+V at 8 s: a copy with the same value.
  SetCursor(times[1]);
  {
    ScopedCtrl ctrl;
    StripKey('C');
    // On the clipboard under the plug-in's own format: only the same plug-in takes them.
    const UINT format = RegisterClipboardFormatW(L"Ulvo Tavro Video FX Keyframes {Plume:net.tavro.test.invert}");
    EXPECT_TRUE(IsClipboardFormatAvailable(format));
    // The block: the keyframe count (32 bits), then one record per keyframe.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL block = GetClipboardData(format);
    int32_t count = -1;
    if (block && GlobalSize(block) >= sizeof(count)) memcpy(&count, GlobalLock(block), sizeof(count));
    if (block) GlobalUnlock(block);
    CloseClipboard();
    EXPECT_EQ(count, 1);
    SetCursor(8 * kVideoFxWindowSecond);
    StripKey('V');
  }
  times = KeyTimes();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_DOUBLE_EQ(MixAt(times[2]), 1.0);

  // A click selects the pasted keyframe; Delete removes it and undo brings it back.
  ReleaseCapture();
  StripMouse(WM_MOUSEMOVE, KeyX(times[2]), KeyY(0));
  StripMouse(WM_LBUTTONDOWN, KeyX(times[2]), KeyY(0), MK_LBUTTON);
  StripMouse(WM_LBUTTONUP, KeyX(times[2]), KeyY(0));
  const int32_t beforeDelete = Steps();
  StripKey(VK_DELETE);
  EXPECT_EQ(KeyTimes().size(), 2u);
  EXPECT_EQ(Steps(), beforeDelete + 1);
  Undo();
  ASSERT_NE(event->video.fxChain, nullptr);
  EXPECT_EQ(event->video.fxChain->GetAt(0)->GetKeyframeCount(), 3)
;
}

TEST_F(VideoFxWindowTest, OpensOnTrackAndOutputChainsToo) {
  const struct {
    int32_t kind;
    void* owner;
    const wchar_t* label;
  } cases[] = {{kVideoFxTrackChain, nullptr, L"Video Track FX"}, {kVideoFxOutputChain, nullptr, L"Video Output FX"}};
  for (auto k : cases) {
    k.owner = k.kind == kVideoFxTrackChain ? static_cast<void*>(video) : static_cast<void*>(project);
    SCOPED_TRACE(std::string(k.label, k.label + wcslen(k.label)));
    const VideoFxTarget target{k.kind, k.owner, -1};
    ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
    VideoFxViewState state = View();
    EXPECT_EQ(state.kind, k.kind);
    EXPECT_EQ(state.tabs, 1);
    wchar_t title[200] = {};
    GetWindowTextW(state.frame, title, 200);
    EXPECT_NE(std::wstring(title).find(k.label), std::wstring::npos);
  }
  EXPECT_NE(video->video.fxChain, nullptr);
  EXPECT_NE(project->videoOutputFx, nullptr);
  // An owner that goes away leaves the window empty.
  EXPECT_EQ(VideoFxWindow_Notify(kVideoFxOutputChain, 0, reinterpret_cast<LPARAM>(project)), 1);
  EXPECT_EQ(View().tabs, 0);
  EXPECT_EQ(View().owner, nullptr);
}

// A track that leaves the project (deleted from the timeline) takes the
// window's target with it: shown on the track's chain or on one of its
// events', the window lets go; another track's removal leaves it as it is.
TEST_F(VideoFxWindowTest, ARemovedTrackTakesItsOwnAndItsEventsChainsOutOfTheWindow) {
  const struct {
    int32_t kind;
    bool ofEvent;
  } cases[] = {{kVideoFxTrackChain, false}, {kVideoFxEventChain, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.ofEvent ? "event chain" : "track chain");
    QZTRACK* other = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&other, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    QZEVENT* kept = nullptr;
    ASSERT_EQ(Track_AddEvent(&kept, project, other, 0, 2 * kVideoFxWindowSecond), S_OK);
    const VideoFxTarget target{k.kind, k.ofEvent ? static_cast<void*>(event) : static_cast<void*>(video), -1};
    ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
    ASSERT_EQ(Project_RemoveTrack(project, other, 0), S_OK);
    EXPECT_EQ(View().owner, target.owner);
    ASSERT_EQ(Project_RemoveTrack(project, video, 0), S_OK);
    EXPECT_EQ(View().owner, nullptr) << "the window kept the removed track's chain";
    EXPECT_EQ(View().tabs, 0);
    // The next case opens on a track of its own.
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&event, project, video, 2 * kVideoFxWindowSecond, 10 * kVideoFxWindowSecond), S_OK);
  }
}

// An event deleted while the window shows its chain (from the timeline, or
// by a job on its own thread) leaves the window empty; undoing the deletion
// brings the event back as a new record of the same identity, which the
// window takes up at its next paint, with the chain the event had and the
// plug-in that was current.
TEST_F(VideoFxWindowTest, ADeletedEventEmptiesTheWindowAndUndoingTheDeletionShowsItAgain) {
  constexpr int kDeleteStepOp = 21;
  const struct {
    const char* name;
    bool onOwnThread;
  } cases[] = {{"deleted on the window's thread", false}, {"deleted by a job's thread", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    OpenOnEvent();
    if (Chain()->Count() < 2) {
      videoChooser.count = 1;
      ClickControl(kVfxIdChain);  // a second invert
    }
    ASSERT_EQ(View().tabs, 2);
    ClickTab(0, false);
    ClickTab(1, false);
    ASSERT_EQ(View().current, 1);
    const int64_t identity = event->identity;
    const int32_t steps = Steps();
    ASSERT_EQ(UndoBegin(project, kDeleteStepOp, L"Delete"), S_OK);
    ASSERT_EQ(UndoRecordTrack(project, video, kUndoKindEventList, 0), S_OK);
    UndoMarkModified(project);
    HRESULT deleted = E_FAIL;
    if (k.onOwnThread) {
      std::thread job([&] { deleted = Track_DeleteEvent(project, event, 0); });
      job.join();
    } else {
      deleted = Track_DeleteEvent(project, event, 0);
    }
    ASSERT_EQ(deleted, S_OK);
    ASSERT_EQ(UndoEnd(project, FALSE), S_OK);
    event = nullptr;
    Pump();
    EXPECT_EQ(View().owner, nullptr) << "the window kept the deleted event's chain";
    EXPECT_EQ(View().tabs, 0);
    InvalidateRect(View().client, nullptr, TRUE);
    Pump();
    EXPECT_EQ(View().owner, nullptr) << "a paint took up an owner that is not there";

    ASSERT_EQ(Steps(), steps + 1);
    Undo();
    ASSERT_EQ(video->events->count, 1);
    event = *QzList_Item<QZEVENT*>(video->events, 0);
    ASSERT_EQ(event->identity, identity);
    InvalidateRect(View().client, nullptr, TRUE);
    Pump();
    EXPECT_EQ(View().owner, event) << "the window did not take the restored event up";
    EXPECT_EQ(View().kind, kVideoFxEventChain);
    EXPECT_EQ(View().tabs, 2);
    EXPECT_EQ(View().current, 1) << "the restored event's current plug-in was not remembered";
    ASSERT_NE(Chain(), nullptr);
    EXPECT_EQ(Chain()->Count(), 2);
    wchar_t title[200] = {};
    GetWindowTextW(View().frame, title, 200);
    EXPECT_NE(std::wstring(title).find(L"Invert"), std::wstring::npos) << std::string(title, title + wcslen(title));
    VideoFxView_Close();
    Pump();
  }
}

// Jobs queued by the undo commands, held until the test runs them (the
// worker's part on a thread of its own, the rest here as the job manager
// does), so that what the window does meanwhile can be seen.
struct VideoFxHeldJobs final : IModelJobs {
  void DoIdleWork() override {}
  void WaitIdle() override {}
  HRESULT QueueModal(ModelJobWork w, ModelJobDone d, void* c) override {
    if (work) return E_FAIL;  // one at a time here
    work = w;
    done = d;
    context = c;
    return S_OK;
  }
  void Run() {
    HRESULT hr = E_FAIL;
    std::thread worker([&] { hr = work(context); });
    worker.join();
    const ModelJobDone finish = done;
    void* const run = context;
    work = nullptr;
    done = nullptr;
    context = nullptr;
    finish(run, hr);
  }
  ModelJobWork work = nullptr;
  ModelJobDone done = nullptr;
  void* context = nullptr;
};

// Edit > Undo lets go of the window's owner and queues its job: until the
// job has put the chain back (its worker frees the undone plug-in), neither a
// paint nor a refresh takes the event up again, so the page never shows a
// plug-in that is about to go. The refresh after the job shows the chain as
// the undo left it.
TEST_F(VideoFxWindowTest, AnUndoWaitingForItsJobLeavesTheWindowEmptyUntilTheJobHasPutTheChainBack) {
  constexpr uint32_t kRefreshAfterUndoJob = 0x8001;  // the UI word of the refresh an undo asks for
  OpenOnEvent();
  videoChooser.count = 1;
  ClickControl(kVfxIdChain);  // a second invert, its own step
  ASSERT_EQ(Chain()->Count(), 2);
  ASSERT_EQ(View().current, 1);
  VideoFxHeldJobs jobs;
  IModelJobs* const previousJobs = ModelServices_GetJobs();
  ModelServices_SetJobs(&jobs);
  VideoFxView_ReleaseForJob();  // as the Edit command lets go of the windows' targets
  ASSERT_EQ(Undo_OnCommand(project, kCmdEditUndo, 1), S_OK);
  ASSERT_NE(jobs.work, nullptr) << "the undo ran without a job";
  EXPECT_TRUE(Undo_RunPending());
  InvalidateRect(View().client, nullptr, TRUE);
  Pump();
  VideoFxView_OnRefresh(0, 0, kRefreshAfterUndoJob, 0);  // another refresh pass before the worker starts
  EXPECT_EQ(View().owner, nullptr) << "the window took the event up while its undo was still queued";
  EXPECT_EQ(View().tabs, 0);

  jobs.Run();
  ModelServices_SetJobs(previousJobs);
  EXPECT_FALSE(Undo_RunPending());
  ASSERT_EQ(Chain()->Count(), 1);
  VideoFxView_OnRefresh(0, 0, kRefreshAfterUndoJob, 0);
  Pump();
  EXPECT_EQ(View().owner, event) << "the refresh after the job did not take the event up";
  EXPECT_EQ(View().tabs, 1);
  wchar_t title[200] = {};
  GetWindowTextW(View().frame, title, 200);
  EXPECT_NE(std::wstring(title).find(L"Invert"), std::wstring::npos) << std::string(title, title + wcslen(title));
}

// A track deleted from the track list while the window shows its chain
// leaves the window empty; undoing the deletion brings the track back under
// its id and the window shows its chain again at its next paint.
TEST_F(VideoFxWindowTest, ADeletedTrackEmptiesTheWindowAndUndoingTheDeletionShowsItsChainAgain) {
  const VideoFxTarget target{kVideoFxTrackChain, video, -1};
  ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
  ASSERT_EQ(View().tabs, 1);
  const int32_t id = video->id;
  ASSERT_EQ(Track_DeleteSelected(project, video, nullptr), S_OK);
  InvalidateRect(View().client, nullptr, TRUE);
  Pump();
  EXPECT_EQ(View().owner, nullptr) << "the window kept the deleted track's chain";
  EXPECT_EQ(View().tabs, 0);

  Undo();
  video = Project_FindTrackById(project, id);
  ASSERT_NE(video, nullptr);
  event = video->events && video->events->count ? *QzList_Item<QZEVENT*>(video->events, 0) : nullptr;
  InvalidateRect(View().client, nullptr, TRUE);
  Pump();
  EXPECT_EQ(View().owner, video) << "the window did not take the restored track up";
  EXPECT_EQ(View().kind, kVideoFxTrackChain);
  EXPECT_EQ(View().tabs, 1);
}

// A project closed while the window shows a chain of its track or of its
// event: the window lets go of the owner as the project goes, and closes at
// its next paint.
TEST_F(VideoFxWindowTest, AClosedProjectsTrackOrEventChainLeavesTheWindowWhichThenCloses) {
  const int32_t kinds[] = {kVideoFxTrackChain, kVideoFxEventChain};
  for (const int32_t kind : kinds) {
    SCOPED_TRACE(kind == kVideoFxTrackChain ? "track chain" : "event chain");
    QZPROJECT* another = Project_Create(TRUE, 0);
    ASSERT_NE(another, nullptr);
    QZTRACK* track = nullptr;
    QZEVENT* owned = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, another, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    ASSERT_EQ(Track_AddEvent(&owned, another, track, 0, 2 * kVideoFxWindowSecond), S_OK);
    QZPROJECT* saved = App_CurrentProject;
    App_CurrentProject = another;
    const VideoFxTarget target{kind, kind == kVideoFxTrackChain ? static_cast<void*>(track) : owned, -1};
    ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
    ASSERT_EQ(View().tabs, 1);
    App_CurrentProject = saved;
    Project_Destroy(another, TRUE, TRUE);
    EXPECT_EQ(View().owner, nullptr) << "the window kept a chain of the closed project";
    InvalidateRect(View().client, nullptr, TRUE);
    UpdateWindow(View().client);
    Pump();
    EXPECT_EQ(VideoFxView_Window(), nullptr) << "the window stayed open on the closed project";
  }
}

TEST_F(VideoFxWindowTest, PresetsSaveLoadAndDeleteAndHelpOpensOrSaysItIsMissing) {
  OpenOnEvent();
  Type(MixEdit(), L"0.3");
  HWND combo = View().presets;
  const wchar_t kName[] = L"Tavro Test Third";
  SetWindowTextW(combo, kName);
  ClickControl(kVfxIdSavePreset);
  EXPECT_NE(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kName)), CB_ERR);
  Type(MixEdit(), L"0.9");
  // Choosing the preset in the list loads it as one step.
  const int32_t steps = Steps();
  const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kName));
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SendMessageW(View().client, WM_COMMAND, MAKEWPARAM(kVfxIdPresets, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  EXPECT_NEAR(MixAt(0), 0.3, 1e-9);
  EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoPreset));
  EXPECT_EQ(Steps(), steps + 1);
  // The change notice the load causes leaves the list under the choice alone.
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Tavro Stray"));
  CVideoPluginInstance* instance = Chain()->GetAt(0);
  SendMessageW(View().frame, kMsgVideoFxInstanceChanged, 0x10, reinterpret_cast<LPARAM>(instance));
  EXPECT_NE(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Tavro Stray")), CB_ERR);
  SendMessageW(View().frame, kMsgVideoFxInstanceChanged, 0x10, reinterpret_cast<LPARAM>(instance));
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Tavro Stray")), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0),
            SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kName)));
  SetWindowTextW(combo, kName);
  ClickControl(kVfxIdDeletePreset);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kName)), CB_ERR);

  // Help: the plug-in's page opens; once it is gone the error box says so and nothing opens.
  BoxCounter boxes;
  g_helpShown.clear();
  ClickControl(kVfxIdHelp);
  EXPECT_NE(g_helpShown.find(L"invert.htm"), std::wstring::npos);
  EXPECT_EQ(boxes.boxes, 0);
  DeleteFileW(L"invert.htm");
  g_helpShown.clear();
  ClickControl(kVfxIdHelp);
  EXPECT_TRUE(g_helpShown.empty());
  EXPECT_EQ(boxes.boxes, 1);
  EXPECT_NE(boxes.text.find(L"Invert contains no help information"), std::wstring::npos) << std::string(boxes.text.begin(), boxes.text.end());
}

TEST_F(VideoFxWindowTest, ReactivatingTheWindowStartsANewParameterStep) {
  OpenOnEvent();
  Type(MixEdit(), L"0.2");
  const int32_t steps = Steps();
  Type(MixEdit(), L"0.3");
  EXPECT_EQ(Steps(), steps);  // joined
  SendMessageW(View().frame, WM_ACTIVATE, WA_ACTIVE, 0);
  Type(MixEdit(), L"0.4");
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(NewestStepOf(), VfxStep(kVfxUndoChange));
  Undo();
  EXPECT_DOUBLE_EQ(MixAt(0), 0.3);
}

TEST_F(VideoFxWindowTest, ChangesMadeElsewhereShowAfterTheRefreshTimerAndTheWindowsMessages) {
  OpenOnEvent();
  const HWND frame = View().frame;
  // Masks that concern only track and output chains start no timer for an event's chain.
  VideoFxView_OnRefresh(0x800, 0, 0x200000, 0);
  EXPECT_FALSE(KillTimer(frame, kVideoFxRefreshTimer));
  // A project change: the timer shows the parameter as it is now, once.
  ASSERT_EQ(Mix()->SetDouble(0.6), S_OK);
  VideoFxView_OnRefresh(0, 0, 0x8, 0);
  wchar_t text[64] = {};
  const DWORD end = GetTickCount() + 3000;
  while (GetTickCount() < end) {
    Pump();
    GetWindowTextW(MixEdit(), text, 64);
    if (std::wstring(text) == L"0.6") break;
    Sleep(20);
  }
  EXPECT_EQ(std::wstring(text), L"0.6");
  EXPECT_FALSE(KillTimer(frame, kVideoFxRefreshTimer));  // it ran and stopped

  // An instance changed with bit 4: the preset list is read again.
  CVideoPluginInstance* instance = Chain()->GetAt(0);
  const wchar_t kName[] = L"Tavro Test Outside";
  ASSERT_EQ(instance->SavePreset(kName), S_OK);
  HWND combo = View().presets;
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kName)), CB_ERR);
  EXPECT_EQ(SendMessageW(frame, kMsgVideoFxInstanceChanged, 0x10, reinterpret_cast<LPARAM>(instance)), 1);
  EXPECT_NE(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kName)), CB_ERR);
  // A list as long as the instance's is read again only when asked to.
  SendMessageW(combo, CB_DELETESTRING, 0, 0);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Tavro Stray"));
  SendMessageW(frame, kMsgVideoFxInstanceChanged, 0, reinterpret_cast<LPARAM>(instance));
  EXPECT_NE(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Tavro Stray")), CB_ERR);
  SendMessageW(frame, kMsgVideoFxInstanceChanged, 0x10, reinterpret_cast<LPARAM>(instance));
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Tavro Stray")), CB_ERR);
  instance->DeletePreset(kName);

  // The edit cursor moved on the timeline: the keyframe cursor follows, relative to the event.
  int64_t at = event->start + 3 * kVideoFxWindowSecond;
  EXPECT_EQ(SendMessageW(frame, kMsgVideoFxCursorMoved, 0, reinterpret_cast<LPARAM>(&at)), 1);
  EXPECT_EQ(VideoFxView_CursorTime(), 3 * kVideoFxWindowSecond);
  at = event->start - kVideoFxWindowSecond;
  SendMessageW(frame, kMsgVideoFxCursorMoved, 0, reinterpret_cast<LPARAM>(&at));
  EXPECT_EQ(VideoFxView_CursorTime(), 0);

  // Message 1879 shows the project's output chain (the chooser fills the empty one).
  EXPECT_EQ(SendMessageW(frame, kMsgVideoFxShowOutput, 0, 0), S_OK);
  EXPECT_EQ(View().kind, kVideoFxOutputChain);
  EXPECT_EQ(View().owner, project);
  EXPECT_EQ(View().tabs, 1);
  // And 1875 the event's again.
  EXPECT_EQ(SendMessageW(frame, kMsgVideoFxShowEvent, 0, reinterpret_cast<LPARAM>(event)), S_OK);
  EXPECT_EQ(View().kind, kVideoFxEventChain);
}

// The custom compositing mode of a track: its menu item is offered once a
// compositor is installed (the test's general plug-in with two inputs), the
// chooser lists the compositors, a row clicked and OK puts that compositor
// into the track's compositing block and sets the mode; Cancel changes
// nothing, and choosing again replaces the block's compositor.
TEST_F(VideoFxWindowTest, TheCustomCompositingModeTakesTheCompositorChosenInTheChooser) {
  ASSERT_TRUE(CompositorChooser_IsAvailable());
  HMENU menu = CompositingMode_CreateMenu(video->video.blocks[QZCOMPOSITE_OWN].mode, GUID{});
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(GetMenuState(menu, kCmdCompositeCustom, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  struct Driver {
    bool accept;
    std::vector<std::wstring> rows;
  } driver{false, {}};
  QzWindowWatcherCall<HWND> choose([&driver](HWND dialog) {
        Driver* d = &driver;
        HWND list = GetDlgItem(dialog, kListChooserIdList);
        for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
          wchar_t text[300] = {};
          SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
          d->rows.push_back(text);
        }
        RECT r{};
        SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        PostClick(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        PressButton(GetDlgItem(dialog, d->accept ? IDOK : IDCANCEL));
      });
  ListChooser_InstallWatcher(&choose);
  auto block = [this]() -> QZCOMPOSITINGBLOCK& { return video->video.blocks[QZCOMPOSITE_OWN]; };
  auto compositors = [&] { return block().chain ? block().chain->Count() : 0; };
  const int32_t before = block().mode;
  const int32_t steps = Steps();
  EXPECT_EQ(Track_SetCompositingMode(nullptr, video, FALSE, QZCOMPMODE_CUSTOM, GUID{}, frame_, FALSE), S_FALSE);
  EXPECT_EQ(block().mode, before) << "cancelled";
  EXPECT_EQ(compositors(), 0) << "cancelled";
  EXPECT_EQ(Steps(), steps) << "cancelled";
  EXPECT_EQ(driver.rows, std::vector<std::wstring>{L"Subtract Layer"});
  driver.accept = true;
  EXPECT_EQ(Track_SetCompositingMode(nullptr, video, FALSE, QZCOMPMODE_CUSTOM, GUID{}, frame_, FALSE), S_OK);
  EXPECT_EQ(block().mode, QZCOMPMODE_CUSTOM);
  ASSERT_EQ(compositors(), 1);
  EXPECT_EQ(block().chain->GetAt(0)->descriptor,
            VideoPlugInList_Get()->FindById(L"{Plume:net.tavro.test.subtract}", kVideoPlugInKindCompositor));
  EXPECT_EQ(Steps(), steps + 1) << "the compositor and the mode are one step";
  // Chosen again in the custom mode: the block's one compositor is replaced, in a step of its own.
  EXPECT_EQ(Track_SetCompositingMode(nullptr, video, FALSE, QZCOMPMODE_CUSTOM, GUID{}, frame_, FALSE), S_OK);
  EXPECT_EQ(compositors(), 1);
  EXPECT_EQ(Steps(), steps + 2);
  Undo();
  EXPECT_EQ(block().mode, QZCOMPMODE_CUSTOM);
  EXPECT_EQ(compositors(), 1);
  // The first choice undone: the mode before and no compositor.
  Undo();
  EXPECT_EQ(block().mode, before);
  EXPECT_EQ(compositors(), 0);
  ListChooser_InstallWatcher(nullptr);
  delete block().chain;
  block().chain = nullptr;
}

}  // namespace
}  // namespace fx_test
