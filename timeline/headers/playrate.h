// The playback-rate controls in the track list's bottom strip: the rate
// text, a shuttle slider that plays at the rate it is pulled to and springs
// back when released, and a normal-rate slider that sets the rate playback
// normally runs at. The transport's rate is set through the setter start-up
// installs (the transport client lives above the timeline).
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/timelinerate.h"

struct TrackViewContext;
struct TrackListState;

// The mapping between slider positions and rates.
struct PlayRateMapping {
  bool linear = true;        // "Linear Scrub"
  double upperBound = 4.0;   // "Audio playback speed upper bound" (L)
  double maxScrub = 20.0;    // "Maximum Scrub speed" (U)
};
// The mapping the preference block gives.
PlayRateMapping PlayRate_Mapping();

constexpr int32_t kShuttleRange = 1536;
constexpr int32_t kNormalRateRange = 1152;

int32_t Rate_ToSliderPosition(double rate, const PlayRateMapping& mapping);
double Rate_FromSliderPosition(int32_t position, const PlayRateMapping& mapping);

// The transport's rate the rate controls set (the shuttle's interface); null
// takes it back, and without one (no transport) the rate is left.
void PlayRate_InstallRate(ITimelineRate* rate);

// The strip's current rate, shown by the shuttle slider and the rate text.
void TrackView_SetPlaybackRate(TrackViewContext* ctx, double rate);
// Commands CMD_TRACK_NORMAL_RATE_QUARTER-CMD_TRACK_NORMAL_RATE_TWO: a normal rate in (0, 2]; S_FALSE for any other.
HRESULT TrackList_SetNormalRate(TrackViewContext* ctx, double rate);
// A rate typed into the rate text (in percent): outside -U..U nothing
// changes (S_FALSE); a positive rate also becomes the normal rate.
HRESULT TrackList_ApplyTypedRate(TrackViewContext* ctx, const wchar_t* text);
// While playback runs, the playing rate a quarter up (direction > 0) or down,
// on a whole quarter and within the audio playback speed bound (either way);
// S_FALSE while nothing plays, E_INVALIDARG for a direction of 0.
HRESULT TrackList_StepPlayingRate(TrackViewContext* ctx, int direction);
// Command 36: an edit box over the rate text.
HRESULT TrackList_EditRate(TrackViewContext* ctx);

// Layout and painting in the bottom strip `strip`: the rate text, with the
// normal rate's text below it while the normal-rate slider is dragged, then
// the shuttle above the normal-rate slider. A layout after "Linear Scrub" or
// "Maximum Scrub speed" changed keeps the normal rate within the fastest scrub.
void PlayRate_Layout(TrackListState* state, const RECT* strip);
void PlayRate_Paint(HDC dc, const TrackListState* state, HFONT font);
// The part of the bottom strip under the point: 34 shuttle, 35 normal rate, 36 rate text, else 32.
uint32_t PlayRate_PartAt(const TrackListState* state, int x, int y);
// Slider drags: a press, moves and the release (or cancel) on part 34 or 35.
void PlayRate_BeginDrag(TrackViewContext* ctx, uint32_t part, int x);
void PlayRate_DragTo(TrackViewContext* ctx, uint32_t part, int x);
void PlayRate_EndDrag(TrackViewContext* ctx, uint32_t part);
// Pulls the shuttle to a slider position (-kShuttleRange..kShuttleRange) as
// a drag of it does (the event area's cursor scrub); PlayRate_EndDrag on the
// shuttle part lets it go.
void PlayRate_ShuttleToPosition(TrackViewContext* ctx, int32_t position);
// The mouse wheel over the shuttle slider pulls it a step per notch (playing
// when nothing played); leaving the slider lets it go as a release does.
void PlayRate_Wheel(TrackViewContext* ctx, int delta);
void PlayRate_WheelLeave(TrackViewContext* ctx);
bool PlayRate_IsWheelDriving();
