#include "shell/files/importfollowupservice.h"

#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/edit/mediaops.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/files/missingmediadialog.h"
#include "shell/files/projectfiles.h"

namespace {

// After an edit list or an interchange file was imported: what it added is
// shown, its media that are not where the file says are looked for and the
// user is asked about the rest as at a project's open (a Cancel there
// leaves the rest offline: the import stays, and what it asked about is not
// asked about again), and the audio of the new
// media is opened.
class ShellImportFollowUp final : public IImportFollowUp {
 public:
  void AfterImport(QZPROJECT* project, const wchar_t* file) override {
    App_FlushPendingRefresh();
    int failures = 0;
    if (MissingMedia_CountOffline(project) > 0) App_ResolveMissingMedia(project, &failures, MissingCancel::kKeepAsked);
    if (failures > 0)
      QzErrorHandler_MsgBox(Frame_GetWindow(), MB_OK | MB_ICONWARNING, IDS_MEDIA_STAY_OFFLINE, QZ_E_MEDIAOPEN, file, 0);
    Project_QueuePendingAudioOpens(project);
    App_FlushPendingRefresh();
  }
};

}  // namespace

IImportFollowUp* ImportFollowUp_Service() {
  static ShellImportFollowUp service;
  return &service;
}
