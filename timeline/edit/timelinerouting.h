// Commands and keys of the main timeline: the strip's WM_COMMAND reaches
// TrackView_OnCommand, which sends transport and script ids to the frame and
// runs the edit-tool, selection and nudge commands (the event area's keys are
// in eventkeys.h). Also the transport and host tables of the strip.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/trackviewtypes.h"

// Command ids the main timeline runs itself.
enum : UINT {
  kCmdNudgeLeftByPixels = CMD_TRACK_VIEW_NUDGE_LEFT_BY_PIXELS,
  kCmdNudgeLeftByFrames = CMD_TRACK_VIEW_NUDGE_LEFT_BY_FRAMES,
  kCmdNudgeRightByPixels = CMD_TRACK_VIEW_NUDGE_RIGHT_BY_PIXELS,
  kCmdNudgeRightByFrames = CMD_TRACK_VIEW_NUDGE_RIGHT_BY_FRAMES,
  kCmdNudgeDown = CMD_TRACK_VIEW_NUDGE_DOWN,
  kCmdNudgeUp = CMD_TRACK_VIEW_NUDGE_UP,
  kCmdSelectAll = CMD_EDIT_SELECT_ALL,
  kCmdToolNormal = CMD_EDIT_TOOL_NORMAL,
  kCmdToolZoom = CMD_EDIT_TOOL_ZOOM,
  kCmdNextTool = CMD_EDIT_TOOL_NEXT,
  kCmdPreviousTool = CMD_EDIT_TOOL_PREV,
  kCmdSelectToEnd = CMD_EDIT_SELECT_EVENT_TO_END,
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
