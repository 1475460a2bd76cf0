/*
 * Finds where an event's buttons sit, hit-tests them, and carries a left press from button down to
 * the command run on release. EventButtons_Layout is the common source of geometry for the four
 * right-end buttons, while the two transition buttons get their centres from
 * TransitionLane_ButtonCentre. A press stores part, event and row in MainTimeline and sets
 * ctx->dragMode. Moves, release and painting then work from those stored fields, and the centre is
 * worked out afresh each time, so it follows the current layout. EndPress clears this state on
 * both release and cancel.
 */
#include "timeline/edit/eventbuttons.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/edit/transitionlane.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/layout/paneitemevents.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/paint/visibleitems.h"

namespace {

constexpr int kPieceInset = 2;        // event pieces stand 2 pixels inside the row
constexpr int kPieceBottomInset = 3;  // and 3 above its bottom (the row's separator line)

// Commands of the buttons.
constexpr UINT kCmdAudioEventFx = CMD_EVENT_AUDIO_FX;
constexpr UINT kCmdVideoEventFx = CMD_TOOLS_VIDEO_VIDEO_EVENT_FX;
constexpr UINT kCmdEventPanCrop = CMD_TOOLS_VIDEO_VIDEO_EVENT_PAN_CROP;
constexpr UINT kCmdTransitionIn = CMD_EVENT_TRANSITION_IN;
constexpr UINT kCmdTransitionOut = CMD_EVENT_TRANSITION_OUT;
constexpr UINT kCmdMediaFx = CMD_TOOLS_VIDEO_MEDIA_FX;
constexpr UINT kCmdEditGeneratedMedia = CMD_EVENT_EDIT_GENERATED_MEDIA;
constexpr UINT kCmdRegenerateMusic = CMD_EVENT_REGENERATE_MUSIC;

// Tooltip strings.
constexpr UINT IDS_EVENT_FX_BUTTON = 16057;
constexpr UINT IDS_TRANSITION_BUTTON = 2014;
constexpr UINT IDS_PAN_CROP_BUTTON = 2015;
constexpr UINT IDS_GENERATED_MEDIA_BUTTON = 2016;
constexpr UINT IDS_REGENERATE_BUTTON = 44716;

enum { kButtonFx = 0, kButtonPanCrop = 1, kButtonGenerated = 2, kButtonRegenerate = 3 };
// Indexed by button number, as are kButtonTips, EventButtonLayout::centre and the bits of
// EventButtonLayout::shown. The order has to agree with the bits that EventButtons_Place returns,
// so a new button needs an entry at the same index in both tables.
constexpr uint32_t kButtonParts[kEventButtonCount] = {kPartFxButton, kPartPanCropButton, kPartGeneratedMediaButton,
                                                      kPartRegenerateButton};
constexpr UINT kButtonTips[kEventButtonCount] = {IDS_EVENT_FX_BUTTON, IDS_PAN_CROP_BUTTON,
                                                 IDS_GENERATED_MEDIA_BUTTON, IDS_REGENERATE_BUTTON};

// An event without an active take, or a take without media, counts as not generated, so callers
// need no null checks of their own.
bool GeneratedMedia(const QZEVENT* event) {
  const QZMEDIA* media = event && event->activeTake ? event->activeTake->media : nullptr;
  return media && (media->flags & QZMEDIA_F_GENERATED) != 0;
}

// Gives -1 for parts outside the table, the transition buttons among them. Callers test for that
// before shifting 1u by the result, because a negative shift count is undefined.
int ButtonOfPart(uint32_t part) {
  for (int i = 0; i < kEventButtonCount; ++i)
    if (kButtonParts[i] == part) return i;
  return -1;
}

// The right and bottom edges are exclusive, as PtInRect treats them. This square serves drawing,
// repainting and the inside test of a held button; the first hit test uses kEventButtonHitHalf
// instead.
RECT PressSquare(POINT centre) {
  const int half = kEventButtonSize / 2;
  return RECT{centre.x - half, centre.y - half, centre.x + half, centre.y + half};
}

bool Inside(POINT centre, int x, int y) {
  const RECT r = PressSquare(centre);
  const POINT p{x, y};
  return PtInRect(&r, p) != FALSE;
}

// The centre of the held button; false once it is no longer shown.
bool HeldCentre(const TrackViewContext* ctx, const MainTimeline* timeline, POINT* centre) {
  // The transition parts have no entry in kButtonParts, so they must branch off before
  // ButtonOfPart, which would report them as not shown.
  if (timeline->buttonPart == kPartTransitionInButton || timeline->buttonPart == kPartTransitionOutButton)
    return TransitionLane_ButtonCentre(ctx, timeline->buttonEvent, timeline->buttonRow, timeline->buttonPart, centre);
  EventButtonLayout layout{};
  const int button = ButtonOfPart(timeline->buttonPart);
  if (button < 0 || !EventButtons_Layout(ctx, timeline->buttonEvent, timeline->buttonRow, &layout) ||
      !(layout.shown & (1u << button)))
    return false;
  *centre = layout.centre[button];
  return true;
}

void RepaintButton(TrackViewContext* ctx, const MainTimeline* timeline) {
  POINT centre{};
  if (!ctx->window || !HeldCentre(ctx, timeline, &centre)) return;
  // Invalidating alone would only copy the old picture back from the off-screen DC, so the cache
  // has to be marked dirty as well.
  ctx->cacheDirty = 1;  // the buttons are painted with the events
  const RECT r = PressSquare(centre);
  InvalidateRect(ctx->window, &r, FALSE);
}

void EndPress(TrackViewContext* ctx, MainTimeline* timeline) {
  // Comes before the fields are cleared, since HeldCentre reads them to find the square to
  // repaint.
  RepaintButton(ctx, timeline);
  timeline->buttonPart = 0;
  timeline->buttonEvent = nullptr;
  timeline->buttonRow = -1;
  timeline->buttonInside = 0;
  timeline->buttonOpen = 0;
  ctx->dragMode = 0;
  // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so the press is already fully
  // cleared by then. The test leaves alone a capture that another window has taken in the
  // meantime.
  if (GetCapture() == ctx->window) ReleaseCapture();
}

// Runs the held button's command on release inside it.
void Run(TrackViewContext* ctx, MainTimeline* timeline, bool alt) {
  QZEVENT* event = timeline->buttonEvent;
  const UINT command = EventButtons_CommandFor(timeline->buttonPart, event, alt);
  // Part 0 or a generated-media button without generated media yields no command; the caller's
  // EndPress still ends the press.
  if (!command) return;
  // Released first: the command's window or error box takes the mouse.
  if (GetCapture() == ctx->window) ReleaseCapture();
  // While this is set, EventButtons_Held keeps reporting the button even if the mouse has moved
  // off it, so it stays drawn as held until the command returns.
  timeline->buttonOpen = 1;
  RepaintButton(ctx, timeline);
  const TrackViewCommandTarget target{timeline->buttonPart, event->track, 0, event};
  TrackView_OnEventCommand(ctx, ctx->panes[kPaneEventArea], command, &target);
  timeline->buttonOpen = 0;
}

}  // namespace

