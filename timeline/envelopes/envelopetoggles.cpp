/*
 * Shows, hides, adds and removes automation envelopes by type key for tracks, mixer buses and the
 * video bus. A toggle first makes a hidden type visible, then adds the envelope if it is missing;
 * if it was already visible and present, it is hidden or removed. Visibility of most types lives
 * in the preference masks shared by the whole program, while effect envelopes carry a flag of
 * their own. Adding and removing open an undo step, record the old state, change the list, mark
 * the step modified if something changed, and close it. Pan keys in surround mode are handled as a
 * set of four.
 */
#include "timeline/envelopes/envelopetoggles.h"

#include <vector>

#include "kernel/base/qzservice.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/buses.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channelviews.h"
#include "kernel/mixer/qzmixer.h"
#include "model/automation/videobusautomation.h"
#include "model/services/timelineview.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

QzService<IEnvelopeSendSlider> g_sendSlider;  // GUI thread only

constexpr int kUndoPartVideoBus = 30;
constexpr uint32_t kEnvelopeHiddenFlag = 0x8;
// The key ranges include both ends.
constexpr int32_t kFirstBusSendKey = 3;
constexpr int32_t kLastBusSendKey = 28;
constexpr int32_t kFirstFxSendKey = 64;
constexpr int32_t kLastFxSendKey = 95;
constexpr int32_t kFirstFxKey = 301;
constexpr int32_t kLastFxKey = 400;
constexpr int32_t kSurroundPanKeys[] = {kEnvPan, kEnvSurroundFrontBack, kEnvSurroundSmoothness, kEnvSurroundCenter};
// The order a pan envelope's surround companions are added in.
constexpr int32_t kSurroundAddOrder[] = {kEnvSurroundCenter, kEnvSurroundSmoothness, kEnvSurroundFrontBack, kEnvPan};

// The mask word and bit of a key, or null for a key no mask holds.
uint32_t* MaskOf(int32_t key, int* bit) {
  // The comma sets `bit` first and then yields the mask's address. Key 35, for example, is bit 3
  // of the second mask.
  if (key >= 0 && key <= 31) return *bit = key, &g_appPrefs.shownEnvelopeMask;
  if (key >= 32 && key <= 63) return *bit = key - 32, &g_appPrefs.shownEnvelopeMaskB;
  if (key >= 64 && key <= 95) return *bit = key - 64, &g_appPrefs.editing.shownFxSendEnvelopes;
  // Maps 199 to 202 onto bits 0 to 3, since 199 + 57 is 256, a multiple of 32.
  if (key >= 199 && key <= 202) return *bit = (key + 57) % 32, &g_appPrefs.shownEnvelopeMaskC;
  return nullptr;
}

bool IsSurroundPanKey(int32_t key) {
  for (int32_t k : kSurroundPanKeys)
    if (k == key) return true;
  return false;
}

// False without a project or its audio properties, so pan keys are then treated singly.
bool SurroundMode(const QZPROJECT* project) {
  return project && project->audioProps && project->audioProps->masterBusMode == kMasterModeSurround;
}

bool IsSelected(const QZTRACK* track) { return (track->flags & QZTRACK_F_SELECTED) != 0; }

bool Has(const QZTRACK* track, int32_t key) { return EnvelopeList_Find(&track->envelopes, key) != nullptr; }

// Whether a selected track of this type can carry the key (`given` decides the mute key).
bool TypeTakes(const QZTRACK* track, int32_t key, const QZTRACK* given) {
  if ((key >= 0 && key <= 28) || (key >= 64 && key <= 97) || key == kEnvSurroundCenter) return track->type == QZTRACK_AUDIO;
  if (key == 29 || key == 30) return track->type == QZTRACK_VIDEO;
  // Without a given track any type can take a mute envelope; with one, just the tracks of its type
  // count.
  if (key == kEnvMute) return !given || track->type == given->type;
  return false;
}

// Returns the tracks in project order as a separate vector, empty without a project or track list.
std::vector<QZTRACK*> SelectedTracks(const QZPROJECT* project) {
  std::vector<QZTRACK*> tracks;
  if (!project || !project->tracks) return tracks;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* t = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (t && IsSelected(t)) tracks.push_back(t);
  }
  return tracks;
}

