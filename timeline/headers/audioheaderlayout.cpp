#include "timeline/headers/audioheaderlayout.h"

#include <algorithm>
#include <cwchar>

#include "framework/appprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzlang.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/services/controlsurfacefeed.h"
#include "skins/surfacebankcolours.h"
#include "timeline/headers/headerroutines.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackrouting.h"
#include "timeline/headers/trackheader.h"

namespace {

constexpr int kRowGap = 2;
constexpr int kSpacing = 4;
constexpr int kHeightButtonWidth = 16;
constexpr int kHeightButtonHeight = 8;
constexpr int kHeightButtonsWidth = 18;  // the buttons and the gap after them
constexpr int kNumberBoxWidth = 24;
constexpr int kNumberBoxHeight = 16;
constexpr int kDropPart = kDropDownPartWidth;  // the drop-down part of the automation and FX buttons
constexpr int kSliderHeight = 14;
constexpr int kValueChars = 8;           // the widest value text ("-Inf. dB", "100% L")
constexpr int kRightMargin = 3;
constexpr int kMultipurposeRows = 5;     // rows a header needs before the multipurpose slider shows
constexpr int kNameChars = 64;
constexpr int kMeterThickness = 16;      // Mh: a meter in a row
constexpr int kModeTextExtra = 20;       // the automation button's glyph gaps and drop part beside its text
constexpr int kPannerColumnLimit = 75;  // the widest surround panner column
constexpr int kPannerMinimum = 43;      // a smaller column shows the panner as a button
constexpr UINT kIdsNone = 1977;
constexpr UINT kIdsDefaultInput = 17836;

// The row geometry every pass shares.
struct Rows {
  int height;       // H: one row
  int button;       // B: the even button size
  int name;         // the name box's minimum width
  int value;        // V: a value box without label
  int labelled;     // Lw: a value box with its label
  int text;         // T: text height
  int rows;         // n: the rows the header has
  int restRows;     // the rows left for the controls after the meter rows
  int left, right;  // the header's columns
  bool armed;       // armed for recording: the input meter takes a row
  int modeText;     // Mw: the widest automation mode name
  int prePost;      // the wider of "Pre" and "Post"
  int meterLabel;   // Ow: the meters' labels
  bool horizontal;  // output meters in rows rather than a column
  bool panner;      // a surround panner stands in for the pan slider
};

// One row's cursors: the budget W, the left cursor L and the right cursor R.
struct Cursor {
  int width;
  int left;
  int right;
};

bool AudioHeaderLayoutShown(const RECT& r) { return r.left < r.right; }

int CentredTop(const Rows& g, int top, int height) { return top + (g.height - height) / 2; }

Cursor RowCursor(const Rows& g, int less = 0) {
  return Cursor{g.right - g.left - less, g.left, g.right - kRightMargin};
}

// Right-aligned button of width `w` (its gap after it `gap`), when it fits.
bool PlaceRight(Cursor* c, int y, int height, int w, int gap, RECT* out) {
  if (c->width < w) return false;
  *out = RECT{c->right - w, y, c->right, y + height};
  c->width -= w + gap;
  c->right -= w + gap;
  return true;
}

// A slider at the left cursor, two buttons wide; its range follows the control.
bool PlaceSlider(const Rows& g, const QZTRACK* track, Cursor* c, int y, int32_t control, HeaderSlider* slider) {
  if (c->width < 2 * g.button) return false;
  const int t = CentredTop(g, y, kSliderHeight);
  slider->rect = RECT{c->left, t, c->left + 2 * g.button, t + kSliderHeight};
  slider->control = control;
  TrackHeader_SliderRange(control, track, &slider->minimum, &slider->maximum);
  c->width -= 2 * g.button;
  c->left += 2 * g.button;
  return true;
}

// A value box at the left cursor; `labelled` gives it its label too.
void PlaceValueBox(const Rows& g, Cursor* c, int y, bool labelled, RECT* out) {
  const int w = labelled ? g.labelled + 2 * kSpacing : g.value + 2 * kSpacing;
  const int t = CentredTop(g, y, kSliderHeight);
  *out = RECT{c->left, t, c->left + w, t + kSliderHeight};
  c->width -= w;
  c->left += w;
}

void Widen(RECT* r, int by) { r->right += by; }
void Shift(RECT* r, int by) { OffsetRect(r, by, 0); }

// Row 1: height buttons, number box, the right-hand buttons, output and
// input while they fit, arm, the name and (on a one-row header) the volume.
void LayoutFirstRow(const Rows& g, QZTRACK* track, int y, HeaderLayout* out) {
  Cursor c = RowCursor(g);
  if (c.width < g.button) return;
  if (c.width >= g.button + kHeightButtonWidth) {
    out->minimize = RECT{c.left, y + 1, c.left + kHeightButtonWidth, y + 1 + kHeightButtonHeight};
    if (g.rows > 1)
      out->maximize = RECT{c.left, y + 2 + kHeightButtonHeight, c.left + kHeightButtonWidth,
                           y + 2 + 2 * kHeightButtonHeight};
    c.width -= kHeightButtonsWidth;
    c.left += kHeightButtonsWidth;
  }
  out->numberBox = RECT{c.left, y + 1, c.left + kNumberBoxWidth, y + 1 + kNumberBoxHeight};
  c.width -= kNumberBoxWidth + kSpacing;
  c.left += kNumberBoxWidth + kSpacing;
  if (c.width < g.button) return;
  const int b = g.button, h = g.height;
  PlaceRight(&c, y, h, b, kSpacing, &out->solo);
  PlaceRight(&c, y, h, b, kSpacing, &out->mute);
  // The automation button stays compact in the first row of short headers;
  // taller headers give it a row further down.
  if (g.restRows <= 2 && PlaceRight(&c, y, h, b + kDropPart, kSpacing, &out->automation))
    out->automationCompact = TRUE;
  PlaceRight(&c, y, h, b + kDropPart, kSpacing, &out->trackFx);
  PlaceRight(&c, y, h, b, kSpacing, &out->phase);
  const bool volumeHere = g.restRows == 1;
  const int reserve = std::max(g.name, b) + (volumeHere ? 2 * b : 0);
  // Output and input take the first row while the second does not hold them.
  if (g.restRows <= 3) {
    if (c.width >= reserve + 3 * (b + kSpacing)) PlaceRight(&c, y, h, b, kSpacing, &out->output);
    if (c.width >= reserve + 2 * (b + kSpacing)) PlaceRight(&c, y, h, b, kSpacing, &out->input);
  }
  PlaceRight(&c, y, h, b, kSpacing, &out->arm);
  const int nameWidth = std::max(g.name, b);
  const bool nameFits = (c.width < 2 * b && c.width >= nameWidth) || c.width >= nameWidth + (volumeHere ? 2 * b : 0);
  if (nameFits) {
    const int t = CentredTop(g, y, g.text);
    out->nameBox = RECT{c.left, t, c.left + nameWidth, t + g.text};
    c.width -= nameWidth;
    c.left += nameWidth;
  }
  // A one-row header's horizontal output meter sits between the name and the volume.
  if (g.horizontal && g.rows == 1 && c.width > 4 * b) {
    const int t = CentredTop(g, y, kMeterThickness);
    out->outputMeter = RECT{c.left, t, c.left + 2 * b, t + kMeterThickness};
    c.width -= 2 * b;
    c.left += 2 * b;
  }
  if (volumeHere && !PlaceSlider(g, track, &c, y, kControlVolume, &out->slider1) && c.width >= b) {
    // Too narrow for the slider: a button opens the pop-up fader instead.
    out->popupVolume = RECT{c.left, y, c.left + b, y + h};
    c.width -= b;
    c.left += b;
  }
  // The width left goes in equal shares to the name, the meter and the slider.
  RECT* stretch[3];
  int n = 0;
  if (AudioHeaderLayoutShown(out->nameBox)) stretch[n++] = &out->nameBox;
  if (g.horizontal && AudioHeaderLayoutShown(out->outputMeter)) stretch[n++] = &out->outputMeter;
  if (AudioHeaderLayoutShown(out->slider1.rect)) stretch[n++] = &out->slider1.rect;
  int gained = 0;
  for (int i = 0; i < n && c.width > 0; ++i) {
    const int d = c.width / (n - i);
    Shift(stretch[i], gained);
    Widen(stretch[i], d);
    gained += d;
    c.width -= d;
  }
}

// The automation button in a row of its own: with its mode text where the
// row has room for it, else as the glyph and the drop part.
void PlaceAutomationWide(const Rows& g, Cursor* c, int y, HeaderLayout* out) {
  const int b = g.button;
  if (c->width < 3 * b + kDropPart) return;
  int width = b + kDropPart;
  out->automationCompact = TRUE;
  if (c->width >= 3 * kSpacing + g.value + 3 * b + kModeTextExtra + g.modeText) {
    out->automationCompact = FALSE;
    width = g.modeText + b + kSpacing + kModeTextExtra;
  }
  PlaceRight(c, y, g.height, width, kSpacing, &out->automation);
}

// The volume with its value box in rows 2 and 3 (row 2 of a two-row header
// also holds the pan slider, for which room is kept).
void PlaceVolumeRow(const Rows& g, QZTRACK* track, Cursor* c, int y, bool withPan, HeaderLayout* out) {
  withPan = withPan && !g.panner;
  const int panRoom = withPan ? g.value + 2 * kSpacing + 2 * g.button : 0;
  if (c->width >= g.value + 2 * (g.button + kSpacing) + panRoom) {
    const int labelRoom = withPan ? g.labelled + 2 * kSpacing + 2 * g.button : 0;
    const bool labelled = c->width >= g.labelled + 2 * kSpacing + 2 * g.button + labelRoom;
    PlaceValueBox(g, c, y, labelled, &out->label1);
  }
  PlaceSlider(g, track, c, y, kControlVolume, &out->slider1);
}

void PlacePanRow(const Rows& g, QZTRACK* track, Cursor* c, int y, bool volumeRow, HeaderLayout* out) {
  if (g.panner) return;
  // In a row of its own the pan slider ends where the volume slider ends.
  if (!volumeRow && AudioHeaderLayoutShown(out->slider1.rect) && out->slider1.rect.right < c->right) {
    c->width -= c->right - out->slider1.rect.right;
    c->right = out->slider1.rect.right;
  }
  if (c->width >= g.value + 2 * kSpacing + 2 * g.button && (!volumeRow || AudioHeaderLayoutShown(out->label1))) {
    const bool labelled = !AudioHeaderLayoutShown(out->label1) || out->label1.right - out->label1.left > g.value + 2 * kSpacing;
    PlaceValueBox(g, c, y, labelled, &out->panLabel);
  }
  PlaceSlider(g, track, c, y, kControlPan, &out->pan);
}

// Row 2: volume (two or three rows), pan (two rows), the labelled routing
// buttons (four rows and more).
void LayoutSecondRow(const Rows& g, QZTRACK* track, int y, HeaderLayout* out) {
  if (g.rows < 2) return;
  Cursor c = RowCursor(g);
  if (c.width < g.button) return;
  const int b = g.button, h = g.height;
  if (g.rows == 3) PlaceAutomationWide(g, &c, y, out);
  if (g.rows == 2 || g.rows == 3) PlaceVolumeRow(g, track, &c, y, g.rows == 2, out);
  if (g.rows == 2) PlacePanRow(g, track, &c, y, true, out);
  if (g.rows > 3 && c.width >= b) {
    const int wide = 4 * b + 2 * kSpacing;
    if (c.width >= 2 * wide) {
      out->input = RECT{c.left, y, c.left + wide, y + h};
      out->inputWide = TRUE;
      c.width -= wide, c.left += wide;
    } else {
      out->input = RECT{c.left, y, c.left + b, y + h};
      c.width -= b + kSpacing, c.left += b + kSpacing;
    }
    if (c.width >= wide) {
      out->output = RECT{c.left, y, c.left + wide, y + h};
      out->outputWide = TRUE;
      c.width -= wide, c.left += wide;
    } else if (c.width >= b) {
      out->output = RECT{c.left, y, c.left + b, y + h};
      c.width -= b + kSpacing, c.left += b + kSpacing;
    }
  }
  if (c.width <= 0) return;
  if (g.rows < 4) {
    if (g.rows == 2 && AudioHeaderLayoutShown(out->pan.rect)) {
      const int half = AudioHeaderLayoutShown(out->slider1.rect) ? c.width / 2 : 0;
      if (AudioHeaderLayoutShown(out->slider1.rect)) Widen(&out->slider1.rect, half);
      if (AudioHeaderLayoutShown(out->panLabel)) Shift(&out->panLabel, half);
      Shift(&out->pan.rect, half);
      Widen(&out->pan.rect, c.width - half);
    } else if (AudioHeaderLayoutShown(out->slider1.rect)) {
      Widen(&out->slider1.rect, c.width);
    }
    return;
  }
  const int half = out->inputWide ? c.width / 2 : 0;
  if (out->inputWide) Widen(&out->input, half);
  if (out->outputWide) {
    Shift(&out->output, half);
    Widen(&out->output, c.width - half);
  } else if (AudioHeaderLayoutShown(out->output)) {
    Shift(&out->output, half);
  }
}

// Row 3: automation and volume (four rows and more), pan (three rows).
void LayoutThirdRow(const Rows& g, QZTRACK* track, int y, HeaderLayout* out) {
  if (g.rows < 3) return;
  Cursor c = RowCursor(g, kRightMargin);
  if (c.width < g.button) return;
  if (g.rows >= 4) {
    PlaceAutomationWide(g, &c, y, out);
    PlaceVolumeRow(g, track, &c, y, false, out);
    if (c.width > 0 && AudioHeaderLayoutShown(out->slider1.rect)) Widen(&out->slider1.rect, c.width);
    return;
  }
  PlacePanRow(g, track, &c, y, false, out);
  if (c.width > 0 && AudioHeaderLayoutShown(out->pan.rect)) {
    Widen(&out->pan.rect, c.width);
    if (AudioHeaderLayoutShown(out->slider1.rect)) out->pan.rect.right = out->slider1.rect.right;
  }
}

// Row 4: pan.
void LayoutFourthRow(const Rows& g, QZTRACK* track, int y, HeaderLayout* out) {
  if (g.rows < 4) return;
  Cursor c = RowCursor(g, kRightMargin);
  if (c.width < g.button) return;
  PlacePanRow(g, track, &c, y, false, out);
  if (c.width > 0 && AudioHeaderLayoutShown(out->pan.rect)) Widen(&out->pan.rect, c.width);
}

// Row 5: the multipurpose slider: its mode button with the mode's label, its
// value box, the slider and the pre/post volume button of the send it shows.
void LayoutSliderRow(const TrackListState* state, const Rows& g, QZTRACK* track, int y, HeaderLayout* out) {
  Cursor c = RowCursor(g, kRightMargin);
  const int b = g.button;
  if (c.width >= 3 * b) {
    const bool withText = c.width >= g.value + 4 * kSpacing + 3 * b + g.prePost;
    out->sendPlacementNoLabel = !withText;
    PlaceRight(&c, y, g.height, withText ? b + 2 * kSpacing + g.prePost : b, kSpacing, &out->sendPlacement);
  }
  const int value = g.value + 2 * kSpacing;
  const int mode = std::max(g.labelled - g.value, b);
  const int t = CentredTop(g, y, kSliderHeight);
  if (c.width >= mode + value + 2 * (kSpacing + b)) {
    out->sliderMode = RECT{c.left, t, c.left + mode, t + kSliderHeight};
    c.width -= mode, c.left += mode;
  }
  if (c.width >= value + 2 * (kSpacing + b)) {
    out->label2 = RECT{c.left, t, c.left + value, t + kSliderHeight};
    c.width -= value, c.left += value;
  }
  if (PlaceSlider(g, track, &c, y, state->audioParameter, &out->slider2) && c.width > 0)
    Widen(&out->slider2.rect, c.width);
}

// The surround panner column at the header's right: the pan control of an
// audio track routed to the master of a 5.1 project, a plain button when the
// column or the header is too small for it. A track routed to a bus keeps the
// column empty, so that its controls line up with those of its neighbours.
// (A header too narrow for the column and its first row keeps neither.)
void PlacePannerColumn(QZTRACK* track, int top, int height, Rows* g, HeaderLayout* out) {
  if (Project_GetMasterBusMode(track->project) != kMasterModeSurround) return;
  const int available = g->right - g->left - 2 * kSpacing;
  const int column = std::min(kPannerColumnLimit, available) - 2;
  int size = 0;
  if (AudioHeader_HasPanControl(track)) {
    if (g->rows > 1 && column >= kPannerMinimum) size = std::min(height - 2, column) | 1;
    else size = available > g->button ? g->button : 0;
  }
  // The column leaves the first row its height buttons, number box and one
  // button: a header too narrow for both shows no panner.
  const int firstRow = kHeightButtonsWidth + kNumberBoxWidth + kSpacing + g->button;
  if (column > 0 && available - column - 2 * kSpacing < firstRow) return;
  const int oldRight = g->right;
  int cut = 0;
  if (column > 0 && available >= column) {
    cut = column + 2 * kSpacing;
    g->right -= cut;
  }
  if (size <= 0) return;
  out->panControlButton = size <= g->button;
  const int t = top + (out->panControlButton ? 0 : 1);
  const int left = oldRight - cut / 2 - (size + 1) / 2 - kSpacing;
  out->panControl = RECT{left, t, left + size, t + size};
}

// A meter row: the record input meter of an armed track under the first
// row, or a horizontal output meter; with its label while there is room.
void LayoutMeterRow(const Rows& g, int y, RECT* label, RECT* meter) {
  Cursor c = RowCursor(g);
  const int t = CentredTop(g, y, kMeterThickness);
  const int labelWidth = g.meterLabel + 2 * kSpacing;
  if (c.width >= labelWidth + 3 * g.button) {
    *label = RECT{c.left, t, c.left + labelWidth, t + kMeterThickness};
    c.width -= labelWidth, c.left += labelWidth;
  }
  if (c.width > kSpacing) *meter = RECT{c.left + kSpacing, t, c.left + c.width - kRightMargin, t + kMeterThickness};
}

const wchar_t* ChannelName(const MixerChannel* channel) {
  const wchar_t* name = channel ? channel->GetName() : nullptr;
  return name && name[0] ? name : nullptr;
}

void CopyOrNone(const wchar_t* name, wchar_t* text, int capacity) {
  lstrcpynW(text, name ? name : QzGetString(nullptr, kIdsNone), capacity);
}

}  // namespace

