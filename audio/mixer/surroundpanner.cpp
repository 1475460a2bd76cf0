/*
 * Runs the one surround panner window, which edits pan position, centre gain, smoothness and
 * speakers of a bound audio track or bus. Opening a target passes it to Bind with a table of
 * routines for its kind, and the controls' notifications write through that table. After an edit
 * the state is generally read back from the model and the controls updated from it. Everything
 * shares g_panner, which must exist before the window is created and may outlive it. Revalidation
 * refreshes the target after project changes, or drops it when it no longer qualifies.
 */
#include "audio/mixer/surroundpanner.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "audio/mixer/busmenus.h"
#include "audio/mixer/mixertexts.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/outputrouting.h"
#include "audio/mixer/pannerheader.h"
#include "audio/mixer/pannerkeys.h"
#include "audio/mixer/pannerdraw.h"
#include "audio/surroundpanner.h"
#include "audio/transportclient.h"
#include "framework/appprefs.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzpan.h"
#include "kernel/ui/qzkrnctl.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/automation/automation.h"
#include "model/automation/pan.h"
#include "model/automation/surroundpanmode.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/paint/gainlevels.h"
#include "ui/skinlook.h"
#include "ui/toolbars/toolbarwrapper.h"

const wchar_t kSurroundPannerClass[] = L"Tavro.Class.SurroundPanner";

