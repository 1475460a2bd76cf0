// The surround panner on a 5.1 project: dragging the puck with the mouse pans
// the track, and a rendered six-channel mixdown's channel levels are the pan
// law's gains at the points dragged to; switching a speaker off writes the
// track's channel mask in one undo step (the LFE bit kept), LFE only turns
// the pan area into a message, the timeline's service retargets the window,
// the toolbar shows the move mode's button and the LFE-only state, a removed
// track is let go, the header shows the track's colour badge or the bus's
// icon, and the drawing's conversions and balance lines follow the law.
#include "audio/mixer/tests/mixerfixture.h"

#include <commctrl.h>

#include <cmath>

#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/mixrender.h"
#include "audio/mixer/pannerdraw.h"
#include "audio/mixer/pannerkeys.h"
#include "audio/mixer/surroundpannerservice.h"
#include "kernel/ui/qzpan.h"
#include "kernel/ui/qzuifont.h"
#include "model/automation/automationenvelopes.h"
#include "model/core/envelope.h"
#include "model/edit/trackremoval.h"
#include "timeline/view/paint/gainlevels.h"
#include "timeline/view/paint/trackcolours.h"
#include "ui/skinlook.h"
#include "ui/keymap/keymap.h"
#include "ui/keymap/keytranslate.h"

namespace mixer_test {
namespace {

constexpr int64_t kFrames = 4800;
constexpr int kSix = 6;

// A full-scale square wave the same on both channels: its RMS is its amplitude.
int16_t Square(int64_t frame, int) { return (frame / 24) % 2 ? 16000 : -16000; }

double Rms(const std::vector<float>& mix, int channel) {
  double sum = 0;
  for (int64_t n = 0; n < kFrames; ++n) sum += double(mix[size_t(kSix * n + channel)]) * mix[size_t(kSix * n + channel)];
  return std::sqrt(sum / double(kFrames));
}

class SurroundPannerTest : public MixerWindowTest {
 protected:
  void SetUp() override {
    MixerWindowTest::SetUp();
    if (HasFatalFailure()) return;
    project->audioProps->masterBusMode = kMasterModeSurround;
    project->audioProps->outputChannelCount = kSix;
    QZMEDIA* media = Open(WriteFile(L"panner", ProjectMixdown_Wav(kMixRate, 2, kFrames, &Square)));
    ASSERT_NE(nullptr, media);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"panned", FALSE)));
    ASSERT_NE(nullptr, AddEvent(track, 0, Time(kFrames), media));
    track->audio.panType = PANLAW_CONSTANT_POWER;
    ASSERT_EQ(S_OK, SurroundPanner_OpenTrack(track, nullptr, nullptr, FALSE));
    pan = SurroundPanner_PanControl();
    ASSERT_NE(nullptr, pan);
    SendMessageW(pan, kPanMsgGetArea, 0, reinterpret_cast<LPARAM>(&area));
  }
  POINT PointOf(float x, float y) {
    double px = 0, py = 0;
    Pan_MapToPoint(&area, x, y, &px, &py);
    return POINT{LONG(std::lround(px)), LONG(std::lround(py))};
  }
  void DragTo(float x, float y) {
    QzPanPosition now{};
    SendMessageW(pan, kPanMsgGetPosition, 0, reinterpret_cast<LPARAM>(&now));
    const POINT from = PointOf(now.x, now.y), to = PointOf(x, y);
    Mouse(pan, WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    Mouse(pan, WM_MOUSEMOVE, (from.x + to.x) / 2, (from.y + to.y) / 2, MK_LBUTTON);
    Mouse(pan, WM_MOUSEMOVE, to.x, to.y, MK_LBUTTON);
    Mouse(pan, WM_LBUTTONUP, to.x, to.y, 0);
    Pump();
  }
  QZTRACK* track = nullptr;
  HWND pan = nullptr;
  RECT area{};
};

