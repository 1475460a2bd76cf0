// The track command dispatcher: every track command of the timeline (header
// buttons, header menus, track-list keys, the main timeline's routing) runs
// through TrackView_OnTrackCommand, on the given track or, when that track is
// selected, on every selected track, each edit inside one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/commandids.h"

struct QZPROJECT;
struct QZTRACK;
struct TrackViewContext;
struct TrackViewPane;

// Track commands.
enum : UINT {
  kCmdTrackRename = 72,
  kCmdTrackEditLevel = 74,
  kCmdTrackEditVolume = 66,
  kCmdTrackEditSendLevel = 235,  // typed entry of the send level the multipurpose slider shows
  kCmdTrackMute = 197,
  kCmdTrackSolo = 198,
  kCmdTrackArm = 199,
  kCmdTrackMoveUp = 256,
  kCmdTrackMoveDown = 257,
  kCmdDeleteTracks = CMD_EDIT_DELETE,
  kCmdInsertAudioTrack = CMD_INSERT_AUDIO_TRACK,
  kCmdInsertVideoTrack = CMD_INSERT_VIDEO_TRACK,
  kCmdDeleteTrack = CMD_TRACK_DELETE,
  kCmdMuteToggle = CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE,
  kCmdSoloToggle = CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO,
  kCmdDuplicateTracks = CMD_TRACK_DUPLICATE,
  kCmdRenameTrack = CMD_TRACK_VIEW_TRACK_RENAME,
  kCmdArmToggle = CMD_TRACK_ARM_TOGGLE,
  kCmdMuteExclusive = CMD_TRACK_VIEW_TRACK_TOGGLE_MUTE_EXCLUSIVE,
  kCmdSoloExclusive = CMD_TRACK_VIEW_TRACK_TOGGLE_SOLO_EXCLUSIVE,
  kCmdToggleAutomationControls = CMD_TRACK_VIEW_TRACK_SHOW_AUTOMATION_CONTROLS,
  kCmdTrackColourFirst = CMD_TRACK_COLOUR_FIRST,
  kCmdTrackColourLast = CMD_TRACK_COLOUR_LAST,
  kCmdAutomationOff = CMD_TRACK_VIEW_TRACK_AUTOMATION_OFF,
  kCmdAutomationRead = CMD_TRACK_VIEW_TRACK_AUTOMATION_READ,
  kCmdAutomationTouch = CMD_TRACK_VIEW_TRACK_AUTOMATION_TOUCH,
  kCmdAutomationLatch = CMD_TRACK_VIEW_TRACK_AUTOMATION_LATCH,
  // Track groups.
  kCmdGroupSelected = CMD_TRACK_VIEW_TRACK_CREATE_TRACK_GROUP,
  kCmdUngroupSelected = CMD_TRACK_VIEW_TRACK_REMOVE_FROM_TRACK_GROUP,
  kCmdGroupCollapse = CMD_TRACK_VIEW_TRACK_COLLAPSE_TRACK_GROUP,
  kCmdGroupExpand = CMD_TRACK_VIEW_TRACK_EXPAND_TRACK_GROUP,
  kCmdGroupRename = CMD_TRACK_VIEW_TRACK_RENAME_TRACK_GROUP,
  kCmdGroupMute = CMD_TRACK_GROUP_MUTE,
  kCmdGroupSolo = CMD_TRACK_GROUP_SOLO,
  kCmdTrackGroupMenu = CMD_TRACK_GROUP_MENU,
  kCmdTrackColourMenu = CMD_TRIMMER_TOGGLE_VIDEO_PREVIEW,
  // Heights: the header buttons (their part numbers) and minimise or restore all.
  kCmdMinimizeAllTracks = 3,
  kCmdRestoreAllTracks = 4,
  kCmdTrackMinimize = 193,
  kCmdTrackMaximize = 194,
  kCmdGroupExpandButton = 242,
  kCmdGroupNameEdit = 241,
  // Playback rate: edit the rate text, set the normal rate to 0.25, 0.5, 1 or 2.
  kCmdEditRate = 36,
  kCmdNormalRateQuarter = CMD_TRACK_NORMAL_RATE_QUARTER,
  kCmdNormalRateHalf = CMD_TRACK_NORMAL_RATE_HALF,
  kCmdNormalRateOne = CMD_TRACK_NORMAL_RATE_ONE,
  kCmdNormalRateTwo = CMD_TRACK_NORMAL_RATE_TWO,
  // The edit commands, refused with the others that change the track list
  // while the takes of a recording are added.
  kCmdEditCut = CMD_EDIT_CUT,
  kCmdEditCopy = CMD_EDIT_COPY,
  kCmdEditPaste = CMD_EDIT_PASTE,
  // Handed to the main frame.
  kCmdFrameOpen = CMD_FILE_OPEN,
  kCmdFramePreferences = CMD_OPTIONS_PREFERENCES,
  // Inserting events at the time selection and the default track properties.
  kCmdInsertEmptyEvent = CMD_INSERT_EMPTY_EVENT,
  kCmdInsertTextMedia = CMD_INSERT_TEXT_MEDIA,
  kCmdInsertGeneratedMedia = CMD_INSERT_GENERATED_MEDIA,
  kCmdInsertGeneratedMusic = CMD_INSERT_GENERATED_MUSIC,
  kCmdDefaultTrackProperties = CMD_TRACK_DEFAULT_PROPERTIES,
  // Switches: video switches 0 to 4 and 5 (compositing child), the track
  // flags 0x4 and 0x8, mute of the trim value.
  kCmdVideoSwitch0 = CMD_TRACK_VIDEO_SWITCH_0,
  kCmdVideoSwitch1 = CMD_TRACK_VIDEO_SWITCH_1,
  kCmdVideoSwitch2 = CMD_TRACK_VIDEO_SWITCH_2,
  kCmdVideoSwitch3 = CMD_TRACK_VIDEO_SWITCH_3,
  kCmdVideoSwitch4 = CMD_TRACK_VIDEO_SWITCH_4,
  kCmdCompositingChild = 205,
  kCmdTrackSwitch4 = CMD_TRACK_SWITCH_4,
  kCmdTrackSwitch8 = CMD_TRACK_SWITCH_8,
  kCmdMuteTrimValue = CMD_TRACK_VIEW_TRACK_TOGGLE_NON_AUTOMATED_MUTE,
  // Other names of header buttons' commands.
  kCmdTrackInvertPhase = CMD_TRACK_INVERT_PHASE,
  kCmdRecordInputButton = 217,
};

