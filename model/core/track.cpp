#include "model/core/track.h"

#include <ole2.h>

#include <cstdlib>
#include <new>

#include "model/services/audioengine.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzname.h"
#include "kernel/text/qzprintf.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/automation/trackautomation.h"
#include "model/mixer/trackfx.h"
#include "model/edit/trackremoval.h"
#include "model/services/videoeffects.h"
#include "model/services/timelineview.h"
#include "model/services/controlsurfacechanges.h"
#include "model/services/undorecordkinds.h"

namespace {

int32_t g_trackIdCounter = 1;

bool ProjectHasTrackId(const QZPROJECT* project, int32_t id) { return Project_FindTrackById(project, id) != nullptr; }

// A heap copy of the prepared text, cut to the name limit; null for no name.
HRESULT PrepareTrackName(const wchar_t* text, wchar_t** out) {
  *out = nullptr;
  int length = lstrlenW(text);
  if (length > QZTRACK_NAME_MAX) length = QZTRACK_NAME_MAX;
  auto* buffer = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
  if (!buffer) return E_OUTOFMEMORY;
  wchar_t cut[QZTRACK_NAME_MAX + 1];
  lstrcpynW(cut, text, length + 1);
  if (!QzPrepareName(cut, buffer, length + 1)) {
    std::free(buffer);
    return S_OK;
  }
  *out = buffer;
  return S_OK;
}

HRESULT SetTrackText(QZPROJECT* project, wchar_t*& field, const wchar_t* text) {
  Project_Lock(project, QZLOCK_MODIFY);
  HRESULT hr = S_OK;
  if (!text) {
    std::free(field);
    field = nullptr;
  } else {
    wchar_t* prepared = nullptr;
    hr = PrepareTrackName(text, &prepared);
    if (SUCCEEDED(hr)) {
      std::free(field);
      field = prepared;
    }
    Project_SetChanged(project, QZCHANGE_NAMES);
  }
  Project_Unlock(project, QZLOCK_MODIFY);
  return hr;
}

void CopyColor(QZCOLOR4& color, const float rgba[4]) {
  // Stored blue, green, red, alpha.
  color.c[0] = rgba[2];
  color.c[1] = rgba[1];
  color.c[2] = rgba[0];
  color.c[3] = rgba[3];
}

}  // namespace

namespace {
volatile LONG g_liveTracks = 0;
}  // namespace

QZTRACK* Track_AllocRecord() {
  auto* track = static_cast<QZTRACK*>(App_AllocZeroed(sizeof(QZTRACK)));
  if (track) InterlockedIncrement(&g_liveTracks);
  return track;
}

void Track_FreeRecord(QZTRACK* track) {
  if (!track) return;
  App_FreeZeroed(track);
  InterlockedDecrement(&g_liveTracks);
}

int32_t Track_LiveCount() { return g_liveTracks; }

void Track_SetIdCounter(int32_t next) { g_trackIdCounter = next; }

HRESULT Track_AssignUniqueId(QZTRACK* track, QZPROJECT* project) {
  if (!track) return E_POINTER;
  for (;;) {
    int32_t id = g_trackIdCounter;
    g_trackIdCounter = id == 0x7FFFFFFF ? static_cast<int32_t>(0x80000000) : id + 1;
    if (id != 0 && !ProjectHasTrackId(project, id)) {
      track->id = id;
      return S_OK;
    }
  }
}

QZTRACK* Project_FindTrackById(const QZPROJECT* project, int32_t id) {
  if (!project || !project->tracks || id == 0) return nullptr;
  for (int i = 0; i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->id == id) return track;
  }
  return nullptr;
}

int Project_FindTrackIndex(QZPROJECT* project, const QZTRACK* track) {
  if (!project || !project->tracks || !track) return -1;
  Project_Lock(project, QZLOCK_READ);
  int index = QzList_FindSpecificItemRange(project->tracks, 0, -1, track);
  Project_Unlock(project, QZLOCK_READ);
  return index;
}

