#include "model/media/mediahandles.h"

#include <unordered_set>

#include "framework/appprefs.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/readers/metamediapath.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/services/transport.h"

namespace {

// GUI thread only: the ids of the records released and not yet reopened, and
// the project they belong to.
struct MediaHandleRelease {
  std::unordered_set<int32_t> released;
  const QZPROJECT* project = nullptr;
  bool running = false;
};
MediaHandleRelease g_release;

void ReleaseOne(QZMEDIA* media, void*) {
  // Generated media, image sequences and sub-clips hold no file of their own
  // or reopen only through their in-program readers.
  if (!media->reader || IsMetaMediaPath(media->path)) return;
  if (Media_ReleaseReaders(media, TRUE) == S_OK) g_release.released.insert(media->id);
}

void ReopenOne(QZMEDIA* media, void*) {
  if (g_release.released.find(media->id) == g_release.released.end()) return;
  if (media->flags & QZMEDIA_F_OFFLINE) Media_Reopen(media, FALSE);
}

}  // namespace

BOOL Media_CanPurgeNow(QZPROJECT*) {
  return Media_OperationsInProgress() == 0 && !TransportClient_IsAnyActive();
}

int Project_ReleaseMediaHandles(QZPROJECT* project, BOOL reopen) {
  if (!project || g_release.running) return 1;
  if (reopen && (g_release.released.empty() || g_release.project != project)) {
    // Records of another project were not reopened here; their project reopens
    // them on its own use (an offline record opens again on its next read).
    if (g_release.project != project) g_release.released.clear();
    return 1;
  }
  g_release.running = true;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // A reader that did not drain may still use a record: leave them all.
    if (SUCCEEDED(lock.Result())) {
      if (reopen) {
        project->mediaList.ForEach(&ReopenOne, nullptr);
        g_release.released.clear();
        g_release.project = nullptr;
      } else {
        if (g_release.project != project) g_release.released.clear();
        g_release.project = project;
        project->mediaList.ForEach(&ReleaseOne, nullptr);
      }
    }
  }
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  g_release.running = false;
  return 1;
}
