#include "model/edit/mediaadd.h"

#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "kernel/base/qzservice.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

// Without an installed prompt no sheet is shown.
struct QuietPropertiesPrompt final : IMediaAddPropertiesPrompt {
  HRESULT ShowProperties(QZPROJECT*, QZMEDIA*) override { return S_FALSE; }
};
QzService<IMediaAddPropertiesPrompt, QuietPropertiesPrompt> g_prompt;

// Peaks are built on import only while waveforms are shown, not only for the
// visible events, and once start-up has ended.
bool BuildsPeaksOnAdd() {
  return g_appPrefs.editing.showWaveforms && !g_appPrefs.editing.buildPeaksForVisibleOnly && App_IsStartupComplete();
}

}  // namespace

HRESULT Media_AddFileToList(const wchar_t* path, QZPROJECT* project, QZMEDIA** out, DWORD listFlags) {
  if (out) *out = nullptr;
  if (!path || !path[0]) return E_INVALIDARG;
  MediaList* list = project ? &project->mediaList : MediaList_GetGlobal();
  if (!list) return E_FAIL;
  QZMEDIA* media = nullptr;
  HRESULT hr = S_OK;
  {
    ProjectLockGuard lock(project ? project : App_CurrentProject, QZLOCK_MODIFY);
    if (project) {
      hr = UndoBegin(project, kUndoOpAddMediaFile, path);
      if (FAILED(hr)) return hr;
    }
    int added = 0;
    hr = list->FindOrCreate(path, nullptr, &media, listFlags, &added, 0);
    // A record the project lists already takes no use: the project is unchanged.
    if (SUCCEEDED(hr) && media && project) {
      if (added) {
        // Undoing the step gives the list's use back, which takes the record out.
        hr = UndoRecordMedia(project, kUndoKindMediaAdded, media);
        const bool needsSettings = (media->flags & QZMEDIA_F_IMAGESEQUENCE) && !(media->flags & QZMEDIA_F_RATEAPPLIED);
        if (SUCCEEDED(hr) && needsSettings) g_prompt->ShowProperties(project, media);
        if (SUCCEEDED(hr)) {
          // The bin's new reference goes with the step too.
          UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
          MediaBins_AddMediaToCurrentBin(project, media);
          Project_SetMediaChangedFlag(project, TRUE);
          RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
          UndoMarkModified(project);
        } else {
          list->Release(media, TRUE, nullptr, FALSE);
          media = nullptr;
        }
      }
    }
    if (SUCCEEDED(hr) && media) media->QueueOpenJob();
    if (project) UndoEnd(project, FAILED(hr));
  }
  if (FAILED(hr)) return hr;
  if (media && project) media->SetAudioStreamsOption(kAddedMediaAudioOption);
  if (media && BuildsPeaksOnAdd()) {
    ProjectLockGuard lock(project ? project : App_CurrentProject, QZLOCK_MODIFY);
    media->EnsureAudioPeaks();
  }
  if (out) *out = media;
  return hr;
}

IMediaAddPropertiesPrompt* Media_InstallPropertiesPrompt(IMediaAddPropertiesPrompt* prompt) {
  return g_prompt.Install(prompt);
}

QZMEDIA* Media_FindInList(QZPROJECT* project, const wchar_t* path) {
  const MediaList* list = project ? &project->mediaList : MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  if (!list || !path || FAILED(list->FindByPath(path, &media)) || !media) return nullptr;
  return (media->flags & QZMEDIA_F_BUSY) ? nullptr : media;
}
