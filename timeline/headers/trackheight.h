// Track heights of the main timeline: every track row has its own height
// (kept on the track in pixels at the strip's reference scale), rows can be
// minimised one by one or all together, stepped larger or smaller, reset to
// the default heights, or one track can fill the view (maximised). The row
// layout of the strip reads the heights through the hook the track list
// installs (TrackHeight_InstallRows).
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTRACK;
struct TrackViewContext;

constexpr int32_t kTrackMinRowHeight = 23;
constexpr int32_t kTrackMaxRowHeight = 1000;
constexpr int32_t kTrackRestoredHeight = 46;
// Stored heights are pixels at the scale where one row of kRowUnits is this high.
constexpr int32_t kReferenceRowHeight = 68;
// The minimised state to return to when minimising all tracks is undone.
constexpr uint32_t kTrackFlagMinimizedSaved = 0x2000000;

// Modes of TrackView_NextHeightStep.
enum : int { kHeightStepSmaller = 0, kHeightStepLarger = 1, kHeightStepCount = 2 };

// The next smaller or larger step from `current` for a visible height `visible`,
// or the number of candidate steps.
int32_t TrackView_NextHeightStep(int32_t visible, int mode, int32_t current);

// Stored pixels <-> strip pixels at the current vertical zoom.
int32_t TrackHeight_ToScreen(const TrackViewContext* ctx, int32_t stored);
int32_t TrackHeight_FromScreen(const TrackViewContext* ctx, int32_t pixels);
// The visible track-area height in stored pixels.
int32_t TrackHeight_VisibleHeight(const TrackViewContext* ctx);

// The row height of the track at the index in stored pixels: 0 for a member
// of a collapsed group, the visible height while a track is maximised, 23
// when minimised, else its height; a group's header adds the group header row.
int32_t TrackView_TrackRowHeight(int index, const TrackViewContext* ctx);
// The same for a track of the strip (0 when it is not one of the project's).
int32_t TrackView_GetTrackRowHeight(const TrackViewContext* ctx, const QZTRACK* track);
// The group header row's height in stored pixels.
int32_t TrackHeight_GroupHeaderHeight(const TrackViewContext* ctx);

// Stores a track's height and lays the strip out again.
void TrackView_SetTrackHeight(TrackViewContext* ctx, QZTRACK* track, int32_t height);
// Sets a row height within 23..1000 (a height of -1 takes `pixels`, a height
// on screen); with `keep` an unchanged height does nothing.
void TrackView_SetTrackRowHeight(TrackViewContext* ctx, QZTRACK* track, int32_t pixels, int32_t height, BOOL keep);
// Toggle 1 minimises every track or gives each its own earlier state back;
// toggle 0 restores every track to 46 pixels.
void TrackView_SetAllTracksMinimized(TrackViewContext* ctx, BOOL toggle);
// Delta 0 resets the default heights; -1 and +1 step down or up (by one
// pixel when `exact`).
void TrackView_ChangeTrackHeight(TrackViewContext* ctx, int delta, BOOL exact);
// True while every track is minimised and no track is maximised.
bool TrackView_AreAllTracksMinimized(const TrackViewContext* ctx);
// True while one track fills the view.
bool TrackView_IsTrackMaximized(const TrackViewContext* ctx);
// Starts or ends the state in which one track fills the view (no relayout).
void TrackHeight_SetMaximized(TrackViewContext* ctx, bool on);
// The header's minimise and maximise buttons on the track at the index.
void TrackView_ToggleTrackMinimized(TrackViewContext* ctx, int index);
void TrackView_ToggleTrackMaximized(TrackViewContext* ctx, int index);

// Installs (or takes back) the per-track row heights of the strip's layout.
void TrackHeight_InstallRows(TrackViewContext* ctx, bool install);
