#include "model/media/projectproxies.h"

#include <vector>

#include "framework/appprefs.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/core/tracklist.h"
#include "model/media/audiostreamsoption.h"
#include "model/mixer/transportsuspension.h"
#include "model/services/audioengine.h"

namespace {

// The project's change bit for media whose readers changed.
constexpr uint32_t kProjectChangedMediaReaders = 0x200;

// A proxy job may end after its project was closed: only the open document
// is touched then, a project that is gone or detached is left alone.
QZPROJECT* OpenDocument(QZPROJECT* project) { return project && project == App_CurrentProject ? project : nullptr; }

class ProjectProxyHost final : public IAudioProxyProjectHost {
 public:
  BOOL SuspendTransport() override {
    return TransportClient_IsAnyActive() && Transport_SuspendEx() == S_OK ? TRUE : FALSE;
  }
  void ResumeTransport() override { Transport_ResumeEx(FALSE); }
  void LockModify(QZPROJECT* project) override {
    if (QZPROJECT* open = OpenDocument(project)) Project_Lock(open, QZLOCK_MODIFY);
  }
  void UnlockModify(QZPROJECT* project) override {
    if (QZPROJECT* open = OpenDocument(project)) Project_Unlock(open, QZLOCK_MODIFY);
  }
  void MediaReadersChanged(QZPROJECT* project, QZMEDIA* media, BOOL attached) override {
    QZPROJECT* open = OpenDocument(project);
    if (!open || !media) return;
    if (attached) Project_SetChanged(open, kProjectChangedMediaReaders);
    Project_MarkTracksUsingMedia(open, media);
    if (attached) Project_UpdateLength(open, FALSE, TRUE);
    // A stream waits for its proxy before it builds peaks: they are built from
    // the proxy once it reads from it.
    if (attached && g_appPrefs.editing.showWaveforms && !g_appPrefs.editing.buildPeaksForVisibleOnly)
      media->EnsureAudioPeaks();
  }
  void FlushStream(MediaStream* stream) override { AudioEngine_FlushStream(stream); }
};

ProjectProxyHost g_host;

std::vector<QZMEDIA*> MediaOf(const MediaList* list) {
  std::vector<QZMEDIA*> media;
  list->ForEach([](QZMEDIA* m, void* context) { static_cast<std::vector<QZMEDIA*>*>(context)->push_back(m); },
                &media);
  return media;
}

}  // namespace

IAudioProxyProjectHost* ProjectProxies_Host() { return &g_host; }

HRESULT Project_BuildAudioProxies(QZPROJECT* project) {
  if (!project) return E_FAIL;
  Project_SetMediaAudioStreamsOption(project, 0, FALSE);
  if (!g_mediaSettings.createAudioProxies) return S_OK;
  MediaList* list = &project->mediaList;
  if (!list->tree) return E_FAIL;
  HRESULT result = S_OK;
  for (QZMEDIA* media : MediaOf(list)) {
    // The entry is held while the media works, so that it cannot go away.
    if (list->AddUse(media, FALSE) < 0) continue;
    const HRESULT hr = Media_BuildAudioProxies(media, project);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    list->ReleaseEntry(media);
  }
  return result;
}

HRESULT Media_BuildAudioProxiesById(QZPROJECT* project, int32_t mediaId) {
  if (!g_mediaSettings.createAudioProxies) return S_OK;
  MediaList* global = MediaList_GetGlobal();
  if (!global) return E_OUTOFMEMORY;
  QZMEDIA* media = nullptr;
  HRESULT hr = global->FindById(mediaId, &media);
  if (FAILED(hr)) return hr;
  if (!media) return E_FAIL;
  media->SetAudioStreamsOption(0);
  return Media_BuildAudioProxies(media, project);
}
