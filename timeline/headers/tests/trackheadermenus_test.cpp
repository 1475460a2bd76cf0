// The track headers' own menus and the compositing mode: chosen with the
// real mouse and menu keys, each edit one undo step that undo restores; the
// confirmation before 3-D switches answered in its real dialog; keyframe
// lanes on the header side; the named height commands.
#include "timeline/headers/trackheadermenus.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/dib/qzoverlay.h"
#include "kernel/vocabulary/commandids.h"
#include "model/automation/automation.h"
#include "model/core/compositing.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videopluginkeyframes.h"
#include "model/storage/subrecordstream.h"
#include "model/tests/servicefakes.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/trackfx.h"
#include "model/services/audioengine.h"
#include "persistence/undocommands.h"
#include "model/services/trackmotion.h"
#include "model/tests/fakevideoeffects.h"
#include "kernel/ui/qzmeter.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/edit/mainmeters.h"
#include "timeline/headers/audioheaderlayout.h"
#include "timeline/headers/audiosend.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/envelopes/envelopetoggles.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackcompositingmode.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/trackmenuitems.h"
#include "timeline/headers/trackmenus.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/headers/trackrouting.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/trackviewinput.h"
#include "timeline/view/paint/drawhelpers.h"
#include "kernel/tests/menuletters.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/controls/colorpicker.h"
#include "ui/skinlook.h"

namespace {

using namespace tracklist_test;

// Where two stored forms first differ, for a failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  char text[96];
  snprintf(text, sizeof(text), "sizes %zu/%zu, first difference at byte %zu (%02x/%02x)", a.size(), b.size(), i,
           i < a.size() ? static_cast<unsigned char>(a[i]) : 0u, i < b.size() ? static_cast<unsigned char>(b[i]) : 0u);
  return text;
}

// Answers the next dialog of this program: ticks its "do not show again"
// box when asked and presses Yes or No; records whether one appeared.
class DialogAnswer {
 public:
  DialogAnswer(bool yes, bool dontAsk) : yes_(yes), dontAsk_(dontAsk), thread_([this] { Run(); }) {}
  ~DialogAnswer() {
    done_ = true;
    thread_.join();
  }
  bool Answered() const { return answered_; }

 private:
  void Run() {
    const DWORD deadline = GetTickCount() + kWaitMs;
    while (!done_ && GetTickCount() < deadline) {
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w; w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process != GetCurrentProcessId() || !IsWindowVisible(w) || !GetDlgItem(w, kIdConfirmDontAsk)) continue;
        if (dontAsk_) SendMessageW(GetDlgItem(w, kIdConfirmDontAsk), BM_SETCHECK, BST_CHECKED, 0);
        // Marked before the answer is posted: the question may return and be
        // checked before this thread runs again.
        answered_ = true;
        PostMessageW(w, WM_COMMAND, MAKEWPARAM(yes_ ? IDYES : IDNO, BN_CLICKED), 0);
        return;
      }
      Sleep(2);
    }
  }
  static constexpr DWORD kWaitMs = 20000;
  bool yes_, dontAsk_;
  std::atomic<bool> done_{false}, answered_{false};
  std::thread thread_;
};

// Track motion whose records hold the keyframe kinds a test names.
class MotionKinds : public IModelTrackMotion {
 public:
  BOOL HasMotion(const void*, int mask) override { return (mask & kinds) != 0; }
  void ReleaseTrack(QZTRACK*) override {}
  void FreeData(void*) override {}
  ITrackMotionKeyframes* GetKeyframes(void*) override { return nullptr; }
  HRESULT OpenWindow(QZTRACK*, BOOL, int64_t) override { return S_OK; }
  int kinds = 0;
};

// A video effect with one keyframe row.
class LanePlugin : public CVideoPluginInstance, public IVideoPluginKeyframes {
 public:
  explicit LanePlugin(const wchar_t* name) : name_(name) {}
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new LanePlugin(name_);
  }
  bool IsHidden() const override { return false; }
  void GetRowName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, name_, size); }
  bool IsRowBypassed() const override { return false; }
  HRESULT SetRowBypass(bool) override { return S_OK; }
  int KeyframeCount(int) const override { return 1; }
  bool GetKeyframe(int, int index, KeyframeInfo* info) const override {
    if (index != 0) return false;
    *info = KeyframeInfo{0, 0, 0, 0};
    return true;
  }
  HRESULT SetKeyframe(int, int, const KeyframeInfo&) override { return S_OK; }
  HRESULT InsertKeyframe(int, int64_t, int*) override { return E_NOTIMPL; }
  HRESULT DeleteKeyframe(int, int) override { return E_NOTIMPL; }
  HRESULT SwapKeyframes(int, int, int) override { return S_OK; }

 private:
  const wchar_t* name_;
};

float g_pickedColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // blue, green, red, alpha: red
struct PickRed final : IFadeColourPicker {
  BOOL Pick(HWND, float colour[4], UINT, FadeColourPreview, void*) override {
    for (int i = 0; i < 4; ++i) colour[i] = g_pickedColour[i];
    return TRUE;
  }
} g_pickRed;

class TrackHeaderMenusTest : public TrackListTest {
 protected:
  void SetUp() override {
    TrackListTest::SetUp();
    ASSERT_NE(project->audioProps, nullptr);
    savedProps_ = *project->audioProps;
    TrackHeader_InstallFadeColourPicker(&g_pickRed);
    savedPrefs_ = g_appPrefs;
  }
  void TearDown() override {
    TrackHeader_InstallFadeColourPicker(nullptr);
    g_appPrefs = savedPrefs_;
    *project->audioProps = savedProps_;
    TrackListTest::TearDown();
  }
  void Counts(int32_t buses, int32_t sends) {
    project->audioProps->busCount = buses;
    project->audioProps->fxSendCount = sends;
    state->flags |= kListRelayout;
  }
  void Relayout() {
    state->flags |= kListRelayout;
    TrackView_InvalidateAll(ctx, 1);
    Pump();
  }
  POINT HeaderPoint(int row) {
    const HeaderLayout* h = Header(row);
    return POINT{h->minimize.right + 4, Mid(h->body.top, h->body.bottom)};
  }
  void RightClick(POINT p) {
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, p.x, p.y);
  }
  // Makes row 3 a compositing child of row 1.
  void NestRow3UnderRow1() {
    Track(3)->video.compositingLevel = 1;
    Project_UpdateCompositingHierarchy(project);
    Relayout();
  }
  int32_t Mode(int row, int block) { return Track(row)->video.blocks[block].mode; }

  QZAUDIOPROPS savedProps_{};
  AppPrefs savedPrefs_;
};

TEST_F(TrackHeaderMenusTest, CompositingButtonsChooseTheModeInOneUndoStep) {
  NestRow3UnderRow1();
  ASSERT_TRUE(Track(1)->video.switches & QZVIDEOTRACK_F_PARENT);
  struct Case {
    const char* name;
    int row;
    RECT HeaderLayout::*button;
    const wchar_t* keys;
    int downs;
    int block;
    int32_t mode;
    bool newStep;
  };
  const Case cases[] = {
      {"subtract on the track", 1, &HeaderLayout::compositing, L"s", 0, QZCOMPOSITE_OWN, QZCOMPMODE_SUBTRACT, true},
      {"multiply on the track", 1, &HeaderLayout::compositing, L"m", 0, QZCOMPOSITE_OWN, QZCOMPMODE_MULTIPLY, true},
      {"the same mode again", 1, &HeaderLayout::compositing, L"m", 0, QZCOMPOSITE_OWN, QZCOMPMODE_MULTIPLY, false},
      {"the children's composite", 1, &HeaderLayout::parentCompositing, L"s", 0, QZCOMPOSITE_PARENT,
       QZCOMPMODE_SUBTRACT, true},
      {"3-D source alpha on the child", 3, &HeaderLayout::compositing, nullptr, 1, QZCOMPOSITE_OWN,
       QZCOMPMODE_3D_SOURCE_ALPHA, true},
  };
  Select({});
  const std::string before = StoredContent();
  int made = 0;
  for (const Case& c : cases) {
    const RECT button = Header(c.row)->*c.button;
    ASSERT_LT(button.left, button.right) << c.name;
    EXPECT_EQ(PartAt(Centre(button)), c.button == &HeaderLayout::compositing ? kPartCompositingMode
                                                                               : kPartParentCompositing)
        << c.name;
    const int steps = UndoSteps();
    {
      std::unique_ptr<MenuChooser> choose(c.keys ? new MenuChooser(c.keys) : new MenuChooser(c.downs));
      ClickAt(Centre(button));
      EXPECT_TRUE(choose->Chose()) << c.name;
    }
    EXPECT_EQ(Mode(c.row, c.block), c.mode) << c.name;
    EXPECT_EQ(UndoSteps(), steps + (c.newStep ? 1 : 0)) << c.name;
    EXPECT_EQ(Header(c.row)->pressed, 0u) << c.name;
    made += c.newStep ? 1 : 0;
  }
  for (int i = 0; i < made; ++i) Undo();
  Select({});
  const std::string after = StoredContent();
  EXPECT_TRUE(after == before) << FirstDifference(after, before);
  // The menu names the modes in order and marks the current one; a plug-in
  // compositor follows the built-in modes under its own command.
  const GUID plugin = {0x1d2c3b4a, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
  QzOverlay_Clear();
  ASSERT_EQ(QzOverlay_Register(plugin, L"Wipe Compositor"), S_OK);
  HMENU menu = CompositingMode_CreateMenu(QZCOMPMODE_PLUGIN, plugin);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 8);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(kCmdComposite3dSourceAlpha));
  EXPECT_EQ(GetMenuItemID(menu, 7), static_cast<UINT>(kCmdCompositorFirst));
  EXPECT_TRUE(GetMenuState(menu, kCmdCompositorFirst, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, kCmdCompositeCustom, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);
  GUID found{};
  EXPECT_EQ(Compositing_CommandToMode(kCmdCompositorFirst, &found), QZCOMPMODE_PLUGIN);
  EXPECT_TRUE(IsEqualGUID(found, plugin));
  wchar_t name[64];
  EXPECT_TRUE(CompositingMode_GetName(name, 64, QZCOMPMODE_PLUGIN, plugin));
  EXPECT_STREQ(name, L"Wipe Compositor");
  EXPECT_EQ(Compositing_CommandToMode(kCmdCompositorFirst + 1, &found), QZCOMPMODE_NONE);
  QzOverlay_Clear();
  // A track that is no compositing parent has no children's mode to set.
  EXPECT_EQ(Track_SetCompositingMode(ctx, Track(3), TRUE, QZCOMPMODE_ADD, GUID{}, window), S_FALSE);
}

TEST_F(TrackHeaderMenusTest, TheChildConnectorSelectsTheParentWithItsChildren) {
  NestRow3UnderRow1();
  const RECT connector = Header(1)->childConnector;
  ASSERT_LT(connector.left, connector.right);
  EXPECT_EQ(connector.bottom, Header(3)->body.bottom);
  const POINT p = {Mid(connector.left, connector.right), Mid(Header(3)->body.top, Header(3)->body.bottom)};
  EXPECT_EQ(PartAt(p), kPartChildConnector);
  EXPECT_EQ(Header(0)->childConnector.left, Header(0)->childConnector.right);  // audio: none
  struct Case {
    const char* name;
    std::vector<int> before;
    bool ctrl;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"a plain click selects the block alone", {0}, false, {1, 2, 3}},
      {"Ctrl adds the block", {0}, true, {0, 1, 2, 3}},
      {"Ctrl on a selected block takes it away", {0, 1, 2, 3}, true, {0}},
  };
  for (const Case& c : cases) {
    Select({});
    for (int r : c.before) Track(r)->flags |= QZTRACK_F_SELECTED;
    {
      ScopedModifiers held(false, c.ctrl);
      ClickAt(p, c.ctrl ? MK_CONTROL : 0);
    }
    EXPECT_EQ(SelectedRows(), c.after) << c.name;
  }
}

