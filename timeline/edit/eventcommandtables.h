// The event command dispatcher's further tables: event groups of the
// selection (select the group, group, ungroup, dissolve), the channel
// mapping, normalize and phase switches of the selected audio events, the
// video switches of the selected video events, fade curves chosen in the
// event menu, the track commands of a menu's target track, the commands that
// open windows of later libraries through the seams start-up installs (the
// trimmer, the media window, properties, the external editors, take render;
// timeline/edit/openers/eventopeners.h), the transition commands
// (timeline/edit/transitioncommands.h), and the commands whose components
// this build does not hold yet (or whose seam is not installed): those
// answer with the error box naming what they wait for, and change nothing.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"
#include "timeline/edit/eventcommands.h"
#include "timeline/view/layout/trackviewtypes.h"

class CQzAudioGraph;

// Undo steps of the group commands.
constexpr int kUndoOpNewGroup = 55;
constexpr int kUndoOpRemoveFromGroup = 56;
constexpr int kUndoOpDissolveGroup = 57;

enum : UINT {
  kCmdSelectGroup = CMD_EDIT_GROUP_SELECT_ALL,
  kCmdSelectGroupAlternative = CMD_EDIT_GROUP_SELECT_ALL_ALTERNATIVE,
  kCmdNewGroup = CMD_EDIT_GROUP_CREATE_NEW,
  kCmdNewGroupAlternative = CMD_EDIT_GROUP_CREATE_NEW_ALTERNATIVE,
  kCmdRemoveFromGroup = CMD_EDIT_GROUP_REMOVE_FROM,
  kCmdRemoveFromGroupAlternative = CMD_EDIT_GROUP_REMOVE_FROM_ALTERNATIVE,
  kCmdDissolveGroup = CMD_EDIT_GROUP_CLEAR,
  kCmdDissolveGroupAlternative = CMD_EDIT_GROUP_CLEAR_ALTERNATIVE,
  kCmdNormalize = CMD_EDIT_EVENT_NORMALIZE,
  kCmdInvertPhase = CMD_EDIT_EVENT_INVERT_PHASE,
  kCmdChannelsDisableLeft = CMD_EVENT_CHANNELS_DISABLE_LEFT,  // modes 1001..1006, then 1000 (CMD_EVENT_CHANNELS_DEFAULT)
  kCmdChannelsDefault = CMD_EVENT_CHANNELS_DEFAULT,
  kCmdVideoMaintainAspect = CMD_EDIT_EVENT_MAINTAIN_ASPECT_RATIO,
  kCmdVideoSmartResample = CMD_EDIT_EVENT_SMART_RESAMPLE,
  kCmdVideoForceResample = CMD_EDIT_EVENT_FORCE_RESAMPLE,
  kCmdVideoDisableResample = CMD_EDIT_EVENT_DISABLE_RESAMPLE,
  kCmdFadeCurveFirst = CMD_FADE_CROSSFADE_PAIR_FIRST,
  kCmdFadeCurveLast = CMD_FADE_OUT_LAST,
};

// String ids of the reasons a command is not available yet.
enum : UINT {
  IDS_WAITS_FOR_VIDEO_FX = 47050,
  IDS_WAITS_FOR_AUDIO_FX = 47051,
  IDS_WAITS_FOR_WINDOW = 47052,
  IDS_WAITS_FOR_EXTERNAL_EDITOR = 47053,
  IDS_WAITS_FOR_GENERATOR = 47054,
};
// The result of a command that waits for a component.
constexpr HRESULT kCommandWaitsForComponent = E_NOTIMPL;

// Runs the id when one of these tables holds it (result set, repaintHits
// set where the hit test goes stale); false when none does.
bool TrackView_RunCommandTables(TrackViewContext* ctx, UINT id, QZEVENT* event, const TrackViewCommandTarget* target,
                                HRESULT* result, bool* repaintHits);
// Whether the id is carried out (not only answered as unavailable).
bool TrackView_CommandTablesRun(UINT id);
// The reason string of a command that waits for a component, 0 for others.
UINT TrackView_CommandWaitsFor(UINT id);
// The event FX commands, which open the event's audio or video FX window
// through the FX windows the model knows; false for other commands.
bool TrackView_RunFxWindowCommand(TrackViewContext* ctx, UINT id, QZEVENT* event, HRESULT* result);
// Who runs take render's commands (Apply Non-Real-Time Event FX, Open Copy
// in Audio Editor) over the clicked event: a seam the program's start-up
// installs (shell/files/render/takerender.cpp); while none is installed they wait
// for it.
class ITrackViewTakeRenderer {
 public:
  virtual HRESULT Run(TrackViewContext* ctx, UINT id, QZEVENT* event) = 0;
  // The non-real-time effects dialog for the event with `graph`'s effects
  // chosen already, then the render of its take through them (an effect
  // drop's Add as Non-Real-Time Event FX); the graph is referenced as needed.
  virtual HRESULT RunThrough(TrackViewContext* ctx, QZEVENT* event, CQzAudioGraph* graph) = 0;

 protected:
  ~ITrackViewTakeRenderer() = default;
};
// Installs the renderer (null takes it back) and returns the one it replaces.
ITrackViewTakeRenderer* TrackView_InstallTakeRenderer(ITrackViewTakeRenderer* renderer);
// The installed renderer's RunThrough; E_NOTIMPL while none is installed.
HRESULT TrackView_RenderTakeThrough(TrackViewContext* ctx, QZEVENT* event, CQzAudioGraph* graph);
bool TrackView_HasTakeRenderer();
// The trimmer's and the event windows' openers: timeline/edit/openers/eventopeners.h.
