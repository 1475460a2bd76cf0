/*
 * Copies one event, or a whole track with its settings, name and events, inside the same project.
 * The track copy creates an empty track first, fills in settings and envelopes, then runs the
 * event copy once for each source event. Plain fields are assigned, while owned data such as
 * graphs, chains, motion and envelopes is reset and copied separately. Errors travel in one result
 * code: a failed event copy leaves its event in the target, and the track copy then destroys the
 * whole new track.
 */
#include "model/edit/trackcopy.h"

#include <cstdlib>

#include "kernel/text/qzlang.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/services/trackmotion.h"

HRESULT Event_CopyToTrack(QZPROJECT* project, QZTRACK* target, const QZEVENT* source, QZEVENT** out) {
  if (out) *out = nullptr;
  if (!source) return E_POINTER;
  QZEVENT* event = nullptr;
  HRESULT hr = Track_CreateEvent(&event, project, target, source->type, source->start, source->name, source->length);
  if (FAILED(hr)) return hr;
  if (out) *out = event;
  event->length = source->length;
  event->rate = source->rate;
  event->flags = source->flags;
  event->flags2 = source->flags2;
  event->snapOffset = source->snapOffset;
  event->persistedWord = source->persistedWord;
  event->fade = source->fade;
  if (source->type == 2) {
    // The assignment also copies the graph pointer, which belongs to the source event. It is
    // cleared at once, because freeing the copy would otherwise release the source's graph.
    event->audio = source->audio;
    event->audio.fxGraph = nullptr;
  } else if (source->type == 3) {
    QZVIDEOEVENTREC& video = event->video;
    // Whatever creation put in these two records is freed before the assignment below overwrites
    // its pointers.
    EventPanCrop_FreeData(&video.panCrop);
    VideoMotion_FreeData(&video.motion, FALSE);
    // After this line the copy shares the source's pointers. The resets that follow run even when
    // an earlier copy step has failed, so a part-made event can be freed without touching the
    // source's data.
    video = source->video;
    video.cachedSource = nullptr;  // the engine makes its own for the copy
    video.motion = VideoMotionRecord{};
    video.motion.kind = source->video.motion.kind;
    video.panCrop = PanCropData{};
    if (SUCCEEDED(hr)) hr = VideoMotion_Copy(&video.motion, &source->video.motion);
    if (SUCCEEDED(hr)) {
      video.motion.owner = event;
      hr = PanCropData_Copy(&video.panCrop, &source->video.panCrop, event);
    }
    for (EnvelopeList& list : video.transitionEnvelopes) {
      list = EnvelopeList{};
      EnvelopeList_Init(&list, event);
    }
    for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) {
      const EnvelopeList& from = source->video.transitionEnvelopes[i];
      // The list starts at the new event's start but keeps the length of the source's transition.
      video.transitionEnvelopes[i].start = event->start;
      video.transitionEnvelopes[i].length = from.length;
      hr = EnvelopeList_CopyFrom(&video.transitionEnvelopes[i], &from, 0);
    }
    // These pointers still name the source's chains, which the copy would delete when freed, so
    // they are cleared before the chains are copied.
    video.fxChain = video.fadeInChain = video.fadeOutChain = nullptr;
    if (SUCCEEDED(hr)) hr = CVideoEffectChain::CopyInto(&video.fxChain, source->video.fxChain, -1, nullptr);
    if (SUCCEEDED(hr)) hr = CVideoEffectChain::CopyInto(&video.fadeInChain, source->video.fadeInChain, -1, nullptr);
    if (SUCCEEDED(hr)) hr = CVideoEffectChain::CopyInto(&video.fadeOutChain, source->video.fadeOutChain, -1, nullptr);
  }
  if (SUCCEEDED(hr)) {
    hr = EnvelopeList_CopyFrom(&event->envelopes, &source->envelopes, 0);
    EnvelopeList_SetOwnerRange(&event->envelopes, event->start, event->length);
  }
  // Takes are added at the end to keep their order. With three takes and active index 1, the
  // makeActive arguments are FALSE, TRUE, FALSE.
  int active = Event_GetActiveTakeIndex(source);
  for (int i = 0; i < Event_GetTakeCount(source) && SUCCEEDED(hr); ++i)
    if (const QZTAKE* take = Event_GetTake(source, i))
      hr = Event_AddTake(project, event, take->media, take, TRUE, i == active);
  return hr;
}