TEST_F(TrackHeaderMenusTest, SwitchingIntoOrOutOf3dAsksFirstWhenKeyframesWouldGo) {
  MotionKinds motion;
  ModelServices_SetTrackMotion(&motion);
  int record = 0;  // stands for the track's motion record
  QZTRACK* video = Track(1);
  video->video.blocks[QZCOMPOSITE_OWN].motion = &record;
  struct Case {
    const char* name;
    bool into3d;
    int kinds;
    bool ask;
    bool yes, dontAsk;
    bool asked, result, askAfter;
  };
  const Case cases[] = {
      {"shadow keyframes, answered No", true, QZMOTION_SHADOW, true, false, false, true, false, true},
      {"glow keyframes, answered Yes", true, QZMOTION_GLOW, true, true, false, true, true, true},
      {"Yes and do not ask again", true, QZMOTION_SHADOW, true, true, true, true, true, false},
      {"not asked once turned off", true, QZMOTION_SHADOW, false, true, false, false, true, false},
      {"nothing to lose going to 3-D", true, QZMOTION_MOTION, true, true, false, false, true, true},
      {"3-D keyframes going to 2-D, No", false, QZMOTION_MOTION, true, false, false, true, false, true},
      {"No with the box ticked keeps asking", false, QZMOTION_MOTION, true, false, true, true, false, true},
      {"nothing to lose going to 2-D", false, QZMOTION_SHADOW, true, true, false, false, true, true},
  };
  for (const Case& c : cases) {
    motion.kinds = c.kinds;
    int32_t& ask = c.into3d ? g_appPrefs.askMotionInto3d : g_appPrefs.askMotionOutOf3d;
    ask = c.ask ? 1 : 0;
    bool answered = false;
    BOOL result = FALSE;
    {
      DialogAnswer answer(c.yes, c.dontAsk);
      result = CompositingMode_Confirm(window, video, c.into3d);
      if (!c.asked) Sleep(0);
      answered = answer.Answered() && c.asked;
    }
    EXPECT_EQ(answered, c.asked) << c.name;
    EXPECT_EQ(result != FALSE, c.result) << c.name;
    EXPECT_EQ(ask != 0, c.askAfter) << c.name;
  }
  // A No leaves the track as it was and opens no undo step.
  g_appPrefs.askMotionInto3d = g_appPrefs.askMotionOutOf3d = 1;
  motion.kinds = QZMOTION_SHADOW;
  const int32_t mode = Mode(1, QZCOMPOSITE_OWN);
  const int steps = UndoSteps();
  {
    DialogAnswer answer(false, false);
    EXPECT_EQ(Track_SetCompositingMode(ctx, video, FALSE, QZCOMPMODE_3D_SOURCE_ALPHA, GUID{}, window), S_FALSE);
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(Mode(1, QZCOMPOSITE_OWN), mode);
  EXPECT_EQ(UndoSteps(), steps);
  video->video.blocks[QZCOMPOSITE_OWN].motion = nullptr;
  ModelServices_SetTrackMotion(nullptr);
}

TEST_F(TrackHeaderMenusTest, HeaderMenuItemsAreOneUndoStepThatUndoRestores) {
  Counts(3, 4);
  Relayout();
  struct Case {
    const char* name;
    int row;
    const wchar_t* keys;
    bool (*changed)(QZPROJECT* project, QZTRACK* track);
  };
  const Case cases[] = {
      {"volume envelope", 0, L"pv",
       [](QZPROJECT* p, QZTRACK* t) { return Track_HasEnvelopeForAll(p, t, 0) != FALSE; }},
      {"bus B envelope", 0, L"pb",
       [](QZPROJECT* p, QZTRACK* t) { return Track_HasEnvelopeForAll(p, t, 4) != FALSE; }},
      {"output to bus B", 0, L"ob", [](QZPROJECT*, QZTRACK* t) { return t->audio.outputSelection == 2; }},
      {"record the right channel", 2, L"ir", [](QZPROJECT*, QZTRACK* t) { return t->audio.recordChannelMode == 2; }},
      {"film pan law", 2, L"nf", [](QZPROJECT*, QZTRACK* t) { return t->audio.panType == 5; }},
      {"composite level envelope", 1, L"pc",
       [](QZPROJECT* p, QZTRACK* t) { return Track_HasEnvelopeForAll(p, t, 29) != FALSE; }},
      {"subtract from the header menu", 3, L"ms",
       [](QZPROJECT*, QZTRACK* t) { return t->video.blocks[QZCOMPOSITE_OWN].mode == QZCOMPMODE_SUBTRACT; }},
      {"top fade colour", 1, L"ft", [](QZPROJECT*, QZTRACK* t) {
         return t->video.colors[1].c[2] == 1.0f && t->video.colors[1].c[0] == 0.0f;
       }},
  };
  for (const Case& c : cases) {
    Select({});
    const std::string before = StoredContent();
    ASSERT_FALSE(c.changed(project, Track(c.row))) << c.name;
    const int steps = UndoSteps();
    {
      MenuChooser choose(c.keys);
      RightClick(HeaderPoint(c.row));
      EXPECT_TRUE(choose.Chose()) << c.name;
    }
    EXPECT_TRUE(c.changed(project, Track(c.row))) << c.name;
    EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    Undo();
    Select({});
    EXPECT_FALSE(c.changed(project, Track(c.row))) << c.name;
    const std::string after = StoredContent();
    EXPECT_TRUE(after == before) << c.name << ": " << FirstDifference(after, before);
  }
}

// The three colour commands of a video track edit its first colour and its
// two fade colours through the colour picker, one undo step each.
TEST_F(TrackHeaderMenusTest, TheColourCommandsEditTheirColourFieldInOneUndoStep) {
  const struct {
    UINT command;
    int slot;
  } cases[] = {{kCmdFadeColourFirst, 0}, {kCmdFadeColourTop, 1}, {kCmdFadeColourBottom, 2}};
  QZTRACK* video = Track(1);
  for (const auto& c : cases) {
    Select({});
    const std::string before = StoredContent();
    const int steps = UndoSteps();
    EXPECT_EQ(TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], c.command, 0, video), 0) << c.command;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(video->video.colors[c.slot].c[i], g_pickedColour[i]) << c.command;
    EXPECT_EQ(UndoSteps(), steps + 1) << c.command;
    Undo();
    const std::string after = StoredContent();
    EXPECT_TRUE(after == before) << c.command << ": " << FirstDifference(after, before);
  }
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdFadeColourFirst, 0, Track(0)), 1)
      << "an audio track has no colours";
}

// Runs the action on the next dialog that becomes active on this thread, while
// it is up and before its own message loop has run.
std::function<void(HWND)> g_onDialog;
HHOOK g_dialogHook = nullptr;
LRESULT CALLBACK DialogHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE && g_onDialog) {
    wchar_t name[16] = {};
    GetClassNameW(reinterpret_cast<HWND>(wparam), name, 16);
    if (lstrcmpW(name, L"#32770") == 0) {
      auto action = std::move(g_onDialog);
      g_onDialog = nullptr;
      action(reinterpret_cast<HWND>(wparam));
    }
  }
  return CallNextHookEx(g_dialogHook, code, wparam, lparam);
}

// Header menu > Fade colours > Top opens the colour picker on the track's top
// fade colour: each colour tried is on the track at once and drawn again;
// Cancel gives the old colour back, OK keeps the new one in one undo step and
// OK on the colour it started with makes none.
TEST_F(TrackHeaderMenusTest, FadeColourDialogShowsEachColourLiveAndCancelGivesTheOldOneBack) {
  TrackHeader_InstallFadeColourPicker(nullptr);
  g_dialogHook = SetWindowsHookExW(WH_CBT, DialogHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_dialogHook, nullptr);
  QZTRACK* video = Track(1);
  const float red = 200 / 255.0f;
  ASSERT_NE(video->video.colors[1].c[2], red);
  const struct {
    const char* name;
    bool change, ok;
  } cases[] = {{"Cancel", true, false}, {"OK", true, true}, {"OK unchanged", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select({});
    Pump();
    const QZCOLOR4 start = video->video.colors[1];
    const int32_t revision = video->video.videoRevision;
    const std::string before = StoredContent();
    const int steps = UndoSteps();
    bool shown = false, live = false, repainted = false, told = false;
    g_onDialog = [&](HWND dialog) {
      shown = true;
      if (c.change) {
        ValidateRect(ctx->window, nullptr);
        InterlockedExchange(project->changeWordPtr, 0);
        SetDlgItemTextW(dialog, kColorPickerRed, L"200");
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kColorPickerRed, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, kColorPickerRed)));
        live = video->video.colors[1].c[2] == red;
        repainted = GetUpdateRect(ctx->window, nullptr, FALSE) != FALSE;
        told = (*project->changeWordPtr & QZCHANGE_TRACK_SWITCHES) != 0;
      }
      PostMessageW(dialog, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
    };
    {
      MenuChooser choose(L"ft");
      RightClick(HeaderPoint(1));
      EXPECT_TRUE(choose.Chose());
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(live, c.change) << "the colour is on the track while the dialog is up";
    EXPECT_EQ(repainted, c.change) << "and the timeline is drawn again";
    EXPECT_EQ(told, c.change) << "and the preview told";
    const bool kept = c.change && c.ok;
    EXPECT_EQ(video->video.colors[1].c[2], kept ? red : start.c[2]);
    EXPECT_EQ(video->video.colors[1].c[0], start.c[0]);
    EXPECT_EQ(video->video.videoRevision, kept ? revision + 1 : revision) << "the edit is one change of the track";
    EXPECT_EQ(UndoSteps(), steps + (kept ? 1 : 0));
    if (kept) Undo();
    Select({});  // the right click selected the track
    const std::string after = StoredContent();
    EXPECT_TRUE(after == before) << FirstDifference(after, before);
  }
  UnhookWindowsHookEx(g_dialogHook);
  g_onDialog = nullptr;
}

