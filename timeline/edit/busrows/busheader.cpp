/*
 * Lays out the header of a bus row, hit-tests it, and formats, reads and writes its slider values.
 * BusHeader_Attach settles which send the multipurpose slider drives and whether there is a pan
 * row. BusHeader_Layout keeps those choices, clears the rest and places the parts while room
 * lasts, and BusHeader_PartAt later tests a point against the rectangles it left. Values pass
 * through the context's automation interface, and showAutomationControls picks between the static
 * and the envelope variant of a parameter. The row's record holds the header state these steps
 * share, so a changed send list needs an attach before the next layout.
 */
#include "timeline/edit/busrows/busheader.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/ui/qzpan.h"
#include "framework/appprefs.h"
#include "model/automation/pan.h"
#include "model/mixer/speakermask.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channeledits.h"
#include "model/mixer/fxenvelopes.h"
#include "model/edit/buses.h"
#include "timeline/edit/busrows/busmenuservice.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/paint/gainlevels.h"

namespace {

constexpr int32_t kFilmPanType = 5;
constexpr uint32_t kFiveOneChannels = 0x3F;  // the channel bits of a 5.1 bus's pan mode


// Strings.
constexpr UINT IDS_VOLUME_LABEL = 16157;
constexpr UINT IDS_PAN_LABEL = 16158;
constexpr UINT IDS_FX_SEND_LABEL = 16159;   // "FX $d:"
constexpr UINT IDS_BUS_SEND_LABEL = 17647;  // "Bus %c:"
constexpr UINT IDS_PAN_CENTRE = 16037;
constexpr UINT IDS_PAN_LEFT = 16036;
constexpr UINT IDS_PAN_RIGHT = 16038;
// The widest values the volume and pan texts take, for measuring their column.
constexpr int32_t kSampleTenthsDb = -599;
constexpr int kSamplePanPercent = 100;
constexpr UINT IDS_TIP_BUS_NAME = 16553;
constexpr UINT IDS_TIP_MUTE = 16732;
constexpr UINT IDS_TIP_SOLO = 16733;
constexpr UINT IDS_TIP_RESTORE = 16735;
constexpr UINT IDS_TIP_MINIMIZE = 16736;
constexpr UINT IDS_TIP_MAXIMIZE = 16738;
constexpr UINT IDS_TIP_BUS_FX = 16741;
constexpr UINT IDS_TIP_COLLAPSE_LANES = 16744;
constexpr UINT IDS_TIP_EXPAND_LANES = 16745;
constexpr UINT IDS_TIP_KEYFRAMES = 17831;
constexpr UINT IDS_TIP_AUTOMATION = 16482;
constexpr UINT IDS_TIP_SURROUND_PANNER = 18077;
constexpr UINT IDS_TIP_OUTPUT_METER = 153;
constexpr UINT IDS_TIP_MODE = 146;
constexpr UINT IDS_TIP_SLIDER = 147;
constexpr UINT IDS_TIP_POST_FX = 155;
constexpr UINT IDS_TIP_PRE_FX = 156;
constexpr UINT IDS_TIP_PRE_SEND = 148;   // "Pre volume send"
constexpr UINT IDS_TIP_POST_SEND = 149;  // "Post volume send"
constexpr UINT IDS_OFF = 82;
// Indexed directly by the automation mode in BusHeader_PartAt, so the order has to follow the mode
// values.
constexpr UINT IDS_AUTOMATION_MODES[] = {137, 138, 139};  // off, read, write
constexpr UINT IDS_LATCH = 140, IDS_TOUCH = 141;

// Geometry.
constexpr int kSpacing = 4;
constexpr int kRowGap = 2;
// The 18 is the 16 pixel button plus a 2 pixel gap, narrower than the kSpacing used between other
// parts.
constexpr int kHeightButtonWidth = 16, kHeightButtonHeight = 8, kHeightButtonsWidth = 18;
constexpr int kNumberBoxWidth = 24, kNumberBoxHeight = 16;
constexpr int kSliderHeight = 14;
constexpr int kMinSliderWidth = 30;
constexpr int kAutomationArrow = 10;
constexpr int kMeterWidth = 9;
constexpr int kPannerColumnLimit = 75;
// A panner column narrower than this gets the small button in place of the square control.
constexpr int kPannerMinimum = 43;
constexpr int kKeyframeToggleLeft = 18;
constexpr int kOutputNameRoom = 60;  // a wider output button shows the target's name

// An empty rectangle is the mark of a part that was not placed. Layout starts with them all empty,
// so a part that found no room is neither shown nor hit.
bool BusHeaderShown(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
// The right and bottom edges are outside, so two parts that share an edge cannot both claim a
// point on it.
bool Inside(const RECT& r, int x, int y) { return BusHeaderShown(r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

const wchar_t* Text(UINT id) { return QzGetString(nullptr, id); }

QZPROJECT* ProjectOf(const STrackViewBusContext* context) { return context ? context->project : nullptr; }
MixerChannel* BusOf(const STrackViewBusContext* context) { return context ? context->channel : nullptr; }
BOOL ShowsAutomation(const STrackViewBusContext* context) {
  return context && context->showAutomationControls ? TRUE : FALSE;
}

// The buses and FX sends of the project the bus may send to, in list order.
int SendTargets(const QZPROJECT* project, const MixerChannel* bus, int32_t kind, MixerChannel** out, int capacity) {
  // The result counts every match, even past `capacity` or with a null `out`. Callers use that to
  // count without a buffer, and have to limit the result themselves before they index their array.
  const tQZLIST* list = project ? Project_GetBusList(project) : nullptr;
  int n = 0;
  for (int32_t i = 0; list && i < list->count; ++i) {
    MixerChannel* target = *QzList_Item<MixerChannel*>(list, i);
    // `bus` is used without a null test, so callers check it first.
    if (!target || target->GetKind() != kind || !bus->CanSendTo(target)) continue;
    if (out && n < capacity) out[n] = target;
    ++n;
  }
  return n;
}

// Bus indices start at 1 here and FX send indices at 0, hence the -1 for buses alone: bus 3
// becomes kBusSliderBusSend + 2, FX send 2 becomes kBusSliderFxSend + 2. BusHeader_SendOfMode is
// the inverse and has to change with it.
int32_t ModeOfTarget(const MixerChannel* target) {
  if (!target) return kBusSliderNone;
  return target->GetKind() == kMixerBus ? kBusSliderBusSend + target->GetIndex() - 1
                                        : kBusSliderFxSend + target->GetIndex();
}

// The two send ranges lie end to end: the first FX send mode closes the bus range.
bool ModeIsBusSend(int32_t mode) { return mode >= kBusSliderBusSend && mode < kBusSliderFxSend; }
bool ModeIsFxSend(int32_t mode) { return mode >= kBusSliderFxSend && mode < kBusSliderLast; }

// The target of a send mode when the bus may still send to it.
MixerChannel* TargetOfMode(const QZPROJECT* project, const MixerChannel* bus, int32_t mode) {
  if (!ModeIsBusSend(mode) && !ModeIsFxSend(mode)) return nullptr;
  MixerChannel* targets[64];
  const int32_t kind = ModeIsBusSend(mode) ? kMixerBus : kMixerFxSend;
  // SendTargets may report more matches than the array holds, so the count is cut to the 64
  // entries that were really stored.
  const int n = std::min(SendTargets(project, bus, kind, targets, 64), 64);
  for (int i = 0; i < n; ++i)
    if (ModeOfTarget(targets[i]) == mode) return targets[i];
  return nullptr;
}

// The span of a row that is still free. Parts placed from the left raise `left`, parts from the
// right lower `right`. The span may turn negative after a tight fit, which later width tests read
// as no room.
struct Cursor {
  int left, right;
};

// Places a square button of width `w` at the cursor's right.
bool PlaceRight(Cursor* c, int y, int h, int w, RECT* out) {
  // On failure neither the cursor nor `out` changes, so a narrower part tried next can still get
  // the space.
  if (c->right - c->left < w) return false;
  *out = RECT{c->right - w, y, c->right, y + h};
  // The gap is taken even when the part just fits: with 10 to 30 free and a width of 20, `right`
  // ends at 6 and the room left is -4.
  c->right -= w + kSpacing;
  return true;
}

// A slider row: its value box of the label column's width (when there is room
// for both) and the slider filling the rest.
void PlaceSliderRow(const HeaderMetrics& m, int left, int right, int y, RECT* label, BusHeaderSlider* slider) {
  *label = RECT{};
  // Both rectangles are emptied before any return, so a row that is too narrow leaves no stale
  // slider or value box.
  slider->rect = RECT{};
  const int top = y + (m.lineHeight - kSliderHeight) / 2;
  if (right - left < kMinSliderWidth) return;
  // With a label column of 50 the box needs 84 pixels: 50 for itself, 4 of spacing and the
  // slider's minimum of 30. At 83 the box is dropped and the slider takes the full width.
  if (right - left >= m.labelColumn + kMinSliderWidth + kSpacing) {
    *label = RECT{left, top, left + m.labelColumn, top + kSliderHeight};
    left += m.labelColumn + kSpacing;
  }
  slider->rect = RECT{left, top, right, top + kSliderHeight};
}

// What placing a bus header's parts works from: the header, the metrics,
// the bus and its project, the header's rectangle, the line height and the
// button size.
struct HeaderPlacement {
  // A reference into the row's record: the placing functions write their results straight into the
  // stored header. The structure is only good during one layout call.
  BusHeader& h;
  const HeaderMetrics& m;
  const QZPROJECT* project;
  MixerChannel* bus;
  RECT rect;
  int H, b;
};

// The level meter's column at the right, over the header's rows.
void PlaceOutputMeter(const HeaderPlacement& p, bool metersShown, Cursor* c) {
  // The meter gives way first: it wants two rows, and room for four buttons beside it. Taking it
  // off the shared cursor narrows all the rows below as well.
  if (!metersShown || p.h.rows < 2 || c->right - c->left < kMeterWidth + 4 * p.b) return;
  p.h.outputMeter = RECT{c->right - kMeterWidth, p.rect.top, c->right, p.rect.bottom};
  c->right -= kMeterWidth + kSpacing;
}

// The surround panner's column, for a bus feeding the 5.1 master: a square
// as high as the header allows, or a button in a header of one row.
void PlaceSurroundPanner(const HeaderPlacement& p, Cursor* c) {
  if (Project_GetMasterBusMode(p.project) != kMasterModeSurround || !Project_BusFeedsSurroundMaster(p.project, p.bus))
    return;
  const RECT& rect = p.rect;
  const int available = c->right - c->left - 2 * kSpacing;
  const int column = std::min(kPannerColumnLimit, available) - 2;
  // What the first row needs as a minimum: the height buttons, the number box and one button. If
  // the panner would leave less, it is not placed at all.
  const int firstRow = kHeightButtonsWidth + kNumberBoxWidth + kSpacing + p.b;
  if (column <= 0 || available - column - 2 * kSpacing < firstRow) return;
  // The size is forced odd so that the control has a middle pixel. In a header 60 high with a
  // column of 73, min(58, 73) | 1 gives 59. With one row or a column under 43 the button size is
  // used instead.
  int size = p.h.rows > 1 && column >= kPannerMinimum ? (std::min<int>(rect.bottom - rect.top - 2, column) | 1) : p.b;
  // The odd size above is at most one less than the height, so this catches the button size in a
  // header lower than a button.
  if (size > rect.bottom - rect.top) size = 0;
  const int cut = column + 2 * kSpacing;
  const int right = c->right;
  // The column is cut off before the size is tested, so the width is given up even when no control
  // is placed.
  c->right -= cut;
  if (size <= 0) return;
  p.h.panControlButton = size <= p.b;
  const int top = rect.top + (p.h.panControlButton ? 0 : 1);
  // Centres the control in the column that was cut off. For a column of 73 the cut is 81, and a
  // size of 59 starts 40 + 30 = 70 pixels left of the old right edge, which leaves 11 on either
  // side.
  const int left = right - cut / 2 - (size + 1) / 2;
  p.h.panControl = RECT{left, top, left + size, top + size};
}

// Row 1: the height buttons and number box (taken from the cursor's left),
// the buttons from the right, the name between.
void PlaceFirstRow(const HeaderPlacement& p, int y, Cursor* c) {
  BusHeader& h = p.h;
  const int H = p.H, b = p.b;
  // These steps move the caller's cursor, so the slider rows below also start to the right of the
  // height buttons and the number box.
  if (c->right - c->left >= b + kHeightButtonWidth) {
    h.minimize = RECT{c->left, y + 1, c->left + kHeightButtonWidth, y + 1 + kHeightButtonHeight};
    // The two height buttons stacked reach 18 pixels below the row's top, so the second is placed
    // only in a header of more than one row.
    if (h.rows > 1)
      h.maximize =
          RECT{c->left, y + 2 + kHeightButtonHeight, c->left + kHeightButtonWidth, y + 2 + 2 * kHeightButtonHeight};
    c->left += kHeightButtonsWidth;
  }
  if (c->right - c->left >= kNumberBoxWidth) {
    h.numberBox = RECT{c->left, y + 1, c->left + kNumberBoxWidth, y + 1 + kNumberBoxHeight};
    c->left += kNumberBoxWidth + kSpacing;
  }
  // The buttons work on a copy. Taking them from the shared cursor would shorten the sliders of
  // the rows below by the width of the buttons.
  Cursor row = *c;
  // The order is both the position from the right and the priority when room is short. A button
  // that fails does not stop the next: with b = 20 and 25 pixels left the automation button (30)
  // is skipped, but an FX button without a drop part still fits.
  PlaceRight(&row, y, H, b, &h.solo);
  PlaceRight(&row, y, H, b, &h.mute);
  PlaceRight(&row, y, H, b + kAutomationArrow, &h.automation);
  // Effects whose parameters can be automated give the FX button a drop part.
  h.fxSplit = Bus_FxSupportsAutomation(p.bus);
  PlaceRight(&row, y, H, b + (h.fxSplit ? kAutomationArrow : 0), &h.fx);
  if (BusHeader_HasFxPlacement(p.bus)) PlaceRight(&row, y, H, b, &h.fxPlacement);
  // A 5.1 master routes its channel pairs through the mixer's per-pair menu.
  if (p.bus->GetKind() != kMixerMaster || Project_GetMasterBusMode(p.project) != kMasterModeSurround ||
      TimelineBusMenus_Installed()) {
    // With b = 20 the name form needs 120 pixels. It takes 64 with its gap and leaves 56, enough
    // for the name box's minimum of 40 when there is no input button.
    const bool wide = row.right - row.left >= kOutputNameRoom + 3 * b;
    if (PlaceRight(&row, y, H, wide ? kOutputNameRoom : b, &h.output)) h.outputWide = wide ? TRUE : FALSE;
  }
  if (p.bus->GetKind() == kMixerInputBus) PlaceRight(&row, y, H, b, &h.input);
  // The name gets what remains, and is left out below two button widths.
  if (row.right - row.left >= 2 * b) h.nameBox = RECT{row.left, y + 1, row.right, y + H - 1};
}

// The multipurpose slider's row: the pre/post-volume toggle of the send at
// the right (with its text where there is room for it, else the button
// alone), the mode button with more than one target, the label, the slider.
void PlaceSendRow(const HeaderPlacement& p, int y, Cursor c) {
  BusHeader& h = p.h;
  const HeaderMetrics& m = p.m;
  const int H = p.H, b = p.b;
  int left = c.left, right = c.right;
  const int top = y + (H - kSliderHeight) / 2;
  const int room = right - left;
  // Room for the label, the toggle and the mode button, each with its gap. With a label column of
  // 50 and b = 20 that is 118 pixels; below it the toggle is dropped and the slider gets the
  // width.
  if (room >= m.labelColumn + 2 * (kSpacing + b) + b) {
    // With a label column of 50, b = 20 and a text 60 wide, the text needs a row of 186. In a row
    // of 200 the toggle takes 88 and a gap of 4, leaving 108; the mode button takes 24, the label
    // 54, and the slider gets its minimum of 30.
    const bool withText = room >= m.labelColumn + 2 * (b + 2 * kSpacing) + b + m.prePostWidth;
    const int width = withText ? b + 2 * kSpacing + m.prePostWidth : b;
    h.sendPlacementNoLabel = withText ? FALSE : TRUE;
    h.sendPlacement = RECT{right - width, y, right, y + H};
    right -= width + kSpacing;
  }
  // One target leaves nothing to choose, so the label and slider start at the row's left.
  // BusHeader_PartAt also looks at whether this button is shown to pick the slider's tip.
  if (h.sendTargetCount > 1 && right - left >= b + m.labelColumn + kMinSliderWidth) {
    h.modeButton = RECT{left, top, left + b, top + kSliderHeight};
    left += b + kSpacing;
  }
  if (right - left >= m.labelColumn + kMinSliderWidth + kSpacing) {
    h.sliderLabel = RECT{left, top, left + m.labelColumn, top + kSliderHeight};
    left += m.labelColumn + kSpacing;
  }
  if (right - left >= kMinSliderWidth) h.slider.rect = RECT{left, top, right, top + kSliderHeight};
}

// Rows 2 on: the volume, the pan (a bus with a pan row), then the
// multipurpose slider, each while a row is left and fits; the rows left
// returned, `*y` past the last placed.
int PlaceSliderRows(const HeaderPlacement& p, const Cursor& c, int* y) {
  BusHeader& h = p.h;
  const int H = p.H, bottom = p.rect.bottom;
  // Only the row itself has to fit; the gap after it may run past the bottom.
  auto rowFits = [&](int top) { return top + H <= bottom; };
  // The first row holds the buttons, so one row is already spent.
  int rowsLeft = h.rows - 1;
  if (rowsLeft > 0 && rowFits(*y)) {
    PlaceSliderRow(p.m, c.left, c.right, *y, &h.volumeText, &h.fader);
    *y += H + kRowGap;
    --rowsLeft;
  }
  // A bus with an output assignment gets no pan row even when BusHeader_Attach set the flag, as it
  // may in surround mode. The next control then moves up, since `*y` advances only for rows really
  // placed.
  if (h.panRow && !Project_BusHasOutputAssignment(p.project, p.bus) && rowsLeft > 0 && rowFits(*y)) {
    PlaceSliderRow(p.m, c.left, c.right, *y, &h.panText, &h.pan);
    *y += H + kRowGap;
    --rowsLeft;
  }
  if (h.sendTargetCount > 0 && h.sliderMode != kBusSliderNone && rowsLeft > 0 && rowFits(*y)) {
    PlaceSendRow(p, *y, c);
    *y += H + kRowGap;
    --rowsLeft;
  }
  // More than zero tells BusHeader_Layout that a row is still free for the keyframe toggle.
  return rowsLeft;
}

// The keyframe lanes' toggle at the row's foot (at the lanes' top while they show).
void PlaceKeyframeToggle(const HeaderPlacement& p, STrackViewBusContext* context, const BusRowRecord* record,
                         const TrackListState* state, bool rowLeft, int y) {
  if (!context->HasKeyframeRows()) return;
  BusHeader& h = p.h;
  const int H = p.H, bottom = p.rect.bottom;
  // Kept within the row, so lanes that start below its bottom do not pull the toggle out of it.
  const int laneTop = std::min<int>(record->keyframeRect.top, record->rowRect.bottom);
  const int toggleLeft = p.rect.left + kKeyframeToggleLeft;
  if (context->keyframeRowsExpanded && !context->minimized && BusHeaderShown(record->keyframeRect)) {
    h.keyframeToggle = RECT{toggleLeft, laneTop, toggleLeft + H, laneTop + H};
    // In a row too low for the whole toggle it slides up until its foot meets the row's bottom.
    // The lane rectangle keeps the unshifted top and may come out empty, which counts as not
    // shown.
    if (h.keyframeToggle.bottom > record->rowRect.bottom)
      OffsetRect(&h.keyframeToggle, 0, record->rowRect.bottom - h.keyframeToggle.bottom);
    h.keyframeLane = RECT{toggleLeft + H, laneTop, state->rows.right - 3, record->rowRect.bottom};
  } else if (rowLeft && y + H <= bottom) {
    h.keyframeToggle = RECT{toggleLeft, bottom - H, toggleLeft + H, bottom};
  }
}

}  // namespace

// Turns a slider mode into the kind and index the mixer calls take: kBusSliderBusSend + 2 gives
// bus 3, kBusSliderFxSend gives FX send 0. Either output may be null, and neither is written when
// the mode is not a send.
bool BusHeader_SendOfMode(int32_t mode, int32_t* kind, int32_t* index) {
  int32_t k = 0, i = 0;
  if (ModeIsBusSend(mode)) k = kMixerBus, i = mode - kBusSliderBusSend + 1;
  else if (ModeIsFxSend(mode)) k = kMixerFxSend, i = mode - kBusSliderFxSend;
  else return false;
  if (kind) *kind = k;
  if (index) *index = i;
  return true;
}

// Also false for a mode that is not a send, so a caller that has to tell the two apart must ask
// BusHeader_SendOfMode too.
bool BusHeader_SendIsPreVolume(const MixerChannel* bus, int32_t mode) {
  int32_t kind = 0, index = 0;
  return BusHeader_SendOfMode(mode, &kind, &index) && Channel_GetSendPrePost(bus, kind, index);
}

bool BusHeader_HasFxPlacement(const MixerChannel* bus) {
  const int32_t kind = bus ? bus->GetKind() : 0;
  return kind == kMixerMaster || kind == kMixerBus || kind == kMixerInputBus;
}

void BusHeader_Attach(TrackViewContext*, STrackViewBusContext* context, BusRowRecord* record) {
  if (!context || !record) return;
  BusHeader& h = record->header;
  MixerChannel* bus = BusOf(context);
  const QZPROJECT* project = ProjectOf(context);
  // A null buffer with capacity 0 makes these calls count only.
  const int buses = bus ? SendTargets(project, bus, kMixerBus, nullptr, 0) : 0;
  const int fxSends = bus ? SendTargets(project, bus, kMixerFxSend, nullptr, 0) : 0;
  h.sendTargetCount = buses + fxSends;
  // The user's choice of send survives while the bus may still send to it. Otherwise the slider
  // falls back to the first bus, then to the first FX send, and with no target at all to
  // kBusSliderNone, which ModeOfTarget returns for null.
  if (!bus || !TargetOfMode(project, bus, h.sliderMode)) {
    h.sliderMode = kBusSliderNone;
    MixerChannel* first = nullptr;
    if (buses > 0) SendTargets(project, bus, kMixerBus, &first, 1);
    else if (fxSends > 0) SendTargets(project, bus, kMixerFxSend, &first, 1);
    h.sliderMode = ModeOfTarget(first);
  }
  // With a surround master the pan row goes to buses that do not feed it; those that do get the
  // surround panner from PlaceSurroundPanner. In the other modes it goes to buses without an
  // output assignment.
  h.panRow = bus && (Project_GetMasterBusMode(project) == kMasterModeSurround
                         ? !Project_BusFeedsSurroundMaster(project, bus)
                         : !Project_BusHasOutputAssignment(project, bus))
                 ? TRUE
                 : FALSE;
  h.laid = TRUE;
}

void BusHeader_Layout(TrackViewContext* ctx, STrackViewBusContext* context, BusRowRecord* record, const RECT& rect) {
  if (!record) return;
  BusHeader& h = record->header;
  // These five fields are state, not geometry, and have to be carried over the reset below. A new
  // field that must outlive a layout needs saving here too.
  const uint32_t pressed = h.pressed;
  const int32_t mode = h.sliderMode, targets = h.sendTargetCount;
  const BOOL panRow = h.panRow, menuOpen = h.modeMenuOpen;
  // Empties every rectangle, so parts from a larger earlier layout cannot still be hit.
  h = BusHeader{};
  h.pressed = pressed, h.sliderMode = mode, h.sendTargetCount = targets, h.panRow = panRow, h.modeMenuOpen = menuOpen;
  h.laid = TRUE;
  h.rect = rect;
  TrackListState* state = TrackList_GetState(ctx);
  MixerChannel* bus = BusOf(context);
  // With no list state, no bus or an empty rectangle the header stays without parts, and the
  // slider ranges keep their defaults.
  if (!state || !bus || rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0) return;
  const HeaderMetrics& m = state->metrics;
  // The button size is rounded up to an even number: 17 becomes 18, 18 stays.
  const HeaderPlacement p{h, m, ProjectOf(context), bus, rect, m.lineHeight, m.buttonSize + (m.buttonSize & 1)};
  // The last row needs no gap below it, so one gap is added to the height first. With a line
  // height of 18, a height of 58 gives 60 / 20 = 3 rows, and 57 gives 2. A header lower than one
  // line still counts as one row.
  h.rows = std::max<int32_t>(1, static_cast<int32_t>((rect.bottom - rect.top + kRowGap) / (p.H + kRowGap)));
  Cursor c{static_cast<int>(rect.left), static_cast<int>(rect.right)};
  // The meter and panner go before the rows because they narrow the shared cursor; placed later
  // they would overlap the buttons and sliders.
  PlaceOutputMeter(p, g_appPrefs.trackMeters.outputShown, &c);
  PlaceSurroundPanner(p, &c);
  int y = rect.top;
  PlaceFirstRow(p, y, &c);
  y += p.H + kRowGap;
  const int rowsLeft = PlaceSliderRows(p, c, &y);
  PlaceKeyframeToggle(p, context, record, state, rowsLeft > 0, y);
  // The slider ranges.
  BusHeader_SliderRange(context, kBusPartFader, &h.fader.minimum, &h.fader.maximum);
  BusHeader_SliderRange(context, kBusPartPanSlider, &h.pan.minimum, &h.pan.maximum);
  BusHeader_SliderRange(context, kBusPartMultiSlider, &h.slider.minimum, &h.slider.maximum);
  h.fader.mode = kBusControlVolume;
  h.pan.mode = kBusControlPan;
  h.slider.mode = h.sliderMode;
}

// ---- texts ----

int BusControl_FormatLabel(int32_t mode, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  // Buses are lettered and FX sends numbered from 1: kBusSliderBusSend + 2 shows C,
  // kBusSliderFxSend + 2 shows 3. An unknown mode returns 0 and leaves the buffer as it was.
  if (mode == kBusControlVolume) lstrcpynW(text, Text(IDS_VOLUME_LABEL), capacity);
  else if (mode == kBusControlPan) lstrcpynW(text, Text(IDS_PAN_LABEL), capacity);
  else if (ModeIsBusSend(mode)) QzCchPrintF(text, capacity, 0, Text(IDS_BUS_SEND_LABEL), static_cast<wchar_t>(L'A' + mode - kBusSliderBusSend));
  else if (ModeIsFxSend(mode)) QzCchPrintF(text, capacity, 0, Text(IDS_FX_SEND_LABEL), mode - kBusSliderFxSend + 1);
  else return 0;
  return lstrlenW(text);
}

int BusControl_FormatValue(STrackViewBusContext* context, int32_t mode, int channel, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = L'\0';
  CAutomationInterface* automation = context ? context->automation : nullptr;
  if (!automation) return 0;
  const BOOL shown = ShowsAutomation(context);
  if (mode == kBusControlPan) {
    // The value is rounded to whole percent before the centre test, so 0.004 reads as centre. The
    // side is told by the choice of string, so only the size is printed: -0.25 prints 25 with the
    // left string.
    const int p = static_cast<int>(std::lround(100.0 * automation->GetValue(EnvelopeType_SelectVariant(shown, kParamPan), 0)));
    if (p == 0) lstrcpynW(text, Text(IDS_PAN_CENTRE), capacity);
    else QzCchPrintF(text, capacity, 0, Text(p > 0 ? IDS_PAN_RIGHT : IDS_PAN_LEFT), std::abs(p));
    return lstrlenW(text);
  }
  // `channel` matters for the volume alone; for a send the index is replaced by its slot, counted
  // from 0 for buses as well.
  int32_t parameter = 0, index = channel;
  if (mode == kBusControlVolume) parameter = EnvelopeType_SelectVariant(shown, kParamVolume);
  else if (ModeIsBusSend(mode)) parameter = EnvelopeType_SelectVariant(shown, kParamBusSendLevel), index = mode - kBusSliderBusSend;
  else if (ModeIsFxSend(mode)) parameter = EnvelopeType_SelectVariant(shown, kParamFxSendLevel), index = mode - kBusSliderFxSend;
  else return 0;
  // Levels are in tenths of a decibel with a floor of -600, which is shown as minus infinity.
  const int32_t tenths = GainToTenthsDb(automation->GetValue(parameter, index), -600);
  if (tenths <= -600) lstrcpynW(text, L"-Inf dB", capacity);
  else QzCchPrintF(text, capacity, 0, L"%d.%d dB", tenths / 10, std::abs(tenths % 10));
  // Between -0.9 and -0.1 dB the whole part is 0 and prints without a sign: -5 gives "0.5 dB", so
  // the minus is put in front. From -10 down the whole part carries it: -599 gives "-59.9 dB".
  if (tenths < 0 && tenths > -10) {
    wchar_t signedText[32];
    QzCchPrintF(signedText, 32, 0, L"-%s", text);
    lstrcpynW(text, signedText, capacity);
  }
  return lstrlenW(text);
}

int BusControl_FormatLabelValue(STrackViewBusContext* context, int32_t mode, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  int n = BusControl_FormatLabel(mode, text, capacity);
  // The space goes in only if the terminator still fits behind it. The value then gets exactly the
  // rest of the buffer, and stays empty when there is no automation interface.
  if (n + 1 < capacity) {
    text[n++] = L' ';
    text[n] = L'\0';
  }
  BusControl_FormatValue(context, mode, 0, text + n, capacity - n);
  return lstrlenW(text);
}

int BusControl_FormatSampleLabelValue(int32_t mode, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = L'\0';
  // Only the volume and the pan have a sample; other modes return 0 with an empty text.
  if (mode != kBusControlVolume && mode != kBusControlPan) return 0;
  wchar_t label[64] = L"", value[64] = L"";
  BusControl_FormatLabel(mode, label, 64);
  if (mode == kBusControlPan) QzCchPrintF(value, 64, 0, Text(IDS_PAN_RIGHT), kSamplePanPercent);
  else QzCchPrintF(value, 64, 0, L"%d.%d dB", kSampleTenthsDb / 10, std::abs(kSampleTenthsDb % 10));
  QzCchPrintF(text, capacity, 0, L"%s %s", label, value);
  return lstrlenW(text);
}

int Bus_FormatLabel(const MixerChannel* bus, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  text[0] = L'\0';
  if (bus) lstrcpynW(text, bus->GetName(), capacity);
  return lstrlenW(text);
}

int Bus_FormatDisplayName(const MixerChannel* bus, wchar_t* text, int capacity) { return Bus_FormatLabel(bus, text, capacity); }

int BusHeader_OutputText(TrackViewContext* ctx, const MixerChannel* bus, wchar_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  // "Off" is written first and stays wherever nothing below replaces it: no project, a negative
  // assignment, or a route to a bus that is not found.
  lstrcpynW(text, Text(IDS_OFF), capacity);
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  if (!bus || !project) return lstrlenW(text);
  const int32_t assignment = Project_GetBusOutputAssignment(project, bus);
  if (bus->GetKind() != kMixerMaster && (assignment & static_cast<int32_t>(kMixerRouteToBus))) {
    // The low 31 bits hold the target's index, with 0 for the master bus. Without the route bit
    // the assignment is an output number counted from 0 and shown from 1.
    const int32_t target = assignment & 0x7FFFFFFF;
    const MixerChannel* to = target == 0 ? Project_GetMasterBus(project) : Project_GetBusByKind(project, kMixerBus, target);
    if (to) lstrcpynW(text, to->GetName(), capacity);
  } else if (assignment >= 0) {
    QzCchPrintF(text, capacity, 0, L"%d", assignment + 1);
  }
  return lstrlenW(text);
}

// ---- values ----

bool BusHeader_SliderParameter(STrackViewBusContext* context, const BusHeader& header, uint32_t part,
                               int32_t* parameter, int32_t* index) {
  // `parameter` and `index` must not be null. When the answer is false `*parameter` is left unset,
  // so callers test the result before using it.
  const BOOL shown = ShowsAutomation(context);
  *index = 0;
  switch (part) {
    case kBusPartFader: *parameter = EnvelopeType_SelectVariant(shown, kParamVolume); return true;
    case kBusPartPanSlider: *parameter = EnvelopeType_SelectVariant(shown, kParamPan); return true;
    case kBusPartMultiSlider:
      if (ModeIsBusSend(header.sliderMode)) {
        *parameter = EnvelopeType_SelectVariant(shown, kParamBusSendLevel);
        *index = header.sliderMode - kBusSliderBusSend;
        return true;
      }
      if (ModeIsFxSend(header.sliderMode)) {
        *parameter = EnvelopeType_SelectVariant(shown, kParamFxSendLevel);
        *index = header.sliderMode - kBusSliderFxSend;
        return true;
      }
      // A slider without a send target has no parameter: reading it gives 0 and setting it does
      // nothing.
      return false;
    default: return false;
  }
}

void BusHeader_SliderRange(STrackViewBusContext* context, uint32_t part, int32_t* minimum, int32_t* maximum) {
  // The pan counts in percent, the other sliders in tenths of a decibel. Those reach +12.0 dB as
  // static controls but only +6.0 dB when they show automation.
  if (part == kBusPartPanSlider) {
    *minimum = -100, *maximum = 100;
    return;
  }
  *minimum = -600;
  *maximum = ShowsAutomation(context) ? 60 : 120;
}

// The result is in the units of BusHeader_SliderRange, and 0 when there is no interface or no
// parameter behind the part.
int32_t BusHeader_SliderValue(STrackViewBusContext* context, const BusHeader& header, uint32_t part) {
  int32_t parameter = 0, index = 0;
  CAutomationInterface* automation = context ? context->automation : nullptr;
  if (!automation || !BusHeader_SliderParameter(context, header, part, &parameter, &index)) return 0;
  const float value = automation->GetValue(parameter, index);
  if (part == kBusPartPanSlider) return static_cast<int32_t>(value * 100.0f);
  return GainToTenthsDb(value, -600);
}

void BusHeader_SetSliderValue(STrackViewBusContext* context, const BusHeader& header, uint32_t part, int32_t value) {
  int32_t parameter = 0, index = 0;
  CAutomationInterface* automation = context ? context->automation : nullptr;
  if (!automation || !BusHeader_SliderParameter(context, header, part, &parameter, &index)) return;
  int32_t minimum = 0, maximum = 0;
  BusHeader_SliderRange(context, part, &minimum, &maximum);
  // The pan is held at both ends and scaled to -1 to 1, so -25 is stored as -0.25.
  if (part == kBusPartPanSlider) {
    value = std::clamp(value, minimum, maximum);
    automation->SetValueAtCursor(parameter, index, kBusValueSource, static_cast<float>(value / 100.0), FALSE);
    return;
  }
  // Only the top is limited. A value below the range is kept, because the next line turns it into
  // full silence: -601 stores a gain of 0. At the top, 200 on a static fader becomes 120.
  value = std::min(value, maximum);
  const float gain = value < -600 ? 0.0f : static_cast<float>(TenthsDbToGain(value, -600));
  automation->SetValueAtCursor(parameter, index, kBusValueSource, gain, FALSE);
  // The static fader of a bus with its own output sets both channels.
  if (part == kBusPartFader && !ShowsAutomation(context) && automation->GetParamCount(parameter) > 1)
    automation->SetValueAtCursor(parameter, 1, kBusValueSource, gain, FALSE);
}

void BusHeader_PanPosition(STrackViewBusContext* context, double* x, double* y) {
  *x = *y = 0.0;
  CAutomationInterface* automation = context ? context->automation : nullptr;
  // The outputs were zeroed first, so without an interface the caller still gets the centre.
  if (!automation) return;
  const BOOL shown = ShowsAutomation(context);
  *x = automation->GetValue(EnvelopeType_SelectVariant(shown, kParamPan), 0);
  *y = automation->GetValue(EnvelopeType_SelectVariant(shown, kParamSurroundFrontBack), 0);
}

uint32_t BusHeader_PanSpeakers(STrackViewBusContext* context) {
  if (!context || !context->channel) return 0;
  // Only the six 5.1 bits count. If none is set the preference's mask is used, so a bus without a
  // speaker choice of its own shows the default one.
  const uint32_t mask = static_cast<uint32_t>(context->channel->GetPan().mode) & kFiveOneChannels;
  return ChannelMask_ToSpeakerMask(mask ? mask : static_cast<uint32_t>(g_appPrefs.busSurroundMask));
}

// Brings the pan control in line with the bus: speaker layout, film mode, position, automation
// state and enabled state. The context must not be null here, while its channel may be.
void BusHeader_SetUpPanControl(QzPan* pan, STrackViewBusContext* context) {
  PanInst_Message(pan, kPanMsgSetLayout, 0,
                  ChannelMask_ToSpeakerMask(ChannelMask_ForOutputCount(Project_GetOutputChannelCount(context->project))));
  if (context->channel) PanInst_Message(pan, kPanMsgSetFilm, 0, context->channel->Controls().panType == kFilmPanType);
  double x = 0.0, y = 0.0;
  BusHeader_PanPosition(context, &x, &y);
  // A local passed by address, so it is valid for the control only until this function returns.
  const QzPanPosition position{x, y, -1, BusHeader_PanSpeakers(context)};
  PanInst_Message(pan, kPanMsgSetPosition, 0, reinterpret_cast<LPARAM>(&position));
  PanInst_Message(pan, kPanMsgSetAutomation, 0, context->showAutomationControls ? TRUE : FALSE);
  PanInst_Message(pan, kPanMsgSetEnabled, 0, BusHeader_ControlsEnabled(context) ? TRUE : FALSE);
}

void BusHeader_SetPanSpeakers(STrackViewBusContext* context, uint32_t speakers) {
  if (!context || !context->channel) return;
  // Converts back from speaker bits to the channel bits that BusHeader_PanSpeakers reads from the
  // pan mode.
  Bus_SetPanMode(context->channel, static_cast<int32_t>(ChannelMask_FromSpeakerMask(speakers)));
}

bool BusHeader_ControlsEnabled(STrackViewBusContext* context) {
  CAutomationInterface* automation = context ? context->automation : nullptr;
  // Read mode locks the controls only while they show automation; the static ones stay usable in
  // that mode.
  return automation && !(ShowsAutomation(context) && automation->GetAutomationMode() == kAutomationRead);
}

// ---- hit parts ----

uint32_t BusHeader_PartAt(TrackViewContext* ctx, STrackViewBusContext* context, const BusRowRecord* record, int x,
                          int y, RECT* element, wchar_t* tip, int capacity, bool* valueTip) {
  // The outputs are cleared before anything else, so they are defined even when no part is hit.
  // The tests then run in order and the first rectangle holding the point wins.
  if (element) *element = RECT{};
  if (valueTip) *valueTip = false;
  if (tip && capacity > 0) tip[0] = L'\0';
  if (!record || !context) return kBusPartRowBody;
  const BusHeader& h = record->header;
  // Fills whichever outputs the caller asked for and passes the part through. A null text leaves
  // the tip empty.
  auto hit = [&](const RECT& r, uint32_t part, const wchar_t* text) {
    if (element) *element = r;
    if (tip && capacity > 0 && text) lstrcpynW(tip, text, capacity);
    return part;
  };
  const BusRowsState* s = BusRows_State(ctx);
  // In fill mode the row is taken as maximized: the maximize button then offers to restore, and
  // the minimize button offers to minimize even if the row is marked minimized.
  const bool maximized = s && s->fillMode;
  MixerChannel* bus = BusOf(context);
  wchar_t text[260] = L"";
  if (Inside(h.nameBox, x, y)) return hit(h.nameBox, kBusPartName, Text(IDS_TIP_BUS_NAME));
  if (Inside(h.numberBox, x, y)) {
    Bus_FormatLabel(bus, text, 260);
    return hit(h.numberBox, kBusPartIcon, text);
  }
  if (Inside(h.mute, x, y)) return hit(h.mute, kBusPartMute, Text(IDS_TIP_MUTE));
  if (Inside(h.solo, x, y)) return hit(h.solo, kBusPartSolo, Text(IDS_TIP_SOLO));
  if (Inside(h.minimize, x, y))
    return hit(h.minimize, kBusPartMinimize,
               Text(context->minimized && !maximized ? IDS_TIP_RESTORE : IDS_TIP_MINIMIZE));
  if (Inside(h.maximize, x, y)) return hit(h.maximize, kBusPartMaximize, Text(maximized ? IDS_TIP_RESTORE : IDS_TIP_MAXIMIZE));
  if (Inside(h.keyframeToggle, x, y))
    return hit(h.keyframeToggle, kBusPartKeyframeToggle,
               Text(context->keyframeRowsExpanded ? IDS_TIP_COLLAPSE_LANES : IDS_TIP_EXPAND_LANES));
  if (Inside(h.keyframeLane, x, y)) return hit(h.keyframeLane, kBusPartKeyframeLane, Text(IDS_TIP_KEYFRAMES));
  if (Inside(h.fader.rect, x, y)) {
    // With the value box beside the slider the tip is just the label. Without it the tip is the
    // only place for the value, so it carries both and `valueTip` is set. The pan slider does the
    // same.
    if (BusHeaderShown(h.volumeText)) return hit(h.fader.rect, kBusPartFader, Text(IDS_VOLUME_LABEL));
    BusControl_FormatLabelValue(context, kBusControlVolume, text, 260);
    if (valueTip) *valueTip = true;
    return hit(h.fader.rect, kBusPartFader, text);
  }
  // The value box reports its part but no element rectangle and no tip.
  if (Inside(h.volumeText, x, y)) return hit(RECT{}, kBusPartVolumeText, nullptr);
  if (Inside(h.pan.rect, x, y)) {
    if (BusHeaderShown(h.panText)) return hit(h.pan.rect, kBusPartPanSlider, Text(IDS_PAN_LABEL));
    BusControl_FormatLabelValue(context, kBusControlPan, text, 260);
    if (valueTip) *valueTip = true;
    return hit(h.pan.rect, kBusPartPanSlider, text);
  }
  if (Inside(h.output, x, y)) {
    BusHeader_OutputText(ctx, bus, text, 260);
    return hit(h.output, kBusPartOutput, text);
  }
  if (Inside(h.input, x, y)) return hit(h.input, kBusPartInput, nullptr);
  if (Inside(h.automation, x, y)) {
    CAutomationInterface* automation = context->automation;
    const int32_t mode = automation ? automation->GetAutomationMode() : 0;
    // The clamp keeps an unexpected mode inside the table of three. In write mode the latch or
    // touch name replaces the table's entry.
    UINT id = IDS_AUTOMATION_MODES[std::clamp(mode, 0, 2)];
    if (mode == kAutomationWrite) id = automation->GetWriteMode() == 1 ? IDS_LATCH : IDS_TOUCH;
    QzCchPrintF(text, 260, 0, L"%s: %s", Text(IDS_TIP_AUTOMATION), Text(id));
    return hit(h.automation, kBusPartAutomation, text);
  }
  if (Inside(h.fx, x, y)) return hit(h.fx, kBusPartFx, Text(IDS_TIP_BUS_FX));
  if (Inside(h.panControl, x, y)) return hit(h.panControl, kBusPartPanControl, Text(IDS_TIP_SURROUND_PANNER));
  if (Inside(h.outputMeter, x, y)) return hit(h.outputMeter, kBusPartOutputMeter, Text(IDS_TIP_OUTPUT_METER));
  if (Inside(h.fxPlacement, x, y))
    return hit(h.fxPlacement, kBusPartFxPlacement, Text(Bus_IsFxChainPostVolume(bus) ? IDS_TIP_POST_FX : IDS_TIP_PRE_FX));
  // The pre-volume text also covers a mode that is not a send, for which BusHeader_SendIsPreVolume
  // answers false.
  if (Inside(h.sendPlacement, x, y))
    return hit(h.sendPlacement, kBusPartSendPlacement,
               Text(BusHeader_SendIsPreVolume(bus, h.sliderMode) || !BusHeader_SendOfMode(h.sliderMode, nullptr, nullptr)
                        ? IDS_TIP_PRE_SEND
                        : IDS_TIP_POST_SEND));
  if (Inside(h.modeButton, x, y)) return hit(h.modeButton, kBusPartModeButton, Text(IDS_TIP_MODE));
  if (Inside(h.sliderLabel, x, y)) return hit(h.sliderLabel, kBusPartSliderLabel, Text(IDS_TIP_MODE));
  if (Inside(h.slider.rect, x, y)) {
    // With a mode button the tip is the general one; with a single target it names the send and
    // its value.
    if (BusHeaderShown(h.modeButton)) return hit(h.slider.rect, kBusPartMultiSlider, Text(IDS_TIP_SLIDER));
    BusControl_FormatLabelValue(context, h.sliderMode, text, 260);
    if (valueTip) *valueTip = true;
    return hit(h.slider.rect, kBusPartMultiSlider, text);
  }
  // A point on none of the placed parts belongs to the row itself, the same answer as for a null
  // record or context.
  return kBusPartRowBody;
}
