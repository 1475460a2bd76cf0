/*
 * Runs the level meter controls of the audio bus rows, from creation to the levels they show.
 * BusHeaderMeter_Place creates, adjusts or frees the meter held in a row's BusRowRecord.
 * BusHeaderArea_UpdateMeters then feeds it levels and draws it straight into the window, while
 * BusHeaderMeter_Paint redraws it with the levels it last got. Mouse input goes to the meter
 * itself or changes its settings, and ShareSettings then copies look and floor from that meter to
 * the other bus rows. The record owns the meter's memory, so it must pass through
 * BusHeaderMeter_Free before it is dropped.
 */
#include "timeline/edit/busrows/busheadermeter.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/appprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzmeter.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busmeters.h"
#include "model/mixer/busrowcontext.h"
#include "skins/skincolours.h"
#include "timeline/edit/busrows/busheaderarea.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace {

constexpr int kChannelsStereo = 2;
constexpr int kChannelsSurround = 6;
// The channel pairs in the meter's order: left and right, the rear pair, centre and LFE.
constexpr int kPairMasks[3] = {0x3, 0x30, 0xC};
// A clipped channel shows at least this, so the meter lights its clip lamp.
constexpr float kClipShown = 1.00001f;
// More slots than the six that the three pairs fill, and the fill in Feed gives every slot a value
// first.
constexpr int kLevelSlots = 32;

// An empty or inverted rectangle means the part is hidden; there is no separate visibility flag.
bool BusHeaderMeterShown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

// A missing context or channel falls back to stereo, so the project is asked only about a real
// bus.
int ChannelsOf(const TrackViewContext* ctx, const STrackViewBusContext* context) {
  const MixerChannel* bus = context ? context->channel : nullptr;
  return bus && Project_BusFeedsSurroundMaster(ctx->project, bus) ? kChannelsSurround : kChannelsStereo;
}

uint32_t OptionsOf(const TrackListState* state) {
  // The mask lets the stored style supply look bits only; the created and vertical flags are added
  // here whatever the preference holds.
  uint32_t options = (static_cast<uint32_t>(g_appPrefs.trackMeters.outputStyle) & kMeterLookBits) | kMeterCreated | kMeterVertical;
  if (Skin_IsSchemeOn()) options |= kMeterSkinned;
  return options;
}

// Returns a zeroed, heap-allocated meter that the caller owns, or null when allocation or
// initialisation fails. A block whose initialisation failed is freed without MeterInst_Deinit,
// which is kept for meters that did start.
QzMeter* NewMeter(const TrackListState* state, const RECT& rect, int channels) {
  auto* meter = static_cast<QzMeter*>(std::calloc(1, MeterInst_GetSize()));
  if (!meter) return nullptr;
  if (FAILED(MeterInst_Init(meter, OptionsOf(state), &rect, nullptr, 0))) {
    std::free(meter);
    return nullptr;
  }
  MeterInst_Message(meter, kMeterSetChannels, 0x10000, channels);
  MeterInst_Message(meter, kMeterSetRange, 0x10000, kMeterDefaultRange);
  MeterInst_Message(meter, kMeterSetFloor, 0, g_appPrefs.trackMeters.outputFloor);
  MeterInst_Message(meter, kMeterDefaults, 0, 0);
  Skin_ApplyMeterColors(meter);
  // Starts the channels at -1, no signal, so a new meter does not show a level before the first
  // Feed.
  const float none[kMeterMaxChannels] = {-1, -1, -1, -1, -1, -1, -1, -1};
  MeterInst_Message(meter, kMeterSetLevels, kMeterMaxChannels << 16, reinterpret_cast<LPARAM>(none));
  return meter;
}

