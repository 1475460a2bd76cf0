/*
 * Lays out, paints, hit-tests and handles the mouse for the strip of bus row headers, where the
 * track list's column meets the bus rows pane. The hit test stores the row, bus and rectangle
 * under the pointer in the shared BusRowsState, and the press, move and release handlers work from
 * that stored hit, so it has to be current before a press arrives. A press either hands the mouse
 * to a held kernel slider or panner, whose callbacks write to the bus's automation, or sets the
 * context's drag mode, which later moves and the release act on. Helpers that take a bus treat a
 * null one as the video bus. Row rectangles come from the pane's layout, so painting and hit
 * testing both lay the headers out first.
 */
#include "timeline/edit/busrows/busheaderarea.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kernel/mixer/qzmixer.h"
#include "kernel/ui/qzpan.h"
#include "kernel/ui/qzslider.h"
#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/project.h"
#include "model/mixer/busrowcontext.h"
#include "model/video/videooutputfx.h"
#include "skins/programelements.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busheadermeter.h"
#include "timeline/edit/busrows/busmenuservice.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowreorder.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/edit/busrows/busrowspane.h"
#include "timeline/edit/busrows/videobusheader.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewhover.h"
#include "timeline/view/trackviewtooltip.h"
#include "timeline/view/trackviewwindow.h"
#include "ui/skinlook.h"

