#include "timeline/edit/eventbuttons.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "kernel/qzlist.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/edit/transitionlane.h"
#include "timeline/view/drawhelpers.h"
#include "timeline/view/overlapsegments.h"
#include "timeline/view/trackrowlayout.h"
#include "timeline/view/trackviewmapping.h"
#include "timeline/view/trackviewpaint.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/visibleitems.h"

namespace {

// Layout rules: buttons stand in a column 11 pixels left of the event's
// right end, one slot of 17 pixels each from the bottom up.
constexpr int kButtonInsetFromEnd = 11;
constexpr int kSlotPixels = 17;
constexpr int kMinEventWidth = 29;   // narrower events show no buttons
constexpr int kMinEventHeight = 25;  // lower events show no buttons
constexpr int kSlotMargin = 8;
constexpr int kLabelSpace = 8;       // room of the take-information label of audio events
constexpr int kAudioBottomInset = 17;
constexpr int kVideoBottomInset = 18;
constexpr int kPieceInset = 2;       // event pieces stand 2 pixels inside the row
constexpr uint32_t kEventNoButtons = 0x8;  // second flag word

// Commands of the buttons.
constexpr UINT kCmdAudioEventFx = 33421;
constexpr UINT kCmdVideoEventFx = 32535;
constexpr UINT kCmdEventPanCrop = 32536;
constexpr UINT kCmdTransitionIn = 32543;
constexpr UINT kCmdTransitionOut = 32544;
constexpr UINT kCmdMediaFx = 32545;
constexpr UINT kCmdEditGeneratedMedia = 32613;
constexpr UINT kCmdRegenerateMusic = 44707;

// Tooltip strings.
constexpr UINT IDS_EVENT_FX_BUTTON = 16057;
constexpr UINT IDS_TRANSITION_BUTTON = 2014;
constexpr UINT IDS_PAN_CROP_BUTTON = 2015;
constexpr UINT IDS_GENERATED_MEDIA_BUTTON = 2016;
constexpr UINT IDS_REGENERATE_BUTTON = 44716;

enum { kButtonFx = 0, kButtonPanCrop = 1, kButtonGenerated = 2, kButtonRegenerate = 3 };
constexpr uint32_t kButtonParts[kEventButtonCount] = {kPartFxButton, kPartPanCropButton, kPartGeneratedMediaButton,
                                                      kPartRegenerateButton};
constexpr UINT kButtonTips[kEventButtonCount] = {IDS_EVENT_FX_BUTTON, IDS_PAN_CROP_BUTTON,
                                                 IDS_GENERATED_MEDIA_BUTTON, IDS_REGENERATE_BUTTON};

const QZMEDIA* ActiveMedia(const QZEVENT* event) {
  return event && event->activeTake ? event->activeTake->media : nullptr;
}

bool GeneratedMedia(const QZEVENT* event) {
  const QZMEDIA* media = ActiveMedia(event);
  return media && (media->flags & QZMEDIA_F_GENERATED) != 0;
}

// Generated music needs the music-generation host, which this build does not
// hold: its regenerate button is never shown.
bool MusicGenerationAvailable(const QZEVENT*) { return false; }

bool Locked(const QZEVENT* event) { return ((event->flags | event->flags2) & QZEVENT_F_LOCKED) != 0; }

void Show(EventButtonLayout* layout, int button, int x, int y) {
  layout->shown |= 1u << button;
  layout->centre[button] = POINT{x, y};
}

int ButtonOfPart(uint32_t part) {
  for (int i = 0; i < kEventButtonCount; ++i)
    if (kButtonParts[i] == part) return i;
  return -1;
}

RECT PressSquare(POINT centre) {
  const int half = kEventButtonSize / 2;
  return RECT{centre.x - half, centre.y - half, centre.x + half, centre.y + half};
}

bool Inside(POINT centre, int x, int y) {
  const RECT r = PressSquare(centre);
  const POINT p{x, y};
  return PtInRect(&r, p) != FALSE;
}

// A small glyph of each button: "fx", a crop frame, a "G", a circular arrow.
void DrawGlyph(HDC dc, const RECT& r, int button, bool pressed) {
  const int dx = pressed ? 1 : 0;
  const COLORREF ink = RGB(0, 0, 0);
  const int cx = (r.left + r.right) / 2 + dx, cy = (r.top + r.bottom) / 2 + dx;
  switch (button) {
    case kButtonFx:
    case kButtonGenerated: {
      const wchar_t* text = button == kButtonFx ? L"fx" : L"G";
      RECT t = r;
      OffsetRect(&t, dx, dx);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, ink);
      DrawTextW(dc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      break;
    }
    case kButtonPanCrop:
      FillBox(dc, cx - 5, cy - 4, cx + 5, cy - 3, ink);
      FillBox(dc, cx - 5, cy + 3, cx + 5, cy + 4, ink);
      FillBox(dc, cx - 5, cy - 4, cx - 4, cy + 4, ink);
      FillBox(dc, cx + 4, cy - 4, cx + 5, cy + 4, ink);
      FillBox(dc, cx - 1, cy - 1, cx + 1, cy + 1, ink);
      break;
    default:
      FillBox(dc, cx - 4, cy - 4, cx + 4, cy - 3, ink);
      FillBox(dc, cx + 3, cy - 4, cx + 4, cy + 4, ink);
      FillBox(dc, cx - 4, cy + 3, cx + 4, cy + 4, ink);
      FillBox(dc, cx - 6, cy - 6, cx - 3, cy - 1, ink);
      break;
  }
}

void PaintEvent(TrackViewContext* ctx, HDC dc, const QZEVENT* event, int row, const MainTimeline* timeline) {
  EventButtonLayout layout{};
  if (!EventButtons_Layout(ctx, event, row, &layout)) return;
  for (int i = 0; i < kEventButtonCount; ++i) {
    if (!(layout.shown & (1u << i))) continue;
    RECT r = PressSquare(layout.centre[i]);
    InflateRect(&r, -1, -1);
    const bool held = timeline && timeline->buttonEvent == event && timeline->buttonPart == kButtonParts[i] &&
                      (timeline->buttonInside || timeline->buttonOpen);
    const ToolButtonState state{true, false, held, false, false};
    DrawToolButtonFace(dc, &r, state);
    DrawToolButtonFrame(dc, &r, state);
    DrawGlyph(dc, r, i, held);
  }
}

// The centre of the held button; false once it is no longer shown.
bool HeldCentre(const TrackViewContext* ctx, const MainTimeline* timeline, POINT* centre) {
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
  const RECT r = PressSquare(centre);
  InvalidateRect(ctx->window, &r, FALSE);
}

void EndPress(TrackViewContext* ctx, MainTimeline* timeline) {
  RepaintButton(ctx, timeline);
  timeline->buttonPart = 0;
  timeline->buttonEvent = nullptr;
  timeline->buttonRow = -1;
  timeline->buttonInside = 0;
  timeline->buttonOpen = 0;
  ctx->dragMode = 0;
  if (GetCapture() == ctx->window) ReleaseCapture();
}

// Runs the held button's command on release inside it.
void Run(TrackViewContext* ctx, MainTimeline* timeline, bool alt) {
  QZEVENT* event = timeline->buttonEvent;
  const UINT command = EventButtons_CommandFor(timeline->buttonPart, event, alt);
  if (!command) return;
  // Released first: the command's window or error box takes the mouse.
  if (GetCapture() == ctx->window) ReleaseCapture();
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
  if (!g_appPrefs.editing.showEventButtons || !event || !event->activeTake || Locked(event) ||
      (event->flags2 & kEventNoButtons) || (event->type != QZTRACK_AUDIO && event->type != QZTRACK_VIDEO))
    return false;
  TrackRowLayout row{};
  if (!TrackView_LayoutTrackRow(ctx, trackIndex, &row)) return false;
  const int xs = TrackView_TimeToX(ctx, event->start);
  const int xe = TrackView_TimeToXCeil(ctx, event->start + event->length);
  RECT area = row.eventArea;
  // In a video track expanded into its layers the buttons stand in the event's layer.
  RECT lane{};
  if (event->track && TrackView_ExpandedLaneRect(ctx, trackIndex, TrackOverlaps_EventLayer(event->track, event), &lane))
    area = lane;
  const int top = area.top + kPieceInset;
  const int bottom = area.bottom - kPieceInset;
  const int height = bottom - top;
  if (xe - xs < kMinEventWidth || height < kMinEventHeight) return false;
  const int x = xe - kButtonInsetFromEnd;
  if (event->type == QZTRACK_AUDIO) {
    const int label = g_appPrefs.editing.showActiveTakeInfo ? kLabelSpace : 0;
    const int slots = (height - kSlotMargin - label) / kSlotPixels;
    const int y = bottom - kAudioBottomInset - label;
    if (slots >= 1) Show(layout, kButtonFx, x, y);
    if (slots >= 2 && MusicGenerationAvailable(event))
      Show(layout, kButtonRegenerate, x, (layout->shown & 1u) ? y - kSlotPixels : y);
  } else {
    const int slots = (height - kSlotMargin) / kSlotPixels;
    const int generated = GeneratedMedia(event) ? 1 : 0;
    int y = bottom - kVideoBottomInset;
    if (slots >= generated + 1) {
      Show(layout, kButtonFx, x, y);
      y -= kSlotPixels;
    }
    if (slots >= generated + 2) {
      Show(layout, kButtonPanCrop, x, y);
      y -= kSlotPixels;
    }
    if (generated && slots >= 1) Show(layout, kButtonGenerated, x, y);
  }
  return layout->shown != 0;
}

uint32_t EventButtons_HitTest(TrackViewContext* ctx, const QZEVENT* event, int trackIndex, int x, int y) {
  EventButtonLayout layout{};
  if (!EventButtons_Layout(ctx, event, trackIndex, &layout)) return 0;
  for (int i = 0; i < kEventButtonCount; ++i) {
    if (!(layout.shown & (1u << i))) continue;
    const POINT c = layout.centre[i];
    if (x >= c.x - kEventButtonHitHalf && x < c.x + kEventButtonHitHalf && y >= c.y - kEventButtonHitHalf &&
        y < c.y + kEventButtonHitHalf) {
      TrackView_SetHitTooltip(ctx, kButtonTips[i]);
      return kButtonParts[i];
    }
  }
  return 0;
}

UINT EventButtons_CommandFor(uint32_t part, const QZEVENT* event, bool alt) {
  if (!event) return 0;
  switch (part) {
    case kPartFxButton:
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

void EventButtons_PaintAll(TrackViewContext* ctx, HDC dc, const RECT* clip) {
  if (!g_appPrefs.editing.showEventButtons || !ctx->project || !ctx->project->tracks) return;
  const MainTimeline* timeline = MainTimeline_FromContext(ctx);
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  const int left = std::max<int>(clip ? clip->left : area.rect.left, area.rect.left);
  const int right = std::min<int>(clip ? clip->right : area.rect.right, area.rect.left + area.width);
  const int64_t from = TrackView_XToTime(ctx, left - kEventButtonSize);
  const int64_t to = TrackView_XToTime(ctx, right + kEventButtonSize);
  const int count = TrackView_TrackCount(ctx);
  HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  for (int row = 0; row < count; ++row) {
    TrackRowLayout rowLayout{};
    if (!TrackView_LayoutTrackRow(ctx, row, &rowLayout)) break;
    if (rowLayout.row.bottom <= area.rect.top || (clip && rowLayout.row.bottom <= clip->top)) continue;
    if (rowLayout.row.top >= area.rect.top + area.height || (clip && rowLayout.row.top >= clip->bottom)) break;
    const QZTRACK* track = TrackView_TrackAt(ctx, row);
    if (!track || !track->events) continue;
    // Buttons sit at the right end: events that end inside the window.
    const int first = std::max(Track_FindInsertIndexForTime(track, from) - kVisibleLookBack, 0);
    for (int i = first; i < track->events->count; ++i) {
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
      if (event->start > to) break;
      const int64_t end = event->start + event->length;
      if (end < from || end > to) continue;
      PaintEvent(ctx, dc, event, row, timeline);
    }
  }
  SelectObject(dc, font);
}

bool EventButtons_TakesMessage(const TrackViewContext* ctx, UINT message, uint32_t part) {
  if (ctx->dragMode == kModeEventButton) return true;
  return ctx->dragMode == 0 && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) &&
         ((part >= kPartFxButton && part <= kPartTransitionOutButton) ||
          (part >= kPartPanCropButton && part <= kPartRegenerateButton));
}

LRESULT EventButtons_OnMouse(TrackViewContext* ctx, MainTimeline* timeline, UINT message, int x, int y) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (ctx->dragMode != 0 || !timeline->hit.event) return 0;
      timeline->buttonPart = ctx->hitCode & 0xffff;
      timeline->buttonEvent = timeline->hit.event;
      timeline->buttonRow = timeline->hit.trackIndex;
      timeline->buttonInside = 1;
      timeline->buttonOpen = 0;
      ctx->dragMode = kModeEventButton;
      SetCapture(ctx->window);
      RepaintButton(ctx, timeline);
      return 0;
    case WM_MOUSEMOVE: {
      POINT centre{};
      const bool inside = HeldCentre(ctx, timeline, &centre) && Inside(centre, x, y);
      if (inside != (timeline->buttonInside != 0)) {
        timeline->buttonInside = inside ? 1 : 0;
        RepaintButton(ctx, timeline);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT centre{};
      const bool inside = HeldCentre(ctx, timeline, &centre) && Inside(centre, x, y);
      if (inside) Run(ctx, timeline, (GetKeyState(VK_MENU) & 0x8000) != 0);
      EndPress(ctx, timeline);
      ctx->interaction |= kInteractHitStale;
      MainTimeline_InvalidateEvents(ctx);
      return 0;
    }
    case WM_CANCELMODE:
      EndPress(ctx, timeline);
      MainTimeline_InvalidateEvents(ctx);
      return 0;
    default:
      // Other messages (the right button, drag ticks) are swallowed while a button is held.
      return 0;
  }
}
