// Stand-in until the plug-in host lists the installed video plug-ins (the
// plug-in list and the chains' instance reader replace it): no plug-in is
// found by any id, and no instance is made or read.
#include "plumeengine/videoeffectsmodelservice.h"

namespace {

class VideoEffectsModelService final : public IModelVideoEffects {
 public:
  const VideoPlugInDescriptor* FindPluginById(const wchar_t* /*id*/, int /*kind*/) override { return nullptr; }
  CVideoPluginInstance* CreateInstance(const VideoPlugInDescriptor* /*descriptor*/, HRESULT* result) override {
    if (result) *result = E_NOTIMPL;
    return nullptr;
  }
  CVideoPluginInstance* LoadInstance(CVideoEffectChain* /*chain*/, IStream* /*stream*/, DWORD /*flags*/,
                                     HRESULT* result, wchar_t* name, int nameSize, BOOL /*allowUplift*/) override {
    if (result) *result = E_NOTIMPL;
    if (name && nameSize > 0) name[0] = L'\0';
    return nullptr;
  }
};

VideoEffectsModelService g_service;

}  // namespace

IModelVideoEffects* VideoEffects_ModelService() { return &g_service; }
