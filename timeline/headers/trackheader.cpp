#include "timeline/headers/headerglyphs.h"
#include "timeline/headers/trackheader.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzslider.h"
#include "model/automation/automation.h"
#include "model/core/compositing.h"
#include "model/core/keyframerows.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "model/core/videoeffectchain.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/transport.h"
#include "timeline/headers/audioheaderlayout.h"
#include "timeline/headers/audiosend.h"
#include "timeline/headers/headerroutines.h"
#include "timeline/headers/surroundpancontrol.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackheaderspace.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "skins/programelements.h"
#include "skins/skinbitmaps.h"
#include "ui/skinlook.h"

namespace {

// Skin colour indices.
constexpr int kTrackHeaderFace = 15;
constexpr int kTrackHeaderShadow = 16;
constexpr int kTrackHeaderText = 18;
constexpr int kTrackHeaderLight = 20;
constexpr int kDisabledText = 17;
// The glyph of a button whose subject is set up.
const COLORREF kMarkedGlyph = RGB(0, 110, 200);
constexpr int kFocusMarker = 4;  // the focus square in the number box
constexpr int kSelectedTint = 64; // of 255: a selected header's body towards the highlight colour

constexpr int kMinimizeWidth = 16;
constexpr int kMinimizeHeight = 8;
constexpr int kMaximizeMinRow = 25;
constexpr int kTrackHeaderNumberBoxWidth = 24;
constexpr int kTrackHeaderNumberBoxHeight = 16;
constexpr int kTrackHeaderSliderHeight = 14;
constexpr int kMinSliderWidth = 30;
constexpr int kLabelRoom = 60;
constexpr int kAutomationArrow = 10;
// A single-line video header's level slider: its top below the body's; the
// gap a slider leaves before the compositing buttons.
constexpr int kSingleLineSliderTop = 5;
constexpr int kSingleLineSliderGap = 6;
// The stacked rows of a video header: the gap after a row at its wanted
// size, and the order in which short headers give them up.
constexpr int kTrackHeaderRowGap = 4;
constexpr int32_t kDropLevelRow = 0;
constexpr int32_t kDropSecondRow = 1;
constexpr int32_t kDropButtonRow = 2;
constexpr int kGroupGlyphWidth = 12;
constexpr int kGroupNameChars = 16;
constexpr int kGroupNameMinChars = 3;
constexpr int kLaneNameChars = 80;
constexpr int kButtonTextChars = 80;
constexpr int kModeTextChars = 32;
// The automation modes' names.
constexpr UINT kIdsAutomationOff = 137;
constexpr UINT kIdsAutomationRead = 138;
constexpr UINT kIdsAutomationWrite = 139;
constexpr UINT kIdsAutomationLatch = 140;
constexpr UINT kIdsAutomationTouch = 141;
constexpr uint32_t kPhaseInvertBit = 0x1;  // of the audio track's monitor and phase word
const COLORREF kGroupColour = RGB(112, 128, 168);

bool TrackHeaderShown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

bool HasEffects(const QZTRACK* track) {
  if (track->type == QZTRACK_VIDEO) return track->video.fxChain && track->video.fxChain->Count() > 0;
  return track->type == QZTRACK_AUDIO && Track_GetAudioFxCount(track) > 0;
}

// The keyframe lanes the track has (track FX, motion, compositors).
int KeyframeLaneCount(QZTRACK* track) {
  KeyframeRowDescriptor descriptor{};
  KeyframeRows_Describe(track, &descriptor);
  return KeyframeRows_Total(&descriptor);
}
bool Inside(const RECT& r, int x, int y) { return TrackHeaderShown(r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void TrackHeaderFill(HDC dc, const RECT& r, COLORREF colour) {
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

}  // namespace

void TrackHeader_SliderRange(int32_t control, const QZTRACK* track, int32_t* minimum, int32_t* maximum) {
  switch (control) {
    case kControlVolume:
      *minimum = kControlDbFloor;
      *maximum = TrackControl_ShowsAutomation(track) ? kControlVolumeMaxAutomation : kControlVolumeMax;
      break;
    case kControlCompositeLevel: *minimum = 0, *maximum = 1000; break;
    default: *minimum = -100, *maximum = 100; break;  // pan and fade
  }
}

namespace {

// Places a slider with its label in the band [left, right) x [top, top + kSliderHeight).
void PlaceSlider(const TrackListState* state, const QZTRACK* track, int32_t control, int left, int right, int top,
                 RECT* label, HeaderSlider* slider) {
  *label = RECT{};
  slider->control = control;
  TrackHeader_SliderRange(control, track, &slider->minimum, &slider->maximum);
  if (right - left < kMinSliderWidth) {
    slider->rect = RECT{};
    return;
  }
  const int labelWidth = state->metrics.labelColumn;
  if (labelWidth + kLabelRoom <= right - left) {
    *label = RECT{left, top, left + labelWidth, top + kTrackHeaderSliderHeight};
    left += labelWidth;
  }
  slider->rect = RECT{left, top, right, top + kTrackHeaderSliderHeight};
}

// The keyframe-rows button at the number box's left: at the foot of the
// controls while the lanes show, else at the row's foot; beside it the
// header's side of the lanes.
void LayoutKeyframeButton(const TrackListState* state, int lanes, int controlsBottom, HeaderLayout* out) {
  if (lanes <= 0 || !TrackHeaderShown(out->numberBox)) return;
  const int b = state->metrics.buttonSize;
  const bool shown = controlsBottom < out->body.bottom;
  const int buttonBottom = (shown ? controlsBottom : out->body.bottom) - 2;
  const RECT button = {out->numberBox.left, buttonBottom - b, out->numberBox.left + b, buttonBottom};
  if (button.top >= out->numberBox.bottom) out->keyframeButton = button;
  if (shown) out->keyframeArea = RECT{out->numberBox.left + b + 1, controlsBottom, state->rows.right - 3, out->body.bottom};
}

// Two sliders on different lines cover the same span, the part both have,
// unless that leaves them too short to set a value with (a slider without
// its label would then lose most of its length). The compositing buttons moved onto the level slider's line reach into the
// next row: the multipurpose slider ends before them (and goes when that
// leaves it too narrow).
void AlignSliders(HeaderLayout* out) {
  RECT& one = out->slider1.rect;
  RECT& two = out->slider2.rect;
  if (!TrackHeaderShown(two)) return;
  if (TrackHeaderShown(one) && one.top != two.top) {
    const LONG left = std::max(one.left, two.left), right = std::min(one.right, two.right);
    if (right - left >= kLabelRoom) {
      one.left = two.left = left;
      one.right = two.right = right;
    }
  }
  for (const RECT* button : {&out->compositing, &out->makeParent, &out->makeChild}) {
    RECT both{};
    if (TrackHeaderShown(*button) && IntersectRect(&both, button, &two)) two.right = std::min<LONG>(two.right, button->left - kSingleLineSliderGap);
  }
  if (two.right - two.left < kMinSliderWidth) {
    two = RECT{};
    out->label2 = RECT{};
  }
}

// A header too short for two rows of buttons keeps one line: the make-child,
// make-parent and compositing mode buttons stand right-aligned before the
// buttons (from `buttonsLeft`), the level slider takes the line's last two
// thirds up to 6 pixels before them, and the name box the first third. The
// multipurpose slider does not show.
void LayoutSingleLine(const TrackListState* state, const QZTRACK* track, int cursor, int buttonsLeft, int top,
                      HeaderLayout* out) {
  const HeaderMetrics& m = state->metrics;
  const int b = m.buttonSize;
  RECT* order[] = {&out->makeChild, &out->makeParent, &out->compositing};
  int x = buttonsLeft - m.buttonGap;
  for (RECT* button : order) {
    if (x - b < cursor) break;  // this one and every one after it stay hidden
    *button = RECT{x - b, top, x, top + b};
    x -= b + m.buttonGap;
  }
  const int end = x + m.buttonGap - kSingleLineSliderGap;
  const int sliderLeft = (end + 2 * cursor) / 3;
  const int sliderRight = std::max(end, cursor);
  PlaceSlider(state, track, kControlCompositeLevel, sliderLeft, sliderRight, out->body.top + kSingleLineSliderTop,
              &out->label1, &out->slider1);
  const bool slider = TrackHeaderShown(out->slider1.rect);
  const int nameRight = slider ? std::max(sliderLeft - 3, cursor + 1) : std::max(x + m.buttonGap - 3, cursor + 1);
  if (nameRight - (cursor + 1) >= 3 * m.charWidth) out->nameBox = RECT{cursor + 1, top, nameRight, top + b};
}

// How a button's glyph shows beside on and off: greyed while the button
// cannot act, or in the marked colour of a button whose subject is set up
// (a track with effects, a motion that is not neutral).
enum class GlyphLook { kNormal, kDisabled, kMarked };

void DrawButton(HDC dc, const RECT& r, const wchar_t* glyph, bool on, bool pressed, COLORREF onColour,
                GlyphLook look = GlyphLook::kNormal) {
  if (!TrackHeaderShown(r)) return;
  TrackHeaderFill(dc, r, on ? onColour : Skin_GetColor(kTrackHeaderFace));
  RECT edge = r;
  DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  COLORREF ink = on ? RGB(255, 255, 255) : Skin_GetColor(kTrackHeaderText);
  if (look == GlyphLook::kDisabled) ink = Skin_GetColor(kDisabledText);
  else if (look == GlyphLook::kMarked && !on) ink = kMarkedGlyph;
  SetTextColor(dc, ink);
  RECT text = r;
  if (pressed) OffsetRect(&text, 1, 1);
  DrawTextW(dc, glyph, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// The kernel's slider draws the header's slider at the control's value with
// the skin's thumb (the automation thumb while the track shows automation
// controls), pressed while it is held.
void DrawSlider(HDC dc, const HeaderSlider& s, const QZTRACK* track, bool held) {
  const bool level = s.control == kControlVolume || TrackControl_IsSendLevel(s.control);
  TrackHeader_DrawSliderAt(dc, s.rect, s.minimum, s.maximum, HeaderSlider_Value(&s, track), level,
                           TrackControl_ShowsAutomation(track) != 0, held);
}

}  // namespace

void TrackHeader_DrawSliderAt(HDC dc, const RECT& rect, int32_t minimum, int32_t maximum, int32_t value, bool level,
                              bool automation, bool held) {
  if (!TrackHeaderShown(rect)) return;
  QzSlider control{};
  const HRESULT hr = level ? FaderInst_Init(&control, 0, &rect, nullptr, 0, nullptr, nullptr)
                           : TrackbarInst_Init(&control, 0, &rect, nullptr, 0, nullptr, nullptr);
  if (FAILED(hr)) return;
  QzSlider_Message(&control, kSliderMsgSetMinimum, 0, minimum);
  QzSlider_Message(&control, kSliderMsgSetMaximum, 0, maximum);
  QzSlider_Message(&control, kSliderMsgSetPosition, 0, value);
  QzSlider_Message(&control, kSliderMsgSetFace, Skin_GetColor(kTrackHeaderFace), 0);
  QzSlider_SetThumbImageList(&control, TrackHeader_ThumbImages(automation ? TRUE : FALSE), nullptr);
  control.dragging = held ? TRUE : FALSE;
  QzSlider_Draw(&control, dc);
  FaderInst_Deinit(&control);
}

void TrackHeader_DrawButton(HDC dc, const RECT& rect, const wchar_t* glyph, bool on, bool pressed, COLORREF onColour,
                            bool disabled) {
  DrawButton(dc, rect, glyph, on, pressed, onColour, disabled ? GlyphLook::kDisabled : GlyphLook::kNormal);
}

void TrackHeader_DrawFxButton(HDC dc, const RECT& rect, FxButtonLook look, bool pressed) {
  DrawButton(dc, rect, header_glyphs::kFx, false, pressed, 0,
             look == FxButtonLook::kActive     ? GlyphLook::kMarked
             : look == FxButtonLook::kBypassed ? GlyphLook::kDisabled
                                               : GlyphLook::kNormal);
}

namespace {

// The names of the keyframe lanes beside the lanes of the event area.
void TrackHeader_PaintKeyframeLanes(HDC dc, const HeaderLayout* h) {
  const RECT& area = h->keyframeArea;
  const int lanes = KeyframeLaneCount(h->track);
  const int height = TrackHeader_KeyframeLaneHeight(h);
  if (lanes <= 0 || height <= 0) return;
  KeyframeRowDescriptor descriptor{};
  KeyframeRows_Describe(h->track, &descriptor);
  SetTextColor(dc, Skin_GetColor(kTrackHeaderText));
  for (int lane = 0; lane < lanes; ++lane) {
    RECT r = {area.left, area.top + lane * height, area.right, area.top + (lane + 1) * height};
    if (r.top >= area.bottom) break;
    r.bottom = std::min(r.bottom, area.bottom);
    const COLORREF background = SetBkColor(dc, Skin_GetColor(kTrackHeaderShadow));
    Gdi_FillHorizontalLine(dc, r.left, r.right, r.bottom - 1);
    SetBkColor(dc, background);
    wchar_t name[kLaneNameChars] = L"";
    Track_GetKeyframeRowName(h->track, lane, &descriptor, name, kLaneNameChars, nullptr);
    InflateRect(&r, -3, 0);
    DrawTextW(dc, name, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

// The phase-invert, output and record-input buttons of an audio header; the
// labelled forms carry the bus's or the input's name.
void TrackHeader_PaintAudioButtons(HDC dc, const HeaderLayout* h) {
  const QZTRACK* track = h->track;
  const uint32_t pressed = h->pressed;
  DrawButton(dc, h->phase, header_glyphs::kPhase, (track->audio.monitorPhase & kPhaseInvertBit) != 0, pressed == kPartPhase,
             RGB(60, 140, 90));
  wchar_t text[kButtonTextChars];
  const int32_t output = track->audio.outputSelection;
  if (h->outputWide) AudioHeader_OutputText(track, text, kButtonTextChars);
  else QzCchPrintF(text, kButtonTextChars, 0, L"%c", output > 0 ? static_cast<wchar_t>(L'A' + output - 1) : L'\u25B8');
  DrawButton(dc, h->output, text, false, pressed == kPartOutput, 0);
  if (h->inputWide) AudioHeader_InputText(track, text, kButtonTextChars);
  else lstrcpynW(text, header_glyphs::kInput, kButtonTextChars);
  DrawButton(dc, h->input, text, false, pressed == kPartInput, 0);
  if (TrackHeaderShown(h->popupVolume)) {
    // A small fader: its groove and a thumb at the track's volume.
    DrawButton(dc, h->popupVolume, L"", false, pressed == kPartPopupVolume, 0);
    const RECT& r = h->popupVolume;
    const int x = (r.left + r.right) / 2 + (pressed == kPartPopupVolume ? 1 : 0);
    const int top = r.top + 4, bottom = r.bottom - 4;
    TrackHeaderFill(dc, RECT{x, top, x + 1, bottom}, Skin_GetColor(kTrackHeaderText));
    int32_t minimum = 0, maximum = 0;
    TrackHeader_SliderRange(kControlVolume, track, &minimum, &maximum);
    const int32_t value = std::clamp(TrackControl_GetSliderValue(kControlVolume, track), minimum, maximum);
    const int span = bottom - top - 2;
    const int y = maximum > minimum
                      ? bottom - 2 - static_cast<int>(static_cast<int64_t>(value - minimum) * span / (maximum - minimum))
                      : bottom - 2;
    TrackHeaderFill(dc, RECT{x - 3, y, x + 4, y + 2}, Skin_GetColor(kTrackHeaderText));
  }
}

// The automation button: its glyph part (with the mode's name beside the
// glyph in the wide form) and the drop part with the arrow.
void TrackHeader_PaintAutomationButton(HDC dc, const TrackListState* state, const HeaderLayout* h) {
  if (!TrackHeaderShown(h->automation)) return;
  const QZTRACK* track = h->track;
  const bool pressed = h->pressed == kPartAutomationSettings;
  const bool on = TrackControl_ShowsAutomation(track) != 0;
  RECT body = h->automation, drop = h->automation;
  body.right = drop.left = std::max<int>(h->automation.right - kAutomationArrow, h->automation.left);
  const int b = state->metrics.buttonSize;
  const RECT glyph = {body.left, body.top, std::min<int>(body.left + b, body.right), body.bottom};
  TrackHeaderFill(dc, body, on ? RGB(60, 120, 200) : Skin_GetColor(kTrackHeaderFace));
  RECT edge = body;
  DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  const int o = pressed ? 1 : 0;
  SetTextColor(dc, on ? RGB(255, 255, 255) : Skin_GetColor(kTrackHeaderText));
  RECT g = glyph;
  OffsetRect(&g, o, o);
  DrawTextW(dc, header_glyphs::kAutomation, -1, &g, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (!h->automationCompact && track->type == QZTRACK_AUDIO) {
    wchar_t text[kModeTextChars];
    TrackHeader_AutomationModeText(track, text, kModeTextChars);
    RECT r = {glyph.right + 1 + o, body.top + o, body.right - 2, body.bottom};
    DrawTextW(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  DrawButton(dc, drop, header_glyphs::kDropArrow, false, pressed, 0);
}

// The multipurpose row: the mode button carrying the mode's label, the value
// box, and the pre/post volume button of the send it shows (lit for post volume).
void TrackHeader_PaintMultipurposeRow(HDC dc, const HeaderLayout* h) {
  const QZTRACK* track = h->track;
  const int32_t mode = h->slider2.control;
  if (TrackHeaderShown(h->sliderMode)) {
    TrackHeaderFill(dc, h->sliderMode, Skin_GetColor(kTrackHeaderFace));
    RECT edge = h->sliderMode;
    DrawEdge(dc, &edge, h->pressed == kPartSliderMode ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  }
  if (TrackHeaderShown(h->label2)) {
    RECT box = h->label2;
    TrackHeaderFill(dc, box, Skin_GetColor(kTrackHeaderLight));
    DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    if (TrackHeaderShown(h->sliderMode)) {
      // The label on the mode button, the value in the box.
      RECT across = {h->sliderMode.left + 1, h->sliderMode.top, h->label2.right - 1, h->label2.bottom};
      TrackControl_DrawLabelAndValue(dc, &across, track, mode, nullptr);
    } else {
      wchar_t value[kButtonTextChars];
      TrackControl_FormatValue(track, TrackControl_ShowsAutomation(track), mode, FALSE, value, kButtonTextChars);
      SetTextColor(dc, Skin_GetColor(kTrackHeaderText));
      RECT r = box;
      DrawTextW(dc, value, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  if (TrackHeaderShown(h->sendPlacement)) {
    const bool post = AudioHeader_IsSendPostVolume(track, mode);
    const bool send = AudioHeader_SendOf(const_cast<QZTRACK*>(track), mode) != nullptr;
    // Modes without a send show the button unlit as "Post".
    const wchar_t* text = TrackHeader_Text(post || !send ? kTextPost : kTextPre);
    DrawButton(dc, h->sendPlacement, h->sendPlacementNoLabel ? (post || !send ? header_glyphs::kPostVolume : header_glyphs::kPreVolume) : text,
               post, h->pressed == kPartSendPlacement, RGB(60, 140, 90));
  }
}

// The group header row (expand glyph and group name) and the bracket column.
void TrackHeader_PaintGroupParts(HDC dc, const TrackListState* state, const HeaderLayout* h) {
  const QZTRACK* track = h->track;
  if (TrackHeaderShown(h->groupRow)) {
    const bool groupSelected = (track->flags & QZTRACK_F_GROUP_SELECTED) != 0;
    if (!TrackList_FillSkin(dc, h->groupRow, groupSelected ? state->skin.selectedGroupRow : state->skin.groupRow))
      TrackHeaderFill(dc, h->groupRow, BlendColorRef(Skin_GetColor(kTrackHeaderFace), kGroupColour, 128));
    RECT edge = h->groupRow;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    if (TrackHeaderShown(h->groupExpand)) {
      RECT r = h->groupExpand;
      TrackHeaderFill(dc, r, Skin_GetColor(kTrackHeaderLight));
      RECT frame = r;
      DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
      SetTextColor(dc, Skin_GetColor(kTrackHeaderText));
      const bool collapsed = (track->flags & QZTRACK_F_GROUP_HIDDEN) != 0;
      DrawTextW(dc, collapsed ? L"+" : L"\u2212", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (TrackHeaderShown(h->groupName)) {
      RECT r = h->groupName;
      SetTextColor(dc, RGB(255, 255, 255));
      const wchar_t* name = track->groupName && track->groupName[0] ? track->groupName : L"";
      DrawTextW(dc, name, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  if (TrackHeaderShown(h->groupColumn)) {
    TrackHeaderFill(dc, h->groupColumn, kGroupColour);
    const int middle = (h->groupColumn.left + h->groupColumn.right) / 2;
    const RECT line = {middle - 1, h->groupColumn.top, middle + 1, h->groupColumn.bottom};
    TrackHeaderFill(dc, line, RGB(255, 255, 255));
  }
}

}  // namespace

COLORREF TrackHeader_TrackColour(int32_t colourIndex) { return TrackColor_Get(colourIndex); }

COLORREF TrackHeader_BodyColour(bool selected) {
  const COLORREF face = Skin_GetColor(kTrackHeaderFace);
  return selected ? BlendColorRef(face, GetSysColor(COLOR_HIGHLIGHT), kSelectedTint) : face;
}

int TrackHeader_AutomationModeText(const QZTRACK* track, wchar_t* text, int capacity) {
  if (!track || !text || capacity <= 0) return 0;
  int32_t mode = track->automationValues.state, write = track->automationValues.writeMode;
  if (track->automation) {
    mode = track->automation->GetAutomationMode();
    write = track->automation->GetWriteMode();
  }
  UINT id = kIdsAutomationOff;
  if (mode == kAutomationRead) id = kIdsAutomationRead;
  else if (mode == kAutomationWrite)
    id = write == kWriteModeLatch ? kIdsAutomationLatch : write == kWriteModeTouch ? kIdsAutomationTouch : kIdsAutomationWrite;
  else if (mode != kAutomationOff) return 0;
  lstrcpynW(text, QzGetString(nullptr, id), capacity);
  return lstrlenW(text);
}

void TrackHeader_Layout(const TrackListState* state, QZTRACK* track, const RECT* row, HeaderLayout* out,
                        int indent) {
  const uint32_t pressed = out->pressed;
  int32_t shown[3];
  std::copy(std::begin(out->shownValue), std::end(out->shownValue), shown);
  *out = HeaderLayout{};
  out->track = track;
  out->pressed = pressed;
  std::copy(std::begin(shown), std::end(shown), out->shownValue);
  const HeaderMetrics& m = state->metrics;
  out->body = RECT{std::min<int>(state->rows.left + indent, state->rows.right - 2), row->top, state->rows.right - 2,
                   row->bottom};
  const int top = out->body.top + 2;
  // With its keyframe lanes shown the controls stop where the lanes begin.
  const bool minimised = (track->flags & kTrackFlagMinimized) != 0;
  const int lanes = KeyframeLaneCount(track);
  int controlsBottom = out->body.bottom;
  if (lanes > 0 && !minimised && Track_AreKeyframeRowsExpanded(track)) {
    int offset = 0, height = 0;
    Track_SplitRowHeight(track, row->bottom - row->top, kLaneKeyframes, &offset, &height);
    if (height > 0) controlsBottom = std::max<int>(out->body.top, std::min<int>(row->top + offset, out->body.bottom));
  }
  const int bottom = controlsBottom - 2;
  const int right = std::max<int>(out->body.right - 3, out->body.left);
  // Compositing children stand indented under their parent.
  const int32_t level = track->type == QZTRACK_VIDEO ? std::max(track->video.compositingLevel, 0) : 0;
  int left = std::min<int>(out->body.left + 3 + kCompositingIndent * level, right);
  const int b = m.buttonSize;
  if (track->type == QZTRACK_AUDIO) {
    AudioHeader_LayoutRows(state, track, left, top, out->body.right, bottom, out);
    LayoutKeyframeButton(state, lanes, controlsBottom, out);
    return;
  }
  // The control-surface strip, a column per device, when they all fit.
  const int devices = ControlSurface_GetDeviceCount();
  if (devices > 0 && right - left >= devices * kSurfaceStripCell) {
    out->surfaceStrip = RECT{left, top, left + devices * kSurfaceStripCell, bottom};
    left += devices * kSurfaceStripCell;
  }
  out->minimize = RECT{left, top + 1, left + kMinimizeWidth, top + 1 + kMinimizeHeight};
  if (row->bottom - top >= kMaximizeMinRow)
    out->maximize = RECT{left, out->minimize.bottom + 1, left + kMinimizeWidth, out->minimize.bottom + 1 + kMinimizeHeight};
  out->numberBox = RECT{left + 18, top + 1, left + 18 + kTrackHeaderNumberBoxWidth, top + 1 + kTrackHeaderNumberBoxHeight};
  const int cursor = left + kTrackHeaderNumberBoxWidth + 21;
  // Buttons right-aligned on the first line, right to left; a button that
  // would reach the name's start hides with every one after it.
  RECT* order[6];
  int widths[6];
  int n = 0;
  order[n] = &out->solo, widths[n++] = b;
  order[n] = &out->mute, widths[n++] = b;
  order[n] = &out->automation, widths[n++] = b + kAutomationArrow;
  order[n] = &out->trackFx, widths[n++] = b;
  order[n] = &out->trackMotion, widths[n++] = b;
  order[n] = &out->bypassBlur, widths[n++] = b;
  int x = right;
  bool full = false;
  for (int i = 0; i < n; ++i) {
    const int gap = order[i] == &out->automation ? kAutomationArrow : m.buttonGap;
    const int l = x - widths[i];
    if (full || l < cursor) {
      full = true;
      continue;
    }
    *order[i] = RECT{l, top, x, top + b};
    x = l - gap;
  }
  const int32_t first = kControlCompositeLevel;
  const int32_t second = state->videoParameter;
  out->slider1.control = first;
  out->slider2.control = second;
  if (bottom - top < 2 * b) {
    LayoutSingleLine(state, track, cursor, x + m.buttonGap, top, out);
    LayoutKeyframeButton(state, lanes, controlsBottom, out);
    return;
  }
  const int nameRight = std::max(x - 3 + m.buttonGap, cursor + 1);
  if (nameRight - (cursor + 1) >= 3 * m.charWidth)
    out->nameBox = RECT{cursor + 1, top, nameRight, top + b};
  // Below the name line three rows are stacked: the make-child, make-parent
  // and compositing mode buttons, the level slider and the multipurpose
  // slider. Short of height the button row goes first (its buttons move to
  // the end of the level slider's line, whose label then shows only where
  // room is left, the compositing button first to go), then the
  // multipurpose slider.
  const int line2 = top + b + 4;
  const int sliderRight = out->body.right - 6;
  int slider1Right = sliderRight;
  auto placeButtons = [&](int y, bool withCompositing) {
    out->makeChild = RECT{sliderRight - b, y, sliderRight, y + b};
    out->makeParent = RECT{out->makeChild.left - m.buttonGap - b, y, out->makeChild.left - m.buttonGap, y + b};
    if (withCompositing)
      out->compositing = RECT{out->makeParent.left - m.buttonGap - b, y, out->makeParent.left - m.buttonGap, y + b};
  };
  const bool rowRoom = sliderRight - 3 * b - 2 * m.buttonGap >= cursor;
  RECT buttonsRow{}, levelRow{}, secondRow{};
  LayoutItem rows[3];
  LayoutItem_Init(&rows[0], rowRoom ? b : 0, rowRoom ? b + kTrackHeaderRowGap : 0, kDropButtonRow, &buttonsRow);
  LayoutItem_Init(&rows[1], kTrackHeaderSliderHeight, kTrackHeaderSliderHeight + kTrackHeaderRowGap, kDropLevelRow, &levelRow);
  LayoutItem_Init(&rows[2], kTrackHeaderSliderHeight, kTrackHeaderSliderHeight + kTrackHeaderRowGap, kDropSecondRow, &secondRow);
  TrackHeader_DistributeSpace(FALSE, rows, 3, cursor, line2, sliderRight, bottom, FALSE);
  if (rows[0].size > 0) {
    placeButtons(buttonsRow.top, true);
  } else if (rows[1].size > 0 && sliderRight - 2 * b - 6 - cursor >= kMinSliderWidth) {
    const int roomWithCompositing = sliderRight - 3 * b - 2 * m.buttonGap - 6 - cursor;
    placeButtons(levelRow.top - 1, roomWithCompositing >= kMinSliderWidth);
    slider1Right = (TrackHeaderShown(out->compositing) ? out->compositing.left : out->makeParent.left) - 6;
  }
  if (rows[1].size > 0) PlaceSlider(state, track, first, cursor, slider1Right, levelRow.top, &out->label1, &out->slider1);
  if (rows[2].size > 0) PlaceSlider(state, track, second, cursor, sliderRight, secondRow.top, &out->label2, &out->slider2);
  AlignSliders(out);
  if (track->video.switches & QZVIDEOTRACK_F_PARENT) {
    // A compositing parent: its children's motion and compositing mode,
    // stacked under the minimise and maximise tabs while they fit.
    const RECT& above = TrackHeaderShown(out->maximize) ? out->maximize : out->minimize;
    const int size = std::max<int>(above.right - above.left, b - 3);
    const RECT motion = {above.left - 1, above.bottom + 1, above.left - 1 + size, above.bottom + 1 + size};
    if (motion.bottom <= bottom) {
      out->parentMotion = motion;
      const RECT mode = {motion.left, motion.bottom + 1, motion.right, motion.bottom + 1 + size};
      if (mode.bottom <= bottom) out->parentCompositing = mode;
    }
  }
  LayoutKeyframeButton(state, lanes, controlsBottom, out);
}

void TrackHeader_LayoutGroupRow(const TrackListState* state, const RECT* row, bool grouped, HeaderLayout* out) {
  const HeaderMetrics& m = state->metrics;
  const int left = state->rows.left;
  const int right = state->rows.right - 2;
  if (row && row->bottom > row->top) {
    out->groupRow = RECT{left, row->top, right, row->bottom};
    const int mid = (row->top + row->bottom) / 2;
    const int glyph = std::min<int>(kGroupGlyphWidth, row->bottom - row->top);
    out->groupExpand = RECT{left + 3, mid - glyph / 2, left + 3 + glyph, mid - glyph / 2 + glyph};
    const int nameLeft = out->groupExpand.right + 4;
    const int room = right - 4 - nameLeft;
    if (room >= kGroupNameMinChars * m.charWidth) {
      const int width = std::min(room, kGroupNameChars * m.charWidth);
      out->groupName = RECT{nameLeft, row->top + 2, nameLeft + width, row->bottom - 2};
    }
  }
  if (grouped && out->body.bottom > out->body.top) {
    // The bracket column: a group's tracks stand indented beside it.
    out->groupColumn = RECT{left, out->body.top, left + m.groupLaneWidth, out->body.bottom};
  }
}

int TrackHeader_KeyframeLaneHeight(const HeaderLayout* header) {
  const int lanes = header ? KeyframeLaneCount(header->track) : 0;
  if (lanes <= 0 || !TrackHeaderShown(header->keyframeArea)) return 0;
  return std::max<int>((header->keyframeArea.bottom - header->keyframeArea.top - 1) / lanes, 1);
}

int TrackHeader_KeyframeLaneAt(const HeaderLayout* header, int y) {
  const int height = TrackHeader_KeyframeLaneHeight(header);
  if (height <= 0 || y < header->keyframeArea.top || y >= header->keyframeArea.bottom) return -1;
  const int lane = (y - header->keyframeArea.top) / height;
  return lane < KeyframeLaneCount(header->track) ? lane : -1;
}

void TrackHeader_PaintConnector(HDC dc, const HeaderLayout* h) {
  if (!h || !TrackHeaderShown(h->childConnector)) return;
  // A line down the children's indent column with a foot at the last child.
  const RECT& c = h->childConnector;
  const int x = c.left + (c.right - c.left) / 2;
  const RECT down = {x - 1, c.top, x + 1, c.bottom - 4};
  const RECT foot = {x - 1, c.bottom - 6, c.right - 2, c.bottom - 4};
  TrackHeaderFill(dc, down, Skin_GetColor(kTrackHeaderShadow));
  TrackHeaderFill(dc, foot, Skin_GetColor(kTrackHeaderShadow));
}

uint32_t TrackHeader_PartAt(const HeaderLayout* h, int x, int y) {
  if (!h) return kPartHeader;
  struct Area {
    const RECT* rect;
    uint32_t part;
  };
  const Area areas[] = {{&h->numberBox, kPartNumberBox},    {&h->nameBox, kPartNameBox},
                        {&h->minimize, kPartMinimize},      {&h->maximize, kPartMaximize},
                        {&h->mute, kPartMute},              {&h->solo, kPartSolo},
                        {&h->arm, kPartArm},                {&h->trackFx, kPartTrackFx},
                        {&h->phase, kPartPhase},            {&h->output, kPartOutput},
                        {&h->popupVolume, kPartPopupVolume},
                        {&h->input, kPartInput},            {&h->pan.rect, kPartPanSlider},
                        {&h->panControl, kPartPanControl},
                        {&h->panLabel, kPartPanLabel},
                        {&h->trackMotion, kPartTrackMotion}, {&h->bypassBlur, kPartBypassMotionBlur},
                        {&h->slider1.rect, kPartSlider1},   {&h->label1, kPartSlider1Label},
                        {&h->slider2.rect, kPartSlider2},   {&h->label2, kPartSlider2Label},
                        {&h->automation, kPartAutomationSettings},
                        {&h->makeChild, kPartMakeChild},    {&h->makeParent, kPartMakeParent},
                        {&h->compositing, kPartCompositingMode}, {&h->parentMotion, kPartParentMotion},
                        {&h->parentCompositing, kPartParentCompositing},
                        {&h->keyframeButton, kPartKeyframeButton}, {&h->keyframeArea, kPartKeyframeArea},
                        {&h->sliderMode, kPartSliderMode},   {&h->sendPlacement, kPartSendPlacement},
                        {&h->outputMeter, kPartOutputMeter}, {&h->inputMeter, kPartInputMeter},
                        {&h->groupExpand, kPartGroupExpand}, {&h->groupName, kPartGroupName},
                        {&h->groupColumn, kPartGroupColumn}, {&h->groupRow, kPartGroupRow}};
  for (const Area& a : areas)
    if (Inside(*a.rect, x, y)) return a.part;
  return kPartHeader;
}

const HeaderSlider* TrackHeader_SliderOf(const HeaderLayout* header, uint32_t part) {
  if (!header) return nullptr;
  if (part == kPartSlider1) return &header->slider1;
  if (part == kPartSlider2) return &header->slider2;
  if (part == kPartPanSlider) return &header->pan;
  return nullptr;
}

int32_t HeaderSlider_ValueAtX(const HeaderSlider* s, int x) {
  return QzSlider_ValueAtX(&s->rect, s->minimum, s->maximum, x);
}

int HeaderSlider_XOfValue(const HeaderSlider* s, int32_t value) {
  return QzSlider_XOfValue(&s->rect, s->minimum, s->maximum, value);
}

HANDLE TrackHeader_ThumbImages(BOOL automation) {
  return g_skinBitmaps.glyphs[automation ? kSkinGlyphAutoThumbs : kSkinGlyphThumbs].lists[0];
}

int32_t HeaderSlider_Value(const HeaderSlider* s, const QZTRACK* track) {
  const int32_t v = TrackControl_GetSliderValue(s->control, track);
  // The fade slider runs in hundredths; its value is read in thousandths.
  if (s->control == kControlFadeToColour) return static_cast<int32_t>(std::lround(v / 10.0));
  return v;
}

void TrackHeader_Paint(HDC dc, const TrackListState* state, const HeaderLayout* h, int index, bool focus,
                       HFONT font) {
  const QZTRACK* track = h->track;
  if (!track) return;
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  if (!TrackHeaderShown(h->body)) {
    // A collapsed group shows only its group header row.
    TrackHeader_PaintGroupParts(dc, state, h);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    return;
  }
  const bool selected = (track->flags & QZTRACK_F_SELECTED) != 0;
  if (!TrackList_FillSkin(dc, h->body, selected ? state->skin.selectedBody : state->skin.body) &&
      !WSkyn_PaintProgramFill(nullptr, dc, selected ? WSKYN_ID_TRACKHEADER_SELECTED_BODY : WSKYN_ID_TRACKHEADER_BODY,
                              h->body))
    TrackHeaderFill(dc, h->body, TrackHeader_BodyColour(selected));
  RECT frame = h->body;
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  if (focus) {
    RECT f = h->body;
    InflateRect(&f, -2, -2);
    DrawFocusRect(dc, &f);
  }
  // Minimise and maximise tabs.
  for (const RECT* r : {&h->minimize, &h->maximize}) {
    if (!TrackHeaderShown(*r)) continue;
    TrackHeaderFill(dc, *r, Skin_GetColor(kTrackHeaderShadow));
  }
  // Number box in the track's colour, with the focus square of the focus track.
  if (TrackHeaderShown(h->numberBox)) {
    TrackHeaderFill(dc, h->numberBox, TrackHeader_TrackColour(track->colorIndex));
    wchar_t number[16];
    QzCchPrintF(number, 16, 0, L"%d", track->displayNumber > 0 ? track->displayNumber : index + 1);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT r = h->numberBox;
    DrawTextW(dc, number, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (focus) {
      const RECT marker = {h->numberBox.left + 2, h->numberBox.top + 2, h->numberBox.left + 2 + kFocusMarker,
                           h->numberBox.top + 2 + kFocusMarker};
      TrackHeaderFill(dc, marker, RGB(255, 255, 255));
    }
  }
  if (TrackHeaderShown(h->nameBox)) {
    RECT r = h->nameBox;
    TrackHeaderFill(dc, r, Skin_GetColor(kTrackHeaderLight));
    RECT edge = r;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&r, -3, 0);
    SetTextColor(dc, Skin_GetColor(kTrackHeaderText));
    const wchar_t* name = track->name && track->name[0] ? track->name : L"";
    DrawTextW(dc, name, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  const uint32_t pressed = h->pressed;
  // Mute cannot act while the automation controls read the envelope.
  const bool readLocked = TrackControl_ShowsAutomation(track) && track->automation &&
                          track->automation->GetAutomationMode() == kAutomationRead;
  DrawButton(dc, h->mute, header_glyphs::kMute, (track->flags & QZTRACK_F_MUTE) != 0, pressed == kPartMute, RGB(200, 60, 40),
             readLocked ? GlyphLook::kDisabled : GlyphLook::kNormal);
  DrawButton(dc, h->solo, header_glyphs::kSolo, (track->flags & QZTRACK_F_SOLO) != 0, pressed == kPartSolo, RGB(220, 170, 0));
  // While a render in real time writes what plays, no track is armed or
  // disarmed: every arm button shows disabled and off.
  const bool rendering = TransportClient_IsRealTimeRendering() != FALSE;
  DrawButton(dc, h->arm, header_glyphs::kArm, !rendering && (track->flags & QZTRACK_F_ARMED) != 0, pressed == kPartArm && !rendering,
             RGB(200, 0, 0), rendering ? GlyphLook::kDisabled : GlyphLook::kNormal);
  TrackHeader_PaintAutomationButton(dc, state, h);
  DrawButton(dc, h->trackFx, header_glyphs::kFx, false, pressed == kPartTrackFx, 0,
             HasEffects(track) ? GlyphLook::kMarked : GlyphLook::kNormal);
  if (track->type == QZTRACK_AUDIO) TrackHeader_PaintAudioButtons(dc, h);
  DrawButton(dc, h->trackMotion, header_glyphs::kMotion, false, pressed == kPartTrackMotion, 0);
  // Bypassing motion blur is video switch 6 (bit 0x100).
  const bool blurBypassed = track->type == QZTRACK_VIDEO && (track->video.switches & 0x100) != 0;
  DrawButton(dc, h->bypassBlur, header_glyphs::kBypassBlur, blurBypassed, pressed == kPartBypassMotionBlur, RGB(90, 90, 160));
  // Make child acts below a video track at least as deep, make parent on a nested track.
  const bool nested = track->type == QZTRACK_VIDEO && track->video.compositingLevel > 0;
  DrawButton(dc, h->makeChild, header_glyphs::kMakeChild, false, pressed == kPartMakeChild, 0,
             h->canNest ? GlyphLook::kNormal : GlyphLook::kDisabled);
  DrawButton(dc, h->makeParent, header_glyphs::kMakeParent, false, pressed == kPartMakeParent, 0,
             nested ? GlyphLook::kNormal : GlyphLook::kDisabled);
  if (track->type == QZTRACK_VIDEO) {
    DrawButton(dc, h->compositing, header_glyphs::kCompositing, false, pressed == kPartCompositingMode, 0);
    DrawButton(dc, h->parentMotion, header_glyphs::kMotion, false, pressed == kPartParentMotion, 0);
    DrawButton(dc, h->parentCompositing, header_glyphs::kCompositing, false, pressed == kPartParentCompositing, 0);
  }
  DrawButton(dc, h->keyframeButton, Track_AreKeyframeRowsExpanded(track) ? header_glyphs::kDropArrow : header_glyphs::kRightArrow,
             false, pressed == kPartKeyframeButton, 0);
  if (TrackHeaderShown(h->keyframeArea)) TrackHeader_PaintKeyframeLanes(dc, h);

  const struct {
    const RECT* label;
    const HeaderSlider* slider;
  } sliders[] = {{&h->label1, &h->slider1}, {&h->label2, &h->slider2}, {&h->panLabel, &h->pan}};
  for (const auto& s : sliders) {
    if (s.slider == &h->slider2 && track->type == QZTRACK_AUDIO) {
      TrackHeader_PaintMultipurposeRow(dc, h);
    } else if (TrackHeaderShown(*s.label)) {
      TrackControl_DrawLabelAndValue(dc, s.label, track, s.slider->control, nullptr);
    }
    DrawSlider(dc, *s.slider, track, pressed != 0 && TrackHeader_SliderOf(h, pressed) == s.slider);
  }
  if (track->type == QZTRACK_AUDIO) {
    AudioHeader_PaintPanControl(dc, h, pressed == kPartPanControl);
    TrackMeters_Paint(dc, state, h);
    TrackHeader_PaintSurfaceStrip(dc, h);
  } else {
    TrackHeader_PaintSurfaceStrip(dc, h);
  }
  TrackHeader_PaintGroupParts(dc, state, h);
  SetBkMode(dc, oldMode);
  if (oldFont) SelectObject(dc, oldFont);
}
