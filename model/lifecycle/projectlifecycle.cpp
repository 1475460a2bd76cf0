// Making a project with its lists, defaults and engine contexts, and freeing it.
#include "model/lifecycle/projectlifecycle.h"

#include <new>

#include "kernel/vocabulary/refreshflags.h"
#include "kernel/text/qzlang.h"
#include "model/automation/busautomation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/folderpaths.h"
#include "model/core/markers.h"
#include "model/core/prerendered.h"
#include "model/core/project.h"
#include "model/core/projectenginelists.h"
#include "model/core/ripplestate.h"
#include "model/core/modelsettings.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/audiographstream.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "model/services/mediabins.h"
#include "model/services/timelineview.h"
#include "model/services/toolwindows.h"
#include "model/services/trimmer.h"
#include "model/video/videocontext.h"
#include "model/video/videocontextrender.h"

namespace {

// Releases the members but leaves the project's own memory, which the caller frees afterwards.
void DestroyEmbedded(QZPROJECT* project) { Project_DeleteRecord(project, FALSE); }

// The project comes from zeroed memory, not from a constructor, so these members are made by hand.
// Nothing is undone here on failure; Project_Create then destroys the whole project.
HRESULT ConstructEmbedded(QZPROJECT* project) {
  project->cachedRenderStamp = new (std::nothrow) CQzUndoLogicalTimeStamp();
  project->muteSoloState = new (std::nothrow) CQzUndoMuteSoloState();
  if (!project->cachedRenderStamp || !project->muteSoloState) return E_OUTOFMEMORY;
  return GenericMetadataContainer_Init(&project->metadata);
}

// Frees the list but not the records its items point to. The pointer is nulled, so a second call
// does nothing.
void DestroyList(tQZLIST*& list) {
  if (list) QzList_Destroy(list);
  list = nullptr;
}

// Tempo in the MIDI engine's limits; a tempo outside is replaced by the middle.
double ClampTempo(double tempo) {
  // The lower limit is held to at most 400 and the upper to at least 20. With limits 20 and 400, a
  // tempo of 500 becomes 20 + 380 / 2 = 210, not 400.
  int lower = g_modelSettings.tempoLimits.lower < 400 ? g_modelSettings.tempoLimits.lower : 400;
  int upper = g_modelSettings.tempoLimits.upper > 20 ? g_modelSettings.tempoLimits.upper : 20;
  if (tempo < lower || tempo > upper) return lower + (upper - lower) / 2;
  return tempo;
}

}  // namespace

HRESULT Project_CreateVideoContexts(QZPROJECT* project) {
  // One context is made for each entry of engine list 0, so the engine lists must exist before
  // this call.
  int count = ProjectEngineLists_GetCount(project->engineLists, 0);
  HRESULT hr = QzList_CreateEx(&project->videoContexts, sizeof(void*), count, 4, QZLIST_F_ZEROED);
  for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
    auto* context = static_cast<QZVIDEOCONTEXT*>(App_AllocZeroed(sizeof(QZVIDEOCONTEXT)));
    if (!context) return E_OUTOFMEMORY;
    // The index equals the position in the list, which is how the buffers are addressed when
    // contexts are freed.
    context->index = i;
    InitializeCriticalSection(&context->section);
    hr = QzList_InsertList(project->videoContexts, -1, &context, 1);
    if (FAILED(hr)) {
      // This context did not get into the list, and Project_FreeVideoContexts walks only the list,
      // so it has to be undone here. Contexts inserted earlier stay for that function.
      DeleteCriticalSection(&context->section);
      App_FreeZeroed(context);
    }
  }
  return hr;
}

void Project_FreeVideoContexts(QZPROJECT* project) {
  Project_FreeRenderVideoContext(project);
  if (!project || !project->videoContexts) return;
  for (int i = project->videoContexts->count - 1; i >= 0; --i) {
    auto* context = *QzList_Item<QZVIDEOCONTEXT*>(project->videoContexts, i);
    // Buffers are released by index, so this must come while the context is still in the list.
    // Walking backwards keeps the lower indexes unchanged.
    Project_ReleaseVideoContextBuffers(project, i);
    DeleteCriticalSection(&context->section);
    App_FreeZeroed(context);
    QzList_DeleteList(project->videoContexts, i, 1, 0);
  }
  DestroyList(project->videoContexts);
}