bool AudioHeader_HasPanControl(const QZTRACK* track) {
  return track && track->type == QZTRACK_AUDIO && track->audio.outputSelection == 0 && !Track_IsSurroundPanned(track) &&
         Project_GetMasterBusMode(track->project) == kMasterModeSurround;
}

void TrackHeader_PaintSurfaceStrip(HDC dc, const HeaderLayout* h) {
  if (!h->track || h->surfaceStrip.right <= h->surfaceStrip.left || h->surfaceStrip.bottom <= h->surfaceStrip.top) return;
  uint32_t shown = ControlSurface_GetTrackChannelGroup(h->track);
  const COLORREF background = GetBkColor(dc);
  for (int i = 0; shown; ++i, shown >>= 1) {
    if (!(shown & 1)) continue;
    const RECT column{h->surfaceStrip.left + i * kSurfaceStripCell, h->surfaceStrip.top,
                      h->surfaceStrip.left + (i + 1) * kSurfaceStripCell, h->surfaceStrip.bottom};
    SetBkColor(dc, ControlSurface_GetBankColor(i));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &column, nullptr, 0, nullptr);
  }
  SetBkColor(dc, background);
}

int AudioHeader_RowCount(const HeaderMetrics& m, int height) {
  return std::max(1, (height + kRowGap) / (m.lineHeight + kRowGap));
}

