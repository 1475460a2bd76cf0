/*
 * Keeps a table of meter controls for the audio tracks between layouts and draws them straight
 * into the strip window as levels arrive. TrackMeters_Place must run after a layout: it matches
 * the table to the laid-out headers, makes, moves or frees controls and decides which tracks the
 * engine measures. The refresh functions then walk the headers, put fresh levels into the controls
 * and draw them, while TrackMeters_Paint draws the same controls with the levels they already
 * hold. A menu or wheel command changes one control first; TrackHeader_ApplyMeterSettings then
 * copies the difference to its kind and to g_appPrefs, where new controls get their start values.
 */
#include "timeline/headers/trackmeters.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzmetermenu.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/services/recordinputs.h"
#include "skins/skincolours.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklistbusarea.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/skinlook.h"
#include "model/mixer/trackmeters.h"

namespace {

// Skin colour of the label.
constexpr int kText = 18;
// Channel counts of an output meter; MetersSurround decides between them at each placement.
constexpr int kChannelsStereo = 2;
constexpr int kChannelsSurround = 6;
// Speaker masks of the channel pairs a six-channel meter shows: front, back, centre and LFE.
constexpr int kPairMasks[3] = {0x3, 0x30, 0xC};
// A clipped input channel shows at least this.
constexpr float kClipShown = 1.00001f;
// Pixels kept free at the left and right of a label, so its text has 4 pixels less than its
// rectangle.
constexpr int kLabelInset = 2;
constexpr UINT kIdsInputShort = 1530;
constexpr UINT kIdsOutputShort = 1529;
// The stored look takes only the user's bits.
constexpr uint32_t kStoredLook = kMeterLookBits;

}  // namespace

// The table owns its meters through plain pointers and has no destructor that frees them, so
// Release must run before an entry is erased or the table deleted. Adding or erasing entries can
// move them in memory: a pointer from Find does not outlast such a change.
struct HeaderMeters {
  struct Entry {
    // The key of the entry. It can outlive the track, so it is compared but not followed until
    // TrackStillExists or a laid-out header has confirmed it.
    QZTRACK* track;
    // A copy of the track's id, so that the project can be asked about the track without reading
    // through a pointer that may be stale.
    int32_t trackId;
    QzMeter* output;
    QzMeter* input;
    bool client;  // registered as the track's meter client
    // Scratch mark of one TrackMeters_Place pass: a laid-out header claimed this entry.
    bool seen;
  };
  std::vector<Entry> entries;
};