HRESULT Project_CreateLists(QZPROJECT* project) {
  struct {
    tQZLIST** list;
    DWORD flags;
  } const lists[] = {
      {&project->tracks, QZLIST_F_ZEROED},          {&project->removedTracks, QZLIST_F_ZEROED},
      {&project->markers, QZLIST_F_ZEROED | 2},     {&project->commandMarkers, QZLIST_F_ZEROED | 2},
      {&project->keyframeMarkers, QZLIST_F_ZEROED | 2}, {&project->cdTracks, QZLIST_F_ZEROED | 2},
      {&project->trimmerHistory, QZLIST_F_ZEROED},  {&project->eventGroups, QZLIST_F_ZEROED},
  };
  for (const auto& entry : lists) {
    HRESULT hr = QzList_CreateEx(entry.list, sizeof(void*), 0, 16, entry.flags);
    if (FAILED(hr)) {
      *entry.list = nullptr;
      // Lists made before the failure are kept; Project_FreeContents destroys them when the
      // project is torn down.
      return hr;
    }
  }
  // The video bus is a track made without a list, so it is not among the project's tracks and has
  // to be destroyed separately.
  QZTRACK* bus = nullptr;
  HRESULT hr = Project_AddTrackToList(&bus, project, QZTRACK_VIDEO, nullptr, -1,
                                      QzGetString(nullptr, IDS_VIDEO_BUS), nullptr, FALSE);
  // Stored before the result is checked, so that teardown can reach a track that was returned
  // along with an error.
  project->videoBusTrack = bus;
  if (FAILED(hr)) return hr;
  // The smallest 32-bit value, -2147483648, cannot be mistaken for a position in the track list.
  bus->listIndex = static_cast<int32_t>(0x80000000);
  bus->displayNumber = static_cast<int32_t>(0x80000000);
  hr = PrerenderedLists_Create(project);
  if (FAILED(hr)) return hr;
  return Project_InitRippleState(project);
}

// Fills the project from the preferences. The video contexts must already exist, and so must the
// summary when withDefaults is set. The first failure is returned and values written before it
// stay.
HRESULT Project_ResetDefaults(QZPROJECT* project, BOOL withDefaults) {
  if (!project) return E_POINTER;
  const AppPrefs& prefs = g_appPrefs;
  project->version = QZPROJECT_VERSION;
  project->length = 0;
  project->insertVideoTracksAtTop = prefs.insertVideoTracksAtTop;
  Project_ResetAllVideoContexts(project);
  project->previewOverride = {-1, 0, -1, 0};
  project->videoBusRow.height = prefs.defaultVideoTrackHeight;
  project->camera.Init(prefs.defaultFieldOfView, 1);
  project->audioEngineSetting = prefs.audioEngineSetting;
  for (int i = 0; i < 3; ++i) project->outputFilterSettings[i] = prefs.outputFilterSettings[i];
  project->useCounter = 0;
  // Has to come before the preview rate and the tempo and meter values below, which are read from
  // it.
  project->time = prefs.defaultTime;
  project->mediaInProjectFolders = 0;
  project->folderTable = &FolderTable_Preferences;
  if (prefs.useProjectFolderPrefs) {
    // At most 259 characters are copied, and the terminator is always written.
    lstrcpynW(project->folderSlots[19], prefs.recordPath, 260);            // kind 5
    lstrcpynW(project->folderSlots[21], prefs.prerenderFolderPath, 260);   // kind 4
  }
  project->previewAdjustment = prefs.previewAdjustment;
  project->previewAdjustmentRate = project->time.frameRate;
  HRESULT audioHr = Project_CreateAudioProperties(project);
  if (FAILED(audioHr)) return audioHr;
  if (withDefaults) {
    // The array reference accepts only codes of exactly four letters plus the terminator.
    const struct {
      const char (&code)[5];
      const wchar_t* text;
    } items[] = {{"IENG", prefs.summaryEngineer},
                 {"INAM", prefs.summaryName},
                 {"IART", prefs.summaryArtist},
                 {"ICOP", prefs.summaryCopyright},
                 {"ICMT", prefs.summaryComment}};
    for (const auto& item : items) {
      HRESULT hr = QzSummary_SetItem(project->summary, QzSummaryCode(item.code), item.text);
      if (FAILED(hr)) return hr;
    }
  }
  project->cdLayoutText[0] = 0;
  project->cdFirstTrack = 1;
  double tempo = ClampTempo(project->time.tempo);
  project->time.tempo = tempo;
  // Adding 0.5 rounds to the nearest microsecond: 120 gives 500000, and 130 gives 461538.46,
  // stored as 461538. The tempo is clamped first, and the clamped value is also what the project
  // keeps.
  project->tempoMicrosecondsPerQuarter = static_cast<int32_t>(60000000.0 / tempo + 0.5);
  project->tempoLimitThird = g_modelSettings.tempoLimits.third;
  // Beats go in the high half, so 3/4 is stored as 0x00030004. This is the reverse of the tempo
  // map's order, so the two values must not be exchanged. For the map, a zero in either part
  // selects 4/4.
  project->tempoMeter = static_cast<uint32_t>(project->time.beatsPerMeasure) << 16 | project->time.beatNoteValue;
  // The map keeps the beat note value in the high half.
  uint32_t meter = project->time.beatsPerMeasure && project->time.beatNoteValue
                       ? Meter_Make(project->time.beatsPerMeasure, project->time.beatNoteValue)
                       : kMeter44;
  return TempoMap_Init(&project->tempoMap, static_cast<uint32_t>(project->tempoMicrosecondsPerQuarter),
                       project->tempoLimitThird, meter);
}