// A track whose effects can be automated ends its envelope menu with the
// automation chooser after a separator, once however often the menu is
// updated; a track without effects has no such item.
TEST_F(TrackHeaderMenusTest, TheEnvelopeMenuEndsWithTheAutomationChooserOfAutomatableEffects) {
  const CLSID automated = {0x7c1000b2, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(QzPlugIn_RegisterClass(automated, L"Automated", 2), S_OK);
  Counts(1, 2);
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
  graph->Init();
  ASSERT_EQ(graph->AddByClassId(automated, L"Automated", -1), S_OK);
  ASSERT_EQ(Track_SetAudioFxGraph(Track(0), graph), S_OK);
  graph->Release();  // the track keeps it
  struct Case {
    const char* name;
    QZTRACK* track;
    int choosers;
  };
  const Case cases[] = {{"with effects", Track(0), 1}, {"an audio track without", Track(2), 0}};
  for (const Case& c : cases) {
    HMENU menu = TrackHeader_CreateEnvelopeMenu(ctx, c.track, FALSE);
    ASSERT_NE(menu, nullptr);
    TrackHeader_UpdateEnvelopeMenu(ctx, c.track, menu, FALSE);
    const int items = GetMenuItemCount(menu);
    int choosers = 0;
    for (int i = 0; i < items; ++i) choosers += GetMenuItemID(menu, i) == CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION;
    EXPECT_EQ(choosers, c.choosers) << c.name;
    EXPECT_EQ(items, 3 + 2 + 1 + 2 * c.choosers) << c.name << ": the items of an update before are left";
    if (c.choosers) {
      EXPECT_EQ(GetMenuItemID(menu, items - 1), static_cast<UINT>(CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION)) << c.name;
      EXPECT_NE(GetMenuState(menu, static_cast<UINT>(items - 2), MF_BYPOSITION) & MF_SEPARATOR, 0u) << c.name;
      wchar_t text[64];
      GetMenuStringW(menu, CMD_INSERT_ENVELOPE_CHOOSE_AUTOMATION, text, 64, MF_BYCOMMAND);
      EXPECT_STREQ(text, L"F&X Automation...");
    }
    DestroyMenu(menu);
  }
  Track_SetAudioFxGraph(Track(0), nullptr);
  QzPlugIn_UnregisterClass(automated);
}

TEST_F(TrackHeaderMenusTest, MenusShowTheProjectsSendsAndTheTracksState) {
  // 30 effect sends: 30 FX items, the tenth "FX 1&0"; a second update adds none.
  Counts(3, 30);
  HMENU menu = TrackHeader_CreateEnvelopeMenu(ctx, Track(0), TRUE);
  ASSERT_NE(menu, nullptr);
  auto count = [&](UINT first, UINT last) {
    int n = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      n += GetMenuItemID(menu, i) >= first && GetMenuItemID(menu, i) <= last;
    return n;
  };
  EXPECT_EQ(count(kCmdEnvelopeFxSendFirst, kCmdEnvelopeFxSendLast), 30);
  EXPECT_EQ(count(kCmdEnvelopeBusFirst, kCmdEnvelopeBusLast), 3);
  wchar_t text[64];
  GetMenuStringW(menu, kCmdEnvelopeFxSendFirst + 9, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"FX 1&0");
  GetMenuStringW(menu, kCmdEnvelopeBusFirst + 1, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"Bus &B Envelope");
  Counts(2, 40);
  TrackHeader_UpdateEnvelopeMenu(ctx, Track(0), menu, FALSE);
  EXPECT_EQ(count(kCmdEnvelopeFxSendFirst, kCmdEnvelopeFxSendLast), 32);
  EXPECT_EQ(count(kCmdEnvelopeBusFirst, kCmdEnvelopeBusLast), 2);
  EXPECT_EQ(GetMenuItemCount(menu), 3 + 32 + 2);
  DestroyMenu(menu);
  // The track's own state is marked in the output, input and pan-law menus.
  struct Case {
    const char* name;
    HMENU (*make)(TrackViewContext* ctx, QZTRACK* track);
    void (*set)(QZTRACK* track);
    UINT checked;
  };
  const Case cases[] = {
      {"the master", [](TrackViewContext* x, QZTRACK* t) { return TrackHeader_CreateOutputBusMenu(x, t, FALSE); },
       [](QZTRACK* t) { t->audio.outputSelection = 0; }, kCmdOutputMaster},
      {"bus B", [](TrackViewContext* x, QZTRACK* t) { return TrackHeader_CreateOutputBusMenu(x, t, FALSE); },
       [](QZTRACK* t) { t->audio.outputSelection = 2; }, kCmdOutputMaster + 2},
      {"left channel", [](TrackViewContext* x, QZTRACK* t) { return TrackHeader_CreateOutputBusMenu(x, t, TRUE); },
       [](QZTRACK* t) { t->audio.recordChannelMode = 1; }, kCmdInputStereo + 1},
      {"constant power", [](TrackViewContext*, QZTRACK* t) { return TrackHeader_CreatePanModelMenu(t); },
       [](QZTRACK* t) { t->audio.panType = 1; }, kCmdPanLawFirst + 1},
  };
  for (const Case& c : cases) {
    c.set(Track(0));
    HMENU m = c.make(ctx, Track(0));
    ASSERT_NE(m, nullptr) << c.name;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      const UINT id = GetMenuItemID(m, i);
      if (id == 0 || id == static_cast<UINT>(-1)) continue;
      EXPECT_EQ((GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == c.checked) << c.name << " " << id;
    }
    DestroyMenu(m);
  }
  // Without effects the FX button's all-effects items are grey.
  HMENU fx = TrackHeader_CreateFxMenu(Track(0));
  ASSERT_NE(fx, nullptr);
  for (UINT id : {kCmdFxBypassAll, kCmdFxEnableAll, kCmdFxDeleteAll})
    EXPECT_TRUE(GetMenuState(fx, id, MF_BYCOMMAND) & MF_GRAYED) << id;
  EXPECT_FALSE(GetMenuState(fx, kCmdFxChooser, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(fx);
  EXPECT_EQ(TrackHeader_CreateFxMenu(nullptr), nullptr);
}

// The track list's menus give every item of a popup (and of its submenus)
// a letter of its own: an audio and a video track's header, the list below
// the last track, and the header buttons' menus of each track.
TEST_F(TrackHeaderMenusTest, EachPopupsItemsHaveLettersOfTheirOwn) {
  Counts(3, 30);
  for (const int row : {0, 1}) {
    QZTRACK* track = Track(row);
    const std::string kind = track->type == QZTRACK_VIDEO ? "video track " : "audio track ";
    const std::pair<std::string, HMENU> menus[] = {
        {"header", TrackMenus_Build(ctx, kTrackMenuHeader, track)},
        {"below the tracks", TrackMenus_Build(ctx, kTrackMenuNoTrack, nullptr)},
        {"speed", TrackMenus_Build(ctx, kTrackMenuDefaultSpeed, track)},
        {"envelopes", TrackHeader_CreateEnvelopeMenu(ctx, track, TRUE)},
        {"video envelopes", TrackHeader_CreateVideoEnvelopeMenu(ctx, track)},
        {"automation", TrackHeader_CreateAutomationMenu(track)},
        {"output", TrackHeader_CreateOutputBusMenu(ctx, track, FALSE)},
        {"input", TrackHeader_CreateOutputBusMenu(ctx, track, TRUE)},
        {"pan law", TrackHeader_CreatePanModelMenu(track)},
        {"pan", TrackHeader_CreatePanMenu(track)},
        {"effects", TrackHeader_CreateFxMenu(track)},
        {"multipurpose", TrackHeader_CreateMultipurposeMenu(ctx, track, TRUE)},
    };
    for (const auto& [name, menu] : menus) {
      if (!menu) continue;
      for (const std::string& clash : menuletters::Clashes(menu, kind + name)) ADD_FAILURE() << clash;
      DestroyMenu(menu);
    }
  }
}


// The header's context menu, opened with the right button, names the keys
// of its commands beside them (the default key map's Ctrl+Q for an audio
// track; no key for renaming).
TEST_F(TrackHeaderMenusTest, TheHeaderMenuShowsTheKeysOfItsCommands) {
  Relayout();
  std::wstring insertAudio, rename;
  std::atomic<bool> read{false};
  std::thread reader([&] {
    constexpr DWORD kReadWaitMs = 20000;
    const DWORD deadline = GetTickCount() + kReadWaitMs;
    while (GetTickCount() < deadline) {
      if (HWND window = OwnVisiblePopupMenu()) {
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
        wchar_t text[128] = {};
        GetMenuStringW(menu, kCmdInsertAudioTrack, text, 128, MF_BYCOMMAND);
        insertAudio = text;
        GetMenuStringW(menu, kCmdRenameTrack, text, 128, MF_BYCOMMAND);
        rename = text;
        read = true;
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        return;
      }
      Sleep(2);
    }
  });
  RightClick(HeaderPoint(0));
  reader.join();
  ASSERT_TRUE(read) << "no menu opened";
  const std::wstring key = L"\bCtrl+Q";
  ASSERT_GT(insertAudio.size(), key.size());
  EXPECT_EQ(insertAudio.substr(insertAudio.size() - key.size()), key);
  EXPECT_EQ(rename.find(L'\b'), std::wstring::npos);
}

TEST_F(TrackHeaderMenusTest, KeyframeLanesShowBesideTheHeaderAndItsButtonTogglesThem) {
  QZTRACK* video = Track(1);
  ASSERT_NE(video->video.fxChain, nullptr);
  video->video.fxChain->InsertInstance(new LanePlugin(L"Blur"));
  video->video.fxChain->InsertInstance(new LanePlugin(L"Glow"));
  video->height = 200;
  Relayout();
  const HeaderLayout* header = Header(1);
  ASSERT_LT(header->keyframeButton.left, header->keyframeButton.right);
  EXPECT_EQ(header->keyframeArea.left, header->keyframeArea.right);  // hidden
  EXPECT_EQ(Header(3)->keyframeButton.left, Header(3)->keyframeButton.right);  // no lanes, no button
  // The event part of the row keeps its height when the lanes open.
  auto eventPart = [&] {
    TrackRowLayout r{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &r));
    int o = 0, h = 0;
    Track_SplitRowHeight(video, r.row.bottom - r.row.top, kLaneKeyframes, &o, &h);
    return r.row.bottom - r.row.top - h;
  };
  const int events = eventPart();
  ClickAt(Centre(header->keyframeButton));
  EXPECT_TRUE(Track_AreKeyframeRowsExpanded(video));
  Pump();
  EXPECT_NEAR(eventPart(), events, 1);
  header = Header(1);
  ASSERT_LT(header->keyframeArea.top, header->keyframeArea.bottom);
  // The lanes begin where the row layout puts the keyframe lane; the
  // controls stay above them.
  TrackRowLayout row{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &row));
  int offset = 0, height = 0;
  Track_SplitRowHeight(video, row.row.bottom - row.row.top, kLaneKeyframes, &offset, &height);
  EXPECT_EQ(header->keyframeArea.top, row.row.top + offset);
  EXPECT_LE(header->slider1.rect.bottom, header->keyframeArea.top);
  EXPECT_EQ(PartAt(POINT{header->keyframeArea.left + 4, header->keyframeArea.top + 2}), kPartKeyframeArea);
  const int lane = TrackHeader_KeyframeLaneHeight(header);
  ASSERT_GT(lane, 0);
  EXPECT_EQ(TrackHeader_KeyframeLaneAt(header, header->keyframeArea.top + lane / 2), 0);
  EXPECT_EQ(TrackHeader_KeyframeLaneAt(header, header->keyframeArea.top + lane + lane / 2), 1);
  EXPECT_EQ(TrackHeader_KeyframeLaneAt(header, header->keyframeArea.top + 2 * lane + 1), -1);  // below the last
  // Below the last lane the lane menu opens nothing.
  POINT screen = {header->keyframeArea.left + 4, header->keyframeArea.top + 2 * lane + 1};
  ClientToScreen(window, &screen);
  EXPECT_EQ(TrackHeader_ShowKeyframeLaneMenu(ctx, video, header->keyframeArea.top + 2 * lane + 1, screen), 1);
  ClickAt(Centre(Header(1)->keyframeButton));
  EXPECT_FALSE(Track_AreKeyframeRowsExpanded(video));
  Pump();
  EXPECT_EQ(Header(1)->keyframeArea.top, Header(1)->keyframeArea.bottom);
}

TEST_F(TrackHeaderMenusTest, AutomationArrowAndMotionBlurButtonActOnTheTrack) {
  Relayout();
  // The arrow at the automation button's end opens the mode menu: "Read".
  const RECT automation = Header(2)->automation;
  ASSERT_LT(automation.left, automation.right);
  {
    MenuChooser choose(2);
    ClickAt(POINT{automation.right - 3, Mid(automation.top, automation.bottom)});
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_EQ(Track(2)->automation ? Track(2)->automation->GetAutomationMode() : Track(2)->automationValues.state,
            kAutomationRead);
  EXPECT_EQ(Header(2)->pressed, 0u);
  // Bypassing motion blur is one undo step that undo takes back.
  const RECT blur = Header(1)->bypassBlur;
  ASSERT_LT(blur.left, blur.right);
  Select({});
  const std::string before = StoredContent();
  const int steps = UndoSteps();
  ClickAt(Centre(blur));
  EXPECT_TRUE(Track(1)->video.switches & 0x100);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  Select({});
  EXPECT_FALSE(Track(1)->video.switches & 0x100);
  const std::string after = StoredContent();
  EXPECT_TRUE(after == before) << FirstDifference(after, before);
}

TEST_F(TrackHeaderMenusTest, NamedHeightCommandsStepResetAndMinimiseTheRows) {
  for (int i = 0; i < project->tracks->count; ++i) Track(i)->height = 100;
  struct Case {
    const char* name;
    UINT command;
    int32_t height;   // of row 0 afterwards, 0 to skip
    bool minimised;
  };
  const Case cases[] = {
      {"one pixel more", kCmdMoreTrackHeightBy1, 101, false},
      {"one pixel less", kCmdLessTrackHeightBy1, 100, false},
      {"a step more", kCmdMoreTrackHeight, 0, false},
      {"minimise all", kCmdMinTrackHeight, 0, true},
      {"restore all", kCmdMaxTrackHeight, kTrackRestoredHeight, false},
      {"default heights", kCmdDefaultTrackHeight, 0, false},
  };
  int32_t last = Track(0)->height;
  for (const Case& c : cases) {
    TrackView_OnKeyCommand(ctx, c.command, 0, 0);
    Pump();
    if (c.height) EXPECT_EQ(Track(0)->height, c.height) << c.name;
    if (c.command == kCmdMoreTrackHeight) EXPECT_GT(Track(0)->height, last) << c.name;
    EXPECT_EQ((Track(0)->flags & kTrackFlagMinimized) != 0, c.minimised) << c.name;
    last = Track(0)->height;
  }
}

// The pan control's menu (right click on an audio header's pan slider):
// surround panning or the LFE alone, the pan laws where the mode takes them,
// the surround panner window named as not built.
TEST_F(TrackHeaderMenusTest, PanSliderMenuRoutesTheTrackAndOffersThePanLaws) {
  static int boxes = 0;
  boxes = 0;
  struct CountingBox final : IQzErrorBox {
    CountingBox() { QzErrorHandler_InstallBox(this); }
    ~CountingBox() { QzErrorHandler_InstallBox(nullptr); }
    int Show(HWND, const wchar_t*, const wchar_t*, UINT) override { return ++boxes, IDOK; }
  } box;
  QZTRACK* audio = Track(0);
  const HeaderLayout* h = Header(0);
  const HeaderSlider* pan = &h->pan;
  ASSERT_EQ(pan->control, kControlPan);
  const POINT at = Centre(pan->rect);
  const int32_t surround = g_appPrefs.defaultPanMode;
  ASSERT_EQ(audio->audio.panMode, surround);
  // The menu as it opens for each routing.
  for (int32_t mode : {surround, 8, 4}) {
    audio->audio.panMode = mode;
    HMENU menu = TrackHeader_CreatePanMenu(audio);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ((GetMenuState(menu, kCmdSurroundPanner, MF_BYCOMMAND) & MF_GRAYED) != 0, mode == 8) << mode;
    EXPECT_EQ((GetMenuState(menu, kCmdLfeOnly, MF_BYCOMMAND) & MF_CHECKED) != 0, mode == 8) << mode;
    EXPECT_EQ((GetMenuState(menu, kCmdSurroundPan, MF_BYCOMMAND) & MF_CHECKED) != 0, mode != 8) << mode;
    EXPECT_EQ((GetMenuState(menu, kCmdPanTypeMenu, MF_BYCOMMAND) & MF_GRAYED) != 0, mode != surround) << mode;
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), mode == 8 ? static_cast<UINT>(-1) : kCmdSurroundPanner) << mode;
    DestroyMenu(menu);
  }
  audio->audio.panMode = surround;
  EXPECT_EQ(TrackHeader_CreatePanMenu(Track(1)), nullptr);
  struct Case {
    const char* name;
    const wchar_t* keys;
    int32_t mode;
    int32_t panType;
    int boxes;
    int steps;  // the routing and the pan law are one undo step each
  };
  const Case cases[] = {
      {"LFE only", L"l", 8, 0, 0, 1},
      {"back to surround panning", L"s", surround, 0, 0, 1},
      {"the film pan law", L"nf", surround, 5, 0, 1},
      {"the surround panner window", L"u", surround, 5, 1, 0},
  };
  for (const Case& c : cases) {
    const int steps = UndoSteps();
    const int boxesBefore = boxes;
    {
      MenuChooser choose(c.keys);
      RightClick(at);
      EXPECT_TRUE(choose.Chose()) << c.name;
    }
    Pump();
    EXPECT_EQ(audio->audio.panMode, c.mode) << c.name;
    EXPECT_EQ(audio->audio.panType, c.panType) << c.name;
    EXPECT_EQ(boxes - boxesBefore, c.boxes) << c.name;
    EXPECT_EQ(UndoSteps(), steps + c.steps) << c.name;
  }
}