// Undo operation codes of the track commands.
enum : int {
  kUndoOpTrackColour = 14,
  kUndoOpDuplicateTracks = 25,
  kUndoOpDeleteTracks = 26,
  kUndoOpMoveTracks = 27,
  kUndoOpInsertTrack = 11,
  kUndoOpRenameTrack = 13,
  // A video switch 0 to 4: "%s Change" with the switch's name, each switch
  // its own text (the compositing child switch has a step of its own, 1156).
  kUndoOpVideoSwitch = 1133,
};

// The answer of a command that waits for a component this build does not
// have; the error box names what it waits for.
constexpr HRESULT kTrackCommandWaits = E_NOTIMPL;

// Answers 1 when the command was not run, 0 (or another non-negative value)
// when it ran, a negative code on failure (also shown in the error box).
LRESULT TrackView_OnTrackCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT command, LPARAM argument,
                                 QZTRACK* track);

// The video switches, the track flags 0x4 and 0x8 and the commands handed to
// the frame or waiting for a component; FALSE when the command is none of them.
BOOL TrackCommands_OnSwitchCommand(TrackViewContext* ctx, UINT command, LPARAM argument, QZTRACK* track,
                                   LRESULT* result);

// Duplicates the track, or every selected track when it is selected or none
// is given; the copies go below the last selected track.
HRESULT Track_Duplicate(TrackViewContext* ctx, QZTRACK* track);
// Deletes the track, or every selected track when it is selected or none is
// given; the strip (when given) lets go of the selected events.
HRESULT Track_DeleteSelected(QZPROJECT* project, QZTRACK* track, TrackViewContext* strip = nullptr);
// Moves every selected track before the track at `index` (-1 or the end:
// append) as a drop of the kind (trackreorder.h; 0 works it out from the
// list), in one undo step; S_FALSE when nothing moves.
HRESULT TrackList_MoveSelectedTracks(TrackViewContext* ctx, int index, int kind = 0);
