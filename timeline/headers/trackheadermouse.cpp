// Mouse and keys of the track list: presses on header buttons become track
// commands on release, header presses focus and select tracks, drags resize
// the column, move sliders (with their gang) or reorder tracks.
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "model/core/track.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/tracklistbusarea.h"
#include "timeline/headers/audiosend.h"
#include "timeline/headers/headerroutines.h"
#include "timeline/headers/playrate.h"
#include "timeline/headers/popupvolume.h"
#include "timeline/headers/surroundpancontrol.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackcontrolchange.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackcompositingmode.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/trackmenus.h"
#include "timeline/headers/headertips.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistcompositing.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/headers/tracklisttimedisplay.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/headers/trackrouting.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// The drop-down arrow at the automation button's right end.
// The part of the docked time display that drags it out.
constexpr int kTimeDisplayGrip = 20;
// A dragged slider's value shows this far under the pointer.
constexpr int kValueTipOffset = 18;
// The list's caret: a small square inset into the focus header's number box.
constexpr int kCaretSide = 4;
constexpr int kCaretInset = 2;

bool IsButton(uint32_t part) { return part >= kPartFirstButton && part <= kPartLastButton; }
bool IsGroupPart(uint32_t part) { return part >= kPartGroupRow && part <= kPartGroupName; }
bool IsMeter(uint32_t part) { return part == kPartOutputMeter || part == kPartInputMeter; }

// The header under a point and its part there; null over no header.
HeaderLayout* HeaderAtPoint(TrackViewContext* ctx, TrackListState* state, int x, int y, uint32_t* part) {
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    HeaderLayout* header = TrackList_HeaderAt(ctx, i);
    if (!header || !PtInRect(&header->body, POINT{x, y})) continue;
    *part = TrackHeader_PartAt(header, x, y);
    return header;
  }
  (void)state;
  return nullptr;
}

// The hit track's row height follows the pointer, at most to the event area's bottom - 2.
void HeightTo(TrackViewContext* ctx, TrackListState* state, int y) {
  QZTRACK* track = TrackView_TrackAt(ctx, state->dragTrack);
  TrackRowLayout row{};
  if (!track || !TrackView_LayoutTrackRow(ctx, state->dragTrack, &row)) return;
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  y = std::min<int>(y, area.rect.top + area.height - 2);
  TrackView_SetTrackRowHeight(ctx, track, std::max<int>(y - row.row.top, 0), -1, TRUE);
}
bool Down(int key) { return (GetKeyState(key) & 0x8000) != 0; }
uint32_t PartOf(const TrackViewContext* ctx) {
  return (ctx->hitCode >> 16) == kPaneTrackList ? ctx->hitCode & 0xFFFF : 0;
}
const EventHitRecord* Hit(const TrackViewContext* ctx) {
  const MainTimeline* timeline = MainTimeline_FromContext(ctx);
  return timeline ? &timeline->hit : nullptr;
}

void SetPressed(TrackViewContext* ctx, TrackListState* state, uint32_t part) {
  HeaderLayout* header = TrackList_HeaderAt(ctx, state->dragTrack);
  if (!header || header->pressed == part) return;
  header->pressed = part;
  if (ctx->window) InvalidateRect(ctx->window, &header->body, FALSE);
}

void EndDrag(TrackViewContext* ctx) {
  ctx->dragMode = kListDragNone;
  if (GetCapture() == ctx->window) ReleaseCapture();
}

// A page press of a held slider moves a tenth of its default range step.
constexpr int32_t kSliderPageStep = 10;

// What the kernel slider of a held header slider reports: the drag's begin,
// moves and end, and the single steps of a page press or a double click.
void HeldSliderReport(QzSlider* slider, int32_t trackIndex, void* data, int code, int32_t position) {
  auto* ctx = static_cast<TrackViewContext*>(data);
  TrackListState* state = TrackList_GetState(ctx);
  HeaderLayout* header = state ? TrackList_HeaderAt(ctx, trackIndex) : nullptr;
  const HeaderSlider* s = header ? TrackHeader_SliderOf(header, state->dragPart) : nullptr;
  if (!s) return;
  switch (code) {
    case kSliderCodeBegin:
      TrackHeader_OnSlider(ctx, trackIndex, s->control, kSliderBegin, position);
      TrackList_ShowValueTip(ctx);
      return;
    case kSliderCodeTrack:
      slider->position = std::clamp(position, slider->minimum, slider->maximum);
      TrackHeader_OnSlider(ctx, trackIndex, s->control, kSliderThumbMoved, slider->position);
      TrackList_ShowValueTip(ctx);
      return;
    case kSliderCodeEnd:
      TrackHeader_OnSlider(ctx, trackIndex, s->control, kSliderEnd, slider->position);
      TrackView_HideToolTip(ctx);
      return;
    default:
      // A page or the default: one change of its own.
      TrackHeader_OnSlider(ctx, trackIndex, s->control, code,
                           QzSlider_DefScrollProc(slider, code, position, 1, kSliderPageStep));
      return;
  }
}