// A video effect whose stored form is its bypass switch.
class BypassPlugin : public CVideoPluginInstance, public IVideoPluginKeyframes {
 public:
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    auto* copy = new BypassPlugin;
    copy->bypassed = bypassed;
    return copy;
  }
  bool IsHidden() const override { return false; }
  void GetRowName(wchar_t* buffer, int size) const override { lstrcpynW(buffer, L"Blur", size); }
  bool IsRowBypassed() const override { return bypassed; }
  HRESULT SetRowBypass(bool bypass) override {
    bypassed = bypass;
    return S_OK;
  }
  int KeyframeCount(int) const override { return 0; }
  bool GetKeyframe(int, int, KeyframeInfo*) const override { return false; }
  HRESULT SetKeyframe(int, int, const KeyframeInfo&) override { return E_NOTIMPL; }
  HRESULT InsertKeyframe(int, int64_t, int*) override { return E_NOTIMPL; }
  HRESULT DeleteKeyframe(int, int) override { return E_NOTIMPL; }
  HRESULT SwapKeyframes(int, int, int) override { return S_OK; }
  HRESULT Persist(IStream* stream, DWORD) override;
  bool bypassed = false;
};
HRESULT PersistBypassPlugin(CVideoPluginInstance* instance, IStream* stream) {
  const auto* plugin = dynamic_cast<BypassPlugin*>(instance);
  if (!plugin) return E_INVALIDARG;
  const uint8_t bypassed = plugin->bypassed ? 1 : 0;
  return stream->Write(&bypassed, 1, nullptr);
}
HRESULT LoadBypassPlugin(CVideoEffectChain* chain, IStream* stream, uint32_t, CVideoPluginInstance** instance,
                         wchar_t*) {
  uint8_t bypassed = 0;
  ULONG read = 0;
  if (FAILED(stream->Read(&bypassed, 1, &read)) || read != 1) return E_FAIL;
  auto* plugin = new BypassPlugin;
  plugin->bypassed = bypassed != 0;
  if (FAILED(chain->InsertInstance(plugin))) {
    delete plugin;
    return E_FAIL;
  }
  if (instance) *instance = plugin;
  return S_OK;
}
HRESULT BypassPlugin::Persist(IStream* stream, DWORD) { return PersistBypassPlugin(this, stream); }
FakeVideoEffects g_bypassPluginStream{&LoadBypassPlugin};

// A video track's FX button menu: greyed without effects; bypass, enable and
// delete every effect of the chain, each one undo step that undo restores.
TEST_F(TrackHeaderMenusTest, VideoFxButtonMenuActsOnTheWholeChainInOneStep) {
  QZTRACK* video = Track(1);
  HMENU empty = TrackHeader_CreateFxMenu(video);
  ASSERT_NE(empty, nullptr);
  for (UINT id : {kCmdFxBypassAll, kCmdFxEnableAll, kCmdFxDeleteAll})
    EXPECT_TRUE(GetMenuState(empty, id, MF_BYCOMMAND) & MF_GRAYED) << id;
  DestroyMenu(empty);
  struct OpsGuard {
    IModelVideoEffects* saved = ModelServices_SetVideoEffects(&g_bypassPluginStream);
    ~OpsGuard() { ModelServices_SetVideoEffects(saved); }
  } ops;
  if (!video->video.fxChain) video->video.fxChain = new CVideoEffectChain();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(video->video.fxChain->InsertInstance(new BypassPlugin), S_OK);
  Relayout();
  auto bypassed = [&](int i) {
    return VideoPlugin_GetKeyframes(video->video.fxChain->GetAt(i))->IsRowBypassed();
  };
  struct Case {
    const char* name;
    UINT command;
    int count;
    bool bypass;
  };
  const Case cases[] = {
      {"bypass all", kCmdFxBypassAll, 2, true},
      {"enable all", kCmdFxEnableAll, 2, false},
      {"delete all", kCmdFxDeleteAll, 0, false},
  };
  for (const Case& c : cases) {
    if (c.command == kCmdFxEnableAll) {
      // Start from both bypassed, as the undo below left them.
      TrackHeaderMenus_OnCommand(ctx, kCmdFxBypassAll, 0, video, nullptr);
    }
    const std::string before = StoredContent();
    const int steps = UndoSteps();
    EXPECT_EQ(TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], c.command, 0, video), 0) << c.name;
    ASSERT_NE(video->video.fxChain, nullptr) << c.name;
    EXPECT_EQ(video->video.fxChain->Count(), c.count) << c.name;
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(bypassed(i), c.bypass) << c.name;
    EXPECT_EQ(UndoSteps(), steps + 1) << c.name;
    Undo();
    const std::string after = StoredContent();
    EXPECT_TRUE(after == before) << c.name << ": " << FirstDifference(after, before);
    ASSERT_EQ(video->video.fxChain->Count(), 2) << c.name;
  }
  // A right click on the FX button opens the menu; Delete All goes through it.
  const POINT fx = Centre(Header(1)->trackFx);
  {
    MenuChooser choose(L"d");
    RightClick(fx);
    EXPECT_TRUE(choose.Chose());
  }
  Pump();
  EXPECT_EQ(video->video.fxChain->Count(), 0);
}

// The colour items are drawn by the track list: measured from the menu font
// and painted as a swatch of the colour with the current one marked; fade
// type items show their curves.
// A track colour set through its companion store reaches the number boxes
// and the colour menu's swatches; the companion is its light blend toward
// white; the envelope colours' recompute reads the interface set again.
TEST_F(TrackHeaderMenusTest, TrackColoursKeepTheirCompanionsAndReachTheNumberBoxes) {
  EXPECT_EQ(TrackColor_Set(-1, RGB(1, 2, 3)), E_INVALIDARG);
  EXPECT_EQ(TrackColor_Set(kTrackColourCount, RGB(1, 2, 3)), E_INVALIDARG);
  const COLORREF interfaceColour = TrackColor_Get(3);
  ASSERT_EQ(TrackColor_Set(3, RGB(200, 0, 0)), S_OK);
  EXPECT_EQ(TrackColor_Get(3), RGB(200, 0, 0));
  EXPECT_EQ(TrackColor_Get(3 + kTrackColourCount), RGB(200, 0, 0)) << "indexes wrap round the eight";
  EXPECT_EQ(TrackColor_GetCompanion(3), BlendColorRef(RGB(200, 0, 0), RGB(255, 255, 255), 90));
  EXPECT_EQ(TrackHeader_TrackColour(3), RGB(200, 0, 0));
  Track(0)->colorIndex = 3;
  Relayout();
  const Picture picture = PaintList(nullptr);
  const RECT box = Header(0)->numberBox;
  EXPECT_EQ(picture.At(*ctx->panes[kPaneTrackList], POINT{box.left + 1, box.top + 1}), 0xC80000u);
  EnvelopeColors_Recompute(FALSE);
  EXPECT_EQ(TrackColor_Get(3), interfaceColour);
  Track(0)->colorIndex = 0;
}

