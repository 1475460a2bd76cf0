/*
 * Gives the test's process the program's video plug-ins for the life of a JourneyPlugIns: a
 * manager scans them, the plug-in list starts on that manager, and two model services are put in
 * place. The destructor puts the earlier services back in reverse order and then shuts the list
 * down, while the manager still exists.
 */
#include "shell/tests/journeys/harness/journeyplugins.h"

#include "media/readers/videogenerator.h"
#include "model/services/videoeffects.h"
#include "plumeengine/mediageneratorhost.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

JourneyPlugIns::JourneyPlugIns() {
  HRESULT hr = E_FAIL;
  manager = std::make_unique<CPlumePlugInManager>(&hr);
  ok = hr == S_OK && manager->ScanAll(ProgramPath().c_str()) == S_OK &&
       VideoPlugInList_Startup(nullptr, manager.get()) == S_OK;
  if (!ok) return;
  previous = ModelServices_SetVideoEffects(VideoEffects_ModelService());
  previousGenerators = GeneratedMedia_SetGeneratorHost(MediaGeneratorHost_Get());
}

JourneyPlugIns::~JourneyPlugIns() {
  // When the start failed no service was replaced, so there is nothing to put back.
  if (!ok) return;
  GeneratedMedia_SetGeneratorHost(previousGenerators);
  ModelServices_SetVideoEffects(previous);
  VideoPlugInList_Shutdown();
}

}  // namespace journey
