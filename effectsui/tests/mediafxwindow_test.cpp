// The video FX window on a media record's own chain, opened as a user opens
// it: the media pool's media FX button and media menu on the focused media,
// the timeline's media FX command on a selected event of the media. A value
// typed into the page changes the media's chain and what it renders as one
// undo step of the media, which undo takes back byte for byte; the window
// lets go of a media that leaves the project and finds it again by its id
// when undo brings it back.
#include <memory>
#include <string>
#include <vector>

#include "effectsui/fxwindowsmodelservice.h"
#include "framework/appprefs.h"
#include "effectsui/tests/chooserdriver.h"
#include "effectsui/tests/fxchainfixture.h"
#include "effectsui/tests/invertreference.h"
#include "effectsui/videofx/videofxowner.h"
#include "effectsui/controls/fxviewstrip.h"
#include "effectsui/videofx/videofxwindow.h"
#include "framework/memorystream.h"
#include "kernel/base/qzlist.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/mediapoolcommands.h"
#include "mediapool/mediapoolwindow.h"
#include "mediapool/tests/windowshot.h"
#include "model/core/take.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/edit/takeedit.h"
#include "model/media/mediafxchain.h"
#include "model/services/fxwindows.h"
#include "model/services/videoeffects.h"
#include "model/storage/mediafxchainstream.h"
#include "model/storage/subrecordstream.h"
#include "model/video/videocontext.h"
#include "plumeengine/cookedstate.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/tests/plugintables.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/layout/trackviewselection.h"

namespace fx_test {
namespace {

// Drives the video FX window with real window messages and judges it by the state it reports, the
// bytes its chain is stored as and the pixels the chain renders. The fixture scans a plug-in
// folder, registers the model services and fills the project with one video and one audio-only
// media; a chooser driver answers with the invert filter. Tests open the pool or timeline through
// helpers that pump the message queue, since windows may react only when their messages run. Most
// helpers work on the shared media pointer, so it must name a live record, also after an undo has
// brought the record back.
constexpr int64_t kMediaFxWindowSecond = 10000000;
const wchar_t kMediaFxWindowInvertId[] = L"{Plume:net.tavro.test.invert}";

// Keeps the trailing backslash so that callers can append a relative path directly:
// C:\out\tests.exe has its last backslash at index 6, so the first 7 characters, C:\out\, are
// returned.
std::wstring MediaFxWindowExeFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  return s.substr(0, s.find_last_of(L'\\') + 1);
}

// Holds what the tests share. The pool, the timeline and its parent window stay null until a test
// opens them, and TearDown checks each one, so a test sets up only the windows it needs.
class MediaFxWindowTest : public FxChainTest {
 protected:
  // The order matters: the plug-in list starts from a manager that has already scanned, and the
  // services and chain hooks are in place before a media can get effects. A failed ASSERT leaves
  // SetUp at once; the test body is then skipped but TearDown still runs, so it has to cope with a
  // partial setup.
  void SetUp() override {
    FxChainTest::SetUp();
    const std::wstring plugins = MediaFxWindowExeFolder() + L"..\\plumeengine\\OFX Video Plug-Ins";
    // OFX_PLUGIN_PATH is the OpenFX standard's search path, so it has to be set before the scan
    // below.
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", plugins.c_str());
    // Starts as a failure so that a constructor which leaves it unwritten cannot pass the check.
    HRESULT hr = E_FAIL;
    manager_ = std::make_unique<CPlumePlugInManager>(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll((MediaFxWindowExeFolder() + L"effectsui_tests.exe").c_str()), S_OK);
    ASSERT_EQ(VideoPlugInList_Startup(filters_.Table(), manager_.get()), S_OK);
    // Set only once the list has started, so TearDown does not shut down a list that failed to
    // start.
    listed_ = true;
    const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kMediaFxWindowInvertId, kVideoPlugInKindEffect);
    ASSERT_NE(invert, nullptr);
    invertName_ = invert->PlumePlugIn()->GetName();
    // Builds the answer when the chooser asks, so a test may still change picks after SetUp; picks
    // of 2 would answer with the invert filter's name twice.
    chooser_.namesOf = [this] { return std::vector<std::wstring>(static_cast<size_t>(picks), invertName_); };
    // The setter hands back the service it replaces, which TearDown puts back.
    previousEffects_ = ModelServices_SetVideoEffects(VideoEffects_ModelService());
    ModelServices_SetFxWindows(FxWindows_ModelService());
    MediaFxChain_InstallDestroyer(TRUE);
    MediaFxChain_InstallPersist(TRUE);  // the chain travels in the media's stored record (undo)
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\mediafx\\harbour.avi", &media), S_OK);
    // The streams are added by hand. Pictures in one media and only sound in the other is the
    // difference the tests of the button and the menu depend on.
    media->AddStream(kMediaStreamVideo, 10 * kMediaFxWindowSecond);
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\mediafx\\voice.wav", &audioOnly), S_OK);
    audioOnly->AddStream(kMediaStreamAudio, 10 * kMediaFxWindowSecond);
  }
  // Undoes SetUp from the user's side inwards: the FX window closes first, while the media and
  // plug-ins it shows still exist, then the pool and timeline, then the project. The plug-in list
  // goes before the manager it was started with.
  void TearDown() override {
    VideoFxView_Close();
    Pump();
    if (pool) DestroyWindow(pool->window);
    pool = nullptr;
    if (timeline) MainTimeline_Destroy(timeline);
    timeline = nullptr;
    if (parent_) DestroyWindow(parent_);
    Pump();
    ModelServices_SetFxWindows(nullptr);
    MediaFxChain_InstallPersist(FALSE);
    ModelServices_SetVideoEffects(previousEffects_);
    FxChainTest::TearDown();
    MediaFxChain_InstallDestroyer(FALSE);  // after the project and its records
    if (listed_) VideoPlugInList_Shutdown();
    manager_.reset();
  }

