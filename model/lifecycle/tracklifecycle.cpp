// Making a track (in a list or detached, initialised for its type) and
// freeing it with everything it owns.
#include "model/lifecycle/tracklifecycle.h"

#include <ole2.h>

#include <cstdlib>
#include <new>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/text/qzlang.h"
#include "media/medialist.h"
#include "model/automation/trackautomation.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/motiondata.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"
#include "model/lifecycle/eventfree.h"
#include "model/mixer/trackfx.h"
#include "model/services/audioengine.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/services/controlsurfacefeed.h"
#include "model/services/fxwindows.h"
#include "model/services/hostmixer.h"
#include "model/services/keyframehost.h"
#include "model/services/recordarm.h"
#include "model/services/timelineview.h"
#include "model/services/trackmotion.h"
#include "model/services/videoeffects.h"

namespace {

// The preferences hold red, green, blue, alpha, so the outer two colours change places: {1.0, 0.5,
// 0.0, 1.0} is stored as {0.0, 0.5, 1.0, 1.0}.
void CopyColor(QZCOLOR4& color, const float rgba[4]) {
  // Stored blue, green, red, alpha.
  color.c[0] = rgba[2];
  color.c[1] = rgba[1];
  color.c[2] = rgba[0];
  color.c[3] = rgba[3];
}

// Undoes Track_InitAudioEngineState, however far that got, and the smaller set-up in
// Track_CreateDetached. Track_Destroy calls it when hasEngineState is set, which both do right
// after they initialise the critical section, so the section can be deleted without a test while
// the other members are tested one by one.
void DestroyAudioState(QZTRACK* track) {
  QZAUDIOTRACKSETTINGS& audio = track->audio;
  if (audio.engineStream) {
    AudioEngineHost_ReleaseTrackStream(audio.engineStream);
    audio.engineStream = nullptr;
  }
  Track_CommitAudioFxChain(track);
  if (audio.engineList) {
    // Ownership passes to the calling thread first, so that the list is destroyed by its owner
    // even when another thread made it.
    QzList_SetThreadOwner(audio.engineList, GetCurrentThreadId());
    QzList_Destroy(audio.engineList);
    audio.engineList = nullptr;
  }
  if (audio.idleEvent) {
    CloseHandle(audio.idleEvent);
    audio.idleEvent = nullptr;
  }
  DeleteCriticalSection(&audio.section);
  // With the flag down, a second call from Track_Destroy's test cannot delete the section twice.
  track->hasEngineState = 0;
}

void DestroyVideoObjects(QZTRACK* track) {
  QZVIDEOTRACKSETTINGS& video = track->video;
  // The addresses of the pointers are collected, not the pointers, so the loop can clear each
  // member after deleting its chain. Deleting a null chain does nothing, which covers a
  // Track_InitByType that ran out of memory halfway.
  CVideoEffectChain** chains[4] = {&video.secondChain, &video.blocks[0].chain, &video.blocks[1].chain,
                                   &video.fxChain};
  for (CVideoEffectChain** chain : chains) {
    delete *chain;
    *chain = nullptr;
  }
  if (video.motion) {
    VideoMotion_FreeData(video.motion, FALSE);
    video.motion = nullptr;
  }
  for (QZCOMPOSITINGBLOCK& block : video.blocks) {
    TrackMotion_FreeData(block.motion);
    block.motion = nullptr;
  }
}

}  // namespace