namespace {

constexpr int kSurroundPannerTrackbarHeight = 25;
constexpr int kRows = 2;
// Tenths of a decibel, the unit of the centre trackbar: -600 is -60.0 dB, the bar's left end.
constexpr int32_t kCentreFloor = -600;
// The bar reaches +12.0 dB when it edits the trim, but stops at 0 dB when it edits the automated
// value.
constexpr int32_t kCentreMaxTrim = 120, kCentreMaxBound = 0;
constexpr int32_t kSurroundPannerPanTypeFilm = 5;
// This and kFrontCentre are bits of the model's channel mask. The pan control uses a speaker mask
// instead, so masks are converted on their way to and from it.
constexpr uint32_t kLfeOnly = 0x8;
constexpr uint32_t kFrontCentre = 0x4;
constexpr int32_t kPanLane = 0;  // the pan X envelope's lane
// Bit 31 of a key message's lParam, which Windows sets for a key that is being released.
constexpr LPARAM kKeyUpBit = LPARAM(0x80000000u);
constexpr int32_t kPannerSource = kTouchSurroundPanner;
constexpr int32_t kUndoOpTrackPanType = 105;
constexpr UINT kMsgFitFloating = 1859;
constexpr int kSmallestFloating = 20;
constexpr int kHeaderInset = 4;  // the header's text (or mark) from its left edge
constexpr uint32_t kRefreshPannerLayout = 0x1000;

struct Routines;

// The state of the single panner. WM_DESTROY clears `window` but keeps the object, and
// SurroundPanner_Create uses it again, so an existing g_panner does not prove that there is a
// window.
struct Panner {
  HWND window = nullptr;
  HWND pan = nullptr;
  HWND toolbar = nullptr, toolbarTooltip = nullptr;
  HWND children[6] = {};  // 2001 .. 2006
  SurroundPannerTarget target{};
  const Routines* routines = nullptr;
  wchar_t title[80] = {};
  uint32_t outputMask = 0;
  uint32_t outputCount = 0;
  SurroundPannerState state{};
  int rowHeight = kSurroundPannerTrackbarHeight;
  int headerHeight = 0;
  RECT panArea{};
  // Set on WM_DESTROY, so that a late WM_SETFOCUS is not passed on to a pan control that is going
  // away.
  BOOL closing = FALSE;
  // True from a bar's first thumb move until its TB_ENDTRACK; OnTrackbar uses them to send one
  // begin per drag.
  BOOL centreDragging = FALSE, smoothDragging = FALSE;
};
Panner* g_panner = nullptr;

// Needs one of the six consecutive row ids, as the id is turned straight into an array index. Null
// before the panner exists.
HWND Child(int id) { return g_panner ? g_panner->children[id - kPannerCentreLabelId] : nullptr; }

QZPROJECT* Project() { return App_CurrentProject; }

// ---- the routines of a kind of target ----

struct Routines {
  HRESULT (*setPosition)(const SurroundPannerTarget& t, int phase, float x, float y);
  HRESULT (*setCentre)(const SurroundPannerTarget& t, int phase, float centre);
  HRESULT (*setSmoothness)(const SurroundPannerTarget& t, int phase, float smoothness);
  HRESULT (*setChannelMask)(const SurroundPannerTarget& t, uint32_t mask);
  HRESULT (*readState)(const SurroundPannerTarget& t, SurroundPannerState* state);
  void (*refresh)(SurroundPannerTarget* t);
  void (*attach)(const SurroundPannerTarget& t, BOOL on);
};

// Null for a target of another kind, which both guards the cast and lets callers branch on the
// result.
QZTRACK* TrackOf(const SurroundPannerTarget& t) { return t.kind == kPannerTrack ? static_cast<QZTRACK*>(t.object) : nullptr; }
MixerChannel* BusOf(const SurroundPannerTarget& t) { return t.kind == kPannerBus ? static_cast<MixerChannel*>(t.object) : nullptr; }

// A bus keeps its automation on its timeline row component, so this is null for a bus where no
// such row is found. Callers have to handle that.
CAutomationInterface* BusAutomation(MixerChannel* bus) {
  const ChannelComponentFindArgs find{Project(), bus, kContextBusTrack, TRUE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  return row ? row->automation : nullptr;
}

// Touches (phase 9) or lets go (phase 8) of the parameters around a write,
// the write and its touches one undo step.
template <typename Write>
HRESULT Bracket(CAutomationInterface* automation, int phase, std::initializer_list<int32_t> types, Write write) {
  // The order matters: parameters are touched before the first value is written and released after
  // the last one, all inside the group. Other phases just write within a group. Without automation
  // the write still happens, and a failed write still releases the touches before its result is
  // returned.
  if (automation) automation->BeginGroupEdit();
  if (automation && phase == kPanCodeBegin)
    for (int32_t type : types) automation->TouchAtCursor(type, 0, kPannerSource, TRUE, TRUE);
  const HRESULT hr = write();
  if (automation && phase == kPanCodeEnd)
    for (int32_t type : types) automation->TouchAtCursor(type, 0, kPannerSource, FALSE, TRUE);
  if (automation) automation->EndGroupEdit(FALSE);
  return hr;
}

// One drag moves two parameters, left to right and front to back, so both are touched.
// EnvelopeType_SelectVariant picks the parameter that matches the target's automationBound.
HRESULT TrackSetPosition(const SurroundPannerTarget& t, int phase, float x, float y) {
  QZTRACK* track = TrackOf(t);
  if (!track) return E_POINTER;
  return Bracket(track->automation, phase,
                 {EnvelopeType_SelectVariant(t.automationBound, kParamPan),
                  EnvelopeType_SelectVariant(t.automationBound, kParamSurroundFrontBack)},
                 [&] { return Track_SetSurroundPanPosition(track, x, y); });
}
HRESULT TrackSetCentre(const SurroundPannerTarget& t, int phase, float centre) {
  QZTRACK* track = TrackOf(t);
  if (!track) return E_POINTER;
  return Bracket(track->automation, phase, {EnvelopeType_SelectVariant(t.automationBound, kParamSurroundCenter)},
                 [&] { return Track_SetSurroundPanCenter(track, centre); });
}
HRESULT TrackSetSmoothness(const SurroundPannerTarget& t, int phase, float smoothness) {
  QZTRACK* track = TrackOf(t);
  if (!track) return E_POINTER;
  // Smoothness is used without a variant for bound or unbound targets; its row is shown just for
  // bound ones.
  return Bracket(track->automation, phase, {kParamSurroundSmoothness},
                 [&] { return Track_SetSurroundPanSmoothness(track, smoothness); });
}
HRESULT TrackSetChannelMask(const SurroundPannerTarget& t, uint32_t mask) {
  QZTRACK* track = TrackOf(t);
  if (!track) return E_POINTER;
  Track_SetPanMode(track, int32_t(mask));
  return S_OK;
}
// A track that names no speakers plays on the tracks' default ones.
uint32_t TrackMask(const QZTRACK* track) {
  // The low six bits are the speakers. A pan mode of 0x48 gives 0x08, the LFE alone, while 0x40
  // gives 0 and so falls back to the preference.
  const uint32_t mask = uint32_t(track->audio.panMode) & 0x3F;
  return mask ? mask : uint32_t(g_appPrefs.defaultPanMode) & 0x3F;
}
HRESULT TrackReadState(const SurroundPannerTarget& t, SurroundPannerState* state) {
  QZTRACK* track = TrackOf(t);
  if (!track || !state) return E_POINTER;
  *state = SurroundPannerState{};
  // The state is cleared before reading, so a failed read leaves defaults and not the previous
  // target's values. Position, centre and smoothness are those at the mixer window's current time;
  // the mask and pan type come from the track itself.
  SurroundPanState read{};
  const HRESULT hr = Track_GetPanAt(track, &read, MixerWindow_CurrentTime());
  if (FAILED(hr)) return hr;
  state->x = read.x;
  state->y = read.y;
  state->centre = read.center;
  state->smoothness = read.smoothness;
  state->channelMask = TrackMask(track);
  state->panType = track->audio.panType;
  return S_OK;
}
// The mode is read only for a bound track with an automation interface and is otherwise 0, so
// UpdateControls does not lock the controls of a track in trim mode.
void TrackRefresh(SurroundPannerTarget* t) {
  QZTRACK* track = TrackOf(*t);
  if (!track) return;
  t->lfeOnly = TrackMask(track) == kLfeOnly;
  t->automationBound = (track->flags & QZTRACK_F_AUTOMATION_CTRLS) ? 1 : 0;
  t->automationMode = t->automationBound && track->automation ? track->automation->GetAutomationMode() : 0;
}
// Tracks have no hook. The panner learns of their changes through the refresh flags and of their
// removal through ModelSide::ReleaseTrack.
void TrackAttach(const SurroundPannerTarget&, BOOL) {}

HRESULT BusSetPosition(const SurroundPannerTarget& t, int phase, float x, float y) {
  MixerChannel* bus = BusOf(t);
  if (!bus) return E_POINTER;
  return Bracket(BusAutomation(bus), phase,
                 {EnvelopeType_SelectVariant(t.automationBound, kParamPan),
                  EnvelopeType_SelectVariant(t.automationBound, kParamSurroundFrontBack)},
                 [&] { return Bus_SetSurroundPanPosition(bus, x, y); });
}
HRESULT BusSetCentre(const SurroundPannerTarget& t, int phase, float centre) {
  MixerChannel* bus = BusOf(t);
  if (!bus) return E_POINTER;
  return Bracket(BusAutomation(bus), phase, {EnvelopeType_SelectVariant(t.automationBound, kParamSurroundCenter)},
                 [&] { return Bus_SetSurroundPanCenter(bus, centre); });
}
HRESULT BusSetSmoothness(const SurroundPannerTarget& t, int phase, float smoothness) {
  MixerChannel* bus = BusOf(t);
  if (!bus) return E_POINTER;
  return Bracket(BusAutomation(bus), phase, {kParamSurroundSmoothness},
                 [&] { return Bus_SetSurroundPanSmoothness(bus, smoothness); });
}
HRESULT BusSetChannelMask(const SurroundPannerTarget& t, uint32_t mask) {
  MixerChannel* bus = BusOf(t);
  return bus ? Bus_SetSurroundChannelMask(Project(), bus, mask) : E_POINTER;
}
HRESULT BusReadState(const SurroundPannerTarget& t, SurroundPannerState* state) {
  MixerChannel* bus = BusOf(t);
  if (!bus || !state) return E_POINTER;
  *state = SurroundPannerState{};
  // Mask and pan type are filled in before the automation is looked up, so they are valid even
  // with S_FALSE, when position, centre and smoothness keep their defaults.
  state->channelMask = Bus_GetSurroundChannelMask(bus);
  state->panType = bus->Controls().panType;
  CAutomationInterface* a = BusAutomation(bus);
  if (!a) return S_FALSE;
  const BOOL bound = t.automationBound;
  state->x = a->GetValueAtCursor(EnvelopeType_SelectVariant(bound, kParamPan), 0);
  state->y = a->GetValueAtCursor(EnvelopeType_SelectVariant(bound, kParamSurroundFrontBack), 0);
  state->centre = a->GetValueAtCursor(EnvelopeType_SelectVariant(bound, kParamSurroundCenter), 0);
  state->smoothness = a->GetValueAtCursor(kParamSurroundSmoothness, 0);
  return S_OK;
}
void BusRefresh(SurroundPannerTarget* t) {
  MixerChannel* bus = BusOf(*t);
  if (!bus) return;
  t->lfeOnly = Track_IsLfeOnly(bus) ? 1 : 0;
  // Asks the bus whether it is bound. This replaces the value that was passed to
  // SurroundPanner_OpenBus as soon as the panner is revalidated.
  t->automationBound = Bus_IsControlAutomated(bus, kContextBusTrack);
  CAutomationInterface* a = t->automationBound ? BusAutomation(bus) : nullptr;
  t->automationMode = a ? a->GetAutomationMode() : 0;
}

// The panner's hook on a bound bus: it hears of the bus's changes.
class PannerBusHook final : public SPanPopupBusContext {
 public:
  // Code 10 refreshes the values; 11, 13, 14 and 16 also run the layout; others are ignored.
  // Revalidating can drop the target, which takes this hook off its bus, so the call has to stay
  // the last thing done here.
  void OnChange(QZPROJECT* project, int32_t code) override {
    SPanPopupBusContext::OnChange(project, code);
    if (code == 10) SurroundPanner_Revalidate(FALSE);
    else if (code == 11 || code == 13 || code == 14 || code == 16) SurroundPanner_Revalidate(TRUE);
  }
};

// Whatever pan popup component the bus has is removed first, so attaching twice does not leave two
// of them listening. If adding fails, the new hook is destroyed here, as no bus took it.
void BusAttach(const SurroundPannerTarget& t, BOOL on) {
  MixerChannel* bus = BusOf(t);
  if (!bus) return;
  const ChannelComponentRemoveArgs remove{bus, kContextPanPopup};
  Channel_RemoveComponent(&remove);
  if (!on) return;
  auto* hook = new (std::nothrow) PannerBusHook();
  if (!hook) return;
  const ChannelComponentAddArgs add{bus, hook};
  if (FAILED(Channel_AddComponent(&add))) hook->Destroy(TRUE);
}

const Routines kTrackRoutines = {&TrackSetPosition, &TrackSetCentre, &TrackSetSmoothness, &TrackSetChannelMask,
                                 &TrackReadState,   &TrackRefresh,   &TrackAttach};
const Routines kBusRoutines = {&BusSetPosition, &BusSetCentre, &BusSetSmoothness, &BusSetChannelMask,
                               &BusReadState,   &BusRefresh,   &BusAttach};

// ---- the window ----

bool Bound() { return g_panner && g_panner->target.kind != kPannerNone && g_panner->routines; }
// There is nothing to place in the field when the target plays on the LFE alone or the master is
// not surround; the window then paints a message instead.
bool ShowsArea() { return Bound() && !g_panner->target.lfeOnly && Project_GetMasterBusMode(Project()) == kMasterModeSurround; }
bool Film() { return g_panner && g_panner->state.panType == kSurroundPannerPanTypeFilm; }

void SetText(int id, const wchar_t* text) {
  if (HWND w = Child(id)) SetWindowTextW(w, text);
}

void UpdateToolbar() {
  if (!g_panner || !g_panner->toolbar) return;
  HWND bar = ToolbarWrapper_GetToolbar(g_panner->toolbar);
  if (!bar) return;
  const int32_t mode = g_panner->pan ? int32_t(SendMessageW(g_panner->pan, kPanMsgGetMoveMode, 0, 0)) : 0;
  // A non-zero last argument hides the button, so just the button of the current mode is visible
  // and the three look like one that changes its text.
  SendMessageW(bar, TB_HIDEBUTTON, CMD_PANNER_MOVE_FREE, mode != kPanMoveFree);
  SendMessageW(bar, TB_HIDEBUTTON, CMD_PANNER_MOVE_X, mode != kPanMoveX);
  SendMessageW(bar, TB_HIDEBUTTON, CMD_PANNER_MOVE_Y, mode != kPanMoveY);
  const bool lfe = g_panner->target.lfeOnly != 0;
  // Both LFE buttons carry the same text and take turns: the checked one is visible while the
  // target plays on the LFE alone, the unchecked one otherwise.
  SendMessageW(bar, TB_HIDEBUTTON, CMD_PANNER_LFE_ON, !lfe);
  SendMessageW(bar, TB_HIDEBUTTON, CMD_PANNER_LFE_OFF, lfe);
  SendMessageW(bar, TB_CHECKBUTTON, CMD_PANNER_LFE_ON, TRUE);
}

// Copies the cached state to the controls without touching the model. `skipPan` leaves the pan
// control alone, for changes that came from a control and need no new position there. It also
// decides which rows are visible, which Layout reads, so it has to run before Layout.
void UpdateControls(bool skipPan) {
  if (!g_panner) return;
  const SurroundPannerTarget& t = g_panner->target;
  const SurroundPannerState& s = g_panner->state;
  // Automated values in read mode are played back and not edited, so the controls are disabled
  // then.
  const BOOL enabled = !(t.automationBound && t.automationMode == kAutomationRead);
  if (g_panner->pan && !skipPan) {
    float x = s.x, y = s.y;
    // The film type pans inside a circle. The clamp works on local copies, so the stored position
    // stays as the model gave it.
    if (Film()) Pan_ClampToCircle(&x, &y);
    QzPanPosition p{x, y, s.word, ChannelMask_ToSpeakerMask(s.channelMask)};
    SendMessageW(g_panner->pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&p));
    SendMessageW(g_panner->pan, kPanMsgSetFilm, 0, Film());
    SendMessageW(g_panner->pan, kPanMsgSetAutomation, 0, t.automationBound);
    SendMessageW(g_panner->pan, kPanMsgSetEnabled, 0, enabled);
  }
  const bool centreRow = Bound() && !t.lfeOnly;
  for (int id : {kPannerCentreLabelId, kPannerCentreBarId, kPannerCentreTextId})
    if (HWND w = Child(id)) ShowWindow(w, centreRow ? SW_SHOW : SW_HIDE);
  if (HWND bar = Child(kPannerCentreBarId)) {
    SendMessageW(bar, TBM_SETRANGEMIN, FALSE, kCentreFloor);
    // The range is set before the position, because a trackbar clamps its position to the range in
    // force at that time. The upper end depends on the binding, so it is sent on each update.
    SendMessageW(bar, TBM_SETRANGEMAX, FALSE, t.automationBound ? kCentreMaxBound : kCentreMaxTrim);
    // A gain of 1.0 is 0 tenths, and a gain of 0.5 is about -60, that is -6 dB.
    const int32_t tenths = GainToTenthsDb(s.centre, kCentreFloor);
    SendMessageW(bar, TBM_SETPOS, TRUE, tenths);
    EnableWindow(bar, enabled);
    wchar_t text[32];
    Mixer_FormatTenths(tenths, kCentreFloor, L" dB", text, 32);
    SetText(kPannerCentreTextId, text);
  }
  const bool smoothRow = Bound() && t.automationBound && !t.lfeOnly;
  for (int id : {kPannerSmoothLabelId, kPannerSmoothBarId, kPannerSmoothTextId})
    if (HWND w = Child(id)) ShowWindow(w, smoothRow ? SW_SHOW : SW_HIDE);
  if (HWND bar = Child(kPannerSmoothBarId)) {
    SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    // Smoothness runs from 0 to 1 and the bar from 0 to 100, so 0.25 puts the thumb at 25 and
    // shows 25 %.
    SendMessageW(bar, TBM_SETPOS, TRUE, LPARAM(std::lround(s.smoothness * 100)));
    EnableWindow(bar, enabled);
    wchar_t text[32];
    QzPrintF(text, L"%d %%", int(std::lround(s.smoothness * 100)));
    SetText(kPannerSmoothTextId, text);
  }
}

int CharWidth() {
  // Measures on the screen's device context with the rows' own font selected. The old font goes
  // back before the context is released.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(100));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmAveCharWidth;
}

int TextWidth(const wchar_t* text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(100));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

// Places header toolbar, pan field and the two rows from the client size and the font. It must run
// after UpdateControls and after anything that changes the target or the toolbar's buttons.
void Layout() {
  if (!g_panner || !g_panner->window) return;
  RECT client{};
  GetClientRect(g_panner->window, &client);
  const int fontHeight = QzGetUIFontTextHeight(100, L"Ag");
  // A row is at least as high as a trackbar: a font height of 14 gives 25, a font height of 30
  // gives 32.
  g_panner->rowHeight = std::max(kSurroundPannerTrackbarHeight, fontHeight + 2);
  g_panner->headerHeight = fontHeight + 10;
  const int rows = kRows * g_panner->rowHeight;
  if (g_panner->toolbar) {
    HWND bar = ToolbarWrapper_GetToolbar(g_panner->toolbar);
    SIZE size{};
    if (bar) {
      SendMessageW(bar, TB_AUTOSIZE, 0, 0);
      SendMessageW(bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    }
    // Right-aligned with 4 pixels to spare and centred in the header. In a very narrow window it
    // starts at 0, and without a target it is hidden.
    SetWindowPos(g_panner->toolbar, nullptr, std::max<LONG>(0, client.right - size.cx - 4),
                 (g_panner->headerHeight - size.cy) / 2, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE |
                 (Bound() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
  const int ch = CharWidth();
  const int labelW = ch + std::max(TextWidth(Mixer_Text(IDS_PANNER_SMOOTHNESS_PLAIN)), TextWidth(Mixer_Text(IDS_PANNER_CENTRE_PLAIN)));
  const int valueW = ch + std::max(TextWidth(Mixer_Text(IDS_PANNER_CENTRE_SAMPLE)), TextWidth(Mixer_Text(IDS_PANNER_SMOOTHNESS_SAMPLE)));
  // The field is the largest square above the rows. A client area of 300 by 400 with a header of
  // 24 and rows of 50 gives min(300, 326) = 300. The next line keeps it wide enough for a row's
  // label, a usable bar and the value, even if that exceeds the client area.
  int side = std::min<int>(client.right, client.bottom - g_panner->headerHeight - rows);
  side = std::max(side, std::max(labelW + valueW + 7 * ch, 8 * ch));
  const int left = std::max<int>(0, (client.right - side) / 2);
  g_panner->panArea = RECT{left, g_panner->headerHeight, left + side, g_panner->headerHeight + side};
  // Room for the pan control and the six row windows. DeferWindowPos may return a new handle, so
  // it is stored after each call; once it returns null, the remaining windows are skipped and
  // nothing is committed.
  HDWP batch = BeginDeferWindowPos(7);
  // `reveal`: the window is shown when it should be (the rows' windows keep what UpdateControls chose).
  auto place = [&](HWND w, int x, int y, int cx, int cy, bool show, bool reveal = false) {
    const UINT visibility = !show ? SWP_HIDEWINDOW : reveal ? SWP_SHOWWINDOW : 0;
    if (w && batch) batch = DeferWindowPos(batch, w, nullptr, x, y, std::max(cx, 0), std::max(cy, 0),
                                           SWP_NOZORDER | SWP_NOACTIVATE | visibility);
  };
  place(g_panner->pan, g_panner->panArea.left, g_panner->panArea.top, side, side, ShowsArea(), true);
  // In a low window the rows stay under the field and run out of the bottom edge, so they do not
  // cover the field.
  const int top = std::max<int>(client.bottom - rows, g_panner->panArea.bottom);
  const int usable = std::max<int>(side, client.right) - 2;
  for (int row = 0; row < kRows; ++row) {
    const int y = top + row * g_panner->rowHeight;
    const int first = row == 0 ? kPannerCentreLabelId : kPannerSmoothLabelId;
    // The trackbar's visibility, chosen by UpdateControls, stands for its label and value as well.
    const bool shown = IsWindowVisible(Child(first + 1)) != FALSE;
    place(Child(first), 2, y + (g_panner->rowHeight - fontHeight) / 2, labelW, fontHeight, shown);
    // The bar starts 2 pixels after the label, which begins at 2, and ends at usable - valueW - 2,
    // so the same gap remains before the value.
    place(Child(first + 1), labelW + 4, y, usable - valueW - labelW - 6, g_panner->rowHeight, shown);
    place(Child(first + 2), usable - valueW, y + (g_panner->rowHeight - fontHeight) / 2, valueW, fontHeight, shown);
  }
  if (batch) EndDeferWindowPos(batch);
  InvalidateRect(g_panner->window, nullptr, FALSE);
}

void ReadState() {
  if (!g_panner) return;
  if (!Bound()) {
    g_panner->state = SurroundPannerState{};
    return;
  }
  // The routines clear the whole state before they fill it, and `word` comes from the pan control
  // and not from the model, so it is carried over by hand.
  const int32_t word = g_panner->state.word;
  g_panner->routines->readState(g_panner->target, &g_panner->state);
  g_panner->state.word = word;
}

void OutputMask() {
  if (!g_panner) return;
  // The count is kept so that SurroundPanner_OnOutputChanged can tell whether the speaker layout
  // has changed.
  g_panner->outputCount = Project_GetOutputChannelCount(Project());
  g_panner->outputMask = ChannelMask_ForOutputCount(g_panner->outputCount);
  if (g_panner->pan) SendMessageW(g_panner->pan, kPanMsgSetLayout, 0, ChannelMask_ToSpeakerMask(g_panner->outputMask));
}

// Switches the panner to another target, or to none. The old target is detached first, while its
// routines are still known, and the new one is attached last, when state, controls and layout
// already belong to it.
void Bind(const SurroundPannerTarget& target, const Routines* routines, const wchar_t* title) {
  if (!g_panner) return;
  if (g_panner->routines) g_panner->routines->attach(g_panner->target, FALSE);
  // A target of kind none has no routines, whatever was passed in; Bound checks both.
  g_panner->routines = target.kind == kPannerNone ? nullptr : routines;
  g_panner->target = target;
  lstrcpynW(g_panner->title, title ? title : Mixer_Text(IDS_PANNER_NONE_TITLE), ARRAYSIZE(g_panner->title));
  g_panner->state = SurroundPannerState{};
  ReadState();
  OutputMask();
  // A restriction to X or Y does not carry over to the next target. This comes before
  // UpdateToolbar, which asks the control for its mode.
  if (g_panner->pan) SendMessageW(g_panner->pan, kPanMsgSetMoveMode, kPanMoveFree, 0);
  UpdateControls(false);
  UpdateToolbar();
  Layout();
  if (g_panner->routines) g_panner->routines->attach(g_panner->target, TRUE);
}

// Reads back what the model made of an edit, which may differ from the value sent. The pan control
// keeps its position but is redrawn, because its gains and grid depend on the centre and the
// speakers.
void ChangeAfterEdit() {
  ReadState();
  UpdateControls(true);
  if (g_panner && g_panner->pan) InvalidateRect(g_panner->pan, nullptr, FALSE);
}

void ToggleLfeOnly() {
  if (!Bound()) return;
  SurroundPannerTarget& t = g_panner->target;
  // Leaving the LFE alone goes back to the preferred speakers: a track's or a
  // bus's own preference, as the bus menu's surround pan item does.
  // A track's change is one undo step that also centres its pan.
  if (QZTRACK* track = TrackOf(t)) {
    // Tracks go through the model's command, while the bus branch sets the mask and sends its
    // change notices itself.
    Track_SetSurroundPanMode(track, t.lfeOnly ? CMD_TRACK_SURROUND_PAN : CMD_TRACK_LFE_ONLY);
  } else if (MixerChannel* bus = BusOf(t)) {
    QZPROJECT* project = Project();
    Bus_SetSurroundPanMode(project, bus, t.lfeOnly ? uint32_t(g_appPrefs.busSurroundMask) : kLfeOnly);
    Project_SetChanged(project, QZCHANGE_NAMES | QZCHANGE_BUS_SETTING);
    Channel_NotifyOtherComponents(project, bus, kContextPanPopup, kBusChangeSurroundMode);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, t.object);
  }
  // The LFE flag is read back from the model and not flipped, so it stays right even if the change
  // was refused. Toolbar and layout follow, since the field and the rows come or go with the flag.
  g_panner->routines->refresh(&t);
  ReadState();
  UpdateControls(false);
  UpdateToolbar();
  Layout();
}

void SetPanType(int32_t type) {
  if (!Bound()) return;
  // An unknown type becomes 0. Choosing the current type then returns before an undo step is
  // opened, so it leaves no empty step behind.
  if (type < 0 || type > kSurroundPannerPanTypeFilm) type = 0;
  if (type == g_panner->state.panType) return;
  QZPROJECT* project = Project();
  if (QZTRACK* track = TrackOf(g_panner->target)) {
    // The track must be recorded before its type is written, or undo would restore the new value.
    // Without an undo step the change is still made, and then nothing is marked or ended.
    const bool step = UndoBegin(project, kUndoOpTrackPanType, nullptr) == S_OK;
    if (step) UndoRecordTrack(project, track, kUndoKindAudioTrackData, 0);
    track->audio.panType = type;
    if (step) {
      UndoMarkModified(project);
      UndoEnd(project, FALSE);
    }
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskPan, track);
  } else if (MixerChannel* bus = BusOf(g_panner->target)) {
    Bus_SetPanType(project, bus, CMD_TRACK_PAN_LAW_FIRST + UINT(type));
  }
  Project_SetChanged(project, QZCHANGE_ENVELOPES);
  ReadState();
  UpdateControls(false);
}

void ShowPanTypeMenu(POINT screen) {
  if (!Bound() || Project_GetMasterBusMode(Project()) != kMasterModeSurround) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  // The menu's order, by type number. Since the command is the first pan law command plus the
  // type, the order can change without touching the handling of the choice.
  static const int32_t kOrder[] = {0, 2, 3, 4, 1, 5};
  for (int32_t type : kOrder)
    AppendMenuW(menu, MF_STRING | (g_panner->target.lfeOnly ? MF_GRAYED : 0), CMD_TRACK_PAN_LAW_FIRST + UINT(type),
                Mixer_Text(IDS_PAN_TYPE_FIRST + UINT(type)));
  CheckMenuRadioItem(menu, CMD_TRACK_PAN_LAW_FIRST, CMD_TRACK_PAN_LAW_LAST,
                     CMD_TRACK_PAN_LAW_FIRST + UINT(std::clamp(g_panner->state.panType, 0, kSurroundPannerPanTypeFilm)), MF_BYCOMMAND);
  const UINT chosen = MixerMenu_Track(g_panner->window, menu, screen);
  DestroyMenu(menu);
  // A result outside the pan law commands changes nothing.
  if (chosen >= CMD_TRACK_PAN_LAW_FIRST && chosen <= CMD_TRACK_PAN_LAW_LAST) SetPanType(int32_t(chosen - CMD_TRACK_PAN_LAW_FIRST));
}

// ---- keys ----

// The frame that holds the panner when it floats (the root window, not the main frame); null when docked.
HWND FloatingFrame() {
  HWND root = g_panner && g_panner->window ? GetAncestor(g_panner->window, GA_ROOT) : nullptr;
  return root && root != g_panner->window && root != MixerWindow_FrameWindow() ? root : nullptr;
}


void SetMoveMode(int32_t mode) {
  // The mode must reach the control first, because the toolbar asks the control which button to
  // show.
  SendMessageW(g_panner->pan, kPanMsgSetMoveMode, mode, 0);
  UpdateToolbar();
}

// The next (or previous) target of the bound kind: an audio track of the
// project's track list, or a bus row (timeline order) that feeds the surround
// master; both wrap.
void StepTarget(int step) {
  QZPROJECT* project = Project();
  const SurroundPannerTarget& t = g_panner->target;
  if (QZTRACK* track = TrackOf(t)) {
    const int count = Project_GetTrackCount(project);
    int at = -1;
    for (int i = 0; i < count; ++i)
      if (Project_GetTrackAt(project, i) == track) at = i;
    if (at < 0) return;
    // Tries the other tracks once each and stops before coming back to the current one; if none is
    // audio, the target stays. The double remainder handles negative steps: from track 0 of 4 with
    // step -1, -1 % 4 is -1, plus 4 is 3, the last track.
    for (int n = 1; n < count; ++n) {
      QZTRACK* next = Project_GetTrackAt(project, ((at + step * n) % count + count) % count);
      if (!next || next->type != QZTRACK_AUDIO) continue;
      MixerWindow_FocusTrack(next);
      // A track is opened for automation whenever it has an automation interface, while a bus
      // below keeps the binding of the one it replaces.
      SurroundPanner_OpenTrack(next, nullptr, nullptr, next->automation ? TRUE : FALSE);
      return;
    }
  } else if (MixerChannel* bus = BusOf(t)) {
    std::vector<MixerChannel*> rows;
    tQZLIST* list = Project_GetBusList(project);
    for (int32_t i = 0; list && i < list->count; ++i) {
      MixerChannel* c = *QzList_Item<MixerChannel*>(list, i);
      // Buses with a negative timeline position are left out, so stepping from one of them finds
      // no start and does nothing.
      if (c && c->GetTimelinePosition() >= 0) rows.push_back(c);
    }
    // The bus list need not be in timeline order, so the rows are sorted to make the keys move as
    // they appear on screen.
    std::sort(rows.begin(), rows.end(), [](const MixerChannel* a, const MixerChannel* b) {
      return a->GetTimelinePosition() < b->GetTimelinePosition();
    });
    const auto found = std::find(rows.begin(), rows.end(), bus);
    if (found == rows.end()) return;
    const int count = int(rows.size()), at = int(found - rows.begin());
    for (int n = 1; n < count; ++n) {
      MixerChannel* next = rows[size_t(((at + step * n) % count + count) % count)];
      if (!Project_BusFeedsSurroundMaster(project, next)) continue;
      MixerWindow_FocusBusRow(next);
      SurroundPanner_OpenBus(next, nullptr, nullptr, t.automationBound);
      return;
    }
  }
}

// The keys go to a row's trackbar while the key that sent them there is held.
LRESULT CALLBACK HeldRowProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR heldKey) {
  // Releasing the held key ends the detour: the subclass goes first, then the focus returns to the
  // pan control, and the key-up is swallowed. Other keys, such as the arrows, reach the trackbar
  // as usual.
  if (message == WM_KEYUP && wParam == heldKey) {
    RemoveWindowSubclass(bar, HeldRowProc, id);
    if (g_panner && g_panner->pan) SetFocus(g_panner->pan);
    return 0;
  }
  // A bar destroyed while the key is down gets no key-up, so the subclass is also removed here.
  if (message == WM_NCDESTROY) RemoveWindowSubclass(bar, HeldRowProc, id);
  return DefSubclassProc(bar, message, wParam, lParam);
}

// Does nothing for a hidden or disabled bar. If the same key arrives again, SetWindowSubclass
// finds the same procedure and id and just updates the held key, so no second subclass is stacked.
void HoldRow(int barId, WPARAM key) {
  HWND bar = Child(barId);
  if (!bar || !IsWindowVisible(bar) || !IsWindowEnabled(bar)) return;
  SetWindowSubclass(bar, HeldRowProc, 1, key);
  SetFocus(bar);
}

// Docked the focus goes back to the timeline; floating the panner closes.
void Leave() {
  // Posted and not sent, so the frame closes after the key handler that called this has returned.
  if (HWND frame = FloatingFrame()) PostMessageW(frame, WM_CLOSE, 0, 0);
  else if (HWND timeline = MixerWindow_TimelineWindow()) SetFocus(timeline);
}

// The envelope list of the bound target (a bus's is its bus row's), or null.
const EnvelopeList* TargetEnvelopes() {
  const SurroundPannerTarget& t = g_panner->target;
  if (QZTRACK* track = TrackOf(t)) return &track->envelopes;
  if (MixerChannel* bus = BusOf(t)) {
    const ChannelComponentFindArgs find{Project(), bus, kContextBusTrack, FALSE};
    if (auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find))) return &row->envelopes;
  }
  return nullptr;
}