  // Takes a fresh snapshot on each call, so a state kept in a variable does not follow later
  // changes. It uses EXPECT because ASSERT cannot leave a function that returns a value; on
  // failure the caller gets the state as it was zeroed, unless the call wrote to it.
  VideoFxViewState View() {
    VideoFxViewState state{};
    EXPECT_TRUE(VideoFxView_GetState(&state));
    return state;
  }
  // Looks the chain up anew each time instead of keeping a pointer, because inserting, undoing or
  // swapping the media can change which chain is current. The result may be null before the first
  // effect is inserted.
  CVideoEffectChain* Chain() { return Media_GetFxChain(media); }
  std::wstring Title() {
    wchar_t title[400] = {};
    GetWindowTextW(View().frame, title, 400);
    return title;
  }
  // The chain's stored bytes, as the project file keeps them.
  std::string ChainBytes() {
    if (!Chain()) return {};
    IQzMemoryBufferStream* stream = nullptr;
    EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
    EXPECT_EQ(VideoFxChain_PersistInstances(Chain(), stream), S_OK);
    void* data = nullptr;
    ULONG length = 0;
    stream->GetBuffer(&data, &length);
    // Copies the bytes with their explicit length, as they may contain zeros, and does so before
    // the stream that owns the buffer is released.
    std::string bytes(static_cast<const char*>(data), length);
    stream->Release();
    return bytes;
  }
  // Reads the first effect only. A missing chain, effect or parameter leaves -1, which cannot be
  // mistaken for the 0.25 a test types.
  double Mix() {
    CVideoPluginInstance* instance = Chain() ? Chain()->GetAt(0) : nullptr;
    CPlumePlugInParameter* p =
        instance && instance->GetPlumePlugIn() ? instance->GetPlumePlugIn()->FindParameter(L"mix") : nullptr;
    double value = -1;
    if (p) p->GetDoubleAt(0, &value);
    return value;
  }
  // A frame of the media through its chain, each effect cooked at the media's time.
  std::vector<uint8_t> Render(int64_t time) {
    const double rate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
    // The ten seconds equal the length of the video stream added in SetUp; change the two
    // together.
    return InvertRenderChain(Chain(), rate, time, 0, 10 * kMediaFxWindowSecond, time);
  }
  // Finds the field by control id, so it relies on mix being the first parameter on the page. The
  // page is looked up again on each call, because the window may have rebuilt it.
  HWND MixEdit() { return GetDlgItem(View().page, kVfxIdFirstParam + 0); }