void MarkChanged(QZPROJECT* project) {
  // The refresh is requested even without a project, as the masks don't belong to one.
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshEnvelopeVisibility);
  if (project) Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
}

// Removes the key (all four surround pan keys for a pan key in 5.1 mode); true when the last removal removed.
bool RemoveKeys(QZPROJECT* project, QZTRACK* track, int32_t key) {
  int removed = 0;
  if (SurroundMode(project) && IsSurroundPanKey(key)) {
    for (int32_t k : kSurroundPanKeys) removed = EnvelopeList_Remove(&track->envelopes, track->automation, k);
  } else {
    removed = EnvelopeList_Remove(&track->envelopes, track->automation, key);
  }
  return removed != 0;
}

// Records a track before an envelope is added: its envelopes, and an audio track's data.
void RecordForAdd(QZPROJECT* project, QZTRACK* track) {
  // Adding a send envelope can also change the send's level, through
  // TrackHeader_SetSliderToEnvelope, so undo needs the audio track's settings as well as its
  // envelopes. It must run before the add.
  if (track->type == QZTRACK_AUDIO) UndoRecordTrack(project, track, kUndoKindTrackSettings, 0);
  UndoRecordTrack(project, track, kUndoKindEnvelopes, 0);
}

// The track row of a bus: its envelopes and automation interface.
STrackViewBusContext* BusRow(QZPROJECT* project, MixerChannel* bus) {
  // The result can be null: adding then goes on without an automation interface, removing gives
  // up.
  ChannelComponentFindArgs args{project, bus, kContextBusTrack, TRUE};
  return static_cast<STrackViewBusContext*>(Channel_FindComponent(&args));
}

HRESULT RecordBusEnvelopes(QZPROJECT* project, MixerChannel* bus) {
  return UndoRecordMixerBus(project, bus->GetKind(), bus->GetIndex(), kUndoMixerSendEnvelopes);
}

// Adds the key (the surround pan set for a pan key in 5.1 mode) to a bus's list.
HRESULT AddBusKeys(QZPROJECT* project, EnvelopeList* list, CAutomationInterface* automation, int32_t key) {
  if (!(SurroundMode(project) && IsSurroundPanKey(key)))
    return EnvelopeList_AddTyped(project, list, QZTRACK_AUDIO, key, automation);
  // Stays S_FALSE if the bus already has the whole set, which tells the caller that nothing
  // changed. Otherwise the result is that of the last add, and the first failure ends the loop.
  HRESULT hr = S_FALSE;
  for (int32_t k : kSurroundAddOrder) {
    if (EnvelopeList_Find(list, k)) continue;
    hr = EnvelopeList_AddTyped(project, list, QZTRACK_AUDIO, k, automation);
    if (FAILED(hr)) return hr;
  }
  return hr;
}

}  // namespace

BOOL Envelope_IsTypeVisible(int32_t key, const Envelope* envelope) {
  // Effect keys have no mask bit, so without an envelope to carry the flag they count as hidden.
  if (key >= kFirstFxKey && key <= kLastFxKey) return envelope && !(envelope->flags & kEnvelopeHiddenFlag);
  int bit = 0;
  const uint32_t* mask = MaskOf(key, &bit);
  // A key that no mask holds is reported as hidden.
  return mask && ((*mask >> bit) & 1) ? TRUE : FALSE;
}

void Envelope_SetTypeVisible(QZPROJECT* project, int32_t key, BOOL show) {
  int bit = 0;
  // Showing key 35 sets bit 3 of its mask, hiding it clears that bit, and the other types keep
  // theirs. A key without a mask changes no bit.
  if (uint32_t* mask = MaskOf(key, &bit)) *mask = show ? (*mask | (1u << bit)) : (*mask & ~(1u << bit));
  // A type's bit alone wouldn't bring envelopes into view while these general switches are off.
  // Hiding a type leaves them on.
  if (show) g_appPrefs.editing.showEnvelopes = g_appPrefs.editing.showEventEnvelopes = 1;  // event and track envelopes
  MarkChanged(project);
}

