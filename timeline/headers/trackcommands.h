// The track command dispatcher: every track command of the timeline (header
// buttons, header menus, track-list keys, the main timeline's routing) runs
// through TrackView_OnTrackCommand, on the given track or, when that track is
// selected, on every selected track, each edit inside one undo step.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct TrackViewContext;
struct TrackViewPane;

// Track commands.
enum : UINT {
  kCmdTrackRename = 72,
  kCmdTrackEditLevel = 74,
  kCmdTrackEditVolume = 66,
  kCmdTrackMute = 197,
  kCmdTrackSolo = 198,
  kCmdTrackArm = 199,
  kCmdTrackMoveUp = 256,
  kCmdTrackMoveDown = 257,
  kCmdDeleteTracks = 32166,
  kCmdInsertAudioTrack = 32169,
  kCmdInsertVideoTrack = 32170,
  kCmdDeleteTrack = 32372,
  kCmdMuteToggle = 32373,
  kCmdSoloToggle = 32374,
  kCmdDuplicateTracks = 32378,
  kCmdRenameTrack = 32379,
  kCmdArmToggle = 32984,
  kCmdMuteExclusive = 33082,
  kCmdSoloExclusive = 33083,
  kCmdToggleAutomationControls = 32599,
  kCmdTrackColourFirst = 41027,
  kCmdTrackColourLast = 41282,
  kCmdAutomationOff = 44601,
  kCmdAutomationRead = 44602,
  kCmdAutomationTouch = 44603,
  kCmdAutomationLatch = 44604,
  // Track groups.
  kCmdGroupSelected = 2260,
  kCmdUngroupSelected = 2261,
  kCmdGroupCollapse = 2264,
  kCmdGroupExpand = 2265,
  kCmdGroupRename = 2266,
  kCmdGroupMute = 2267,
  kCmdGroupSolo = 2268,
  kCmdTrackGroupMenu = 2271,
  kCmdTrackColourMenu = 33221,
  // Heights: the header buttons (their part numbers) and minimise or restore all.
  kCmdMinimizeAllTracks = 3,
  kCmdRestoreAllTracks = 4,
  kCmdTrackMinimize = 193,
  kCmdTrackMaximize = 194,
  kCmdGroupExpandButton = 242,
  kCmdGroupNameEdit = 241,
  // Playback rate: edit the rate text, set the normal rate to 0.25, 0.5, 1 or 2.
  kCmdEditRate = 36,
  kCmdNormalRateQuarter = 32849,
  kCmdNormalRateHalf = 32850,
  kCmdNormalRateOne = 32851,
  kCmdNormalRateTwo = 32852,
  // The edit commands, refused with the others that change the track list
  // while the takes of a recording are added.
  kCmdEditCut = 32162,
  kCmdEditCopy = 32163,
  kCmdEditPaste = 32164,
  // Handed to the main frame.
  kCmdFrameOpen = 32130,
  kCmdFramePreferences = 32313,
  // Inserting events at the time selection and the default track properties.
  kCmdInsertEmptyEvent = 32368,
  kCmdInsertTextMedia = 32369,
  kCmdInsertGeneratedMedia = 32370,
  kCmdInsertGeneratedMusic = 33093,
  kCmdDefaultTrackProperties = 32398,
  // Switches: video switches 0 to 4 and 5 (compositing child), the track
  // flags 0x4 and 0x8, mute of the trim value.
  kCmdVideoSwitch0 = 32510,
  kCmdVideoSwitch1 = 32511,
  kCmdVideoSwitch2 = 32512,
  kCmdVideoSwitch3 = 32513,
  kCmdVideoSwitch4 = 32515,
  kCmdCompositingChild = 205,
  kCmdTrackSwitch4 = 32375,
  kCmdTrackSwitch8 = 32376,
  kCmdMuteTrimValue = 33084,
  // Other names of header buttons' commands.
  kCmdTrackInvertPhase = 32392,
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
  kUndoOpVideoSwitch = 1156,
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
