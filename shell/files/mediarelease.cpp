#include "shell/files/mediarelease.h"

#include <shlwapi.h>

#include "framework/appprefs.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/files/missingmediadialog.h"
#include "shell/files/projectfiles.h"

namespace {

// The third change mask: the media pool, the media views and the trimmer.
constexpr uint32_t kPurgeRefreshBits = 0x8061;
constexpr uint32_t kRecheckRefreshBits = 0x8041;
// The project's change word: its media changed.
constexpr uint32_t kProjectMediaChanged = 0x400;

// The project's own records, then the records only other lists hold (a
// record in both opens in the first walk and is online for the second).
// Some stayed offline when either walk says so.
HRESULT ReopenOfflineMedia(QZPROJECT* project, MediaList* global) {
  const HRESULT own = project->mediaList.ReopenOffline();
  const HRESULT others = global->ReopenOffline();
  if (own == QZ_S_SOMEOFFLINE || others == QZ_S_SOMEOFFLINE) return QZ_S_SOMEOFFLINE;
  if (own == QZ_S_STREAMSFAILED || others == QZ_S_STREAMSFAILED) return QZ_S_STREAMSFAILED;
  return FAILED(own) ? own : others;
}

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
  HRESULT reopened = S_OK;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    if (SUCCEEDED(lock.Result())) reopened = ReopenOfflineMedia(project, global);
  }
  // Files gone since they were last open, not asked about yet: looked for
  // as at a project's open, the user asked about the rest (the lock is
  // free while the dialogs are up).
  if (reopened == QZ_S_SOMEOFFLINE) {
    QzErrorHandler_DetailsInit();
    int failures = 0;
    // A Cancel keeps what it was asked about: the next return asks about it no more.
    const HRESULT resolved = App_ResolveMissingMedia(project, &failures, MissingCancel::kKeepAsked);
    if ((FAILED(resolved) && resolved != QZ_E_CANCELLED) || failures > 0)
      QzErrorHandler_MsgBox(Frame_GetWindow(), MB_OK | MB_ICONWARNING, IDS_MEDIA_STAY_OFFLINE,
                            FAILED(resolved) ? resolved : QZ_E_MEDIAOPEN, PathFindFileNameW(project->path), 0);
  }
  // The events of the media that opened again (or were relinked) drop the
  // offline picture they cached and fit their pan/crop to the real frame on
  // the idle refresh the media-pool bit below asks for.
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    if (SUCCEEDED(lock.Result())) {
      RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
      Project_SetChanged(project, kProjectMediaChanged);
    }
  }
  SetCursor(previous);
  RefreshFlags_Or(kMediaPoolRefreshMask, kRecheckRefreshBits);
}