// Builds the common part of a track, puts it in the list and repairs the track group around it.
// The audio engine or video part is left to Track_InitByType. Until the insert has succeeded, an
// error destroys the new track and leaves *out null; a null list gives a track that is in no list.
HRESULT Track_CreateInList(QZTRACK** out, QZPROJECT* project, int type, tQZLIST* list, int index,
                           const wchar_t* name, const wchar_t* groupName, BOOL joinGroup) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZTRACK* track = Track_AllocRecord();
  if (!track) return E_OUTOFMEMORY;
  track->tag = QZTRACK_TAG;
  // Set before the first step that can fail, because Track_Destroy(track) on the error paths takes
  // the project from here.
  track->project = project;
  EnvelopeList_Init(&track->envelopes, track);
  track->envelopes.length = kEnvelopeEndless;  // a track's automation has no end
  track->type = type;
  track->height = type == QZTRACK_VIDEO ? g_appPrefs.defaultVideoTrackHeight : g_appPrefs.defaultAudioTrackHeight;
  // The count is read before the insert and wraps at 255: the first track gets 0, the 255th gets
  // 254 and the 256th gets 0 again.
  track->colorIndex = list ? list->count % 255 : 0;
  // This points into the track's own record, so a byte copy of a track would still call through
  // the first one's callbacks.
  track->callbacks = &track->callbackRecord;
  track->revision = 1;
  // Every type but video counts as audio here, so a MIDI track takes the audio preferences too.
  // The tests against QZTRACK_AUDIO further down are narrower.
  bool audio = type != QZTRACK_VIDEO;
  if (audio ? g_appPrefs.audioShowAutomationCtrls : g_appPrefs.videoShowAutomationCtrls)
    track->flags |= QZTRACK_F_AUTOMATION_CTRLS;
  track->automationValues.state = audio ? g_appPrefs.audioAutomationState : g_appPrefs.videoAutomationState;
  track->automationValues.writeMode = audio ? g_appPrefs.audioAutomationWriteMode : g_appPrefs.videoAutomationWriteMode;
  track->automationValues.adjustment = audio ? g_appPrefs.audioAutomationAdjustment : g_appPrefs.videoAutomationAdjustment;
  track->automationValues.compositeLevel = 1.0f;
  // From here each step runs only if the one before it succeeded, and all failures leave through
  // the single Track_Destroy below.
  HRESULT hr = GenericMetadataContainer_Init(&track->metadata);
  if (SUCCEEDED(hr)) hr = QzList_CreateEx(&track->events, sizeof(void*), 0, 64, QZLIST_F_ZEROED);
  if (SUCCEEDED(hr)) hr = Track_AssignUniqueId(track, project);
  if (SUCCEEDED(hr)) hr = Track_CreateAutomationInterface(track);
  if (SUCCEEDED(hr)) {
    CAutomationInterface* automation = track->automation;
    // The interface gets the same three preferences that went into automationValues above; a
    // change to one set belongs in the other as well, or the two disagree from the start.
    automation->SetWriteMode(audio ? g_appPrefs.audioAutomationWriteMode : g_appPrefs.videoAutomationWriteMode, FALSE);
    automation->SetAdjustmentMode(audio ? g_appPrefs.audioAutomationAdjustment : g_appPrefs.videoAutomationAdjustment,
                                  FALSE);
    automation->SetAutomationState(audio ? g_appPrefs.audioAutomationState : g_appPrefs.videoAutomationState, FALSE);
    automation->ResetAllParams();
  }
  if (FAILED(hr)) {
    Track_Destroy(track);
    return hr;
  }
  // The hold is put on before the track can be found in a list. Project_AddTrackToList takes it
  // off once the engine state exists; a track made through Project_CreateTrack is returned with
  // the count still at 1.
  if (type == QZTRACK_AUDIO) InterlockedExchange(&track->engineHoldCount, 1);
  // Audio and MIDI tracks show their keyframe rows through a host.
  track->keyframeHost = KeyframeHost_CreateForTrack(track);

  // From here on, groupFirst >= 0 means that the new track lands inside an existing group, which
  // must be widened after the insert.
  int groupFirst = -1, groupLast = -1;
  wchar_t* savedGroupName = nullptr;
  if (list && index >= 0 && index < list->count && joinGroup) {
    QZTRACK* displaced = *QzList_Item<QZTRACK*>(list, index);
    if (TrackGroup_IsInGroup(TrackView_Current, displaced, index, &groupFirst, &groupLast)) {
      QZTRACK* first = *QzList_Item<QZTRACK*>(list, groupFirst);
      // The name is moved out, not copied: until it is put back, savedGroupName is its only owner
      // and the group's first track has none.
      savedGroupName = first->groupName;
      first->groupName = nullptr;
    } else {
      // The lookup may have written to groupFirst even though it found no group, so the marker is
      // reset.
      groupFirst = -1;
    }
  }
  if (list) {
    // An index equal to the count is still valid. With 5 tracks, 5 is kept, while 6 or -4 is
    // passed on as -1.
    if (index < 0 || index > list->count) index = -1;
    hr = QzList_InsertList(list, index, &track, 1);
    if (FAILED(hr)) {
      // Nothing was inserted, so groupFirst still finds the same track, and the group gets its
      // name back before the error is returned.
      if (groupFirst >= 0) (*QzList_Item<QZTRACK*>(list, groupFirst))->groupName = savedGroupName;
      Track_Destroy(track);
      return hr;
    }
  }
  if (name) Track_SetName(project, track, name);
  if (groupName) Track_SetGroupName(project, track, groupName);
  // Numbers and compositing belong to the project's own track list; a track put in another list
  // changes neither.
  if (list == project->tracks) {
    Project_RenumberTracks(project);
    // The engine composites the video tracks through the project's tree:
    // a video track counts from the moment it is in the list.
    if (type == QZTRACK_VIDEO) Project_RebuildCompositingTree(project);
  }
  // The insert moved the end of the group down by one. For a group found as 2 to 4 and a new track
  // at 3, the group is made again from 2 to 5.
  if (groupFirst >= 0) {
    TrackGroup_Recreate(TrackView_Current, groupFirst, groupLast + 1);
    // The first track is looked up again because it may be a different one: when the new track
    // went in at groupFirst itself, it now leads the group and has to carry the name.
    QZTRACK* first = *QzList_Item<QZTRACK*>(list, groupFirst);
    // Any name this track got in the meantime is freed before the saved one, with its ownership,
    // takes its place.
    std::free(first->groupName);
    first->groupName = savedGroupName;
  }
  Project_SetChanged(project, QZCHANGE_TRACK_LIST | QZCHANGE_MUTE_SOLO | QZCHANGE_TRACK_EVENTS);
  track->flags |= QZTRACK_F_DIRTY;
  *out = track;
  return S_OK;
}