// The press on a header slider goes to a kernel slider set up as the header
// shows it; its callback carries the drag on.
void PressSlider(TrackViewContext* ctx, TrackListState* state, int x, int y, bool doubleClick) {
  HeaderLayout* header = TrackList_HeaderAt(ctx, state->dragTrack);
  const HeaderSlider* s = header ? TrackHeader_SliderOf(header, state->dragPart) : nullptr;
  if (!s || !header->track) return;
  QzSlider& held = state->heldSlider;
  const bool level = s->control == kControlVolume || TrackControl_IsSendLevel(s->control);
  const HRESULT hr = level ? FaderInst_Init(&held, 0, &s->rect, ctx->window, state->dragTrack, HeldSliderReport, ctx)
                           : TrackbarInst_Init(&held, 0, &s->rect, ctx->window, state->dragTrack, HeldSliderReport, ctx);
  if (FAILED(hr)) return;
  QzSlider_Message(&held, kSliderMsgSetMinimum, 0, s->minimum);
  QzSlider_Message(&held, kSliderMsgSetMaximum, 0, s->maximum);
  QzSlider_Message(&held, kSliderMsgSetDefault, 0, std::clamp<int32_t>(0, s->minimum, s->maximum));
  QzSlider_Message(&held, kSliderMsgSetPosition, 0, HeaderSlider_Value(s, header->track));
  header->pressed = state->dragPart;
  QzSlider_Message(&held, doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  if (ctx->window) InvalidateRect(ctx->window, &header->body, FALSE);
}

// The held slider gets the message; the release (or a cancel) lets it go.
void ForwardToSlider(TrackViewContext* ctx, TrackListState* state, UINT message, int x, int y) {
  QzSlider_Message(&state->heldSlider, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  if (message != WM_LBUTTONUP) return;
  FaderInst_Deinit(&state->heldSlider);
  if (HeaderLayout* header = TrackList_HeaderAt(ctx, state->dragTrack)) {
    header->pressed = 0;
    if (ctx->window) InvalidateRect(ctx->window, &header->body, FALSE);
  }
}

// An audio header's multipurpose value box takes typed values on a double
// click. Beside its mode button the mode menu is on the button; a compact row
// (too narrow for the button) keeps the menu on the box: a single click opens
// it once the double-click time has passed without a second press.
bool TypesIntoMultipurposeBox(TrackViewContext* ctx, int index) {
  const QZTRACK* track = TrackView_TrackAt(ctx, index);
  const HeaderLayout* header = TrackList_HeaderAt(ctx, index);
  return track && header && track->type == QZTRACK_AUDIO && header->label2.left < header->label2.right;
}

bool ModeMenuOnBox(TrackViewContext* ctx, int index) {
  const HeaderLayout* header = TrackList_HeaderAt(ctx, index);
  return TypesIntoMultipurposeBox(ctx, index) && !(header->sliderMode.left < header->sliderMode.right);
}

void CancelModeMenu(TrackViewContext* ctx, TrackListState* state) {
  if (!state->modeMenuPending) return;
  state->modeMenuPending = FALSE;
  if (ctx->window) KillTimer(ctx->window, kTimerTrackListClick);
}

void DeferModeMenu(TrackViewContext* ctx, TrackListState* state, int index) {
  if (!ctx->window || !SetTimer(ctx->window, kTimerTrackListClick, GetDoubleClickTime(), nullptr)) return;
  state->modeMenuPending = TRUE;
  state->modeMenuTrack = index;
}

// The double-click time passed after a click on a compact box: its mode menu.
void OpenDeferredModeMenu(TrackViewContext* ctx, TrackViewPane* pane, TrackListState* state) {
  if (!state->modeMenuPending) return;
  state->modeMenuPending = FALSE;
  const int index = state->modeMenuTrack;
  if (ctx->dragMode != kListDragNone || !ModeMenuOnBox(ctx, index)) return;
  TrackView_OnTrackCommand(ctx, pane, kPartSlider2Label, 0, TrackView_TrackAt(ctx, index));
}

// The rectangles the strip's item-rectangle message gives: item 2n the
// multipurpose value box of track n, 2n + 1 its mode button.
// Items from this one on are whole headers (track item - kHeaderItems), from
// the next on the first value box (volume or level) of each track, and from
// the next on each track's first slider (volume or level). Then comes the
// splitter at the list's right edge, and after it each track's FX button,
// then each track's output meter.
constexpr LONG kHeaderItems = 0x10000;
constexpr LONG kFirstValueBoxItems = 0x20000;
constexpr LONG kFirstSliderItems = 0x30000;
constexpr LONG kSplitterItem = 0x40000;
constexpr LONG kFxButtonItems = 0x50000;
constexpr LONG kOutputMeterItems = 0x60000;

LRESULT ItemRect(TrackViewContext* ctx, TrackViewPane* pane, RECT* rect) {
  if (!rect || rect->left < 0) return 0;
  if (rect->left == kSplitterItem) {
    *rect = RECT{pane->rect.right - kSplitterWidth, pane->rect.top, pane->rect.right, pane->rect.top + pane->height};
    return 1;
  }
  if (rect->left >= kFxButtonItems) {
    const bool meter = rect->left >= kOutputMeterItems;
    const HeaderLayout* header = TrackList_HeaderAt(ctx, rect->left - (meter ? kOutputMeterItems : kFxButtonItems));
    const RECT* item = header ? (meter ? &header->outputMeter : &header->trackFx) : nullptr;
    if (!item || IsRectEmpty(item)) return 0;
    *rect = *item;
    return 1;
  }
  if (rect->left > kSplitterItem) return 0;
  const bool firstSlider = rect->left >= kFirstSliderItems;
  const bool firstBox = !firstSlider && rect->left >= kFirstValueBoxItems;
  const bool whole = !firstSlider && !firstBox && rect->left >= kHeaderItems;
  const HeaderLayout* header = TrackList_HeaderAt(ctx, firstSlider ? rect->left - kFirstSliderItems
                                                       : firstBox  ? rect->left - kFirstValueBoxItems
                                                       : whole     ? rect->left - kHeaderItems
                                                                   : rect->left / 2);
  if (!header) return 0;
  const RECT& item = firstSlider ? header->slider1.rect
                     : firstBox  ? header->label1
                     : whole     ? header->body
                                 : rect->left % 2 ? header->sliderMode : header->label2;
  if (IsRectEmpty(&item)) return 0;
  *rect = item;
  return 1;
}

LRESULT LeftPress(TrackViewContext* ctx, TrackListState* state, int x, int y, bool doubleClick) {
  if (ctx->dragMode != kListDragNone) return 0;
  // A second press takes back the first click's mode menu.
  CancelModeMenu(ctx, state);
  PlayRate_WheelLeave(ctx);
  const uint32_t part = PartOf(ctx);
  const EventHitRecord* hit = Hit(ctx);
  const int index = hit && hit->track ? hit->trackIndex : -1;
  ctx->dragStartX = ctx->lastDragX = x;
  ctx->dragStartY = ctx->lastDragY = y;
  state->dragPart = part;
  state->dragTrack = index;
  const bool shift = Down(VK_SHIFT), ctrl = Down(VK_CONTROL);
  if (part == kPartRateSlider || part == kPartNormalRateSlider) {
    ctx->dragMode = kListDragRate;
    PlayRate_BeginDrag(ctx, part, x);
  } else if (part == kPartRateText) {
    ctx->dragMode = kListDragPressed;
  } else if (part == kPartTimeDisplay) {
    // The docked time display: a drag from its grip floats it; elsewhere a press starts nothing.
    ctx->dragMode = x - state->timeDisplay.left <= kTimeDisplayGrip ? kListDragPressed : kListDragNothing;
  } else if (part == kPartSplitter) {
    if (doubleClick) {
      TrackView_ToggleTrackListMinimized(ctx);
      return 0;
    }
    state->savedWidth = state->width;
    ctx->dragMode = kListDragPressed;
  } else if (part == kPartTrackBottom) {
    state->savedHeight = TrackView_TrackRowHeight(index, ctx);
    state->savedHeightFlags = index >= 0 ? TrackView_TrackAt(ctx, index)->flags & kTrackFlagMinimized : 0;
    ctx->dragMode = kListDragPressed;
  } else if (index >= 0 && IsGroupPart(part)) {
    TrackList_OnGroupClick(ctx, index, shift, ctrl);
    ctx->dragMode = kListDragPressed;
  } else if (index >= 0 && (part == kPartSlider1 || part == kPartSlider2 || part == kPartPanSlider)) {
    if (ctrl) TrackView_SetFocusTrack(ctx, index, shift ? kFocusAddRange : kFocusToggle);
    else TrackView_SetFocusTrack(ctx, index, shift ? kFocusRange : kFocusKeepSelected);
    ctx->dragMode = kListDragSlider;
    PressSlider(ctx, state, x, y, doubleClick);
  } else if (index >= 0 && part == kPartChildConnector) {
    // The parent with its children: Ctrl adds the block (or takes it away
    // when all of it is selected), Shift selects from the focus track
    // through it; a plain click selects it on release.
    const int last = Compositing_FamilyEnd(ctx, index);
    bool all = true;
    for (int i = index; i <= last; ++i) all &= (TrackView_TrackAt(ctx, i)->flags & QZTRACK_F_SELECTED) != 0;
    if (ctrl) {
      TrackList_SelectRange(ctx, index, last, FALSE, all ? FALSE : TRUE);
    } else if (shift && ctx->focusTrack >= 0) {
      TrackList_SelectRange(ctx, std::min(ctx->focusTrack, index), std::max(ctx->focusTrack, last), TRUE, TRUE);
    } else if (!all) {
      TrackList_SelectRange(ctx, index, last, TRUE, TRUE);
    }
    ctx->dragMode = kListDragPressed;
  } else if (index >= 0 && (part == kPartCompositingMode || part == kPartParentCompositing)) {
    // The mode menu opens at once; no drag follows.
    TrackView_SetFocusTrack(ctx, index, shift ? kFocusRange : kFocusKeepSelected);
    if (!doubleClick)
      TrackHeader_ShowCompositingMenu(ctx, TrackView_TrackAt(ctx, index), part == kPartParentCompositing);
    return 0;
  } else if (index >= 0 && IsMeter(part)) {
    // The meter takes its own clicks: they clear its holds and clip lamps.
    TrackMeters_OnMouse(ctx, TrackView_TrackAt(ctx, index), part, doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN,
                        MK_LBUTTON, MAKELPARAM(x, y));
    return 0;
  } else if (index >= 0 && part == kPartSliderMode) {
    // The mode menu opens at once.
    TrackView_SetFocusTrack(ctx, index, shift ? kFocusRange : kFocusKeepSelected);
    if (!doubleClick) TrackHeader_ShowMultipurposeMenu(ctx, TrackView_TrackAt(ctx, index));
    return 0;
  } else if (index >= 0 && part == kPartKeyframeArea) {
    TrackView_SetFocusTrack(ctx, index, shift ? kFocusRange : kFocusKeepSelected);
    if (doubleClick) {
      QZTRACK* track = TrackView_TrackAt(ctx, index);
      const int lane = TrackHeader_KeyframeLaneAt(TrackList_HeaderAt(ctx, index), y);
      if (lane >= 0) TrackHeader_OpenKeyframeLane(ctx, track, lane);
    }
    return 0;
  } else if (index >= 0 && part == kPartAutomationSettings && !doubleClick && TrackList_HeaderAt(ctx, index) &&
             Button_InDropDownPart(&TrackList_HeaderAt(ctx, index)->automation, POINT{x, y})) {
    // The button's arrow opens the automation mode menu at once.
    TrackView_SetFocusTrack(ctx, index, shift ? kFocusRange : kFocusKeepSelected);
    TrackHeader_OnAutomationButton(ctx, TrackView_TrackAt(ctx, index));
    return 0;
  } else if (index >= 0 && part == kPartPopupVolume) {
    // The pop-up fader runs its own loop until it closes; no drag follows.
    // The press that closed it (on its button again, the second press of a
    // double click) leaves it closed; any other opens it, also one the
    // system counts as a double click (a second tap of a pen or a touch pad
    // at the same point).
    TrackView_SetFocusTrack(ctx, index, shift ? kFocusRange : kFocusKeepSelected);
    if (!TrackList_PressClosedPopupVolume(ctx)) TrackList_RunPopupVolume(ctx, index);
    return 0;
  } else if (index >= 0 && part == kPartPanControl && doubleClick) {
    // A double click on the pan control opens the surround panner on the track.
    TrackView_SetFocusTrack(ctx, index, shift ? kFocusRange : kFocusKeepSelected);
    TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdSurroundPanner, 0, TrackView_TrackAt(ctx, index));
    return 0;
  } else if (index >= 0 && part == kPartPanControl &&
             AudioHeader_PressPanControl(ctx, index, x, y, doubleClick)) {
    // The surround pan control takes its own drag.
    TrackView_SetFocusTrack(ctx, index, shift ? kFocusRange : kFocusKeepSelected);
    ctx->dragMode = kListDragPanControl;
  } else if (index >= 0 && part == kPartSlider2Label && TypesIntoMultipurposeBox(ctx, index)) {
    // A double click types into the value box on release; a click selects
    // the track (and on a compact row opens the mode menu after a while).
    TrackView_SetFocusTrack(ctx, index, shift ? kFocusRange : kFocusKeepSelected);
    ctx->dragMode = kListDragPressed;
  } else if (index >= 0 && IsButton(part)) {
    ctx->dragMode = kListDragButton;
    SetPressed(ctx, state, part);
  } else {
    if (ctrl && index >= 0) TrackView_SetFocusTrack(ctx, index, shift ? kFocusAddRange : kFocusToggle);
    else TrackView_SetFocusTrack(ctx, index >= 0 ? index : TrackView_TrackCount(ctx),
                                 shift ? kFocusRange : kFocusKeepSelected);
    ctx->dragMode = kListDragPressed;
  }
  state->flags = doubleClick ? state->flags | kListDoubleClicked : state->flags & ~kListDoubleClicked;
  SetCapture(ctx->window);
  return 0;
}

LRESULT Move(TrackViewContext* ctx, TrackListState* state, int x, int y) {
  switch (ctx->dragMode) {
    case kListDragPressed: {
      if (std::abs(x - ctx->dragStartX) <= ctx->dragThresholdX && std::abs(y - ctx->dragStartY) <= ctx->dragThresholdY)
        return 0;
      if (state->dragPart == kPartTimeDisplay) {
        ctx->dragMode = kListDragNone;
        TrackList_TimeDisplayUndock(ctx);
        return 0;
      }
      if (state->dragPart == kPartSplitter) {
        ctx->dragMode = kListDragWidth;
      } else if (state->dragPart == kPartTrackBottom) {
        ctx->dragMode = state->dragTrack >= 0 ? kListDragHeight : kListDragNothing;
      } else if (state->dragTrack >= 0) {
        TrackList_BeginTrackDrag(ctx, x, y);
        ctx->dragMode = kListDragReorder;
      } else {
        ctx->dragMode = kListDragNothing;
      }
      return Move(ctx, state, x, y);
    }
    case kListDragWidth:
      TrackView_SetTrackListWidth(ctx, state->savedWidth + x - ctx->dragStartX);
      return 0;
    case kListDragButton: {
      HeaderLayout* header = TrackList_HeaderAt(ctx, state->dragTrack);
      const bool inside = header && TrackHeader_PartAt(header, x, y) == state->dragPart;
      SetPressed(ctx, state, inside ? state->dragPart : 0);
      return 0;
    }
    case kListDragSlider:
      ForwardToSlider(ctx, state, WM_MOUSEMOVE, x, y);
      return 0;
    case kListDragPanControl:
      AudioHeader_ForwardPanControl(ctx, WM_MOUSEMOVE, x, y);
      return 0;
    case kListDragHeight:
      HeightTo(ctx, state, y);
      return 0;
    case kListDragRate:
      PlayRate_DragTo(ctx, state->dragPart, x);
      return 0;
    case kListDragReorder:
      TrackList_TrackDragMove(ctx, x, y);
      return 0;
    default:
      return 0;
  }
}

LRESULT Release(TrackViewContext* ctx, TrackListState* state, int x, int y) {
  const int mode = ctx->dragMode;
  const bool doubleClick = (state->flags & kListDoubleClicked) != 0;
  state->flags &= ~kListDoubleClicked;
  EndDrag(ctx);
  QZTRACK* track = TrackView_TrackAt(ctx, state->dragTrack);
  switch (mode) {
    case kListDragPressed:
      if (doubleClick && state->dragPart == kPartRateText) {
        TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], kCmdEditRate, 0, nullptr);
      } else if (doubleClick && track &&
          (state->dragPart == kPartNameBox || state->dragPart == kPartSlider1Label ||
           state->dragPart == kPartGroupName ||
           (state->dragPart == kPartSlider2Label && track->type == QZTRACK_AUDIO))) {
        // A double click on a value box types its value (the multipurpose
        // box takes the send level it shows); on the name, the rename.
        const UINT command = state->dragPart == kPartNameBox      ? kCmdTrackRename
                             : state->dragPart == kPartGroupName   ? kCmdGroupRename
                             : state->dragPart == kPartSlider2Label ? kCmdTrackEditSendLevel
                             : (track->type == QZTRACK_AUDIO ? kCmdTrackEditVolume : kCmdTrackEditLevel);
        TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], command, 0, track);
      } else if (!doubleClick && track && state->dragPart == kPartChildConnector && !Down(VK_CONTROL) &&
                 !Down(VK_SHIFT)) {
        TrackList_SelectRange(ctx, state->dragTrack, Compositing_FamilyEnd(ctx, state->dragTrack), TRUE, TRUE);
      } else if (!doubleClick && track && IsGroupPart(state->dragPart) && !Down(VK_CONTROL) && !Down(VK_SHIFT)) {
        TrackList_SelectGroup(ctx, state->dragTrack);
      } else if (!doubleClick && track && !Down(VK_CONTROL) && !Down(VK_SHIFT)) {
        TrackView_SetFocusTrack(ctx, state->dragTrack, kFocusSelectAlone);
      }
      if (!doubleClick && state->dragPart == kPartSlider2Label && ModeMenuOnBox(ctx, state->dragTrack))
        DeferModeMenu(ctx, state, state->dragTrack);
      break;
    case kListDragButton: {
      HeaderLayout* header = TrackList_HeaderAt(ctx, state->dragTrack);
      const uint32_t pressed = header ? header->pressed : 0;
      SetPressed(ctx, state, 0);
      ctx->interaction |= kInteractHitStale;
      if (pressed && track) {
        const UINT command = pressed == kPartAutomationSettings ? kCmdToggleAutomationControls : pressed;
        TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], command, 0, track);
      }
      break;
    }
    case kListDragSlider:
      ForwardToSlider(ctx, state, WM_LBUTTONUP, x, y);
      break;
    case kListDragPanControl:
      AudioHeader_ForwardPanControl(ctx, WM_LBUTTONUP, x, y);
      break;
    case kListDragReorder:
      TrackList_EndTrackDrag(ctx, x, y, TRUE);
      break;
    case kListDragHeight:
      HeightTo(ctx, state, y);
      break;
    case kListDragRate:
      PlayRate_EndDrag(ctx, state->dragPart);
      break;
    case kListDragWidth:
      TrackView_SetTrackListWidth(ctx, state->savedWidth + x - ctx->dragStartX);
      break;
    default:
      break;
  }
  state->dragPart = 0;
  return 0;
}