namespace {

constexpr int kBusHeaderAreaFace = 15, kBusHeaderAreaShadow = 16, kBusHeaderAreaText = 18;
// The splitter can be grabbed a little outside its band: with the area's top at 100, y from 98 to
// 105 inclusive counts as the splitter.
constexpr int kSplitterAbove = 2, kSplitterBelow = 5;
constexpr int kRowEdge = 2;
constexpr int kMinimizeBelow = 34;   // a row dragged lower than this is minimised
constexpr int kFitExtra = 7;         // a splitter double click fits the first row and this
constexpr int kTooltipOffset = 18;
constexpr int kSliderPage = 10;
// Width of the strip at the right end of a split button that opens its menu instead of pressing
// the button.
constexpr int kDropDownWidth = 10;
// A hover frame's code: the hit code with the row above the pane's bits.
constexpr uint32_t kHoverRowShift = 24, kHoverRowMask = 0x7F;
// Values of the context's drag mode, where 0 means no drag. An armed press waits for the pointer
// to pass the drag threshold and then becomes a reorder, a height drag or a right drag; a button
// press goes straight to its own mode.
constexpr int32_t kModeArmed = 1, kModeButton = 3, kModeReorder = 4, kModeHeight = 15, kModeRightDrag = 19;

bool BusHeaderAreaShown(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// An opaque text call without text fills the rectangle and needs no brush. It leaves the DC's
// background colour changed, which BusHeaderArea_Paint undoes with RestoreDC.
void BusHeaderAreaFill(HDC dc, const RECT& r, COLORREF colour) {
  if (!BusHeaderAreaShown(r)) return;
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// The low 16 bits of the hit code are the part; the pane sits above them. Moves and releases read
// this again during a drag, so the hit code must keep naming the pressed part until the drag ends.
uint32_t PartOf(const TrackViewContext* ctx) { return ctx->hitCode & 0xFFFF; }

// A range test, so the button codes have to stay contiguous between the first and last button
// constants.
bool IsButton(uint32_t part) { return part >= kBusPartFirstButton && part <= kBusPartLastButton; }
bool IsSlider(uint32_t part) {
  return part == kBusPartFader || part == kBusPartPanSlider || part == kBusPartMultiSlider ||
         part == kBusPartFadeSlider;
}

// Null over the video bus row as well, because the hit test leaves `hitBus` empty there.
STrackViewBusContext* HitContext(TrackViewContext* ctx) {
  BusRowsState* s = BusRows_State(ctx);
  return s && s->hitBus ? BusRows_ContextForBus(ctx, s->hitBus) : nullptr;
}

void Invalidate(TrackViewContext* ctx) { TrackView_Invalidate(ctx, kBandTrackList | kBandBusRows); }

// ---- held sliders and the surround panner ----

// The slider's values of the bus (or of the video bus while `bus` is null).
int32_t ValueOf(TrackViewContext* ctx, MixerChannel* bus, uint32_t part) {
  if (!bus) return VideoBusHeader_SliderValue(ctx, part);
  STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
  BusRowRecord* record = BusRows_RecordOfContext(context);
  return record ? BusHeader_SliderValue(context, record->header, part) : 0;
}

// Null without a project, or for a bus without a context; the callers test for it before they open
// an edit or touch a parameter.
CAutomationInterface* AutomationOf(TrackViewContext* ctx, MixerChannel* bus) {
  if (!bus) return ctx->project ? Project_GetVideoBusAutomation(ctx->project) : nullptr;
  STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
  return context ? context->automation : nullptr;
}

// False when the slider has no automation parameter, in which case PressSlider refuses the press.
// The video bus has no index to report, so it keeps the 0 set first.
bool ParameterOf(TrackViewContext* ctx, MixerChannel* bus, uint32_t part, int32_t* parameter, int32_t* index) {
  *index = 0;
  if (!bus) return VideoBusHeader_SliderParameter(ctx, part, parameter);
  STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
  BusRowRecord* record = BusRows_RecordOfContext(context);
  return record && BusHeader_SliderParameter(context, record->header, part, parameter, index);
}

// The buses a drag on a selected bus's slider takes along, with their values at the press.
struct Gang {
  // The pressed bus is not in this list; Write sets it separately.
  std::vector<std::pair<MixerChannel*, int32_t>> members;
  // The pressed slider's value at the press. The others move by the distance from it, which keeps
  // their spacing.
  int32_t base = 0;
};
Gang g_gang;

// Must run before the first Write of an edit, since the offsets are measured from the values read
// here. The list stays empty for the video bus and for a pressed bus that isn't selected. Selected
// buses whose controls are disabled are left out, so a drag can't change them.
void BeginGang(TrackViewContext* ctx, MixerChannel* bus, uint32_t part) {
  g_gang = Gang{};
  g_gang.base = ValueOf(ctx, bus, part);
  STrackViewBusContext* pressed = BusRows_ContextForBus(ctx, bus);
  if (!bus || !pressed || !pressed->selected || part == kBusPartPanControl) return;
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0; row < count; ++row) {
    MixerChannel* other = BusRows_BusForRow(ctx, row, TRUE);
    STrackViewBusContext* context = other ? BusRows_ContextForBus(ctx, other) : nullptr;
    if (!context || other == bus || !context->selected || !BusHeader_ControlsEnabled(context)) continue;
    g_gang.members.emplace_back(other, ValueOf(ctx, other, part));
  }
}

// Marks the slider's parameter as held, or lets it go, at the cursor. BeginEdit and EndEdit call
// it in write mode with opposite `on` values, and each touch needs its matching release.
void Touch(TrackViewContext* ctx, MixerChannel* bus, uint32_t part, BOOL on) {
  int32_t parameter = 0, index = 0;
  CAutomationInterface* automation = AutomationOf(ctx, bus);
  if (!automation || !ParameterOf(ctx, bus, part, &parameter, &index)) return;
  automation->TouchAtCursor(parameter, index, kBusValueSource, on, FALSE);
  // A volume trim with more than one value also has index 1 touched, so that the second value is
  // held and released together with the first.
  if (part == kBusPartFader && bus && automation->GetParamCount(parameter) > 1 && parameter == kParamVolumeTrim)
    automation->TouchAtCursor(parameter, 1, kBusValueSource, on, FALSE);
}

// The value is in the units of the slider's part. The video bus returns early because it takes no
// other buses along.
void Write(TrackViewContext* ctx, MixerChannel* bus, uint32_t part, int32_t value) {
  if (!bus) {
    VideoBusHeader_SetSliderValue(ctx, part, value);
    return;
  }
  STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
  BusRowRecord* record = BusRows_RecordOfContext(context);
  if (!record) return;
  BusHeader_SetSliderValue(context, record->header, part, value);
  // Each bus is set from its value at the press, not from its last one, so steps don't add up.
  // With a base of -60 and a new value of -30, a bus that started at -120 goes to -90; dragging
  // back to -60 returns it to -120. Contexts are looked up again for each write, and a bus without
  // a record is skipped.
  for (const auto& [other, base] : g_gang.members) {
    STrackViewBusContext* c = BusRows_ContextForBus(ctx, other);
    BusRowRecord* r = BusRows_RecordOfContext(c);
    if (r) BusHeader_SetSliderValue(c, r->header, part, base + value - g_gang.base);
  }
}

// Opens the edit that EndEdit closes, and expects the state to exist, which SliderReport has
// checked. The group is opened before the touches so that they belong to it.
void BeginEdit(TrackViewContext* ctx, MixerChannel* bus, uint32_t part) {
  BusRowsState* s = BusRows_State(ctx);
  if (CAutomationInterface* automation = AutomationOf(ctx, bus)) {
    automation->BeginGroupEdit();
    // Remembers that a group is open, so that EndEdit closes one only if it was really begun.
    s->heldEditGroup = TRUE;
  }
  // Collected before the touches below, which run over this list.
  BeginGang(ctx, bus, part);
  // The pressed bus's mode decides for the whole set: the other buses are touched when it is
  // writing, whatever their own modes are.
  if (CAutomationInterface* automation = AutomationOf(ctx, bus); automation && automation->GetAutomationMode() == kAutomationWrite) {
    Touch(ctx, bus, part, TRUE);
    for (const auto& member : g_gang.members) Touch(ctx, member.first, part, TRUE);
  }
}

// Undoes BeginEdit in reverse: touches are released while the group is still open, then the group
// is closed. The list of buses is dropped after that, because the release loop still needs it.
void EndEdit(TrackViewContext* ctx, MixerChannel* bus, uint32_t part) {
  BusRowsState* s = BusRows_State(ctx);
  if (CAutomationInterface* automation = AutomationOf(ctx, bus); automation && automation->GetAutomationMode() == kAutomationWrite) {
    Touch(ctx, bus, part, FALSE);
    for (const auto& member : g_gang.members) Touch(ctx, member.first, part, FALSE);
  }
  if (s->heldEditGroup) {
    if (CAutomationInterface* automation = AutomationOf(ctx, bus)) automation->EndGroupEdit(FALSE);
    s->heldEditGroup = FALSE;
  }
  g_gang = Gang{};
  if (ctx->project) Project_SetChanged(ctx->project, QZCHANGE_BUS_SETTING);
}

// Shows the label and value just below the pointer. It is called after Write during a drag, so
// that the text is formatted from the new value.
void ShowValueTip(TrackViewContext* ctx, MixerChannel* bus, uint32_t part) {
  wchar_t text[128] = L"";
  if (bus) {
    STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
    BusRowRecord* record = BusRows_RecordOfContext(context);
    if (!record) return;
    // A part that is neither the fader nor the pan slider shows the send chosen by the header's
    // slider mode.
    const int32_t mode = part == kBusPartFader      ? kBusControlVolume
                         : part == kBusPartPanSlider ? kBusControlPan
                                                     : record->header.sliderMode;
    BusControl_FormatLabelValue(context, mode, text, 128);
  } else {
    const BusRowsState* s = BusRows_State(ctx);
    VideoBusControl_FormatLabelValue(ctx, part == kBusPartFadeSlider ? kVideoBusFade : s->videoMultiMode, text, 128);
  }
  POINT at{};
  GetCursorPos(&at);
  // The tooltip is placed in the window's coordinates, while GetCursorPos answers in screen
  // coordinates.
  if (ctx->window) ScreenToClient(ctx->window, &at);
  TrackView_ShowToolTip(ctx, at.x, at.y + kTooltipOffset, text, nullptr);
}

// The held slider's callback. It learns the bus and part from the state and not from its
// arguments, so PressSlider has to store them before it sends the press. A drag arrives as one
// begin, a number of tracks and one end, which makes it a single edit group.
void SliderReport(QzSlider* slider, int32_t, void* data, int code, int32_t position) {
  auto* ctx = static_cast<TrackViewContext*>(data);
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return;
  MixerChannel* bus = s->heldBus;
  const uint32_t part = s->heldPart;
  switch (code) {
    case kSliderCodeBegin:
      BeginEdit(ctx, bus, part);
      ShowValueTip(ctx, bus, part);
      return;
    case kSliderCodeTrack:
      // The control's own position is set here from the clamped value, so the thumb and the value
      // written to the bus agree.
      slider->position = std::clamp(position, slider->minimum, slider->maximum);
      Write(ctx, bus, part, slider->position);
      ShowValueTip(ctx, bus, part);
      Invalidate(ctx);
      return;
    case kSliderCodeEnd:
      EndEdit(ctx, bus, part);
      TrackView_HideToolTip(ctx);
      return;
    default:
      // A page or the default: an edit of its own.
      BeginEdit(ctx, bus, part);
      // The kernel's default handler turns the code into a new position, given a small step of 1
      // and a page of kSliderPage. Such a report has no begin or end around it, hence the calls
      // before and after.
      Write(ctx, bus, part, QzSlider_DefScrollProc(slider, code, position, 1, kSliderPage));
      EndEdit(ctx, bus, part);
      Invalidate(ctx);
      return;
  }
}

// The held panner's callback, which finds its bus through `heldBus`. It answers 1 for a report it
// handled, and 0 for an unknown code or when there is no state, context or automation.
int PanReport(QzPan* pan, int32_t, void* data, int code, int32_t value) {
  auto* ctx = static_cast<TrackViewContext*>(data);
  BusRowsState* s = BusRows_State(ctx);
  STrackViewBusContext* context = s ? BusRows_ContextForBus(ctx, s->heldBus) : nullptr;
  CAutomationInterface* automation = context ? context->automation : nullptr;
  if (!automation) return 0;
  // Handled before the position codes because it changes the bus's speakers and not the pan
  // parameters; it opens no edit group.
  if (code == kPanCodeSpeakers) {
    BusHeader_SetPanSpeakers(context, static_cast<uint32_t>(value));
    Invalidate(ctx);
    return 1;
  }
  if (code == kPanCodeSet) {
    // A key or a click placed the puck: one edit of its own.
    PanReport(pan, 0, data, kPanCodeBegin, 0);
    // The 0 passed as the value doesn't matter: the track step asks the control itself for the
    // puck's position.
    PanReport(pan, 0, data, kPanCodeTrack, 0);
    return PanReport(pan, 0, data, kPanCodeEnd, 0);
  }
  const BOOL shown = context->showAutomationControls ? TRUE : FALSE;
  // The pan parameters come in two variants, chosen by whether the automation controls show. They
  // are worked out anew for each report, so that flag must not change between begin and end, or
  // the touches would be released on other parameters than the ones held.
  const int32_t x = EnvelopeType_SelectVariant(shown, kParamPan), y = EnvelopeType_SelectVariant(shown, kParamSurroundFrontBack);
  const bool writing = automation->GetAutomationMode() == kAutomationWrite;
  switch (code) {
    case kPanCodeBegin:
      automation->BeginGroupEdit();
      s->heldEditGroup = TRUE;
      if (writing) {
        automation->TouchAtCursor(x, 0, kBusValueSource, TRUE, FALSE);
        automation->TouchAtCursor(y, 0, kBusValueSource, TRUE, FALSE);
      }
      return 1;
    case kPanCodeTrack: {
      QzPanPosition position{};
      // Both coordinates are read in one message and written together, so that the puck's
      // left-right and front-back values belong to the same moment.
      PanInst_Message(pan, kPanMsgGetPosition, 0, reinterpret_cast<LPARAM>(&position));
      automation->SetValueAtCursor(x, 0, kBusValueSource, static_cast<float>(position.x), FALSE);
      automation->SetValueAtCursor(y, 0, kBusValueSource, static_cast<float>(position.y), FALSE);
      Invalidate(ctx);
      return 1;
    }
    case kPanCodeEnd:
      if (writing) {
        automation->TouchAtCursor(x, 0, kBusValueSource, FALSE, FALSE);
        automation->TouchAtCursor(y, 0, kBusValueSource, FALSE, FALSE);
      }
      if (s->heldEditGroup) automation->EndGroupEdit(FALSE);
      s->heldEditGroup = FALSE;
      return 1;
    default: return 0;
  }
}

// True when the press was taken. That alone doesn't mean that a drag is running: after a double
// click, or a press the control declined, `heldPart` is 0 again, and LeftPress checks it before
// capturing the mouse.
bool PressSlider(TrackViewContext* ctx, uint32_t part, int x, int y, bool doubleClick) {
  BusRowsState* s = BusRows_State(ctx);
  MixerChannel* bus = s->hitVideo ? nullptr : s->hitBus;
  int32_t minimum = 0, maximum = 0;
  if (bus) {
    STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus);
    // Controls that may not change, such as those shown while automation is reading, refuse the
    // press before a control is made.
    if (!context || !BusHeader_ControlsEnabled(context)) return false;
    BusHeader_SliderRange(context, part, &minimum, &maximum);
  } else {
    if (!s->hitVideo || !VideoBus_ControlsEnabled(ctx)) return false;
    VideoBusHeader_SliderRange(ctx, part, &minimum, &maximum);
  }
  int32_t parameter = 0, index = 0;
  if (!ParameterOf(ctx, bus, part, &parameter, &index)) return false;
  QzSlider& held = s->heldSlider;
  // The volume and a bus's send levels use the kernel's fader; the pan and the video bus's
  // sliders, apart from a part coded as the fader, use its trackbar.
  const bool level = part == kBusPartFader || (part == kBusPartMultiSlider && bus);
  const HRESULT hr = level ? FaderInst_Init(&held, 0, &s->hitRect, ctx->window, 0, SliderReport, ctx)
                           : TrackbarInst_Init(&held, 0, &s->hitRect, ctx->window, 0, SliderReport, ctx);
  if (FAILED(hr)) return false;
  QzSlider_Message(&held, kSliderMsgSetMinimum, 0, minimum);
  QzSlider_Message(&held, kSliderMsgSetMaximum, 0, maximum);
  // The default is 0 brought into the range, such as 0 dB for a volume from -600 to 60 or the
  // centre for a pan from -100 to 100. The video bus's multipurpose slider takes its minimum
  // instead.
  QzSlider_Message(&held, kSliderMsgSetDefault, 0, std::clamp<int32_t>(part == kBusPartMultiSlider && !bus ? minimum : 0, minimum, maximum));
  QzSlider_Message(&held, kSliderMsgSetPosition, 0, ValueOf(ctx, bus, part));
  // Stored before the press is sent, because the control may call SliderReport from within that
  // message, and the callback reads both fields.
  s->heldBus = bus;
  s->heldPart = part;
  // A double click is finished within this one message, so the control is released at once, as it
  // is when the press is declined.
  if (!QzSlider_Message(&held, doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)) ||
      doubleClick) {
    FaderInst_Deinit(&held);
    s->heldPart = 0;
    s->heldBus = nullptr;
    return true;
  }
  return true;
}

