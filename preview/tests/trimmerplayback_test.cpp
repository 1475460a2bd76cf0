// Trimmer playback over real DV media with a stereo tone: the trimmer's play
// command starts a media preview of the transport (audio through the audio
// engine on the silent clocked output), preview output 1 follows its
// position frame by frame while the trimmer's strip follows it too, and the
// preview ends on its own at the end of the trimmer's selection. With
// TAVRO_TRIMMER_HOLD_MS set the trimmer stays on screen that long first (for
// a photograph under an X server).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "audio/engine/engine.h"
#include "audio/engine/mediapreview.h"
#include "audio/hostmixer.h"
#include "kernel/audio/qzclockrate.h"
#include "kernel/mixer/qzmixerengine.h"
#include "audio/tests/transportfixture.h"
#include "audio/transportpreview.h"
#include "kernel/transport/qztransportclock.h"
#include "model/services/trimmer.h"
#include "preview/previewobject/previewsnapshot.h"
#include "preview/previewobject/previewtiming.h"
#include "preview/previewwindow/previewcommands.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "preview/previewwindow/trimmeroutput.h"
#include "preview/tests/previewfixture.h"
#include "preview/tests/trimmermenupick.h"
#include "preview/trimmer/trimmerpane.h"
#include "preview/trimmer/trimmerplayback.h"
#include "preview/trimmer/trimmerstrip.h"
#include "preview/trimmermodelservice.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"
#include "ui/keymap/keybinding.h"
#include "ui/keymap/keymap.h"
#include "ui/keymap/keytranslate.h"

namespace {

using previewtest::kFrame;

constexpr double kRate = 25.0;
constexpr int64_t kSecondUnits = 10000000;
constexpr int kAudioRate = 48000;

// The left channel's RMS level from 1 s to 3 s as ffmpeg measured it (dvAV.probe), linear.
double PeerRms() {
  const std::wstring w = frametest::Fixture(L"dvAV.probe");
  FILE* f = _wfopen(w.c_str(), L"r");
  if (!f) return -1.0;
  char line[128];
  double db = 1.0;
  while (std::fgets(line, sizeof(line), f))
    if (std::strncmp(line, "rms,", 4) == 0) db = std::atof(line + 4);
  std::fclose(f);
  return db > 0 ? -1.0 : std::pow(10.0, db / 20.0);
}

// What the media preview added to the clock's blocks: the media samples played and the tone's power.
// And when the preview got where: the performance counter as each block was
// made and the media position at the block's end.
struct Heard {
  std::mutex lock;
  int64_t first = -1, last = -1;
  double sumSquares = 0.0;
  int64_t frames = 0;
  std::vector<std::pair<int64_t, int64_t>> reached;
  double speed = 0.0;  // of the last block
};

int64_t Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}
std::atomic<Heard*> g_heard{nullptr};

struct CapturePreview final : IQzTransportPreviewSink {
  void PreviewBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t position, double speed) override {
    std::vector<float> block(size_t(frames) * channels, 0.0f);
    MediaPreview_RenderHook(nullptr, block.data(), frames, channels, position, speed);
    Heard* heard = g_heard.load();  // read once: the test takes it back while blocks may still come
    if (!heard) return;
    std::lock_guard<std::mutex> guard(heard->lock);
    heard->reached.emplace_back(Counter(), position + frames);
    heard->speed = speed;
    for (uint32_t f = 0; f < frames; ++f) {
      buffer[size_t(f) * channels] += block[size_t(f) * channels];
      const double v = block[size_t(f) * channels];
      if (v == 0.0 && heard->first < 0) continue;
      if (heard->first < 0) heard->first = position + f;
      heard->last = position + f;
      heard->sumSquares += v * v;
      ++heard->frames;
    }
  }
} g_capture;

class TrimmerPlaybackTest : public previewtest::PreviewProjectFixtureT<TransportFixture> {
 protected:
  void SetUp() override {
    PreviewProjectFixtureT::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    savedTrimmer_ = g_trimmerSettings;
    savedTrimmerPrefs_ = g_appPrefs.trimmer;
    g_appPrefs.trimmer.showVideoMonitor = 1;
    g_trimmerSettings.videoPreviewOn = 1;
    AudioEngineSettings settings = AudioEngineSettings_Default();
    settings.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&mixer_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(mixer_, FALSE));
    g_heard = &heard_;
    Transport_InstallPreviewSink(&g_capture);
    App_CurrentProject = project_->get();
    ModelServices_SetTrimmer(Trimmer_ModelService());
    BuildTwoTracks();
    OpenWindow();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TavroTrimmerPlayHost";
    RegisterClassW(&wc);
    host_ = CreateWindowExW(0, wc.lpszClassName, L"Trimmer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 830, 0, 640, 560,
                            nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host_, nullptr);
    pane_ = Trimmer_CreatePane(host_);
    ASSERT_NE(pane_, nullptr);
    RECT r{};
    GetClientRect(host_, &r);
    MoveWindow(pane_->window, 0, 0, r.right, r.bottom, TRUE);
    const std::wstring path = frametest::Fixture(L"dvAV.dv");
    const wchar_t* paths[] = {path.c_str()};
    ASSERT_EQ(Trimmer_OpenMedia(paths, 1, TRUE, FALSE), S_OK);
    Pump();
    ASSERT_EQ(pane_->area.rowCount, 2);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (IQzAXVideoPreview* out = VideoPreview_GetOutputObject(1)) VideoPreview_SetFrameLog(out, nullptr, nullptr);
      TransportClient_StopPreview(0);
      WaitUntil([] { return !TransportState_IsPreviewPlaying(); });
      Trimmer_DestroyPane();
      if (host_) DestroyWindow(host_);
      UnregisterClassW(L"TavroTrimmerPlayHost", GetModuleHandleW(nullptr));
      ModelServices_SetTrimmer(nullptr);
      App_CurrentProject = nullptr;
      g_trimmerSettings = savedTrimmer_;
      g_appPrefs.trimmer = savedTrimmerPrefs_;
    }
    Transport_InstallPreviewSink(nullptr);
    g_heard = nullptr;
    PreviewProjectFixtureT::TearDown();
    if (!IsSkipped()) {
      AudioEngine_Shutdown();
      HostMixer_Shutdown();
      if (mixer_) mixer_->Release();
      mixer_ = nullptr;
    }
  }
  // A followed frame and where the media preview stood once it was shown (-1 once it had ended).
  // A followed frame, where the media preview stood once it was shown (-1
  // once it had ended) and the performance counter then.
  struct Followed {
    PreviewFrameLogEntry entry;
    int64_t previewAfter;
    int64_t counter;
  };
  static void Log(void* user, const PreviewFrameLogEntry& entry) {
    auto* self = static_cast<TrimmerPlaybackTest*>(user);
    const int64_t previewAfter = Transport_GetPreviewPos();
    const int64_t counter = Counter();
    std::lock_guard<std::mutex> lock(self->logMutex_);
    self->log_.push_back(Followed{entry, previewAfter, counter});
  }
  std::vector<Followed> Entries() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }
  void Hold() {
    const char* hold = std::getenv("TAVRO_TRIMMER_HOLD_MS");
    if (!hold) return;
    const DWORD until = GetTickCount() + static_cast<DWORD>(std::atoi(hold));
    while (GetTickCount() < until) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      Pump();
    }
  }

  TrimmerPane* pane_ = nullptr;
  HWND host_ = nullptr;
  std::mutex logMutex_;
  std::vector<Followed> log_;
  TrimmerSettings savedTrimmer_;
  AppTrimmerPrefs savedTrimmerPrefs_;
  QzMixerEngine* mixer_ = nullptr;
  Heard heard_;
};