HRESULT Track_CreateInList(QZTRACK** out, QZPROJECT* project, int type, tQZLIST* list, int index,
                           const wchar_t* name, const wchar_t* groupName, BOOL joinGroup) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QZTRACK* track = Track_AllocRecord();
  if (!track) return E_OUTOFMEMORY;
  track->tag = QZTRACK_TAG;
  track->project = project;
  EnvelopeList_Init(&track->envelopes, track);
  track->type = type;
  track->height = type == QZTRACK_VIDEO ? g_appPrefs.defaultVideoTrackHeight : g_appPrefs.defaultAudioTrackHeight;
  track->colorIndex = list ? list->count % 255 : 0;
  track->callbacks = &track->callbackRecord;
  track->revision = 1;
  bool audio = type != QZTRACK_VIDEO;
  if (audio ? g_appPrefs.audioShowAutomationCtrls : g_appPrefs.videoShowAutomationCtrls)
    track->flags |= QZTRACK_F_AUTOMATION_CTRLS;
  track->automationValues.state = audio ? g_appPrefs.audioAutomationState : g_appPrefs.videoAutomationState;
  track->automationValues.writeMode = audio ? g_appPrefs.audioAutomationWriteMode : g_appPrefs.videoAutomationWriteMode;
  track->automationValues.adjustment = audio ? g_appPrefs.audioAutomationAdjustment : g_appPrefs.videoAutomationAdjustment;
  track->automationValues.compositeLevel = 1.0f;
  HRESULT hr = GenericMetadataContainer_Init(&track->metadata);
  if (SUCCEEDED(hr)) hr = QzList_CreateEx(&track->events, sizeof(void*), 0, 64, QZLIST_F_ZEROED);
  if (SUCCEEDED(hr)) hr = Track_AssignUniqueId(track, project);
  if (SUCCEEDED(hr)) hr = Track_CreateAutomationInterface(track);
  if (SUCCEEDED(hr)) {
    CAutomationInterface* automation = track->automation;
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
  if (type == QZTRACK_AUDIO) InterlockedExchange(&track->engineHoldCount, 1);

  int groupFirst = -1, groupLast = -1;
  wchar_t* savedGroupName = nullptr;
  if (list && index >= 0 && index < list->count && joinGroup) {
    QZTRACK* displaced = *QzList_Item<QZTRACK*>(list, index);
    if (TrackGroup_IsInGroup(TrackView_Current, displaced, index, &groupFirst, &groupLast)) {
      QZTRACK* first = *QzList_Item<QZTRACK*>(list, groupFirst);
      savedGroupName = first->groupName;
      first->groupName = nullptr;
    } else {
      groupFirst = -1;
    }
  }
  if (list) {
    if (index < 0 || index > list->count) index = -1;
    hr = QzList_InsertList(list, index, &track, 1);
    if (FAILED(hr)) {
      if (groupFirst >= 0) (*QzList_Item<QZTRACK*>(list, groupFirst))->groupName = savedGroupName;
      Track_Destroy(track);
      return hr;
    }
  }
  if (name) Track_SetName(project, track, name);
  if (groupName) Track_SetGroupName(project, track, groupName);
  if (list == project->tracks) Project_RenumberTracks(project);
  if (groupFirst >= 0) {
    TrackGroup_Recreate(TrackView_Current, groupFirst, groupLast + 1);
    QZTRACK* first = *QzList_Item<QZTRACK*>(list, groupFirst);
    std::free(first->groupName);
    first->groupName = savedGroupName;
  }
  Project_SetChanged(project, QZCHANGE_TRACK_LIST | QZCHANGE_MUTE_SOLO | QZCHANGE_TRACK_EVENTS);
  track->flags |= QZTRACK_F_DIRTY;
  *out = track;
  return S_OK;
}

HRESULT Track_InitAudioEngineState(QZTRACK* track) {
  QZAUDIOTRACKSETTINGS& audio = track->audio;
  HRESULT hr = QzList_CreateEx(&audio.engineList, sizeof(void*), 0, 16, QZLIST_F_ZEROED);
  if (FAILED(hr)) return hr;
  InitializeCriticalSection(&audio.section);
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
      audio.monitorPhase = (audio.monitorPhase & ~0x1Eu) | mode << 2 | (mode ? 2u : 0u);
    } else {
      audio.monitorPhase &= ~0x1Eu;
    }
  }
  hr = AudioEngineHost_CreateTrackStream(track, &audio.engineStream);
  audio.idleEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  if (SUCCEEDED(hr) && !audio.idleEvent) hr = HRESULT_FROM_WIN32(GetLastError());
  return hr;
}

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
    for (auto& send : audio.fxSends) send.flags = (send.flags & ~1u) | 6u;
    for (auto& send : audio.busSends) send.flags = (send.flags & ~6u) | 1u;
    return hr;
  }
  QZVIDEOTRACKSETTINGS& video = track->video;
  video.kind = 34;
  CopyColor(video.colors[0], prefs.defVidTrackColor);
  CopyColor(video.colors[1], prefs.topFadeColor);
  CopyColor(video.colors[2], prefs.bottomFadeColor);
  delete video.fxChain;
  delete video.secondChain;
  video.fxChain = new (std::nothrow) CVideoEffectChain();
  video.secondChain = new (std::nothrow) CVideoEffectChain();
  if (!video.fxChain || !video.secondChain) return E_OUTOFMEMORY;
  for (QZCOMPOSITINGBLOCK& block : video.blocks) {
    block.motion = nullptr;
    block.mode = prefs.defaultCompositingMode;
    block.level = 1.0f;
    block.compositor = GUID{};
    if (block.mode == -1) CLSIDFromString(prefs.defaultCompositorGuid, &block.compositor);
    delete block.chain;
    block.chain = new (std::nothrow) CVideoEffectChain();
    if (!block.chain) return E_OUTOFMEMORY;
  }
  video.videoRevision = 0;
  for (const wchar_t* id : prefs.defaultVideoTrackFx) {
    if (!id[0]) continue;
    if (VideoPluginList_FindById(id, 2)) Revision_Bump(track->revision);  // instances come with the plug-in host
  }
  return S_OK;
}