// Builds the project in steps that each run only if the ones before succeeded, and returns null on
// failure. Level 0 also closes the tool windows of the project shown until now.
QZPROJECT* Project_Create(BOOL withDefaults, int detachedLevel) {
  if (detachedLevel == 0) ToolWindows_CloseProjectWindows();
  AudioGraphStream_InstallDefault();  // records carry plug-in graphs from the first project on
  BusAutomation_InstallMaker();       // bus contexts get their automation from the first project on
  // Zeroed memory lets a half-built project be destroyed: a null pointer marks a part that was not
  // made.
  auto* project = static_cast<QZPROJECT*>(App_AllocZeroed(sizeof(QZPROJECT)));
  if (!project) return nullptr;
  // Comes before any step that can fail, because Project_Destroy takes this lock.
  ProjectLock_Init(&project->lock, GetCurrentThreadId());
  project->detachedLevel = detachedLevel;
  project->changeWordPtr = &project->changeWord;

  HRESULT hr = ConstructEmbedded(project);
  if (SUCCEEDED(hr)) hr = QzSummary_Create(&project->summary);
  // The engine lists give the number of video contexts, and both the contexts and the summary are
  // used by the reset to defaults, so these steps cannot be reordered freely.
  if (SUCCEEDED(hr)) hr = ProjectEngineLists_Create(&project->engineLists);
  if (SUCCEEDED(hr)) hr = project->mediaList.CreateTree(project);
  if (SUCCEEDED(hr)) hr = UndoBuffer_Create(project, &g_modelSettings.undo);
  if (SUCCEEDED(hr)) hr = Project_CreateVideoContexts(project);
  if (SUCCEEDED(hr)) {
    project->envelopeOwnerTag = QZPROJECT_ENVELOPE_OWNER_TAG;
    hr = EnvelopeList_Init(&project->envelopes, &project->envelopeOwnerTag);
  }
  if (SUCCEEDED(hr)) hr = Project_CreateVideoBusAutomation(project);
  if (SUCCEEDED(hr)) {
    hr = Project_ResetDefaults(project, withDefaults);
  }
  if (SUCCEEDED(hr)) hr = MediaBins_CreateBin(project, nullptr, QzGetString(nullptr, IDS_ROOT_MEDIA_BIN), &project->mediaBins);
  if (SUCCEEDED(hr)) hr = Project_CreateLists(project);
  if (FAILED(hr)) {
    // With purge FALSE, a failed creation leaves the global media list uncleared.
    Project_Destroy(project, TRUE, FALSE);
    return nullptr;
  }
  if (hr == S_OK) {
    // While this is set, the path holds only display text, and Project_Destroy does not remember
    // it as the last project.
    project->untitled = 1;
    QzLoadString(nullptr, IDS_UNTITLED, project->path, 260);
    project->videoBusRow.showAutomationControls = 1;
  }
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_MENU_BAR);
  return project;
}