// The timeline cursor goes to the pan envelope's point before (step -1) or after (1) it.
void StepToPanPoint(int step) {
  const EnvelopeList* list = TargetEnvelopes();
  const int64_t now = MixerWindow_CurrentTime();
  const int32_t count = SurroundPanLane_GetPointCount(list, kPanLane);
  bool found = false;
  int64_t best = 0;
  for (int32_t i = 0; i < count; ++i) {
    int64_t time = 0;
    if (!SurroundPanLane_GetPoint(list, kPanLane, i, nullptr, &time, nullptr, nullptr, nullptr)) continue;
    const bool beyond = step < 0 ? time < now : time > now;
    if (beyond && (!found || (step < 0 ? time > best : time < best))) {
      best = time;
      found = true;
    }
  }
  if (found) MixerWindow_MoveCursor(best);
}

// Expects a bound target, which OnPanKey has checked. `key` is needed just for the two rows that
// are held.
void RunKeyAction(int action, WPARAM key) {
  switch (action) {
    case kPannerKeyPreviousTarget: StepTarget(-1); break;
    case kPannerKeyNextTarget: StepTarget(1); break;
    case kPannerKeyCentre:
      // The centre row is reached by key only if the target plays on the front centre speaker.
      if (g_panner->state.channelMask & kFrontCentre) HoldRow(kPannerCentreBarId, key);
      break;
    case kPannerKeySmoothness:
      if (g_panner->target.automationBound) HoldRow(kPannerSmoothBarId, key);
      break;
    case kPannerKeyLeave: Leave(); break;
    // Runs through 0 to 5 and wraps: (5 + 1) % 6 is 0. The clamp brings a stored type outside the
    // range back in first.
    case kPannerKeyNextPanType: SetPanType((std::clamp(g_panner->state.panType, 0, kSurroundPannerPanTypeFilm) + 1) % (kSurroundPannerPanTypeFilm + 1)); break;
    case kPannerKeyNextMoveMode: SetMoveMode((SurroundPanner_GetMoveMode() + 1) % 3); break;
    case kPannerKeyLfeOnly: ToggleLfeOnly(); break;
    case kPannerKeyPreviousPoint: StepToPanPoint(-1); break;
    case kPannerKeyNextPoint: StepToPanPoint(1); break;
    default: break;
  }
}

