// The track dispatcher's switch and hand-over commands: the video track
// switches (one undo step each), the compositing child switch, the track
// flags 0x4 and 0x8, the empty-event insert it hands to the installed
// inserts, and the commands it hands to the main frame or answers as waiting
// for a component that this build does not have.
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackdefaultsdialog.h"
#include "timeline/headers/trackeventinserts.h"
#include "kernel/base/qzservice.h"

#include <vector>

#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/text/qzerrortext.h"
#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/tracklistcompositing.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

// Reasons of the commands that wait for a component.
enum : UINT {
  IDS_INSERT_WAITS_FOR_IMPORT = 47055,
  IDS_MUSIC_WAITS_FOR_HOST = 47056,
  IDS_DEFAULTS_WAIT_FOR_DIALOG = 47057,
  // Names of video switches 0 to 4 in their undo steps, one id each.
  IDS_VIDEO_SWITCH_NAME_FIRST = 47463,
};

// Video switches 0 to 4 by command: CMD_TRACK_VIDEO_SWITCH_0, CMD_TRACK_VIDEO_SWITCH_1, CMD_TRACK_VIDEO_SWITCH_2, CMD_TRACK_VIDEO_SWITCH_3 and 32515.
struct SwitchCommand {
  UINT command;
  int kind;
};
constexpr SwitchCommand kVideoSwitchCommands[] = {
    {kCmdVideoSwitch0, 0}, {kCmdVideoSwitch1, 1}, {kCmdVideoSwitch2, 2}, {kCmdVideoSwitch3, 3}, {kCmdVideoSwitch4, 4}};
constexpr uint32_t kVideoSwitchBit[] = {0x2, 0x4, 0x1, 0x8, 0x10};

bool TrackSwitchCommandsSelected(const QZTRACK* track) { return (track->flags & QZTRACK_F_SELECTED) != 0; }

// The track alone, or every selected track of its type when it is selected.
std::vector<QZTRACK*> SameTypeTargets(TrackViewContext* ctx, QZTRACK* track) {
  std::vector<QZTRACK*> out;
  if (!TrackSwitchCommandsSelected(track)) {
    out.push_back(track);
    return out;
  }
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    QZTRACK* t = TrackView_TrackAt(ctx, i);
    if (TrackSwitchCommandsSelected(t) && t->type == track->type) out.push_back(t);
  }
  return out;
}

void Repaint(TrackViewContext* ctx) {
  if (TrackListState* state = TrackList_GetState(ctx)) state->flags |= kListRelayout;
  ctx->interaction |= kInteractHitStale;
  TrackView_InvalidateAll(ctx, 0);
}

HRESULT Waits(UINT reason) {
  QzErrorHandler_DetailsAddString(kTrackCommandWaits, QzGetString(nullptr, reason));
  return kTrackCommandWaits;
}

// Switches the video switch of the kind on every target the other way from
// the clicked track, as one undo step named for the switch.
LRESULT ToggleVideoSwitch(TrackViewContext* ctx, QZTRACK* track, int kind, const std::vector<QZTRACK*>& targets) {
  QZPROJECT* project = ctx->project;
  const BOOL on = (track->video.switches & kVideoSwitchBit[kind]) == 0;
  HRESULT hr = UndoBegin(project, kUndoOpVideoSwitch, QzGetString(nullptr, IDS_VIDEO_SWITCH_NAME_FIRST + kind));
  if (FAILED(hr)) return hr;
  bool changed = false;
  for (QZTRACK* t : targets) {
    if (((t->video.switches & kVideoSwitchBit[kind]) != 0) == (on != FALSE)) continue;
    if (FAILED(hr = UndoRecordTrack(project, t, kUndoKindVideoTrackData, 0))) break;
    if (FAILED(hr = Track_SetVideoSwitch(project, t, kind, on))) break;
    changed = true;
  }
  if (SUCCEEDED(hr) && changed) UndoMarkModified(project);
  UndoEnd(project, FAILED(hr));
  if (changed) RefreshFlags_Or(REFRESH_WORD_UI, 0x10000);
  Repaint(ctx);
  return FAILED(hr) ? hr : (changed ? 0 : 1);
}

