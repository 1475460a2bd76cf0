#include "shell/tests/journeys/harness/surroundbusproject.h"

#include "audio/projectmixer.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/edit/buses.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/hostmixerforedits.h"

namespace journey {
namespace {

constexpr uint32_t kSurroundProjectChannels = 6;
constexpr int32_t kSurroundProjectMixerDriver = 12;  // the kernel's 5.1 mixer

}  // namespace

std::vector<HRESULT> MakeSurroundBusProject(const std::wstring& made, const std::wstring& saved, int buses) {
  std::vector<HRESULT> results;
  HostMixerForEdits host;
  if (!host.Up()) return {E_FAIL};
  QZPROJECT* project = nullptr;
  results.push_back(Project_OpenFromPath(made.c_str(), &project, FALSE));
  if (FAILED(results.back()) || !project) return results;
  results.push_back(HostMixer_TakeProject(project, nullptr));
  if (!project->audioProps->channels) results.push_back(Project_BuildChannelLists(project, 0));
  for (int i = 0; i < buses; ++i) results.push_back(Project_AddBus(project, kMixerBus, nullptr, FALSE));
  // This process's host mixer is a stereo one, which cannot run a 5.1
  // master: the file gets the master's mode, channels and mixer as the
  // program's change of them stores them, and the program makes the 5.1
  // mixer when it opens the file.
  project->audioProps->masterBusMode = kMasterModeSurround;
  project->audioProps->outputChannelCount = kSurroundProjectChannels;
  project->audioProps->mixerDriverModel = kSurroundProjectMixerDriver;
  results.push_back(Project_SaveToPath(project, saved.c_str(), kProjectSaveNormal, nullptr, FALSE));
  Project_ReleaseChannelLists(project, 0, TRUE);
  Project_Destroy(project, TRUE, FALSE);
  return results;
}

}  // namespace journey
