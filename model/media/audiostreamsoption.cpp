/*
 * Hands an audio streams mode to the media in a project's list and to the trimmer's medium, and
 * can then hold the GUI thread until the jobs are done.
 */
#include "model/media/audiostreamsoption.h"

#include <vector>

#include "framework/appprefs.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/services/jobs.h"
#include "model/services/trimmer.h"

namespace {

// Copies the pointers out first, so that SetAudioStreamsOption runs after ForEach has finished,
// not inside its callback.
std::vector<QZMEDIA*> ListedMedia(const MediaList* list) {
  std::vector<QZMEDIA*> media;
  list->ForEach([](QZMEDIA* m, void* context) { static_cast<std::vector<QZMEDIA*>*>(context)->push_back(m); },
                &media);
  return media;
}

}  // namespace

void Project_SetMediaAudioStreamsOption(QZPROJECT* project, int mode, BOOL wait) {
  if (project)
    for (QZMEDIA* media : ListedMedia(&project->mediaList)) media->SetAudioStreamsOption(mode);
  if (QZMEDIA* trimmed = Trimmer_GetMedia()) trimmed->SetAudioStreamsOption(mode);
  if (wait && GetCurrentThreadId() == App_GuiThreadId) {
    App_DoIdleWork();
    JobManager_WaitIdle();
  }
}