TEST_F(SurroundPannerTest, DraggingThePuckPansTheTrackToTheLawsSixGains) {
  const struct {
    float x, y;
  } points[] = {{0.0f, 0.0f}, {-1.0f, 1.0f}, {0.6f, -0.4f}, {-0.3f, -1.0f}, {1.0f, 0.5f}};
  const double source = 16000.0 / 32768.0;
  for (const auto& p : points) {
    DragTo(p.x, p.y);
    SurroundPannerState state{};
    ASSERT_TRUE(SurroundPanner_GetState(&state));
    // Where the pointer went, within a pixel of the area.
    const float pixel = 2.0f / float(area.right - area.left);
    EXPECT_NEAR(p.x, state.x, 1.5f * pixel) << p.x << "," << p.y;
    EXPECT_NEAR(p.y, state.y, 1.5f * pixel) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ(state.x, track->audio.params[0]) << "the track's trim pan";
    EXPECT_FLOAT_EQ(state.y, track->audio.params[1]);
    const std::vector<float> mix = Mixdown(kFrames, 1, kSix);
    double six[kSix];
    MixRender_PanSix({1.0f, 1.0f, state.x, state.y, track->audio.params[2], 0.0f, 0x37}, PANLAW_CONSTANT_POWER,
                     source, source, six);
    for (int c = 0; c < kSix; ++c) EXPECT_NEAR(std::fabs(six[c]), Rms(mix, c), 1e-4) << p.x << "," << p.y << " ch " << c;
    // The panner's own five speaker gains are those channels (each speaker fed by both source channels).
    double gains[kSpeakerGainCount];
    SurroundPanner_ComputeSpeakerGains(state.x, state.y, track->audio.params[2], PANLAW_CONSTANT_POWER, 0x37, gains);
    EXPECT_NEAR(2 * gains[kSpeakerGainFrontLeft] * source, Rms(mix, 0), 1e-4);
    EXPECT_NEAR(2 * gains[kSpeakerGainBackRight] * source, Rms(mix, 5), 1e-4);
    EXPECT_NEAR(2 * gains[kSpeakerGainCentre] * source, Rms(mix, 2), 1e-4);
  }
}

TEST_F(SurroundPannerTest, ASpeakerClickedOffWritesTheMaskInOneStepAndLfeOnlyHidesTheArea) {
  const int steps = UndoSteps();
  const uint32_t maskBefore = track->audio.panMode & 0x3F;
  const POINT centre = Pan_SpeakerPoint(&area, kPanSpeakerFrontCentre, FALSE);
  Mouse(pan, WM_LBUTTONDOWN, centre.x, centre.y, MK_LBUTTON);
  Mouse(pan, WM_LBUTTONUP, centre.x, centre.y, 0);
  Pump();
  EXPECT_EQ(0x33, track->audio.panMode & 0x3F) << "the centre off";
  EXPECT_EQ(steps + 1, UndoSteps());
  const std::vector<float> mix = Mixdown(kFrames, 1, kSix);
  EXPECT_EQ(0.0, Rms(mix, 2)) << "the centre channel is silent";
  UndoOnce();
  EXPECT_EQ(maskBefore, track->audio.panMode & 0x3F) << "back to the mask before";
  // LFE only from the toolbar: the mask becomes 8 and the pan area goes.
  SendMessageW(SurroundPanner_Window(), WM_COMMAND, CMD_PANNER_LFE_OFF, 0);
  Pump();
  EXPECT_EQ(0x8, track->audio.panMode);
  SurroundPannerTarget target{};
  ASSERT_TRUE(SurroundPanner_GetTarget(&target));
  EXPECT_EQ(1, target.lfeOnly);
  EXPECT_FALSE(IsWindowVisible(pan));
  SendMessageW(SurroundPanner_Window(), WM_COMMAND, CMD_PANNER_LFE_ON, 0);
  Pump();
  EXPECT_EQ(0x37, track->audio.panMode) << "the preference's default, not the mask before";
  // Opening it on another track retargets the window and frees the move mode.
  SendMessageW(pan, kPanMsgSetMoveMode, kPanMoveX, 0);
  QZTRACK* other = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&other, project, QZTRACK_AUDIO, -1, L"other", FALSE)));
  HWND before = SurroundPanner_Window();
  ASSERT_EQ(S_OK, SurroundPanner_OpenTrack(other, nullptr, nullptr, FALSE));
  EXPECT_EQ(before, SurroundPanner_Window());
  EXPECT_EQ(kPanMoveFree, SurroundPanner_GetMoveMode());
  // The timeline's service (what the headers, bus rows and lanes call) retargets it too.
  ASSERT_EQ(S_OK, SurroundPanner_TimelineService()->OpenTrack(track, nullptr, nullptr, TRUE));
  SurroundPannerTarget opened{};
  ASSERT_TRUE(SurroundPanner_GetTarget(&opened));
  EXPECT_EQ(opened.kind, kPannerTrack);
  EXPECT_EQ(opened.object, static_cast<void*>(track));
  EXPECT_EQ(opened.automationBound, 1);
  EXPECT_EQ(before, SurroundPanner_Window());
}

