/*
 * Carries out the commands picked on track headers and in the track list. TrackView_OnTrackCommand
 * passes a command to Dispatch, which offers it to one group of handlers after another until one
 * claims it; commands for the whole list come before those that need a track. Results share one
 * convention: 0 is done, 1 is refused or unknown, and a negative value is a failed HRESULT, which
 * the entry point shows in an error box. Handlers that change tracks usually work on the selection
 * when the track given belongs to it, and finish with Changed so that the headers are laid out and
 * painted anew.
 */
#include "timeline/headers/trackcommands.h"

#include "timeline/headers/audiosend.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "kernel/base/qzlist.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/automation/automation.h"
#include "model/core/project.h"
#include "model/core/compositing.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/core/tracksettings.h"
#include "model/mixer/mixervisibility.h"
#include "model/edit/trackremoval.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/storage/trackstream.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/recordarm.h"
#include "kernel/text/qzlang.h"
#include "timeline/headers/playrate.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheader.h"
#include "timeline/envelopes/fxautomationmenu.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/trackrouting.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistcompositing.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "model/core/ganggeneration.h"
#include "model/lifecycle/tracklifecycle.h"

namespace {

constexpr int kTrackCommandsUndoOpAddTrack = 23;
constexpr UINT kErrorBoxStyle = MB_OK | MB_ICONEXCLAMATION;  // 48
constexpr UINT kErrorBoxKind = 8;
constexpr UINT IDS_GROUP_NOT_CONTIGUOUS = 2272;

bool Selected(const QZTRACK* track) { return (track->flags & QZTRACK_F_SELECTED) != 0; }
// The high bit of GetKeyState is the key being down, as of the input message this thread last took
// from its queue; the low bit is only the toggle state.
bool CtrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// A null context gives a null project, so callers need to test one pointer only.
QZPROJECT* ProjectOf(TrackViewContext* ctx) { return ctx ? ctx->project : nullptr; }

// The track alone, or every selected track when it is selected.
std::vector<QZTRACK*> TrackCommandsTargets(TrackViewContext* ctx, QZTRACK* track) {
  std::vector<QZTRACK*> out;
  // No track gives an empty list even when other tracks are selected.
  if (!track) return out;
  // With tracks 1 and 3 selected, a command on track 3 yields 1 and 3, while a command on track 2
  // yields track 2 alone and leaves the selection out of it.
  if (!Selected(track)) {
    out.push_back(track);
    return out;
  }
  // Targets come in list order and are not filtered by type, so audio and video tracks can stand
  // side by side in the result.
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
    if (Selected(TrackView_TrackAt(ctx, i))) out.push_back(TrackView_TrackAt(ctx, i));
  return out;
}

// Common end of the handlers here that alter what a header shows. The list state can be null, in
// which case there is no layout to mark, but the hit result still becomes stale and the view is
// still repainted.
void Changed(TrackViewContext* ctx) {
  if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
  ctx->interaction |= kInteractHitStale;
  TrackView_InvalidateAll(ctx, 0);
}

void Notify(QZTRACK* track, uint32_t mask) {
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, mask, track);
}

// Gives the targets a colour index within a single undo step. Tracks that already have the colour
// are passed over, so they add no record and send no notice.
LRESULT SetColour(TrackViewContext* ctx, QZTRACK* track, int32_t colour) {
  QZPROJECT* project = ProjectOf(ctx);
  UndoBegin(project, kUndoOpTrackColour, nullptr);
  bool changed = false;
  for (QZTRACK* t : TrackCommandsTargets(ctx, track)) {
    if (t->colorIndex == colour) continue;
    // The record has to be made before the assignment, while the track still holds its old colour;
    // made afterwards, it would find the new one.
    UndoRecordTrack(project, t, kUndoKindTrackHeader, 0);
    t->colorIndex = colour;
    Notify(t, kChangeMaskState);
    changed = true;
  }
  // When no target changed, the project is not marked as modified. UndoEnd runs either way,
  // because it closes the step opened by UndoBegin.
  if (changed) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  Changed(ctx);
  return 0;
}

