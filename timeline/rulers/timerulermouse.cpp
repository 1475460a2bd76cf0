/*
 * Turns mouse input on the ruler pane into cursor drags, scrubs and pans of the view, and runs the
 * menu that picks the time format and offset. A press reaches TimeRuler_OnMessage, which captures
 * the mouse and sets ctx->dragMode; later messages are dispatched by that mode until a release or
 * a cancel clears it. The cursor drag keeps its state in g_state, shared by all strips, so the
 * begin call must come before the drag and end calls. Format and offset commands change
 * ctx->timeFormat, and for the main timeline the result is also copied to the preferences and the
 * project.
 */
#include "timeline/rulers/timerulermouse.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/base/qzservice.h"
#include "framework/timeformat.h"
#include "media/mediarecord.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/transportsuspension.h"
#include "model/services/audioengine.h"
#include "model/services/trimmer.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/timelineediting.h"
#include "timeline/rulers/cursordrag.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcd.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/rulers/shuttle.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trimmerview.h"
#include "timeline/view/trackviewautoscroll.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/edittextinplace.h"

namespace {

constexpr uint32_t kBandsAll = 0x7fff;
constexpr uint32_t kRefreshRulerFormat = 0x80;
constexpr uint32_t kPanAutoScrollFlags = kAutoHorizontal | kAutoReverse;
constexpr uint32_t kCursorAutoScrollFlags = kAutoHorizontal | kAutoUpdateEachStep;
constexpr int kTimeRulerMouseRightEdgeInset = 5;
constexpr int kPanLimit = 16384;
constexpr int64_t kScrubPieceLimit = 0x7fffffff;
constexpr double kNormalRateLow = 0.75, kNormalRateHigh = 1.25;
constexpr int kFormatNameChars = 64;
constexpr int kUiFontId = 100;
constexpr int kOffsetBoxRightInset = 2;
constexpr int kHandleBottomGap = 2;
constexpr int kMainDefaultFormat = kTimeFormatTimeAndFrames;
constexpr UINT kOffsetErrorStyle = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kOffsetErrorKind = 8;  // a value the user typed

// The formats in the order the menu lists them; the other codes are not offered.
constexpr int32_t kMenuFormats[] = {
    kTimeFormatSamples,       kTimeFormatTime,         kTimeFormatSeconds,     kTimeFormatTimeAndFrames,
    kTimeFormatAbsoluteFrames, kTimeFormatMeasures,    kTimeFormatFeet16mm,    kTimeFormatFeet35mm,
    kTimeFormatSmpteIvtc,     kTimeFormatSmpteFilm,    kTimeFormatSmpteEbu,    kTimeFormatSmpteNonDrop,
    kTimeFormatSmpteDrop,     kTimeFormatSmpte30,      kTimeFormatCdTime,
};

// Without an installed scrub: nothing plays (S_FALSE).
struct NoScrub final : ITimelineScrub {
  HRESULT BeginScrub(QZPROJECT*, void*, int64_t) override { return S_FALSE; }
  HRESULT ScrubBy(QZPROJECT*, int64_t, double) override { return S_FALSE; }
  HRESULT EndScrub(QZPROJECT*, int64_t) override { return S_FALSE; }
};
// The fallback lets the begin and end of a scrub be called without asking whether one is
// installed.
QzService<ITimelineScrub, NoScrub> g_scrub;

// The one cursor drag of the program.
struct ScrubState {
  int mode = kRulerCursorMove;
  // The place up to which the scrub has played; ScrubTo plays the distance from here to the
  // pointer.
  int64_t reference = 0;      // samples
  int64_t lastTime = -1;      // the last frame-quantized cursor time
  uint32_t repaints = 0;      // ruler paints seen at the last move
  // ShowCursor keeps a count, so each hide needs exactly one matching show; this flag pairs them.
  bool pointerHidden = false;
  // Panning requires this as well as the drag mode. A right press does not set it.
  bool pressed = false;       // the ruler is pressed
};
ScrubState g_state;

bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool IsMain(const TrackViewContext* ctx) { return MainTimeline_FromContext(ctx) != nullptr; }
bool IsTrimmer(const TrackViewContext* ctx) { return ctx && ctx == Trimmer_GetView(); }

// The project a cursor drag works in: the trimmer's strip scrubs its media
// within the current project.
QZPROJECT* ScrubProject(const TrackViewContext* ctx) {
  // May still be null; TimeRuler_BeginCursorDrag then falls back to a plain cursor move.
  return ctx->project ? ctx->project : IsTrimmer(ctx) ? App_CurrentProject : nullptr;
}

// The trimmer's media and its audio stream, for a scrub of the trimmer's strip.
TimelineScrubSource g_trimmerSource{};
// Returns a pointer to one shared record, so its contents last only until the next trimmer scrub
// begins. Media without audio still gives a record, with a null stream and index -1.
void* ScrubSource(const TrackViewContext* ctx) {
  if (!IsTrimmer(ctx)) return nullptr;
  QZMEDIA* media = Trimmer_GetMedia();
  MediaStream* audio = media ? media->FindStream(kMediaStreamAudio) : nullptr;
  g_trimmerSource = {kScrubSourceMedia, media, audio, audio ? audio->streamIndex : -1, audio ? audio->streamId : 0};
  return &g_trimmerSource;
}

// The first frame rate the strip's media gives: each video stream's own rate,
// or the project's rate for each of them. 0 without one.
double FrameRateFromMedia(bool mediaRate) {
  // Rates of 0 are passed over: streams giving 0 and 25 yield 25. Without a video stream the
  // result is 0 even when the project's rate is asked for, and the caller then leaves the ruler's
  // rate alone.
  const QZMEDIA* media = Trimmer_GetMedia();
  const int count = media ? media->CountStreamsOfType(kMediaStreamVideo) : 0;
  for (int i = 0; i < count; ++i) {
    const MediaStream* video = media->GetStreamOfType(kMediaStreamVideo, i);
    const double rate = !video ? 0.0 : mediaRate ? video->frameRate : g_appPrefs.defaultTime.frameRate;
    if (rate > 0.0) return rate;
  }
  return 0.0;
}

// Whether the trimmer's frame formats count the media's frames: the trimmer's
// own choice, or its preference while no trimmer registered one.
bool TrimmerUsesMediaRate() {
  const TrimmerFrameRateChoice* choice = Trimmer_ViewFrameRateChoice();
  return choice ? choice->usesMediaRate() : g_appPrefs.trimmer.useMediaFrameRate != 0;
}

// Writes to the same place TrimmerUsesMediaRate reads, so the menu's check mark agrees with the
// last choice.
void TrimmerUseMediaRate(bool media) {
  if (const TrimmerFrameRateChoice* choice = Trimmer_ViewFrameRateChoice()) choice->useMediaRate(media);
  else g_appPrefs.trimmer.useMediaFrameRate = media ? 1 : 0;
}

// Removes separators the menu would begin or end with, or show twice in a row.
void CullSeparators(HMENU menu) {
  // Starting as true makes a separator at the very top count as a repeated one.
  bool previousWasSeparator = true;
  for (int i = 0; i < GetMenuItemCount(menu);) {
    const bool separator = (GetMenuState(menu, i, MF_BYPOSITION) & MF_SEPARATOR) != 0;
    if (separator && (previousWasSeparator || i + 1 == GetMenuItemCount(menu))) {
      DeleteMenu(menu, i, MF_BYPOSITION);
      // The index stays put, because the item after the deleted one has moved into its place.
      continue;
    }
    previousWasSeparator = separator;
    ++i;
  }
}

// While playing, the handle sits on the play line. A playLineX of -32766 or less is not taken as a
// position, and the handle falls back to the cursor.
int HandleX(const TrackViewContext* ctx) {
  if ((ctx->state & kStatePlaying) && ctx->playLineX > -32766) return ctx->playLineX;
  return TrackView_TimeToX(ctx, ctx->cursor);
}

double SampleRate(const TrackViewContext* ctx) {
  const QZPROJECT* project = ScrubProject(ctx);
  const int32_t rate = project ? project->time.sampleRate : ctx->timeFormat.sampleRate;
  return rate > 0 ? rate : 48000.0;
}

// Times are in units of 100 ns. The result is rounded to the nearest sample: 1000 units at 48000
// Hz are 4.8 samples and give 5.
int64_t SamplesAt(const TrackViewContext* ctx, int64_t t) {
  return static_cast<int64_t>(std::floor(t * 1e-7 * SampleRate(ctx) + 0.5));
}

// The auto-scroll zone of a cursor drag reaches one pane height above and below the ruler, so
// small vertical drift does not leave it: a pane at 100 with height 20 gives 80 to 140. On the
// right it ends a little before the pane does.
RECT CursorZone(const TrackViewPane* pane) {
  const int h = pane->height;
  return {pane->rect.left, pane->rect.top - h, pane->rect.left + pane->width - kTimeRulerMouseRightEdgeInset,
          pane->rect.top + 2 * h};
}

// Only entries with the region flag count, so a list without any of them is treated as having no
// CD tracks. Null entries are skipped.
bool HasCdTracks(const TrackViewContext* ctx) {
  const tQZLIST* list = ctx->project ? ctx->project->cdTracks : nullptr;
  for (int i = 0; list && i < list->count; ++i) {
    const _qzmarker* m = *QzList_Item<_qzmarker*>(const_cast<tQZLIST*>(list), i);
    if (m && (m->flags & QZMARKER_F_REGION)) return true;
  }
  return false;
}

// The mode a press starts: the preference, changed by the held keys.
int PressMode(bool ctrl, bool alt) {
  // The pair must be tested first, since either single-key test below would also match it.
  if (ctrl && alt) return kRulerCursorMove;
  if (ctrl) return kRulerCursorPreview;
  if (alt) return kRulerCursorScrub;
  return g_appPrefs.timeRuler.dragMode;
}

// Used by the right button: preview and scrub change places, while a plain move stays a plain
// move.
int SwappedMode() {
  const int m = g_appPrefs.timeRuler.dragMode;
  return m == kRulerCursorPreview ? kRulerCursorScrub : m == kRulerCursorScrub ? kRulerCursorPreview : m;
}

// Must follow the matching end call, because it clears the dragMode by which that call is chosen.
void AfterRelease(TrackViewContext* ctx) {
  TrackView_StopAutoScroll(ctx);
  g_state.pressed = false;
  TrackView_Invalidate(ctx, kBandsAll);
  ctx->dragMode = 0;
  TimelineEditing_ClearSnapIndicator(ctx);
}

void Release(TrackViewContext* ctx) {
  // Only this window's own capture is given up; one held by another window stays.
  if (ctx->window && GetCapture() == ctx->window) ReleaseCapture();
}

// The format record becomes the project's and the program's.
void PublishFormat(TrackViewContext* ctx) {
  // Callers do this for the main timeline only. The preferences take just the format and the
  // offset, while the project receives the whole record, including its frame and sample rates.
  g_appPrefs.defaultTime.timeFormat = ctx->timeFormat.timeFormat;
  g_appPrefs.defaultTime.rulerOffset = ctx->timeFormat.rulerOffset;
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshRulerFormat);
  if (ctx->project) ctx->project->time = ctx->timeFormat;
}