// The panner's toolbar: the window's toolbar control holding its buttons.
HWND PannerToolbar() {
  HWND found = nullptr;
  EnumChildWindows(
      SurroundPanner_Window(),
      [](HWND child, LPARAM out) -> BOOL {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (lstrcmpiW(name, TOOLBARCLASSNAMEW) != 0 || SendMessageW(child, TB_COMMANDTOINDEX, CMD_PANNER_MOVE_FREE, 0) < 0)
          return TRUE;
        *reinterpret_cast<HWND*>(out) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Exactly one move button shows, the one of the move mode, and the LFE-only
// button shows checked or unchecked by the target's state; removing a track
// the panner does not show keeps its target, removing the shown one lets it go.
TEST_F(SurroundPannerTest, TheToolbarShowsTheModesButtonsAndARemovedTrackIsLetGo) {
  HWND bar = PannerToolbar();
  ASSERT_NE(nullptr, bar);
  const int buttons[] = {CMD_PANNER_MOVE_FREE, CMD_PANNER_MOVE_X, CMD_PANNER_MOVE_Y, CMD_PANNER_LFE_ON,
                         CMD_PANNER_LFE_OFF};
  struct Case {
    int command;  // sent to the window first; 0 none
    int32_t moveMode;
    bool shown[5];
  };
  const Case cases[] = {
      {0, kPanMoveFree, {true, false, false, false, true}},
      {CMD_PANNER_MOVE_FREE, kPanMoveX, {false, true, false, false, true}},
      {CMD_PANNER_MOVE_X, kPanMoveY, {false, false, true, false, true}},
      {CMD_PANNER_LFE_OFF, kPanMoveY, {false, false, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (c.command) SendMessageW(SurroundPanner_Window(), WM_COMMAND, c.command, 0);
    Pump();
    EXPECT_EQ(c.moveMode, SurroundPanner_GetMoveMode());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.shown[i], !SendMessageW(bar, TB_ISBUTTONHIDDEN, buttons[i], 0)) << buttons[i];
  }
  EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, CMD_PANNER_LFE_ON, 0));
  SendMessageW(SurroundPanner_Window(), WM_COMMAND, CMD_PANNER_LFE_ON, 0);
  Pump();

  QZTRACK* other = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&other, project, QZTRACK_AUDIO, -1, L"other", FALSE)));
  ASSERT_EQ(S_OK, Project_RemoveTrack(project, other, 0));
  SurroundPannerTarget target{};
  ASSERT_TRUE(SurroundPanner_GetTarget(&target));
  EXPECT_EQ(kPannerTrack, target.kind);
  EXPECT_EQ(static_cast<void*>(track), target.object);
  ASSERT_EQ(S_OK, Project_RemoveTrack(project, track, 0));
  target = SurroundPannerTarget{};
  SurroundPanner_GetTarget(&target);
  EXPECT_EQ(kPannerNone, target.kind);
  EXPECT_EQ(nullptr, target.object);
}