  // The media pool over the project, with the media's item focused by a click.
  void OpenPool() {
    pool = MediaPool_Create(nullptr, project, nullptr);
    ASSERT_NE(pool, nullptr);
    // A fixed size keeps the rows and buttons the tests click laid out the same way, and the
    // no-activate flags here and below avoid taking the activation from another window.
    SetWindowPos(pool->window, nullptr, 0, 0, 900, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(pool->window, SW_SHOWNOACTIVATE);
    MediaPool_SetViewMode(pool, kPoolViewDetails);
    // Fills the list of shown items, which FocusInPool searches for its row.
    MediaPool_RefreshList(pool);
    Pump();
  }
  // Uses the index in the pool's shown items as the row of the list view, so both must be in the
  // same order. A media that is not shown fails the check on row instead of clicking somewhere
  // else.
  void FocusInPool(const QZMEDIA* m) {
    int row = -1;
    for (int i = 0; i < static_cast<int>(pool->shown.size()); ++i)
      if (pool->shown[i]->media == m) row = i;
    ASSERT_GE(row, 0);
    RECT r{};
    ASSERT_TRUE(ListView_GetItemRect(pool->grid, row, &r, LVIR_LABEL));
    const POINT p{r.left + 4, (r.top + r.bottom) / 2};
    // The release is queued before the press is sent. A list view tracks the mouse in a loop of
    // its own inside the press and leaves it when it finds the release, so the opposite order
    // could hold the test there.
    PostMessageW(pool->grid, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(pool->grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    Pump();
  }
  // TB_GETRECT takes the button's command id, not its index, and answers in the toolbar's client
  // coordinates, the same ones the mouse messages use.
  RECT ToolButton(UINT command) {
    RECT r{};
    EXPECT_TRUE(SendMessageW(pool->toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r)));
    return r;
  }
  bool ButtonEnabled(UINT command) { return SendMessageW(pool->toolbar, TB_ISBUTTONENABLED, command, 0) != 0; }
  // Clicks the middle of the button: one spanning 40 to 64 across and 2 to 26 down is hit at 52,
  // 14. A toolbar issues its command on the release, and only when that falls on the pressed
  // button.
  void ClickToolButton(UINT command) {
    const RECT r = ToolButton(command);
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SendMessageW(pool->toolbar, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(pool->toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(pool->toolbar, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
  }

  // A main timeline with one video track and an event of the media on it.
  QZEVENT* TimelineEvent() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroMediaFxTestParent";
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 840, 300, nullptr,
                              nullptr, wc.hInstance, nullptr);
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE)));
    QZEVENT* event = nullptr;
    // The event starts at 2 s and lasts 4 s, so it lies wholly inside the 0 to 10 s range made
    // visible below, where ClickEvent can reach it.
    EXPECT_EQ(Track_AddEvent(&event, project, track, 2 * kMediaFxWindowSecond, 4 * kMediaFxWindowSecond), S_OK);
    QZTAKE pattern{};
    pattern.length = event->length;
    EXPECT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    timeline = MainTimeline_Create(parent_, project);
    EXPECT_NE(timeline, nullptr);
    // The EXPECT above only records the failure, so this return keeps the lines below from using a
    // null timeline.
    if (!timeline) return nullptr;
    MoveWindow(timeline->ctx->window, 0, 0, 800, 240, TRUE);
    Pump();
    // Scrolls to the top and fixes the extent and time range, so that the first track's row and
    // the event have a known place in view before a click is computed.
    timeline->ctx->verticalPosition = 0;
    timeline->ctx->verticalExtent = 2 * kRowUnits;
    TrackView_SetVisibleRange(timeline->ctx, 0, 10 * kMediaFxWindowSecond, kRangeKeepFollowing);
    Pump();
    return event;
  }
  // Turns the model's position into a point on screen: the track's index gives the row, and the
  // event's midpoint gives x. For the event made above that is 2 + 4 / 2 = 4 s. The timeline must
  // exist and have the event in view.
  void ClickEvent(const QZEVENT* event) {
    TrackViewContext* ctx = timeline->ctx;
    int index = -1;
    for (int i = 0; project->tracks && i < project->tracks->count; ++i)
      if (*QzList_Item<QZTRACK*>(project->tracks, i) == event->track) index = i;
    TrackRowLayout row{};
    ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, index, &row));
    const int x = TrackView_TimeToX(ctx, event->start + event->length / 2);
    const int y = (row.eventArea.top + row.eventArea.bottom) / 2 + 6;
    for (UINT message : {static_cast<UINT>(WM_MOUSEMOVE), static_cast<UINT>(WM_LBUTTONDOWN),
                         static_cast<UINT>(WM_LBUTTONUP)})
      SendMessageW(ctx->window, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
    Pump();
  }

  // The record most helpers act on. Removing it from the project and undoing may give a record at
  // another address, so a test that does this has to assign it again.
  QZMEDIA* media = nullptr;
  QZMEDIA* audioOnly = nullptr;
  MediaPoolWindow* pool = nullptr;
  MainTimeline* timeline = nullptr;
  // How many effects the chooser driver picks each time it is asked.
  int picks = 1;

 private:
  // The plug-in list is started with a plain pointer to this, so it must live until the list has
  // shut down.
  std::unique_ptr<CPlumePlugInManager> manager_;
  plume_test::FilterTable filters_;
  bool listed_ = false;
  IModelVideoEffects* previousEffects_ = nullptr;
  std::wstring invertName_;
  ChooserDriver chooser_;
  HWND parent_ = nullptr;
};