HRESULT Project_AddTrackToList(QZTRACK** out, QZPROJECT* project, int type, tQZLIST* list, int index,
                               const wchar_t* name, const wchar_t* groupName, BOOL joinGroup) {
  HRESULT hr = Track_CreateInList(out, project, type, list, index, name, groupName, joinGroup);
  if (FAILED(hr)) return hr;
  QZTRACK* track = *out;
  hr = Track_InitByType(project, track);
  if (SUCCEEDED(hr)) {
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeAdded,
                                type == QZTRACK_AUDIO ? kChangeObjectAudioTrack : kChangeObjectVideoTrack, track);
    if (type == QZTRACK_AUDIO) InterlockedDecrement(&track->engineHoldCount);
  }
  return hr;
}

HRESULT Project_AddTrack(QZTRACK** out, QZPROJECT* project, int type, int index, const wchar_t* name,
                         BOOL joinGroup) {
  if (!project) return E_POINTER;
  return Project_AddTrackToList(out, project, type, project->tracks, index, name, nullptr, joinGroup);
}

HRESULT Project_CreateTrack(QZTRACK** out, QZPROJECT* project, int type, int index, const wchar_t* name,
                            const wchar_t* groupName, BOOL joinGroup) {
  if (!project) return E_POINTER;
  return Track_CreateInList(out, project, type, project->tracks, index, name, groupName, joinGroup);
}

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
  track->callbacks = &track->callbackRecord;
  HRESULT hr = QzList_CreateEx(&track->events, sizeof(void*), 0, 16, QZLIST_F_ZEROED);
  if (FAILED(hr)) {
    Track_FreeRecord(track);
    return hr;
  }
  if (name) Track_SetName(project, track, name);
  if (type == QZTRACK_AUDIO) {
    InitializeCriticalSection(&track->audio.section);
    track->hasEngineState = 1;
  }
  *out = track;
  return S_OK;
}

HRESULT Project_KeepRemovedTrack(QZPROJECT* project, QZTRACK* track) {
  if (!project || !track) return E_POINTER;
  if (!project->removedTracks) return QZ_E_NOLIST;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  HRESULT hr = QzList_InsertList(project->removedTracks, -1, &track, 1);
  if (FAILED(hr)) return hr;
  track->flags |= QZTRACK_F_REMOVED;
  Project_SetChanged(project, QZCHANGE_TRACK_REMOVED);
  return S_OK;
}

HRESULT Track_SetName(QZPROJECT* project, QZTRACK* track, const wchar_t* text) {
  if (!track) return E_POINTER;
  HRESULT hr = SetTrackText(project, track->name, text);
  if (track->type == QZTRACK_AUDIO) track->audio.cachedNameWord = 0;
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskName, track);
  return hr;
}

HRESULT Track_SetGroupName(QZPROJECT* project, QZTRACK* track, const wchar_t* text) {
  if (!track) return E_POINTER;
  return SetTrackText(project, track->groupName, text);
}

const wchar_t* Track_GetName(const QZTRACK* track) { return track && track->name ? track->name : L""; }
const wchar_t* Track_GetGroupName(const QZTRACK* track) {
  return track && track->groupName ? track->groupName : L"";
}

HRESULT Track_SetNameUndoable(QZPROJECT* project, QZTRACK* track, const wchar_t* text) {
  if (!track || !text) return E_UNEXPECTED;
  UndoBegin(project, QZUNDO_OP_TRACK_NAME, QzGetString(nullptr, IDS_TRACK_NAME_STEP));
  UndoRecordTrack(project, track, kUndoKindTrackHeader, 0);
  HRESULT hr = Track_SetName(project, track, text);
  if (hr == S_OK) UndoMarkModified(project);
  UndoEnd(project, FALSE);
  return S_OK;
}

const wchar_t* Track_GetDisplayName(const QZTRACK* track) {
  static wchar_t buffer[64];
  if (track && track->name && track->name[0]) return track->name;
  wchar_t format[32];
  QzLoadString(nullptr, IDS_TRACK_DEFAULT_NAME, format, 32);
  if (!format[0]) lstrcpyW(format, L"Track $d");
  QzPrintF(buffer, format, track ? track->listIndex + 1 : 0);
  return buffer;
}

HRESULT Track_ClearEventMarks(QZTRACK* track, BOOL all) {
  if (!track) return E_POINTER;
  ProjectLockGuard lock(track->project, QZLOCK_MODIFY);
  for (int i = 0; track->events && i < track->events->count; ++i) {
    QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, i);
    event->fade.flags &= ~0x280u;
    if (all) event->flags &= ~(QZEVENT_F_MARK40 | QZEVENT_F_MARK80);
  }
  return S_OK;
}

void Track_MarkEventsChanged(QZTRACK* track) {
  if (!track) return;
  track->flags |= QZTRACK_F_DIRTY;
  Project_SetChanged(track->project, QZCHANGE_TRACK_EVENTS);
}

void Track_Destroy(QZTRACK* track) {
  if (track) Track_Destroy(track->project, track);
}