void AudioHeader_LayoutRows(const TrackListState* state, QZTRACK* track, int left, int top, int right, int bottom,
                            HeaderLayout* out) {
  const HeaderMetrics& m = state->metrics;
  if (right <= left || bottom <= top) return;
  Rows g{};
  g.height = m.lineHeight;
  g.button = m.buttonSize + (m.buttonSize & 1);
  g.name = m.fourChars;
  g.value = kValueChars * m.charWidth;
  g.labelled = m.labelColumn;
  g.text = m.charHeight + 2;
  g.rows = AudioHeader_RowCount(m, bottom - top);
  // The surface strip: a column per control-surface device at the left, when they all fit.
  const int devices = ControlSurface_GetDeviceCount();
  if (devices > 0 && right - left >= devices * kSurfaceStripCell) {
    out->surfaceStrip = RECT{left, top, left + devices * kSurfaceStripCell, bottom};
    left += devices * kSurfaceStripCell;
  }
  g.left = left;
  g.right = right;
  g.armed = (track->flags & QZTRACK_F_ARMED) != 0;
  g.modeText = m.automationModeWidth;
  g.prePost = m.prePostWidth;
  g.meterLabel = m.outputWidth;
  // The output meter: a column at the right over the header's whole height,
  // or a row of its own under the first.
  const bool horizontal = g_appPrefs.trackMeters.outputShown && g_appPrefs.trackMeters.outputHorizontal;
  g.horizontal = horizontal;
  const int meterWidth = 4 * m.charWidth - 1;
  if (g_appPrefs.trackMeters.outputShown && !horizontal && right - left >= meterWidth + 2 * g.button + 2 * kSpacing) {
    out->outputMeter = RECT{right - kSpacing - meterWidth, top, right - kSpacing, bottom};
    g.right = right - meterWidth - kSpacing;
  }
  g.panner = AudioHeader_HasPanControl(track);
  PlacePannerColumn(track, top, bottom - top, &g, out);
  // An armed track's input meter takes the second row, a horizontal output
  // meter the next while two rows are left; the rows after them move down.
  const bool inputRow = g.armed && g.rows >= 2;
  const bool outputRow = horizontal && g.rows - (inputRow ? 1 : 0) >= 2;
  g.restRows = g.rows - (inputRow ? 1 : 0) - (outputRow ? 1 : 0);
  const int step = g.height + kRowGap;
  LayoutFirstRow(g, track, top, out);
  Rows rest = g;
  rest.rows = g.restRows;
  int y = top + step;
  if (inputRow) {
    LayoutMeterRow(g, y, &out->inputMeterLabel, &out->inputMeter);
    y += step;
  }
  if (outputRow) {
    LayoutMeterRow(g, y, &out->outputMeterLabel, &out->outputMeter);
    y += step;
  }
  LayoutSecondRow(rest, track, y, out);
  LayoutThirdRow(rest, track, y + step, out);
  LayoutFourthRow(rest, track, y + 2 * step, out);
  // The multipurpose slider takes the fifth row, or with a surround panner
  // (no pan slider row) the third of three rows or else the fourth.
  if (!rest.panner && rest.rows >= kMultipurposeRows) LayoutSliderRow(state, rest, track, y + 3 * step, out);
  else if (rest.panner && rest.rows >= 3) LayoutSliderRow(state, rest, track, y + (rest.rows == 3 ? 1 : 2) * step, out);
  // The name needs room for three characters.
  if (out->nameBox.right - out->nameBox.left < 3 * m.charWidth) out->nameBox = RECT{};
}