// Makes what the audio engine needs for a track. On failure it returns at once and frees nothing;
// the parts made so far stay in the track for Track_Destroy to release.
HRESULT Track_InitAudioEngineState(QZTRACK* track) {
  QZAUDIOTRACKSETTINGS& audio = track->audio;
  HRESULT hr = QzList_CreateEx(&audio.engineList, sizeof(void*), 0, 16, QZLIST_F_ZEROED);
  if (FAILED(hr)) return hr;
  InitializeCriticalSection(&audio.section);
  // Set directly after the section is initialised and before the next step that can fail, since
  // Track_Destroy relies on it to delete the section.
  track->hasEngineState = 1;
  for (auto& converter : track->converters) {
    hr = ReaderDataConverter_Create(&converter);
    if (FAILED(hr)) return hr;
  }
  track->engineRefObject = nullptr;
  track->engineRefWord = 1;
  if (g_appPrefs.enableRecordInputMonitoring) {
    if (g_appPrefs.inputMonitoringOnNewTracks) {
      uint32_t mode = static_cast<uint32_t>(g_appPrefs.audioTrackDefaultMonitorMode) & 7;
      // Bits 2 to 4 take the mode and bit 1 tells that it is not zero; the other bits are kept.
      // Mode 3 gives 12 | 2 = 0x0E, and mode 0 leaves all four bits clear.
      audio.monitorPhase = (audio.monitorPhase & ~0x1Eu) | mode << 2 | (mode ? 2u : 0u);
    } else {
      audio.monitorPhase &= ~0x1Eu;
    }
  }
  hr = AudioEngineHost_CreateTrackStream(track, &audio.engineStream);
  // Manual-reset and signalled from the start, so a wait on it passes at once until something
  // resets it. It is created even if the stream failed, and the stream's error is then the one
  // returned.
  audio.idleEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  if (SUCCEEDED(hr) && !audio.idleEvent) hr = HRESULT_FROM_WIN32(GetLastError());
  return hr;
}