// Opened for a second track while it shows a first, the panner retargets
// its one window and its move mode starts free again; opened on a bus that
// feeds the 5.1 master, it lets the bus go once the bus's output menu routes
// it straight to a hardware port.
TEST_F(SurroundPannerTest, ItRetargetsItsWindowAndLetsGoABusRoutedAwayFromTheMaster) {
  HWND window = SurroundPanner_Window();
  ASSERT_NE(nullptr, window);
  SendMessageW(window, WM_COMMAND, CMD_PANNER_MOVE_FREE, 0);  // the toolbar's button steps to X only
  Pump();
  ASSERT_EQ(kPanMoveX, SurroundPanner_GetMoveMode());
  QZTRACK* second = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&second, project, QZTRACK_AUDIO, -1, L"second", FALSE)));
  ASSERT_EQ(S_OK, SurroundPanner_OpenTrack(second, nullptr, nullptr, FALSE));
  Pump();
  EXPECT_EQ(window, SurroundPanner_Window()) << "the same window";
  SurroundPannerTarget target{};
  ASSERT_TRUE(SurroundPanner_GetTarget(&target));
  EXPECT_EQ(static_cast<void*>(second), target.object);
  EXPECT_EQ(kPanMoveFree, SurroundPanner_GetMoveMode());

  MixerChannel* bus = Bus(1);
  ASSERT_TRUE(Project_BusFeedsSurroundMaster(project, bus));
  ASSERT_EQ(S_OK, SurroundPanner_OpenBus(bus, nullptr, nullptr, FALSE));
  Pump();
  ASSERT_TRUE(SurroundPanner_GetTarget(&target));
  ASSERT_EQ(kPannerBus, target.kind);
  MixerStrip* strip = BusStrip(1);
  ASSERT_NE(nullptr, strip);
  ASSERT_FALSE(IsRectEmpty(&strip->output));
  {
    MenuChooser choose(Down(5) + "E");  // the master, buses B to D, then the first port
    Click(this->window, Centre(strip->output));
    EXPECT_TRUE(choose.Chose());
  }
  Pump();
  ASSERT_EQ(0, Project_GetBusOutputAssignment(project, bus)) << "the first port";
  target = SurroundPannerTarget{};
  SurroundPanner_GetTarget(&target);
  EXPECT_EQ(kPannerNone, target.kind) << "a bus off the 5.1 master leaves the panner";
}

// A bus leaving LFE only goes back to the new-bus speakers preference (the
// speakers the mix gives a bus that names none), not the tracks' one.
TEST_F(SurroundPannerTest, ABusLeavingLfeOnlyTakesTheBusSpeakersPreference) {
  const int32_t savedBus = g_appPrefs.busSurroundMask, savedTrack = g_appPrefs.defaultPanMode;
  g_appPrefs.busSurroundMask = 0x33;  // no centre
  g_appPrefs.defaultPanMode = 0x37;
  MixerChannel* bus = Bus(1);
  ASSERT_TRUE(Project_BusFeedsSurroundMaster(project, bus));
  ASSERT_EQ(S_OK, SurroundPanner_OpenBus(bus, nullptr, nullptr, FALSE));
  Pump();
  SendMessageW(SurroundPanner_Window(), WM_COMMAND, CMD_PANNER_LFE_OFF, 0);
  Pump();
  EXPECT_EQ(0x8, bus->GetPan().mode & 0x3F) << "LFE only";
  SendMessageW(SurroundPanner_Window(), WM_COMMAND, CMD_PANNER_LFE_ON, 0);
  Pump();
  EXPECT_EQ(0x33, bus->GetPan().mode & 0x3F) << "the bus speakers preference";
  g_appPrefs.busSurroundMask = savedBus;
  g_appPrefs.defaultPanMode = savedTrack;
}