void AudioHeader_OutputText(const QZTRACK* track, wchar_t* text, int capacity) {
  const QZPROJECT* project = track ? track->project : nullptr;
  const int32_t output = track ? track->audio.outputSelection : 0;
  const MixerChannel* bus = output <= 0 ? Project_GetMasterBus(project) : Project_GetBus(project, output - 1);
  CopyOrNone(ChannelName(bus), text, capacity);
}

void AudioHeader_InputText(const QZTRACK* track, wchar_t* text, int capacity) {
  const QZPROJECT* project = track ? track->project : nullptr;
  const int32_t input = track ? track->audio.recordInput : -2;
  const wchar_t* name = nullptr;
  wchar_t buffer[kNameChars];
  const int32_t kind = track ? track->audio.recordInputKind : kRecordInputDevice;
  if (input >= 0 && kind == kRecordInputBus) {
    name = ChannelName(Project_GetBus(project, input - 1));
  } else if (input >= 0 && kind == kRecordInputBusInput) {
    name = ChannelName(Project_GetInputBus(project, input));
  } else if (input >= 0 && kind == kRecordInputSoftSynth) {
    name = ChannelName(Project_GetSoftSynthBus(project, input));
  } else if (input >= 0) {
    name = ChannelName(Project_GetInputPort(project, input));
  } else if (input == -1) {
    // The default input, named by the first port.
    const wchar_t* first = ChannelName(Project_GetInputPort(project, 0));
    wsprintfW(buffer, QzGetString(nullptr, kIdsDefaultInput), first ? first : L"");
    // The menu text carries an accelerator mark; the button shows the plain
    // text, without the empty brackets of an unnamed port.
    int w = 0;
    for (int r = 0; buffer[r]; ++r)
      if (buffer[r] != L'&') buffer[w++] = buffer[r];
    buffer[w] = 0;
    if (!first)
      if (wchar_t* brackets = wcsstr(buffer, L" (")) *brackets = 0;
    name = buffer;
  }
  CopyOrNone(name, text, capacity);
}