// Mute and solo are kept with the project's mute and solo snapshot, not in undo steps.
LRESULT ToggleFlag(TrackViewContext* ctx, QZTRACK* track, uint32_t flag, bool exclusive) {
  QZPROJECT* project = ProjectOf(ctx);
  // The track given decides the new state for all targets, so a mixed selection ends up uniform:
  // if it is unmuted and another selected track is muted, both end up muted.
  const bool on = (track->flags & flag) == 0;
  const std::vector<QZTRACK*> targets = TrackCommandsTargets(ctx, track);
  for (QZTRACK* t : targets) Track_SetFlags(t, on ? flag : 0, flag);
  // Exclusive clears the flag on the other tracks of the same type, also when the toggle has just
  // switched it off: an exclusive solo on an audio track that is already soloed leaves no audio
  // track outside the targets soloed. Tracks of another type keep their flag.
  if (exclusive) {
    for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
      QZTRACK* other = TrackView_TrackAt(ctx, i);
      if (other->type != track->type) continue;
      // Targets already have their new state from the loop above; without this test an exclusive
      // solo would clear the very tracks it had just soloed.
      bool isTarget = false;
      for (QZTRACK* t : targets) isTarget |= t == other;
      if (!isTarget) Track_SetFlags(other, 0, flag);
    }
  }
  for (QZTRACK* t : targets) Notify(t, kChangeMaskState);
  if (project) {
    // Runs after both loops, so that the effective mute is worked out from the final flags of all
    // tracks and not from a half-changed set.
    Project_UpdateEffectiveMute(project);
    Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  }
  Changed(ctx);
  return 0;
}

// True while the track shows its automation controls and its automation is in read mode. A track
// without an automation object is not refused, nor is one whose controls are hidden.
bool MuteRefused(const QZTRACK* track) {
  return TrackControl_ShowsAutomation(track) && track->automation &&
         track->automation->GetAutomationMode() == kAutomationRead;
}

LRESULT ToggleAutomationControls(TrackViewContext* ctx, QZTRACK* track) {
  // With the channels' automation controls switched off (metric 10796) the display is not switched.
  if (!g_enginePrefs.automationControlsEnabled) return 1;
  // As with mute, the track given sets the direction for all targets, so a mixed selection ends
  // with the controls shown on all of them or on none.
  const bool on = !TrackControl_ShowsAutomation(track);
  for (QZTRACK* t : TrackCommandsTargets(ctx, track))
    t->flags = on ? t->flags | QZTRACK_F_AUTOMATION_CTRLS : t->flags & ~QZTRACK_F_AUTOMATION_CTRLS;
  Automation_BumpGangGeneration();
  if (ctx->project) Project_SetChanged(ctx->project, QZCHANGE_TRACK_FLAGS);
  Changed(ctx);
  return 0;
}

// Sets the automation state in whichever place the track keeps it: the automation object if it has
// one, otherwise the values stored in the track itself. The write mode is changed only when the
// state is write, so switching to off or read keeps the earlier touch or latch choice.
LRESULT SetAutomationMode(TrackViewContext* ctx, QZTRACK* track, int32_t state, int32_t writeMode) {
  for (QZTRACK* t : TrackCommandsTargets(ctx, track)) {
    if (t->automation) {
      t->automation->SetAutomationState(state, FALSE);
      if (state == kAutomationWrite) t->automation->SetWriteMode(writeMode, FALSE);
    } else {
      // This call takes all three values at once, so the write mode and adjustment that are not to
      // change are passed back as they are.
      Track_SetAutomationModes(t, state, state == kAutomationWrite ? writeMode : t->automationValues.writeMode,
                               t->automationValues.adjustment);
    }
    Notify(t, kChangeMaskAutomationMode);
  }
  Changed(ctx);
  return 0;
}

// Adds a track at the index of the given one, or passes -1 as the index when there is none, then
// gives the new track the focus. The step is closed on failure too, but then holds no record.
LRESULT InsertTrack(TrackViewContext* ctx, QZTRACK* before, int type) {
  QZPROJECT* project = ProjectOf(ctx);
  if (!project) return 1;
  // Without the legacy path behaviour an untitled project takes no new tracks.
  if (!g_appPrefs.editing.legacyPathBehavior && Project_IsUntitled(project)) return 1;
  const int index = before ? Project_FindTrackIndex(project, before) : -1;
  UndoBegin(project, kTrackCommandsUndoOpAddTrack, nullptr);
  QZTRACK* made = nullptr;
  HRESULT hr = Project_AddTrack(&made, project, type, index, nullptr, FALSE);
  if (SUCCEEDED(hr) && made) {
    // Recorded after the add, unlike a colour change, because the record is about the new track,
    // which must exist first.
    UndoRecordTrack(project, made, kUndoKindTrackAdded, 0);
    UndoMarkModified(project);
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeAdded, kChangeMaskNone, made);
  }
  UndoEnd(project, FALSE);
  // The index is looked up from the project again rather than reused, since the value passed to
  // the add may have been -1.
  if (SUCCEEDED(hr) && made) TrackView_SetFocusTrack(ctx, Project_FindTrackIndex(project, made), kFocusSelectAlone, TRUE);
  Changed(ctx);
  return FAILED(hr) ? hr : 0;
}