// True when a drag has begun. The control's memory then belongs to `heldPan` until ForwardHeld
// frees it at the release; each failing path here frees what it had made.
bool PressPan(TrackViewContext* ctx, int x, int y) {
  BusRowsState* s = BusRows_State(ctx);
  STrackViewBusContext* context = HitContext(ctx);
  BusRowRecord* record = BusRows_RecordOfContext(context);
  // When the header shows the panner as a button there is no puck to drag.
  if (!record || record->header.panControlButton || !BusHeader_ControlsEnabled(context)) return false;
  // The kernel tells the control's size at run time, so it is allocated from that and zeroed, not
  // declared as a member.
  auto* pan = static_cast<QzPan*>(std::calloc(1, PanInst_GetSize()));
  if (!pan) return false;
  if (FAILED(PanInst_Init(pan, 0, &record->header.panControl, ctx->window, 0, PanReport, ctx))) {
    std::free(pan);
    return false;
  }
  BusHeader_SetUpPanControl(pan, context);
  // PanReport finds the bus through these fields, so they have to be in place before the press is
  // sent.
  s->heldPan = pan;
  s->heldBus = context->channel;
  s->heldPart = kBusPartPanControl;
  if (!PanInst_Message(pan, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y))) {
    PanInst_Deinit(pan);
    std::free(pan);
    s->heldPan = nullptr;
    s->heldPart = 0;
    s->heldBus = nullptr;
    return false;
  }
  return true;
}

