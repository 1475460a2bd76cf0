/*
 * Maps the slider's mode number to one send entry of an audio track and changes that entry's flags
 * from a menu choice or the placement button. Both routes end in AudioHeader_OnSendCommand, which
 * first gathers the tracks whose flags would really change, records them for undo, writes the
 * flags under the project lock and then announces the change. The mapping from mode to entry lives
 * in AudioHeader_SendOf alone, and a null answer from it is how the other functions learn that a
 * mode has no send. Pan choices leave this path and go to TrackView_OnTrackCommand.
 */
#include "timeline/headers/audiosend.h"

#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/headers/tracklist.h"
#include "timeline/view/layout/trackviewpaint.h"
#include "timeline/view/trackviewwindow.h"

namespace {

constexpr int32_t kBusSendSlots = 26;
constexpr int32_t kFxSendSlots = 32;
constexpr int32_t kSendPanSlots = 64;
// Project change bit of a send's settings.
constexpr uint32_t kChangeSendSettings = 0x40000000;

bool IsAudio(const QZTRACK* t) { return t && t->type == QZTRACK_AUDIO; }

// The tracks a send command changes: the track, or every selected audio track
// when it is selected.
std::vector<QZTRACK*> Targets(TrackViewContext* ctx, QZTRACK* track) {
  std::vector<QZTRACK*> out;
  // With tracks 2 and 5 selected, a command on track 3 changes track 3 alone, while one on track 2
  // changes both.
  if (!(track->flags & QZTRACK_F_SELECTED)) {
    out.push_back(track);
    return out;
  }
  for (int i = 0; i < TrackView_TrackCount(ctx); ++i) {
    QZTRACK* t = TrackView_TrackAt(ctx, i);
    if ((t->flags & QZTRACK_F_SELECTED) && IsAudio(t)) out.push_back(t);
  }
  return out;
}

// The flags a command gives a send, or the flags unchanged.
uint32_t Apply(uint32_t flags, UINT command) {
  switch (command) {
    case kCmdSendPreVolume: return flags & ~kSendFlagPostVolume;
    case kCmdSendPostVolume: return flags | kSendFlagPostVolume;
    // The link is toggled on each track by itself, so a mixed selection swaps its states. The two
    // placement commands set a definite state instead, so they can leave the flags as they are.
    case kCmdSendLinkToPan: return flags ^ kSendFlagLinkedToPan;
    default: return flags;
  }
}

}  // namespace

QZSENDENTRY* AudioHeader_SendOf(QZTRACK* track, int32_t mode, bool* bus) {
  if (!IsAudio(track)) return nullptr;
  struct Range {
    int32_t base, count;
    bool bus;
  } const ranges[] = {{kControlBusSend, kBusSendSlots, true},
                      {kControlFxSend, kFxSendSlots, false},
                      {kControlBusSendPan, kSendPanSlots, true},
                      {kControlFxSendPan, kSendPanSlots, false}};
  // Mode 514 lies in the range from 512, so n is 2 and the answer is fxSends[2]. The pan ranges
  // span 64 modes but a track has fewer sends: mode 800 gives n = 32, past the 26 bus sends, hence
  // null.
  for (const Range& r : ranges) {
    if (mode < r.base || mode >= r.base + r.count) continue;
    const int32_t n = mode - r.base;
    // Written before the slot check, and left untouched when no range matches, so a caller must
    // test the returned pointer before it relies on this.
    if (bus) *bus = r.bus;
    if (r.bus) return n < kBusSendSlots ? &track->audio.busSends[n] : nullptr;
    return n < kFxSendSlots ? &track->audio.fxSends[n] : nullptr;
  }
  return nullptr;
}

bool AudioHeader_IsSendPostVolume(const QZTRACK* track, int32_t mode) {
  const QZSENDENTRY* send = AudioHeader_SendOf(const_cast<QZTRACK*>(track), mode);
  return send && (send->flags & kSendFlagPostVolume) != 0;
}