// A key the pan control passed on: key-downs the transport's keys, undo and
// the key map's panner bindings; key-ups the X and Y move modes.
LRESULT OnPanKey(WPARAM key, LPARAM data) {
  const bool up = (data & kKeyUpBit) != 0;
  if (up) {
    if (key != 'X' && key != 'Y') return 0;
    const int32_t want = key == 'X' ? kPanMoveX : kPanMoveY;
    // Pressing the key of the active mode goes back to free movement. Acting on the release means
    // that auto-repeat while the key is held does not flip the mode back and forth.
    SetMoveMode(SurroundPanner_GetMoveMode() == want ? kPanMoveFree : want);
    return 1;
  }
  HWND timeline = MixerWindow_TimelineWindow();
  // These keys and undo are posted to the timeline before the test for a target, so they work in
  // an empty panner too.
  if (key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE) {
    if (timeline) PostMessageW(timeline, WM_KEYDOWN, key, data);
    return 1;
  }
  // The state of Shift travels along as a wParam of 1.
  if (key == 'Z' && (GetKeyState(VK_CONTROL) & 0x8000)) {
    if (timeline) PostMessageW(timeline, WM_UNDO, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
    return 1;
  }
  if (!Bound()) return 0;
  const int action = PannerKeys_Translate(UINT(key), data, g_panner->window);
  if (action == kPannerKeyNone) return 0;
  RunKeyAction(action, key);
  return 1;
}

// Handles what the pan control reports: moves, speaker clicks, its custom drawing and keys. Edits
// without a bound target return 0.
LRESULT OnPanNotify(const QzPanNotify* n) {
  switch (n->header.code) {
    case kPanNotifyPosition:
      if (!Bound()) return 0;
      // The control already shows the new position, so it is taken into the state directly and the
      // control is not sent it again. Its phase goes on to the setter, which touches automation at
      // the start of a drag and releases it at the end.
      g_panner->state.x = n->position.x;
      g_panner->state.y = n->position.y;
      g_panner->state.word = n->position.word;
      g_panner->routines->setPosition(g_panner->target, n->phase, n->position.x, n->position.y);
      UpdateControls(true);
      InvalidateRect(g_panner->pan, nullptr, FALSE);
      return 1;
    case kPanNotifySpeakers: {
      if (!Bound()) return 0;
      // The current LFE bit is kept and the control's speakers are added to it: with 0x3F now and
      // 0x33 from the control the new mask is 0x08 | 0x33 = 0x3B.
      const uint32_t mask = (g_panner->state.channelMask & kLfeOnly) | ChannelMask_FromSpeakerMask(n->position.speakers);
      g_panner->routines->setChannelMask(g_panner->target, mask);
      ChangeAfterEdit();
      return 1;
    }
    case kPanNotifyCustomDraw: {
      const RECT area = n->area;
      const SurroundPannerState& s = g_panner->state;
      // Drawn from back to front: gains, grid, caption, then the trail. The position is the one
      // the control sends with the request, while centre, type and speakers come from the cached
      // state.
      SurroundPanner_DrawSpeakerGains(n->dc, &area, n->position.x, n->position.y, s.centre, s.panType, s.channelMask,
                                      TRUE);
      SurroundPanner_DrawGrid(n->dc, &area, s.panType, s.centre, ChannelMask_ToSpeakerMask(s.channelMask));
      SurroundPanner_DrawCaption(n->dc, &area, s.panType);
      const SurroundPannerTarget& t = g_panner->target;
      // The trail of the automated path appears for a bound target whose automation is not off,
      // and not during playback.
      if (t.automationBound && t.automationMode != kAutomationOff && !TransportState_IsPlaying()) {
        const EnvelopeList* list = nullptr;
        if (QZTRACK* track = TrackOf(t)) list = &track->envelopes;
        else if (MixerChannel* bus = BusOf(t)) {
          const ChannelComponentFindArgs find{Project(), bus, kContextBusTrack, FALSE};
          if (auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find))) list = &row->envelopes;
        }
        SurroundPanner_DrawTrail(n->dc, &area, list, MixerWindow_CurrentTime(), Film());
      }
      return 1;
    }
    case kPanNotifyDragFinished:
      UpdateToolbar();
      return 1;
    case kPanNotifyKey: return OnPanKey(n->key, n->keyData);
    default:
      return 0;
  }
}