// A held control's messages; the release (or a cancel) lets it go.
void ForwardHeld(TrackViewContext* ctx, UINT message, int x, int y) {
  BusRowsState* s = BusRows_State(ctx);
  // A cancel is passed on as a release, so that the control reports its end and the edit group and
  // touches are closed. Otherwise they would stay open after the mouse is gone.
  const UINT sent = message == WM_CANCELMODE ? WM_LBUTTONUP : message;
  const LPARAM at = MAKELPARAM(x, y);
  if (s->heldPart == kBusPartPanControl && s->heldPan) {
    PanInst_Message(s->heldPan, sent, sent == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
    // Freed after the release message, since the control sends its last report from within it.
    if (sent == WM_LBUTTONUP) {
      PanInst_Deinit(s->heldPan);
      std::free(s->heldPan);
      s->heldPan = nullptr;
    }
  } else {
    QzSlider_Message(&s->heldSlider, sent, sent == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
    if (sent == WM_LBUTTONUP) FaderInst_Deinit(&s->heldSlider);
  }
  // The held fields are cleared at the release and not before the control's message, because the
  // end report still reads the bus and part from them.
  if (sent != WM_LBUTTONUP) return;
  s->heldPart = 0;
  s->heldBus = nullptr;
  if (ctx->window && GetCapture() == ctx->window) ReleaseCapture();
  Invalidate(ctx);
}

// ---- rows ----

void SetRowHeight(TrackViewContext* ctx, int y, BOOL live) {
  BusRowsState* s = BusRows_State(ctx);
  const RECT area = BusHeaderArea_Rect(ctx);
  // The height follows the distance from the press: a row drawn 80 high, pressed at y 300 and
  // dragged to 325, becomes 105. The pointer is held to the area's bottom so that the row doesn't
  // grow past it.
  int h = s->drawnHeight + std::min<int>(y, area.bottom - kRowEdge) - s->pressPoint.y;
  const bool minimized = h < kMinimizeBelow;
  // A minimised row keeps the height it had at the press as its stored height. A row drawn 80 high
  // and pulled up by 50 would be 30, which is under 34, so it is minimised and 30 is not stored.
  if (minimized) h = s->heightAtPress;
  if (BusRows_IsVideoRow(ctx, s->hitRow, nullptr, TRUE)) {
    Project_SetVideoBusHeaderMinimized(ctx->project, minimized ? TRUE : FALSE);
    TrackView_SetVideoBusRowHeight(ctx, h, live);
  } else if (STrackViewBusContext* context = BusRows_ContextForRow(ctx, s->hitRow, TRUE)) {
    context->minimized = context->minimizedOwn = minimized ? 1 : 0;
    TrackView_SetBusRowHeight(ctx, context->channel, -1, h, live);
  }
  // A changed height moves the rows below it, so the panes are laid out again on each step of the
  // drag.
  TrackView_RelayoutPanes(ctx);
}

void SetAreaHeight(TrackViewContext* ctx, int y, BOOL temporary) {
  BusRowsState* s = BusRows_State(ctx);
  // The splitter is at the pane's top, so dragging up enlarges it: from a saved height of 200,
  // pulling up by 40 gives 240. Each step starts from the saved height, not from the last step's.
  BusRowsPane_SetHeight(ctx, s->savedHeight + s->pressPoint.y - y, temporary);
}

void FitFirstRow(TrackViewContext* ctx) {
  // A minimised row counts with its reduced height, since its stored height is the one it would
  // have when opened.
  const int height = BusRows_IsMinimized(ctx, 0) ? kBusRowMinimized : BusRows_StoredHeight(ctx, 0);
  BusRowsPane_SetHeight(ctx, height + kFitExtra, FALSE);
}

// The distance must exceed the threshold, and twice that with the right button: at a threshold of
// 4, a left drag starts at 5 pixels and a right drag at 9. The minimum of 1 keeps a threshold of 0
// from starting a drag on the smallest movement.
bool Beyond(const TrackViewContext* ctx, POINT from, int x, int y, WPARAM keys) {
  const int k = (keys & MK_RBUTTON) ? 2 : 1;
  return std::abs(x - from.x) > k * std::max(ctx->dragThresholdX, 1) ||
         std::abs(y - from.y) > k * std::max(ctx->dragThresholdY, 1);
}

// Ctrl toggles, Shift extends a range, both together do both, and 0 means a plain click. The top
// bit of GetKeyState tells that the key is down.
uint32_t SelectModifiers() {
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (ctrl) return shift ? (kBusSelectRange | kBusSelectToggle) : kBusSelectToggle;
  return shift ? static_cast<uint32_t>(kBusSelectRange) : 0u;
}

// The frame around the header button under the pointer is drawn by the
// headers' paint (so that a repaint keeps it): its coming and going repaint
// the button.
bool IsHeaderHover(const TrackViewContext* ctx) {
  // The hover frame is shared with other panes, so the painter, a row in the top byte, the track
  // list's pane and a button part must all match before the frame counts as this strip's.
  return ctx->hoverId != 0 && ctx->hoverPainter == TrackView_RepaintHoverItem &&
         (ctx->hoverId >> kHoverRowShift) != 0 && ((ctx->hoverId >> 16) & 0xFF) == kPaneTrackList &&
         IsButton(ctx->hoverId & 0xFFFF);
}
void PaintHoverFrame(const TrackViewContext* ctx, HDC dc) {
  if (!IsHeaderHover(ctx)) return;
  // DrawEdge takes a writable rectangle, so it gets a copy and the stored one stays as it is.
  RECT edge = ctx->hoverRect;
  DrawEdge(dc, &edge, BDR_RAISEDINNER | BDR_SUNKENOUTER, BF_RECT);
}

// Without the mouse held: a hover frame around the header button under the
// pointer (its code with the row), none elsewhere.
void Hover(TrackViewContext* ctx, int x, int y) {
  const BusRowsState* s = BusRows_State(ctx);
  // The strip may have looked at the old frame's place since its hit test:
  // the row and the rectangle are the pointer's again.
  const uint32_t part = BusHeaderArea_HitTest(ctx, x, y);
  // The hit test above has just refreshed the hit row and rectangle. Off a button, off the rows or
  // without a rectangle there is nothing to frame, and an earlier frame is removed.
  if (!s || !IsButton(part) || s->hitRow < 0 || IsRectEmpty(&s->hitRect)) {
    TrackView_SetHoverFrame(ctx, nullptr, 0, nullptr, nullptr);
    return;
  }
  // The row is stored plus 1, so that row 0 still gives a top byte other than 0, which
  // IsHeaderHover relies on: row 2 is stored as 3. The masked row is at most 127, so the sum fits
  // in the byte.
  const uint32_t id = (static_cast<uint32_t>(kPaneTrackList) << 16) | part |
                      ((static_cast<uint32_t>(s->hitRow) & kHoverRowMask) + 1) << kHoverRowShift;
  const RECT area = BusHeaderArea_Rect(ctx);
  TrackView_SetHoverFrame(ctx, &s->hitRect, id, TrackView_RepaintHoverItem, &area);
}

// A press that holds the mouse takes the hover frame away first.
void Capture(TrackViewContext* ctx) {
  TrackView_SetHoverFrame(ctx, nullptr, 0, nullptr, nullptr);
  if (ctx->window) SetCapture(ctx->window);
}

void EndCapture(TrackViewContext* ctx) {
  // Released only when this window holds the capture, so that another window's capture is left
  // alone.
  if (ctx->window && GetCapture() == ctx->window) ReleaseCapture();
}

// The header's pressed-looking part.
void SetPressed(TrackViewContext* ctx, uint32_t part) {
  // The pressed part is kept twice: in the state for the mouse handling, and in the bus's header
  // record for painting. A part of 0 clears both. The video bus has no context, so for it the
  // state alone is set.
  BusRowsState* s = BusRows_State(ctx);
  s->pressedCode = part;
  if (STrackViewBusContext* context = HitContext(ctx))
    if (BusRowRecord* record = BusRows_RecordOfContext(context)) record->header.pressed = part;
  Invalidate(ctx);
}

// The order of the tests matters, as the first match ends the press. Splitter and row edge come
// first, then the sliders and panner, which keep the selection, then the focus change for the
// rest. Menus open on the press, buttons run on the release, and what remains is armed for a
// possible drag.
LRESULT LeftPress(TrackViewContext* ctx, int x, int y, bool doubleClick) {
  BusRowsState* s = BusRows_State(ctx);
  // A press while another drag is running is ignored, so that it can't overwrite that drag's
  // starting point and heights.
  if (ctx->dragMode != 0) return 0;
  const uint32_t part = PartOf(ctx);
  s->pressPoint = POINT{x, y};
  s->doubleClick = doubleClick ? TRUE : FALSE;
  STrackViewBusContext* context = s->hitVideo ? nullptr : HitContext(ctx);
  if (part == kBusPartAreaSplitter) {
    if (doubleClick) {
      FitFirstRow(ctx);
      return 0;
    }
    // The starting height, from which each step is measured and to which a cancel returns.
    s->savedHeight = ctx->panes[kPaneBusRows]->height;
    ctx->dragMode = kModeArmed;
    Capture(ctx);
    return 0;
  }
  if (part == kBusPartRowEdge) {
    // Two heights are kept because they can differ, as for a minimised row. The drag is measured
    // from the drawn one, so the edge stays under the pointer; the stored one is what a cancel or
    // minimising puts back.
    s->heightAtPress = BusRows_StoredHeight(ctx, s->hitRow);
    const BusRowRecord* record = BusRows_RecordForRow(ctx, s->hitRow);
    s->drawnHeight = record ? record->rowRect.bottom - record->rowRect.top : s->heightAtPress;
    ctx->dragMode = kModeArmed;
    Capture(ctx);
    return 0;
  }
  if (IsSlider(part) && (context || s->hitVideo)) {
    // The other buses stay selected, and this happens before the press, because BeginGang reads
    // the selection to find the buses that move along.
    TrackView_FocusBusRow(ctx, s->hitRow, kBusSelectKeepOthers);
    if (PressSlider(ctx, part, x, y, doubleClick) && s->heldPart) Capture(ctx);
    return 0;
  }
  // A panner shown as a button is passed on to the tests below.
  if (part == kBusPartPanControl && context && !BusRows_RecordOfContext(context)->header.panControlButton) {
    TrackView_FocusBusRow(ctx, s->hitRow, kBusSelectKeepOthers);
    // A double click opens the surround panner on the bus; a press drags.
    if (doubleClick) BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], kBusPartPanControl, 0, context->channel);
    else if (PressPan(ctx, x, y)) Capture(ctx);
    return 0;
  }
  if (part == kBusPartSelector && s->hitVideo) {
    if (!doubleClick) VideoBusHeader_RunParamMenu(ctx);
    return 0;
  }
  // From here on a press also selects, with Ctrl and Shift taken into account. The hit row is -1
  // below the last row, where there is nothing to focus.
  if (s->hitRow >= 0) TrackView_FocusBusRow(ctx, s->hitRow, SelectModifiers());
  if (part == kBusPartModeButton && context && !doubleClick) {
    BusHeader_RunModeMenu(ctx, context);
    return 0;
  }
  // The right end of a split FX button opens the envelope menu: with the button's right edge at
  // 200, that is x from 190. A double click there goes on to the ordinary button press.
  if (part == kBusPartFx && context && BusRows_RecordOfContext(context)->header.fxSplit &&
      x >= s->hitRect.right - kDropDownWidth && !doubleClick) {
    // The menu opens without going through Capture, which would otherwise have removed the hover
    // frame.
    TrackView_SetHoverFrame(ctx, nullptr, 0, nullptr, nullptr);
    BusHeader_ShowFxAutomationMenu(ctx, context);
    return 0;
  }
  if (part == kBusPartAutomation && x >= s->hitRect.right - kDropDownWidth && !doubleClick) {
    // Without a context this is the video bus, whose menu is reached through the command with a
    // null bus.
    if (context) BusHeader_ShowAutomationMenu(ctx, context);
    else BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], kBusPartAutomation, 0, nullptr);
    return 0;
  }
  // The name is left out so that a press on it can become a reorder, or a double click can run its
  // command at the release. The keyframe toggle is armed in the same way and not shown pressed.
  if (IsButton(part) && part != kBusPartKeyframeLane && part != kBusPartName) {
    ctx->dragMode = kModeButton;
    SetPressed(ctx, part);
    Capture(ctx);
    return 0;
  }
  ctx->dragMode = kModeArmed;
  Capture(ctx);
  return 0;
}