// The Preferences pages the trimmer's buttons open.
struct TrimmerPreferencesAsked final : IPreviewProgram {
  HRESULT ShowProjectProperties(HWND, int32_t) override { return S_FALSE; }
  HRESULT ShowPreferences(HWND, int32_t pageKey) override {
    pages.push_back(pageKey);
    return S_OK;
  }
  void AddSnapshotToMedia(const wchar_t*) override {}
  void OpenVideoPreview() override { ++previewOpened; }
  std::vector<int32_t> pages;
  int previewOpened = 0;
};
// The pages asked for while it lives, in place of the program's own.
struct TrimmerPreferencesShown {
  TrimmerPreferencesShown() : previous(PreviewProgram_Install(&asked)) {}
  ~TrimmerPreferencesShown() { PreviewProgram_Install(previous); }
  TrimmerPreferencesAsked asked;
  IPreviewProgram* previous;
};

// The toolbar's External button clicked with the mouse: no device shows the
// trimmer's video, so the click opens the Preferences at the Preview device
// page and the button does not stay pressed as if a device did.
TEST_F(TrimmerPlaybackTest, TheExternalButtonAsksForADeviceAndStaysOffWithoutOne) {
  const TrimmerPreferencesShown shown;
  const TrimmerPreferencesAsked& asked = shown.asked;
  HWND toolbar = pane_->toolbar;
  ASSERT_NE(toolbar, nullptr);
  ASSERT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, 0))
      << "enabled while the trimmer's video monitor shows";
  RECT r{};
  ASSERT_TRUE(SendMessageW(toolbar, TB_GETRECT, CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, reinterpret_cast<LPARAM>(&r)));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageW(toolbar, WM_MOUSEMOVE, 0, at);
  PostMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(toolbar, WM_LBUTTONUP, 0, at);
  Pump();
  ASSERT_EQ(asked.pages.size(), 1u) << "the click opened the Preferences";
  EXPECT_EQ(asked.pages[0], kPrefsPagePreviewDevice) << "at the Preview device page";
  EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONCHECKED, CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, 0));
  EXPECT_EQ(VideoPreview_IsTrimmerOnExternal(), 0);
  EXPECT_EQ(g_trimmerSettings.externalMonitor, 0);
}

// The strip's menu offers the same switch while the trimmer's monitor shows
// its video: right-clicked and picked with the keys it asks for a device at
// the Preview device page and stays unchecked; with the monitor hidden it is grey.
TEST_F(TrimmerPlaybackTest, TheMenusExternalMonitorItemAsksForADeviceAndIsGreyWithoutTheMonitor) {
  const TrimmerPreferencesShown shown;
  const int row = Trimmer_RowOfType(pane_, 2);
  UINT state = 0;
  const int steps = TrimmerMenu_StepsTo(pane_, row, CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, &state);
  ASSERT_GT(steps, 0) << "the menu offers the external monitor";
  EXPECT_FALSE(state & MFS_GRAYED) << "while the monitor shows the trimmer's video";
  EXPECT_FALSE(state & MFS_CHECKED);
  RECT r{};
  ASSERT_TRUE(TrimmerStrip_RowRect(pane_, row, &r));
  TrimmerMenu_PostPick(pane_->strip, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, steps);
  Pump();
  ASSERT_EQ(shown.asked.pages.size(), 1u) << "the item opened the Preferences";
  EXPECT_EQ(shown.asked.pages[0], kPrefsPagePreviewDevice) << "at the Preview device page";
  EXPECT_EQ(VideoPreview_IsTrimmerOnExternal(), 0);
  ASSERT_GT(TrimmerMenu_StepsTo(pane_, row, CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, &state), 0);
  EXPECT_FALSE(state & MFS_CHECKED) << "no device shows the trimmer's video";
  g_appPrefs.trimmer.showVideoMonitor = 0;
  ASSERT_GT(TrimmerMenu_StepsTo(pane_, row, CMD_VIDEO_PREVIEW_TRIMMER_EXTERNAL, &state), 0);
  EXPECT_TRUE(state & MFS_GRAYED) << "with the monitor hidden";
}