LRESULT Cancel(TrackViewContext* ctx, TrackListState* state) {
  CancelModeMenu(ctx, state);
  switch (ctx->dragMode) {
    case kListDragReorder: TrackList_EndTrackDrag(ctx, 0, 0, FALSE); break;
    case kListDragWidth: TrackView_SetTrackListWidth(ctx, state->savedWidth); break;
    case kListDragHeight:
      if (QZTRACK* track = TrackView_TrackAt(ctx, state->dragTrack)) {
        TrackView_SetTrackRowHeight(ctx, track, 0, state->savedHeight, FALSE);
        track->flags |= state->savedHeightFlags;
      }
      break;
    case kListDragSlider: ForwardToSlider(ctx, state, WM_LBUTTONUP, ctx->lastDragX, ctx->lastDragY); break;
    case kListDragPanControl: AudioHeader_ForwardPanControl(ctx, WM_LBUTTONUP, ctx->lastDragX, ctx->lastDragY); break;
    case kListDragButton: SetPressed(ctx, state, 0); break;
    case kListDragRate: PlayRate_EndDrag(ctx, state->dragPart); break;
    default: break;
  }
  EndDrag(ctx);
  state->dragPart = 0;
  if (ctx->window) UpdateWindow(ctx->window);
  return 0;
}

}  // namespace