LRESULT Move(TrackViewContext* ctx, int x, int y, WPARAM keys) {
  BusRowsState* s = BusRows_State(ctx);
  const uint32_t part = PartOf(ctx);
  switch (ctx->dragMode) {
    case kModeArmed:
      // Until the threshold is passed the press may still be a click, so nothing changes yet.
      if (!Beyond(ctx, s->pressPoint, x, y, keys)) return 0;
      // A right drag does nothing further here, but leaving the armed mode keeps the context menu
      // from opening at the release.
      if ((keys & MK_RBUTTON) && !(keys & MK_LBUTTON)) {
        ctx->dragMode = kModeRightDrag;
        return 0;
      }
      if (part == kBusPartAreaSplitter) {
        ctx->dragMode = kModeHeight;
        SetAreaHeight(ctx, y, TRUE);
      } else if (part == kBusPartRowEdge) {
        ctx->dragMode = kModeHeight;
        SetRowHeight(ctx, y, TRUE);
      } else {
        // Audio buses can be reordered. For the video bus, empty space or a refused reorder the
        // mode falls back to 0, and the rest of the movement has no effect.
        ctx->dragMode = !s->hitVideo && s->hitBus && BusHeader_BeginReorder(ctx, x, y) ? kModeReorder : 0;
      }
      return 0;
    case kModeButton: {
      const bool inside = x >= s->hitRect.left && x < s->hitRect.right && y >= s->hitRect.top && y < s->hitRect.bottom;
      // Leaving the button lifts it and coming back presses it again, so the release can tell from
      // the pressed code whether to run the command. The right and bottom edges count as outside.
      const uint32_t now = inside ? part : 0;
      if (now != s->pressedCode) SetPressed(ctx, now);
      return 0;
    }
    case kModeReorder: BusHeader_TrackReorder(ctx, x, y); return 0;
    case kModeHeight:
      if (part == kBusPartAreaSplitter) SetAreaHeight(ctx, y, TRUE);
      else SetRowHeight(ctx, y, TRUE);
      return 0;
    default: return 0;
  }
}