// Over the trimmer's monitor the pointer is the cross while the split screen
// ("Enable Video Bypass Selection") is on, as over the preview's picture, else the arrow.
TEST_F(TrimmerPlaybackTest, TheMonitorShowsTheCrossWhileTheSplitScreenIsOn) {
  ASSERT_NE(pane_->output, nullptr);
  const int32_t kept = g_appPrefs.video.bypassSelectionOn;
  struct Case {
    int32_t split;
    LPCWSTR cursor;
  };
  for (const Case& c : {Case{1, IDC_CROSS}, Case{0, IDC_ARROW}}) {
    g_appPrefs.video.bypassSelectionOn = c.split;
    SetCursor(nullptr);
    SendMessageW(pane_->output, WM_SETCURSOR, reinterpret_cast<WPARAM>(pane_->output),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << "split screen " << c.split;
  }
  g_appPrefs.video.bypassSelectionOn = kept;
}

// The splitter dragged with the mouse and loop playback switched on (the
// transport's loop command as the trimmer's keys send it) are kept in the
// preference block when the pane goes, and the next pane opens with them.
TEST_F(TrimmerPlaybackTest, TheNextPaneOpensWithTheSplitterAndLoopTheLastOneLeft) {
  RECT client{};
  GetClientRect(pane_->window, &client);
  ASSERT_GT(pane_->splitterBottom, pane_->headerHeight) << "the video monitor shows the splitter";
  const int before = client.bottom - pane_->splitterBottom;
  // Down on the splitter bar, up by 40 pixels in two steps, let go.
  const int grab = pane_->splitterBottom - 3, x = client.right / 2;
  PostMessageW(pane_->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, grab));
  PostMessageW(pane_->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, grab - 20));
  PostMessageW(pane_->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, grab - 40));
  PostMessageW(pane_->window, WM_LBUTTONUP, 0, MAKELPARAM(x, grab - 40));
  Pump();
  const int dragged = client.bottom - pane_->splitterBottom;
  EXPECT_EQ(dragged, before + 40) << "the strip grew by the drag";
  EXPECT_EQ(pane_->ctx->state & kStateLoopOn, 0u);
  SendMessageW(pane_->window, WM_COMMAND, CMD_TRANSPORT_LOOP_PLAYBACK, 0);
  ASSERT_NE(pane_->ctx->state & kStateLoopOn, 0u) << "looping on";

  Trimmer_DestroyPane();
  pane_ = nullptr;
  EXPECT_EQ(g_appPrefs.trimmer.loopPlayback, 1);
  const int32_t offset = g_appPrefs.trimmer.splitterOffset;
  g_trimmerSettings = savedTrimmer_;  // nothing of the session's settings carries the two
  pane_ = Trimmer_CreatePane(host_);
  ASSERT_NE(pane_, nullptr);
  RECT r{};
  GetClientRect(host_, &r);
  MoveWindow(pane_->window, 0, 0, r.right, r.bottom, TRUE);
  // The same media as before: the strip's panes fit the same way.
  const std::wstring path = frametest::Fixture(L"dvAV.dv");
  const wchar_t* paths[] = {path.c_str()};
  ASSERT_EQ(Trimmer_OpenMedia(paths, 1, TRUE, FALSE), S_OK);
  Pump();
  EXPECT_EQ(pane_->splitterOffset, offset);
  GetClientRect(pane_->window, &client);
  EXPECT_EQ(client.bottom - pane_->splitterBottom, dragged) << "the strip as high as it was left";
  EXPECT_NE(pane_->ctx->state & kStateLoopOn, 0u) << "looping still on";
}

// The default key bindings loaded from an empty key map folder of the
// test's own for as long as the object lives.
struct DefaultKeys {
  explicit DefaultKeys(const wchar_t* tag) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder = std::wstring(temp) + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    KeyMapSettings keys;
    keys.folder = folder.c_str();
    keys.noWindow = true;
    loaded = KeyMap_LoadAll(keys) == S_OK;
  }
  ~DefaultKeys() {
    KeyMap_FreeAllLists();
    RemoveDirectoryW(folder.c_str());
  }
  DefaultKeys(const DefaultKeys&) = delete;
  DefaultKeys& operator=(const DefaultKeys&) = delete;
  std::wstring folder;
  bool loaded = false;
};

// The modifier keys a test holds, as the key map reads them.
class HeldModifiers final : public IKeyModifierSource {
 public:
  UINT Modifiers() override { return held; }
  UINT held = 0;
};

// J, K, L and Shift+media play of the Trimmer bindings, as real key presses to the strip,
// shuttle the media preview as the timeline's keys shuttle the transport: L
// plays forwards and climbs the rates of the "JKL / shuttle speed" row at each
// press, J turns it round at the normal rate and climbs backwards, and K
// stops it with the cursor on the frame it played back to.
TEST_F(TrimmerPlaybackTest, JklShuttleTheMediaPreviewAndKLeavesTheCursorWhereItPlayed) {
  const DefaultKeys defaultKeys(L"tavro-trimmerjkl");
  ASSERT_TRUE(defaultKeys.loaded);
  const int savedRow = g_appPrefs.editing.shuttleSpeedRow;
  const float savedMost = g_appPrefs.maxScrubSpeed;
  g_appPrefs.editing.shuttleSpeedRow = 1;  // 1, 1.5, 2 and 4 at most
  g_appPrefs.maxScrubSpeed = 20.0f;
  auto press = [&](UINT key) {
    PostMessageW(pane_->strip, WM_KEYDOWN, key, 1);
    PostMessageW(pane_->strip, WM_KEYUP, key, LPARAM(0xC0000001u));
    Pump();
  };
  auto engineSpeed = [&] {
    std::lock_guard<std::mutex> guard(heard_.lock);
    return heard_.speed;
  };
  TrackView_SetCursorAndSelection(pane_->ctx, 2 * kSecondUnits, 0, 0);
  // Looping over the whole clip, so that a machine slow to answer the keys
  // does not play off the end of the 4 s clip at 4x between two presses.
  SendMessageW(pane_->window, WM_COMMAND, CMD_TRANSPORT_LOOP_PLAYBACK, 0);
  ASSERT_NE(pane_->ctx->state & kStateLoopOn, 0u) << "looping on";
  Pump();
  const struct {
    UINT key;
    double rate;
  } steps[] = {{'L', 1.0}, {'L', 1.5}, {'L', 2.0}, {'L', 4.0}, {'L', 4.0}, {'J', -1.0}, {'J', -1.5}};
  for (const auto& step : steps) {
    press(step.key);
    EXPECT_TRUE(WaitUntil([&] { return engineSpeed() == step.rate; }))
        << char(step.key) << ": the engine plays the media at " << step.rate << ", not " << engineSpeed();
    EXPECT_EQ(pane_->playing, 1);
  }
  const TransportPreviewSaved* saved = TransportPreview_GetSaved();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->ownerView, pane_->ctx) << "the trimmer's own preview";
  // Backwards: the position falls.
  const int64_t was = Transport_GetPreviewPos();
  ASSERT_TRUE(WaitUntil([&] { return Transport_GetPreviewPos() < was - kFrame; })) << "the preview plays backwards";
  press('K');
  ASSERT_TRUE(WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; })) << "K stops it";
  const int64_t cursor = pane_->ctx->cursor;
  EXPECT_LT(cursor, was) << "the cursor where the preview played back to";
  EXPECT_GT(cursor, 0);
  EXPECT_EQ(cursor % kFrame, 0) << "on a frame of the media (25 fps)";
  // Shift+media play: from the media's start, and again: stopped.
  HeldModifiers shift;
  shift.held = FHK_SHIFT;
  IKeyModifierSource* previous = KeyMap_InstallModifierSource(&shift);
  press(VK_MEDIA_PLAY_PAUSE);
  EXPECT_TRUE(WaitUntil([&] { return TransportState_IsPreviewPlaying() != FALSE; })) << "Shift+media play plays";
  EXPECT_EQ(TransportPreview_GetSaved()->rangeStart, 0) << "from the start";
  press(VK_MEDIA_PLAY_PAUSE);
  EXPECT_TRUE(WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; }))
      << "Shift+media play again stops";
  KeyMap_InstallModifierSource(previous);
  g_appPrefs.editing.shuttleSpeedRow = savedRow;
  g_appPrefs.maxScrubSpeed = savedMost;
}