// Moves one track a single place up (-1) or down (1) by way of the move for selected tracks. A
// track at the end it would move towards is refused with 1 before any selection flag is touched.
LRESULT MoveOne(TrackViewContext* ctx, QZTRACK* track, int direction) {
  QZPROJECT* project = ProjectOf(ctx);
  const int index = Project_FindTrackIndex(project, track);
  const int count = TrackView_TrackCount(ctx);
  const int target = index + direction;
  if (index < 0 || target < 0 || target >= count) return 1;
  // Select only this track for the move, then put the selection back.
  std::vector<uint32_t> selection(static_cast<size_t>(count));
  // The move acts on the selection, so without this step other selected tracks would travel along.
  // Flags are saved by row, not by track.
  for (int i = 0; i < count; ++i) {
    QZTRACK* t = TrackView_TrackAt(ctx, i);
    selection[static_cast<size_t>(i)] = t->flags & QZTRACK_F_SELECTED;
    t->flags = t == track ? t->flags | QZTRACK_F_SELECTED : t->flags & ~QZTRACK_F_SELECTED;
  }
  // The argument is the gap to drop into, counted in rows before the move. Track 3 going up goes
  // to gap 2; track 1 going down has target 2 and goes to gap 3, just below track 2.
  const HRESULT hr = TrackList_MoveSelectedTracks(ctx, direction < 0 ? target : target + 1);
  std::vector<QZTRACK*> order;
  for (int i = 0; i < count; ++i) {
    QZTRACK* t = TrackView_TrackAt(ctx, i);
    // Saved flags are indexed by the old rows, and a one-step move swaps two neighbours. For track
    // 3 moved up to 2, row 2 reads the flag saved for row 3, row 3 reads that of row 2, and other
    // rows read their own.
    const int old = i == target ? index : (i == index ? target : i);
    t->flags = (t->flags & ~QZTRACK_F_SELECTED) | selection[static_cast<size_t>(old)];
  }
  return FAILED(hr) ? hr : 0;
}

// The rectangle of a header part of the track, for in-place edits.
bool PartRect(TrackViewContext* ctx, QZTRACK* track, UINT part, RECT* out) {
  // The header can be missing, in which case there is no place for an edit box and the command is
  // refused.
  const HeaderLayout* header = TrackList_HeaderAt(ctx, Project_FindTrackIndex(ctx->project, track));
  if (!header) return false;
  const RECT* r = part == kPartNameBox       ? &header->nameBox
                  : part == kPartSlider1Label ? &header->label1
                  : part == kPartSlider2Label ? &header->label2
                                              : nullptr;
  // Parts other than the three above have no rectangle here, and an empty rectangle means the part
  // has no room in the header. In both cases out is left as it was.
  if (!r || r->left >= r->right) return false;
  *out = *r;
  return true;
}

// The groups a group command acts on: the track's group, or every group
// holding a selected track when the track is selected; header indices.
std::vector<int> TargetGroups(TrackViewContext* ctx, QZTRACK* track) {
  std::vector<int> headers;
  const QZPROJECT* project = ctx->project;
  // Groups are identified by the index of their header track, so several selected members count
  // once: with tracks 4, 5 and 6 in a group headed by 4, the result is just 4. A negative index
  // means the track is in no group.
  auto add = [&](int index) {
    const int header = TrackGroup_GetHeaderIndex(project, index);
    if (header >= 0 && std::find(headers.begin(), headers.end(), header) == headers.end()) headers.push_back(header);
  };
  // Without a track the selection decides, just as with a track that is selected.
  if (track && !Selected(track)) {
    add(Project_FindTrackIndex(ctx->project, track));
  } else {
    for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
      if (Selected(TrackView_TrackAt(ctx, i))) add(i);
  }
  return headers;
}