HRESULT VideoBus_AddEnvelope(QZPROJECT* project, EnvelopeList* list, int32_t key) {
  if (!project || !list) return E_POINTER;
  HRESULT hr = UndoBegin(project, kUndoStepAddVideoBusEnvelope, nullptr);
  if (FAILED(hr)) return hr;
  // The old state must be recorded before the list changes, or undo would have nothing to go back
  // to.
  UndoRecordProjectPart(project, kUndoPartVideoBus, FALSE);
  hr = EnvelopeList_AddTyped(project, list, QZTRACK_VIDEO, key, Project_GetVideoBusAutomation(project));
  // S_FALSE isn't S_OK, so an add that changed nothing leaves the step unmarked. The step is
  // closed below in either case.
  if (hr == S_OK) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  Project_SetChanged(project, QZCHANGE_BUSES);
  return hr;
}

HRESULT VideoBus_ToggleEnvelope(QZPROJECT* project, EnvelopeList* list, int32_t key, BOOL remove) {
  if (!project || !list) return E_POINTER;
  Envelope* existing = EnvelopeList_Find(list, key);
  // A hidden envelope that exists is just shown, and the call ends there; a second toggle is
  // needed to hide or remove it. A hidden type without an envelope is shown and then falls through
  // to the add.
  if (!Envelope_IsTypeVisible(key, existing)) {
    Envelope_SetTypeVisible(project, key, TRUE);
    if (existing) return S_OK;
  }
  if (!existing) return VideoBus_AddEnvelope(project, list, key);
  if (!remove) {
    Envelope_SetTypeVisible(project, key, FALSE);
    return S_OK;
  }
  HRESULT hr = UndoBegin(project, kUndoStepRemoveVideoBusEnvelope, nullptr);
  if (FAILED(hr)) return hr;
  UndoRecordProjectPart(project, kUndoPartVideoBus, FALSE);
  const int removed = EnvelopeList_Remove(list, Project_GetVideoBusAutomation(project), key);
  if (removed) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  Project_SetChanged(project, QZCHANGE_BUSES);
  return removed ? S_OK : S_FALSE;
}

HRESULT Bus_AddEnvelope(QZPROJECT* project, MixerChannel* bus, EnvelopeList* list, int32_t key) {
  if (!project || !bus || !list) return E_POINTER;
  STrackViewBusContext* row = BusRow(project, bus);
  HRESULT hr = UndoBegin(project, kUndoStepAddBusEnvelope, nullptr);
  if (FAILED(hr)) return hr;
  hr = RecordBusEnvelopes(project, bus);
  // If recording failed the list isn't changed, since the change couldn't be undone; the step
  // still gets closed.
  if (SUCCEEDED(hr)) hr = AddBusKeys(project, list, row ? row->automation : nullptr, key);
  if (hr == S_OK) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  return hr;
}

HRESULT Bus_RemoveEnvelope(QZPROJECT* project, MixerChannel* bus, int32_t key) {
  if (!project || !bus) return E_POINTER;
  STrackViewBusContext* row = BusRow(project, bus);
  if (!row) return E_OUTOFMEMORY;
  EnvelopeList* list = &row->envelopes;
  // Tested before UndoBegin, so that a missing envelope opens no undo step.
  if (!EnvelopeList_Find(list, key)) return S_FALSE;
  HRESULT hr = UndoBegin(project, kUndoStepRemoveBusEnvelope, nullptr);
  if (FAILED(hr)) return hr;
  hr = RecordBusEnvelopes(project, bus);
  int removed = 0;
  if (SUCCEEDED(hr)) {
    if (SurroundMode(project) && IsSurroundPanKey(key)) {
      // The removal stands left of the ||, so it runs for each of the four keys even after one has
      // succeeded. With the operands swapped, the loop would stop removing after the first hit.
      for (int32_t k : kSurroundPanKeys) removed = EnvelopeList_Remove(list, row->automation, k) || removed;
    } else {
      removed = EnvelopeList_Remove(list, row->automation, key);
    }
    if (removed) UndoMarkModified(project);
  }
  UndoEnd(project, FALSE);
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  // The error is returned after UndoEnd, so that the step doesn't stay open.
  if (FAILED(hr)) return hr;
  return removed ? S_OK : S_FALSE;
}