TEST_F(MediaFxWindowTest, ThePoolsButtonOpensTheFocusedMediasChainAndATypedValueIsOneUndoStep) {
  OpenPool();
  // Focusing the audio media first shows that the button follows the focus, as the same button is
  // then enabled for the video media.
  FocusInPool(audioOnly);
  EXPECT_FALSE(ButtonEnabled(kPoolCmdMediaFx)) << "a media without pictures has no media FX";
  FocusInPool(media);
  ASSERT_TRUE(ButtonEnabled(kPoolCmdMediaFx));
  // The baseline for the whole test: the chooser's insertion brings the count to steps + 1 and the
  // typed value to steps + 2.
  const int32_t steps = Steps();
  ClickToolButton(kPoolCmdMediaFx);  // an empty chain: the chooser picks the invert filter

  VideoFxViewState state = View();
  EXPECT_EQ(state.kind, kVideoFxMediaChain);
  EXPECT_EQ(state.owner, media);
  ASSERT_NE(Chain(), nullptr);
  ASSERT_EQ(Chain()->Count(), 1);
  EXPECT_EQ(state.tabs, 1);
  EXPECT_EQ(Steps(), steps + 1) << "the chooser's choice is one step";
  EXPECT_EQ(Title().find(VideoFxOwner_Label(kVideoFxMediaChain)), 0u);
  EXPECT_NE(Title().find(L"harbour.avi"), std::wstring::npos);
  VideoFxTarget shown{};
  EXPECT_TRUE(VideoFxWindow_GetOpenTarget(kVideoFxMediaChain, &shown));
  EXPECT_EQ(shown.owner, media);

  // Taken after the insertion and before the typing, so one undo must come back to exactly this
  // state, with the effect still in the chain.
  const std::string before = ChainBytes();
  const std::vector<uint8_t> frameBefore = Render(kMediaFxWindowSecond);
  // Compares with the value the plug-in holds now, so the test does not depend on a written-down
  // default; that default only has to render differently from 0.25.
  EXPECT_EQ(frameBefore, InvertExpected(Mix()));
  Type(MixEdit(), L"0.25");
  EXPECT_DOUBLE_EQ(Mix(), 0.25);
  EXPECT_EQ(Render(kMediaFxWindowSecond), InvertExpected(0.25));
  EXPECT_NE(Render(kMediaFxWindowSecond), frameBefore);
  SaveWindowShot(View().frame, L"media-fx-window");  // with TAVRO_POOL_SHOTS set, under Xvfb
  EXPECT_EQ(Steps(), steps + 2);
  EXPECT_NE(ChainBytes(), before);
  Undo();
  Pump();
  // Compared inside EXPECT_TRUE so that a failure does not print the binary bytes.
  EXPECT_TRUE(ChainBytes() == before) << "undo puts the media's chain back byte for byte";
  EXPECT_EQ(Render(kMediaFxWindowSecond), frameBefore);
  Redo();
  Pump();
  EXPECT_EQ(Render(kMediaFxWindowSecond), InvertExpected(0.25));
}