// K held (the scrub pause's key, remembered at its press) makes J and L step
// the media preview's rate by quarters, over zero, as the main timeline's
// scrub keys do; the fine steps last until the preview stops, and L from a
// stop climbs the ladder again.
TEST_F(TrimmerPlaybackTest, WithKHeldJAndLStepTheRateByQuarters) {
  const DefaultKeys defaultKeys(L"tavro-trimmerhold");
  ASSERT_TRUE(defaultKeys.loaded);
  const int savedRow = g_appPrefs.editing.shuttleSpeedRow;
  const float savedMost = g_appPrefs.maxScrubSpeed;
  g_appPrefs.editing.shuttleSpeedRow = 1;
  g_appPrefs.maxScrubSpeed = 20.0f;
  auto press = [&](UINT key) {
    PostMessageW(pane_->strip, WM_KEYDOWN, key, 1);
    PostMessageW(pane_->strip, WM_KEYUP, key, LPARAM(0xC0000001u));
    Pump();
  };
  auto engineSpeed = [&] {
    std::lock_guard<std::mutex> guard(heard_.lock);
    return heard_.speed;
  };
  auto holdK = [](bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys['K'] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  };
  TrackView_SetCursorAndSelection(pane_->ctx, 2 * kSecondUnits, 0, 0);
  SendMessageW(pane_->window, WM_COMMAND, CMD_TRANSPORT_LOOP_PLAYBACK, 0);
  Pump();
  press('K');
  holdK(true);
  const struct {
    UINT key;
    bool held;
    double rate;
  } steps[] = {{'L', true, 0.25}, {'L', true, 0.5}, {'J', true, 0.25}, {'J', true, -0.25},
               {'L', false, 0.25}, {'L', false, 0.5}};
  for (const auto& step : steps) {
    holdK(step.held);
    press(step.key);
    EXPECT_TRUE(WaitUntil([&] { return engineSpeed() == step.rate; }))
        << char(step.key) << (step.held ? " with K held" : " after K let go") << ": the engine plays at "
        << engineSpeed() << ", not " << step.rate;
  }
  holdK(false);
  press('K');
  ASSERT_TRUE(WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; })) << "K stops it";
  press('L');
  EXPECT_TRUE(WaitUntil([&] { return engineSpeed() == 1.0; })) << "from a stop L plays at the normal rate";
  press('L');
  EXPECT_TRUE(WaitUntil([&] { return engineSpeed() == 1.5; })) << "and climbs";
  press('K');
  WaitUntil([&] { return pane_->playing == 0; });
  g_appPrefs.editing.shuttleSpeedRow = savedRow;
  g_appPrefs.maxScrubSpeed = savedMost;
}

// K and then L at once: the engine takes K's stop up at its next block and
// the GUI thread runs the stop's message after that, but the L pressed
// before either is not lost: it plays at the normal rate, and the next L
// climbs from there.
TEST_F(TrimmerPlaybackTest, LPressedRightAfterKPlaysAtTheNormalRate) {
  const DefaultKeys defaultKeys(L"tavro-trimmerkl");
  ASSERT_TRUE(defaultKeys.loaded);
  const int savedRow = g_appPrefs.editing.shuttleSpeedRow;
  g_appPrefs.editing.shuttleSpeedRow = 1;  // 1, 1.5, 2 and 4 at most
  auto send = [&](UINT key) {
    SendMessageW(pane_->strip, WM_KEYDOWN, key, 1);
    SendMessageW(pane_->strip, WM_KEYUP, key, LPARAM(0xC0000001u));
  };
  auto engineSpeed = [&] {
    std::lock_guard<std::mutex> guard(heard_.lock);
    return heard_.speed;
  };
  TrackView_SetCursorAndSelection(pane_->ctx, 2 * kSecondUnits, 0, 0);
  SendMessageW(pane_->window, WM_COMMAND, CMD_TRANSPORT_LOOP_PLAYBACK, 0);
  ASSERT_NE(pane_->ctx->state & kStateLoopOn, 0u) << "looping on";
  send('L');
  send('L');
  ASSERT_TRUE(WaitUntil([&] { return engineSpeed() == 1.5; })) << "L L plays at 1.5";
  const struct {
    const char* what;
    bool engineStopped;  // the engine took K's stop up before L came
  } cases[] = {{"the stop not taken up yet", false}, {"the stop taken up, its message not run yet", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    send('K');
    if (c.engineStopped) {
      // The clock's thread ends the run; the GUI thread runs no message meanwhile.
      const DWORD start = GetTickCount();
      while (TransportState_IsPreviewPlaying() && GetTickCount() - start < 10000) Sleep(5);
      ASSERT_FALSE(TransportState_IsPreviewPlaying()) << "the engine stops the preview";
    }
    send('L');
    EXPECT_EQ(pane_->playing, 1) << "L plays";
    EXPECT_TRUE(WaitUntil([&] { return engineSpeed() == 1.0; }))
        << "at the normal rate, not " << engineSpeed();
    send('L');
    EXPECT_TRUE(WaitUntil([&] { return engineSpeed() == 1.5; })) << "the next L climbs, not " << engineSpeed();
  }
  send('K');
  WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; });
  g_appPrefs.editing.shuttleSpeedRow = savedRow;
}