// Turns a trackbar's scroll codes into the phases the setters expect. Any bar other than the
// centre's is treated as the smoothness bar, and each has its own drag flag.
void OnTrackbar(HWND bar, int code) {
  if (!Bound()) return;
  const bool centre = bar == Child(kPannerCentreBarId);
  BOOL& dragging = centre ? g_panner->centreDragging : g_panner->smoothDragging;
  const int32_t position = int32_t(SendMessageW(bar, TBM_GETPOS, 0, 0));
  // Other scroll codes, such as line and page steps, pass through unchanged; Bracket reacts to
  // begin and end alone.
  int phase = code;
  if (code == TB_ENDTRACK) {
    phase = kPanCodeEnd;
    dragging = FALSE;
  } else if (!dragging && code == TB_THUMBTRACK) {
    // The common trackbar has no begin of its own: the first move begins the drag.
    dragging = TRUE;
    // The begin carries the value from before the drag, so automation is touched before the first
    // moved value is written.
    if (centre) g_panner->routines->setCentre(g_panner->target, kPanCodeBegin, g_panner->state.centre);
    else g_panner->routines->setSmoothness(g_panner->target, kPanCodeBegin, g_panner->state.smoothness);
    phase = kPanCodeTrack;
  }
  if (centre) {
    const float gain = static_cast<float>(TenthsDbToGain(position, kCentreFloor));
    // Compared in the bar's own tenths, so a gain that falls between two steps does not count as a
    // move. An unmoved bar is ignored except at the end of a drag, which must get through to
    // release the touched parameter.
    const bool changed = GainToTenthsDb(g_panner->state.centre, kCentreFloor) != position;
    if (!changed && phase != kPanCodeEnd) return;
    if (changed) SetFocus(bar);
    // An end without a move writes the exact stored gain and not the bar's rounded one.
    g_panner->routines->setCentre(g_panner->target, phase, changed ? gain : g_panner->state.centre);
  } else {
    const bool changed = int32_t(std::floor(g_panner->state.smoothness * 100)) != position;
    if (!changed && phase != kPanCodeEnd) return;
    if (changed) SetFocus(bar);
    g_panner->routines->setSmoothness(g_panner->target, phase,
                                      changed ? position / 100.0f + 0.000005f : g_panner->state.smoothness);
  }
  ChangeAfterEdit();
}

