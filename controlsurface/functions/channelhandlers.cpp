#include "controlsurface/functions/channelhandlers.h"

#include <cstring>

#include "controlsurface/effects/surfaceeffects.h"
#include "controlsurface/functions/blockchannel.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/mixer/busrowcontext.h"
#include "model/services/fxwindows.h"
#include "kernel/mixer/qzmixer.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowreorder.h"
#include "timeline/headers/surroundpanneropen.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackreorder.h"

namespace {


// As the track header's and the bus row's pan controls open it, with the
// automation values while the row shows its automation controls.
HRESULT OpenPanner(TrackViewContext* view, QZPROJECT* project, const void* block) {
  if (QZTRACK* track = ControlBlock_Track(project, block)) {
    if (track->type != QZTRACK_AUDIO) return S_FALSE;
    return TimelinePanner_OpenTrack(track, nullptr, nullptr, TrackControl_ShowsAutomation(track));
  }
  MixerChannel* bus = ControlBlock_Bus(project, block);
  if (!bus) return S_FALSE;
  const STrackViewBusContext* row = view ? BusRows_ContextForBus(view, bus) : nullptr;
  return TimelinePanner_OpenBus(bus, nullptr, nullptr, row && row->showAutomationControls ? TRUE : FALSE);
}

// The selected tracks to the track's place, or the selected bus rows to the
// bus's row (the end when the bus has no row).
HRESULT MoveToChannel(TrackViewContext* view, QZPROJECT* project, const void* block) {
  if (!view) return S_FALSE;
  if (QZTRACK* track = ControlBlock_Track(project, block)) {
    for (int i = 0, n = Project_GetTrackCount(project); i < n; ++i)
      if (Project_GetTrackAt(project, i) == track) return TrackList_MoveSelectedTracks(view, i, kDropKindFromList);
    return S_FALSE;
  }
  MixerChannel* bus = ControlBlock_Bus(project, block);
  if (!bus) return S_FALSE;
  const int32_t position = bus->GetTimelinePosition();
  BusHeader_MoveSelectedBusses(view, position >= 0 ? position : BusRows_AudioCount(view));
  return S_OK;
}

// The audio track or bus the block names (a track of another kind is none).
SurfaceEffectOwner OwnerOf(QZPROJECT* project, const void* block) {
  SurfaceEffectOwner owner;
  owner.project = project;
  if (QZTRACK* track = ControlBlock_Track(project, block)) {
    if (track->type == QZTRACK_AUDIO) owner.track = track;
    return owner;
  }
  owner.bus = ControlBlock_Bus(project, block);
  return owner;
}
bool NamesChannel(const SurfaceEffectOwner& owner) { return owner.track || owner.bus; }

// The plug-in chain window of the channel, on the effect the block's second
// word names (the first plug-in when it names none of the chain's).
HRESULT ShowChain(TrackViewContext* view, const SurfaceEffectOwner& owner, const void* block) {
  uint32_t words[2] = {};
  memcpy(words, block, sizeof words);
  const int at = SurfaceEffects_PositionOf(owner, words[1]);
  const int32_t index = at < 0 ? 0 : at;
  if (owner.track) return FxView_ShowTrackFx(view, owner.track, nullptr, 0, 0, 0, 0, index);
  if (!SurfaceEffects_HasChain(owner)) return S_FALSE;
  return FxView_ShowBusFx(owner.bus, nullptr, 0, 0, 0, index);
}

}  // namespace

HRESULT ControlHandler_RunChannelRow(TrackViewContext* view, QZPROJECT* project, HWND frame,
                                     const ControlFunctionRow& row, const void* block) {
  if (row.handler == ControlHandler::kAssignableFx && !block) {
    // Without a block: the frame's Insert Audio FX.
    if (!frame) return S_FALSE;
    PostMessageW(frame, WM_COMMAND, CMD_TOOLS_AUDIO_INSERT_FX, 0);
    return S_OK;
  }
  if (!project || !block) return S_FALSE;
  switch (row.handler) {
    case ControlHandler::kSurroundPanner: return OpenPanner(view, project, block);
    case ControlHandler::kMoveToChannel: return MoveToChannel(view, project, block);
    case ControlHandler::kEditTrackFx: {
      const SurfaceEffectOwner owner = OwnerOf(project, block);
      return NamesChannel(owner) ? ShowChain(view, owner, block) : S_FALSE;
    }
    case ControlHandler::kResolveChannel: return NamesChannel(OwnerOf(project, block)) ? S_OK : S_FALSE;
    case ControlHandler::kChannelChain: {
      const SurfaceEffectOwner owner = OwnerOf(project, block);
      return NamesChannel(owner) && SurfaceEffects_HasChain(owner) ? S_OK : S_FALSE;
    }
    default: return S_FALSE;
  }
}
