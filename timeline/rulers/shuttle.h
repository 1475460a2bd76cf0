// Keys that drive playback of the main timeline: scrub keys climbing a
// ladder of rates, step keys setting a rate from a table, jog keys changing
// the rate in quarter steps while playing (or, stopped, trimming the event
// edge that has the key focus or moving the cursor), the scrub pause that
// remembers its key as the scrub-hold key, the shuttle stop, a short preview
// around the cursor and jumps between the project's CD items. The rate is the main timeline's rate
// control value whichever strip calls.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"
#include "timeline/timelinerate.h"
#include "timeline/view/layout/trackviewtypes.h"

// Command ids of the keys.
enum : UINT {
  kCmdCursorPreview = CMD_TRANSPORT_CURSOR_PREVIEW,
  kCmdScrubLeft = CMD_TRANSPORT_SCRUB_LEFT,
  kCmdScrubPause = CMD_TRANSPORT_SCRUB_PAUSE,
  kCmdScrubRight = CMD_TRANSPORT_SCRUB_RIGHT,
  kCmdShuttleStop = CMD_TRACK_VIEW_SHUTTLE_STOP,
  kCmdJogReverse = CMD_TRACK_VIEW_SHUTTLE_JOG_REVERSE,
  kCmdJogForward = CMD_TRACK_VIEW_SHUTTLE_JOG_FORWARD,
  kCmdStepReverseFirst = CMD_TRACK_VIEW_SHUTTLE_STEP_REVERSE_0,
  kCmdStepForwardFirst = CMD_TRACK_VIEW_SHUTTLE_STEP_FORWARD_0,
  kShuttleStepCommands = 10,
};

// Strip state bit: playback was started by the rate controls.
constexpr uint32_t kStatePlayedByRate = 0x8;
constexpr int kShuttleSpeedRows = 3;
constexpr int kShuttleSteps = 7;
constexpr double kJogStep = 0.25;

// The rate table's row ("JKL / shuttle speed"), the length of the preview
// around the cursor and the fastest scrub ("Maximum Scrub speed") are the
// preference block's.

// Installs the rate (null takes it back); without one nothing plays.
void Shuttle_InstallRate(ITimelineRate* service);

// The maximum rate of a row of the step table and one entry (steps 7 to 9
// give the row's maximum).
double Shuttle_MaximumRate(int row);
double Shuttle_StepRate(int row, int step);

void TrackView_ShuttleStep(TrackViewContext* ctx, int direction);
void TrackView_ShuttleSetStep(TrackViewContext* ctx, int step, bool reverse);
void TrackView_JogKey(TrackViewContext* ctx, int count, bool reverse, bool ctrl, bool alt, bool shift, bool frames);
void TrackView_ShuttleStop(TrackViewContext* ctx);
void TrackView_ShuttleClearHold();
void TrackView_SetScrubKey(UINT key);
void TrackView_CursorPreview(TrackViewContext* ctx, int64_t length);
void TrackView_CursorToCDMarker(TrackViewContext* ctx, int direction, bool extend, bool tracksOnly);
// The current rate of the main timeline's rate controls (0 without them).
double Shuttle_CurrentRate();

// The key commands above; 0 when handled, 1 when the id is not one of them.
LRESULT Shuttle_OnCommand(TrackViewContext* ctx, UINT id);