LRESULT SetGroupsCollapsed(TrackViewContext* ctx, QZTRACK* track, bool collapse) {
  const std::vector<int> headers = TargetGroups(ctx, track);
  if (headers.empty()) return 1;
  {
    // Every group changes under one hold of the lock, or none does.
    // Readers that do not let go leave every group as it was and the box tells it.
    ProjectLockGuard lock(ctx->project, QZLOCK_MODIFY);
    if (FAILED(lock.Result())) return lock.Result();
    for (int header : headers) TrackGroup_SetCollapsed(ctx->project, ctx, header, true, collapse);
  }
  // The lock guard's block has ended here, so the lock is released before the view is asked to
  // repaint.
  Changed(ctx);
  return 0;
}

// Mute or solo over the track's group, from the header's state.
LRESULT ToggleGroupFlag(TrackViewContext* ctx, QZTRACK* track, uint32_t flag) {
  QZPROJECT* project = ctx->project;
  const int index = Project_FindTrackIndex(project, track);
  const int first = TrackGroup_GetHeaderIndex(project, index);
  if (first < 0) return 1;
  const int last = TrackGroup_GetLastTrackIndex(project, index);
  // The group's first track decides, whatever the state of the track the command came from: if the
  // first is muted, the whole group is unmuted, including members muted on their own.
  const bool on = !(TrackView_TrackAt(ctx, first)->flags & flag);
  // The last index is included, and selected tracks outside the group are not touched.
  for (int i = first; i <= last; ++i) {
    QZTRACK* t = TrackView_TrackAt(ctx, i);
    Track_SetFlags(t, on ? flag : 0, flag);
    Notify(t, kChangeMaskState);
  }
  Project_UpdateEffectiveMute(project);
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  Changed(ctx);
  return 0;
}

LRESULT GroupSelected(TrackViewContext* ctx) {
  const HRESULT hr = TrackGroup_CmdGroup(ctx->project, ctx);
  // Only adds the explaining text to the error details. The box itself is left to
  // TrackView_OnTrackCommand, which shows it when the result is negative.
  if (hr == kGroupNotContiguous)
    QzErrorHandler_DetailsAddString(hr, QzGetString(nullptr, IDS_GROUP_NOT_CONTIGUOUS));
  Changed(ctx);
  return FAILED(hr) ? hr : 0;
}

// While the takes of a recording that ended are added to the project, the
// commands that change the track list or put media on it wait; arming waits
// too unless arming while the transport runs is allowed.
bool RefusedWhileAddingTakes(UINT command) {
  if (!App_IsAddingRecordedTakes()) return false;
  switch (command) {
    case kCmdEditCut:
    case kCmdEditCopy:
    case kCmdEditPaste:
    case kCmdDeleteTracks:
    case kCmdInsertEmptyEvent:
    case kCmdInsertTextMedia:
    case kCmdInsertGeneratedMedia:
    case kCmdDeleteTrack:
    case kCmdDuplicateTracks:
    case kCmdInsertGeneratedMusic:
    case kCmdEditRate:
      return true;
    case kCmdTrackArm:
      return !g_appPrefs.allowRecordPunchIn;
    default:
      return false;
  }
}