LRESULT Release(TrackViewContext* ctx, int x, int y) {
  BusRowsState* s = BusRows_State(ctx);
  const uint32_t part = PartOf(ctx);
  // The mode is copied, then cleared along with the capture before anything runs, so that a
  // command that opens a menu or a window doesn't start inside a drag.
  const int32_t mode = ctx->dragMode;
  ctx->dragMode = 0;
  EndCapture(ctx);
  MixerChannel* bus = s->hitVideo ? nullptr : s->hitBus;
  switch (mode) {
    case kModeArmed:
      // Double-click commands wait for the second release, so they run without the mouse held.
      if (s->doubleClick) {
        if ((part == kBusPartVolumeText || part == kBusPartVolumeText2) && bus)
          BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], part, 0, bus);
        else if (part == kBusPartName && bus) BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], kBusPartName, 1, bus);
        else if (part == kBusPartIcon && bus) BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], kBusPartIcon, 0, bus);
      } else if (bus && SelectModifiers() == 0) {
        // A plain click that didn't become a drag narrows the selection to this bus, and its row
        // becomes the anchor.
        if (STrackViewBusContext* context = BusRows_ContextForBus(ctx, bus)) {
          TrackView_SelectOnlyBus(ctx, context);
          s->anchorRow = s->hitRow;
        }
      }
      return 0;
    case kModeButton: {
      // Read before SetPressed clears it. It is 0 when the pointer was off the button at the
      // release, and then no command runs.
      const uint32_t pressed = s->pressedCode;
      SetPressed(ctx, 0);
      // Clears the way for a fresh hit test, as the command may change what lies under the
      // pointer.
      ctx->interaction |= kInteractHitStale;
      if (pressed) BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], pressed & 0xFFFF, 0, bus);
      return 0;
    }
    case kModeReorder: BusHeader_EndReorder(ctx, x, y, TRUE); return 0;
    case kModeHeight:
      // The same calculation as during the drag, now with the temporary or live flag off to make
      // the height final.
      if (part == kBusPartAreaSplitter) SetAreaHeight(ctx, y, FALSE);
      else SetRowHeight(ctx, y, FALSE);
      return 0;
    default: return 0;
  }
}

// Reached when no slider or panner is held; ForwardHeld deals with those. An area height drag
// returns to the saved height, and a reorder is ended without being carried out.
LRESULT Cancel(TrackViewContext* ctx) {
  BusRowsState* s = BusRows_State(ctx);
  const uint32_t part = PartOf(ctx);
  if (ctx->dragMode == kModeHeight) {
    if (part == kBusPartAreaSplitter) {
      BusRowsPane_SetHeight(ctx, s->savedHeight, FALSE);
    } else if (BusRows_IsVideoRow(ctx, s->hitRow, nullptr, TRUE)) {
      TrackView_SetVideoBusRowHeight(ctx, s->heightAtPress, FALSE);
    } else if (STrackViewBusContext* context = BusRows_ContextForRow(ctx, s->hitRow, TRUE)) {
      TrackView_SetBusRowHeight(ctx, context->channel, -1, s->heightAtPress, FALSE);
    }
  } else if (ctx->dragMode == kModeReorder) {
    BusHeader_EndReorder(ctx, 0, 0, FALSE);
  }
  SetPressed(ctx, 0);
  ctx->dragMode = 0;
  EndCapture(ctx);
  // Repaints at once, so that the strip doesn't go on showing the abandoned drag.
  if (ctx->window) UpdateWindow(ctx->window);
  return 0;
}

// The audio bus row whose meter the mouse is over (not while a drag runs).
STrackViewBusContext* MeterUnderMouse(TrackViewContext* ctx, UINT message, WPARAM) {
  const BusRowsState* s = BusRows_State(ctx);
  if (!s || s->hitVideo || PartOf(ctx) != kBusPartOutputMeter) return nullptr;
  // A right release is let through because the right press itself has set the armed mode.
  if (message != WM_RBUTTONUP && ctx->dragMode != 0) return nullptr;
  return HitContext(ctx);
}