// Gives the track the settings of its type from the preferences. Types other than audio and video
// are refused with E_UNEXPECTED before anything is changed.
HRESULT Track_InitByType(QZPROJECT* project, QZTRACK* track) {
  if (!project || !track) return E_POINTER;
  if (track->type != QZTRACK_AUDIO && track->type != QZTRACK_VIDEO) return E_UNEXPECTED;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (track->playbackSegments) {
    QzList_Destroy(track->playbackSegments);
    track->playbackSegments = nullptr;
  }
  const AppPrefs& prefs = g_appPrefs;
  if (track->type == QZTRACK_AUDIO) {
    QZAUDIOTRACKSETTINGS& audio = track->audio;
    audio.kind = 33;
    audio.volume = prefs.defaultTrackVolume;
    audio.recordInput = -1;
    audio.recordInputKind = 8;
    audio.recordChannelMode = prefs.defaultRecordChannel;
    audio.params[0] = prefs.trackParam10636;
    audio.params[1] = prefs.trackParam10637;
    audio.params[2] = prefs.trackParam10638;
    audio.panMode = prefs.defaultPanMode;
    audio.panType = prefs.defaultTrackPanType;
    HRESULT hr = Track_InitAudioEngineState(track);
    // The two kinds of send start with opposite flags: effect sends lose bit 0 and gain bits 1 and
    // 2, bus sends the reverse. A value of 15 would become 14 in the first loop and 9 in the
    // second. Both loops run even if the engine state failed, and hr is returned afterwards.
    for (auto& send : audio.fxSends) send.flags = (send.flags & ~1u) | 6u;
    for (auto& send : audio.busSends) send.flags = (send.flags & ~6u) | 1u;
    return hr;
  }
  QZVIDEOTRACKSETTINGS& video = track->video;
  // Track_Destroy checks for this value before it frees the chains and motion data, so the two
  // places must agree.
  video.kind = 34;
  CopyColor(video.colors[0], prefs.defVidTrackColor);
  CopyColor(video.colors[1], prefs.topFadeColor);
  CopyColor(video.colors[2], prefs.bottomFadeColor);
  // Chains from an earlier initialisation are deleted before new ones are stored, so running this
  // again does not leak them.
  delete video.fxChain;
  delete video.secondChain;
  video.fxChain = new (std::nothrow) CVideoEffectChain();
  video.secondChain = new (std::nothrow) CVideoEffectChain();
  // Both pointers are already stored in the track, so if just one allocation succeeded,
  // Track_Destroy still frees it.
  if (!video.fxChain || !video.secondChain) return E_OUTOFMEMORY;
  for (QZCOMPOSITINGBLOCK& block : video.blocks) {
    block.motion = nullptr;
    block.mode = prefs.defaultCompositingMode;
    block.level = 1.0f;
    block.compositor = GUID{};
    // Mode -1 takes its compositor from the preferences; for other modes the GUID stays cleared.
    if (block.mode == -1) CLSIDFromString(prefs.defaultCompositorGuid, &block.compositor);
    delete block.chain;
    block.chain = new (std::nothrow) CVideoEffectChain();
    if (!block.chain) return E_OUTOFMEMORY;
  }
  video.videoRevision = 0;
  return S_OK;
}

// Joins the two halves of making a track: the record in its list, then the state for its type.
HRESULT Project_AddTrackToList(QZTRACK** out, QZPROJECT* project, int type, tQZLIST* list, int index,
                               const wchar_t* name, const wchar_t* groupName, BOOL joinGroup) {
  HRESULT hr = Track_CreateInList(out, project, type, list, index, name, groupName, joinGroup);
  if (FAILED(hr)) return hr;
  // Reading *out is fine here, because Track_CreateInList fails with E_POINTER when out is null.
  QZTRACK* track = *out;
  hr = Track_InitByType(project, track);
  if (SUCCEEDED(hr)) {
    // Sent only after the initialisation, so a control surface that looks at the track finds its
    // settings filled in.
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeAdded,
                                type == QZTRACK_AUDIO ? kChangeObjectAudioTrack : kChangeObjectVideoTrack, track);
    // Takes off the hold that Track_CreateInList put on, now that the stream and the idle event
    // exist.
    if (type == QZTRACK_AUDIO) InterlockedDecrement(&track->engineHoldCount);
  }
  return hr;
}