TEST_F(TrackHeaderMenusTest, ColourAndFadeTypeItemsAreOwnerDrawn) {
  Track(0)->colorIndex = 3;
  HMENU menu = TrackHeader_BuildColorMenu(Track(0));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), kTrackColourCount);
  for (int i = 0; i < kTrackColourCount; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE;
    ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << i;
    EXPECT_EQ(info.wID, kCmdTrackColourFirst + static_cast<UINT>(i));
    EXPECT_EQ((info.fState & MFS_CHECKED) != 0, i == 3) << i;
  }
  DestroyMenu(menu);
  // Measuring: a colour item is at least 20 high, a fade item its image + 4.
  MEASUREITEMSTRUCT m{};
  m.CtlType = ODT_MENU;
  m.itemID = kCmdTrackColourFirst + 2;
  EXPECT_EQ(SendMessageW(window, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m)), TRUE);
  EXPECT_GE(m.itemHeight, 20u);
  EXPECT_GT(m.itemWidth, 7u);
  MEASUREITEMSTRUCT f{};
  f.CtlType = ODT_MENU;
  f.itemID = kCmdFadeInFirst;
  EXPECT_EQ(SendMessageW(window, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&f)), TRUE);
  EXPECT_EQ(f.itemHeight, static_cast<UINT>(kFadeImageHeight + 4));
  MEASUREITEMSTRUCT other{};
  other.CtlType = ODT_MENU;
  other.itemID = CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE;
  EXPECT_EQ(SendMessageW(window, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&other)), 0);
  // Drawing into a bitmap: the swatch shows the colour; a checked item its bullet.
  const int w = 80, hgt = 24;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -hgt, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto pixel = [&](int x, int y) {
    const uint32_t v = static_cast<const uint32_t*>(bits)[y * w + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  };
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  struct Case {
    UINT id;
    UINT state;
  };
  for (const Case& c : {Case{kCmdTrackColourFirst + 2, 0u}, Case{kCmdTrackColourFirst + 5, UINT{ODS_CHECKED}}}) {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_MENU;
    d.itemID = c.id;
    d.itemState = c.state;
    d.hDC = dc;
    d.rcItem = {0, 0, w, hgt};
    EXPECT_EQ(SendMessageW(window, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d)), TRUE);
    GdiFlush();
    EXPECT_EQ(pixel(check + 10, hgt / 2), TrackHeader_TrackColour(static_cast<int32_t>(c.id - kCmdTrackColourFirst)));
    EXPECT_EQ(pixel(check / 2, hgt / 2) != Skin_GetColor(COLOR_MENU), c.state == ODS_CHECKED) << c.id;
  }
  // A fade type item made owner-drawn keeps its text (for the keyboard and
  // for reading the menu).
  HMENU fades = CreatePopupMenu();
  AppendMenuW(fades, MF_STRING | MF_CHECKED, kCmdFadeInFirst, L"&Fast");
  AppendMenuW(fades, MF_STRING, CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE, L"&Mute");
  TrackHeader_MakeFadeItemOwnerDrawn(fades, kCmdFadeInFirst);
  TrackHeader_MakeFadeItemOwnerDrawn(fades, CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE);
  EXPECT_TRUE(GetMenuState(fades, kCmdFadeInFirst, MF_BYCOMMAND) & MF_OWNERDRAW);
  EXPECT_TRUE(GetMenuState(fades, kCmdFadeInFirst, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(fades, CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE, MF_BYCOMMAND) & MF_OWNERDRAW);
  wchar_t text[32] = {};
  GetMenuStringW(fades, kCmdFadeInFirst, text, 32, MF_BYCOMMAND);
  EXPECT_STREQ(text, L"&Fast");
  DestroyMenu(fades);
  // A fade-in item: the rising curve leaves its bottom-left corner and
  // reaches its top-right one.
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_MENU;
  d.itemID = kCmdFadeInFirst + 1;  // linear
  d.hDC = dc;
  d.rcItem = {0, 0, w, kFadeImageHeight + 4};
  EXPECT_EQ(SendMessageW(window, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d)), TRUE);
  GdiFlush();
  const COLORREF ink = Skin_GetColor(COLOR_MENUTEXT);
  EXPECT_EQ(pixel(check, 2 + kFadeImageHeight - 1), ink);
  bool crossesTheMiddle = false;
  for (int y = kFadeImageHeight / 2 - 1; y <= kFadeImageHeight / 2 + 3; ++y)
    crossesTheMiddle = crossesTheMiddle || pixel(check + kFadeImageWidth / 2, y) == ink;
  EXPECT_TRUE(crossesTheMiddle);
  EXPECT_NE(pixel(check + kFadeImageWidth / 2, 3), ink);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// The audio header's own rows, by the height and width it gets. Rows are
// counted from 1 at the controls' top; 0 is a control not shown.
class AudioHeaderTest : public TrackHeaderMenusTest {
 protected:
  void TearDown() override {
    TrackView_SetTrackListWidth(ctx, kListDefaultWidth);
    TrackHeaderMenusTest::TearDown();
  }
  int Step() const { return state->metrics.lineHeight + 2; }
  // Track 0 as tall as `rows` rows of controls.
  void MakeRows(int rows, int32_t width = kListDefaultWidth) {
    TrackView_SetTrackListWidth(ctx, width);
    TrackView_SetTrackRowHeight(ctx, Track(0), 0, rows * Step() + 3, FALSE);
    Relayout();
  }
  int RowOf(const RECT& r) {
    if (r.left >= r.right) return 0;
    const int top = Header(0)->body.top + 2;
    return (r.top - top) / Step() + 1;
  }
  std::string StoredSettled() {
    Relayout();
    return StoredContent();
  }
};

// The pointer resting on a control of a header tall enough for all its rows
// shows the control's name in the strip's tooltip window (the strip's own hit
// test must keep it); moving on to the next control puts that one's name
// there, and off the controls the window goes.
TEST_F(AudioHeaderTest, ThePointerRestingOnAControlShowsItsNameInTheToolTipWindow) {
  MakeRows(5);
  const HeaderLayout* h = Header(0);
  ASSERT_LT(h->sliderMode.left, h->sliderMode.right) << "five rows show the multipurpose slider's mode box";
  struct Case {
    const char* name;
    RECT HeaderLayout::*part;
    const wchar_t* text;
  };
  const Case cases[] = {{"mute", &HeaderLayout::mute, L"Mute"},
                        {"solo", &HeaderLayout::solo, L"Solo"},
                        {"slider mode", &HeaderLayout::sliderMode, L"Multipurpose slider mode"},
                        {"maximise", &HeaderLayout::maximize, L"Maximize track height"},
                        {"arm", &HeaderLayout::arm, L"Arm for Record"}};
  for (const Case& c : cases) {
    const POINT p = Centre(Header(0)->*c.part);
    EXPECT_EQ(strip_input::HoverToolTipText(window, p.x, p.y), c.text) << c.name;
  }
  const POINT plain = {Header(0)->minimize.right + 4, Header(0)->label1.top - 1};
  strip_input::MovePointer(window, plain.x, plain.y);
  EXPECT_EQ(strip_input::VisibleToolTip(), nullptr) << "a tip stayed off the controls";
}

TEST_F(AudioHeaderTest, ControlsTakeTheirRowsByTheHeadersHeight) {
  struct Case {
    int rows;
    int32_t width;
    int volume, volumeBox, pan, panBox, automation, output, input, multipurpose;
    BOOL outputNamed, inputNamed;
  };
  const Case cases[] = {
      // One row: the volume without value box; output and input only with room.
      {1, kListDefaultWidth, 1, 0, 0, 0, 1, 0, 0, 0, FALSE, FALSE},
      {1, 420, 1, 0, 0, 0, 1, 1, 1, 0, FALSE, FALSE},
      // Two rows: volume and pan share the second with their value boxes.
      {2, kListDefaultWidth, 2, 2, 2, 2, 1, 0, 1, 0, FALSE, FALSE},
      // Three: automation and volume in the second, pan in the third.
      {3, kListDefaultWidth, 2, 2, 3, 3, 2, 1, 1, 0, FALSE, FALSE},
      // Four: the routing buttons with their names in the second.
      {4, kListDefaultWidth, 3, 3, 4, 4, 3, 2, 2, 0, TRUE, TRUE},
      {4, 140, 3, 3, 4, 4, 3, 2, 2, 0, TRUE, FALSE},
      // Five: the multipurpose slider in the fifth.
      {5, kListDefaultWidth, 3, 3, 4, 4, 3, 2, 2, 5, TRUE, TRUE},
  };
  // The rows without the output meter's column (its own test has it).
  g_appPrefs.trackMeters.outputShown = FALSE;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, width " << c.width);
    MakeRows(c.rows, c.width);
    const HeaderLayout* h = Header(0);
    ASSERT_EQ(AudioHeader_RowCount(state->metrics, h->body.bottom - h->body.top - 4), c.rows);
    EXPECT_EQ(RowOf(h->slider1.rect), c.volume);
    EXPECT_EQ(RowOf(h->label1), c.volumeBox);
    EXPECT_EQ(RowOf(h->pan.rect), c.pan);
    EXPECT_EQ(RowOf(h->panLabel), c.panBox);
    EXPECT_EQ(RowOf(h->automation), c.automation);
    EXPECT_EQ(RowOf(h->output), c.output);
    EXPECT_EQ(RowOf(h->input), c.input);
    EXPECT_EQ(RowOf(h->slider2.rect), c.multipurpose);
    EXPECT_EQ(h->outputWide, c.outputNamed);
    EXPECT_EQ(h->inputWide, c.inputNamed);
    // Every header keeps its first row's buttons; the name gives way to the
    // buttons in a narrow list and to a one-row header's volume.
    for (const RECT* r : {&h->mute, &h->solo, &h->numberBox, &h->trackFx}) EXPECT_EQ(RowOf(*r), 1);
    if (c.width >= kListDefaultWidth) EXPECT_EQ(RowOf(h->phase), 1);
    const bool nameShown = c.width > kListDefaultWidth || (c.width == kListDefaultWidth && c.rows > 1);
    EXPECT_EQ(RowOf(h->nameBox), nameShown ? 1 : 0);
    EXPECT_EQ(h->slider1.control, kControlVolume);
    if (c.pan) EXPECT_EQ(h->pan.control, kControlPan);
    if (c.pan && c.volume != c.pan)
      EXPECT_EQ(h->pan.rect.right, h->slider1.rect.right) << "pan ends where the volume ends";
    EXPECT_TRUE(h->maximize.left < h->maximize.right || c.rows == 1) << "one row has no maximise button";
  }
}

// Each right-hand button is placed while its own width fits, right to left:
// solo, mute, automation, FX, phase invert; a narrower button may still fit
// where a wider one before it did not.
// Seen from the test's own thread while a header button's menu runs its
// loop there: the part the header shows pressed, then Escape closes the menu.
struct HeldWhileOpen {
  const HeaderLayout* header = nullptr;
  bool menuSeen = false;
  uint32_t pressed = 0;
};
HeldWhileOpen* g_heldWhileOpen = nullptr;
void CALLBACK ReadHeldWhileOpen(HWND, UINT, UINT_PTR, DWORD) {
  HWND menu = OwnVisiblePopupMenu();
  if (!menu || !g_heldWhileOpen || g_heldWhileOpen->menuSeen) return;
  g_heldWhileOpen->menuSeen = true;
  g_heldWhileOpen->pressed = g_heldWhileOpen->header->pressed;
  PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
}

// A click on the output or record-input button opens its menu with the
// button shown pressed until the menu closes; a 5.1 master without buses
// gives the output button no menu.
TEST_F(AudioHeaderTest, RoutingButtonsShowPressedWhileTheirMenusAreOpen) {
  struct Case {
    const char* name;
    uint32_t part;
    int32_t masterMode, buses;
    bool menu;
  } const cases[] = {
      {"output, stereo master", kPartOutput, 1, 0, true},
      {"output, 5.1 master with a bus", kPartOutput, kMasterModeSurround, 1, true},
      {"output, 5.1 master alone", kPartOutput, kMasterModeSurround, 0, false},
      {"record input", kPartInput, 1, 0, true},
  };
  g_appPrefs.trackMeters.outputShown = FALSE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project->audioProps->masterBusMode = c.masterMode;
    Counts(c.buses, 0);
    MakeRows(4);
    const HeaderLayout* h = Header(0);
    const RECT button = c.part == kPartOutput ? h->output : h->input;
    ASSERT_LT(button.left, button.right);
    HeldWhileOpen seen{h};
    g_heldWhileOpen = &seen;
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, ReadHeldWhileOpen);
    ClickAt(Centre(button));
    KillTimer(nullptr, timer);
    g_heldWhileOpen = nullptr;
    EXPECT_EQ(seen.menuSeen, c.menu);
    if (c.menu) EXPECT_EQ(seen.pressed, c.part) << "the button is not shown pressed while its menu is open";
    EXPECT_EQ(Header(0)->pressed, 0u) << "the button stays pressed after its menu closed";
  }
}

TEST_F(AudioHeaderTest, ANarrowListKeepsTheButtonsThatStillFit) {
  struct Case {
    int32_t width;
    bool solo, mute, fx, phase;
  };
  const Case cases[] = {{kListDefaultWidth, true, true, true, true},
                        {140, true, true, true, false},
                        {115, true, true, false, true},
                        {90, true, false, false, false}};
  g_appPrefs.trackMeters.outputShown = FALSE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    MakeRows(3, c.width);
    const HeaderLayout* h = Header(0);
    EXPECT_EQ(h->solo.left < h->solo.right, c.solo);
    EXPECT_EQ(h->mute.left < h->mute.right, c.mute);
    EXPECT_EQ(h->trackFx.left < h->trackFx.right, c.fx);
    EXPECT_EQ(h->phase.left < h->phase.right, c.phase);
    EXPECT_GE(h->solo.left, h->numberBox.right) << "nothing reaches over the number box";
  }
}