bool EventButtons_Layout(const TrackViewContext* ctx, const QZEVENT* event, int trackIndex,
                         EventButtonLayout* layout) {
  *layout = EventButtonLayout{};
  if (!EventButtons_Wanted(event)) return false;
  TrackRowLayout row{};
  if (!TrackView_LayoutTrackRow(ctx, trackIndex, &row)) return false;
  // The piece the event-area painter lays the event out in: 2 pixels inside
  // the row's event area, or inside its layer's lane in a video track
  // expanded into its layers.
  int top = row.eventArea.top + kPieceInset;
  // A row area from 100 to 150 gives a piece from 102 to 147. A lane with the same bounds gives
  // 102 to 148, because the lane uses the 2-pixel inset at both ends.
  int bottom = row.eventArea.bottom - kPieceBottomInset;
  RECT lane{};
  if (event->track && TrackView_ExpandedLaneRect(ctx, trackIndex, TrackOverlaps_EventLayer(event->track, event), &lane)) {
    top = lane.top + kPieceInset;
    bottom = lane.bottom - kPieceInset;
  }
  const int xs = Paint_TimeToX(event->start, ctx);
  const int xe = Paint_TimeToXCeil(event->start + event->length, ctx);
  layout->shown = EventButtons_Place(event, xs, xe, top, bottom, layout->centre);
  return layout->shown != 0;
}

uint32_t EventButtons_HitTest(TrackViewContext* ctx, const QZEVENT* event, int trackIndex, int x, int y) {
  EventButtonLayout layout{};
  if (!EventButtons_Layout(ctx, event, trackIndex, &layout)) return 0;
  for (int i = 0; i < kEventButtonCount; ++i) {
    if (!(layout.shown & (1u << i))) continue;
    const POINT c = layout.centre[i];
    // Half-open on both axes: a centre at x = 100 takes 92 to 107, 16 pixels in all. Should two
    // squares overlap, the lower button number wins.
    if (x >= c.x - kEventButtonHitHalf && x < c.x + kEventButtonHitHalf && y >= c.y - kEventButtonHitHalf &&
        y < c.y + kEventButtonHitHalf) {
      TrackView_SetHitTooltip(ctx, kButtonTips[i]);
      return kButtonParts[i];
    }
  }
  return 0;
}