// The meter's background is the header's body, in the selected look while the bus row is selected.
void DrawBackground(HDC dc, const RECT* rect, void* data) {
  // The data pointer is the bus context handed to MeterInst_Draw by both drawing paths; a null one
  // gives the plain look.
  const auto* context = static_cast<const STrackViewBusContext*>(data);
  SetBkColor(dc, TrackHeader_BodyColour(context && context->selected));
  // With ETO_OPAQUE and no text, this fills the rectangle with the background colour and needs no
  // brush.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

// Reads the bus's levels into the meter: every channel at -1 (no signal)
// while clearing, else the pairs the meter has from the engine's mix.
void Feed(const TrackViewContext* ctx, const STrackViewBusContext* context, QzMeter* meter, int64_t time, BOOL clear) {
  float levels[kLevelSlots];
  int32_t clips[kLevelSlots] = {};
  // The channel count is the low word of the answer, clamped so that it can bound the loops over
  // the arrays below.
  const int n = std::clamp(static_cast<int>(MeterInst_Message(meter, kMeterGetChannels, 0, 0) & 0xFFFF), 0,
                           kMeterMaxChannels);
  // Zero, not -1, is the start value in a normal pass, so a slot the pairs do not fill reads as
  // silence.
  std::fill(levels, levels + kLevelSlots, clear ? -1.0f : 0.0f);
  // Pair p fills slots 2p and 2p+1. With 2 channels only p = 0 runs; with 6 channels p = 0, 1 and
  // 2 fill slots 0 to 5. Clearing skips the engine, which also leaves the clip flags at zero.
  for (int p = 0; !clear && 2 * p < n && p < 3; ++p)
    Bus_GetMeterLevels(ctx->project, context->channel, time, kPairMasks[p], levels + 2 * p, clips + 2 * p);
  for (int c = 0; c < n; ++c)
    if (clips[c] && !(levels[c] >= kClipShown)) levels[c] = kClipShown;
  // The high word of wParam carries the number of levels, here the meter's own channel count.
  MeterInst_Message(meter, kMeterSetLevels, static_cast<WPARAM>(n) << 16, reinterpret_cast<LPARAM>(levels));
}

// Gives every bus row's meter the look and floor of `from` (the tracks'
// meters and the stored settings have them already).
void ShareSettings(TrackViewContext* ctx, QzMeter* from) {
  const uint32_t look = static_cast<uint32_t>(MeterInst_Message(from, kMeterGetOptions, 0, 0)) & kMeterLookBits;
  const LPARAM floor = MeterInst_Message(from, kMeterGetFloor, 0, 0);
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0; row < count; ++row) {
    BusRowRecord* record = BusRows_RecordForRow(ctx, row);
    QzMeter* meter = record && !BusRows_IsVideoRow(ctx, row, nullptr, TRUE) ? record->meter : nullptr;
    if (!meter || meter == from) continue;
    // Replacing the look takes two messages: the first switches off the look bits `from` lacks,
    // the second switches on those it has. If the look bits were 0111 and `from` had 0101, the
    // first would clear 0010 and the second set 0101. Bits outside kMeterLookBits keep their
    // state.
    MeterInst_Message(meter, kMeterSetOptions, kMeterLookBits & ~look, 0);
    MeterInst_Message(meter, kMeterSetOptions, look, 1);
    MeterInst_Message(meter, kMeterSetFloor, 0, floor);
  }
  TrackView_Invalidate(ctx, kBandTrackList);
}

// The meter menu at a screen point; the header's meter items run as bus commands.
void RunMenu(TrackViewContext* ctx, STrackViewBusContext* context, QzMeter* meter, POINT screen) {
  const TrackListState* state = TrackList_GetState(ctx);
  HMENU menu = TrackMeters_CreateMenu(meter);
  if (!menu || !state) {
    if (menu) DestroyMenu(menu);
    return;
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (g_appPrefs.trackMeters.outputHorizontal ? 0 : MF_CHECKED), CMD_TRACK_VERTICAL_METERS,
              QzGetString(nullptr, CMD_TRACK_VERTICAL_METERS));
  AppendMenuW(menu, MF_STRING | (g_appPrefs.trackMeters.outputShown ? MF_CHECKED : 0), CMD_TRACK_SHOW_OUTPUT_METERS,
              QzGetString(nullptr, CMD_TRACK_SHOW_OUTPUT_METERS));
  // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND; 0 means the
  // menu was closed without a choice.
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  if (!chosen) return;
  if (chosen == CMD_TRACK_VERTICAL_METERS || chosen == CMD_TRACK_SHOW_OUTPUT_METERS) {
    // Leaves without using the meter again, because a layout with output meters switched off frees
    // it in BusHeaderMeter_Place.
    BusCommand_Execute(ctx, ctx->panes[kPaneTrackList], chosen, 0, context->channel);
    return;
  }
  TrackMeters_OnCommand(ctx, meter, chosen, TRUE);
  ShareSettings(ctx, meter);
}

}  // namespace