// A new ruler offset moves where the main timeline's bars begin: the
// program-wide format takes the ruler's, and the plug-in tempo host and the
// metronome take it up again while the transport is held.
void ResyncTempoWithOffset(TrackViewContext* ctx) {
  App_TimeFormat = ctx->timeFormat;
  // The program-wide format is already set by now, so a strip without a project still updates it;
  // only the tempo sync needs one.
  if (!ctx->project) return;
  // Holds the transport until the function returns, so it must stay a named local that outlives
  // the sync call.
  TransportSuspension held;
  FxTempo_SyncWithProject(Project_GetTempoMap(ctx->project));
}

// Plays the signed distance from the last reference to `samples`. The rate is the time one pixel
// covers divided by the preference: 100,000,000 units over 1000 pixels with a preference of 50,000
// give 2.0. The lower bound of 1.0 on the preference prevents a division by zero.
void ScrubTo(TrackViewContext* ctx, int64_t samples) {
  int64_t delta = samples - g_state.reference;
  double rate = ctx->width > 0 ? (static_cast<double>(ctx->visibleDuration) / ctx->width) /
                                     std::max(g_appPrefs.timeRuler.scrubUnitsPerPixel, 1.0)
                               : 1.0;
  // Rates close to normal become exactly normal, for example 1.2 becomes 1.0. The cap comes
  // afterwards, so a maximum of 0.5 still wins; a maximum of 0 or less means no cap.
  if (rate >= kNormalRateLow && rate <= kNormalRateHigh) rate = 1.0;
  if (g_appPrefs.timeRuler.maxScrubRate > 0) rate = std::min(rate, g_appPrefs.timeRuler.maxScrubRate);
  // Long distances go out in pieces that fit a signed 32-bit count: 3,000,000,000 samples become
  // 2,147,483,647 and then 852,516,353.
  while (delta != 0 && g_scrub.Installed()) {
    const int64_t piece = std::clamp<int64_t>(delta, -kScrubPieceLimit, kScrubPieceLimit);
    g_scrub->ScrubBy(ScrubProject(ctx), piece, rate);
    delta -= piece;
  }
  // Moves on even when nothing was played, so skipped distance does not pile up for the next call.
  g_state.reference = samples;
}