// The output and record-input buttons open their menus at the button; the
// choice, the phase button and a pan slider drag are one undo step each
// that undo takes back exactly.
TEST_F(AudioHeaderTest, ButtonsAndThePanSliderEditTheTrackInOneUndoStep) {
  Counts(3, 0);
  MakeRows(4);
  QZTRACK* audio = Track(0);
  struct Case {
    const char* name;
    RECT HeaderLayout::*part;
    const wchar_t* keys;
    bool (*changed)(const QZTRACK* t);
  };
  const Case cases[] = {
      {"output to bus B", &HeaderLayout::output, L"b", [](const QZTRACK* t) { return t->audio.outputSelection == 2; }},
      {"record the right channel", &HeaderLayout::input, L"r",
       [](const QZTRACK* t) { return t->audio.recordChannelMode == 2; }},
      {"phase inverted", &HeaderLayout::phase, nullptr,
       [](const QZTRACK* t) { return (t->audio.monitorPhase & 1) != 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select({});
    const std::string before = StoredSettled();
    ASSERT_FALSE(c.changed(audio));
    const int steps = UndoSteps();
    const POINT p = Centre(Header(0)->*c.part);
    if (c.keys) {
      MenuChooser choose(c.keys);
      ClickAt(p);
      EXPECT_TRUE(choose.Chose());
    } else {
      ClickAt(p);
    }
    EXPECT_TRUE(c.changed(audio));
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_FALSE(c.changed(audio));
    EXPECT_TRUE(StoredSettled() == before) << "undo did not restore the stored project";
  }
  // Without a mixer channel behind the output the button says so.
  wchar_t text[64];
  AudioHeader_OutputText(audio, text, 64);
  EXPECT_STREQ(text, Project_GetMasterBus(project) ? Project_GetMasterBus(project)->GetName() : L"None");
  // Dragging the pan slider to its left end pans fully left in one step.
  const std::string before = StoredSettled();
  const int steps = UndoSteps();
  const RECT pan = Header(0)->pan.rect;
  const int y = Mid(pan.top, pan.bottom);
  Mouse(WM_MOUSEMOVE, Mid(pan.left, pan.right), y);
  Mouse(WM_LBUTTONDOWN, Mid(pan.left, pan.right), y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, pan.left - 20, y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, pan.left - 20, y);
  EXPECT_EQ(TrackControl_GetSliderValue(kControlPan, audio), -100);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_EQ(TrackControl_GetSliderValue(kControlPan, audio), 0);
  Select({});  // the press selected the track; selection is no part of the step
  EXPECT_TRUE(StoredSettled() == before);
  // A right click on the pan slider opens the pan menu: LFE only.
  {
    MenuChooser choose(L"l");
    const POINT p = Centre(Header(0)->pan.rect);
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, p.x, p.y);
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_EQ(audio->audio.panMode, 8);
}

TEST_F(AudioHeaderTest, TheHeaderPaintsItsRows) {
  Counts(2, 0);
  MakeRows(5);
  Track(0)->audio.monitorPhase |= 1;
  const Picture picture = PaintList("TAVRO_AUDIO_HEADER_SHOT");
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  const HeaderLayout* h = Header(0);
  // The lit phase button, and the slider grooves' shadow in the rows below.
  const POINT phase = {h->phase.left + 3, h->phase.top + 3};
  EXPECT_EQ(picture.At(pane, phase), 0x3C8C5Au);
  for (const HeaderSlider* s : {&h->slider1, &h->pan, &h->slider2}) {
    const POINT groove = {s->rect.left + 1, Mid(s->rect.top, s->rect.bottom)};
    EXPECT_NE(picture.At(pane, groove), picture.At(pane, POINT{groove.x, s->rect.top - 1}));
  }
}

// An engine that reports fixed levels for the streams the tests give the tracks.
class LevelEngine : public QuietAudioEngine {
 public:
  struct Stream {
    float levels[2];
    int32_t reads;
  };
  HRESULT GetStreamLevels(AudioEngineStream* stream, int, int64_t, float levels[2], int32_t values[2]) override {
    if (!stream) return S_FALSE;
    auto* s = reinterpret_cast<Stream*>(stream);
    levels[0] = s->levels[0];
    levels[1] = s->levels[1];
    values[0] = values[1] = 0;
    ++s->reads;
    return S_OK;
  }
};

// The meters of the audio headers, fed from the engine's track levels.
class AudioHeaderMeterTest : public AudioHeaderTest {
 protected:
  void SetUp() override {
    AudioHeaderTest::SetUp();
    ModelServices_SetAudioEngine(&engine);
    for (int row : {0, 2}) {
      saved[row] = Track(row)->audio.engineStream;
      Track(row)->audio.engineStream = reinterpret_cast<AudioEngineStream*>(&streams[row]);
    }
  }
  void TearDown() override {
    for (int row : {0, 2}) Track(row)->audio.engineStream = saved[row];
    ModelServices_SetAudioEngine(nullptr);
    AudioHeaderTest::TearDown();
  }
  QzMeter* Output(int row) { return TrackMeters_Output(state, Track(row)); }
  float Level(QzMeter* meter, int channel, float* hold = nullptr, bool* clipped = nullptr) {
    float level = -2;
    EXPECT_TRUE(MeterInst_GetChannel(meter, channel, &level, hold, clipped));
    return level;
  }
  LONG Clients(int row) { return Track(row)->audio.meterClients[0]; }
  void Wheel(POINT p, int delta) {
    POINT screen = p;
    ClientToScreen(window, &screen);
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Post(WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(screen.x, screen.y));
  }

  LevelEngine engine;
  LevelEngine::Stream streams[4] = {};
  AudioEngineStream* saved[4] = {};
};

TEST_F(AudioHeaderMeterTest, TheOutputMeterShowsTheTracksLevelsAndAClickClearsItsHolds) {
  MakeRows(3);
  const HeaderLayout* h = Header(0);
  // A column at the header's right over the controls' height; the video tracks have none.
  ASSERT_LT(h->outputMeter.left, h->outputMeter.right);
  EXPECT_EQ(h->outputMeter.top, h->body.top + 2);
  EXPECT_GE(h->outputMeter.left, h->solo.right) << "the buttons stand left of the meter";
  EXPECT_LT(h->outputMeter.right, h->body.right);
  EXPECT_EQ(Header(1)->outputMeter.right, 0);
  EXPECT_EQ(PartAt(Centre(h->outputMeter)), static_cast<uint32_t>(kPartOutputMeter));
  // Showing, the meter is its track's meter client and reads the engine's levels.
  QzMeter* meter = Output(0);
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(Clients(0), 1);
  streams[0] = {{0.5f, 1.0f}, 0};
  streams[2] = {{0.25f, 0.125f}, 0};
  EXPECT_GE(TrackHeader_RefreshAllMeters(ctx, 0, FALSE), 2);
  EXPECT_EQ(streams[0].reads, 1);
  bool clipped = false;
  float hold = 0;
  EXPECT_FLOAT_EQ(Level(meter, 0), 0.5f);
  EXPECT_FLOAT_EQ(Level(meter, 1, &hold, &clipped), 1.0f);
  EXPECT_TRUE(clipped) << "full scale lights the clip lamp";
  EXPECT_FLOAT_EQ(Level(Output(2), 1), 0.125f);
  // The peak holds stay (the default look holds peaks) while the level falls.
  streams[0] = {{0.1f, 0.1f}, 0};
  TrackHeader_RefreshAllMeters(ctx, 0, FALSE);
  Level(meter, 1, &hold, &clipped);
  EXPECT_FLOAT_EQ(hold, 1.0f);
  EXPECT_TRUE(clipped);
  // A click on the meter clears the holds and the lamp and selects nothing.
  Select({});
  ClickAt(Centre(Header(0)->outputMeter));
  Level(meter, 1, &hold, &clipped);
  EXPECT_FALSE(clipped);
  EXPECT_EQ(hold, 0.0f);
  EXPECT_TRUE(SelectedRows().empty());
  // Clearing shows no signal.
  TrackHeader_RefreshAllMeters(ctx, 0, TRUE);
  EXPECT_EQ(Level(meter, 0), -1.0f);
  // Tooltip.
  wchar_t tip[128];
  TrackList_TooltipText(ctx, Header(0), kPartOutputMeter, tip, 128);
  EXPECT_STREQ(tip, L"Output level");
  // A list too narrow for the column drops the meter's reading; switching
  // output meters off frees the meters.
  MakeRows(3, 60);
  EXPECT_EQ(Header(0)->outputMeter.right, 0);
  EXPECT_EQ(Clients(0), 0);
  MakeRows(3);
  EXPECT_EQ(Clients(0), 1);
  g_appPrefs.trackMeters.outputShown = FALSE;
  Relayout();
  EXPECT_EQ(Output(0), nullptr);
  EXPECT_EQ(Clients(0), 0);
  EXPECT_EQ(TrackHeader_RefreshAllMeters(ctx, 0, FALSE), 0);
}

// The program's periodic pass over the main timeline's header meters.
class MainTimelineMeterTest : public AudioHeaderMeterTest {
 protected:
  void SetUp() override {
    AudioHeaderMeterTest::SetUp();
    main.ctx = ctx;
    saved = MainTimeline_Current;
    MainTimeline_Current = &main;
  }
  void TearDown() override {
    MainTimeline_Current = saved;
    AudioHeaderMeterTest::TearDown();
  }
  MainTimeline main = {};
  MainTimeline* saved = nullptr;
};

TEST_F(MainTimelineMeterTest, EachPassShowsWhatTheTracksReportAndClearingShowsNoSignal) {
  constexpr int64_t kOneSecond = 10000000;
  MakeRows(3);
  QzMeter* first = Output(0);
  QzMeter* third = Output(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  struct Case {
    float first[2], third[2];
  };
  const Case cases[] = {{{0.5f, 0.25f}, {0.125f, 0.0625f}}, {{0.1f, 0.7f}, {0.9f, 0.3f}}, {{0, 0}, {0.02f, 0.04f}}};
  int reads = 0;
  for (const Case& c : cases) {
    streams[0] = {{c.first[0], c.first[1]}, streams[0].reads};
    streams[2] = {{c.third[0], c.third[1]}, streams[2].reads};
    MainTimeline_UpdateMeters(kOneSecond, FALSE);
    ++reads;
    EXPECT_EQ(streams[0].reads, reads);
    for (int channel = 0; channel < 2; ++channel) {
      EXPECT_FLOAT_EQ(Level(first, channel), c.first[channel]) << channel;
      EXPECT_FLOAT_EQ(Level(third, channel), c.third[channel]) << channel;
    }
  }
  MainTimeline_UpdateMeters(0, TRUE);
  EXPECT_EQ(streams[0].reads, reads) << "clearing reads no levels";
  EXPECT_EQ(Level(first, 0), -1.0f);
  EXPECT_EQ(Level(third, 1), -1.0f);
  // Without a main timeline the pass leaves every meter as it stands.
  MainTimeline_Current = nullptr;
  streams[0] = {{0.5f, 0.5f}, reads};
  MainTimeline_UpdateMeters(0, FALSE);
  MainTimeline_UpdateInputMeters();
  EXPECT_EQ(streams[0].reads, reads);
  EXPECT_EQ(Level(first, 0), -1.0f);
}

TEST_F(AudioHeaderMeterTest, AnArmedTrackShowsItsInputMeterInTheSecondRow) {
  struct Case {
    int rows;
    int input, volume, pan;
  };
  // One row keeps the volume; from two rows the meter takes the second and
  // the rows after it move down one.
  const Case cases[] = {{1, 0, 1, 0}, {2, 2, 1, 0}, {3, 2, 3, 3}, {4, 2, 3, 4}, {5, 2, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows");
    Track(0)->flags |= QZTRACK_F_ARMED;
    MakeRows(c.rows, 420);
    const HeaderLayout* h = Header(0);
    EXPECT_EQ(RowOf(h->inputMeter), c.input);
    EXPECT_EQ(RowOf(h->slider1.rect), c.volume);
    EXPECT_EQ(RowOf(h->pan.rect), c.pan);
    EXPECT_EQ(TrackMeters_Input(state, Track(0)) != nullptr, c.input != 0);
    if (c.input) EXPECT_EQ(PartAt(Centre(h->inputMeter)), static_cast<uint32_t>(kPartInputMeter));
    // Disarmed, the meter goes and the rows move back up.
    Track(0)->flags &= ~QZTRACK_F_ARMED;
    Relayout();
    EXPECT_EQ(TrackMeters_Input(state, Track(0)), nullptr);
    EXPECT_EQ(Header(0)->inputMeter.right, 0);
  }
}

TEST_F(AudioHeaderMeterTest, TheWheelAndTheMeterMenuSetEveryMeterOfTheKind) {
  MakeRows(3);
  QzMeter* first = Output(0);
  QzMeter* second = Output(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(MeterInst_Message(first, kMeterGetFloor, 0, 0), kMeterDefaultFloor);
  // Up a step from -60 dB is -42 dB, on both meters and for new ones.
  Wheel(Centre(Header(0)->outputMeter), WHEEL_DELTA);
  EXPECT_EQ(MeterInst_Message(first, kMeterGetFloor, 0, 0), 128);
  EXPECT_EQ(MeterInst_Message(second, kMeterGetFloor, 0, 0), 128);
  EXPECT_EQ(g_appPrefs.trackMeters.outputFloor, 128);
  Wheel(Centre(Header(2)->outputMeter), -WHEEL_DELTA);
  Wheel(Centre(Header(2)->outputMeter), -WHEEL_DELTA);
  EXPECT_EQ(MeterInst_Message(first, kMeterGetFloor, 0, 0), 8192);
  // The menu: -90 dB, then hold valleys, each on every meter.
  const struct {
    const wchar_t* keys;
    int32_t floor;
    bool valleys;
  } choices[] = {{L"9", 32768, false}, {L"v", 32768, true}};
  for (const auto& choice : choices) {
    MenuChooser choose(choice.keys);
    const POINT p = Centre(Header(0)->outputMeter);
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, p.x, p.y);
    EXPECT_TRUE(choose.Chose());
    for (QzMeter* m : {first, second}) {
      EXPECT_EQ(MeterInst_Message(m, kMeterGetFloor, 0, 0), choice.floor);
      EXPECT_EQ((MeterInst_Message(m, kMeterGetOptions, 0, 0) & kMeterHoldValleys) != 0, choice.valleys);
    }
  }
  EXPECT_TRUE(g_appPrefs.trackMeters.outputStyle & kMeterHoldValleys);
  EXPECT_FALSE(g_appPrefs.trackMeters.outputStyle & kMeterVertical) << "the orientation is not kept";
  // A range of 1024 offers the first four range items only.
  MeterInst_Message(first, kMeterSetRange, 0x10000, 1024);
  HMENU menu = TrackMeters_CreateMenu(first);
  ASSERT_NE(menu, nullptr);
  for (UINT id = kMeterCmdFloorFirst; id <= kMeterCmdFloorLast; ++id)
    EXPECT_EQ(GetMenuState(menu, id, MF_BYCOMMAND) != 0xFFFFFFFF, id < kMeterCmdFloorFirst + 4) << id;
  DestroyMenu(menu);
}

TEST_F(AudioHeaderMeterTest, TheHeaderPaintsItsMetersAndItsMultipurposeRow) {
  Counts(2, 1);
  ASSERT_EQ(TrackHeader_ChooseMultipurpose(ctx, Track(0), kCmdMultipurposeBase + kControlBusSend + 1), S_OK);
  Track(0)->audio.busSends[1].flags |= kSendFlagPostVolume;
  Track(2)->flags |= QZTRACK_F_ARMED;
  MakeRows(5, 420);
  TrackView_SetTrackRowHeight(ctx, Track(2), 0, 3 * Step() + 3, FALSE);
  Relayout();
  streams[0] = {{0.5f, 1.2f}, 0};
  streams[2] = {{0.05f, 0.02f}, 0};
  TrackHeader_RefreshAllMeters(ctx, 0, FALSE);
  const Picture picture = PaintList("TAVRO_AUDIO_METER_SHOT");
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  const HeaderLayout* h = Header(0);
  const RECT& m = h->outputMeter;
  const int quarter = (m.right - m.left) / 4;
  // The left bar lit green at its foot, dark near its top; the right one red
  // up to the lit clip lamp.
  EXPECT_EQ(picture.At(pane, POINT{m.left + quarter, m.bottom - 3}), 0x28C83Cu);
  EXPECT_EQ(picture.At(pane, POINT{m.left + quarter, m.top + 8}), 0x181818u);
  EXPECT_EQ(picture.At(pane, POINT{m.right - quarter, m.top + 8}), 0xE6281Eu);
  EXPECT_EQ(picture.At(pane, POINT{m.right - quarter, m.top + 2}), 0xFF1E14u);
  // The lit post-volume button with its text, the mode button's raised face.
  const POINT post = {h->sendPlacement.left + 2, h->sendPlacement.top + 2};
  EXPECT_EQ(picture.At(pane, post), 0x3C8C5Au);
  EXPECT_FALSE(h->sendPlacementNoLabel);
  EXPECT_NE(picture.At(pane, POINT{h->sliderMode.left, h->sliderMode.top}),
            picture.At(pane, POINT{h->sliderMode.left + 3, Mid(h->sliderMode.top, h->sliderMode.bottom)}));
  // The armed track's input meter row with its label, its meter drawn dark.
  const HeaderLayout* armed = Header(2);
  ASSERT_LT(armed->inputMeter.left, armed->inputMeter.right);
  ASSERT_LT(armed->inputMeterLabel.left, armed->inputMeterLabel.right);
  EXPECT_EQ(picture.At(pane, POINT{armed->inputMeter.right - 8, Mid(armed->inputMeter.top, armed->inputMeter.bottom)}),
            0x181818u);
  // "In" shows whole, or not at all where its place is too narrow for it.
  auto inked = [&](const Picture& p, const RECT& r) {
    const uint32_t ground = p.At(pane, POINT{r.left, r.top});
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += p.At(pane, POINT{x, y}) != ground;
    return n;
  };
  EXPECT_GT(inked(picture, armed->inputMeterLabel), 0);
  HeaderLayout* narrow = Header(2);
  narrow->inputMeterLabel.right = narrow->inputMeterLabel.left + 7;
  const RECT cut = narrow->inputMeterLabel;
  EXPECT_EQ(inked(PaintList(nullptr), cut), 0);
}

// The header menu's Meters sub-menu: the output meter's menu and the switch
// that shows or hides every output meter.
TEST_F(AudioHeaderMeterTest, TheHeaderMenuShowsAndHidesTheOutputMeters) {
  MakeRows(3);
  auto meters = [&](bool* checked) {
    HMENU menu = TrackMenus_Build(ctx, kTrackMenuHeader, Track(0));
    EXPECT_NE(menu, nullptr);
    bool found = false;
    *checked = false;
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
      if (GetMenuItemID(menu, i) != static_cast<UINT>(-1)) continue;
      HMENU sub = GetSubMenu(menu, i);
      if (GetMenuState(sub, kCmdShowOutputMeters, MF_BYCOMMAND) == 0xFFFFFFFF) continue;
      found = true;
      *checked = (GetMenuState(sub, kCmdShowOutputMeters, MF_BYCOMMAND) & MF_CHECKED) != 0;
      // With a meter the range items come first.
      EXPECT_EQ(GetMenuState(sub, kMeterCmdFloorFirst, MF_BYCOMMAND) != 0xFFFFFFFF, *checked);
    }
    if (menu) TrackMenus_Destroy(menu);
    return found;
  };
  bool checked = false;
  ASSERT_TRUE(meters(&checked));
  EXPECT_TRUE(checked);
  TrackViewPane* pane = ctx->panes[kPaneTrackList];
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, pane, kMeterCmdFloorFirst + 1, 0, Track(0)), 0);
  EXPECT_EQ(MeterInst_Message(Output(2), kMeterGetFloor, 0, 0), 16) << "-24 dB on every output meter";
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, pane, kCmdShowOutputMeters, 0, Track(0)), 0);
  Relayout();
  EXPECT_EQ(Output(0), nullptr);
  EXPECT_EQ(Header(0)->outputMeter.right, 0);
  ASSERT_TRUE(meters(&checked));
  EXPECT_FALSE(checked);
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, pane, kCmdShowOutputMeters, 0, Track(0)), 0);
  Relayout();
  ASSERT_NE(Output(0), nullptr);
  EXPECT_EQ(MeterInst_Message(Output(0), kMeterGetFloor, 0, 0), 16) << "new meters take the kind's floor";
  EXPECT_EQ(Clients(0), 1);
}