void TrackList_ShowValueTip(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || ctx->dragMode != kListDragSlider) return;
  const HeaderLayout* header = TrackList_HeaderAt(ctx, state->dragTrack);
  const HeaderSlider* slider = header ? TrackHeader_SliderOf(header, state->dragPart) : nullptr;
  if (!slider || !header->track) return;
  wchar_t text[kTrackingTextMax + 1];
  const BOOL automation = (header->track->flags & QZTRACK_F_AUTOMATION_CTRLS) ? TRUE : FALSE;
  if (TrackControl_FormatValue(header->track, automation, slider->control, FALSE, text, kTrackingTextMax + 1) <= 0)
    return;
  POINT at{};
  GetCursorPos(&at);
  if (ctx->window) ScreenToClient(ctx->window, &at);
  TrackView_ShowToolTip(ctx, at.x, at.y + kValueTipOffset, text, nullptr);
}

bool TrackList_PartTakesFocus(const TrackViewContext* ctx, uint32_t part) {
  static constexpr uint32_t kFocusParts[] = {kPartHeader,       kPartAudioVolumeLabel, kPartParameterMenu,
                                             kPartNameBox,      kPartNumberBox,        kPartSlider1Label,
                                             kPartChildConnector, kPartSlider2Label,   kPartKeyframeArea,
                                             kPartPopupVolume,  kPartGroupRow,         kPartGroupColumn};
  for (uint32_t p : kFocusParts)
    if (p == part) return true;
  // The parameter button takes the focus while the project offers at most one send.
  const TrackListState* state = TrackList_GetState(ctx);
  return part == kPartParameterButton && state && state->sendCount <= 1;
}