// Item 0 of the ruler for what drives the strip from outside: a one-pixel
// place on the ruler, away from the cursor's handle, where a click is the
// ruler's own (its pan, its menu). 0 when the ruler is too narrow for one.
bool RulerItemRect(const TrackViewContext* ctx, const TrackViewPane* pane, RECT* rect) {
  // On entry rect->left carries the item number, and the ruler has only item 0.
  if (rect->left != 0 || pane->rect.right - pane->rect.left <= 0 || pane->rect.bottom <= pane->rect.top) return false;
  const int hx = HandleX(ctx);
  // These bounds must match the handle zone in TimeRuler_HitTest. With the handle at 100 the zone
  // is 89 to 111.
  const int clearLeft = hx - kCursorHandleWidth / 2 - kRulerHandleSlackLeft;
  const int clearRight = hx + kCursorHandleWidth / 2 + kRulerHandleSlackRight;
  int x = static_cast<int>((pane->rect.left + pane->rect.right) / 2);
  // Starts from the middle of the pane and steps aside only when the handle covers it, first to
  // the right (113 for a handle at 100), else to the left of the zone.
  if (x >= clearLeft && x < clearRight) x = clearRight + 1 < pane->rect.right ? clearRight + 1 : clearLeft - 2;
  if (x < pane->rect.left || x >= pane->rect.right) return false;
  const int y = static_cast<int>((pane->rect.top + pane->rect.bottom) / 2);
  *rect = RECT{x, y, x + 1, y + 1};
  return true;
}

}  // namespace

