// Stand-in until the plug-in host lists the installed video plug-ins: no
// plug-in is found by any id.
#include "plumeengine/videoeffectsmodelservice.h"

namespace {

class VideoEffectsModelService final : public IModelVideoEffects {
 public:
  void* FindPluginById(const wchar_t* /*id*/, int /*kind*/) override { return nullptr; }
};

VideoEffectsModelService g_service;

}  // namespace

IModelVideoEffects* VideoEffects_ModelService() { return &g_service; }
