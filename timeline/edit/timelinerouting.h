// Commands and keys of the main timeline: the strip's WM_COMMAND reaches
// TrackView_OnCommand, which sends transport and script ids to the frame and
// runs the edit-tool, selection and nudge commands (the event area's keys are
// in eventkeys.h). Also the transport and host tables of the strip.
#pragma once

#include <windows.h>

#include "timeline/view/trackviewtypes.h"

// Command ids the main timeline runs itself.
enum : UINT {
  kCmdNudgeLeftByPixels = 30164,
  kCmdNudgeLeftByFrames = 30165,
  kCmdNudgeRightByPixels = 30170,
  kCmdNudgeRightByFrames = 30171,
  kCmdNudgeDown = 30172,
  kCmdNudgeUp = 30173,
  kCmdSelectAll = 32167,
  kCmdToolNormal = 32178,
  kCmdToolZoom = 32181,
  kCmdNextTool = 32197,
  kCmdPreviousTool = 32198,
  kCmdSelectToEnd = 32318,
};

// Whether TrackView_OnCommand carries out the id itself (the ids it hands to
// the frame are not counted).
bool MainTimeline_RunsCommand(UINT id);
// 0 when handled, 1 when the id is not the timeline's.
LRESULT TrackView_OnCommand(TrackViewContext* ctx, WPARAM wparam, LPARAM lparam);

const TrackViewTransport* MainTimeline_TransportTable();
// The main timeline's transport slots (null: none; a missing position slot
// asks the transport service). Every main timeline, made or to be made, uses them.
void MainTimeline_InstallTransport(const TrackViewTransport* table);
const TrackViewHost* MainTimeline_HostTable();