void TimeRuler_InstallScrub(ITimelineScrub* service) { g_scrub.Install(service); }

int TimeRuler_CursorDragMode() { return g_state.mode; }

// Holding Ctrl or Alt makes the whole ruler count as the handle, so a press anywhere starts a
// cursor drag. TimeRuler_OnMessage reads the part back from the low 16 bits of ctx->hitCode.
uint32_t TimeRuler_HitTest(TrackViewContext* ctx, TrackViewPane* pane, int x, int) {
  const int hx = HandleX(ctx);
  const bool inside = x >= hx - kCursorHandleWidth / 2 - kRulerHandleSlackLeft &&
                      x < hx + kCursorHandleWidth / 2 + kRulerHandleSlackRight;
  if (!inside && !Down(VK_CONTROL) && !Down(VK_MENU)) return pane->hitBase;
  return pane->hitBase | (ctx->selectionLength < 0 ? kRulerPartHandleReversed : kRulerPartHandle);
}

void TimeRuler_BeginCursorDrag(TrackViewContext* ctx, TrackViewPane*, int x, int, int mode) {
  const int64_t t = TrackView_XToTime(ctx, x);
  SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
  // Without a project there is nothing to scrub, so both preview and scrub become a plain move.
  if (!ScrubProject(ctx)) mode = kRulerCursorMove;
  g_state.mode = mode;
  g_state.lastTime = -1;
  // Taken at the start so that TimeRuler_DragCursor moves the pointer only after a paint that
  // happens during this drag.
  g_state.repaints = g_timeRulerRepaintCount;
  ctx->dragMode = kDragModeCursor;
  if (mode == kRulerCursorScrub) {
    g_scrub->BeginScrub(ScrubProject(ctx), ScrubSource(ctx), t);
    // The pointer is hidden because the scrub keeps moving it to the handle.
    ShowCursor(FALSE);
    g_state.pointerHidden = true;
    g_state.reference = SamplesAt(ctx, t);
    // A scrub leaves the cursor where it is; the position is settled only in
    // TimeRuler_EndCursorDrag.
    return;
  }
  const int64_t q = TrackView_QuantizeToFrame(ctx, t);
  g_state.lastTime = q;
  TrackView_SetCursorAndSelection(ctx, q, 0, mode == kRulerCursorPreview ? uint32_t{kSelectScrub} : 0u);
}

void TimeRuler_DragCursor(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  switch (g_state.mode) {
    case kRulerCursorPreview: {
      const int64_t q = TrackView_QuantizeToFrame(ctx, TrackView_XToTime(ctx, x));
      // A move within the same frame is dropped, so its preview is not played again; the
      // auto-scroll check is skipped with it.
      if (q == g_state.lastTime) return;
      g_state.lastTime = q;
      TrackView_SetCursorAndSelection(ctx, q, 0, kSelectScrub);
      const RECT zone = CursorZone(pane);
      TrackView_CheckAutoScroll(ctx, x, y, &zone, nullptr, kCursorAutoScrollFlags);
      return;
    }
    case kRulerCursorScrub: {
      ScrubTo(ctx, SamplesAt(ctx, TrackView_XToTime(ctx, x)));
      if (g_state.repaints != g_timeRulerRepaintCount && ctx->window) {
        // The handle moved with the play position: the pointer follows it.
        g_state.repaints = g_timeRulerRepaintCount;
        // Uses the x recorded by the last paint, so the pointer lands on the handle as drawn.
        const int hx = TimeRuler_Data(pane)->handleX;
        POINT p{hx, pane->rect.top + pane->height - kCursorHandleHeight / 2 - kHandleBottomGap};
        ClientToScreen(ctx->window, &p);
        SetCursorPos(p.x, p.y);
        // SetCursorPos causes another mouse move. With the reference set to the handle, that move
        // has almost no distance to play; otherwise the jump itself would be scrubbed.
        g_state.reference = SamplesAt(ctx, TrackView_XToTime(ctx, hx));
      }
      return;
    }
    default:
      // Shift is read from the keyboard because this function receives no key flags from the mouse
      // message.
      Timeline_DragCursor(ctx, pane, GetKeyState(VK_SHIFT) & 0x8000 ? MK_SHIFT : 0, x, y);
      return;
  }
}