namespace {

// The control is a block of memory whose size the meter code gives, zeroed and then initialised
// before it takes messages. Null when memory runs out; the entry then stays without that meter and
// the next placement tries again.
QzMeter* NewMeter(uint32_t options, const RECT& rect, HWND window, int32_t id, int32_t floor) {
  auto* meter = static_cast<QzMeter*>(std::calloc(1, MeterInst_GetSize()));
  if (!meter) return nullptr;
  MeterInst_Init(meter, options, &rect, window, id);
  // Two channels is the start for both kinds. An input meter stays at that, while an output meter
  // gets its real count right after creation.
  MeterInst_Message(meter, kMeterSetChannels, 0x10000, kChannelsStereo);
  MeterInst_Message(meter, kMeterSetRange, 0x10000, kMeterDefaultRange);
  MeterInst_Message(meter, kMeterSetFloor, 0, floor);
  MeterInst_Message(meter, kMeterDefaults, 0, 0);
  Skin_ApplyMeterColors(meter);
  return meter;
}

// Takes the pointer by reference and clears it, so a second call does nothing. The deinit must
// come before the memory goes, and std::free matches the calloc in NewMeter.
void FreeMeter(QzMeter*& meter) {
  if (!meter) return;
  MeterInst_Deinit(meter);
  std::free(meter);
  meter = nullptr;
}

// A level of -1 stands for no signal, unlike 0, which is a measured silence. The channel count
// travels in the high word of the first message parameter.
void ShowNoSignal(QzMeter* meter) {
  if (!meter) return;
  const float none[kMeterMaxChannels] = {-1, -1, -1, -1, -1, -1, -1, -1};
  MeterInst_Message(meter, kMeterSetLevels, kMeterMaxChannels << 16, reinterpret_cast<LPARAM>(none));
}

// A linear search by address. Null state, table or track gives null, so callers need not test them
// first.
HeaderMeters::Entry* Find(const TrackListState* state, const QZTRACK* track) {
  if (!state || !state->meters || !track) return nullptr;
  for (HeaderMeters::Entry& e : state->meters->entries)
    if (e.track == track) return &e;
  return nullptr;
}

// The layout gives an empty rectangle to a part it has no room for; equal edges count as empty.
bool TrackMetersShown(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

// Both conditions are needed: in a surround project, a track whose outputSelection is not 0 still
// gets a two-channel meter.
bool MetersSurround(const QZTRACK* track) {
  const QZAUDIOPROPS* props = track->project ? track->project->audioProps : nullptr;
  return props && props->masterBusMode == kMasterModeSurround && track->audio.outputSelection == 0;
}

void SetClient(HeaderMeters::Entry& e, bool on) {
  // Registration happens on a change of state alone, so repeated placements do not add the same
  // client twice and each removal has its matching add.
  if (e.client == on) return;
  Track_AddRemoveMeterClient(e.track, on);
  e.client = on;
  // No more readings come after this, so the last level would otherwise stay frozen on the meter.
  if (!on) ShowNoSignal(e.output);
}

// With trackAlive false the track pointer is not handed on, because its memory may be gone; the
// meters are freed either way. The entry itself remains for the caller to remove.
void Release(HeaderMeters::Entry& e, bool trackAlive) {
  if (trackAlive) SetClient(e, false);
  FreeMeter(e.output);
  FreeMeter(e.input);
}

// The entry's track is in the project's list, or was taken out of it and is
// kept for undo: its meter registration must go with the meter.
bool TrackStillExists(const QZPROJECT* project, const HeaderMeters::Entry& e) {
  if (!project) return false;
  // Id and address must both agree: a different track found under the same id is not this entry's
  // track.
  if (Project_FindTrackById(project, e.trackId) == e.track) return true;
  return project->removedTracks && QzList_FindSpecificItemRange(project->removedTracks, 0, -1, e.track) >= 0;
}

uint32_t OutputOptions(const TrackListState* state, const RECT& rect, int rowHeight) {
  // A square rectangle counts as a row, since the height must exceed the width. With rows of 20
  // pixels, a meter 10 wide and 60 high is vertical with a scale; at 59 high it loses the scale.
  const bool vertical = rect.bottom - rect.top > rect.right - rect.left;
  uint32_t options = (static_cast<uint32_t>(g_appPrefs.trackMeters.outputStyle) & kStoredLook) | kMeterCreated;
  if (Skin_IsSchemeOn()) options |= kMeterSkinned;
  if (vertical) options |= kMeterVertical;
  // The scale shows on a vertical meter of three rows or more, on a row meter always.
  if (!vertical || rect.bottom - rect.top >= 3 * rowHeight) options |= kMeterScale;
  if (!vertical) options |= kMeterRowStyle;
  return options;
}

// Keeps an existing meter's orientation and scale with its rectangle.
void Restyle(QzMeter* meter, uint32_t options) {
  // Two messages, the first clearing and the second setting bits. For a vertical meter too short
  // for a scale, the first clears scale and row style and the second sets vertical. The user's
  // look bits are outside this mask and stay as they are.
  const uint32_t layout = kMeterVertical | kMeterScale | kMeterRowStyle;
  MeterInst_Message(meter, kMeterSetOptions, layout & ~options, 0);
  MeterInst_Message(meter, kMeterSetOptions, layout & options, 1);
}

// What a meter's background continues: the list (its skin) and the header.
struct MeterGround {
  // Both pointers are borrowed. The struct lives on the caller's stack and is needed just for the
  // one MeterInst_Draw call.
  const TrackListState* state;
  const HeaderLayout* header;
};

// Callback of MeterInst_Draw. It tries the skin picture first and falls back to a flat colour when
// there is no header or the skin fill reports that it painted nothing.
void DrawBackground(HDC dc, const RECT* rect, void* data) {
  const auto* ground = static_cast<const MeterGround*>(data);
  const HeaderLayout* header = ground ? ground->header : nullptr;
  const bool selected = header && header->track && (header->track->flags & QZTRACK_F_SELECTED);
  if (header && ground->state) {
    const TrackListSkin& skin = ground->state->skin;
    // The picture is anchored at the header body's corner, not the meter's, so its pattern runs on
    // unbroken from the header around it.
    if (TrackList_FillSkin(dc, *rect, POINT{header->body.left, header->body.top},
                           selected ? skin.selectedBody : skin.body))
      return;
  }
  SetBkColor(dc, TrackHeader_BodyColour(selected));
  // An opaque text call without text fills the rectangle with the background colour and needs no
  // brush.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

// Draws into the strip window, clipped to the track rows.
template <typename Draw>
int DrawIntoWindow(TrackViewContext* ctx, const TrackListState* state, Draw draw) {
  if (!ctx->window) return 0;
  HDC dc = GetDC(ctx->window);
  if (!dc) return 0;
  // The saved state brings back the old clip region before the release, which matters for a window
  // that keeps its own device context.
  const int save = SaveDC(dc);
  IntersectClipRect(dc, state->rows.left, state->rows.top, state->rows.right, state->rows.bottom);
  const int drawn = draw(dc);
  RestoreDC(dc, save);
  ReleaseDC(ctx->window, dc);
  return drawn;
}

// Draws, into the strip window, the meter that the visit feeds for each
// header of the visible rows (null: none); answers how many it drew.
template <typename Visit>
int DrawMeters(TrackViewContext* ctx, TrackListState* state, Visit visit) {
  return DrawIntoWindow(ctx, state, [&](HDC dc) {
    int drawn = 0;
    for (int i = 0; i < state->headerCount; ++i) {
      const HeaderLayout& h = state->headers[i];
      HeaderMeters::Entry* e = Find(state, h.track);
      // A header wholly outside the rows is skipped before the visit, so its meter gets no new
      // levels either. Touching an edge is outside: with rows starting at 100, a body ending at
      // 100 is skipped.
      if (!e || h.body.top >= state->rows.bottom || h.body.bottom <= state->rows.top) continue;
      QzMeter* meter = visit(h, *e);
      if (!meter) continue;
      MeterGround ground{state, &h};
      MeterInst_Draw(meter, dc, DrawBackground, &ground);
      ++drawn;
    }
    return drawn;
  });
}

// Every meter of a kind with its header.
template <typename Visit>
void ForEachMeter(TrackListState* state, BOOL output, Visit visit) {
  if (!state->meters) return;
  for (HeaderMeters::Entry& e : state->meters->entries)
    if (QzMeter* meter = output ? e.output : e.input) visit(meter);
}

// The rectangle comes from the header layout, so a meter whose track is not laid out causes no
// repaint. No erase is asked for, as the meter paints its own background.
void Invalidate(TrackViewContext* ctx, QzMeter* meter, TrackListState* state) {
  if (!ctx->window) return;
  for (int i = 0; i < state->headerCount; ++i) {
    const HeaderLayout& h = state->headers[i];
    const HeaderMeters::Entry* e = Find(state, h.track);
    if (!e) continue;
    if (e->output == meter) InvalidateRect(ctx->window, &h.outputMeter, FALSE);
    if (e->input == meter) InvalidateRect(ctx->window, &h.inputMeter, FALSE);
  }
}

}  // namespace

void TrackMeters_Destroy(TrackViewContext* ctx, TrackListState* state) {
  if (!state || !state->meters) return;
  // Without a context there is no project to confirm a track, so the meters are freed and no
  // registration is touched.
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  for (HeaderMeters::Entry& e : state->meters->entries)
    Release(e, TrackStillExists(project, e));
  delete state->meters;
  state->meters = nullptr;
}

void TrackMeters_Place(TrackViewContext* ctx, TrackListState* state) {
  if (!state) return;
  if (!state->meters) {
    // If the table cannot be made, the headers go without meters until a later layout succeeds.
    state->meters = new (std::nothrow) HeaderMeters;
    if (!state->meters) return;
  }
  std::vector<HeaderMeters::Entry>& entries = state->meters->entries;
  for (HeaderMeters::Entry& e : entries) e.seen = false;
  const int rowHeight = state->metrics.lineHeight;
  for (int i = 0; i < state->headerCount; ++i) {
    const HeaderLayout& h = state->headers[i];
    QZTRACK* track = h.track;
    if (!track || track->type != QZTRACK_AUDIO) continue;
    HeaderMeters::Entry* e = Find(state, track);
    const bool wantOutput = g_appPrefs.trackMeters.outputShown && TrackMetersShown(h.outputMeter);
    const bool wantInput = (track->flags & QZTRACK_F_ARMED) && TrackMetersShown(h.inputMeter);
    if (!e) {
      if (!wantOutput && !wantInput) continue;
      entries.push_back(HeaderMeters::Entry{track, track->id, nullptr, nullptr, false, false});
      // Taken again after the push, which may have moved the whole vector; e is not used beyond
      // this pass of the loop.
      e = &entries.back();
    }
    e->seen = true;
    e->trackId = track->id;
    // Three cases. Switched off: the meter is freed. Room for it: it is made or adjusted. Switched
    // on but no room: the meter is kept, and the client call below stops its readings.
    if (!g_appPrefs.trackMeters.outputShown) {
      // The client goes first, while the meter it resets to no signal still exists.
      SetClient(*e, false);
      FreeMeter(e->output);
    } else if (TrackMetersShown(h.outputMeter)) {
      const uint32_t options = OutputOptions(state, h.outputMeter, rowHeight);
      if (!e->output) e->output = NewMeter(options, h.outputMeter, ctx->window, i, g_appPrefs.trackMeters.outputFloor);
      if (e->output) {
        // The id is the header's index, which shifts when tracks are moved, added or removed, so
        // an existing meter gets it anew.
        MeterInst_SetId(e->output, i);
        MeterInst_Move(e->output, &h.outputMeter);
        Restyle(e->output, options);
        // Set at each placement, because the project's bus mode or the track's output can have
        // changed since the meter was made.
        MeterInst_Message(e->output, kMeterSetChannels, 0x10000,
                          MetersSurround(track) ? kChannelsSurround : kChannelsStereo);
      }
    }
    // The engine measures the track only while its meter shows.
    SetClient(*e, e->output && wantOutput);
    // Disarming frees the input meter; an armed track whose header merely lacks room keeps it.
    if (!(track->flags & QZTRACK_F_ARMED)) {
      FreeMeter(e->input);
    } else if (wantInput) {
      // Input meters have a fixed row layout with a scale, so unlike output meters they need no
      // restyling when they move.
      const uint32_t options = (static_cast<uint32_t>(g_appPrefs.trackMeters.inputStyle) & kStoredLook) | kMeterCreated |
                               kMeterRowStyle | kMeterScale;
      if (!e->input) e->input = NewMeter(options, h.inputMeter, ctx->window, i, g_appPrefs.trackMeters.inputFloor);
      if (e->input) {
        MeterInst_SetId(e->input, i);
        MeterInst_Move(e->input, &h.inputMeter);
      }
    }
  }
  // Meters of tracks not laid out: a hidden track keeps them without a reading;
  // those of tracks that went are freed.
  QZPROJECT* project = ctx ? ctx->project : nullptr;
  // Runs backwards, so an erase shifts only entries already visited.
  for (size_t i = entries.size(); i-- > 0;) {
    HeaderMeters::Entry& e = entries[i];
    if (e.seen) continue;
    // Stricter than TrackStillExists: a track held just for undo does not count here. Its entry
    // goes, and the call below still removes its registration.
    const bool alive = project && Project_FindTrackById(project, e.trackId) == e.track;
    if (alive && (e.output || e.input)) {
      SetClient(e, false);
      continue;
    }
    Release(e, TrackStillExists(project, e));
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// The table keeps ownership; the pointer holds good until the next placement or destroy.
QzMeter* TrackMeters_Output(const TrackListState* state, const QZTRACK* track) {
  const HeaderMeters::Entry* e = Find(state, track);
  return e ? e->output : nullptr;
}

QzMeter* TrackMeters_Input(const TrackListState* state, const QZTRACK* track) {
  const HeaderMeters::Entry* e = Find(state, track);
  return e ? e->input : nullptr;
}

void TrackMeters_Paint(HDC dc, const TrackListState* state, const HeaderLayout* h) {
  const HeaderMeters::Entry* e = Find(state, h->track);
  if (!e) return;
  MeterGround ground{state, h};
  void* data = &ground;
  // The setting is tested again, because a meter can still exist between switching the setting off
  // and the layout that frees it.
  if (e->output && TrackMetersShown(h->outputMeter) && g_appPrefs.trackMeters.outputShown) MeterInst_Draw(e->output, dc, DrawBackground, data);
  if (e->input && TrackMetersShown(h->inputMeter)) MeterInst_Draw(e->input, dc, DrawBackground, data);
  const struct {
    const RECT* rect;
    UINT text;
  } labels[] = {{&h->inputMeterLabel, kIdsInputShort}, {&h->outputMeterLabel, kIdsOutputShort}};
  for (const auto& label : labels) {
    if (!TrackMetersShown(*label.rect)) continue;
    RECT r = *label.rect;
    // The same narrowed rectangle serves for measuring and drawing, so a text exactly as wide as
    // it still shows.
    InflateRect(&r, -kLabelInset, 0);
    SetTextColor(dc, Skin_GetColor(kText));
    HGDIOBJ old = SelectObject(dc, QzGetUIFont(100));
    // A label cut off would read as another word: it shows whole or not at all.
    const wchar_t* text = QzGetString(nullptr, label.text);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    if (size.cx <= r.right - r.left)
      DrawTextW(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The font is put back, not deleted: it came from QzGetUIFont and was not created here.
    SelectObject(dc, old);
  }
}

int TrackHeader_RefreshAllMeters(TrackViewContext* ctx, int64_t time, BOOL clear) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !g_appPrefs.trackMeters.outputShown || !state->meters) return 0;
  return DrawMeters(ctx, state, [&](const HeaderLayout& h, HeaderMeters::Entry& e) -> QzMeter* {
    if (!e.output || !TrackMetersShown(h.outputMeter)) return nullptr;
    float levels[kMeterMaxChannels];
    const int n = static_cast<int>(MeterInst_Message(e.output, kMeterGetChannels, 0, 0));
    // The whole array gets a value first, so a pair that is not read below goes to the meter as 0
    // and not as stray memory.
    std::fill(levels, levels + kMeterMaxChannels, clear ? -1.0f : 0.0f);
    // One pair per turn. With 2 channels just p = 0 runs; with 6, p = 0, 1 and 2 fill levels 0-1,
    // 2-3 and 4-5. With clear set the loop does not run and all channels stay at -1.
    for (int p = 0; !clear && 2 * p < n && p < 3; ++p) {
      int32_t values[2] = {};
      // A failed reading ends the loop, but the meter is still fed and drawn with what the array
      // holds. The call needs room for values, which are not used here.
      if (Track_GetMeterLevels(h.track, time, 0, kPairMasks[p], levels + 2 * p, values) != S_OK) break;
    }
    MeterInst_Message(e.output, kMeterSetLevels, static_cast<WPARAM>(n) << 16, reinterpret_cast<LPARAM>(levels));
    return e.output;
  });
}

int TrackHeader_UpdateInputMeters(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !state->meters) return 0;
  return DrawMeters(ctx, state, [&](const HeaderLayout& h, HeaderMeters::Entry& e) -> QzMeter* {
    const QZTRACK* track = h.track;
    if (!e.input || !TrackMetersShown(h.inputMeter) || !(track->flags & QZTRACK_F_ARMED)) return nullptr;
    // The levels belong to the track's record input, not to the track, so two tracks recording
    // from one input read the same port.
    const MixerChannel* port = Project_GetInputPort(track->project, Track_GetRecordDevice(track));
    float levels[2] = {-1.0f, -1.0f};
    int32_t clips[2] = {};
    if (!port || AudioInput_GetLevels(port->GetIndex(), levels, clips) != S_OK) {
      // Set again, since a failed call may already have written into the array.
      levels[0] = levels[1] = -1.0f;
    } else {
      // A clipped channel reading 0.98 is shown as 1.00001, one reading 1.2 keeps its value. This
      // comes before the channel copy below, so the clip shows on both bars.
      for (int c = 0; c < 2; ++c)
        if (clips[c] && levels[c] <= kClipShown) levels[c] = kClipShown;
      // A track that records one channel shows it on both bars: levels 0.2 and 0.7 become 0.7 and
      // 0.7 in mode 2. In other modes the two stay separate.
      if (track->audio.recordChannelMode == 1) levels[1] = levels[0];
      if (track->audio.recordChannelMode == 2) levels[0] = levels[1];
    }
    MeterInst_Message(e.input, kMeterSetLevels, 2 << 16, reinterpret_cast<LPARAM>(levels));
    return e.input;
  });
}

int TrackHeader_UpdateMeters(TrackViewContext* ctx, int64_t time, BOOL clear) {
  // C++ does not fix the order in which the operands of + are evaluated, so nothing may depend on
  // which of these passes runs first.
  return TrackHeader_RefreshAllMeters(ctx, time, clear) + TrackHeader_UpdateInputMeters(ctx) +
         TrackList_BusAreaUpdateMeters(ctx, time, clear);
}

int TrackHeader_ResetAllMeters(TrackViewContext* ctx) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !state->meters) return 0;
  // Accepts null, because a track may have just one of its two meters.
  const auto reset = [](QzMeter* meter) {
    if (!meter) return;
    ShowNoSignal(meter);
    MeterInst_Message(meter, kMeterDefaults, 0, 0);  // the holds and clip lamps go
  };
  return DrawMeters(ctx, state, [&](const HeaderLayout& h, HeaderMeters::Entry& e) -> QzMeter* {
    reset(e.output);
    reset(e.input);
    if (e.output && TrackMetersShown(h.outputMeter)) return e.output;
    return e.input && TrackMetersShown(h.inputMeter) ? e.input : nullptr;
  });
}