// A track that names no speakers shows the tracks' default speakers
// preference, the ones the mix gives it, not the new buses' one.
TEST_F(SurroundPannerTest, ATrackNamingNoSpeakersShowsTheTracksSpeakersPreference) {
  const int32_t savedBus = g_appPrefs.busSurroundMask, savedTrack = g_appPrefs.defaultPanMode;
  g_appPrefs.busSurroundMask = 0x33;  // no centre
  g_appPrefs.defaultPanMode = 0x7;    // the front three
  track->audio.panMode = 0;
  ASSERT_EQ(S_OK, SurroundPanner_OpenTrack(track, nullptr, nullptr, FALSE));
  Pump();
  SurroundPannerState state{};
  EXPECT_TRUE(SurroundPanner_GetState(&state));
  EXPECT_EQ(0x7u, state.channelMask & 0x3F) << "the tracks' speakers preference";
  g_appPrefs.busSurroundMask = savedBus;
  g_appPrefs.defaultPanMode = savedTrack;
}

// The panner's header as it shows on the screen: 0xRRGGBB pixels, rows of `width`.
std::vector<uint32_t> HeaderPixels(HWND window, int* width, int* height) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT client{};
  GetClientRect(window, &client);
  *width = client.right;
  *height = SurroundPanner_HeaderHeight();
  std::vector<uint32_t> pixels;
  if (*width <= 0 || *height <= 0) return pixels;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), *width, -*height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  if (HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0)) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, *width, *height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    pixels.assign(p, p + size_t(*width) * size_t(*height));
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

// Where the header shows a colour: the bounding box of its pixels and how many there are.
struct MarkSeen {
  RECT box{LONG_MAX, LONG_MAX, -1, -1};
  int pixels = 0, white = 0;
};
MarkSeen FindMark(const std::vector<uint32_t>& pixels, int width, int height, uint32_t colour) {
  MarkSeen seen;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (pixels[size_t(y) * size_t(width) + size_t(x)] != colour) continue;
      ++seen.pixels;
      seen.box = RECT{std::min<LONG>(seen.box.left, x), std::min<LONG>(seen.box.top, y),
                      std::max<LONG>(seen.box.right, x + 1), std::max<LONG>(seen.box.bottom, y + 1)};
    }
  for (int y = seen.box.top; y >= 0 && y < seen.box.bottom; ++y)
    for (int x = seen.box.left; x < seen.box.right; ++x) seen.white += pixels[size_t(y) * size_t(width) + size_t(x)] == 0xFFFFFFu;
  return seen;
}