HRESULT AudioHeader_OnSendCommand(TrackViewContext* ctx, QZTRACK* track, int32_t mode, UINT command) {
  if (!ctx || !ctx->project || !IsAudio(track)) return E_INVALIDARG;
  bool bus = false;
  if (!AudioHeader_SendOf(track, mode, &bus)) return E_INVALIDARG;
  if (command != kCmdSendPreVolume && command != kCmdSendPostVolume && command != kCmdSendLinkToPan)
    return E_INVALIDARG;
  QZPROJECT* project = ctx->project;
  std::vector<QZTRACK*> changing;
  for (QZTRACK* t : Targets(ctx, track)) {
    const QZSENDENTRY* send = AudioHeader_SendOf(t, mode);
    // Tracks that lack this send or already have the wanted flags drop out here, so they are
    // neither recorded for undo nor notified.
    if (send && Apply(send->flags, command) != send->flags) changing.push_back(t);
  }
  if (changing.empty()) return S_FALSE;
  UndoBegin(project, bus ? kUndoOpBusSendPlacement : kUndoOpFxSendPlacement, nullptr);
  // Recording has to come before the flags are written, or the undo step would hold the new state
  // instead of the old one.
  for (QZTRACK* t : changing) UndoRecordTrack(project, t, kUndoKindAudioTrackData, 0);
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (QZTRACK* t : changing) {
      // Needs no null test: a track got into the list only because this same lookup found its
      // send.
      QZSENDENTRY* send = AudioHeader_SendOf(t, mode);
      send->flags = Apply(send->flags, command);
    }
  }
  UndoMarkModified(project);
  UndoEnd(project, FALSE);
  for (QZTRACK* t : changing) {
    const uint32_t mask =
        TrackControl_ShowsAutomation(t) ? kChangeMaskSend : kChangeMaskSend | kChangeMaskAutomationValues;
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, mask, t);
  }
  Project_SetChanged(project, kChangeSendSettings | QZCHANGE_NAMES);
  if (ctx->window) TrackView_InvalidateAll(ctx, 0);
  return S_OK;
}

HRESULT AudioHeader_ToggleSendPlacement(TrackViewContext* ctx, QZTRACK* track, int32_t mode) {
  // The clicked track alone decides the direction. The other selected tracks receive the same
  // definite command, so a mixed selection ends up uniform.
  return AudioHeader_OnSendCommand(ctx, track, mode,
                                   AudioHeader_IsSendPostVolume(track, mode) ? kCmdSendPreVolume : kCmdSendPostVolume);
}

HMENU AudioHeader_CreateSendMenu(const QZTRACK* track, int32_t mode) {
  const QZSENDENTRY* send = AudioHeader_SendOf(const_cast<QZTRACK*>(track), mode);
  // A pan mode does resolve to a send entry, so it has to be turned away separately: mode 770
  // finds bus send 2 but gets no send menu.
  if (!send || mode >= kControlBusSendPan) return nullptr;
  // The menu belongs to the caller, who must destroy it.
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (UINT id : {kCmdSendPreVolume, kCmdSendPostVolume}) AppendMenuW(menu, MF_STRING, id, QzGetString(nullptr, id));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | ((send->flags & kSendFlagLinkedToPan) ? MF_CHECKED : 0), kCmdSendLinkToPan,
              QzGetString(nullptr, kCmdSendLinkToPan));
  const UINT mark = (send->flags & kSendFlagPostVolume) ? kCmdSendPostVolume : kCmdSendPreVolume;
  CheckMenuRadioItem(menu, kCmdSendPreVolume, kCmdSendPostVolume, mark, MF_BYCOMMAND);
  return menu;
}

LRESULT AudioHeader_ShowSliderMenu(TrackViewContext* ctx, QZTRACK* track, int32_t mode, POINT screen) {
  if (!ctx || !ctx->window || !IsAudio(track)) return 1;
  const bool pan = mode == kControlPan || mode >= kControlBusSendPan;
  // A send pan follows the track's pan law only while it is linked to the track's pan.
  const QZSENDENTRY* send = AudioHeader_SendOf(track, mode);
  // When the law does not apply, the pan menu is built without a track and a choice from it is
  // dropped further down.
  const bool lawApplies = mode == kControlPan || (send && (send->flags & kSendFlagLinkedToPan));
  HMENU menu = pan ? TrackHeader_CreatePanModelMenu(lawApplies ? track : nullptr) : AudioHeader_CreateSendMenu(track, mode);
  if (!menu) return 1;
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, so the
  // menu can be destroyed before the command is carried out.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, ctx->window, nullptr));
  DestroyMenu(menu);
  if (!chosen) return 0;
  if (!pan) return FAILED(AudioHeader_OnSendCommand(ctx, track, mode, chosen)) ? 1 : 0;
  if (!lawApplies) return 0;
  return TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], chosen, 0, track);
}