namespace {

// The default audio effects ("Insert Effect 1" to "4"): each installed
// plug-in of them in turn; an empty place, or a plug-in not installed here,
// adds nothing.
void AddDefaultAudioEffects(QZPROJECT* project, QZTRACK* track) {
  if (track->type != QZTRACK_AUDIO) return;
  for (const wchar_t* text : g_appPrefs.insertEffect) {
    CLSID id{};
    if (FAILED(CLSIDFromString(text, &id)) || IsEqualCLSID(id, CLSID_NULL) || !QzPlugIn_FindNode(id)) continue;
    Track_AddAudioFxByClassId(project, track, id, FALSE, FALSE);
  }
}

constexpr int kDefaultVideoFxKind = 2;  // the plug-in list's kind of video effects

// The default video effects (metrics 10571 to 10574): an instance of each
// installed plug-in of them, appended to the track's chain in turn and
// attached to the track; an empty place, a plug-in not installed here, or
// one that cannot be made adds nothing.
void AddDefaultVideoEffects(QZPROJECT* project, QZTRACK* track) {
  if (track->type != QZTRACK_VIDEO) return;
  // The locks taken while the track was made were released when those calls returned, so the chain
  // needs its own.
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (const wchar_t* id : g_appPrefs.defaultVideoTrackFx) {
    if (!id[0]) continue;
    const VideoPlugInDescriptor* descriptor = VideoPluginList_FindById(id, kDefaultVideoFxKind);
    if (!descriptor) continue;
    CVideoPluginInstance* instance = nullptr;
    if (FAILED(CVideoEffectChain::InsertCreating(&track->video.fxChain, descriptor, &instance, nullptr, 0, 0, -1, -1)))
      continue;
    // Bumped once for each effect that was really inserted; skipped entries leave the revision
    // alone.
    Revision_Bump(track->revision);
    instance->AttachToOwner(track, kVideoFxOwnerTrack, 0);
  }
}

}  // namespace

HRESULT Project_AddTrack(QZTRACK** out, QZPROJECT* project, int type, int index, const wchar_t* name,
                         BOOL joinGroup) {
  if (!project) return E_POINTER;
  const HRESULT hr = Project_AddTrackToList(out, project, type, project->tracks, index, name, nullptr, joinGroup);
  // A new track starts with the default effects; a stored track read back
  // (Track_InitByType alone) keeps the chain it was saved with.
  if (SUCCEEDED(hr) && out && *out) {
    // Each helper checks the track's type itself, so at most one of them does anything. An effect
    // that cannot be added does not change the result.
    AddDefaultAudioEffects(project, *out);
    AddDefaultVideoEffects(project, *out);
  }
  return hr;
}

// Stops after the first half: no settings for the type, no control surface notice and no default
// effects. The caller has to run Track_InitByType itself.
HRESULT Project_CreateTrack(QZTRACK** out, QZPROJECT* project, int type, int index, const wchar_t* name,
                            const wchar_t* groupName, BOOL joinGroup) {
  if (!project) return E_POINTER;
  return Track_CreateInList(out, project, type, project->tracks, index, name, groupName, joinGroup);
}

// Makes a lighter track that is in no list. It gets no unique id, metadata, automation interface
// or engine stream here, and the index is ignored.
HRESULT Track_CreateDetached(QZTRACK** out, QZPROJECT* project, int type, int /*index*/, const wchar_t* name) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZTRACK* track = Track_AllocRecord();
  if (!track) return E_OUTOFMEMORY;
  track->tag = QZTRACK_TAG;
  track->project = project;
  track->type = type;
  track->envelopes.length = kEnvelopeEndless;
  track->callbacks = &track->callbackRecord;
  HRESULT hr = QzList_CreateEx(&track->events, sizeof(void*), 0, 16, QZLIST_F_ZEROED);
  if (FAILED(hr)) {
    // The record alone is freed, as it owns nothing else yet.
    Track_FreeRecord(track);
    return hr;
  }
  if (name) Track_SetName(project, track, name);
  if (type == QZTRACK_AUDIO) {
    // An audio track gets just its critical section; the flag makes Track_Destroy delete it again.
    InitializeCriticalSection(&track->audio.section);
    track->hasEngineState = 1;
  }
  track->keyframeHost = KeyframeHost_CreateForTrack(track);
  *out = track;
  return S_OK;
}