// Commands of the track list as a whole (the track, where given, is where they apply).
std::optional<LRESULT> OnListCommand(TrackViewContext* ctx, QZPROJECT* project, QZTRACK* track, UINT command) {
  // An empty answer means the command is not one of these and Dispatch goes on looking; a 1 means
  // it was recognised but not carried out, and ends the search. The track may be null here.
  switch (command) {
    case kCmdDeleteTracks:
    case kCmdDeleteTrack: {
      // The row is read before the deletion, which can change the focus, so that focus can return
      // to the same place in the shortened list.
      const int focus = ctx->focusTrack;
      const HRESULT hr = Track_DeleteSelected(project, track, ctx);
      Changed(ctx);
      if (TrackView_TrackCount(ctx) > 0) {
        // Setting the focus also selects that track, so the deselection has to come second; the
        // other way round, the next delete command would find a track selected.
        TrackView_SetFocusTrack(ctx, focus, kFocusSelectAlone, TRUE);
        TrackView_DeselectAllTracks(ctx);
      } else {
        ctx->focusTrack = -1;
      }
      return FAILED(hr) ? hr : 0;
    }
    case kCmdInsertAudioTrack: return InsertTrack(ctx, track, QZTRACK_AUDIO);
    case kCmdInsertVideoTrack: return InsertTrack(ctx, track, QZTRACK_VIDEO);
    case kCmdDuplicateTracks: {
      const HRESULT hr = Track_Duplicate(ctx, track);
      Changed(ctx);
      return FAILED(hr) ? hr : 0;
    }
    case kCmdGroupSelected: return GroupSelected(ctx);
    case kCmdUngroupSelected: {
      const HRESULT hr = TrackGroup_CmdUngroup(project, ctx);
      Changed(ctx);
      // Success other than S_OK means nothing was ungrouped; it becomes 1, so the caller learns of
      // it without an error box.
      return FAILED(hr) ? hr : (hr == S_OK ? 0 : 1);
    }
    case kCmdGroupCollapse: return SetGroupsCollapsed(ctx, track, true);
    case kCmdGroupExpand: return SetGroupsCollapsed(ctx, track, false);
    case kCmdEditRate: {
      const HRESULT hr = TrackList_EditRate(ctx);
      // A failure is turned into 1 here, so the entry point shows no box for it.
      return FAILED(hr) ? 1 : 0;
    }
    case kCmdNormalRateQuarter:
    case kCmdNormalRateHalf:
    case kCmdNormalRateOne:
    case kCmdNormalRateTwo: {
      static const double kRates[] = {0.25, 0.5, 1.0, 2.0};
      // The offset from the first command picks the rate, so the four command ids must stay
      // consecutive and in the order of the table: kCmdNormalRateOne is offset 2 and gives 1.0.
      return TrackList_SetNormalRate(ctx, kRates[command - kCmdNormalRateQuarter]) == S_OK ? 0 : 1;
    }
    case kCmdMinimizeAllTracks: TrackView_SetAllTracksMinimized(ctx, TRUE); return 0;
    case kCmdRestoreAllTracks: TrackView_SetAllTracksMinimized(ctx, FALSE); return 0;
    default:
      return std::nullopt;
  }
}

// A track's switches: mute, solo, arm, automation and its place among the compositing levels.
std::optional<LRESULT> OnTrackSwitchCommand(TrackViewContext* ctx, QZPROJECT* project, QZTRACK* track, UINT command) {
  // Needs a track; Dispatch has already turned away commands without one. An empty answer passes
  // the command on to OnTrackEditCommand.
  switch (command) {
    case kCmdMuteTrimValue:
      // Skips the MuteRefused test, so this command still toggles the flag while automation is
      // being read, and it is not exclusive whatever keys are held.
      return ToggleFlag(ctx, track, QZTRACK_F_MUTE, false);
    case kCmdTrackMute:
    case kCmdMuteToggle:
    case kCmdMuteExclusive:
      if (MuteRefused(track)) return 1;
      // Ctrl makes only kCmdTrackMute exclusive. The toggle and exclusive commands say outright
      // what they do and ignore the key; solo below follows the same pattern.
      return ToggleFlag(ctx, track, QZTRACK_F_MUTE,
                        command == kCmdMuteExclusive || (command == kCmdTrackMute && CtrlDown()));
    case kCmdTrackSolo:
    case kCmdSoloToggle:
    case kCmdSoloExclusive:
      return ToggleFlag(ctx, track, QZTRACK_F_SOLO,
                        command == kCmdSoloExclusive || (command == kCmdTrackSolo && CtrlDown()));
    case kCmdTrackArm:
    case kCmdArmToggle: {
      if (track->type != QZTRACK_AUDIO && track->type != QZTRACK_MIDI) return 1;
      const HRESULT hr = RecordArm_Toggle(project, track, FALSE);
      Changed(ctx);
      return FAILED(hr) ? hr : 0;
    }
    case kCmdToggleAutomationControls:
      return ToggleAutomationControls(ctx, track);
    case CMD_BUS_HIDE_IN_MIXER: {
      // The track (with the selected tracks and buses when it is selected)
      // leaves the mixer, or comes back; no undo step, the file keeps it.
      const HRESULT hr = Track_SetMixerHidden(project, track, Track_IsMixerHidden(track) ? FALSE : TRUE);
      if (hr == S_OK) Changed(ctx);
      return FAILED(hr) ? hr : (hr == S_OK ? 0 : 1);
    }
    case kPartAutomationSettings:
      // A video header's button opens the automation mode menu; an audio
      // header's opens it from its arrow alone.
      return track->type == QZTRACK_VIDEO ? TrackHeader_OnAutomationButton(ctx, track) : 0;
    // The write mode of 0 here and for read is ignored, since SetAutomationMode uses it only with
    // the write state.
    case kCmdAutomationOff: return SetAutomationMode(ctx, track, kAutomationOff, 0);
    case kCmdAutomationRead: return SetAutomationMode(ctx, track, kAutomationRead, 0);
    case kCmdAutomationTouch: return SetAutomationMode(ctx, track, kAutomationWrite, kWriteModeTouch);
    case kCmdAutomationLatch: return SetAutomationMode(ctx, track, kAutomationWrite, kWriteModeLatch);
    case kPartMakeChild: {
      if (track->type != QZTRACK_VIDEO) return 1;
      const int index = Project_FindTrackIndex(project, track);
      // The place must allow a level at least one deeper than the track has now: a track at level
      // 0 is refused when the level offered is 0 and goes on when it is 1.
      if (Compositing_ChildLevelAt(ctx, index) < track->video.compositingLevel + 1) return 1;
      const HRESULT hr = Compositing_MakeChild(project, ctx, track, CtrlDown());
      Changed(ctx);
      return FAILED(hr) ? hr : 0;
    }
    case kPartMakeParent: {
      if (track->type != QZTRACK_VIDEO) return 1;
      const HRESULT hr = Compositing_MakeParent(project, ctx, track);
      Changed(ctx);
      return FAILED(hr) ? hr : (hr == S_OK ? 0 : 1);
    }
    default:
      return std::nullopt;
  }
}