// Changes the levels held by the control and draws nothing itself.
void TrackHeader_ResetOutputMeter(TrackViewContext* ctx, const QZTRACK* track) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (state && g_appPrefs.trackMeters.outputShown) ShowNoSignal(TrackMeters_Output(state, track));
}

void TrackHeader_ResetInputMeter(TrackViewContext* ctx, const QZTRACK* track) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (state && track && (track->flags & QZTRACK_F_ARMED)) ShowNoSignal(TrackMeters_Input(state, track));
}

void TrackHeader_StepMeterFloor(TrackViewContext* ctx, BOOL up, QzMeter* meter, BOOL output) {
  if (!meter) return;
  // Floor and look are read before the step, since TrackHeader_ApplyMeterSettings finds out what
  // changed by comparing with them.
  const int32_t floor = static_cast<int32_t>(MeterInst_Message(meter, kMeterGetFloor, 0, 0));
  const int32_t style = static_cast<int32_t>(MeterInst_Message(meter, kMeterGetOptions, 0, 0));
  // The table runs from the lowest floor (the largest divisor) to the highest.
  static const int32_t kFloors[] = {1048576, 32768, 8192, 1024, 128, 16, 4};
  constexpr int kCount = static_cast<int>(sizeof(kFloors) / sizeof(kFloors[0]));
  // A floor that is not in the table stays as it is. From 1024, up gives 128 and down gives 8192;
  // the clamp holds 4 and 1048576 at the ends.
  int32_t next = floor;
  for (int i = 0; i < kCount; ++i)
    if (kFloors[i] == floor) next = kFloors[std::clamp(up ? i + 1 : i - 1, 0, kCount - 1)];
  MeterInst_Message(meter, kMeterSetFloor, 1, next);
  TrackHeader_ApplyMeterSettings(ctx, meter, floor, style, output);
}