// L pressed just after the preview played to the clip's end, before the
// strip's follow timer has seen it end, plays again: the press is not lost
// on the preview that is gone, whether the end's stop message has reached
// the GUI thread yet or not.
TEST_F(TrimmerPlaybackTest, LPressedTheMomentThePreviewEndedPlaysAgain) {
  const DefaultKeys defaultKeys(L"tavro-trimmerend");
  ASSERT_TRUE(defaultKeys.loaded);
  const int64_t length = Trimmer_MediaLength(pane_);
  const struct {
    const char* what;
    bool stopHandled;  // the GUI thread ran the end's stop message before the press
  } cases[] = {{"the end's stop not handled yet", false}, {"the end's stop handled, the strip not told", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrimmerPlayback_Stop(pane_, false);
    ASSERT_TRUE(WaitUntil([&] { return !TransportState_IsPreviewPlaying() && !TransportState_IsPreviewEndPending(); }));
    // Three seconds before the end: long enough that the GUI thread of a
    // loaded machine (two processors shared by four test programs) sees it
    // play before it ends, the first play and the second.
    TrackView_SetCursorAndSelection(pane_->ctx, length - 75 * kFrame, 0, 0);
    Pump();
    PostMessageW(pane_->strip, WM_KEYDOWN, 'L', 1);
    PostMessageW(pane_->strip, WM_KEYUP, 'L', LPARAM(0xC0000001u));
    ASSERT_TRUE(WaitUntil([&] { return TransportState_IsPreviewPlaying() != FALSE; })) << "L plays";
    // The clock ends the preview on its own thread; the GUI thread runs no message meanwhile.
    const DWORD start = GetTickCount();
    while (TransportState_IsPreviewPlaying() && GetTickCount() - start < 10000) Sleep(5);
    ASSERT_FALSE(TransportState_IsPreviewPlaying()) << "the preview ends at the clip's end";
    if (c.stopHandled) {
      // Every message but the timers', until the stop message has been run.
      const DWORD handled = GetTickCount();
      while (TransportState_IsPreviewEndPending() && GetTickCount() - handled < 10000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
               PeekMessageW(&m, nullptr, WM_TIMER + 1, 0xFFFF, PM_REMOVE))
          DispatchMessageW(&m);
      }
      ASSERT_FALSE(TransportState_IsPreviewEndPending());
    } else {
      ASSERT_TRUE(TransportState_IsPreviewEndPending());
    }
    ASSERT_EQ(pane_->playing, 1) << "the strip has not seen it end yet";
    SendMessageW(pane_->strip, WM_KEYDOWN, 'L', 1);
    SendMessageW(pane_->strip, WM_KEYUP, 'L', LPARAM(0xC0000001u));
    EXPECT_TRUE(WaitUntil([&] { return TransportState_IsPreviewPlaying() != FALSE; })) << "the second L plays again";
    EXPECT_EQ(pane_->playing, 1);
  }
}

// The strip follows its play line while the media plays: page by page, or,
// with "Smooth Scroll Trimmer" on, scrolling at every step once the line
// reached the page's edge, the line drifting toward the middle.
TEST_F(TrimmerPlaybackTest, TheStripFollowsPlaybackByPagesOrSmoothlyAsThePreferenceSays) {
  const struct {
    const char* what;
    int32_t smooth;
  } cases[] = {{"page by page", 0}, {"smooth scrolling", 1}};
  // The media's first play shows it whole again once (the fixture's fresh
  // opening): played once first, so the cases' view stands.
  PostMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  ASSERT_TRUE(WaitUntil([&] { return pane_->ctx->playPosition > 5 * kFrame; }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrimmerPlayback_Stop(pane_, false);
    ASSERT_TRUE(WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; }));
    g_appPrefs.trimmer.smoothScroll = c.smooth;
    // Half a second of the 4 s clip on the strip, the cursor at its start.
    TrackView_SetCursorAndSelection(pane_->ctx, 0, 0, 0);
    Pump();
    ASSERT_TRUE(WaitUntil([&] {
      TrackView_SetVisibleRange(pane_->ctx, 0, kSecondUnits / 2, 0);
      Pump();
      return pane_->ctx->visibleStart == 0 && pane_->ctx->visibleDuration <= kSecondUnits / 2;
    })) << "the strip shows " << pane_->ctx->visibleDuration << " units";
    PostMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
    ASSERT_TRUE(WaitUntil([] { return TransportState_IsPreviewPlaying() != FALSE; })) << "no media preview started";
    EXPECT_EQ((pane_->ctx->state & kStateCentredFollow) != 0, c.smooth != 0) << "the strip's follow mode";
    std::set<int64_t> starts;
    int inside = 0, seen = 0;
    ASSERT_TRUE(WaitUntil([&] {
      const TrackViewContext* ctx = pane_->ctx;
      if (!(ctx->state & kStatePlaying)) return false;
      starts.insert(ctx->visibleStart);
      ++seen;
      // The play line stays drawn on the strip.
      const TrackViewPane& area = *ctx->panes[kPaneEventArea];
      if (ctx->playLineX >= area.rect.left && ctx->playLineX < area.rect.right) ++inside;
      return ctx->playPosition >= 3 * kSecondUnits;
    })) << "the strip did not reach 3 s of the media";
    EXPECT_GT(*starts.rbegin(), 2 * kSecondUnits)
        << "the view followed the play line; duration " << pane_->ctx->visibleDuration << ", width "
        << pane_->ctx->width << " of " << pane_->ctx->panes[kPaneEventArea]->width << ", state 0x" << std::hex
        << pane_->ctx->state << std::dec << ", line " << pane_->ctx->playLineX;
    // A loaded machine draws a step late now and then: the line may stand
    // past the edge until the next scroll.
    EXPECT_GE(inside, seen - seen / 10) << "the play line stayed on the strip";
    if (c.smooth) {
      EXPECT_GT(starts.size(), size_t(12)) << "scrolled at nearly every step";
    } else {
      EXPECT_LE(starts.size(), size_t(8)) << "a page at a time (about six pages in 3 s)";
    }
  }
}

