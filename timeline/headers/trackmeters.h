// The level meters of the audio track headers: each audio track's output
// meter and, while the track is armed for recording, its record input meter.
// The meters are kernel meter controls (kernel/ui/qzmeter.h) that live across
// layouts; the header layout gives their rectangles, the periodic refresh
// feeds them the engine's track levels and the record inputs' levels, and the
// header mouse hands them their parts' messages. Every meter of a kind, in
// every track list, shares its floor and look: the preferences of
// framework/trackmeterprefs.h, which new meters start from.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/ui/qzmeter.h"
#include "kernel/vocabulary/commandids.h"
#include "timeline/headers/tracklist.h"

struct QZTRACK;
struct TrackViewContext;

// Frees every meter and lets go of the meter readings of the strip's tracks.
void TrackMeters_Destroy(TrackViewContext* ctx, TrackListState* state);
// After a layout: creates, moves and re-identifies the meters of the laid-out
// headers, registers a visible output meter as its track's meter client (and
// unregisters a hidden one, showing no signal), destroys the input meters of
// disarmed tracks, every meter while output meters are switched off, and the
// meters of tracks that went.
void TrackMeters_Place(TrackViewContext* ctx, TrackListState* state);
// A track's meters, null when it has none.
QzMeter* TrackMeters_Output(const TrackListState* state, const QZTRACK* track);
QzMeter* TrackMeters_Input(const TrackListState* state, const QZTRACK* track);
// Draws a header's meters (and the input meter's label) as they stand.
void TrackMeters_Paint(HDC dc, const TrackListState* state, const HeaderLayout* header);

// The periodic refresh of every output meter at a time (100-ns units;
// `clear`: no signal), drawn into the strip window; nothing while output
// meters are switched off. Answers the number of meters drawn.
int TrackHeader_RefreshAllMeters(TrackViewContext* ctx, int64_t time, BOOL clear);
// The input meters of the armed tracks from their record inputs; a clipped
// channel shows at least 1.00001. Answers the number of meters drawn.
int TrackHeader_UpdateInputMeters(TrackViewContext* ctx);
// The periodic pass over a strip's meters: every output meter at the time
// (`clear`: no signal), then the armed tracks' input meters. Answers the number
// of meters drawn.
int TrackHeader_UpdateMeters(TrackViewContext* ctx, int64_t time, BOOL clear);
// Every header meter of the strip back to no signal with its holds and clip
// lamps cleared (a play's start). Answers the number of meters drawn.
int TrackHeader_ResetAllMeters(TrackViewContext* ctx);
// Drops a track's meter to no signal.
void TrackHeader_ResetOutputMeter(TrackViewContext* ctx, const QZTRACK* track);
void TrackHeader_ResetInputMeter(TrackViewContext* ctx, const QZTRACK* track);
// Moves a meter's floor one step up (toward -12 dB) or down and gives it to
// every meter of its kind.
void TrackHeader_StepMeterFloor(TrackViewContext* ctx, BOOL up, QzMeter* meter, BOOL output);
// Copies one meter's floor and look to every meter of its kind and keeps them
// as the kind's settings; the orientation bit is not kept.
void TrackHeader_ApplyMeterSettings(TrackViewContext* ctx, QzMeter* meter, int32_t previousFloor,
                                    int32_t previousStyle, BOOL output);
// Mouse messages on a meter part: a click clears its holds and clip lamps,
// the wheel steps the floor, a right click opens the meter menu (range, show
// labels, reset clip, hold peaks and valleys) whose choice applies to every
// meter of the kind. Answers 0 when the message was the meter's.
LRESULT TrackMeters_OnMouse(TrackViewContext* ctx, const QZTRACK* track, uint32_t part, UINT message,
                            WPARAM wparam, LPARAM lparam);
// The meter menu of a meter: its range items (those within its range, the
// floor marked), show labels, reset clip, hold peaks and hold valleys.
HMENU TrackMeters_CreateMenu(const QzMeter* meter);
// The header menu's "Meters" sub-menu of an audio track: its output meter's
// menu, "Use Vertical Meters" (checked while output meters are columns rather
// than rows) and "Show Output Meters" (checked while they show); and its
// commands (FALSE when the command is none of them).
constexpr UINT kCmdMetersMenu = CMD_TRACK_METERS_MENU;
constexpr UINT kCmdVerticalMeters = CMD_TRACK_VERTICAL_METERS;
constexpr UINT kCmdShowOutputMeters = CMD_TRACK_SHOW_OUTPUT_METERS;
HMENU TrackMeters_CreateHeaderMenu(TrackViewContext* ctx, const QZTRACK* track);
BOOL TrackMeters_OnHeaderCommand(TrackViewContext* ctx, UINT command, const QZTRACK* track, LRESULT* result);
// Runs a meter menu command on the meter and applies the result to its kind.
LRESULT TrackMeters_OnCommand(TrackViewContext* ctx, QzMeter* meter, UINT command, BOOL output);
