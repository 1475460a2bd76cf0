#include "audio/projectmixer.h"

#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/mixersync/channellistrestore.h"

HRESULT HostMixer_TakeProject(QZPROJECT* project, QZPROJECT* previous) {
  if (!project || !project->audioProps) return E_POINTER;
  QZAUDIOPROPS* props = project->audioProps;
  // The reader keeps the file's bus records as pending records; they are in
  // the saved mixer stream's form, which the activation restores the
  // channels from (making the effects and input buses that are missing).
  if (!props->savedMixerStream && props->pendingBusRecords) {
    props->savedMixerStream = props->pendingBusRecords;
    props->pendingBusRecords = nullptr;
  }
  const HRESULT hr = Project_ActivateMixer(project, previous);
  if (FAILED(hr)) return hr;
  return Project_ApplyLoadedMixerState(project);
}
