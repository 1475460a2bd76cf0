/*
 * Loads a saved project together with its mixer state, lends it to a callback and tears it down
 * again in the reverse order.
 */
#include "shell/tests/journeys/harness/savedmixer.h"

#include "audio/projectmixer.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"

namespace journey {

bool ReadSavedMixer(const std::wstring& path, const std::function<void(QZPROJECT* project)>& read) {
  HostMixerForEdits host;
  if (!host.Up()) return false;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  HostMixer_TakeProject(project, nullptr);
  // Lists the open already made are kept. They must exist before the stored state is applied, and
  // are released before the project is destroyed.
  if (!project->audioProps->channels) Project_BuildChannelLists(project, 0);
  Project_ApplyLoadedMixerState(project);
  read(project);
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return true;
}

}  // namespace journey