bool EventButtons_Square(const TrackViewContext* ctx, const QZEVENT* event, int trackIndex, uint32_t part,
                         RECT* square) {
  EventButtonLayout layout{};
  const int button = ButtonOfPart(part);
  if (!square || button < 0 || !EventButtons_Layout(ctx, event, trackIndex, &layout) ||
      !(layout.shown & (1u << button)))
    return false;
  *square = PressSquare(layout.centre[button]);
  return true;
}

LRESULT EventButtons_FxItemRect(const TrackViewContext* ctx, RECT* rect) {
  if (!ctx || !rect) return 0;
  int track = 0;
  // rect->left carries the item number in and is overwritten by the square on success. When the
  // result is 0 the rectangle keeps what the caller passed.
  const QZEVENT* event = PaneItem_EventAt(ctx->project, rect->left, &track);
  return event && EventButtons_Square(ctx, event, track, kPartFxButton, rect) ? 1 : 0;
}

UINT EventButtons_CommandFor(uint32_t part, const QZEVENT* event, bool alt) {
  if (!event) return 0;
  switch (part) {
    case kPartFxButton:
      // Alt matters to the FX button alone and is tested before the event type, so audio and video
      // events both get the media FX command.
      if (alt) return kCmdMediaFx;
      return event->type == QZTRACK_VIDEO ? kCmdVideoEventFx : kCmdAudioEventFx;
    case kPartTransitionInButton: return kCmdTransitionIn;
    case kPartTransitionOutButton: return kCmdTransitionOut;
    case kPartPanCropButton: return kCmdEventPanCrop;
    case kPartGeneratedMediaButton: return GeneratedMedia(event) ? kCmdEditGeneratedMedia : 0;
    case kPartRegenerateButton: return kCmdRegenerateMusic;
    default: return 0;
  }
}

bool EventButtons_Held(const TrackViewContext* ctx, const QZEVENT** event, uint32_t* part) {
  const MainTimeline* timeline = MainTimeline_FromContext(ctx);
  if (!timeline || !timeline->buttonEvent || ctx->dragMode != kModeEventButton) return false;
  // A press dragged off its button reports nothing, so it is drawn as released although the drag
  // mode still holds. The outputs are written only when the result is true.
  if (!timeline->buttonInside && !timeline->buttonOpen) return false;
  *event = timeline->buttonEvent;
  *part = timeline->buttonPart;
  return true;
}

bool EventButtons_TakesMessage(const TrackViewContext* ctx, UINT message, uint32_t part) {
  if (ctx->dragMode == kModeEventButton) return true;
  // A new press is taken only when no other drag is running. The two range tests rely on the part
  // codes between their end points all being buttons.
  return ctx->dragMode == 0 && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) &&
         ((part >= kPartFxButton && part <= kPartTransitionOutButton) ||
          (part >= kPartPanCropButton && part <= kPartRegenerateButton));
}

LRESULT EventButtons_OnMouse(TrackViewContext* ctx, MainTimeline* timeline, UINT message, int x, int y) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // While a button is held every message is routed here, so a second press can arrive; it must
      // not replace the held event.
      if (ctx->dragMode != 0 || !timeline->hit.event) return 0;
      timeline->buttonPart = ctx->hitCode & 0xffff;
      timeline->buttonEvent = timeline->hit.event;
      timeline->buttonRow = timeline->hit.trackIndex;
      timeline->buttonInside = 1;
      timeline->buttonOpen = 0;
      ctx->dragMode = kModeEventButton;
      // With the capture, moves and the release still arrive when the mouse leaves the window.
      SetCapture(ctx->window);
      RepaintButton(ctx, timeline);
      return 0;
    case WM_MOUSEMOVE: {
      POINT centre{};
      const bool inside = HeldCentre(ctx, timeline, &centre) && Inside(centre, x, y);
      // Repaints only when the mouse crosses the button's edge, not on every move.
      if (inside != (timeline->buttonInside != 0)) {
        timeline->buttonInside = inside ? 1 : 0;
        RepaintButton(ctx, timeline);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT centre{};
      // Tested again at the release point instead of relying on buttonInside, which dates from the
      // last move.
      const bool inside = HeldCentre(ctx, timeline, &centre) && Inside(centre, x, y);
      if (inside) Run(ctx, timeline, (GetKeyState(VK_MENU) & 0x8000) != 0);
      // Runs for a release outside too, which drops the press without a command.
      EndPress(ctx, timeline);
      ctx->interaction |= kInteractHitStale;
      MainTimeline_InvalidateEvents(ctx);
      return 0;
    }
    case WM_CANCELMODE:
      // Cancelling ends the press without running its command.
      EndPress(ctx, timeline);
      MainTimeline_InvalidateEvents(ctx);
      return 0;
    default:
      // Other messages (the right button, drag ticks) are swallowed while a button is held.
      return 0;
  }
}