// The meter must already carry the new settings, with the values from before the change passed in.
// The meter itself is also among those updated, which repeats what it has.
void TrackHeader_ApplyMeterSettings(TrackViewContext* ctx, QzMeter* meter, int32_t previousFloor,
                                    int32_t previousStyle, BOOL output) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state || !meter) return;
  const int32_t floor = static_cast<int32_t>(MeterInst_Message(meter, kMeterGetFloor, 0, 0));
  const uint32_t style = static_cast<uint32_t>(MeterInst_Message(meter, kMeterGetOptions, 0, 0));
  // Just the bits that differ are passed on. If the look bits go from 0101 to 0110, changed is
  // 0011: 0010 is set and 0001 cleared on the other meters, and their remaining bits are left
  // alone.
  const uint32_t changed = (style ^ static_cast<uint32_t>(previousStyle)) & kMeterLookBits;
  ForEachMeter(state, output, [&](QzMeter* m) {
    MeterInst_Message(m, kMeterSetOptions, changed & style, 1);
    MeterInst_Message(m, kMeterSetOptions, changed & ~style, 0);
    if (floor != previousFloor) MeterInst_Message(m, kMeterSetFloor, 0, floor);
    Invalidate(ctx, m, state);
  });
  int32_t& storedStyle = output ? g_appPrefs.trackMeters.outputStyle : g_appPrefs.trackMeters.inputStyle;
  // Stored bits outside the user's look survive the merge, and layout bits of this one meter do
  // not get into the preferences.
  storedStyle = static_cast<int32_t>((static_cast<uint32_t>(storedStyle) & ~kStoredLook) | (style & kStoredLook));
  (output ? g_appPrefs.trackMeters.outputFloor : g_appPrefs.trackMeters.inputFloor) = floor;
}