// A finished scrub ends at the play position rounded to a frame, a cancelled one at the unchanged
// cursor. In the other modes `cancel` makes no difference here: the cursor stays where the last
// move put it.
void TimeRuler_EndCursorDrag(TrackViewContext* ctx, TrackViewPane*, int, int, bool cancel) {
  if (g_state.mode == kRulerCursorScrub) {
    const int64_t at = cancel ? ctx->cursor : TrackView_QuantizeToFrame(ctx, ctx->playPosition);
    g_scrub->EndScrub(ScrubProject(ctx), at);
    if (g_state.pointerHidden) ShowCursor(TRUE);
    g_state.pointerHidden = false;
  } else {
    TrackView_StopAutoScroll(ctx);
  }
  g_state.mode = kRulerCursorMove;
}

void TimeRuler_PanView(TrackViewContext* ctx, TrackViewPane* pane, int x, int y) {
  if (x < pane->rect.left || x >= pane->rect.left + pane->width) {
    // Kept current while auto-scroll runs, so the view does not jump when the pointer comes back
    // into the pane.
    ctx->lastDragX = x;
    const RECT zone{pane->rect.left, pane->rect.top - pane->height, pane->rect.left + pane->width,
                    pane->rect.top + 2 * pane->height};
    TrackView_CheckAutoScroll(ctx, x, y, &zone, nullptr, kPanAutoScrollFlags);
    return;
  }
  TrackView_StopAutoScroll(ctx);
  // Dragging left gives a positive amount: 10 pixels at 100,000,000 units over 1000 pixels scroll
  // by 1,000,000. The clamp bounds what a single move can scroll.
  const int pixels = std::clamp(ctx->lastDragX - x, -kPanLimit, kPanLimit);
  if (pixels != 0 && ctx->width > 0)
    TrackView_ScrollBy(ctx, MulDiv64(ctx->visibleDuration, pixels, ctx->width), 0);
  ctx->lastDragX = x;
  ctx->lastDragY = y;
}