// Play while the strip plays: with "Use toggle play toolbar button in
// Trimmer" it stops the play (the cursor where the play reached when Space
// plays and pauses, else where it began); without it Play starts again from
// the cursor.
TEST_F(TrimmerPlaybackTest, PlayWhileTheStripPlaysStopsItWhenPlayIsAToggle) {
  const struct {
    const char* what;
    int32_t toggle, spacePauses;
    bool stops, cursorWherePlayReached;
  } cases[] = {{"Play starts again", 0, 0, false, false},
               {"Play stops, back to the start", 1, 0, true, false},
               {"Play stops where it reached", 1, 1, true, true}};
  const int32_t savedToggle = g_appPrefs.trimmer.togglePlay;
  const int32_t savedPauses = g_appPrefs.general.spacebarPlayPause;
  constexpr int64_t kStart = kSecondUnits / 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrimmerPlayback_Stop(pane_, false);
    ASSERT_TRUE(WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; }));
    g_appPrefs.trimmer.togglePlay = c.toggle;
    g_appPrefs.general.spacebarPlayPause = c.spacePauses;
    TrackView_SetCursorAndSelection(pane_->ctx, kStart, 0, 0);
    Pump();
    PostMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return pane_->playing == 1 && pane_->ctx->playPosition > kStart + kSecondUnits / 2; }))
        << "the first Play plays";
    PostMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
    if (c.stops) {
      ASSERT_TRUE(WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; }))
          << "the second Play did not stop the play";
      if (c.cursorWherePlayReached)  // the frame the play had reached
        EXPECT_GE(pane_->ctx->cursor, TrackView_QuantizeToFrame(pane_->ctx, kStart + kSecondUnits / 2));
      else
        EXPECT_EQ(pane_->ctx->cursor, kStart);
    } else {
      EXPECT_TRUE(WaitUntil([&] { return pane_->playing == 1 && pane_->ctx->playPosition < kStart + kSecondUnits / 2; }))
          << "the second Play did not play again from the cursor: playing " << pane_->playing << " at "
          << pane_->ctx->playPosition << ", preview " << TransportState_IsPreviewPlaying() << ", cursor "
          << pane_->ctx->cursor;
      EXPECT_TRUE(WaitUntil([] { return TransportState_IsPreviewPlaying() != FALSE; })) << "the preview plays again";
    }
  }
  TrimmerPlayback_Stop(pane_, false);
  WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; });
  g_appPrefs.trimmer.togglePlay = savedToggle;
  g_appPrefs.general.spacebarPlayPause = savedPauses;
}

// Play and, as a toggle, Play again at once, before the engine's first block
// has reported the preview playing (as a loaded machine makes it): the
// preview ends rather than playing on out of the strip's hands, and the next
// Play plays.
TEST_F(TrimmerPlaybackTest, APlayStoppedBeforeTheEngineReportsItPlayingEnds) {
  const int32_t savedToggle = g_appPrefs.trimmer.togglePlay;
  g_appPrefs.trimmer.togglePlay = 1;
  TrimmerPlayback_Stop(pane_, false);
  ASSERT_TRUE(WaitUntil([&] { return !TransportState_HasPreview() && pane_->playing == 0; }));
  // Looping, so that a preview left playing never ends of itself.
  const bool looped = (pane_->ctx->state & kStateLoopOn) != 0;
  if (!looped) SendMessageW(pane_->window, WM_COMMAND, CMD_TRANSPORT_LOOP_PLAYBACK, 0);
  ASSERT_NE(pane_->ctx->state & kStateLoopOn, 0u) << "looping on";
  TrackView_SetCursorAndSelection(pane_->ctx, 0, 0, 0);
  Pump();
  SendMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  ASSERT_EQ(pane_->playing, 1) << "Play plays";
  const bool reported = TransportState_IsPreviewPlaying() != FALSE;  // mostly not yet: the engine's block comes later
  SendMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  EXPECT_EQ(pane_->playing, 0) << "Play again stops";
  EXPECT_TRUE(WaitUntil([] { return !TransportState_HasPreview(); }))
      << "the preview plays on after its stop (reported playing before the stop: " << reported << ")";
  SendMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  EXPECT_TRUE(WaitUntil([&] { return pane_->playing == 1 && TransportState_IsPreviewPlaying() != FALSE; }))
      << "the next Play plays";
  TrimmerPlayback_Stop(pane_, false);
  WaitUntil([&] { return !TransportState_HasPreview() && pane_->playing == 0; });
  if (!looped) SendMessageW(pane_->window, WM_COMMAND, CMD_TRANSPORT_LOOP_PLAYBACK, 0);
  g_appPrefs.trimmer.togglePlay = savedToggle;
}

// Play Looped switches looping on (kept for the next pane) and plays; given
// again while it plays, looping stays on and the play goes on.
TEST_F(TrimmerPlaybackTest, PlayLoopedSwitchesLoopingOnAndPlays) {
  const int32_t savedLoop = g_appPrefs.trimmer.loopPlayback;
  TrimmerPlayback_Stop(pane_, false);
  ASSERT_TRUE(WaitUntil([&] { return !TransportState_HasPreview() && pane_->playing == 0; }));
  if (pane_->ctx->state & kStateLoopOn) SendMessageW(pane_->window, WM_COMMAND, CMD_TRANSPORT_LOOP_PLAYBACK, 0);
  ASSERT_EQ(pane_->ctx->state & kStateLoopOn, 0u);
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE(press == 1 ? "stopped" : "while it plays");
    SendMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY_LOOPED, 0), 0);
    EXPECT_NE(pane_->ctx->state & kStateLoopOn, 0u) << "looping on";
    EXPECT_EQ(g_appPrefs.trimmer.loopPlayback, 1);
    EXPECT_EQ(pane_->playing, 1);
    EXPECT_TRUE(WaitUntil([] { return TransportState_IsPreviewPlaying() != FALSE; })) << "it plays";
  }
  TrimmerPlayback_Stop(pane_, false);
  WaitUntil([&] { return !TransportState_HasPreview() && pane_->playing == 0; });
  SendMessageW(pane_->window, WM_COMMAND, CMD_TRANSPORT_LOOP_PLAYBACK, 0);
  g_appPrefs.trimmer.loopPlayback = savedLoop;
}