HRESULT Bus_ToggleEnvelope(QZPROJECT* project, MixerChannel* bus, EnvelopeList* list, int32_t key, BOOL remove) {
  if (!project || !bus || !list) return E_POINTER;
  Envelope* existing = EnvelopeList_Find(list, key);
  // Takes the same decisions as VideoBus_ToggleEnvelope, in the same order. The final removal gets
  // no list, because Bus_RemoveEnvelope looks it up through the bus's row.
  if (!Envelope_IsTypeVisible(key, existing)) {
    Envelope_SetTypeVisible(project, key, TRUE);
    if (existing) return S_OK;
  }
  if (!existing) return Bus_AddEnvelope(project, bus, list, key);
  if (!remove) {
    Envelope_SetTypeVisible(project, key, FALSE);
    return S_OK;
  }
  return Bus_RemoveEnvelope(project, bus, key);
}

BOOL Track_HasEnvelopeForAll(QZPROJECT* project, QZTRACK* track, int32_t key) {
  // An unselected track is asked on its own; a selected one, or null, stands for the whole
  // selection. The track functions below use the same rule.
  if (track && !IsSelected(track)) return Has(track, key) ? TRUE : FALSE;
  // Tracks that can't carry the key don't count against the answer: with key 5, a selected video
  // track without it still allows TRUE. An empty selection gives TRUE as well.
  for (QZTRACK* t : SelectedTracks(project))
    if (!Has(t, key) && TypeTakes(t, key, track)) return FALSE;
  return TRUE;
}

HRESULT TrackHeader_SetSliderToEnvelope(TrackViewContext* ctx, QZTRACK* track, int32_t key) {
  if (!track) return E_POINTER;
  if (track->type != QZTRACK_AUDIO) return S_FALSE;
  QZSENDENTRY* send = nullptr;
  BOOL busSend = FALSE;
  int32_t index = 0;
  if (key >= kFirstBusSendKey && key <= kLastBusSendKey) {
    // Key 3 is bus send 0 and key 28 is bus send 25; in the branch below, 64 to 95 are effect
    // sends 0 to 31.
    send = &track->audio.busSends[key - kFirstBusSendKey];
    busSend = TRUE;
    index = key - kFirstBusSendKey;
  } else if (key >= kFirstFxSendKey && key <= kLastFxSendKey) {
    send = &track->audio.fxSends[key - kFirstFxSendKey];
    index = key - kFirstFxSendKey;
  } else {
    return S_FALSE;
  }
  // A send at exactly 0 gets the default level, while other levels are kept. This happens before
  // the test for a timeline, so the level changes even if no header is there to show it.
  if (send->value == 0.0f) send->value = g_appPrefs.defaultSendLevel;
  if (!ctx) return S_OK;  // no timeline shows headers
  // Without the headers' slider no strip has a track list to show the send.
  return g_sendSlider ? g_sendSlider->ShowSend(ctx, track, busSend, index) : E_INVALIDARG;
}

void EnvelopeToggles_SetSendSlider(IEnvelopeSendSlider* slider) { g_sendSlider.Install(slider); }

HRESULT Track_AddEnvelopeTyped(QZPROJECT* project, QZTRACK* track, int32_t key) {
  if (!track) return E_POINTER;
  const HRESULT hr = EnvelopeList_AddTyped(project, &track->envelopes, track->type, key, track->automation);
  // The slider follows just after a real add; S_FALSE or an error leaves it and the send's level
  // alone.
  if (hr == S_OK) TrackHeader_SetSliderToEnvelope(static_cast<TrackViewContext*>(TrackView_Current), track, key);
  return hr;
}

HRESULT Track_AddEnvelopeSurroundAware(QZPROJECT* project, QZTRACK* track, int32_t key) {
  if (!track) return E_POINTER;
  // Tracks that aren't audio get the single envelope even in surround mode.
  if (!(SurroundMode(project) && IsSurroundPanKey(key) && track->type == QZTRACK_AUDIO))
    return Track_AddEnvelopeTyped(project, track, key);
  HRESULT hr = S_FALSE;
  for (int32_t k : kSurroundAddOrder) {
    // Envelopes already there keep their points, and just the missing members of the set are
    // added. The result is S_FALSE when none was missing.
    if (Has(track, k)) continue;
    hr = Track_AddEnvelopeTyped(project, track, k);
    if (FAILED(hr)) return hr;
  }
  return hr;
}