// Creates the controls with a token size; Layout gives them their places. The rows' windows start
// hidden and are shown by UpdateControls.
void CreateChildren(HWND window) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  g_panner->pan = CreateWindowExW(0, kPanClassName, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                                  (g_panner->state.panType == kSurroundPannerPanTypeFilm ? kPanStyleFilm : 0), 0, 0, 10, 10, window,
                                  reinterpret_cast<HMENU>(kPannerControlId), instance, nullptr);
  const struct {
    int id;
    const wchar_t* cls;
    DWORD style;
    const wchar_t* text;
  } children[] = {
      {kPannerCentreLabelId, WC_STATICW, SS_LEFT, Mixer_Text(IDS_PANNER_CENTRE_LABEL)},
      {kPannerCentreBarId, TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS | WS_TABSTOP, L""},
      {kPannerCentreTextId, WC_STATICW, SS_RIGHT, L"0"},
      {kPannerSmoothLabelId, WC_STATICW, SS_LEFT, Mixer_Text(IDS_PANNER_SMOOTHNESS_LABEL)},
      {kPannerSmoothBarId, TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS | WS_TABSTOP, L""},
      {kPannerSmoothTextId, WC_STATICW, SS_RIGHT, L"0"},
  };
  for (const auto& c : children) {
    HWND w = CreateWindowExW(0, c.cls, c.text, WS_CHILD | c.style, 0, 0, 10, 10, window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    // Stored by id, which is how Child finds them, so the order of the table does not matter but
    // the ids must stay consecutive.
    g_panner->children[c.id - kPannerCentreLabelId] = w;
    if (w) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(QzGetUIFont(100)), FALSE);
  }
  TBBUTTON buttons[6] = {};
  const struct {
    UINT command;
    const wchar_t* text;
  } kButtons[] = {{CMD_PANNER_MOVE_FREE, L"XY"}, {CMD_PANNER_MOVE_X, L"X"}, {CMD_PANNER_MOVE_Y, L"Y"},
                  {0, nullptr},                {CMD_PANNER_LFE_ON, L"LFE"}, {CMD_PANNER_LFE_OFF, L"LFE"}};
  for (int i = 0; i < 6; ++i) {
    buttons[i].iBitmap = I_IMAGENONE;
    buttons[i].idCommand = static_cast<int>(kButtons[i].command);
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = kButtons[i].text ? BTNS_AUTOSIZE | BTNS_BUTTON | BTNS_SHOWTEXT : BTNS_SEP;
    // No string index; the texts are set through TB_SETBUTTONINFOW below, once the toolbar exists.
    buttons[i].iString = -1;
  }
  g_panner->toolbar = ToolbarWrapper_Create(window, kPannerToolbarId, buttons, 6, &g_panner->toolbarTooltip);
  if (HWND bar = ToolbarWrapper_GetToolbar(g_panner->toolbar)) {
    // Needed for the BTNS_SHOWTEXT style to have an effect on the single buttons.
    SendMessageW(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    // Text buttons: no images; the empty image keeps the text's height.
    SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, QzGetUIFontTextHeight(100, L"Ag")));
    for (const auto& b : kButtons) {
      if (!b.text) continue;
      TBBUTTONINFOW info{sizeof(info)};
      info.dwMask = TBIF_TEXT;
      info.pszText = const_cast<wchar_t*>(b.text);
      SendMessageW(bar, TB_SETBUTTONINFOW, b.command, reinterpret_cast<LPARAM>(&info));
    }
  }
}

