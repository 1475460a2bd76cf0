#include "shell/files/mediarelease.h"

#include "framework/appprefs.h"
#include "media/medialist.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "shell/app/refresh.h"

namespace {

// The third change mask: the media pool, the media views and the trimmer.
constexpr uint32_t kPurgeRefreshBits = 0x8061;
constexpr uint32_t kRecheckRefreshBits = 0x8041;
// The project's change word: its media changed.
constexpr uint32_t kProjectMediaChanged = 0x400;

}  // namespace

void MediaList_PurgeUnused(QZPROJECT* project) {
  MediaList* global = MediaList_GetGlobal();
  if (!global) return;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    // Without a project nothing holds a read lock on the records.
    if (!project || SUCCEEDED(lock.Result())) {
      global->Clear();
      global->RecheckAll();
    }
  }
  RefreshFlags_Or(kMediaPoolRefreshMask, kPurgeRefreshBits);
  App_FlushPendingRefresh();
}

void Project_RecheckMedia(QZPROJECT* project) {
  MediaList* global = MediaList_GetGlobal();
  if (!project || !global) return;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    if (SUCCEEDED(lock.Result())) {
      global->ReopenOffline();
      RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
      Project_SetChanged(project, kProjectMediaChanged);
    }
  }
  SetCursor(previous);
  RefreshFlags_Or(kMediaPoolRefreshMask, kRecheckRefreshBits);
}