HMENU TrackMeters_CreateMenu(const QzMeter* meter) { return MeterInst_CreateMenu(meter); }

HMENU TrackMeters_CreateHeaderMenu(TrackViewContext* ctx, const QZTRACK* track) {
  const TrackListState* state = TrackList_GetState(ctx);
  if (!state || !track || track->type != QZTRACK_AUDIO) return nullptr;
  const QzMeter* meter = TrackMeters_Output(state, track);
  // Without an output meter the menu still opens with the two commands below, so switched-off
  // meters can be switched on again. The caller owns the menu.
  HMENU menu = meter ? TrackMeters_CreateMenu(meter) : CreatePopupMenu();
  if (!menu) return nullptr;
  if (meter) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // The setting stores the opposite of the item's text, so the check mark shows while it is zero.
  AppendMenuW(menu, MF_STRING | (g_appPrefs.trackMeters.outputHorizontal ? 0 : MF_CHECKED), kCmdVerticalMeters,
              QzGetString(nullptr, kCmdVerticalMeters));
  AppendMenuW(menu, MF_STRING | (g_appPrefs.trackMeters.outputShown ? MF_CHECKED : 0), kCmdShowOutputMeters,
              QzGetString(nullptr, kCmdShowOutputMeters));
  return menu;
}

BOOL TrackMeters_OnHeaderCommand(TrackViewContext* ctx, UINT command, const QZTRACK* track, LRESULT* result) {
  TrackListState* state = TrackList_GetState(ctx);
  if (!state) return FALSE;
  if (command == kCmdShowOutputMeters || command == kCmdVerticalMeters) {
    // A reference to the chosen preference, so one line below flips either of them.
    int32_t& setting = command == kCmdShowOutputMeters ? g_appPrefs.trackMeters.outputShown : g_appPrefs.trackMeters.outputHorizontal;
    setting = !setting;
    // The headers of every view lay out their meters again.
    RefreshFlags_Or(REFRESH_WORD_TRACK_HEADER, 1);
    // The flag asks for a new layout, and the placement after it makes, frees or turns the meters.
    // Hit-test results are marked stale because the header parts move.
    state->flags |= kListRelayout;
    ctx->interaction |= kInteractHitStale;
    if (ctx->window) InvalidateRect(ctx->window, &state->rows, FALSE);
    *result = 0;
    return TRUE;
  }
  const bool meterCommand = (command >= kMeterCmdFloorFirst && command <= kMeterCmdFloorLast) ||
                            (command >= kMeterCmdShowLabels && command <= kMeterCmdHoldValleys);
  // The result is left unwritten when the command is not one of these.
  if (!meterCommand) return FALSE;
  *result = TrackMeters_OnCommand(ctx, TrackMeters_Output(state, track), command, TRUE);
  // The command counts as handled even when the track has no output meter; the result is then 1.
  return TRUE;
}