TEST_F(TrimmerPlaybackTest, PlayRunsTheMediaPreviewAndOutputOneFollowsItInStep) {
  // The selection 1 s to 3 s, the cursor at its start.
  TrackView_SetCursorAndSelection(pane_->ctx, kSecondUnits, 2 * kSecondUnits, 0);
  Pump();
  Hold();
  IQzAXVideoPreview* out = VideoPreview_GetOutputObject(1);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(VideoPreview_SetFrameLog(out, &TrimmerPlaybackTest::Log, this), S_OK);
  PostMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  ASSERT_TRUE(WaitUntil([] { return TransportState_IsPreviewPlaying() != FALSE; })) << "no media preview started";
  const TransportPreviewSaved* saved = TransportPreview_GetSaved();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->ownerView, pane_->ctx);
  EXPECT_EQ(saved->request.media, pane_->area.media);
  EXPECT_EQ(saved->rangeStart, kSecondUnits);
  EXPECT_EQ(saved->rangeLength, 2 * kSecondUnits);
  EXPECT_EQ(saved->audioIndex, 0);
  EXPECT_EQ(saved->videoIndex, 0);
  // The strip follows the preview's position while it plays.
  int64_t stripSeen = -1;
  ASSERT_TRUE(WaitUntil([&] {
    if (pane_->ctx->playPosition > kSecondUnits) stripSeen = pane_->ctx->playPosition;
    return Entries().size() > 20 && stripSeen > 0;
  })) << "output 1 does not follow the media preview";
  // The preview ends on its own at the selection's end; the strip stops with it.
  ASSERT_TRUE(WaitUntil([&] { return !TransportState_IsPreviewPlaying() && pane_->playing == 0; }))
      << "the preview did not end at the selection's end";
  PumpPending();
  VideoPreview_SetFrameLog(out, nullptr, nullptr);
  const std::vector<Followed> entries = Entries();
  std::set<int64_t> shown;
  int64_t previous = -1;
  for (const Followed& f : entries) {
    const PreviewFrameLogEntry& e = f.entry;
    if (e.shownFrame < 0) continue;
    const int64_t shownTime = PreviewTime_FromFrame(e.shownFrame, kRate);
    EXPECT_LE(std::llabs(shownTime - e.askedTime), kFrame)
        << "frame " << e.shownFrame << " shown for the media position " << e.askedTime;
    EXPECT_GE(e.askedTime, kSecondUnits - kFrame) << "a frame before the range";
    EXPECT_LE(e.askedTime, 3 * kSecondUnits + kFrame) << "a frame past the range";
    // Following, never ahead: the preview had reached the frame by the time it was shown.
    if (f.previewAfter >= 0) EXPECT_LE(shownTime, f.previewAfter + kFrame) << "frame " << e.shownFrame << " ahead";
    EXPECT_GE(e.shownFrame, previous) << "frames went back";
    previous = e.shownFrame;
    shown.insert(e.shownFrame);
  }
  std::printf("trimmer playback: %zu frames of 50 shown on output 1, last %lld\n", shown.size(),
              static_cast<long long>(previous));
  EXPECT_GE(shown.size(), size_t(50 / 4)) << "most frames are shown";
  // Output 1 followed to the end of the range: once it showed its last frame
  // the preview reached the end (a few frames before it) before output 1
  // could look again, that is within the longest turn output 1 took between
  // two frames of the play. A loaded machine's audio engine makes the blocks
  // it is late with one after the other, and the preview can pass its last
  // frames at once.
  std::lock_guard<std::mutex> guard(heard_.lock);
  const double clockRate = QzClockRate_Get();
  {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const int64_t period = frequency.QuadPart / int64_t(kRate);
    int64_t lastAt = -1, longestTurn = 0;
    for (const Followed& f : entries) {
      if (f.entry.shownFrame < 0) continue;
      if (lastAt >= 0) longestTurn = std::max(longestTurn, f.counter - lastAt);
      lastAt = f.counter;
    }
    ASSERT_GE(lastAt, 0) << "output 1 showed no frame";
    const int64_t lookedAgain = lastAt + longestTurn + period;
    int64_t reachedThen = -1;
    for (const auto& r : heard_.reached)
      if (r.first <= lookedAgain) reachedThen = std::max(reachedThen, r.second);
    const int64_t reachedFrame = int64_t(double(reachedThen) * kRate / clockRate);
    std::printf("trimmer playback: output 1's longest turn %.0f ms; the preview at frame %lld one turn after its last\n",
                double(longestTurn) * 1000.0 / double(frequency.QuadPart), static_cast<long long>(reachedFrame));
    EXPECT_GE(reachedFrame, 75 - 3) << "output 1 stopped following before the end of the range (its last frame "
                                    << previous << ")";
  }
  // The audio engine played the range's tone; its positions count at the clock's rate, the project's.
  ASSERT_GT(heard_.frames, clockRate);
  EXPECT_NEAR(static_cast<double>(heard_.first), clockRate, clockRate / 25.0);
  EXPECT_NEAR(static_cast<double>(heard_.last), 3.0 * clockRate, clockRate / 10.0);
  const double rms = std::sqrt(heard_.sumSquares / static_cast<double>(heard_.frames));
  const double peer = PeerRms();
  ASSERT_GT(peer, 0.0) << "dvAV.probe has no RMS line";
  EXPECT_NEAR(rms, peer, peer * 0.02);
  std::printf("trimmer playback: audio heard from sample %lld to %lld, RMS %.4f (ffmpeg %.4f)\n",
              static_cast<long long>(heard_.first), static_cast<long long>(heard_.last), rms, peer);
}

// The Trimmer's Play with the Video Preview closed opens no window (only a
// Video Preview the user has open shows the trimmer's video): the program is
// not asked to open it, the clip waits on the trimmer output while it plays,
// and a Video Preview opened meanwhile takes it on its output 1.
TEST_F(TrimmerPlaybackTest, PlayWithTheVideoPreviewClosedOpensNoWindow) {
  const TrimmerPreferencesShown shown;
  const TrimmerPreferencesAsked& asked = shown.asked;
  CloseWindow();
  PostMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(CMD_TRANSPORT_PLAY, 0), 0);
  ASSERT_TRUE(WaitUntil([] { return TransportState_IsPreviewPlaying() != FALSE; })) << "no media preview started";
  EXPECT_EQ(asked.previewOpened, 0) << "the Trimmer's play asked for the Video Preview";
  EXPECT_EQ(window_, nullptr);
  EXPECT_EQ(TrimmerOutput_CountSources(), 1) << "the clip waits on the trimmer output";
  OpenWindow();
  ASSERT_NE(window_, nullptr);
  EXPECT_GE(window_->mediaDepth, 1) << "the opened window took the playing clip";
  EXPECT_EQ(VideoPreview_GetActiveOutput(), 1);
  EXPECT_EQ(TrimmerOutput_CountSources(), 0);
}