// Flags 0x4 and 0x8 from the flag word the menu was prepared with: set when
// it was clear, cleared when it was set.
LRESULT SetTrackSwitch(TrackViewContext* ctx, QZTRACK* track, uint32_t flag, LPARAM argument) {
  const uint32_t word = static_cast<uint32_t>(argument);
  const uint32_t value = (word & flag) ? 0 : flag;
  bool changed = false, video = false;
  std::vector<QZTRACK*> targets{track};
  if (TrackSwitchCommandsSelected(track))
    for (int i = 0; i < TrackView_TrackCount(ctx); ++i)
      if (QZTRACK* t = TrackView_TrackAt(ctx, i); t != track && TrackSwitchCommandsSelected(t)) targets.push_back(t);
  for (QZTRACK* t : targets) {
    if (Track_SetFlags(t, value, flag) == S_OK) {
      changed = true;
      video |= t->type == QZTRACK_VIDEO;
    }
  }
  if (video && flag == QZTRACK_F_UNNUMBERED) RefreshFlags_Or(REFRESH_WORD_UI, 0x10000);
  Repaint(ctx);
  return changed ? 0 : 1;
}

QzService<ITrackDefaultsDialog> g_defaultsDialog;  // none: the command waits for it
QzService<ITrackEventInserts> g_eventInserts;      // none: the insert commands wait for them

LRESULT InsertEmpty(TrackViewContext* ctx, QZTRACK* track) {
  ITrackEventInserts* inserts = g_eventInserts.Installed();
  if (!inserts) return Waits(IDS_INSERT_WAITS_FOR_IMPORT);
  const HRESULT hr = inserts->InsertEmpty(ctx, track);
  Repaint(ctx);
  return FAILED(hr) ? hr : 0;
}

LRESULT SetDefaultsFrom(TrackViewContext* ctx, QZTRACK* track) {
  ITrackDefaultsDialog* dialog = g_defaultsDialog.Installed();
  if (!dialog) return Waits(IDS_DEFAULTS_WAIT_FOR_DIALOG);
  const HRESULT hr = dialog->SetFromTrack(ctx->window, track);
  return FAILED(hr) ? hr : 0;
}

LRESULT ToFrame(TrackViewContext* ctx, UINT command) {
  HWND frame = ctx->window ? GetAncestor(ctx->window, GA_ROOT) : nullptr;
  if (!frame || frame == ctx->window) return 1;
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return 0;
}

}  // namespace

BOOL TrackCommands_OnSwitchCommand(TrackViewContext* ctx, UINT command, LPARAM argument, QZTRACK* track,
                                   LRESULT* result) {
  LRESULT r = 1;
  switch (command) {
    case kCmdFrameOpen:
    case kCmdFramePreferences:
      r = ToFrame(ctx, command);
      break;
    case kCmdInsertEmptyEvent:
      r = InsertEmpty(ctx, track);
      break;
    case kCmdInsertTextMedia:
    case kCmdInsertGeneratedMedia:
      r = Waits(IDS_INSERT_WAITS_FOR_IMPORT);
      break;
    case kCmdInsertGeneratedMusic:
      r = Waits(IDS_MUSIC_WAITS_FOR_HOST);
      break;
    case kCmdDefaultTrackProperties:
      r = track && (track->type == QZTRACK_AUDIO || track->type == QZTRACK_VIDEO) ? SetDefaultsFrom(ctx, track) : 1;
      break;
    case kCmdCompositingChild:
      // A track's place as a compositing child follows its nesting level:
      // a child goes up a level, another track becomes the child of the one above.
      if (track && track->type == QZTRACK_VIDEO) {
        const HRESULT hr = track->video.compositingLevel > 0 ? Compositing_MakeParent(ctx->project, ctx, track)
                                                             : Compositing_MakeChild(ctx->project, ctx, track, FALSE);
        Repaint(ctx);
        r = FAILED(hr) ? hr : (hr == S_OK ? 0 : 1);
      }
      break;
    case kCmdTrackSwitch4:
    case kCmdTrackSwitch8:
      if (track)
        r = SetTrackSwitch(ctx, track, command == kCmdTrackSwitch4 ? QZTRACK_F_UNNUMBERED : QZTRACK_F_LOCKED, argument);
      break;
    default: {
      for (const SwitchCommand& s : kVideoSwitchCommands) {
        if (s.command != command) continue;
        if (track && track->type == QZTRACK_VIDEO) r = ToggleVideoSwitch(ctx, track, s.kind, SameTypeTargets(ctx, track));
        if (result) *result = r;
        return TRUE;
      }
      return FALSE;
    }
  }
  if (result) *result = r;
  return TRUE;
}

ITrackDefaultsDialog* TrackCommands_InstallDefaultsDialog(ITrackDefaultsDialog* dialog) {
  return g_defaultsDialog.Install(dialog);
}

ITrackDefaultsDialog* TrackCommands_DefaultsDialog() { return g_defaultsDialog.Installed(); }

ITrackEventInserts* TrackCommands_InstallEventInserts(ITrackEventInserts* inserts) {
  return g_eventInserts.Install(inserts);
}

ITrackEventInserts* TrackCommands_EventInserts() { return g_eventInserts.Installed(); }