// Bit 0 of the menu flags tells a mouse menu from a keyboard one. With the mouse, `lParam` holds
// the screen point and the hit row is used; from the keyboard both are replaced by the focused
// row's.
LRESULT ContextMenu(TrackViewContext* ctx, LPARAM lParam) {
  BusRowsState* s = BusRows_State(ctx);
  POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int row = s->hitRow;
  if (!(ctx->menuFlags & 1)) {
    // From the keyboard: at the focused row's header.
    row = s->focusedRow;
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    const RECT area = BusHeaderArea_Rect(ctx);
    // Without a record for the focused row, the menu opens near the area's top left corner. Both
    // points are in window coordinates and are converted below.
    screen = record ? POINT{area.left + 2, record->rowRect.top + 2} : POINT{area.left + 10, area.top + 10};
    if (ctx->window) ClientToScreen(ctx->window, &screen);
  }
  if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
    // From the mouse: none on the row's body, the output chain's own on its FX button.
    const uint32_t part = (ctx->menuFlags & 1) ? ctx->menuHitCode & 0xFFFF : 0;
    // From the keyboard the part is 0, which matches neither test, so the row's context menu
    // opens.
    if (part == kBusPartRowBody) return 0;
    if (part == kBusPartFx) return VideoBusHeader_ShowFxChainMenu(ctx, screen), 0;
    VideoBusHeader_ShowContextMenu(ctx, screen);
    return 0;
  }
  STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
  if (!context) return 0;
  // From the mouse on the FX button: the menu of the bus's effects, and nothing more.
  const BusRowRecord* record = BusRows_RecordOfContext(context);
  // The record is needed for the button's rectangle, which is handed to the menu; without one the
  // general context menu opens.
  if ((ctx->menuFlags & 1) && (ctx->menuHitCode & 0xFFFF) == kBusPartFx && record) {
    TimelineBusMenus_ShowFxMenu(ctx->project, context->channel, ctx->window, screen, &record->header.fx);
    TrackView_Invalidate(ctx, kBandTrackList);
    return 0;
  }
  BusHeader_ShowContextMenu(ctx, context, screen);
  return 0;
}

}  // namespace

// The horizontal extent comes from the track list's column, less the splitter at its right, and
// the vertical one from the bus rows pane. The result is empty when either has no size, so callers
// must allow for an empty rectangle.
RECT BusHeaderArea_Rect(const TrackViewContext* ctx) {
  if (!ctx) return RECT{};
  const TrackViewPane& list = *ctx->panes[kPaneTrackList];
  const TrackViewPane& rows = *ctx->panes[kPaneBusRows];
  if (rows.height <= 0 || list.width <= 0) return RECT{};
  return RECT{list.rect.left, rows.rect.top, list.rect.left + list.width - kSplitterWidth, rows.rect.top + rows.height};
}

// Again a range: a part code placed between the row body and the last button counts as one of this
// strip's.
bool BusHeaderArea_IsPart(uint32_t part) {
  return part == kBusPartAreaSplitter || (part >= kBusPartRowBody && part <= kBusPartLastButton);
}

bool BusHeaderArea_TakesMessage(const TrackViewContext* ctx, UINT message) {
  const BusRowsState* s = BusRows_State(ctx);
  if (!s) return false;
  if (message == WM_CONTEXTMENU)
    return (ctx->menuFlags & 1) ? BusHeaderArea_IsPart(ctx->menuHitCode & 0xFFFF) : ctx->focusPane == kPaneBusRows;
  // A held control goes on getting messages after the pointer has left the strip, so its release
  // isn't lost.
  return BusHeaderArea_IsPart(PartOf(ctx)) || s->heldPart != 0;
}

void BusHeaderArea_LayoutHeaders(TrackViewContext* ctx) {
  // First, because the row rectangles used below are set by this layout.
  BusRowsPane_LayoutRows(ctx);
  const RECT area = BusHeaderArea_Rect(ctx);
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0; row < count; ++row) {
    BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    if (!record) continue;
    if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
      VideoBusHeader_Layout(ctx, record, area.left, area.right);
      continue;
    }
    STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
    if (!context) continue;
    context->rowIndex = row;
    // Attached before the layout, so that the header is laid out with a slider mode that still
    // names a target. The meter is placed last, after the header's own parts.
    BusHeader_Attach(ctx, context, record);
    // With keyframe lanes open, the header ends where they begin; otherwise it takes the row's
    // full height.
    const int bottom = context->keyframeRowsExpanded && !context->minimized && BusHeaderAreaShown(record->keyframeRect)
                           ? record->keyframeRect.top
                           : record->rowRect.bottom;
    // In an area from 0 to 200, a row from 50 to 130 gives a header from 4 to 198 across and 52 to
    // 128 down. In a very narrow column the right edge stops at the left one and doesn't cross it.
    RECT rect{area.left + 4, record->rowRect.top + 2, std::max<int>(area.right - 2, area.left + 4), bottom - 2};
    // A row that isn't shown or is too low gets an empty rectangle, which clears its header so
    // that old places can't be hit.
    if (record->rowRect.bottom <= record->rowRect.top || rect.bottom <= rect.top) rect = RECT{};
    BusHeader_Layout(ctx, context, record, rect);
    BusHeaderMeter_Place(ctx, context, record);
  }
}

void BusHeaderArea_Paint(TrackViewContext* ctx, HDC dc, const RECT* clip) {
  const RECT area = BusHeaderArea_Rect(ctx);
  RECT r{};
  // Nothing is laid out or drawn when the strip lies outside the area to repaint.
  if (!dc || !clip || !IntersectRect(&r, clip, &area)) return;
  BusHeaderArea_LayoutHeaders(ctx);
  TrackListState* state = TrackList_GetState(ctx);
  const BusRowsState* s = BusRows_State(ctx);
  const int save = SaveDC(dc);
  // Keeps a partly visible row from drawing outside the strip; the clip is undone with the saved
  // DC.
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  // The splitter band along the top, then the rows' headers.
  RECT splitter = {area.left, area.top, area.right, std::min<int>(area.top + kBusRowsSplitter, area.bottom)};
  BusHeaderAreaFill(dc, splitter, Skin_GetColor(kBusHeaderAreaFace));
  DrawEdge(dc, &splitter, EDGE_RAISED, BF_TOP | BF_BOTTOM);
  // Painted first, so that it shows wherever the headers leave the area uncovered.
  BusHeaderAreaFill(dc, RECT{area.left, splitter.bottom, area.right, area.bottom}, Skin_GetColor(kBusHeaderAreaShadow));
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = s ? s->firstRow : 0; row < count; ++row) {
    const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    if (!record) continue;
    // Rows run from top to bottom, so those above the clip are skipped and the first one below it
    // ends the loop. Rows without height are skipped too.
    if (record->rowRect.bottom <= r.top) continue;
    if (record->rowRect.top > r.bottom) break;
    if (record->rowRect.bottom <= record->rowRect.top) continue;
    const RECT body = {area.left + 1, record->rowRect.top, area.right - 2, record->rowRect.bottom};
    if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) {
      // Three ways to fill the body, each tried when the one before it isn't available: the track
      // list's skin, the program's skin element, then a plain colour.
      if ((!state || !TrackList_FillSkin(dc, body, state->skin.body)) &&
          !WSkyn_PaintProgramFill(nullptr, dc, WSKYN_ID_BUSHEADER_BODY, body))
        BusHeaderAreaFill(dc, body, TrackHeader_BodyColour(false));
      VideoBusHeader_Paint(dc, ctx, record, row);
    } else {
      STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
      const bool selected = context && context->selected;
      if ((!state || !TrackList_FillSkin(dc, body, selected ? state->skin.selectedBody : state->skin.body)) &&
          !WSkyn_PaintProgramFill(nullptr, dc, selected ? WSKYN_ID_BUSHEADER_SELECTED_BODY : WSKYN_ID_BUSHEADER_BODY,
                                  body))
        BusHeaderAreaFill(dc, body, TrackHeader_BodyColour(selected));
      BusHeader_Paint(dc, ctx, context, record, row);
    }
    RECT frame = body;
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  }
  // Drawn after the headers, which would otherwise cover the frame and the drop marker.
  PaintHoverFrame(ctx, dc);
  BusHeader_PaintDropMarker(ctx, dc);
  RestoreDC(dc, save);
}