// Frees the tracks, groups, markers and other lists but not the project itself. Pointers are
// nulled on the way, and lists that were not created are skipped.
void Project_FreeContents(QZPROJECT* project) {
  if (project->videoBusTrack) {
    Track_Destroy(project->videoBusTrack);
    project->videoBusTrack = nullptr;
  }
  Project_FreeEventGroups(project);
  if (project->removedTracks) {
    // The removed tracks are destroyed first, while the list that names them still exists.
    Project_PurgeRemovedTracks(project);
    DestroyList(project->removedTracks);
  }
  if (project->tracks) {
    for (int i = project->tracks->count - 1; i >= 0; --i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
      // Each track leaves the list before it is destroyed, so the list does not name a track that
      // is being freed.
      QzList_DeleteList(project->tracks, i, 1, 0);
      Track_Destroy(track);
    }
    DestroyList(project->tracks);
  }
  // The marker lists own their records.
  for (tQZLIST** list : {&project->markers, &project->commandMarkers, &project->keyframeMarkers, &project->cdTracks}) {
    if (*list) _qzmarker::MarkerListDeleteAll(*list);
    DestroyList(*list);
  }
  DestroyList(project->trimmerHistory);
  if (project->prerendered[0] || project->prerendered[1]) PrerenderedVideo_FreeLists(project);
  project->cachedRender = {};
  Project_FreeRippleState(project);
  TempoMap_Destroy(&project->tempoMap);
}

namespace {

// The engine lets go of a play's or a render's mix it still holds of the
// project: a later play or render would otherwise end that mix by walking
// the freed project's tracks.
void EndEngineMix(QZPROJECT* project) {
  const AudioEngine_RenderCallbacks* callbacks = AudioEngine_GetRenderCallbacks();
  if (callbacks && callbacks->finished) callbacks->finished(project);
}

}  // namespace

HRESULT Project_Destroy(QZPROJECT* project, BOOL /*destroyContexts*/, BOOL purge) {
  if (!project) return 0;
  EndEngineMix(project);
  // Locked by hand and not with a guard: the lock lives inside the project, and a guard would
  // unlock only on return, after that memory is gone.
  Project_Lock(project, QZLOCK_MODIFY);
  // Only a project at level 0 deals with the clipboard and the trimmer; a detached one leaves them
  // alone.
  if (project->detachedLevel == 0) {
    if (g_appPrefs.emptyClipboardOnClose && Timeline_MainWindow) Timeline_ReleaseClipboard(Timeline_MainWindow);
    Trimmer_SaveRestoreMedia(project, 0);
  }
  Project_FreeVideoContexts(project);
  App_FreeZeroed(project->auxiliaryBlock);
  project->auxiliaryBlock = nullptr;
  delete project->videoOutputFx;
  project->videoOutputFx = nullptr;
  // Tracks go before the media list, because their takes give back their media references as they
  // are deleted.
  Project_FreeContents(project);
  Project_FreeCompositingTree(project);
  project->mediaList.ReleaseAll();
  if (project->detachedLevel == 0 && purge) MediaList_GetGlobal()->Clear();
  QzSummary_Destroy(project->summary);
  project->summary = nullptr;
  Project_FreeAudioProperties(project);
  UndoBuffer_Free(project);
  if (project->mediaBins) MediaBins_DeleteBin(project, project->mediaBins);
  Project_FreeVideoBusAutomation(project);
  EnvelopeList_Clear(&project->envelopes);
  ProjectEngineLists_Free(&project->engineLists);
  // The lock must be released before it is deleted, and the steps below run without it.
  Project_Unlock(project, QZLOCK_MODIFY);
  ProjectLock_Delete(&project->lock);

  if (project->detachedLevel == 0) {
    // The path is remembered only for a titled project whose file is found on disk. Otherwise the
    // remembered path is emptied.
    bool exists = !project->untitled && project->path[0] &&
                  GetFileAttributesW(project->path) != INVALID_FILE_ATTRIBUTES;
    if (exists)
      lstrcpynW(App_LastProjectPath, project->path, 260);
    else
      App_LastProjectPath[0] = 0;
  }
  App_FreeZeroed(project->recaptureBlock);
  // Cleared before the memory is freed, so the global pointer does not outlive the project.
  if (App_CurrentProject == project) App_CurrentProject = nullptr;
  DestroyEmbedded(project);
  App_FreeZeroed(project);
  return 0;
}