LRESULT BusHeaderMeter_OnMouse(TrackViewContext* ctx, STrackViewBusContext* context, UINT message, WPARAM wParam,
                               LPARAM lParam) {
  BusRowRecord* record = BusRows_RecordOfContext(context);
  QzMeter* meter = record ? record->meter : nullptr;
  if (!ctx || !meter) return 1;
  switch (message) {
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU: {
      POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_RBUTTONUP carries client coordinates and WM_CONTEXTMENU screen ones; the menu needs
      // screen coordinates, so only the first is converted.
      if (message == WM_RBUTTONUP && ctx->window) ClientToScreen(ctx->window, &at);
      RunMenu(ctx, context, meter, at);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // The wheel delta is signed: 120 passes TRUE and -120 passes FALSE.
      TrackHeader_StepMeterFloor(ctx, GET_WHEEL_DELTA_WPARAM(wParam) >= 0, meter, TRUE);
      ShareSettings(ctx, meter);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (wParam & MK_CONTROL) {
        const int32_t floor = static_cast<int32_t>(MeterInst_Message(meter, kMeterGetFloor, 0, 0));
        const uint32_t style = static_cast<uint32_t>(MeterInst_Message(meter, kMeterGetOptions, 0, 0));
        MeterInst_Message(meter, kMeterSetOptions, kMeterShowLabels, (style & kMeterShowLabels) ? 0 : 1);
        TrackHeader_ApplyMeterSettings(ctx, meter, floor, static_cast<int32_t>(style), TRUE);
        ShareSettings(ctx, meter);
        return 0;
      }
      // A double click without Ctrl leaves the switch and is forwarded to the meter like any other
      // message.
      break;
    default: break;
  }
  MeterInst_Message(meter, message, wParam, lParam);
  TrackView_Invalidate(ctx, kBandTrackList);
  return 0;
}

void BusHeaderMeter_Place(TrackViewContext* ctx, STrackViewBusContext* context, BusRowRecord* record) {
  if (!record) return;
  const TrackListState* state = TrackList_GetState(ctx);
  const RECT& rect = record->header.outputMeter;
  // Each reason for not showing a meter ends in freeing it, so a meter that stays in the record
  // has a usable rectangle as of this layout.
  if (!state || !context || !g_appPrefs.trackMeters.outputShown || !BusHeaderMeterShown(rect)) {
    BusHeaderMeter_Free(record);
    return;
  }
  const int channels = ChannelsOf(ctx, context);
  if (!record->meter) {
    // A failed creation leaves the field null, and the next layout tries again.
    record->meter = NewMeter(state, rect, channels);
    return;
  }
  MeterInst_Move(record->meter, &rect);
  // The bus may have been rerouted since the last layout, for example to the surround master,
  // which takes the count from 2 to 6. The message is sent only when the count differs.
  if (static_cast<int>(MeterInst_Message(record->meter, kMeterGetChannels, 0, 0) & 0xFFFF) != channels)
    MeterInst_Message(record->meter, kMeterSetChannels, 0x10000, channels);
  if (static_cast<int32_t>(MeterInst_Message(record->meter, kMeterGetFloor, 0, 0)) != g_appPrefs.trackMeters.outputFloor)
    MeterInst_Message(record->meter, kMeterSetFloor, 0, g_appPrefs.trackMeters.outputFloor);
}

QzMeter* BusHeaderMeter_Get(const BusRowRecord* record) { return record ? record->meter : nullptr; }

void BusHeaderMeter_Paint(HDC dc, STrackViewBusContext* context, const BusRowRecord* record) {
  if (!dc || !record || !record->meter || !BusHeaderMeterShown(record->header.outputMeter)) return;
  MeterInst_Draw(record->meter, dc, DrawBackground, context);
}

void BusHeaderMeter_Free(BusRowRecord* record) {
  if (!record || !record->meter) return;
  MeterInst_Deinit(record->meter);
  std::free(record->meter);
  // Clearing the field makes a second call harmless and lets BusHeaderMeter_Place build a new
  // meter later.
  record->meter = nullptr;
}

int BusHeaderArea_UpdateMeters(TrackViewContext* ctx, int64_t time, BOOL clear) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (!ctx || !state || !g_appPrefs.trackMeters.outputShown || !BusRows_ShowAudio()) return 0;
  const RECT area = BusHeaderArea_Rect(ctx);
  if (!BusHeaderMeterShown(area)) return 0;
  // Without a window the rows are still fed, but nothing is drawn and the answer is 0.
  HDC dc = ctx->window ? GetDC(ctx->window) : nullptr;
  int drawn = 0;
  const int count = BusRows_Count(ctx, TRUE);
  for (int row = 0; row < count; ++row) {
    if (BusRows_IsVideoRow(ctx, row, nullptr, TRUE)) continue;
    STrackViewBusContext* context = BusRows_ContextForRow(ctx, row, TRUE);
    BusRowRecord* record = BusRows_RecordOfContext(context);
    if (!record || !record->meter || !context->channel) continue;
    // Feeding comes before the visibility test, so a meter scrolled out of the area still holds
    // current levels when it comes back into view.
    Feed(ctx, context, record->meter, time, clear);
    const RECT& m = record->header.outputMeter;
    // A meter below the area is not drawn; one reaching past its bottom is clipped to it.
    if (!dc || !BusHeaderMeterShown(m) || m.top >= area.bottom || m.bottom <= area.top) continue;
    // The clip is set for one meter and undone with the rest of the DC state. With an area from
    // 400 to 500, a meter from 480 to 520 is drawn down to 499, and one starting at 500 has
    // already been skipped.
    const int save = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    MeterInst_Draw(record->meter, dc, DrawBackground, context);
    RestoreDC(dc, save);
    ++drawn;
  }
  if (dc) ReleaseDC(ctx->window, dc);
  return drawn;
}