// The header says what the panner edits: a track's number on a badge of
// the track's colour (another track, another colour), a bus's icon when a
// double click on the mixer strip's pan area opens the panner on the bus.
TEST_F(SurroundPannerTest, ItsHeaderShowsTheTracksColourBadgeOrTheBussIcon) {
  QZTRACK* second = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&second, project, QZTRACK_AUDIO, -1, L"second", FALSE)));
  track->colorIndex = 2;
  second->colorIndex = 5;
  ASSERT_NE(TrackColor_Get(2), TrackColor_Get(5));
  MixerChannel* bus = Bus(1);
  ASSERT_TRUE(Project_BusFeedsSurroundMaster(project, bus));
  struct Case {
    const char* name;
    QZTRACK* track;  // opened on this track; null: on bus 1 by a double click on its strip's pan area
    COLORREF mark;
    COLORREF absent;  // a colour the header must not show
  };
  const Case cases[] = {
      {"first track", track, TrackColor_Get(2), TrackColor_Get(5)},
      {"second track", second, TrackColor_Get(5), TrackColor_Get(2)},
      {"bus", nullptr, Skin_GetColor(QZSKINCOLOR_SHADOW), TrackColor_Get(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.track) {
      ASSERT_EQ(S_OK, SurroundPanner_OpenTrack(c.track, nullptr, nullptr, FALSE));
    } else {
      // The fixture's 5.1 master was set on the project directly: the strips are built again for it.
      pane->rebuild = TRUE;
      RedrawWindow(this->window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      Pump();
      MixerStrip* strip = BusStrip(1);
      ASSERT_NE(nullptr, strip);
      ASSERT_FALSE(IsRectEmpty(&strip->pan)) << "the bus's strip has its pan area";
      ASSERT_NE(nullptr, strip->surroundPan) << "a surround pan control";
      // The middle of the area's left edge: between the speakers, away from the puck.
      const POINT at{strip->pan.left + 3, (strip->pan.top + strip->pan.bottom) / 2};
      Mouse(this->window, WM_MOUSEMOVE, at.x, at.y);
      Mouse(this->window, WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
      Mouse(this->window, WM_LBUTTONUP, at.x, at.y);
      Mouse(this->window, WM_LBUTTONDBLCLK, at.x, at.y, MK_LBUTTON);
      Mouse(this->window, WM_LBUTTONUP, at.x, at.y);
    }
    Pump();
    SurroundPannerTarget target{};
    ASSERT_TRUE(SurroundPanner_GetTarget(&target));
    ASSERT_EQ(c.track ? static_cast<void*>(c.track) : static_cast<void*>(bus), target.object);
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = HeaderPixels(SurroundPanner_Window(), &width, &height);
    ASSERT_FALSE(pixels.empty());
    // The header's bottom line is the shadow colour too: the mark is looked for above it.
    const MarkSeen mark = FindMark(pixels, width, height - 1, Rgb(c.mark));
    ASSERT_GT(mark.pixels, 0) << "no mark of the colour";
    const int side = mark.box.right - mark.box.left;
    EXPECT_GE(side, 12);
    EXPECT_EQ(side, mark.box.bottom - mark.box.top) << "a square";
    EXPECT_LT(mark.box.left, 8) << "at the header's left";
    EXPECT_GT(mark.white, 0) << "with its number or letter in white";
    EXPECT_GT(mark.pixels + mark.white, side * side * 3 / 4);
    EXPECT_EQ(0, FindMark(pixels, width, height - 1, Rgb(c.absent)).pixels);
  }
}

// A modifier state of the test's own: no modifier is down.
class NoModifiers final : public IKeyModifierSource {
 public:
  UINT Modifiers() override { return 0; }
};

// The key map's panner bindings act on the panner through keys to its pan
// control: nothing without the key map; with it the defaults step the pan
// type and the move mode, switch LFE only, step to the next audio track and
// back, hold the centre level's row while the key is down, and close a
// floating panner. X and Y switch the move mode once a press (on key-up).
TEST_F(SurroundPannerTest, TheKeyMapsPannerBindingsActOnThePanner) {
  NoModifiers none;
  IKeyModifierSource* previous = KeyMap_InstallModifierSource(&none);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-pannerkeys-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  struct Restore {
    IKeyModifierSource* modifiers;
    std::wstring folder;
    ~Restore() {
      KeyMap_RemoveContext(PannerKeys_Context());
      KeyMap_FreeAllLists();
      KeyMap_CancelPendingChord();
      KeyMap_InstallModifierSource(modifiers);
      RemoveDirectoryW(folder.c_str());
    }
  } const restore{previous, folder};
  const auto press = [&](HWND target, UINT key) {
    SendMessageW(target, WM_KEYDOWN, key, 1);
    SendMessageW(target, WM_KEYUP, key, LPARAM(0xC0000001u));
    Pump();
  };
  const int32_t type = track->audio.panType;
  press(pan, 'T');
  EXPECT_EQ(type, track->audio.panType) << "no key map, no binding";

  ASSERT_EQ(S_OK, KeyMap_AddContext(PannerKeys_Context()));
  KeyMapSettings settings;
  settings.folder = folder.c_str();
  settings.noWindow = true;
  ASSERT_EQ(S_OK, KeyMap_LoadAll(settings));
  ASSERT_NE(nullptr, PannerKeys_List());
  press(pan, 'T');
  EXPECT_EQ(type + 1, track->audio.panType);
  ASSERT_EQ(kPanMoveFree, SurroundPanner_GetMoveMode());
  press(pan, 'M');
  EXPECT_EQ(kPanMoveX, SurroundPanner_GetMoveMode());
  press(pan, 'M');
  EXPECT_EQ(kPanMoveY, SurroundPanner_GetMoveMode());
  press(pan, 'X');
  EXPECT_EQ(kPanMoveX, SurroundPanner_GetMoveMode()) << "one switch a press";
  press(pan, 'X');
  EXPECT_EQ(kPanMoveFree, SurroundPanner_GetMoveMode());
  press(pan, 'L');
  EXPECT_EQ(0x8u, track->audio.panMode);
  press(pan, 'L');
  EXPECT_EQ(0x37u, track->audio.panMode);

  // The centre row while C is held: the arrows step its trackbar, the release gives the keys back.
  HWND centreBar = GetDlgItem(SurroundPanner_Window(), kPannerCentreBarId);
  ASSERT_NE(nullptr, centreBar);
  SetFocus(pan);
  const LRESULT before = SendMessageW(centreBar, TBM_GETPOS, 0, 0);
  SendMessageW(pan, WM_KEYDOWN, 'C', 1);
  EXPECT_EQ(centreBar, GetFocus());
  SendMessageW(centreBar, WM_KEYDOWN, VK_LEFT, 1);
  SendMessageW(centreBar, WM_KEYUP, VK_LEFT, LPARAM(0xC0000001u));
  Pump();
  EXPECT_EQ(before - 1, SendMessageW(centreBar, TBM_GETPOS, 0, 0));
  SurroundPannerState state{};
  ASSERT_TRUE(SurroundPanner_GetState(&state));
  EXPECT_NEAR(TenthsDbToGain(int32_t(before - 1), -600), state.centre, 1e-5);
  SendMessageW(centreBar, WM_KEYUP, 'C', LPARAM(0xC0000001u));
  EXPECT_EQ(pan, GetFocus());

  // Page Down: the next audio track (a video track between is passed over); Page Up back.
  QZTRACK* video = nullptr;
  QZTRACK* other = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, L"video", FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&other, project, QZTRACK_AUDIO, -1, L"other", FALSE)));
  SurroundPannerTarget target{};
  press(pan, VK_NEXT);
  ASSERT_TRUE(SurroundPanner_GetTarget(&target));
  EXPECT_EQ(static_cast<void*>(other), target.object);
  EXPECT_EQ(other, host.focusedTrack) << "the timeline's track focus follows";
  press(pan, VK_PRIOR);
  ASSERT_TRUE(SurroundPanner_GetTarget(&target));
  EXPECT_EQ(static_cast<void*>(track), target.object);
  EXPECT_EQ(track, host.focusedTrack);

  // Comma and period: the timeline cursor to the pan envelope's point before and after it.
  ASSERT_EQ(S_OK, EnvelopeList_CreateTyped(project, &track->envelopes, 2, kEnvPan, nullptr));
  Envelope* panEnvelope = EnvelopeList_Find(&track->envelopes, kEnvPan);
  ASSERT_NE(nullptr, panEnvelope);
  for (int64_t t : {Time(3000), Time(1000), Time(2000)}) Envelope_AddPointAt(&track->envelopes, panEnvelope, t, FALSE);
  host.cursor = Time(1500);
  press(pan, VK_OEM_PERIOD);
  EXPECT_EQ(Time(2000), host.cursor);
  press(pan, VK_OEM_PERIOD);
  EXPECT_EQ(Time(3000), host.cursor);
  press(pan, VK_OEM_PERIOD);
  EXPECT_EQ(Time(3000), host.cursor) << "no point after the last";
  press(pan, VK_OEM_COMMA);
  EXPECT_EQ(Time(2000), host.cursor);

  // F6 on a floating panner closes it.
  press(pan, VK_F6);
  EXPECT_EQ(nullptr, SurroundPanner_Window());
}