uint32_t BusHeaderArea_HitTest(TrackViewContext* ctx, int x, int y) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return kBusPartNothing;
  // Cleared first, so that an early return doesn't leave the last hit's row or bus for a later
  // press to act on.
  s->hitRow = -1;
  s->hitBus = nullptr;
  s->hitVideo = FALSE;
  s->hitVideoIndex = -1;
  s->hitRect = RECT{};
  const RECT area = BusHeaderArea_Rect(ctx);
  // Tested before the rows, so the splitter wins over the top pixels of the first header.
  if (y >= area.top - kSplitterAbove && y <= area.top + kSplitterBelow) return kBusPartAreaSplitter;
  BusHeaderArea_LayoutHeaders(ctx);
  const int row = BusRowsPane_RowAtY(ctx, y);
  // Empty space below the rows answers the row body with a hit row of -1, so callers must check
  // the row before using it.
  if (row < 0) return kBusPartRowBody;
  const BusRowRecord* record = BusRows_RecordForRow(ctx, row);
  wchar_t tip[260] = L"";
  bool valueTip = false;
  uint32_t part = kBusPartRowBody;
  s->hitRow = row;
  // The lowest two pixels of a row are its resize edge and win over the header's parts: with the
  // bottom at 130, y from 128 on.
  const bool edge = record && y >= record->rowRect.bottom - kRowEdge;
  if (BusRows_IsVideoRow(ctx, row, &s->hitVideoIndex, TRUE)) {
    s->hitVideo = TRUE;
    part = edge ? kBusPartRowEdge : VideoBusHeader_PartAt(ctx, x, y, &s->hitRect, tip, 260, &valueTip);
  } else {
    STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
    s->hitBus = context ? context->channel : nullptr;
    if (!context || !record) return kBusPartNothing;
    part = edge ? kBusPartRowEdge : BusHeader_PartAt(ctx, context, record, x, y, &s->hitRect, tip, 260, &valueTip);
  }
  // A part without a text also takes down a tip that is still showing from the part before.
  if (!tip[0]) {
    if (ctx->trackingToolAdded) TrackView_HideToolTip(ctx);
    return part;
  }
  if (!valueTip) {
    // A fixed name shows once the pointer rests on the part.
    TrackView_ShowHoverTip(ctx, tip);
    s->valueTipPart = 0;
    return part;
  }
  // A value shows at once under the pointer until the pointer leaves its
  // slider; another slider's tip goes first so that this one follows this slider.
  if (ctx->trackingToolAdded && (s->valueTipPart != part || s->valueTipRow != row)) TrackView_HideToolTip(ctx);
  TrackView_ClearHoverTip(ctx);
  TrackView_ShowToolTip(ctx, x, y + kTooltipOffset, tip, &s->hitRect);
  s->valueTipPart = part;
  s->valueTipRow = row;
  return part;
}

LRESULT BusHeaderArea_OnMouse(TrackViewContext* ctx, TrackViewPane*, UINT message, WPARAM wParam, LPARAM lParam) {
  BusRowsState* s = BusRows_State(ctx);
  if (!s) return 0;
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  // Comes before the rest, since a held control owns the mouse wherever the pointer is.
  if (s->heldPart && (message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_CANCELMODE)) {
    ForwardHeld(ctx, message, x, y);
    return 0;
  }
  // The meter takes its own clicks, wheel and menu.
  if (STrackViewBusContext* meterRow = MeterUnderMouse(ctx, message, wParam))
    if ((message == WM_MOUSEWHEEL || message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) &&
        BusHeaderMeter_OnMouse(ctx, meterRow, message, wParam, lParam) == 0) {
      // The meter's answer of 0 means that it took the message. A click on it still focuses the
      // row and keeps the other buses selected; the wheel leaves the focus alone.
      if (message != WM_MOUSEWHEEL && s->hitRow >= 0) TrackView_FocusBusRow(ctx, s->hitRow, kBusSelectKeepOthers);
      return message == WM_MOUSEWHEEL ? kWheelHandled : 0;
    }
  switch (message) {
    case WM_LBUTTONDOWN: return LeftPress(ctx, x, y, false);
    case WM_LBUTTONDBLCLK: return LeftPress(ctx, x, y, true);
    case WM_MOUSEMOVE:
      // With the capture held a drag or a pressed button is under way; without it the pointer is
      // just passing over.
      if (GetCapture() == ctx->window) return Move(ctx, x, y, wParam);
      Hover(ctx, x, y);
      return 0;
    case WM_LBUTTONUP: return Release(ctx, x, y);
    case WM_CANCELMODE: return Cancel(ctx);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      // A right press is ignored while a drag runs or the left button is down, so that the two
      // can't mix.
      if (ctx->dragMode != 0 || (wParam & MK_LBUTTON)) return 0;
      s->pressPoint = POINT{x, y};
      s->doubleClick = FALSE;
      ctx->dragMode = kModeArmed;
      Capture(ctx);
      if (s->hitRow >= 0) TrackView_FocusBusRow(ctx, s->hitRow, kBusSelectKeepOthers);
      return 0;
    case WM_RBUTTONUP: {
      if (wParam & MK_LBUTTON) return 0;
      const int32_t mode = ctx->dragMode;
      ctx->dragMode = 0;
      EndCapture(ctx);
      // Only a right press that stayed within the threshold opens a menu; after a right drag the
      // mode is no longer the armed one.
      if (mode != kModeArmed) return 0;
      // The meter is offered the release first, and when it answers 0 the header's menu stays
      // closed.
      if (STrackViewBusContext* meterRow = MeterUnderMouse(ctx, message, wParam))
        if (BusHeaderMeter_OnMouse(ctx, meterRow, WM_RBUTTONUP, wParam, lParam) == 0) return 0;
      TrackView_ShowContextMenu(ctx, x, y, (static_cast<uint32_t>(kPaneTrackList) << 16) | PartOf(ctx), 1);
      return 0;
    }
    case WM_CONTEXTMENU: return ContextMenu(ctx, lParam);
    default: return 0;
  }
}