// "Use Vertical Meters" switched off puts the output meter in a row of its
// own under the first (after an armed track's input meter), with its label.
TEST_F(AudioHeaderMeterTest, HorizontalOutputMetersTakeARowOfTheirOwn) {
  TrackViewPane* pane = ctx->panes[kPaneTrackList];
  ASSERT_EQ(TrackView_OnTrackCommand(ctx, pane, kCmdVerticalMeters, 0, Track(0)), 0);
  ASSERT_TRUE(g_appPrefs.trackMeters.outputHorizontal);
  struct Case {
    int rows;
    bool armed;
    int input, output, volume, pan;
  };
  // A one-row header keeps its meter in its only row, between name and volume, without label.
  const Case cases[] = {{1, false, 0, 1, 1, 0},  {2, false, 0, 2, 1, 0}, {3, false, 0, 2, 3, 3},
                        {4, false, 0, 2, 3, 4},  {3, true, 2, 3, 1, 0},  {4, true, 2, 3, 4, 4},
                        {5, true, 2, 3, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows" << (c.armed ? ", armed" : ""));
    Track(0)->flags = c.armed ? Track(0)->flags | QZTRACK_F_ARMED : Track(0)->flags & ~QZTRACK_F_ARMED;
    MakeRows(c.rows, 420);
    const HeaderLayout* h = Header(0);
    EXPECT_EQ(RowOf(h->inputMeter), c.input);
    EXPECT_EQ(RowOf(h->outputMeter), c.output);
    EXPECT_EQ(RowOf(h->outputMeterLabel), c.rows > 1 ? c.output : 0);
    EXPECT_EQ(RowOf(h->slider1.rect), c.volume);
    EXPECT_EQ(RowOf(h->pan.rect), c.pan);
    if (c.output) {
      QzMeter* meter = Output(0);
      ASSERT_NE(meter, nullptr);
      EXPECT_FALSE(MeterInst_Message(meter, kMeterGetOptions, 0, 0) & kMeterVertical);
      EXPECT_EQ(Clients(0), 1);
    }
  }
  Track(0)->flags &= ~QZTRACK_F_ARMED;
  // Back to columns: the meter turns vertical at the header's right.
  ASSERT_EQ(TrackView_OnTrackCommand(ctx, pane, kCmdVerticalMeters, 0, Track(0)), 0);
  MakeRows(3, 420);
  EXPECT_EQ(Header(0)->outputMeterLabel.right, 0);
  EXPECT_EQ(Header(0)->outputMeter.top, Header(0)->body.top + 2);
  EXPECT_TRUE(MeterInst_Message(Output(0), kMeterGetOptions, 0, 0) & kMeterVertical);
}

// The multipurpose row: its mode button opens the chooser, its pre/post
// button switches the shown send between pre and post volume in one undo
// step (on every selected audio track), its slider's right click opens the
// send menu.
TEST_F(AudioHeaderTest, ThePrePostButtonSwitchesTheShownSendInOneUndoStep) {
  Counts(2, 1);
  MakeRows(5);
  ASSERT_EQ(TrackHeader_ChooseMultipurpose(ctx, Track(0), kCmdMultipurposeBase + kControlBusSend + 1), S_OK);
  Relayout();
  const HeaderLayout* h = Header(0);
  ASSERT_LT(h->sendPlacement.left, h->sendPlacement.right);
  ASSERT_LT(h->sliderMode.left, h->sliderMode.right);
  EXPECT_EQ(RowOf(h->sendPlacement), 5);
  EXPECT_LE(h->slider2.rect.right, h->sendPlacement.left) << "the button ends the row";
  EXPECT_EQ(h->slider2.control, kControlBusSend + 1);
  QZTRACK* audio = Track(0);
  ASSERT_FALSE(audio->audio.busSends[1].flags & kSendFlagPostVolume) << "bus sends start pre volume";
  wchar_t tip[128];
  TrackList_TooltipText(ctx, h, kPartSendPlacement, tip, 128);
  EXPECT_STREQ(tip, L"Pre volume send");
  struct Case {
    std::vector<int> selected;
    bool post;
  };
  const Case cases[] = {{{}, true}, {{}, false}, {{0, 2}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected.size());
    Select({});
    for (int r : c.selected) Track(r)->flags |= QZTRACK_F_SELECTED;
    const std::string before = StoredSettled();
    const int steps = UndoSteps();
    ClickAt(Centre(Header(0)->sendPlacement));
    EXPECT_EQ((audio->audio.busSends[1].flags & kSendFlagPostVolume) != 0, c.post);
    if (!c.selected.empty()) EXPECT_EQ((Track(2)->audio.busSends[1].flags & kSendFlagPostVolume) != 0, c.post);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    Select({});
    for (int r : c.selected) Track(r)->flags |= QZTRACK_F_SELECTED;
    EXPECT_TRUE(StoredSettled() == before) << "undo did not restore the stored project";
    Undo_OnCommand(project, kCmdEditRedo, 1);
    EXPECT_EQ((audio->audio.busSends[1].flags & kSendFlagPostVolume) != 0, c.post);
  }
  Select({});
  // Choosing the placement the send has (post, redone) opens no step.
  const int steps = UndoSteps();
  EXPECT_EQ(AudioHeader_OnSendCommand(ctx, audio, kControlBusSend + 1, kCmdSendPostVolume), S_FALSE);
  EXPECT_EQ(UndoSteps(), steps);
  // The send menu of the slider: link to the track's pan.
  {
    MenuChooser choose(L"l");
    const POINT p = Centre(Header(0)->slider2.rect);
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, p.x, p.y);
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_TRUE(audio->audio.busSends[1].flags & kSendFlagLinkedToPan);
  EXPECT_EQ(UndoSteps(), steps + 1);
  // The pan mode has no send: the button changes nothing.
  ASSERT_EQ(TrackHeader_ChooseMultipurpose(ctx, audio, kCmdMultipurposeBase + kControlPan), S_OK);
  Relayout();
  const std::string before = StoredSettled();
  ClickAt(Centre(Header(0)->sendPlacement));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_TRUE(StoredSettled() == before);
  // The mode button opens the chooser: FX 1 is its second item.
  {
    MenuChooser choose(2);
    ClickAt(Centre(Header(0)->sliderMode));
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_EQ(state->audioParameter, kControlFxSend);
  Relayout();
  TrackList_TooltipText(ctx, Header(0), kPartSliderMode, tip, 128);
  EXPECT_STREQ(tip, L"Multipurpose slider mode");
  TrackList_TooltipText(ctx, Header(0), kPartSendPlacement, tip, 128);
  EXPECT_STREQ(tip, L"Post volume send") << "effect sends start post volume";
}

// The automation button names the track's mode where its row has room.
TEST_F(AudioHeaderTest, TheAutomationButtonNamesTheTracksMode) {
  struct Mode {
    int downs;  // the menu lists off, read, touch, latch
    const wchar_t* text;
  };
  const Mode modes[] = {{2, L"Read"}, {3, L"Touch"}, {4, L"Latch"}, {1, L"Off"}};
  MakeRows(4, 420);
  ASSERT_FALSE(Header(0)->automationCompact);
  EXPECT_EQ(RowOf(Header(0)->automation), 3);
  for (const Mode& m : modes) {
    SCOPED_TRACE(testing::Message() << m.text);
    {
      MenuChooser choose(m.downs);
      const RECT& r = Header(0)->automation;
      ClickAt(POINT{r.right - 3, Mid(r.top, r.bottom)});  // the drop part
      EXPECT_TRUE(choose.Chose());
    }
    wchar_t text[32];
    EXPECT_EQ(TrackHeader_AutomationModeText(Track(0), text, 32), lstrlenW(m.text));
    EXPECT_STREQ(text, m.text);
    wchar_t tip[128];
    TrackList_TooltipText(ctx, Header(0), kPartAutomationSettings, tip, 128);
    EXPECT_EQ(std::wstring(tip), std::wstring(L"Automation settings: ") + m.text);
  }
  // A short or narrow header shows the glyph alone.
  for (const auto& [rows, width] : {std::pair{2, kListDefaultWidth}, std::pair{4, 150}}) {
    MakeRows(rows, width);
    EXPECT_TRUE(Header(0)->automationCompact) << rows << " rows, width " << width;
  }
}

// Without the legacy path behaviour an untitled project takes no new tracks
// from the header menus; a saved one (or the legacy behaviour) does.
TEST_F(TrackHeaderMenusTest, InsertTrackItemsFollowThePathBehaviour) {
  struct Case {
    const char* name;
    int32_t legacy;
    int32_t untitled;
    bool enabled;
  };
  const Case cases[] = {
      {"untitled", 0, 1, false},
      {"saved", 0, 0, true},
      {"untitled, legacy behaviour", 1, 1, true},
  };
  const int32_t untitled = project->untitled;
  for (const Case& c : cases) {
    g_appPrefs.editing.legacyPathBehavior = c.legacy;
    project->untitled = c.untitled;
    for (int kind : {kTrackMenuHeader, kTrackMenuNoTrack}) {
      HMENU menu = TrackMenus_Build(ctx, kind, kind == kTrackMenuHeader ? Track(0) : nullptr);
      ASSERT_NE(menu, nullptr) << c.name;
      for (UINT id : {kCmdInsertAudioTrack, kCmdInsertVideoTrack})
        EXPECT_EQ((GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) == 0, c.enabled) << c.name << " " << kind;
      TrackMenus_Destroy(menu);
    }
  }
  project->untitled = untitled;
}

}  // namespace

namespace {

// A send level typed into the multipurpose slider's value box: the box opens
// over the value, the typed dB are kept within the slider's range, the entry
// is one undo step giving the project back byte for byte, and the pan
// takes no typed value there.
TEST_F(AudioHeaderTest, ASendLevelTypedIntoItsBoxIsOneUndoStep) {
  Counts(2, 1);
  ASSERT_EQ(TrackHeader_ChooseMultipurpose(ctx, Track(0), kCmdMultipurposeBase + kControlBusSend + 1), S_OK);
  MakeRows(5, 420);
  ASSERT_LT(Header(0)->label2.left, Header(0)->label2.right);
  struct Case {
    const wchar_t* typed;
    int32_t tenths;
  } const cases[] = {{L"-6", -60}, {L"10.04", 100}, {L"30", kControlVolumeMax}, {L"-80", -600}};
  for (const Case& c : cases) {
    const std::string before = StoredContent();
    ASSERT_EQ(TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdTrackEditSendLevel, 0, Track(0)), 0);
    HWND edit = GetFocus();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(GetParent(edit), window);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (const wchar_t* p = c.typed; *p; ++p) SendMessageW(edit, WM_CHAR, *p, 1);
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    EXPECT_FALSE(IsWindow(edit)) << "the box closes on Enter";
    EXPECT_EQ(TrackControl_GetSliderValue(kControlBusSend + 1, Track(0)), c.tenths) << static_cast<const void*>(c.typed);
    Undo();
    EXPECT_TRUE(StoredContent() == before) << "undo of the typed send level left the project changed";
  }
  ASSERT_EQ(TrackHeader_ChooseMultipurpose(ctx, Track(0), kCmdMultipurposeBase + kControlPan), S_OK);
  Relayout();
  HWND focus = GetFocus();
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdTrackEditSendLevel, 0, Track(0)), 1);
  EXPECT_EQ(GetFocus(), focus);
}