LRESULT TrackMeters_OnCommand(TrackViewContext* ctx, QzMeter* meter, UINT command, BOOL output) {
  if (!meter) return 1;
  // Must be read before the command runs, as the meter changes its own settings while handling it.
  const int32_t floor = static_cast<int32_t>(MeterInst_Message(meter, kMeterGetFloor, 0, 0));
  const int32_t style = static_cast<int32_t>(MeterInst_Message(meter, kMeterGetOptions, 0, 0));
  const LRESULT result = MeterInst_Message(meter, WM_COMMAND, command, 0);
  // A nonzero answer means the meter did not carry out the command, so nothing is copied or
  // stored.
  if (result != 0) return result;
  // Resetting the clip lamps is this meter's alone; the rest applies to the kind.
  if (command != kMeterCmdResetClip) TrackHeader_ApplyMeterSettings(ctx, meter, floor, style, output);
  return 0;
}

LRESULT TrackMeters_OnMouse(TrackViewContext* ctx, const QZTRACK* track, uint32_t part, UINT message,
                            WPARAM wparam, LPARAM lparam) {
  TrackListState* state = TrackList_GetState(ctx);
  // Every part other than the output meter is treated as the input meter, so callers should send
  // meter parts only.
  const BOOL output = part == kPartOutputMeter;
  QzMeter* meter = output ? TrackMeters_Output(state, track) : TrackMeters_Input(state, track);
  if (!meter) return 1;
  switch (message) {
    case WM_RBUTTONUP: {
      HMENU menu = TrackMeters_CreateMenu(meter);
      if (!menu) return 1;
      // Read as signed values, since client coordinates can be negative with a captured mouse or
      // several monitors.
      POINT at = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ClientToScreen(ctx->window, &at);
      // The choice comes back as the return value and is not sent to the window as a command; 0
      // means the menu was closed without one.
      const UINT chosen =
          static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, ctx->window, nullptr));
      DestroyMenu(menu);
      if (chosen) TrackMeters_OnCommand(ctx, meter, chosen, output);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // A wheel movement away from the user steps up; a delta of exactly 0 also counts as up.
      TrackHeader_StepMeterFloor(ctx, GET_WHEEL_DELTA_WPARAM(wparam) >= 0, meter, output);
      return 0;
    default:
      // The meter answers nonzero for a message it took, the reverse of this function's answer, so
      // the value is turned round.
      return MeterInst_Message(meter, message, wparam, lparam) ? 0 : 1;
  }
}