// A track's size, group, name, order and the values typed into its header.
LRESULT OnTrackEditCommand(TrackViewContext* ctx, QZPROJECT* project, QZTRACK* track, UINT command) {
  switch (command) {
    case kCmdTrackMinimize:
      TrackView_ToggleTrackMinimized(ctx, Project_FindTrackIndex(project, track));
      return 0;
    case kCmdTrackMaximize:
      TrackView_ToggleTrackMaximized(ctx, Project_FindTrackIndex(project, track));
      return 0;
    case kCmdGroupExpandButton: {
      const int index = Project_FindTrackIndex(project, track);
      // Passes the track's own index with false, where SetGroupsCollapsed passes a header index
      // with true.
      const HRESULT expanded = TrackGroup_SetCollapsed(project, ctx, index, false, false);
      if (expanded == E_UNEXPECTED) return 1;  // no group there: nothing to tell
      if (FAILED(expanded)) return expanded;
      Changed(ctx);
      return 0;
    }
    case kCmdGroupNameEdit:
    case kCmdGroupRename:
      return TrackList_RenameGroup(ctx, track) == S_OK ? 0 : 1;
    case kPartSlider2Label:
    case kPartSliderMode: return TrackHeader_ShowMultipurposeMenu(ctx, track);
    case kPartSendPlacement: {
      // Modes without a send leave the button alone.
      const TrackListState* list = TrackList_GetState(ctx);
      // A missing list state is treated as a failure, and the next line turns both failures and
      // S_FALSE into 1, so this button raises no error box.
      const HRESULT hr = list ? AudioHeader_ToggleSendPlacement(ctx, track, list->audioParameter) : E_INVALIDARG;
      return FAILED(hr) || hr == S_FALSE ? 1 : 0;
    }
    case kCmdGroupMute: return ToggleGroupFlag(ctx, track, QZTRACK_F_MUTE);
    case kCmdGroupSolo: return ToggleGroupFlag(ctx, track, QZTRACK_F_SOLO);
    case kCmdTrackMoveUp: return MoveOne(ctx, track, -1);
    case kCmdTrackMoveDown: return MoveOne(ctx, track, 1);
    case kCmdTrackRename:
    case kCmdRenameTrack: {
      RECT r{};
      if (!PartRect(ctx, track, kPartNameBox, &r)) return 1;
      return TrackList_RenameInPlace(ctx, track, &r);
    }
    case kCmdTrackEditVolume:
    case kCmdTrackEditLevel: {
      const int32_t type = track->type == QZTRACK_AUDIO ? kControlVolume : kControlCompositeLevel;
      // Volume belongs to audio tracks and level to the others. A volume command on a video track
      // compares true with false and is refused; so is a level command on an audio track.
      if ((command == kCmdTrackEditVolume) != (track->type == QZTRACK_AUDIO)) return 1;
      RECT r{};
      if (!PartRect(ctx, track, kPartSlider1Label, &r)) return 1;
      const HRESULT hr = TrackControl_EditValueInPlace(type, track, ctx, FALSE, &r);
      return FAILED(hr) ? hr : 0;
    }
    case kCmdTrackEditSendLevel: {
      // Send pans and the other modes show the box but take no typed value.
      const TrackListState* list = TrackList_GetState(ctx);
      if (!list || track->type != QZTRACK_AUDIO || !TrackControl_IsSendLevel(list->audioParameter)) return 1;
      RECT r{};
      if (!PartRect(ctx, track, kPartSlider2Label, &r)) return 1;
      const HRESULT hr = TrackControl_EditValueInPlace(list->audioParameter, track, ctx, FALSE, &r);
      return FAILED(hr) ? hr : 0;
    }
    default:
      return 1;
  }
}

