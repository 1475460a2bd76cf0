/*
 * Reads and writes the mixer's hidden marks, a bus's in its row context and a track's in one of
 * two bits of its flags. The setters change either the one item or the whole selection of buses
 * and audio tracks, and pass to Finish whether anything changed. A mark that already has the
 * wanted value counts as no change, so repeating a call tells no view and leaves the project
 * unmodified.
 */
#include "model/mixer/mixervisibility.h"

#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "model/services/controlsurfacefeed.h"

namespace {

// Looks the row up without making one. A bus that has none therefore counts as shown and
// unselected, and hiding it changes nothing.
STrackViewBusContext* RowOf(QZPROJECT* project, const MixerChannel* bus) {
  if (!bus || bus->GetKind() == kMixerVideoBus) return nullptr;
  const ChannelComponentFindArgs find{project, const_cast<MixerChannel*>(bus), kContextBusTrack, FALSE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
}

bool IsSelected(QZPROJECT* project, const MixerChannel* bus) {
  const STrackViewBusContext* row = RowOf(project, bus);
  return row && row->selected;
}

bool TrackSelected(const QZTRACK* track) { return (track->flags & QZTRACK_F_SELECTED) != 0; }

// One bus's flag; true when it changed.
bool SetBus(QZPROJECT* project, MixerChannel* bus, BOOL hidden) {
  STrackViewBusContext* row = RowOf(project, bus);
  // Brought to 0 or 1 before the comparison, since a BOOL may hold any non-zero value for true.
  const int32_t flag = hidden ? 1 : 0;
  if (!row || row->hiddenInMixer == flag) return false;
  // Stored before the notifications, so that a listener reading the flag back sees the new value.
  row->hiddenInMixer = flag;
  Channel_NotifyOtherComponents(project, bus, kContextAll, kBusChangeHiddenInMixer);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, bus);
  return true;
}

// The track flag that holds the mark, as the preference has it now.
uint32_t TrackHiddenFlag() {
  // Read at each call, so after a change of the preference both queries and setters use the other
  // bit at once.
  return g_appPrefs.editing.mixConsoleVisibilityNotLocal ? QZTRACK_F_MIXER_HIDDEN : QZTRACK_F_UNNUMBERED;
}

bool SetTrack(QZTRACK* track, BOOL hidden) {
  if (!track || track->type != QZTRACK_AUDIO) return false;
  const uint32_t mark = TrackHiddenFlag();
  const uint32_t flag = hidden ? mark : 0u;
  // With the mark 0x4, flags of 0x6 already count as hidden: 0x6 & 0x4 equals the wanted 0x4, and
  // nothing is sent.
  if ((track->flags & mark) == flag) return false;
  if (mark == QZTRACK_F_UNNUMBERED) return Track_SetFlags(track, flag, mark) == S_OK;  // renumbers, tells the surfaces
  // This bit is written directly, without Track_SetFlags, so the surfaces have to be told here.
  track->flags = (track->flags & ~mark) | flag;
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskState, track);
  return true;
}

// Every selected bus, then every selected audio track.
bool SetSelection(QZPROJECT* project, BOOL hidden) {
  bool changed = false;
  // Collected before the first change, because SetBus notifies other components and the set of
  // buses should not depend on what they do in answer.
  std::vector<MixerChannel*> buses;
  if (const tQZLIST* list = Project_GetBusList(project))
    for (int32_t i = 0; i < list->count; ++i)
      if (MixerChannel* bus = *QzList_Item<MixerChannel*>(list, i); bus && IsSelected(project, bus)) buses.push_back(bus);
  for (MixerChannel* bus : buses) changed |= SetBus(project, bus, hidden);
  for (int32_t i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    // Selected tracks of other types come through here too; SetTrack turns them away.
    if (track && TrackSelected(track)) changed |= SetTrack(track, hidden);
  }
  return changed;
}

HRESULT Finish(QZPROJECT* project, bool changed, bool tracks) {
  if (!changed) return S_FALSE;
  // The track change code is also given for a selection in which only buses changed; just the
  // single-bus path passes 0.
  Project_SetChanged(project, tracks ? QZCHANGE_TRACK_FLAGS : 0u);
  Project_MarkModifiedWithoutUndo(project);
  return S_OK;
}

}  // namespace

BOOL Bus_IsHiddenInMixer(QZPROJECT* project, const MixerChannel* bus) {
  const STrackViewBusContext* row = RowOf(project, bus);
  return row && row->hiddenInMixer ? TRUE : FALSE;
}

BOOL Track_IsMixerHidden(const QZTRACK* track) {
  return track && track->type == QZTRACK_AUDIO && (track->flags & TrackHiddenFlag()) ? TRUE : FALSE;
}

HRESULT Bus_SetHiddenInMixer(QZPROJECT* project, MixerChannel* bus, BOOL hidden) {
  if (!project) return E_POINTER;
  if (bus && bus->GetKind() == kMixerVideoBus) return S_FALSE;
  // A null bus skips this line and goes on to the selection.
  if (bus && !IsSelected(project, bus)) return Finish(project, SetBus(project, bus, hidden), false);
  return Finish(project, SetSelection(project, hidden), true);
}

HRESULT Track_SetMixerHidden(QZPROJECT* project, QZTRACK* track, BOOL hidden) {
  if (!project) return E_POINTER;
  if (!track || track->type != QZTRACK_AUDIO) return S_FALSE;
  // An unselected track changes alone and leaves the selection as it is.
  if (!TrackSelected(track)) return Finish(project, SetTrack(track, hidden), true);
  return Finish(project, SetSelection(project, hidden), true);
}