HRESULT Track_AddEnvelopeForAll(QZPROJECT* project, QZTRACK* track, int32_t key) {
  if (!project) return E_POINTER;
  if (track && !IsSelected(track)) {
    // Answered before UndoBegin, so that no empty step is opened.
    if (Has(track, key)) return S_FALSE;
    HRESULT hr = UndoBegin(project, kUndoStepAddTrackEnvelope, nullptr);
    if (FAILED(hr)) return hr;
    RecordForAdd(project, track);
    hr = Track_AddEnvelopeSurroundAware(project, track, key);
    if (hr == S_OK) UndoMarkModified(project);
    UndoEnd(project, FALSE);
    return hr;
  }
  HRESULT hr = UndoBegin(project, kUndoStepAddSelectedTracksEnvelope, nullptr);
  if (FAILED(hr)) return hr;
  HRESULT result = S_FALSE;
  bool added = false;
  for (QZTRACK* t : SelectedTracks(project)) {
    if (Has(t, key)) continue;
    RecordForAdd(project, t);
    result = Track_AddEnvelopeSurroundAware(project, t, key);
    // `result` holds the last track's outcome, so `added` remembers that an earlier one succeeded.
    // The step is then marked modified even if a later track fails.
    if (result == S_OK) added = true;
    // Leaves the loop instead of returning, because UndoEnd still has to run.
    if (FAILED(result)) break;
  }
  if (added) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return result;
}

HRESULT Track_RemoveEnvelopeTyped(QZPROJECT* project, QZTRACK* track, int32_t key) {
  if (!project) return E_POINTER;
  const bool single = track && !IsSelected(track);
  HRESULT hr = UndoBegin(project, single ? kUndoStepRemoveTrackEnvelope : kUndoStepRemoveSelectedTracksEnvelope, nullptr);
  if (FAILED(hr)) return hr;
  bool last = false, any = false;
  // A single unselected track goes into a vector of one, so both cases share the loop.
  std::vector<QZTRACK*> tracks = single ? std::vector<QZTRACK*>{track} : SelectedTracks(project);
  for (QZTRACK* t : tracks) {
    if (!Has(t, key)) continue;
    UndoRecordTrack(project, t, kUndoKindEnvelopes, 0);
    last = RemoveKeys(project, t, key);
    // Collects success over the tracks, so the step counts as modified if at least one of them
    // lost an envelope.
    any = any || last;
  }
  if (any) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS);
  return last ? S_OK : S_FALSE;
}

HRESULT Track_ToggleEnvelope(QZPROJECT* project, QZTRACK* track, int32_t key, uint32_t flags) {
  if (!project) return E_POINTER;
  const QZTRACK* probe = track && !IsSelected(track) ? track : nullptr;
  // Read before anything changes. The branch below may turn the type visible, and without the
  // saved value that same call would go on to hide or remove the envelope it has just shown.
  const BOOL wasVisible = Envelope_IsTypeVisible(key, probe ? EnvelopeList_Find(&probe->envelopes, key) : nullptr);
  HRESULT result = S_FALSE;
  if (!wasVisible) {
    Envelope_SetTypeVisible(project, key, TRUE);
    result = S_OK;
  }
  // With the type visible and present on all tracks concerned, the flags choose between hiding and
  // removing. If it was hidden, showing it was the whole job.
  if (Track_HasEnvelopeForAll(project, track, key)) {
    if (wasVisible) {
      if (flags & kToggleHideOnly) {
        Envelope_SetTypeVisible(project, key, FALSE);
        result = S_OK;
      } else {
        result = Track_RemoveEnvelopeTyped(project, track, key);
      }
    }
  } else if (!(flags & kToggleNoAdd)) {
    // Reached when a track concerned lacks the envelope. Those that have it are skipped inside, so
    // a mixed selection is completed and not removed. The add's result replaces the S_OK from
    // showing the type.
    result = Track_AddEnvelopeForAll(project, track, key);
  }
  MarkChanged(project);
  return result;
}