// The value box of the multipurpose slider opens its typed entry on a double
// click (a single click types nothing), for a send level only.
TEST_F(AudioHeaderTest, ADoubleClickOnTheMultipurposeBoxTypesTheSendLevel) {
  Counts(2, 1);
  ASSERT_EQ(TrackHeader_ChooseMultipurpose(ctx, Track(0), kCmdMultipurposeBase + kControlBusSend + 1), S_OK);
  MakeRows(5, 420);
  const RECT box = Header(0)->label2;
  ASSERT_LT(box.left, box.right);
  const POINT p{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  ASSERT_EQ(PartAt(p), static_cast<uint32_t>(kPartSlider2Label));
  struct Case {
    const char* name;
    int32_t mode;
    bool twice;
    bool opens;
  } const cases[] = {
      {"a single click on a send level", kControlBusSend + 1, false, false},
      {"a double click on a send level", kControlBusSend + 1, true, true},
      {"a double click on the pan", kControlPan, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TrackHeader_ChooseMultipurpose(ctx, Track(0), kCmdMultipurposeBase + c.mode), S_OK);
    Relayout();
    SetFocus(window);
    const std::string before = StoredContent();
    Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, p.x, p.y);
    if (c.twice) {
      Mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
      Mouse(WM_LBUTTONUP, p.x, p.y);
    }
    HWND edit = GetFocus();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit != window, c.opens);
    if (edit == window) continue;
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (const wchar_t* t = L"-6"; *t; ++t) SendMessageW(edit, WM_CHAR, *t, 1);
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(TrackControl_GetSliderValue(c.mode, Track(0)), -60);
    Undo();
    EXPECT_TRUE(StoredContent() == before);
  }
}

}  // namespace

namespace {

// A compact multipurpose row (a list too narrow for the mode button) keeps
// the mode menu on its value box: a click opens the menu once the
// double-click time has passed, and a double click types the send level as
// on a full row, with no menu.
TEST_F(AudioHeaderTest, ACompactMultipurposeBoxOpensTheModeMenuOnAClickAndTypesOnADoubleClick) {
  constexpr int32_t kFullRow = 420, kCompactRow = 200;
  constexpr int kDownsToFx1 = 2;  // FX 1 is the menu's second item
  constexpr DWORD kSlackMs = 300;
  Counts(2, 1);
  struct Case {
    const char* name;
    int32_t width;
    bool twice;
    bool menu;
    bool types;
  } const cases[] = {
      {"a click on a full row", kFullRow, false, false, false},
      {"a double click on a full row", kFullRow, true, false, true},
      {"a click on a compact row", kCompactRow, false, true, false},
      {"a double click on a compact row", kCompactRow, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TrackHeader_ChooseMultipurpose(ctx, Track(0), kCmdMultipurposeBase + kControlBusSend + 1), S_OK);
    MakeRows(5, c.width);
    const RECT box = Header(0)->label2;
    ASSERT_LT(box.left, box.right);
    ASSERT_EQ(IsRectEmpty(&Header(0)->sliderMode), c.width == kCompactRow);
    const POINT p{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    SetFocus(window);
    const std::string before = StoredContent();
    {
      MenuChooser chooser(kDownsToFx1);
      Mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
      Mouse(WM_LBUTTONUP, p.x, p.y);
      if (c.twice) {
        Mouse(WM_LBUTTONDBLCLK, p.x, p.y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, p.x, p.y);
      }
      HWND edit = GetFocus();
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit != window, c.types);
      if (edit != window) {
        SendMessageW(edit, EM_SETSEL, 0, -1);
        for (const wchar_t* t = L"-6"; *t; ++t) SendMessageW(edit, WM_CHAR, *t, 1);
        SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
      }
      const DWORD until = GetTickCount() + GetDoubleClickTime() + kSlackMs;
      // The fixture's pump drops the strip's timers: the list's own goes through.
      while (GetTickCount() < until) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          if (msg.message == WM_TIMER && msg.hwnd && msg.wParam != kTimerTrackListClick) continue;
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
        Sleep(5);
      }
      EXPECT_EQ(chooser.Chose(), c.menu);
    }
    EXPECT_EQ(state->audioParameter, c.menu ? kControlFxSend : kControlBusSend + 1) << "the mode the menu gave";
    if (c.types) {
      EXPECT_EQ(TrackControl_GetSliderValue(kControlBusSend + 1, Track(0)), -60);
      Undo();
      EXPECT_TRUE(StoredContent() == before);
    }
  }
}

}  // namespace