bool TrackList_PointOnTrackHeader(TrackViewContext* ctx, int x, int y) {
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  if (x < pane.rect.left || x > pane.rect.right) return false;
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    const HeaderLayout* header = TrackList_HeaderAt(ctx, i);
    if (header && y >= header->body.top && y < header->body.bottom) return true;
  }
  return false;
}

LRESULT TrackList_OnMessage(TrackViewContext* ctx, TrackViewPane* pane, UINT message, WPARAM wparam, LPARAM lparam) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return DefWindowProcW(ctx->window, message, wparam, lparam);
  if (message == kMsgPaneItemRect) return ItemRect(ctx, pane, reinterpret_cast<RECT*>(lparam));
  if (message == WM_TIMER) return OpenDeferredModeMenu(ctx, pane, state), 0;
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) TrackList_NotePress(state);
  // The bus rows' headers take their own messages.
  if (TrackList_BusAreaTakes(ctx, message)) return TrackList_BusAreaMouse(ctx, pane, message, wparam, lparam);
  const int x = GET_X_LPARAM(lparam);
  const int y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_CANCELMODE: return Cancel(ctx, state);
    case WM_LBUTTONDOWN: return LeftPress(ctx, state, x, y, false);
    case WM_LBUTTONDBLCLK: return LeftPress(ctx, state, x, y, true);
    case WM_MOUSEMOVE:
      ctx->lastDragX = x;
      ctx->lastDragY = y;
      // The wheel lets go of the shuttle when the pointer leaves it.
      if (PlayRate_IsWheelDriving() && PlayRate_PartAt(state, x, y) != kPartRateSlider) PlayRate_WheelLeave(ctx);
      return Move(ctx, state, x, y);
    case WM_LBUTTONUP: return Release(ctx, state, x, y);
    case WM_RBUTTONDOWN: {
      if (ctx->dragMode != kListDragNone || (wparam & MK_LBUTTON)) return 0;
      const EventHitRecord* hit = Hit(ctx);
      const uint32_t part = PartOf(ctx);
      state->menuPart = part;
      state->menuTrack = hit && hit->track ? hit->trackIndex : -1;
      if (hit && hit->track && (IsGroupPart(part) || part == kPartGroupExpand)) {
        if (!Track_IsGroupSelected(hit->track)) TrackList_SelectGroup(ctx, hit->trackIndex);
      } else if (hit && hit->track) {
        TrackView_SetFocusTrack(ctx, hit->trackIndex, kFocusKeepSelected);
      }
      state->rightPressed = TRUE;
      state->rightPressPoint = POINT{x, y};
      return 0;
    }
    case WM_RBUTTONUP: {
      if (!state->rightPressed || (wparam & MK_LBUTTON)) return 0;
      state->rightPressed = FALSE;
      // A right-button drag starts nothing and shows no menu.
      if (std::abs(x - state->rightPressPoint.x) > 2 * ctx->dragThresholdX ||
          std::abs(y - state->rightPressPoint.y) > 2 * ctx->dragThresholdY)
        return 0;
      QZTRACK* track = TrackView_TrackAt(ctx, state->menuTrack);
      // The meters have their own menu, the multipurpose slider its send or pan-law menu.
      if (track && IsMeter(state->menuPart))
        return TrackMeters_OnMouse(ctx, track, state->menuPart, WM_RBUTTONUP, wparam, lparam), 0;
      if (track && track->type == QZTRACK_AUDIO && state->menuPart == kPartSlider2) {
        POINT at = {x, y};
        ClientToScreen(ctx->window, &at);
        AudioHeader_ShowSliderMenu(ctx, track, state->audioParameter, at);
        return 0;
      }
      TrackView_ShowContextMenu(ctx, x, y, (static_cast<uint32_t>(kPaneTrackList) << 16) | state->menuPart, 1);
      return 0;
    }
    case WM_CONTEXTMENU: {
      if (ctx->menuFlags & 1) {
        const POINT at = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        if (state->menuPart == kPartTimeDisplay && TrackList_TimeDisplayMenu(ctx, at)) return 0;
        TrackList_ShowContextMenu(ctx, state->menuTrack, state->menuPart, at);
        return 0;
      }
      // From the keyboard: at the focus track's header.
      const HeaderLayout* header = TrackList_HeaderAt(ctx, ctx->focusTrack);
      POINT at = header ? POINT{header->body.left + 2, header->body.top + 2}
                        : POINT{state->rows.left + 10, state->rows.top + 10};
      ClientToScreen(ctx->window, &at);
      TrackList_ShowContextMenu(ctx, header ? ctx->focusTrack : -1, 0, at);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The wheel's point is on the screen; only the shuttle slider takes it.
      POINT at = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ScreenToClient(ctx->window, &at);
      if (ctx->dragMode != kListDragNone) return 0;
      uint32_t part = 0;
      if (HeaderLayout* header = HeaderAtPoint(ctx, state, at.x, at.y, &part); header && IsMeter(part)) {
        // The wheel over a meter steps its floor.
        TrackMeters_OnMouse(ctx, header->track, part, WM_MOUSEWHEEL, wparam, lparam);
        return kWheelHandled;
      }
      if (PlayRate_PartAt(state, at.x, at.y) != kPartRateSlider) return 0;
      PlayRate_Wheel(ctx, GET_WHEEL_DELTA_WPARAM(wparam));
      TRACKMOUSEEVENT leave = {sizeof(leave), TME_LEAVE, ctx->window, 0};
      TrackMouseEvent(&leave);
      return kWheelHandled;
    }
    default: return DefWindowProcW(ctx->window, message, wparam, lparam);
  }
}