LRESULT TimeRuler_OnMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam) {
  // Must come before the coordinates are unpacked, because here lparam is a RECT pointer that also
  // receives the answer.
  if (message == kMsgPaneItemRect) {
    auto* rect = reinterpret_cast<RECT*>(lparam);
    return rect && RulerItemRect(ctx, pane, rect) ? 1 : 0;
  }
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  const bool captured = ctx->window && GetCapture() == ctx->window;
  const uint32_t part = ctx->hitCode & 0xFFFF;
  const bool onHandle = part == kRulerPartHandle || part == kRulerPartHandleReversed;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A press while the other button is down is ignored, so a second drag cannot start inside a
      // running one. The right button has the same guard.
      if (wparam & MK_RBUTTON) return 0;
      ctx->dragStartX = ctx->lastDragX = x;
      ctx->dragStartY = ctx->lastDragY = y;
      g_state.pressed = true;
      // Set before the cursor drag may begin, since TimeRuler_BeginCursorDrag replaces it with
      // kDragModeCursor.
      ctx->dragMode = kRulerDragPressed;
      if (ctx->window) SetCapture(ctx->window);
      // Mouse messages carry a flag for Ctrl but none for Alt, so Alt is read from the keyboard.
      const bool ctrl = (wparam & MK_CONTROL) != 0, alt = Down(VK_MENU);
      if (onHandle || ctrl || alt) TimeRuler_BeginCursorDrag(ctx, pane, x, y, PressMode(ctrl, alt));
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      if (wparam & MK_LBUTTON) return 0;
      if (ctx->window) SetCapture(ctx->window);
      // Off the handle nothing starts here; the menu waits for the button's release.
      if (onHandle) TimeRuler_BeginCursorDrag(ctx, pane, x, y, SwappedMode());
      return 0;
    case WM_MOUSEMOVE:
      if (!captured) return 0;
      // The first move turns a press into a pan, so a click without movement never scrolls the
      // view.
      if (ctx->dragMode == kRulerDragPressed) {
        TrackView_Invalidate(ctx, kBandsAll);
        ctx->dragMode = kRulerDragPanning;
      }
      if (ctx->dragMode == kRulerDragPanning && g_state.pressed) TimeRuler_PanView(ctx, pane, x, y);
      else if (ctx->dragMode == kDragModeTimeSelection) Timeline_DragTimeSelection(ctx, pane, wparam, x, y);
      else if (ctx->dragMode == kDragModeCursor) TimeRuler_DragCursor(ctx, pane, x, y);
      return 0;
    case WM_LBUTTONUP:
      if (captured) {
        // The drag is ended while the mouse is still captured and dragMode still names it;
        // AfterRelease then clears the mode.
        if (ctx->dragMode == kDragModeTimeSelection) Timeline_EndTimeSelectionDrag(ctx, pane, x, y, false);
        else if (ctx->dragMode == kDragModeCursor) TimeRuler_EndCursorDrag(ctx, pane, x, y, false);
        Release(ctx);
      }
      AfterRelease(ctx);
      return 0;
    case WM_RBUTTONUP:
      if (!captured) return 0;
      Release(ctx);
      if (ctx->dragMode == kDragModeCursor) {
        TimeRuler_EndCursorDrag(ctx, pane, x, y, false);
        AfterRelease(ctx);
        return 0;
      }
      // Reached only when the right button was not dragging the cursor. The capture is already
      // released, since a popup menu takes the mouse for itself.
      TrackView_ShowContextMenu(ctx, x, y, ctx->hitCode, 1);
      return 0;
    case WM_CANCELMODE:
      if (captured) {
        if (ctx->dragMode == kDragModeTimeSelection) Timeline_EndTimeSelectionDrag(ctx, pane, x, y, true);
        else if (ctx->dragMode == kDragModeCursor) TimeRuler_EndCursorDrag(ctx, pane, x, y, true);
        Release(ctx);
      }
      AfterRelease(ctx);
      return 0;
    case kMsgAutoScrollTick:
      // The view has moved under a resting pointer, so the drag is repeated at the same x to bring
      // the cursor along. A scrub does not use auto-scroll and is left out.
      if (captured && ctx->dragMode == kDragModeCursor && g_state.mode != kRulerCursorScrub)
        TimeRuler_DragCursor(ctx, pane, x, y);
      return 0;
    case WM_CONTEXTMENU: {
      HMENU menu = TimeRuler_CreateFormatMenu(ctx);
      if (!menu) return 0;
      // With TPM_RETURNCMD the chosen id is returned instead of being sent as a command, and 0
      // means nothing was picked. Both the message and the menu use screen coordinates, so none
      // are converted.
      const UINT id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, GET_X_LPARAM(lparam),
                                     GET_Y_LPARAM(lparam), 0, ctx->window, nullptr);
      DestroyMenu(menu);
      if (id) TimeRuler_OnCommand(ctx, pane, id);
      return 0;
    }
    default:
      return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}

// The caller owns the returned menu and must destroy it. The frame rate items are added for every
// strip; TimeRuler_InitFormatMenu removes them where they do not apply.
HMENU TimeRuler_CreateFormatMenu(TrackViewContext* ctx) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  wchar_t name[kFormatNameChars];
  const struct {
    UINT id, text;
  } kRateItems[] = {{kCmdUseMediaFrameRate, IDS_USE_MEDIA_FRAME_RATE},
                    {kCmdUseProjectFrameRate, IDS_USE_PROJECT_FRAME_RATE}};
  for (const auto& item : kRateItems) {
    // A missing string leaves the item usable, labelled with its command number.
    if (QzLoadString(nullptr, item.text, name, kFormatNameChars) <= 0) swprintf(name, kFormatNameChars, L"%u", item.id);
    AppendMenuW(menu, MF_STRING, item.id, name);
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (int32_t code : kMenuFormats) {
    if (QzLoadString(nullptr, IDS_RULER_FORMAT_FIRST + code, name, kFormatNameChars) <= 0)
      swprintf(name, kFormatNameChars, L"%d", code);
    // The id is the first format's id plus the code, which TimeRuler_OnCommand undoes by
    // subtraction; the menu's order therefore does not matter.
    AppendMenuW(menu, MF_STRING, kCmdRulerFormatFirst + code, name);
  }
  TimeRuler_InitFormatMenu(ctx, menu);
  if (IsMain(ctx)) {
    wchar_t text[kFormatNameChars];
    if (QzLoadString(nullptr, IDS_SET_TIME_AT_CURSOR, text, kFormatNameChars) <= 0) text[0] = 0;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | (ctx->timeFormat.timeFormat == kTimeFormatCdTime ? MF_GRAYED : 0),
                kCmdSetTimeAtCursor, text);
  }
  return menu;
}