HRESULT Project_DuplicateTrack(QZPROJECT* project, QZTRACK* track, QZTRACK** newTrack, int index) {
  if (newTrack) *newTrack = nullptr;
  if (!project || !track || !newTrack) return E_POINTER;
  if (track->project != project) return E_INVALIDARG;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  wchar_t* name = nullptr;
  if (track->name) {
    const wchar_t* prefix = QzGetString(nullptr, IDS_COPY_OF);
    // Neither length counts the terminator: a prefix of 8 and a name of 5 give 13, so 14
    // characters are allocated.
    size_t length = wcslen(prefix) + wcslen(track->name);
    name = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
    if (!name) return E_OUTOFMEMORY;
    lstrcpyW(name, prefix);
    lstrcatW(name, track->name);
  }
  QZTRACK* copy = nullptr;
  // The track is created without a name. The prefixed one is set only after everything else has
  // been copied.
  HRESULT hr = Project_AddTrackToList(&copy, project, track->type, project->tracks, index, nullptr,
                                      track->groupName, FALSE);
  if (SUCCEEDED(hr)) {
    // The copy stands in the project's track list, so it must not inherit the removed mark.
    copy->flags = (track->flags & ~QZTRACK_F_REMOVED) | QZTRACK_F_DIRTY;
    copy->height = track->height;
    copy->colorIndex = track->colorIndex;
    copy->revision = track->revision;
    if (track->type == QZTRACK_AUDIO) {
      QZAUDIOTRACKSETTINGS& audio = copy->audio;
      const QZAUDIOTRACKSETTINGS& from = track->audio;
      audio.recordInput = from.recordInput;
      audio.recordChannelMode = from.recordChannelMode;
      audio.recordInputKind = from.recordInputKind;
      audio.outputSelection = from.outputSelection;
      audio.volume = from.volume;
      for (int i = 0; i < 3; ++i) audio.params[i] = from.params[i];
      for (int i = 0; i < 32; ++i) audio.fxSends[i] = from.fxSends[i];
      for (int i = 0; i < 26; ++i) audio.busSends[i] = from.busSends[i];
      audio.panMode = from.panMode;
      audio.panType = from.panType;
      audio.monitorPhase = from.monitorPhase;
    } else {
      QZVIDEOTRACKSETTINGS& video = copy->video;
      video.switches = track->video.switches;
      for (int i = 0; i < 3; ++i) video.colors[i] = track->video.colors[i];
      for (int i = 0; i < 2; ++i) {
        video.blocks[i].mode = track->video.blocks[i].mode;
        video.blocks[i].level = track->video.blocks[i].level;
        video.blocks[i].compositor = track->video.blocks[i].compositor;
        if (SUCCEEDED(hr)) hr = TrackMotion_CopyData(track->video.blocks[i].motion, copy, &video.blocks[i].motion);
      }
      video.compositingLevel = track->video.compositingLevel;
    }
    if (SUCCEEDED(hr)) hr = EnvelopeList_CopyFrom(&copy->envelopes, &track->envelopes, 0);
    copy->envelopes.start = track->envelopes.start;
    copy->envelopes.length = track->envelopes.length;
    // No event pointer is asked for: a part-made event is already in the new track's list and goes
    // with the track on failure.
    for (int i = 0; i < track->events->count && SUCCEEDED(hr); ++i)
      hr = Event_CopyToTrack(project, copy, *QzList_Item<QZEVENT*>(track->events, i), nullptr);
  }
  if (SUCCEEDED(hr) && name) hr = Track_SetName(project, copy, name);
  std::free(name);
  if (FAILED(hr) && copy) {
    // The track is looked up again instead of trusting the requested index, and leaves the list
    // before it is destroyed so that the list does not keep a dead pointer.
    int at = QzList_FindSpecificItemRange(project->tracks, 0, -1, copy);
    if (at >= 0) QzList_DeleteList(project->tracks, at, 1, 0);
    Track_Destroy(copy);
    Project_RenumberTracks(project);
    return hr;
  }
  *newTrack = copy;
  return hr;
}