// Fills the whole client area, because WM_ERASEBKGND erases nothing. The child windows are left
// out by WS_CLIPCHILDREN. The old font and background mode are put back at the end.
void PaintHeaderAndEmpty(HDC dc, const RECT& client) {
  RECT header = {0, 0, client.right, g_panner->headerHeight};
  FillRect(dc, &header, Skin_GetBrush(QZSKINCOLOR_FACE));
  RECT line = {0, header.bottom - 1, client.right, header.bottom};
  FillRect(dc, &line, Skin_GetBrush(QZSKINCOLOR_SHADOW));
  const int mode = SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(104));
  wchar_t text[256];
  wchar_t name[128] = {};
  const SurroundPannerTarget& t = g_panner->target;
  if (QZTRACK* track = TrackOf(t)) {
    // A track without a name is shown by its number.
    if (track->name && track->name[0]) lstrcpynW(name, track->name, 128);
    else QzPrintF(name, Mixer_Text(IDS_TRACK_N), track->displayNumber);
  } else if (MixerChannel* bus = BusOf(t)) {
    Output_GetDisplayName(Project(), bus, name, 128);
  }
  if (Bound())
    QzPrintF(text, L"%s: %s %s", Mixer_Text(IDS_PANNER_CAPTION), name,
             Mixer_Text(t.automationBound ? IDS_PANNER_AUTOMATION : IDS_PANNER_TRIM));
  else
    QzPrintF(text, L"%s", Mixer_Text(IDS_PANNER_CAPTION));
  // The track's badge or the bus's icon says what is panned, as its header or strip shows it.
  RECT r = header;
  r.left += kHeaderInset;
  r.bottom -= 1;  // above the header's line
  // The drawing helper returns where it ended, and the caption starts there. The text colour is
  // set again afterwards, as the helper drew on the same device context.
  if (QZTRACK* track = TrackOf(t)) r.left = PannerHeader_DrawTrackBadge(dc, r, r.left, Project(), track);
  else if (MixerChannel* bus = BusOf(t)) r.left = PannerHeader_DrawBusIcon(dc, r, r.left, bus);
  SetTextColor(dc, Skin_GetColor(QZSKINCOLOR_FACETEXT));
  DrawTextW(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  RECT below = {0, header.bottom, client.right, client.bottom};
  FillRect(dc, &below, Skin_GetBrush(QZSKINCOLOR_FACE));
  if (!ShowsArea()) {
    const bool surround = Project_GetMasterBusMode(Project()) == kMasterModeSurround;
    // The reasons are tested from the general to the particular: no surround master at all, then a
    // target on the LFE alone, then no target.
    const UINT id = !surround ? IDS_PANNER_NO_SURROUND : (Bound() && t.lfeOnly) ? IDS_PANNER_LFE : IDS_PANNER_NONE_SELECTED;
    SelectObject(dc, QzGetUIFont(100));
    RECT message = below;
    // The text is centred in the upper half of the empty area.
    message.bottom = message.top + (message.bottom - message.top) / 2;
    DrawTextW(dc, Mixer_Text(id), -1, &message, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  SetBkMode(dc, mode);
}

// A floating panner made too small to use gets its default size: a pan area
// 18 font heights wide (27 when it already has that width) and the two rows.
void FitFloating() {
  HWND frame = FloatingFrame();
  if (!frame) return;
  const int h = QzGetUIFontTextHeight(100, L"Ag");
  RECT client{};
  GetClientRect(g_panner->window, &client);
  // With a font height of 15 the side is 270 and the client width 278. If the client area is 278
  // wide already, the side becomes 405 and the width 413.
  int side = 18 * h;
  if (client.right == side + 8) side = 27 * h;
  const int width = side + 8, height = side + g_panner->headerHeight + kRows * g_panner->rowHeight;
  // The frame grows by what the panner's client area lacks.
  RECT outer{};
  GetWindowRect(frame, &outer);
  // Adding the difference between wanted and present client size keeps the frame's borders and
  // caption in the sum, whatever their thickness.
  SetWindowPos(frame, nullptr, 0, 0, outer.right - outer.left + width - client.right,
               outer.bottom - outer.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A panner that does not fill its frame takes the size itself.
  GetClientRect(g_panner->window, &client);
  if (client.right != width || client.bottom != height)
    SetWindowPos(g_panner->window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK PannerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The panner object has to be there before the window; returning -1 makes the creation fail.
      if (!g_panner) return -1;
      // Set here and not after CreateWindowExW returns, because Layout and FloatingFrame already
      // need it during creation.
      g_panner->window = window;
      CreateChildren(window);
      OutputMask();
      UpdateControls(false);
      UpdateToolbar();
      Layout();
      if (FloatingFrame()) {
        RECT client{};
        GetClientRect(window, &client);
        if (client.right < kSmallestFloating || client.bottom < kSmallestFloating)
          PostMessageW(window, kMsgFitFloating, 0, 0);
      }
      return 0;
    case WM_DESTROY:
      // The target's hook comes off here, so the bus does not call a panner without a window. The
      // object itself stays, and SurroundPanner_Destroy frees it.
      if (g_panner && g_panner->window == window) {
        g_panner->closing = TRUE;
        if (g_panner->routines) g_panner->routines->attach(g_panner->target, FALSE);
        if (g_panner->toolbar) DestroyWindow(g_panner->toolbar);
        g_panner->toolbar = nullptr;
        g_panner->window = nullptr;
      }
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    // Reports the background as erased, which avoids flicker, since WM_PAINT covers the area.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client{};
      GetClientRect(window, &client);
      if (g_panner) PaintHeaderAndEmpty(dc, client);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Only the pan control sends the larger notification structure, so the id is checked before
      // the cast. Notifications of other children are answered with 0.
      if (g_panner && header && header->idFrom == kPannerControlId)
        return OnPanNotify(reinterpret_cast<const QzPanNotify*>(lParam));
      return 0;
    }
    case WM_HSCROLL:
      // A null lParam means the window's own scroll bar and no trackbar.
      if (g_panner && lParam) OnTrackbar(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return 0;
    case WM_COMMAND:
      if (!g_panner) return 0;
      switch (LOWORD(wParam)) {
        case CMD_PANNER_MOVE_FREE:
        case CMD_PANNER_MOVE_X:
        case CMD_PANNER_MOVE_Y: {
          const int32_t mode = int32_t(SendMessageW(g_panner->pan, kPanMsgGetMoveMode, 0, 0));
          // The visible button shows the current mode, so a click on it moves on to the next one,
          // whichever command it sent; after the third mode comes the first.
          SendMessageW(g_panner->pan, kPanMsgSetMoveMode, (mode + 1) % 3, 0);
          UpdateToolbar();
          return 0;
        }
        case CMD_PANNER_LFE_ON:
        case CMD_PANNER_LFE_OFF:
          ToggleLfeOnly();
          return 0;
        default: return 0;
      }
    case WM_CONTEXTMENU: {
      POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ShowPanTypeMenu(at);
      return 0;
    }
    case WM_SETFOCUS:
      // The window takes no keys itself and hands the focus to the pan control, which reports them
      // back as notifications.
      if (g_panner && !g_panner->closing && g_panner->pan) SetFocus(g_panner->pan);
      return 0;
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), Skin_GetColor(QZSKINCOLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), Skin_GetColor(QZSKINCOLOR_FACE));
      // The returned brush paints the labels' background, so it has to match the background colour
      // set for their text.
      return reinterpret_cast<LRESULT>(Skin_GetBrush(QZSKINCOLOR_FACE));
    case kMsgFitFloating:
      if (g_panner && g_panner->window == window) FitFloating();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HRESULT RegisterClass() {
  return KrnCtl_RegisterClass(kSurroundPannerClass, PannerProc, CS_DBLCLKS);
}

HRESULT Show(const SurroundPannerTarget& target, const Routines* routines, const wchar_t* title) {
  // Asks the mixer window to show the panner, then checks that a window really exists. The table
  // pointer is kept by Bind, so the routines must have static lifetime, as the two tables do.
  if (!SurroundPanner_Window()) MixerWindow_ShowSurroundPannerWindow();
  if (!SurroundPanner_Window()) return E_FAIL;
  Bind(target, routines, title);
  return S_OK;
}

// The model's panner seam, installed at start-up: a track on its way out is
// let go by the open panner (nothing while none is open).
class ModelSide final : public ISurroundPannerWindow {
 public:
  void ReleaseTrack(QZTRACK* track) override {
    // Compares the object as well as the kind, so that releasing another track leaves the panner
    // alone. Without this the target would keep a pointer to a track that is gone.
    if (g_panner && g_panner->target.kind == kPannerTrack && g_panner->target.object == track) SurroundPanner_ClearTarget();
  }
};
ModelSide g_modelSide;

}  // namespace

// Hands back the existing window if there is one and then ignores `parent` and `rect`. The object
// is allocated before the window because WM_CREATE fills it, and it is freed again if the window
// cannot be created.
HWND SurroundPanner_Create(HWND parent, const RECT& rect) {
  if (g_panner && g_panner->window) return g_panner->window;
  if (FAILED(Pan_Register()) || FAILED(RegisterClass())) return nullptr;
  if (!g_panner) g_panner = new (std::nothrow) Panner();
  if (!g_panner) return nullptr;
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kSurroundPannerClass, L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) {
    delete g_panner;
    g_panner = nullptr;
  }
  return window;
}

void SurroundPanner_Destroy() {
  if (!g_panner) return;
  // The window goes first, because its WM_DESTROY still uses the object to detach the target.
  if (g_panner->window) DestroyWindow(g_panner->window);
  delete g_panner;
  g_panner = nullptr;
}

ISurroundPannerWindow* SurroundPanner_ModelSide() { return &g_modelSide; }

HWND SurroundPanner_Window() { return g_panner ? g_panner->window : nullptr; }
HWND SurroundPanner_PanControl() { return g_panner ? g_panner->pan : nullptr; }

// Accepts audio tracks alone. The window and rectangle arguments are not used. The automation mode
// stays 0 unless the target is bound and the track has an automation interface.
HRESULT SurroundPanner_OpenTrack(QZTRACK* track, HWND, const RECT*, BOOL automationBound) {
  if (!track || track->type != QZTRACK_AUDIO) return E_INVALIDARG;
  SurroundPannerTarget t{kPannerTrack, track, TrackMask(track) == kLfeOnly, automationBound ? 1 : 0, 0};
  if (automationBound && track->automation) t.automationMode = track->automation->GetAutomationMode();
  return Show(t, &kTrackRoutines, Mixer_Text(IDS_PANNER_TRACK_TITLE));
}

HRESULT SurroundPanner_OpenBus(MixerChannel* bus, HWND, const RECT*, BOOL automationBound) {
  if (!bus) return E_INVALIDARG;
  SurroundPannerTarget t{kPannerBus, bus, Track_IsLfeOnly(bus) ? 1 : 0, automationBound ? 1 : 0, 0};
  if (automationBound)
    if (CAutomationInterface* a = BusAutomation(bus)) t.automationMode = a->GetAutomationMode();
  return Show(t, &kBusRoutines, Mixer_Text(IDS_PANNER_BUS_TITLE));
}

void SurroundPanner_ClearTarget() {
  if (!g_panner) return;
  // Binding an empty target detaches the old one, clears the state and leaves the window open with
  // its message.
  Bind(SurroundPannerTarget{}, nullptr, nullptr);
}

void SurroundPanner_Revalidate(BOOL relayout) {
  if (!Bound()) return;
  SurroundPannerTarget& t = g_panner->target;
  bool keep = false;
  if (QZTRACK* track = TrackOf(t)) {
    // A track stays bound as long as it is an audio track of the current project.
    keep = track->type == QZTRACK_AUDIO && Project() && track->project == Project();
  } else if (MixerChannel* bus = BusOf(t)) {
    // Membership in the bus list is tested first, so a bus that has left the list is not asked
    // about its routing.
    keep = Project_IsChannelInBusList(Project(), bus) && Project_BusFeedsSurroundMaster(Project(), bus);
  }
  if (!keep) {
    SurroundPanner_ClearTarget();
    return;
  }
  g_panner->routines->refresh(&t);
  ReadState();
  UpdateControls(false);
  UpdateToolbar();
  // The caller says whether the layout can have changed; refreshed values alone do not need it.
  if (relayout) Layout();
  if (g_panner->pan) InvalidateRect(g_panner->pan, nullptr, FALSE);
}

void SurroundPanner_OnOutputChanged() {
  if (!g_panner) return;
  // Any mixer type other than 2 drops the target. With type 2 the work ends early when the number
  // of output channels is the one already stored.
  if (Mixer_GetMixerType(nullptr) != 2) {
    SurroundPanner_ClearTarget();
    return;
  }
  if (Project_GetOutputChannelCount(Project()) == g_panner->outputCount) return;
  ReadState();
  OutputMask();
  UpdateControls(false);
}

// The output is brought up to date first, so the target is then revalidated against the new
// layout. The second mask is not used.
void SurroundPanner_OnRefreshFlags(uint32_t projectMask, uint32_t) {
  if (!g_panner || !g_panner->window) return;
  if (projectMask & QZCHANGE_BUSES) SurroundPanner_OnOutputChanged();
  // A bus routed away from the 5.1 master (or gone) is let go at once, not
  // only at the next play's update.
  if (projectMask & (QZCHANGE_ENVELOPES | kRefreshPannerLayout | QZCHANGE_BUSES)) SurroundPanner_Revalidate(TRUE);
}

BOOL SurroundPanner_GetTarget(SurroundPannerTarget* target) {
  // TRUE means that a panner exists, not that something is bound: an empty panner returns a target
  // of kind kPannerNone.
  if (!g_panner || !target) return FALSE;
  *target = g_panner->target;
  return TRUE;
}

BOOL SurroundPanner_GetState(SurroundPannerState* state) {
  if (!g_panner || !state) return FALSE;
  *state = g_panner->state;
  return TRUE;
}

// Asks the pan control, which holds the mode; 0 stands in when there is no control.
int32_t SurroundPanner_GetMoveMode() {
  return g_panner && g_panner->pan ? int32_t(SendMessageW(g_panner->pan, kPanMsgGetMoveMode, 0, 0)) : 0;
}

int SurroundPanner_HeaderHeight() { return g_panner && g_panner->window ? g_panner->headerHeight : 0; }