void TimeRuler_InitFormatMenu(TrackViewContext* ctx, HMENU menu) {
  if (!menu) return;
  EnableMenuItem(menu, kCmdRulerFormatCdTime, MF_BYCOMMAND | (HasCdTracks(ctx) ? MF_ENABLED : MF_GRAYED));
  // Keeps the id inside the radio group when the stored code is out of range; -1, for example, is
  // treated as 0.
  const int code = std::clamp(ctx->timeFormat.timeFormat, 0, kTimeFormatCodeCount - 1);
  CheckMenuRadioItem(menu, kCmdRulerFormatFirst, kCmdRulerFormatLast, kCmdRulerFormatFirst + code, MF_BYCOMMAND);
  if (IsTrimmer(ctx)) {
    // Only the trimmer shows media of its own, whose frames its formats may count.
    CheckMenuRadioItem(menu, kCmdUseMediaFrameRate, kCmdUseProjectFrameRate,
                       TrimmerUsesMediaRate() ? kCmdUseMediaFrameRate : kCmdUseProjectFrameRate,
                       MF_BYCOMMAND);
    return;
  }
  DeleteMenu(menu, kCmdUseMediaFrameRate, MF_BYCOMMAND);
  DeleteMenu(menu, kCmdUseProjectFrameRate, MF_BYCOMMAND);
  // Deleting both rate items leaves their separator at the top of the menu, which this removes.
  CullSeparators(menu);
}

int TimeRuler_OnCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT id) {
  if (!ctx) return 0;
  if (id >= kCmdRulerFormatFirst && id <= kCmdRulerFormatLast) {
    int code = static_cast<int>(id - kCmdRulerFormatFirst);
    // The menu grays this item without CD tracks, but the command can also arrive another way, so
    // it falls back to time and frames.
    if (code == kTimeFormatCdTime && !HasCdTracks(ctx)) code = kMainDefaultFormat;
    ctx->timeFormat.timeFormat = code;
    if (ctx->window) {
      TrackView_RelayoutPanes(ctx);
      TrackView_Invalidate(ctx, kBandsAll);
    }
    if (IsMain(ctx)) PublishFormat(ctx);
    return 1;
  }
  if ((id == kCmdUseMediaFrameRate || id == kCmdUseProjectFrameRate) && IsTrimmer(ctx)) {
    const bool mediaRate = id == kCmdUseMediaFrameRate;
    // The choice is stored before the media is looked at, so it is kept even when no rate is found
    // and the ruler stays unchanged.
    TrimmerUseMediaRate(mediaRate);
    const double rate = FrameRateFromMedia(mediaRate);
    if (rate <= 0.0) return 0;
    ctx->timeFormat.frameRate = rate;
    // Applied again because the frame rate has just changed.
    TrackView_SetGridSpacing(ctx, g_appPrefs.editing.gridSpacing);
    TrackView_Invalidate(ctx, kBandsAll);
    return 0;
  }
  if (id == kCmdSetTimeAtCursor) TimeRuler_EditOffset(ctx, pane ? pane : ctx->panes[kPaneRuler]);
  return 0;
}

HRESULT TimeRuler_ApplyOffsetText(TrackViewContext* ctx, const wchar_t* text) {
  if (!ctx || !text) return E_POINTER;
  wchar_t shown[kRulerOffsetTextChars + 1];
  QzNanoTimeToText(&ctx->timeFormat, ctx->cursor, shown, kRulerOffsetTextChars + 1);
  // The shown text is rounded to the format, so parsing it back could shift the offset although
  // the user changed nothing.
  if (wcscmp(shown, text) == 0) return S_FALSE;
  // Parsing uses a copy, so a failure leaves the ruler untouched. With the cursor at 50, a base of
  // 10 and text meaning 20, the parse gives 30 and the new offset is 50 - (30 - 10) = 30; the
  // cursor then shows 20.
  QZTIMESETTINGS base = ctx->timeFormat;
  base.rulerOffset = IsMain(ctx) ? Project_GetFirstCDTrackPregapStart(ctx->project) : 0;
  int64_t parsed = 0;
  const HRESULT hr = QzTextToNanoTime(&base, text, &parsed);
  if (FAILED(hr)) return hr;
  // The parse added the base back; the displayed time is parsed less the base.
  ctx->timeFormat.rulerOffset = ctx->cursor - (parsed - base.rulerOffset);
  if (IsMain(ctx)) {
    PublishFormat(ctx);
    ResyncTempoWithOffset(ctx);
  }
  TrackView_Invalidate(ctx, kBandsAll);
  return S_OK;
}