LRESULT TrackList_OnNotify(TrackViewContext* ctx, TrackViewPane*, UINT code, WPARAM wparam, LPARAM lparam) {
  switch (code) {
    case kNotifyKeyDown:
    case kNotifyKeyCommand:
      return TrackList_OnKeyNotify(ctx, code, wparam, lparam);
    case kNotifyCaretSize:
      if (auto* size = reinterpret_cast<SIZE*>(lparam)) *size = SIZE{kCaretSide, kCaretSide};
      return 1;
    case kNotifyCaretPosition:
      if (auto* at = reinterpret_cast<POINT*>(lparam)) {
        // At the focus header's number box, unless the bus header area
        // covers the box (the header lies beneath it): no caret then.
        const HeaderLayout* header = TrackList_HeaderAt(ctx, ctx->focusTrack);
        const RECT bus = TrackList_BusAreaRect(ctx);
        const bool busCovers = !IsRectEmpty(&bus) && header && header->numberBox.bottom > bus.top;
        if (header && !busCovers) *at = POINT{header->numberBox.left + kCaretInset, header->numberBox.top + kCaretInset};
      }
      return 1;
    case kNotifyFocusPane: {
      const uint32_t hit = static_cast<uint32_t>(lparam);
      if ((hit >> 16) != kPaneTrackList) return 0;
      const uint32_t part = hit & 0xFFFF;
      if (TrackList_PartTakesFocus(ctx, part)) return kPaneTrackList;
      // A click anywhere else on a track's header (its buttons, sliders,
      // meters, group button and the splitter beside it) acts on that track,
      // so the keys that follow are the list's as well: Delete there deletes
      // the selected tracks, not the event area's selected events.
      return TrackList_PointOnTrackHeader(ctx, ctx->hitX, ctx->hitY) || IsGroupPart(part) || part == kPartGroupExpand
                 ? kPaneTrackList
                 : -1;
    }
    default:
      return 0;
  }
}