// A right click on the pool's media FX button opens the menu of the focused
// media's chain; keys choose an item. Bypass All and Remove All are one step
// of the media each, which undo takes back byte for byte; the window showing
// the chain follows (and closes when nothing is left).
TEST_F(MediaFxWindowTest, TheMediaFxButtonsMenuBypassesAndRemovesTheMediasChain) {
  const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kMediaFxWindowInvertId, kVideoPlugInKindEffect);
  // Two effects, so that a command which changed just one of them would show up as a mixed result.
  // They go straight into the media's slot, without the chooser.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(CVideoEffectChain::InsertCreating(Media_GetFxChainSlot(media), invert, nullptr, media, kVideoFxMediaChain,
                                                Media_FxOwnerLength(media), -1, -1),
              S_OK);
  OpenPool();
  FocusInPool(media);
  const VideoFxTarget target{kVideoFxMediaChain, media, -1};
  ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
  Pump();
  // Writes one letter per effect in chain order, b for bypassed and a for active, so two effects
  // with only the second bypassed read "ab". No chain reads as an empty string.
  auto bypasses = [this] {
    std::string out;
    for (int i = 0; Chain() && i < Chain()->Count(); ++i) out += Chain()->GetAt(i)->IsBypassed() ? 'b' : 'a';
    return out;
  };
  // Picks a menu item by keyboard. The keys are posted before the right click is sent, because a
  // popup menu runs its own message loop and the send does not return until the menu closes; the
  // keys must already be waiting in the queue. With downs at 0 it sends Escape, otherwise that
  // many Down keys and then Enter.
  auto choose = [this](int downs) {
    const RECT r = ToolButton(kPoolCmdMediaFx);
    const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    for (int i = 0; i < downs; ++i) {
      PostMessageW(pool->toolbar, WM_KEYDOWN, VK_DOWN, 1);
      PostMessageW(pool->toolbar, WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    const UINT last = downs ? VK_RETURN : VK_ESCAPE;
    PostMessageW(pool->toolbar, WM_KEYDOWN, last, 1);
    PostMessageW(pool->toolbar, WM_KEYUP, last, 0xC0000001);
    SendMessageW(pool->toolbar, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(pool->toolbar, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(pool->toolbar, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    Pump();
  };
  const std::string before = ChainBytes();
  const int32_t steps = Steps();
  choose(0);  // Escape: nothing changes
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(bypasses(), "aa");

  choose(1);  // Bypass All
  EXPECT_EQ(bypasses(), "bb");
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(View().owner, media) << "the window shows the chain again";
  EXPECT_EQ(View().tabs, 2);
  Undo();
  EXPECT_EQ(bypasses(), "aa");
  EXPECT_TRUE(ChainBytes() == before);

  choose(3);  // Remove All
  EXPECT_EQ(Chain()->Count(), 0);
  // Again steps + 1 and not steps + 2, because the bypass step undone above no longer counts.
  EXPECT_EQ(Steps(), steps + 1);
  // Lets the window handle its messages, as it may close only while they are processed.
  Pump();
  EXPECT_EQ(VideoFxView_Window(), nullptr) << "nothing left to show";
  Undo();
  EXPECT_EQ(bypasses(), "aa");
  EXPECT_TRUE(ChainBytes() == before) << "undo gives the chain back byte for byte";
}

TEST_F(MediaFxWindowTest, TheMediaMenuOffersMediaFxOnlyForMediaWithPictures) {
  OpenPool();
  // The video media comes last on purpose: it keeps the focus after the loop, and the command sent
  // below acts on the focused media.
  const struct {
    const char* name;
    QZMEDIA* focused;
    bool offered;
  } cases[] = {{"audio only", audioOnly, false}, {"video", media, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    FocusInPool(k.focused);
    HMENU menu = MediaPool_BuildMediaMenu(pool);
    ASSERT_NE(menu, nullptr);
    const UINT state = GetMenuState(menu, CMD_MEDIAPOOL_MEDIA_FX, MF_BYCOMMAND);
    // GetMenuState answers -1 for an item that is not in the menu. Without this check a missing
    // item would count as a grayed one, since -1 has every flag set.
    ASSERT_NE(state, static_cast<UINT>(-1));
    EXPECT_EQ((state & MF_GRAYED) == 0, k.offered);
    DestroyMenu(menu);
  }
  // The item runs as the button does.
  SendMessageW(pool->window, WM_COMMAND, CMD_MEDIAPOOL_MEDIA_FX, 0);
  Pump();
  EXPECT_EQ(View().owner, media);
}

TEST_F(MediaFxWindowTest, TheTimelinesMediaFxCommandOpensTheSelectedEventsMedia) {
  QZEVENT* event = TimelineEvent();
  ASSERT_NE(event, nullptr);
  ClickEvent(event);
  ASSERT_EQ(TrackView_GetSelectedEventCount(timeline->ctx), 1);
  // Cleared first, so that finding the flag set after the command shows that the command set it.
  media->flags &= ~QZMEDIA_F_REFRESH;
  SendMessageW(timeline->ctx->window, WM_COMMAND, CMD_TOOLS_VIDEO_MEDIA_FX, 0);
  Pump();
  VideoFxViewState state = View();
  EXPECT_EQ(state.kind, kVideoFxMediaChain);
  EXPECT_EQ(state.owner, media);
  EXPECT_NE(media->flags & QZMEDIA_F_REFRESH, 0u) << "the pool shows the media's effects again";
  // The media's chain, not the event's.
  EXPECT_EQ(event->video.fxChain, nullptr);
  ASSERT_NE(Chain(), nullptr);
  EXPECT_EQ(Chain()->Count(), 1);
}

TEST_F(MediaFxWindowTest, AMediaThatLeavesTheProjectEmptiesTheWindowAndUndoBringsItBack) {
  const VideoFxTarget target{kVideoFxMediaChain, media, -1};
  // The chain is still empty, so the chooser supplies the single effect that makes up the one tab
  // checked below.
  ASSERT_EQ(VideoFxWindow_OpenTarget(&target, 0), S_OK);
  Pump();
  ASSERT_EQ(View().tabs, 1);
  // Saved before the removal, because the id is what still identifies the media afterwards; the
  // pointer must not be relied on.
  const int32_t id = media->id;
  ASSERT_EQ(MediaPool_RemoveMediaFromProject(project, nullptr, {media}), S_OK);
  Pump();
  VideoFxViewState state = View();
  EXPECT_EQ(state.owner, nullptr);
  EXPECT_EQ(state.tabs, 0);
  VideoFxTarget shown{};
  // Either answer is accepted: no open target at all, or a target without an owner.
  if (VideoFxWindow_GetOpenTarget(kVideoFxMediaChain, &shown)) EXPECT_EQ(shown.owner, nullptr);

  Undo();
  QZMEDIA* back = nullptr;
  ASSERT_EQ(project->mediaList.FindById(id, &back), S_OK);
  // Points the shared helpers at the record undo brought back.
  media = back;
  // UpdateWindow paints only when something is invalid, so the whole client area is invalidated
  // first. This forces the paint on which the window looks for its media.
  InvalidateRect(View().client, nullptr, TRUE);
  UpdateWindow(View().client);
  Pump();
  state = View();
  EXPECT_EQ(state.owner, back) << "found again by its id on the next paint";
  EXPECT_EQ(state.tabs, 1);

  // The window's own message shows a media's chain too, at the plug-in the media remembers.
  VideoFxView_Close();
  Pump();
  const VideoPlugInDescriptor* invert = VideoPlugInList_Get()->FindById(kMediaFxWindowInvertId, kVideoPlugInKindEffect);
  // Adds a second effect to the one undo restored, which makes two tabs and gives the window
  // something other than the first to remember.
  ASSERT_EQ(CVideoEffectChain::InsertCreating(Media_GetFxChainSlot(back), invert, nullptr, back, kVideoFxMediaChain,
                                              Media_FxOwnerLength(back), -1, -1),
            S_OK);
  const VideoFxTarget again{kVideoFxMediaChain, back, -1};
  ASSERT_EQ(VideoFxWindow_OpenTarget(&again, 0), S_OK);
  Pump();
  ASSERT_EQ(View().tabs, 2);
  RECT tab{};
  // Entry 1 is the second tab, as entries count from 0.
  ASSERT_TRUE(SendMessageW(View().tabStrip, kFxStripEntryRect, 1, reinterpret_cast<LPARAM>(&tab)));
  const POINT at{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
  Send(View().tabStrip, WM_LBUTTONDOWN, MK_LBUTTON, at);
  Send(View().tabStrip, WM_LBUTTONUP, 0, at);
  ASSERT_EQ(View().current, 1);
  EXPECT_EQ(back->currentEffect, 1);
  // Closing and reopening shows that the choice is kept in the media record and not just in the
  // window that was open.
  VideoFxView_Close();
  Pump();
  ASSERT_EQ(VideoFxWindow_OpenTarget(&again, 0), S_OK);
  Pump();
  EXPECT_EQ(View().current, 1) << "the media remembers its current plug-in";
  SendMessageW(View().frame, kMsgVideoFxShowMedia, 0, reinterpret_cast<LPARAM>(back));
  Pump();
  EXPECT_EQ(View().owner, back);

  // A record the project does not list is no owner.
  QZPROJECT* another = Project_Create(TRUE, 0);
  QZMEDIA* stray = nullptr;
  ASSERT_EQ(another->mediaList.FindOrCreateByPath(L"C:\\mediafx\\elsewhere.avi", &stray), S_OK);
  // Given pictures, so the refusal below cannot be put down to a media without video.
  stray->AddStream(kMediaStreamVideo, kMediaFxWindowSecond);
  const VideoFxTarget other{kVideoFxMediaChain, stray, -1};
  EXPECT_EQ(VideoFxWindow_OpenTarget(&other, 0), E_INVALIDARG);
  // A refused target leaves the window on the media it already showed.
  EXPECT_EQ(View().owner, back);
  // Another project becomes the current one: the window closes on its next paint.
  QZPROJECT* saved = App_CurrentProject;
  App_CurrentProject = another;
  InvalidateRect(View().client, nullptr, TRUE);
  UpdateWindow(View().client);
  Pump();
  EXPECT_EQ(VideoFxView_Window(), nullptr);
  // Put back before the other project is destroyed, so the global does not point at a destroyed
  // project when TearDown runs.
  App_CurrentProject = saved;
  Project_Destroy(another, TRUE, TRUE);
}

}  // namespace
}  // namespace fx_test