// Makes the cursor show the base itself: with the cursor at 50 and a base of 10 the offset becomes
// 40 and the label reads 10. Outside the main timeline the base is 0.
void TimeRuler_ResetOffset(TrackViewContext* ctx) {
  if (!ctx) return;
  const int64_t base = IsMain(ctx) ? Project_GetFirstCDTrackPregapStart(ctx->project) : 0;
  ctx->timeFormat.rulerOffset = ctx->cursor - base;
  if (IsMain(ctx)) {
    PublishFormat(ctx);
    ResyncTempoWithOffset(ctx);
  }
  TrackView_Invalidate(ctx, kBandsAll);
}

void TimeRuler_EditOffset(TrackViewContext* ctx, TrackViewPane* pane) {
  if (!ctx || !ctx->window || !pane) return;
  // Scrolling and repainting come first, because the edit box is placed at the cursor's x, which
  // the scroll changes.
  TrackView_ScrollToCursor(ctx, kScrollCentre);
  UpdateWindow(ctx->window);
  wchar_t text[kRulerOffsetTextChars + 1];
  QzNanoTimeToText(&ctx->timeFormat, ctx->cursor, text, kRulerOffsetTextChars + 1);
  HDC dc = GetDC(ctx->window);
  HGDIOBJ old = SelectObject(dc, QzGetUIFont(kUiFontId));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(ctx->window, dc);
  const int x = TrackView_TimeToX(ctx, ctx->cursor);
  RECT box{x, pane->rect.top + 1, x + kRulerOffsetBoxChars * std::max<int>(tm.tmAveCharWidth, 1),
           pane->rect.top + tm.tmHeight + 3};
  const int right = pane->rect.left + pane->width - kOffsetBoxRightInset;
  // A box that passes the pane's right edge is shifted left at full width: 300 to 428 against an
  // edge of 400 moves by -28.
  if (box.right > right) OffsetRect(&box, right - box.right, 0);
  QZEDITTEXTINPLACE edit{text, kRulerOffsetTextChars, QzGetUIFont(kUiFontId), 0, FALSE};
  int reason = 0;
  // Anything but S_OK leaves the offset as it was.
  if (QzHidingDialog_EditTextInPlace(ctx->window, box, &edit, &reason) != S_OK) return;
  // A text the ruler's format does not read says so and leaves the labels as they were.
  const HRESULT hr = TimeRuler_ApplyOffsetText(ctx, text);
  if (FAILED(hr)) QzErrorHandler_MsgBox(ctx->window, kOffsetErrorStyle, 0, hr, text, kOffsetErrorKind);
}

LRESULT TimelineRulers_OnCommand(TrackViewContext* ctx, UINT id) {
  if (!ctx) return 1;
  if ((id >= kCmdRulerFormatFirst && id <= kCmdRulerFormatLast) || id == kCmdUseMediaFrameRate ||
      id == kCmdUseProjectFrameRate || id == kCmdSetTimeAtCursor) {
    // The result is not passed on: it tells whether a format was set, while this function's 0
    // means the command was handled.
    TimeRuler_OnCommand(ctx, ctx->panes[kPaneRuler], id);
    return 0;
  }
  // Insert commands from the menus go to the bar whose list they change.
  const int bar = id == kCmdInsertMarker || id == kCmdInsertRegion    ? kPaneMarkerBar
                  : id == kCmdInsertCdTrack || id == kCmdInsertCdIndex ? kPaneCdBar
                  : id == kCmdInsertCommandMarker                      ? kPaneCommandBar
                  : id == kCmdInsertKeyframeMarker                     ? kPaneKeyframeMarkers
                                                                       : -1;
  // A bar without state does not take the command, which then goes on to the tests below.
  if (bar >= 0 && MarkerBar_State(ctx->panes[bar])) return MarkerBar_OnCommand(ctx, ctx->panes[bar], id, nullptr, nullptr);
  if (id == kCmdMarkIn) {
    TrackView_SelectMarkIn(ctx);
    return 0;
  }
  if (id == kCmdMarkOut) {
    TrackView_SelectMarkOut(ctx);
    return 0;
  }
  return Shuttle_OnCommand(ctx, id);
}

// Only copies the settings: it neither redraws nor publishes them, unlike TimeRuler_FollowProject.
// A null project leaves the strip's format as it is.
void TimeRuler_AttachProject(TrackViewContext* ctx, const QZPROJECT* project) {
  if (ctx && project) ctx->timeFormat = project->time;
}

void TimeRuler_FollowProject(TrackViewContext* ctx) {
  if (!ctx || !ctx->project) return;
  ctx->timeFormat = ctx->project->time;
  if (ctx->window) {
    // The new format may need a different layout, so the panes are arranged before the redraw. A
    // strip without a window only takes the settings.
    TrackView_RelayoutPanes(ctx);
    TrackView_Invalidate(ctx, kBandsAll);
  }
  if (IsMain(ctx)) PublishFormat(ctx);
}