// Takes the track apart from the outside in: recording, windows and callbacks first, while the
// track is still whole, then its contents, and the record last. Most members are tested, because
// half-built and detached tracks end here too.
HRESULT Track_Destroy(QZPROJECT* project, QZTRACK* track) {
  if (!track) return E_POINTER;
  if (!project) project = track->project;
  if (track->flags & QZTRACK_F_ARMED) {
    {
      // The inner block ends the read lock before the armed inputs are refreshed and before the
      // modify lock is taken below.
      ProjectLockGuard lock(project, QZLOCK_READ);
      if (project && track->type == QZTRACK_AUDIO) Track_SetRecordArm(project, track, FALSE);
      track->flags &= ~QZTRACK_F_ARMED;  // a track of another type only loses the flag
    }
    if (project) Project_RefreshArmedInputs(project, TrackView_Current);
  }
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (track->type == QZTRACK_VIDEO) VideoFxWindow_ReleaseOwner(track);  // a window showing one of its chains lets go
  if (track->callbacks) {
    if (track->callbacks->destroy[0]) track->callbacks->destroy[0](track);
    if (track->callbacks->destroy[1]) track->callbacks->destroy[1](track);
  }
  // The events are deleted while their list, the converters and the envelopes still exist; the
  // empty list follows further down.
  if (track->events) Track_DeleteAllEvents(project, track);

  for (CQzReaderDataConverter*& converter : track->converters) {
    ReaderDataConverter_Destroy(converter);
    converter = nullptr;
  }
  if (track->events) {
    QzList_Destroy(track->events);
    track->events = nullptr;
  }
  EnvelopeList_Clear(&track->envelopes);
  KeyframeHost_Destroy(track->keyframeHost);
  track->keyframeHost = nullptr;
  if (track->playbackSegments) {
    QzList_Destroy(track->playbackSegments);
    track->playbackSegments = nullptr;
  }
  if (track->fxAutomationEntries) {
    QzList_Destroy(track->fxAutomationEntries);
    track->fxAutomationEntries = nullptr;
  }
  // This must come before the graph is cleared, since DestroyAudioState commits the effects chain
  // once more.
  if (track->type == QZTRACK_AUDIO && track->hasEngineState) DestroyAudioState(track);
  if (track->type == QZTRACK_AUDIO) Track_SetAudioFxGraph(track, nullptr);  // the chain goes after its last commit
  Track_FreeSavedGraph(track);
  if (track->type == QZTRACK_VIDEO && track->video.kind == 34) DestroyVideoObjects(track);

  // The texts go without a change report: nothing may refer to the track afterwards.
  std::free(track->name);
  std::free(track->groupName);
  track->name = track->groupName = nullptr;
  Track_FreeAutomationInterface(track);
  GenericMetadataContainer_Free(track->metadata);
  track->metadata = nullptr;
  Track_FreeRecord(track);
  return S_OK;
}

void Track_Destroy(QZTRACK* track) {
  if (track) Track_Destroy(track->project, track);
}

// Works in two passes: it disarms the tracks under a read lock, so that one refresh of the inputs
// serves them all, then destroys them under the modify lock.
HRESULT Project_PurgeRemovedTracks(QZPROJECT* project) {
  if (!project) return E_POINTER;
  HRESULT result = S_OK;
  if (HostMixer_IsHeld()) {
    {
      ProjectLockGuard lock(project, QZLOCK_READ);
      // Without a list the index starts at -1 and the loop does not run.
      for (int i = project->removedTracks ? project->removedTracks->count - 1 : -1; i >= 0; --i) {
        QZTRACK* track = *QzList_Item<QZTRACK*>(project->removedTracks, i);
        if (!track || !(track->flags & QZTRACK_F_ARMED)) continue;
        // A failed disarm ends this pass only. Track_Destroy disarms whatever is still flagged as
        // armed.
        if (FAILED(Track_SetRecordArm(project, track, FALSE))) break;
      }
    }
    result = Project_RefreshArmedInputs(project, nullptr);
  }
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // Runs from the end because each round deletes an entry: with 3 tracks it takes 2, 1, 0, and no
  // remaining index shifts.
  for (int i = project->removedTracks ? project->removedTracks->count - 1 : -1; i >= 0; --i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->removedTracks, i);
    // The entry goes first, as Track_Destroy expects a track that is in no list. It also takes the
    // project lock again, so that lock has to nest on one thread.
    QzList_DeleteList(project->removedTracks, i, 1, 0);
    if (track) Track_Destroy(track);
  }
  return result;
}

// Releases one reference per stream and clears the fields, so a second call finds nothing to do.
void Track_FreeSavedGraph(QZTRACK* track) {
  if (!track) return;
  if (track->savedGraphStream) track->savedGraphStream->Release();
  track->savedGraphStream = nullptr;
  track->savedGraphSize = 0;
  track->savedGraphChunk = GUID_NULL;
  if (tQZLIST* streams = track->savedFxStreams) {
    for (int i = 0; i < streams->count; ++i)
      if (IStream* stream = *QzList_Item<IStream*>(streams, i)) stream->Release();
    QzList_Destroy(streams);
    track->savedFxStreams = nullptr;
  }
}
