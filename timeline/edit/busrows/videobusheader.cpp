/*
 * Lays out, paints, hit-tests and operates the header of the video bus row. Its rectangles live in
 * one VideoBusHeaderState inside the timeline's BusRowsState: the layout writes them, while
 * painting, hit testing and the parameter menu read them, so the layout has to run first whenever
 * the row's geometry changes. An empty rectangle means that the part isn't shown. Sliders work in
 * whole steps that are converted to and from the values of the project's video bus automation. One
 * formatter makes the texts for the labels, the column measurement, the slider tips and the
 * parameter menu.
 */
#include "timeline/edit/busrows/videobusheader.h"

#include <algorithm>
#include <cmath>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/envelope.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/videoeffectchain.h"
#include "model/services/videoeffects.h"
#include "model/services/fxwindows.h"
#include "model/video/videocontext.h"
#include "model/video/videooutputfx.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busheader.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "ui/keymap/shortcuttext.h"
#include "ui/skinlook.h"
#include "ui/toolbars/toolbarshortcuts.h"

namespace {

constexpr UINT IDS_VIDEO_BUS_NAME = 17827;
constexpr UINT IDS_FADE_LABEL = 17866;
// The top and bottom texts are formats that take the percentage, while the text for none is used
// as it stands.
constexpr UINT IDS_FADE_NONE = 17867, IDS_FADE_TOP = 17868, IDS_FADE_BOTTOM = 17869;
constexpr UINT IDS_MOTION_BLUR_LABEL = 17946;
constexpr UINT IDS_SUPERSAMPLING_LABEL = 17947;
constexpr UINT IDS_TIP_NAME = 16730;
constexpr UINT IDS_VIDEO_BUS_HEADER_TIP_RESTORE = 16735, IDS_VIDEO_BUS_HEADER_TIP_MINIMIZE = 16736, IDS_VIDEO_BUS_HEADER_TIP_MAXIMIZE = 16738;
constexpr UINT IDS_TIP_COLLAPSE = 16744, IDS_TIP_EXPAND = 16745;
constexpr UINT IDS_VIDEO_BUS_HEADER_TIP_MUTE = 16732, IDS_TIP_OUTPUT_FX = 17830, IDS_VIDEO_BUS_HEADER_TIP_KEYFRAMES = 17831;
constexpr UINT IDS_VIDEO_BUS_HEADER_TIP_AUTOMATION = 16482;
constexpr UINT IDS_TIP_BYPASS = 16458;
constexpr UINT IDS_VIDEO_BUS_HEADER_MENU_ENVELOPES = 46979, IDS_MENU_FADE_COLOURS = 46984;
constexpr UINT IDS_VIDEO_BUS_HEADER_ENV_MUTE = 46955, IDS_ENV_FADE = 46959, IDS_ENV_MOTION_BLUR = 48230, IDS_ENV_SUPERSAMPLING = 48231;
constexpr UINT IDS_FADE_TOP_ITEM = 46976, IDS_FADE_BOTTOM_ITEM = 46977;

// These are indices for Skin_GetColor and so follow the skin, unlike the fixed RGB colours below.
constexpr int kVideoBusHeaderFace = 15, kVideoBusHeaderText = 18, kVideoBusHeaderLight = 20;
constexpr int kIconSize = 16;
constexpr int kVideoBusHeaderSliderHeight = 14;
constexpr int kVideoBusHeaderAutomationArrow = 10;
// Both limits are compared with the width of the fade slider. Under 60 pixels the label gives up
// its place to the slider, and if the slider is then still under 30 it is hidden too.
constexpr int kLabelMinimum = 60, kSliderMinimum = 30;
constexpr int kVideoBusHeaderFocusMarker = 4;
// The widest values of the row's texts, for measuring the label column.
constexpr int kSampleFadePercent = 100;
constexpr int kSampleSupersampling = 8;
constexpr double kSampleMotionBlur = 1.0;
constexpr int kLabelMargin = 4;
const COLORREF kVideoIconColour = RGB(60, 110, 150);
const COLORREF kVideoBusHeaderMuteColour = RGB(200, 60, 40);
const COLORREF kVideoBusHeaderAutomationColour = RGB(60, 120, 200);
const COLORREF kBypassColour = RGB(220, 150, 30);

bool VideoBusHeaderShown(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
// The right and bottom edges are outside, as usual for a RECT: with left 10 and right 20, x = 19
// hits and x = 20 doesn't. Parts that touch therefore never share a pixel, and a hidden part is
// never hit.
bool VideoBusHeaderInside(const RECT& r, int x, int y) { return VideoBusHeaderShown(r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
const wchar_t* VideoBusHeaderText(UINT id) { return QzGetString(nullptr, id); }

// An opaque text call without text fills the rectangle with no brush to create or delete. It
// leaves the DC's background colour changed, which does no harm to later texts because the paint
// code draws them transparently.
void VideoBusHeaderFill(HDC dc, const RECT& r, COLORREF colour) {
  if (!VideoBusHeaderShown(r)) return;
  SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// The result is null without a context or project, and callers also treat a null from the project
// as having no automation.
CAutomationInterface* Automation(const TrackViewContext* ctx) {
  return ctx && ctx->project ? Project_GetVideoBusAutomation(ctx->project) : nullptr;
}

VideoBusHeaderState* Header(const TrackViewContext* ctx) {
  BusRowsState* s = BusRows_State(ctx);
  return s ? &s->video : nullptr;
}

// Anything but supersampling, including missing row state, counts as motion blur, so callers
// always get one of the two modes.
int32_t MultiMode(const TrackViewContext* ctx) {
  const BusRowsState* s = BusRows_State(ctx);
  return s && s->videoMultiMode == kVideoBusSupersampling ? kVideoBusSupersampling : kVideoBusMotionBlur;
}

// The caller has already selected the font and set the transparent background mode. A text too
// long for the box ends in an ellipsis.
void DrawLabelValue(HDC dc, TrackViewContext* ctx, const RECT& box, int32_t mode, bool sunken) {
  if (!VideoBusHeaderShown(box)) return;
  VideoBusHeaderFill(dc, box, Skin_GetColor(kVideoBusHeaderLight));
  RECT edge = box;
  DrawEdge(dc, &edge, sunken ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
  wchar_t text[128];
  VideoBusControl_FormatLabelValue(ctx, mode, text, 128);
  SetTextColor(dc, Skin_GetColor(kVideoBusHeaderText));
  RECT r = box;
  InflateRect(&r, -2, 0);
  DrawTextW(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace

bool VideoBus_ShowsAutomation(const TrackViewContext* ctx) {
  return ctx && ctx->project && ctx->project->videoBusRow.showAutomationControls != 0;
}

// The controls are off without automation, and also when the automation view is shown in read
// mode. Read mode alone, with the view hidden, leaves them on.
bool VideoBus_ControlsEnabled(const TrackViewContext* ctx) {
  CAutomationInterface* automation = Automation(ctx);
  return automation && !(VideoBus_ShowsAutomation(ctx) && automation->GetAutomationMode() == kAutomationRead);
}

// True promises both a valid parameter and existing automation, and the two functions for slider
// values use Automation(ctx) unchecked on the strength of it. The parameter is also written when
// only the automation is missing, so the result has to be tested, not the parameter.
bool VideoBusHeader_SliderParameter(TrackViewContext* ctx, uint32_t part, int32_t* parameter) {
  if (part == kBusPartFadeSlider) *parameter = kParamFadeToColor;
  else if (part == kBusPartMultiSlider) *parameter = MultiMode(ctx) == kVideoBusSupersampling ? kParamSupersampling : kParamMotionBlur;
  else return false;
  return Automation(ctx) != nullptr;
}

// The fade runs in percent with its sign, supersampling in whole factors and motion blur in
// thousandths. Any part other than the fade slider is taken as the shared slider, whose range
// depends on the chosen mode.
void VideoBusHeader_SliderRange(TrackViewContext* ctx, uint32_t part, int32_t* minimum, int32_t* maximum) {
  if (part == kBusPartFadeSlider) *minimum = -100, *maximum = 100;
  else if (MultiMode(ctx) == kVideoBusSupersampling) *minimum = 1, *maximum = 8;
  else *minimum = 0, *maximum = 1000;
}

int32_t VideoBusHeader_SliderValue(TrackViewContext* ctx, uint32_t part) {
  int32_t parameter = 0;
  if (!VideoBusHeader_SliderParameter(ctx, part, &parameter)) return 0;
  const double value = Automation(ctx)->GetValue(parameter, 0);
  // Rounding, not truncation, keeps values that a float can't hold exactly: a stored 0.28999999
  // shows as 29, where a plain cast would give 28.
  if (part == kBusPartFadeSlider) return static_cast<int32_t>(std::lround(100.0 * value));
  if (parameter == kParamSupersampling) return static_cast<int32_t>(std::lround(value));
  return static_cast<int32_t>(std::lround(1000.0 * value));
}

void VideoBusHeader_SetSliderValue(TrackViewContext* ctx, uint32_t part, int32_t value) {
  int32_t parameter = 0;
  if (!VideoBusHeader_SliderParameter(ctx, part, &parameter)) return;
  int32_t minimum = 0, maximum = 0;
  VideoBusHeader_SliderRange(ctx, part, &minimum, &maximum);
  // Clamping happens in slider steps, before the conversion, so a drag beyond the end can't write
  // a value outside the range: 150 on the fade slider becomes 100 and is stored as 1.0.
  value = std::clamp(value, minimum, maximum);
  // The divisors undo the factors of VideoBusHeader_SliderValue and must change together with
  // them. A motion blur step of 250 is stored as 0.25, and a supersampling step of 4 as 4.
  const double v = part == kBusPartFadeSlider ? value / 100.0 : parameter == kParamSupersampling ? value : value / 1000.0;
  Automation(ctx)->SetValueAtCursor(parameter, 0, kBusValueSource, static_cast<float>(v), FALSE);
}

// Returns the length of the text, or 0 when there is no buffer. With sample set, fixed wide values
// replace the current ones, so that the measured column doesn't depend on the project. Without
// automation only the label is written, followed by an empty value.
int VideoBusControl_FormatLabelValue(TrackViewContext* ctx, int32_t mode, wchar_t* text, int capacity, bool sample) {
  if (!text || capacity <= 0) return 0;
  text[0] = L'\0';
  CAutomationInterface* automation = Automation(ctx);
  const UINT label = mode == kVideoBusFade ? IDS_FADE_LABEL : mode == kVideoBusSupersampling ? IDS_SUPERSAMPLING_LABEL
                                                                                            : IDS_MOTION_BLUR_LABEL;
  wchar_t value[64] = L"";
  if (sample) {
    if (mode == kVideoBusFade) QzCchPrintF(value, 64, 0, VideoBusHeaderText(IDS_FADE_TOP), kSampleFadePercent);
    else if (mode == kVideoBusSupersampling) QzCchPrintF(value, 64, 0, L"$d x", kSampleSupersampling);
    else QzCchPrintF(value, 64, 0, L"$0.3f S", kSampleMotionBlur);
  } else if (automation) {
    if (mode == kVideoBusFade) {
      const int v = static_cast<int>(std::lround(100.0 * automation->GetValue(kParamFadeToColor, 0)));
      // The test is on the rounded percentage, so a fade of 0.004 already reads as none.
      if (v == 0) lstrcpynW(value, VideoBusHeaderText(IDS_FADE_NONE), 64);
      else QzCchPrintF(value, 64, 0, VideoBusHeaderText(v > 0 ? IDS_FADE_TOP : IDS_FADE_BOTTOM), std::abs(v));
    } else if (mode == kVideoBusSupersampling) {
      QzCchPrintF(value, 64, 0, L"$d x", static_cast<int>(std::lround(automation->GetValue(kParamSupersampling, 0))));
    } else {
      QzCchPrintF(value, 64, 0, L"$0.3f S", static_cast<double>(automation->GetValue(kParamMotionBlur, 0)));
    }
  }
  QzCchPrintF(text, capacity, 0, L"%s %s", VideoBusHeaderText(label), value);
  return lstrlenW(text);
}

int VideoBusHeader_GetLabelWidth(TrackViewContext* ctx) {
  VideoBusHeaderState* h = Header(ctx);
  if (!h) return 0;
  const int rows = BusRows_Count(ctx, TRUE);
  const bool video = BusRows_ShowVideo();
  // The count includes the video row when that shows, and the sign records whether it does. Three
  // audio buses with the video row give -4 and four audio buses without it give 4, so the two sets
  // don't share a cached width.
  const int32_t key = video ? -rows : rows;
  // The measured width stays in use until the key changes. Anything else that alters the texts'
  // widths has to reset labelColumnWidth to 0 to get a new measurement.
  if (h->labelColumnWidth > 0 && h->labelColumnKey == key) return h->labelColumnWidth;
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  // This has to be the font that VideoBusHeader_Paint selects, or the column won't fit the texts
  // drawn in it.
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(100));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  wchar_t text[128];
  int widest = 0;
  // Measures whatever the shared text buffer holds at the moment of the call, so each text is
  // formatted just before it.
  auto measure = [&](int extra) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
    widest = std::max<int>(widest, extent.cx + extra);
  };
  // The first audio bus row's texts: it comes after the video row when that shows.
  if (rows > (video ? 1 : 0))
    for (int32_t mode : {kBusControlVolume, kBusControlPan})
      if (BusControl_FormatSampleLabelValue(mode, text, 128) > 0) measure(0);
  if (video) {
    VideoBusControl_FormatLabelValue(ctx, kVideoBusFade, text, 128, true);
    measure(0);
    // The selector's texts leave room for its drop-down arrow.
    for (int32_t mode : {kVideoBusMotionBlur, kVideoBusSupersampling}) {
      VideoBusControl_FormatLabelValue(ctx, mode, text, 128, true);
      // The extra room is twice the text height: with a height of 13, the selector's texts count
      // as 26 pixels wider than they are.
      measure(2 * metrics.tmHeight);
    }
  }
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  h->labelColumnKey = key;
  h->labelColumnWidth = widest + kLabelMargin;
  return h->labelColumnWidth;
}

// Rebuilds every rectangle from nothing. Missing state returns early and keeps the old layout,
// while a row without height leaves all parts empty and so hidden.
void VideoBusHeader_Layout(TrackViewContext* ctx, const BusRowRecord* record, int left, int right) {
  VideoBusHeaderState* h = Header(ctx);
  TrackListState* state = TrackList_GetState(ctx);
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!h || !state || !record || !project) return;
  const uint32_t flags = h->flags;
  // The width is fetched before the reset below because its cache lives in the same structure. The
  // flags are carried over too: they hold the mark of an open parameter menu, which a layout
  // during that menu would otherwise lose.
  const int32_t labelWidth = VideoBusHeader_GetLabelWidth(ctx), labelKey = h->labelColumnKey;
  *h = VideoBusHeaderState{};
  h->flags = flags;
  h->labelColumnWidth = labelWidth;
  h->labelColumnKey = labelKey;
  const HeaderMetrics& m = state->metrics;
  const int T = record->rowRect.top;
  const bool expanded = Project_AreOutputFXRowsShown(project) && VideoBusHeaderShown(record->keyframeRect);
  // While the effects' keyframe rows are shown, the controls have to end where those rows begin.
  const int bottom = expanded ? std::min<int>(record->keyframeRect.top, record->rowRect.bottom) : record->rowRect.bottom;
  if (bottom <= T) return;
  const int fh = m.charHeight;
  // An odd button size is rounded up to an even one: 15 becomes 16 and 16 stays.
  const int o = m.buttonSize + (m.buttonSize & 1);
  const int L = left, R = right;
  h->minimizeButton = RECT{L + 3, T + 2, L + 19, T + 10};
  // In a row of less than 26 pixels the maximize button is left out, and the minimize button above
  // it remains.
  if (T + 26 <= record->rowRect.bottom) h->maximizeButton = RECT{L + 3, T + 11, L + 19, T + 19};
  h->iconRect = RECT{L + 21, T + 2, L + 21 + kIconSize, T + 2 + kIconSize};
  const int B = L + 26 + kIconSize;
  // The buttons of the first line, from the right.
  int x = R - 5;
  // Places one button to the left of the last, or leaves it empty if it would come nearer than one
  // button's width to the name's left edge. A skipped button doesn't move x, so a narrower one
  // after it may still fit.
  auto place = [&](RECT* r, int width) {
    if (x - width < B + o) return;
    *r = RECT{x - width, T + 2, x, T + 2 + o};
    x -= width + 4;
  };
  // The order of the calls is the order of priority when the header is narrow. With left 0, right
  // 200 and 16-pixel buttons, bypass takes 179 to 195, mute 159 to 175, automation with its arrow
  // 129 to 155 and FX 109 to 125, and the name gets 42 to 106.
  place(&h->bypassButton, o);
  place(&h->muteButton, o);
  place(&h->automationButton, o + kVideoBusHeaderAutomationArrow);
  place(&h->fxButton, o);
  if (x - B >= 2 * o) h->nameBox = RECT{B, T + 4, x + 1, T + 6 + fh};
  // The slider rows (with the automation view), then the keyframe list button.
  int y = T + 2 + o + 2;
  if (VideoBus_ShowsAutomation(ctx) && y + fh + 5 <= bottom) {
    h->fadeLabel = RECT{L + 21, y, std::min(L + 21 + labelWidth, R - 5), y + fh + 2};
    const int sliderTop = y + (fh + 2 - kVideoBusHeaderSliderHeight) / 2;
    // The maximum keeps the right edge from falling left of the left one, so a header that is too
    // narrow gives an empty slider and not an inverted one.
    h->fadeSlider.rect = RECT{h->fadeLabel.right + 6, sliderTop, std::max(R - 6, int(h->fadeLabel.right) + 6), sliderTop + kVideoBusHeaderSliderHeight};
    // With left 0, right 120 and a label column of 80, the slider would get only 107 to 114. The
    // label is therefore dropped and the slider takes 21 to 114.
    if (h->fadeSlider.rect.right - h->fadeSlider.rect.left < kLabelMinimum) {
      h->fadeLabel.right = h->fadeLabel.left;
      h->fadeSlider.rect.left = L + 21;
      if (h->fadeSlider.rect.right - h->fadeSlider.rect.left < kSliderMinimum) h->fadeSlider.rect.right = L + 21;
    }
    y += fh + 6;
    if (y + fh + 5 <= bottom) {
      h->selectorBox = RECT{L + 21, y, std::min(L + 21 + labelWidth, R - 5), y + fh + 5};
      const int top = y + (fh + 5 - kVideoBusHeaderSliderHeight) / 2;
      const int sliderLeft = std::min<int>(h->selectorBox.right + 1, R - 5);
      h->multiSlider.rect = RECT{sliderLeft, top, std::max(R - 5, sliderLeft), top + kVideoBusHeaderSliderHeight};
      // The second row follows the first: if the fade label had to go, the selector goes too, and
      // the slider starts at the same left edge.
      if (!VideoBusHeaderShown(h->fadeLabel)) {
        h->selectorBox.right = h->selectorBox.left;
        h->multiSlider.rect.left = L + 21;
      }
      y += fh + 7;
    }
    // Both sliders shown: they share one span, so their thumbs line up.
    RECT& fade = h->fadeSlider.rect;
    RECT& multi = h->multiSlider.rect;
    if (VideoBusHeaderShown(fade) && VideoBusHeaderShown(multi)) {
      // The common span is the overlap of the two. With left 0, right 200 and a label column of
      // 80, the fade slider has 107 to 194 and the other 102 to 195, so both get 107 to 194.
      fade.left = multi.left = std::max(fade.left, multi.left);
      fade.right = multi.right = std::min(fade.right, multi.right);
    }
  }
  // A project without output effect rows gets no expand button. When expanded, the button sits at
  // the top of the keyframe rows with the names beside it, and otherwise at the bottom of the row
  // if there is room under the controls.
  if (Project_GetOutputFXRowCount(project, TRUE) > 0) {
    if (expanded) {
      h->keyframesButton = RECT{L + 21, record->keyframeRect.top, L + 21 + o, record->keyframeRect.top + o};
      h->fxListArea = RECT{L + 21 + o + 2, record->keyframeRect.top, R - 3, record->rowRect.bottom};
    } else if (y + o <= bottom) {
      h->keyframesButton = RECT{L + 21, bottom - o - 1, L + 21 + o, bottom - 1};
    }
  }
  h->fadeSlider.minimum = -100, h->fadeSlider.maximum = 100;
  VideoBusHeader_SliderRange(ctx, kBusPartMultiSlider, &h->multiSlider.minimum, &h->multiSlider.maximum);
}

namespace {

// The output chain as its FX button tells it.
FxButtonLook OutputChainLook(const QZPROJECT* project) {
  // One plug-in that isn't bypassed is enough for the active look. Null entries are passed over,
  // and an absent chain looks the same as an empty one.
  const CVideoEffectChain* chain = Project_GetVideoOutputFX(project, Project_GetActiveVideoContext(project, FALSE), 0);
  if (!chain || chain->Count() == 0) return FxButtonLook::kEmpty;
  for (int i = 0; i < chain->Count(); ++i)
    if (const CVideoPluginInstance* plugIn = chain->GetAt(i); plugIn && !plugIn->IsBypassed()) return FxButtonLook::kActive;
  return FxButtonLook::kBypassed;
}

}  // namespace

// Draws from the rectangles as the last layout left them and computes none of the header's parts
// itself. The DC's font and background mode are put back at the end.
void VideoBusHeader_Paint(HDC dc, TrackViewContext* ctx, const BusRowRecord* record, int row) {
  VideoBusHeaderState* h = Header(ctx);
  const BusRowsState* s = BusRows_State(ctx);
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!dc || !h || !record || !project) return;
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(100));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // The pressed code is shared with the audio bus rows, so it counts here only while the press
  // belongs to the video row.
  const uint32_t pressed = s && s->hitVideo ? s->pressedCode : 0;
  VideoBusHeaderFill(dc, h->minimizeButton, Skin_GetColor(16));
  VideoBusHeaderFill(dc, h->maximizeButton, Skin_GetColor(16));
  if (VideoBusHeaderShown(h->iconRect)) {
    VideoBusHeaderFill(dc, h->iconRect, kVideoIconColour);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT r = h->iconRect;
    DrawTextW(dc, L"V", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (s && s->focusValid && s->focusedRow == row)
      PatBlt(dc, h->iconRect.left + 2, h->iconRect.top + 2, kVideoBusHeaderFocusMarker, kVideoBusHeaderFocusMarker, WHITENESS);
  }
  if (VideoBusHeaderShown(h->nameBox)) {
    RECT r = h->nameBox;
    VideoBusHeaderFill(dc, r, Skin_GetColor(kVideoBusHeaderLight));
    RECT edge = r;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&r, -3, 0);
    SetTextColor(dc, Skin_GetColor(kVideoBusHeaderText));
    DrawTextW(dc, VideoBusHeaderText(IDS_VIDEO_BUS_NAME), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  CAutomationInterface* automation = Automation(ctx);
  const BOOL view = VideoBus_ShowsAutomation(ctx) ? TRUE : FALSE;
  // The view flag selects which variant of the mute parameter is read, so the button's state can
  // differ between the automation view and the plain one.
  const bool muted = automation && automation->GetValue(EnvelopeType_SelectVariant(view, kParamMute), 0) != 0.0f;
  TrackHeader_DrawButton(dc, h->muteButton, L"M", muted, pressed == kBusPartMute, kVideoBusHeaderMuteColour, !VideoBus_ControlsEnabled(ctx));
  if (VideoBusHeaderShown(h->automationButton)) {
    RECT body = h->automationButton, drop = h->automationButton;
    // The last 10 pixels form the drop-down arrow: a button from 129 to 155 splits at 145. Both
    // halves look pressed together because they are one part for hit testing.
    body.right = drop.left = h->automationButton.right - kVideoBusHeaderAutomationArrow;
    TrackHeader_DrawButton(dc, body, L"A", view != FALSE, pressed == kBusPartAutomation, kVideoBusHeaderAutomationColour);
    TrackHeader_DrawButton(dc, drop, L"\u25BE", false, pressed == kBusPartAutomation, 0);
  }
  TrackHeader_DrawFxButton(dc, h->fxButton, OutputChainLook(project), pressed == kBusPartFx);
  const bool bypassed = Project_IsVideoBusBypassed(project, Project_GetActiveVideoContext(project, FALSE)) != FALSE;
  TrackHeader_DrawButton(dc, h->bypassButton, L"B", bypassed, pressed == kBusPartBypass, kBypassColour);
  TrackHeader_DrawButton(dc, h->keyframesButton, Project_AreOutputFXRowsShown(project) ? L"\u25BE" : L"\u25B8", false,
                         pressed == kBusPartKeyframeToggle, 0);
  // A held part without a bus is the video row's. With a bus set, the drag belongs to an audio row
  // and neither slider here is drawn as held.
  const bool held = s && s->heldPart && !s->heldBus;
  DrawLabelValue(dc, ctx, h->fadeLabel, kVideoBusFade, false);
  TrackHeader_DrawSliderAt(dc, h->fadeSlider.rect, h->fadeSlider.minimum, h->fadeSlider.maximum,
                           VideoBusHeader_SliderValue(ctx, kBusPartFadeSlider), false, view != FALSE,
                           held && s->heldPart == kBusPartFadeSlider);
  // The flag is set while the parameter menu is open, which keeps the selector sunken for that
  // time.
  DrawLabelValue(dc, ctx, h->selectorBox, MultiMode(ctx), (h->flags & 0x8000) != 0);
  TrackHeader_DrawSliderAt(dc, h->multiSlider.rect, h->multiSlider.minimum, h->multiSlider.maximum,
                           VideoBusHeader_SliderValue(ctx, kBusPartMultiSlider), false, view != FALSE,
                           held && s->heldPart == kBusPartMultiSlider);
  // The output effects' names beside their keyframe rows.
  if (VideoBusHeaderShown(h->fxListArea)) {
    const int count = Project_GetOutputFXRowCount(project, TRUE);
    // The rows share the height equally and the division drops the rest: 50 pixels for 3 effects
    // give 16 each and leave 2 unused. With more effects than pixels the height is 0 and no name
    // is drawn.
    const int height = count > 0 ? (h->fxListArea.bottom - h->fxListArea.top) / count : 0;
    for (int i = 0; i < count && height > 0; ++i) {
      RECT r = {h->fxListArea.left, h->fxListArea.top + i * height, h->fxListArea.right, h->fxListArea.top + (i + 1) * height};
      wchar_t name[260] = L"";
      BOOL enabled = TRUE;
      Project_GetOutputFXRowLabel(project, i, name, 260, &enabled);
      SetTextColor(dc, Skin_GetColor(enabled ? kVideoBusHeaderText : 17));
      InflateRect(&r, -2, 0);
      DrawTextW(dc, name, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// Returns the part under the point, or the row body when nothing is hit. All the outputs are
// optional and are cleared first, so a miss leaves no rectangle or tip from an earlier call.
uint32_t VideoBusHeader_PartAt(TrackViewContext* ctx, int x, int y, RECT* element, wchar_t* tip, int capacity,
                               bool* valueTip) {
  if (valueTip) *valueTip = false;
  VideoBusHeaderState* h = Header(ctx);
  const BusRowsState* s = BusRows_State(ctx);
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (element) *element = RECT{};
  if (tip && capacity > 0) tip[0] = L'\0';
  if (!h || !project) return kBusPartRowBody;
  const bool maximized = s && s->fillMode;
  // Fills in the outputs for a hit and passes the part through. A text id of 0 writes no tip.
  auto hit = [&](const RECT& r, uint32_t part, UINT text) {
    if (element) *element = r;
    if (tip && capacity > 0 && text) lstrcpynW(tip, VideoBusHeaderText(text), capacity);
    return part;
  };
  uint32_t part = kBusPartRowBody;
  // The name and the icon pass an empty rectangle, so the caller learns the part but gets no
  // element bounds for it.
  if (VideoBusHeaderInside(h->nameBox, x, y)) part = hit(RECT{}, kBusPartName, IDS_TIP_NAME);
  else if (VideoBusHeaderInside(h->iconRect, x, y)) part = hit(RECT{}, kBusPartIcon, IDS_VIDEO_BUS_NAME);
  else if (VideoBusHeaderInside(h->minimizeButton, x, y))
    part = hit(h->minimizeButton, kBusPartMinimize,
               Project_IsVideoBusHeaderMinimized(project) && !maximized ? IDS_VIDEO_BUS_HEADER_TIP_RESTORE : IDS_VIDEO_BUS_HEADER_TIP_MINIMIZE);
  else if (VideoBusHeaderInside(h->maximizeButton, x, y))
    part = hit(h->maximizeButton, kBusPartMaximize, maximized ? IDS_VIDEO_BUS_HEADER_TIP_RESTORE : IDS_VIDEO_BUS_HEADER_TIP_MAXIMIZE);
  else if (VideoBusHeaderInside(h->keyframesButton, x, y))
    part = hit(h->keyframesButton, kBusPartKeyframeToggle, Project_AreOutputFXRowsShown(project) ? IDS_TIP_COLLAPSE : IDS_TIP_EXPAND);
  else if (VideoBusHeaderInside(h->muteButton, x, y)) part = hit(h->muteButton, kBusPartMute, IDS_VIDEO_BUS_HEADER_TIP_MUTE);
  else if (VideoBusHeaderInside(h->bypassButton, x, y)) part = hit(h->bypassButton, kBusPartBypass, IDS_TIP_BYPASS);
  else if (VideoBusHeaderInside(h->fxButton, x, y)) part = hit(h->fxButton, kBusPartFx, IDS_TIP_OUTPUT_FX);
  else if (VideoBusHeaderInside(h->fxListArea, x, y)) part = hit(h->fxListArea, kBusPartKeyframeLane, IDS_VIDEO_BUS_HEADER_TIP_KEYFRAMES);
  // A slider beside no label shows its label and value.
  auto value = [&](const RECT& label, int32_t mode) {
    // With its label on show the slider needs no tip. Otherwise valueTip tells the caller that the
    // tip holds a current value and not a fixed text.
    if (VideoBusHeaderShown(label) || !tip || capacity <= 0) return;
    VideoBusControl_FormatLabelValue(ctx, mode, tip, capacity);
    if (valueTip) *valueTip = tip[0] != 0;
  };
  // This is a second chain, tested after the first, so its part replaces an earlier one if their
  // rectangles overlap.
  if (VideoBusHeaderInside(h->fadeSlider.rect, x, y)) {
    part = hit(h->fadeSlider.rect, kBusPartFadeSlider, 0);
    value(h->fadeLabel, kVideoBusFade);
  } else if (VideoBusHeaderInside(h->fadeLabel, x, y)) {
    part = hit(h->fadeLabel, kBusPartFadeLabel, 0);
  } else if (VideoBusHeaderInside(h->multiSlider.rect, x, y)) {
    part = hit(h->multiSlider.rect, kBusPartMultiSlider, 0);
    value(h->selectorBox, MultiMode(ctx));
  }
  else if (VideoBusHeaderInside(h->selectorBox, x, y)) part = hit(h->selectorBox, kBusPartSelector, 0);
  else if (VideoBusHeaderInside(h->automationButton, x, y)) part = hit(h->automationButton, kBusPartAutomation, IDS_VIDEO_BUS_HEADER_TIP_AUTOMATION);
  return part;
}

void VideoBusHeader_SelectMultiParam(TrackViewContext* ctx, int32_t mode) {
  BusRowsState* s = BusRows_State(ctx);
  // The fade mode is refused along with unknown values, since it has a slider of its own and never
  // shares this one.
  if (!s || (mode != kVideoBusMotionBlur && mode != kVideoBusSupersampling)) return;
  s->videoMultiMode = mode;
  TrackView_Invalidate(ctx, kBandTrackList | kBandKeepEventArea);
}

void VideoBusHeader_RunParamMenu(TrackViewContext* ctx) {
  VideoBusHeaderState* h = Header(ctx);
  // TrackPopupMenu runs its own message loop, so another request can arrive while the menu is
  // open. The flag turns it away.
  if (!h || !ctx->window || !BusRows_ShowVideo() || (h->flags & 0x8000)) return;
  TrackView_FocusBusRow(ctx, 0, 0);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  wchar_t text[128];
  for (int32_t mode : {kVideoBusMotionBlur, kVideoBusSupersampling}) {
    VideoBusControl_FormatLabelValue(ctx, mode, text, 128);
    // The command is the first id of the range plus the mode. The radio mark below uses the same
    // sum, so the two have to stay in step.
    AppendMenuW(menu, MF_STRING, CMD_TRACK_MULTIPURPOSE_FIRST + static_cast<UINT>(mode), text);
  }
  CheckMenuRadioItem(menu, CMD_TRACK_MULTIPURPOSE_FIRST, CMD_TRACK_MULTIPURPOSE_LAST,
                     CMD_TRACK_MULTIPURPOSE_FIRST + static_cast<UINT>(MultiMode(ctx)), MF_BYCOMMAND);
  // Set before the menu opens and followed by an invalidation, so the selector is drawn sunken
  // while the menu's loop handles the paint.
  h->flags |= 0x8000;
  TrackView_Invalidate(ctx, kBandTrackList);
  POINT at = {h->selectorBox.left + 5, h->selectorBox.bottom + 1};
  ClientToScreen(ctx->window, &at);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  // Cleared before the command runs, so the selector is released whether an item was chosen or the
  // menu was dismissed.
  h->flags &= ~0x8000u;
  TrackView_Invalidate(ctx, kBandTrackList);
  if (chosen) BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], chosen, 0, nullptr);
}

// Returns 1 if the menu couldn't be built and 0 once it has been shown, even when nothing was
// chosen.
int VideoBusHeader_ShowContextMenu(TrackViewContext* ctx, POINT screen) {
  if (!ctx || !ctx->window || !ctx->project) return 1;
  HMENU menu = CreatePopupMenu(), envelopes = CreatePopupMenu(), fades = CreatePopupMenu();
  // The menus aren't attached to each other yet, so after a partial failure each one that exists
  // has to be destroyed by itself.
  if (!menu || !envelopes || !fades) {
    if (menu) DestroyMenu(menu);
    if (envelopes) DestroyMenu(envelopes);
    if (fades) DestroyMenu(fades);
    return 1;
  }
  const EnvelopeList* list = &ctx->project->envelopes;
  struct Item {
    UINT command, text;
    int32_t key;
  } const items[] = {{CMD_INSERT_ENVELOPE_VIDEO_MUTE, IDS_VIDEO_BUS_HEADER_ENV_MUTE, kEnvMute},
                     {CMD_INSERT_ENVELOPE_TRACK_FADE_TO_COLOR, IDS_ENV_FADE, 30},
                     {CMD_INSERT_ENVELOPE_MOTION_BLUR_AMOUNT, IDS_ENV_MOTION_BLUR, 32},
                     {CMD_INSERT_ENVELOPE_VIDEO_SUPERSAMPLING, IDS_ENV_SUPERSAMPLING, 33}};
  for (const Item& item : items) {
    AppendMenuW(envelopes, MF_STRING, item.command, VideoBusHeaderText(item.text));
    CheckMenuItem(envelopes, item.command,
                  MF_BYCOMMAND | (EnvelopeList_Find(const_cast<EnvelopeList*>(list), item.key) ? MF_CHECKED : MF_UNCHECKED));
  }
  AppendMenuW(fades, MF_STRING, CMD_TRACK_FADE_COLOUR_TOP, VideoBusHeaderText(IDS_FADE_TOP_ITEM));
  AppendMenuW(fades, MF_STRING, CMD_TRACK_FADE_COLOUR_BOTTOM, VideoBusHeaderText(IDS_FADE_BOTTOM_ITEM));
  // Appending a submenu hands it to the parent, so the single DestroyMenu below frees all three.
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(envelopes), VideoBusHeaderText(IDS_VIDEO_BUS_HEADER_MENU_ENVELOPES));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(fades), VideoBusHeaderText(IDS_MENU_FADE_COLOURS));
  // Each item with a key in the key maps shows its key's name.
  Menu_AddShortcutTexts(menu, Toolbar_ShortcutKeyLists(), kToolbarShortcutListCount, TRUE);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, screen.x, screen.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  if (!chosen) return 0;
  // A result of 1 passes the command on to the window. It is posted, not sent, so it runs after
  // this function has returned.
  if (BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], chosen, 1, nullptr) == 1)
    PostMessageW(ctx->window, WM_COMMAND, chosen, 0);
  return 0;
}

// Takes a point in screen coordinates, like the context menu above. The commands are left to the
// shared effect chain menu, so nothing goes through BusCommand_Execute here.
void VideoBusHeader_ShowFxChainMenu(TrackViewContext* ctx, POINT screen) {
  if (!ctx || !ctx->window || !ctx->project) return;
  const VideoFxTarget target{kVideoFxOutputChain, ctx->project, Project_GetVideoOutputFXCurrent(ctx->project, 0, 0)};
  // A command that changed the chain redraws the button's look with it.
  if (VideoFxChain_ShowContextMenu(ctx->window, screen, &target) == S_OK) TrackView_Invalidate(ctx, kBandTrackList);
}
