// Commands and keys of the main timeline: the strip's WM_COMMAND reaches
// TrackView_OnCommand, which sends transport and script ids to the frame and
// runs the edit-tool, selection and nudge commands (the event area's keys are
// in eventkeys.h). Also the transport and host tables of the strip.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "timeline/view/layout/trackviewtypes.h"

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
// The main timeline's host table: the timeline's own slots (commands, edit
// messages, owner-drawn menu items, help from the panes, controller input,
// the track list's zoom) and the slots the program installs over them.
const TrackViewHost* MainTimeline_HostTable();
// Installs the program's slots (every non-null slot of `slots` replaces the
// timeline's own; null takes them all back) and hands the whole table to a
// main timeline that already exists.
void MainTimeline_InstallHost(const TrackViewHost* slots);

// WM_HELP: the topic of the pane under the help point (the HELPINFO's screen
// point, in lparam) goes to the frame as the help context of a copy of the
// HELPINFO, and the frame opens it; 1 then, 0 when no pane there has a topic.
LRESULT MainTimeline_OnHelp(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);
// The help topic of the first pane whose rectangle holds a screen point: its
// help slot's answer, given the point in client coordinates; 0 when none.
LRESULT MainTimeline_HelpTopicAt(TrackViewContext* ctx, POINT screen);
// Controller input (private messages 0x7F0A-0x7F0E) for the focus track:
// 0x7F0D with a previous or next button index (wparam 3 or 4) moves the
// focus to the previous or next track of the same type, wrapping; 1 when handled.
LRESULT MainTimeline_OnControllerMessage(TrackViewContext* ctx, UINT message, WPARAM wparam, LPARAM lparam);

// Controller messages and their button actions.
enum : UINT {
  kMsgControllerAll = 0x7f0a,
  kMsgControllerButton = 0x7f0d,
};
enum : WPARAM {
  kControllerPreviousTrack = 3,
  kControllerNextTrack = 4,
};