// ffmpeg's picture of a frame of the fixture (720x576, bgr24, top row first).
std::vector<uint8_t> PeerFrame(int n) {
  const std::wstring w = frametest::Fixture(L"dvAV.frame" + std::to_wstring(n) + L".bgr");
  std::vector<uint8_t> bytes;
  FILE* f = _wfopen(w.c_str(), L"rb");
  if (!f) return bytes;
  bytes.resize(720 * 576 * 3);
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  std::fclose(f);
  return bytes;
}

// The mean difference of a 32-bit DIB from a 720x576 bgr24 picture, per
// channel value. The clipboard holds computer RGB, as ffmpeg's decode does
// (the engine's studio RGB made computer RGB for other programs). A DIB of
// half the height holds one field: it is compared with the rows of the
// field it is nearer to.
double MeanDifference(const BITMAPINFOHEADER* h, const std::vector<uint8_t>& bgr) {
  const LONG w = h->biWidth, rows = std::abs(h->biHeight);
  const int step = rows * 2 == 576 ? 2 : 1;
  const uint8_t* px = reinterpret_cast<const uint8_t*>(h + 1);
  double best = 1e9;
  for (int field = 0; field < step; ++field) {
    double sum = 0;
    for (LONG y = 0; y < rows; ++y) {
      const LONG from = h->biHeight > 0 ? rows - 1 - y : y;  // bottom-up DIBs start with the last row
      const LONG peerRow = y * step + field;
      for (LONG x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          sum += std::abs(px[(from * w + x) * 4 + c] - bgr[(peerRow * w + x) * 3 + c]);
    }
    best = std::min(best, sum / (double(w) * rows * 3));
  }
  return best;
}

std::wstring g_addedSnapshot;

// The trimmer's snapshots of the frame at its cursor, through its commands:
// the clipboard copy is ffmpeg's picture of that frame (and not of another),
// a file under the next free name goes into the project media, the save
// dialog's answer is where the file goes, and a cancelled dialog takes none.
TEST_F(TrimmerPlaybackTest, SnapshotsTakeTheFrameAtTheTrimmerCursor) {
  const std::vector<uint8_t> peer40 = PeerFrame(40), peer10 = PeerFrame(10);
  ASSERT_FALSE(peer40.empty()) << "dvAV.frame40.bgr is missing";
  ASSERT_FALSE(peer10.empty());
  const SnapshotPrefs savedPrefs = g_snapshotPrefs;
  g_snapshotPrefs.correctAspect = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-trimmer-snapshots-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  VideoPreview_SetSnapshotFolder(folder.c_str());
  static previewtest::SnapshotMediaProgram media([](const wchar_t* path) { g_addedSnapshot = path; });
  IPreviewProgram* previousProgram = PreviewProgram_Install(&media);
  static previewtest::SnapshotDialogAnswer saveDialog;  // outlives an early return
  g_addedSnapshot.clear();
  TrackView_SetCursorAndSelection(pane_->ctx, 40 * kFrame, 0, 0);
  PumpPending();
  auto command = [&](UINT id, bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageW(pane_->window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  };
  auto taken = [&] {
    return WaitUntil([] { return !g_snapshotRequest.copyToClipboard && !g_snapshotRequest.saveToFile; });
  };

  command(kPreviewCmdSnapshotClipboard, false);
  ASSERT_TRUE(taken()) << "the clipboard snapshot was not taken";
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_DIB);
  ASSERT_NE(data, nullptr);
  const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
  ASSERT_NE(h, nullptr);
  // The whole frame, or one field of it as output 1 shows it.
  EXPECT_EQ(h->biWidth, 720);
  EXPECT_TRUE(std::abs(h->biHeight) == 576 || std::abs(h->biHeight) == 288) << h->biHeight;
  ASSERT_EQ(h->biBitCount, 32);
  const LONG snapshotRows = std::abs(h->biHeight);
  if (h->biWidth == 720 && (snapshotRows == 576 || snapshotRows == 288)) {
    const double same = MeanDifference(h, peer40), other = MeanDifference(h, peer10);
    std::printf("trimmer snapshot: mean difference %.2f from ffmpeg's frame 40, %.2f from its frame 10\n", same, other);
    EXPECT_LT(same, 5.0) << "the snapshot is not the frame at the cursor";
    EXPECT_GT(other, same * 2) << "frames 10 and 40 cannot be told apart";
  }
  GlobalUnlock(data);
  CloseClipboard();

  // Shift: the next free name in the snapshot folder, into the project media.
  g_snapshotPrefs.savePng = 1;
  wchar_t proposed[MAX_PATH];
  VideoPreview_NextSnapshotName((folder + L"\\").c_str(), proposed, MAX_PATH);
  command(kPreviewCmdSnapshotFile, true);
  ASSERT_TRUE(taken()) << "the file snapshot was not taken";
  ASSERT_TRUE(WaitUntil([] { return !g_addedSnapshot.empty(); })) << "the file did not join the project media";
  EXPECT_EQ(g_addedSnapshot, proposed);
  FILE* f = _wfopen(proposed, L"rb");
  ASSERT_NE(f, nullptr);
  uint8_t head[24] = {};
  EXPECT_EQ(std::fread(head, 1, sizeof(head), f), sizeof(head));
  std::fclose(f);
  EXPECT_EQ(std::memcmp(head, "\x89PNG", 4), 0);
  EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 720) << "PNG width";
  EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], snapshotRows) << "PNG height";

  // The dialog's answer: a JPEG where it says; cancelled, nothing is asked of the preview.
  static std::wstring chosen;
  chosen = folder + L"\\chosen.jpg";
  saveDialog.answer = [](wchar_t* path, int capacity, bool* png) {
    wcsncpy(path, chosen.c_str(), capacity - 1);
    *png = false;
    return true;
  };
  VideoPreview_InstallSnapshotDialog(&saveDialog);
  command(kPreviewCmdSnapshotFile, false);
  ASSERT_TRUE(taken());
  EXPECT_EQ(g_snapshotPrefs.savePng, 0);
  ASSERT_TRUE(WaitUntil([] { return g_addedSnapshot == chosen; }));
  saveDialog.answer = [](wchar_t*, int, bool*) { return false; };
  command(kPreviewCmdSnapshotFile, false);
  EXPECT_EQ(g_snapshotRequest.saveToFile, 0);

  VideoPreview_InstallSnapshotDialog(nullptr);
  PreviewProgram_Install(previousProgram);
  VideoPreview_SetSnapshotFolder(nullptr);
  g_snapshotPrefs = savedPrefs;
  DeleteFileW(proposed);
  DeleteFileW(chosen.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
