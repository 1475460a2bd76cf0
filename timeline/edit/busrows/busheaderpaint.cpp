// Painting an audio bus row's header: the body in the selected or plain
// look, the number box and name, the buttons with their glyphs, the value
// boxes and sliders at the bus's values, the surround panner, the level
// meter and the names of the keyframe lanes beside the lanes.
#include <algorithm>
#include <cstdlib>

#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzpan.h"
#include "kernel/ui/qzuifont.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busheadermeter.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/keyframes/keyframehosts.h"
#include "timeline/headers/headerglyphs.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"
#include "ui/skinlook.h"

namespace {

// kShadow, kText and kLight are indexes looked up through Skin_GetColor at each paint, so they
// follow the skin; the RGB constants below are fixed.
constexpr int kFace = 15, kShadow = 16, kText = 18, kLight = 20;
// Side of the square focus marker, in pixels.
constexpr int kFocusMarker = 4;
// Width in pixels cut from the right end of the automation button and of a split FX button for the
// drop arrow.
constexpr int kBusHeaderPaintAutomationArrow = 10;
constexpr int kLaneNameChars = 80;
const COLORREF kMuteColour = RGB(200, 60, 40);
const COLORREF kSoloColour = RGB(220, 170, 0);
const COLORREF kAutomationColour = RGB(60, 120, 200);
const COLORREF kPlacementColour = RGB(60, 140, 90);
constexpr UINT kIdsPre = 144, kIdsPost = 145;  // "Pre", "Post"
const COLORREF kBusNumberColour = RGB(96, 96, 128);
const COLORREF kMasterNumberColour = RGB(150, 70, 60);

// The layout marks a part as absent with an empty rectangle, so most drawing here starts with this
// test.
bool BusHeaderPaintShown(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// Leaves the DC's background colour changed. BusHeader_Paint works in TRANSPARENT mode, so the
// text it draws afterwards does not pick that colour up.
void Fill(HDC dc, const RECT& r, COLORREF colour) {
  if (!BusHeaderPaintShown(r)) return;
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// The number box's short label: M, the bus letter, F and the FX send's number,
// S and the soft synth's number, I and the input bus's letter.
void NumberText(const MixerChannel* bus, wchar_t* text, int capacity) {
  // The index bases differ by kind. A bus counts from 1, so index 3 gives "C", and index 0 is held
  // at "A". An input bus counts from 0, so index 2 gives "IC". FX sends and soft synths also count
  // from 0 but show from 1, so index 0 gives "F1" or "S1".
  const int32_t i = bus->GetIndex();
  switch (bus->GetKind()) {
    case kMixerMaster: lstrcpynW(text, header_glyphs::kMute, capacity); break;
    case kMixerBus: wsprintfW(text, L"%c", L'A' + std::max(i - 1, 0)); break;
    case kMixerFxSend: wsprintfW(text, L"F%d", i + 1); break;
    case kMixerSoftSynth: wsprintfW(text, L"S%d", i + 1); break;
    case kMixerInputBus: wsprintfW(text, L"I%c", L'A' + std::max(i, 0)); break;
    default: lstrcpynW(text, L"?", capacity); break;
  }
}

// Order matters: the fill would cover the edge and the text if it came later.
void DrawValueBox(HDC dc, const RECT& box, const wchar_t* text) {
  if (!BusHeaderPaintShown(box)) return;
  Fill(dc, box, Skin_GetColor(kLight));
  // DrawEdge takes a writable rectangle, so it gets a copy of the const box.
  RECT edge = box;
  DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
  SetTextColor(dc, Skin_GetColor(kText));
  RECT r = box;
  // Keeps the right-aligned value off the sunken edge: a box from 100 to 140 leaves 102 to 138 for
  // text, and longer text ends in an ellipsis.
  InflateRect(&r, -2, 0);
  DrawTextW(dc, text, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// The FX button; a split one shows its drop arrow, held down while its menu is up.
void DrawFxButton(HDC dc, const BusHeader& h) {
  if (!BusHeaderPaintShown(h.fx)) return;
  const bool pressed = h.pressed == kBusPartFx;
  if (!h.fxSplit) {
    TrackHeader_DrawButton(dc, h.fx, header_glyphs::kFx, false, pressed, 0);
    return;
  }
  RECT body = h.fx, drop = h.fx;
  // Both halves share this edge. A button from 20 to 50 becomes a body from 20 to 40 and an arrow
  // from 40 to 50. One narrower than the arrow, say 20 to 26, gives the arrow all its width and
  // leaves the body empty, never inverted.
  body.right = drop.left = std::max<int>(h.fx.right - kBusHeaderPaintAutomationArrow, h.fx.left);
  // While the menu is open only the arrow half is down, even if the FX part still counts as
  // pressed.
  TrackHeader_DrawButton(dc, body, header_glyphs::kFx, false, pressed && !h.fxMenuOpen, 0);
  TrackHeader_DrawButton(dc, drop, header_glyphs::kDropArrow, false, h.fxMenuOpen != FALSE, 0);
}

// The automation button: "A", lit while the automation controls show, and its drop arrow.
void DrawAutomationButton(HDC dc, STrackViewBusContext* context, const BusHeader& h) {
  if (!BusHeaderPaintShown(h.automation)) return;
  RECT body = h.automation, drop = h.automation;
  body.right = drop.left = std::max<int>(h.automation.right - kBusHeaderPaintAutomationArrow, h.automation.left);
  // Unlike the split FX button, both halves go down together, since they belong to one part.
  const bool pressed = h.pressed == kBusPartAutomation;
  TrackHeader_DrawButton(dc, body, header_glyphs::kAutomation, context->showAutomationControls != 0, pressed, kAutomationColour);
  TrackHeader_DrawButton(dc, drop, header_glyphs::kDropArrow, false, pressed, 0);
}

// Draws either a plain button or the panner itself, depending on what the layout chose. The panner
// is a temporary control, built, set up, drawn and destroyed within one paint, so nothing of it
// survives between paints and its look comes from the context each time.
void DrawPanControl(HDC dc, STrackViewBusContext* context, const BusHeader& h) {
  if (!BusHeaderPaintShown(h.panControl)) return;
  if (h.panControlButton) {
    TrackHeader_DrawButton(dc, h.panControl, header_glyphs::kPanner, false, h.pressed == kBusPartPanControl, 0);
    return;
  }
  void* block = std::calloc(1, PanInst_GetSize());
  auto* pan = static_cast<QzPan*>(block);
  if (!pan) return;
  if (SUCCEEDED(PanInst_Init(pan, 0, &h.panControl, nullptr, 0, nullptr, nullptr))) {
    BusHeader_SetUpPanControl(pan, context);
    PanInst_Draw(pan, dc);
    // Deinit runs only after a successful init, while the block is freed on both paths.
    PanInst_Deinit(pan);
  }
  std::free(block);
}

// The lanes' names beside the lanes (one row each, at the lane height).
void DrawLaneNames(HDC dc, STrackViewBusContext* context, const BusHeader& h, const RECT& lanes) {
  // A row without a keyframe host has no lanes to name.
  KeyframeHost* host = context->keyframeHost;
  if (!host || !BusHeaderPaintShown(h.keyframeLane) || !BusHeaderPaintShown(lanes)) return;
  const int count = host->GetRowCount();
  // The lanes share the height equally in whole pixels: 100 pixels for 3 lanes gives 33 each and
  // leaves 1 over at the bottom. With no lanes, or more lanes than pixels, the height is 0 and
  // nothing is drawn.
  const int height = count > 0 ? (lanes.bottom - lanes.top) / std::max(count, 1) : 0;
  if (height <= 0) return;
  SetTextColor(dc, Skin_GetColor(kText));
  for (int row = 0; row < count; ++row) {
    RECT r = {h.keyframeLane.left, lanes.top + row * height, h.keyframeLane.right, lanes.top + (row + 1) * height};
    // Rows run downwards, so once one starts at or below the header's lane column, the later ones
    // do too. A row that only crosses the bottom is still drawn.
    if (r.top >= h.keyframeLane.bottom) break;
    // A one-pixel line along the bottom of the row separates it from the next.
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, Skin_GetColor(kShadow));
    // Starts empty, so a host that writes no name leaves a blank label instead of stray memory.
    wchar_t name[kLaneNameChars] = L"";
    host->GetRowName(row, name, kLaneNameChars);
    InflateRect(&r, -3, 0);
    DrawTextW(dc, name, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

// The pre/post-volume toggle of the slider's send: down and "Post" while the
// send taps the bus after its fader, up and "Pre" before it; a mode without
// a send shows "Post", up. Without room for the text, an arrow.
void DrawSendPlacement(HDC dc, const MixerChannel* bus, const BusHeader& h) {
  if (!BusHeaderPaintShown(h.sendPlacement)) return;
  const bool send = BusHeader_SendOfMode(h.sliderMode, nullptr, nullptr);
  // The send test comes first, so the pre-volume question is put only for a mode that has a send.
  // A pre-volume send gives pre = true and an unlit button; a post-volume one gives pre = false
  // and a lit button.
  const bool pre = send && BusHeader_SendIsPreVolume(bus, h.sliderMode);
  const wchar_t* text =
      h.sendPlacementNoLabel ? (pre ? header_glyphs::kPreVolume : header_glyphs::kPostVolume) : QzGetString(nullptr, pre ? kIdsPre : kIdsPost);
  TrackHeader_DrawButton(dc, h.sendPlacement, text, send && !pre, h.pressed == kBusPartSendPlacement, kPlacementColour);
}

}  // namespace

// Paints the row from the layout stored in the record, changing neither the record nor the bus.
// The layout must therefore have run before, and a part it left without a rectangle is skipped by
// most steps here. The function fills no rectangle for the row's body, just the individual parts.
void BusHeader_Paint(HDC dc, TrackViewContext* ctx, STrackViewBusContext* context, const BusRowRecord* record,
                     int row) {
  TrackListState* state = TrackList_GetState(ctx);
  MixerChannel* bus = context ? context->channel : nullptr;
  // Checked before anything is selected into the DC, so this early exit has nothing to restore.
  if (!dc || !state || !record || !bus) return;
  const BusHeader& h = record->header;
  const BusRowsState* s = BusRows_State(ctx);
  // The previous font and background mode are kept for the end; any new return below this point
  // would have to restore them too.
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(100));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const uint32_t pressed = h.pressed;
  // The focused row number counts only while focusValid is set. The marker is drawn inside the
  // number box, so a row without that box shows no focus.
  const bool focus = s && s->focusValid && s->focusedRow == row;
  // One buffer serves the number, name, output and value texts in turn, so each must be drawn
  // before the next is formatted.
  wchar_t text[260];
  if (BusHeaderPaintShown(h.minimize)) Fill(dc, h.minimize, Skin_GetColor(kShadow));
  if (BusHeaderPaintShown(h.maximize)) Fill(dc, h.maximize, Skin_GetColor(kShadow));
  if (BusHeaderPaintShown(h.numberBox)) {
    Fill(dc, h.numberBox, bus->GetKind() == kMixerMaster ? kMasterNumberColour : kBusNumberColour);
    NumberText(bus, text, 260);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT r = h.numberBox;
    DrawTextW(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Drawn after the number, so it lies on top. For a box whose corner is at (10, 20), the marker
    // covers 12 to 16 across and 22 to 26 down.
    if (focus)
      Fill(dc, RECT{h.numberBox.left + 2, h.numberBox.top + 2, h.numberBox.left + 2 + kFocusMarker,
                    h.numberBox.top + 2 + kFocusMarker},
           RGB(255, 255, 255));
  }
  if (BusHeaderPaintShown(h.nameBox)) {
    RECT r = h.nameBox;
    Fill(dc, r, Skin_GetColor(kLight));
    RECT edge = r;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    // The box has been filled and edged by now, so its rectangle can be shrunk to serve as the
    // text area.
    InflateRect(&r, -3, 0);
    SetTextColor(dc, Skin_GetColor(kText));
    Bus_FormatDisplayName(bus, text, 260);
    DrawTextW(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  CAutomationInterface* automation = context->automation;
  const BOOL shown = context->showAutomationControls ? TRUE : FALSE;
  // The mute state comes from the automation interface, in the variant that fits whether
  // automation controls are shown; any non-zero value is muted. A context without automation shows
  // as not muted. Solo, by contrast, is read from the bus itself.
  const bool muted =
      automation && automation->GetValue(EnvelopeType_SelectVariant(shown, kParamMute), 0) != 0.0f;
  TrackHeader_DrawButton(dc, h.mute, header_glyphs::kMute, muted, pressed == kBusPartMute, kMuteColour, !BusHeader_ControlsEnabled(context));
  TrackHeader_DrawButton(dc, h.solo, header_glyphs::kSolo, bus->GetSolo() != FALSE, pressed == kBusPartSolo, kSoloColour);
  DrawAutomationButton(dc, context, h);
  DrawFxButton(dc, h);
  TrackHeader_DrawButton(dc, h.fxPlacement, Bus_IsFxChainPostVolume(bus) ? header_glyphs::kPreVolume : header_glyphs::kPostVolume,
                         Bus_IsFxChainPostVolume(bus) != FALSE, pressed == kBusPartFxPlacement, kPlacementColour);
  if (BusHeaderPaintShown(h.output)) {
    // A narrow output button has no room for the name of the destination and shows an arrow.
    if (h.outputWide) BusHeader_OutputText(ctx, bus, text, 260);
    else lstrcpynW(text, header_glyphs::kRightArrow, 260);
    TrackHeader_DrawButton(dc, h.output, text, false, pressed == kBusPartOutput, 0);
  }
  TrackHeader_DrawButton(dc, h.input, header_glyphs::kInput, false, pressed == kBusPartInput, 0);
  TrackHeader_DrawButton(dc, h.keyframeToggle, context->keyframeRowsExpanded ? header_glyphs::kDropArrow : header_glyphs::kRightArrow, false,
                         pressed == kBusPartKeyframeToggle, 0);
  DrawLaneNames(dc, context, h, record->keyframeRect);
  // The value boxes and sliders.
  const bool held = s && s->heldBus == bus;
  if (BusHeaderPaintShown(h.volumeText)) {
    // The box and the slider below it are drawn independently: the layout can hide the number and
    // still keep the fader.
    BusControl_FormatValue(context, kBusControlVolume, 0, text, 260);
    DrawValueBox(dc, h.volumeText, text);
  }
  TrackHeader_DrawSliderAt(dc, h.fader.rect, h.fader.minimum, h.fader.maximum,
                           BusHeader_SliderValue(context, h, kBusPartFader), true, shown != FALSE,
                           held && s->heldPart == kBusPartFader);
  if (BusHeaderPaintShown(h.panText)) {
    BusControl_FormatValue(context, kBusControlPan, 0, text, 260);
    DrawValueBox(dc, h.panText, text);
  }
  TrackHeader_DrawSliderAt(dc, h.pan.rect, h.pan.minimum, h.pan.maximum,
                           BusHeader_SliderValue(context, h, kBusPartPanSlider), false, shown != FALSE,
                           held && s->heldPart == kBusPartPanSlider);
  // Its down state follows the open mode menu, not h.pressed.
  if (BusHeaderPaintShown(h.modeButton)) TrackHeader_DrawButton(dc, h.modeButton, header_glyphs::kDropArrow, false, h.modeMenuOpen != FALSE, 0);
  if (BusHeaderPaintShown(h.sliderLabel)) {
    // This slider serves several controls, so its label and value are formatted for the current
    // sliderMode.
    BusControl_FormatLabelValue(context, h.sliderMode, text, 260);
    DrawValueBox(dc, h.sliderLabel, text);
  }
  TrackHeader_DrawSliderAt(dc, h.slider.rect, h.slider.minimum, h.slider.maximum,
                           BusHeader_SliderValue(context, h, kBusPartMultiSlider), true, shown != FALSE,
                           held && s->heldPart == kBusPartMultiSlider);
  DrawSendPlacement(dc, bus, h);
  DrawPanControl(dc, context, h);
  // Shows the levels from the last meter pass; painting reads nothing new from the engine.
  BusHeaderMeter_Paint(dc, context, record);
  // Gives the DC back with its earlier mode and font. Text and background colours stay as last
  // set, so a caller that relies on them must set its own.
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}