// Tries the handlers in a fixed order, and the first one that claims the command gives the result.
// A handler placed earlier therefore hides later ones for any id they share.
LRESULT Dispatch(TrackViewContext* ctx, TrackViewPane* pane, UINT command, LPARAM argument, QZTRACK* track) {
  (void)pane;
  QZPROJECT* project = ProjectOf(ctx);
  if (!project) return 1;
  // Tested before any handler, so that none of them can start one of the waiting commands.
  if (RefusedWhileAddingTakes(command)) return 1;
  // The menu and key names of two header buttons.
  if (command == kCmdTrackInvertPhase) command = kPartPhase;
  // Both renamings come before the handlers are asked, so these see only the id of the header
  // part.
  if (command == kCmdRecordInputButton) command = kPartInput;
  // The handler returns whether it claimed the command and puts its answer in result, which starts
  // as 1, so a claim that sets nothing counts as refused.
  if (LRESULT result = 1; TrackCommands_OnSwitchCommand(ctx, command, argument, track, &result)) return result;
  // The colour index is the offset from the first colour command, which itself gives index 0.
  if (track && command >= kCmdTrackColourFirst && command <= kCmdTrackColourLast)
    return SetColour(ctx, track, static_cast<int32_t>(command - kCmdTrackColourFirst));
  if (track && command >= kCmdMultipurposeBase && command <= kCmdMultipurposeLast)
    return SUCCEEDED(TrackHeader_ChooseMultipurpose(ctx, track, command)) ? 0 : 1;
  if (LRESULT result = 1; TrackHeaderMenus_OnCommand(ctx, command, argument, track, &result)) return result;
  if (LRESULT result = 1; FxAutomationMenu_OnCommand(ctx, command, track, &result)) return result;
  if (const std::optional<LRESULT> answer = OnListCommand(ctx, project, track, command)) return *answer;
  // List commands, such as inserting a track into an empty list, have had their turn; from here on
  // the handlers use the track without testing it.
  if (!track) return 1;
  if (const std::optional<LRESULT> answer = OnTrackSwitchCommand(ctx, project, track, command)) return *answer;
  return OnTrackEditCommand(ctx, project, track, command);
}

}  // namespace

// Entry point for track commands. Returns 0 when done, 1 when refused or unknown, or a failed
// HRESULT after telling the user.
LRESULT TrackView_OnTrackCommand(TrackViewContext* ctx, TrackViewPane* pane, UINT command, LPARAM argument,
                                 QZTRACK* track) {
  if (!ctx) return 1;
  const LRESULT result = Dispatch(ctx, pane, command, argument, track);
  // A failed HRESULT is negative and keeps its sign when widened to LRESULT, so 0 and 1 stay
  // silent. Without a window no box appears, but the caller still gets the error.
  if (result < 0 && ctx->window)
    QzErrorHandler_MsgBox(ctx->window, kErrorBoxStyle, 0, static_cast<HRESULT>(result), nullptr, kErrorBoxKind);
  return result;
}