// A floating panner made too small to use grows to its default size: a pan
// area 18 font heights wide and the two rows below it.
TEST_F(SurroundPannerTest, AFloatingPannerMadeTooSmallTakesItsDefaultSize) {
  SurroundPanner_Destroy();
  HWND frame = CreateWindowExW(0, L"STATIC", L"floating", WS_POPUP | WS_VISIBLE, 60, 60, 12, 12, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, frame);
  ASSERT_NE(nullptr, SurroundPanner_Create(frame, RECT{0, 0, 12, 12}));
  Pump();
  RECT client{};
  GetClientRect(SurroundPanner_Window(), &client);
  const int h = QzGetUIFontTextHeight(100, L"Ag");
  EXPECT_EQ(18 * h + 8, client.right);
  EXPECT_GT(client.bottom, 18 * h) << "the pan area and the rows";
  RECT outer{};
  GetClientRect(frame, &outer);
  EXPECT_GE(outer.right, client.right) << "the frame holds it";
  SurroundPanner_Destroy();
  DestroyWindow(frame);
}

TEST(SurroundPannerDrawing, MasksSpeakersAndBalanceLinesFollowTheLaw) {
  const struct {
    uint32_t channels, speakers;
  } masks[] = {{0x3, kPanSpeakerFrontLeft | kPanSpeakerFrontRight},
               {0x37, 0x1 | 0x4 | 0x2 | 0x40 | 0x10},
               {0x8, 0},
               {0x700, kPanSpeakerBackCentre | kPanSpeakerSideLeft | kPanSpeakerSideRight}};
  for (const auto& m : masks) {
    EXPECT_EQ(m.speakers, ChannelMask_ToSpeakerMask(m.channels)) << std::hex << m.channels;
    EXPECT_EQ(m.channels & ~0x8u, ChannelMask_FromSpeakerMask(m.speakers)) << std::hex << m.channels;
  }
  EXPECT_EQ(0x3Fu, ChannelMask_ForOutputCount(6));
  EXPECT_EQ(0u, ChannelMask_ToSpeakerMask(ChannelMask_ForOutputCount(5)));
  // Each symmetric law's 0 dB balance lines run through the middle; +6 dB
  // lies towards the left (the back-left to back-right ratio grows to the left).
  for (int32_t law : {PANLAW_ADD_CHANNELS, PANLAW_CONSTANT_POWER, PANLAW_BALANCE_3DB}) {
    double x = 9, y = 9;
    ASSERT_TRUE(SurroundPanner_FindBalance(true, 0.0, law, 0.5f, &x)) << law;
    EXPECT_NEAR(0.0, x, 0.02) << law;
    ASSERT_TRUE(SurroundPanner_FindBalance(false, 0.0, law, 0.0f, &y)) << law;
    double louder = 0;
    ASSERT_TRUE(SurroundPanner_FindBalance(true, 6.0, law, 0.5f, &louder)) << law;
    EXPECT_LT(louder, 0.0) << law;
    double gains[kSpeakerGainCount];
    SurroundPanner_ComputeSpeakerGains(float(louder), 0.0f, 0.5f, law, ~0x8u, gains);
    EXPECT_NEAR(2.0, gains[kSpeakerGainBackLeft] / gains[kSpeakerGainBackRight], 0.03) << law;
  }
  EXPECT_FALSE(SurroundPanner_FindBalance(true, 200.0, PANLAW_CONSTANT_POWER, 0.5f, nullptr)) << "out of reach";
  EXPECT_EQ(RGB(0, 0, 0), Color_Blend(RGB(0, 0, 0), RGB(255, 255, 255), 0.0));
  EXPECT_EQ(RGB(255, 255, 255), Color_Blend(RGB(0, 0, 0), RGB(255, 255, 255), 1.0));
}

}  // namespace
}  // namespace mixer_test
