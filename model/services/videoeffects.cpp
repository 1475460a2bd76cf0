#include "model/services/videoeffects.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: each call
// answers as written here and changes nothing.
struct QuietVideoEffects final : IModelVideoEffects {
  // No plug-in is installed.
  const VideoPlugInDescriptor* FindPluginById(const wchar_t*, int) override { return nullptr; }
  // No instance can be made: null and E_NOTIMPL.
  CVideoPluginInstance* CreateInstance(const VideoPlugInDescriptor*, HRESULT* result) override {
    if (result) *result = E_NOTIMPL;
    return nullptr;
  }
  // No instance record can be read: null and E_NOTIMPL, the stream untouched.
  CVideoPluginInstance* LoadInstance(CVideoEffectChain*, IStream*, DWORD, HRESULT* result, wchar_t* name, int nameSize,
                                     BOOL) override {
    if (result) *result = E_NOTIMPL;
    if (name && nameSize > 0) name[0] = 0;
    return nullptr;
  }
};

QzService<IModelVideoEffects, QuietVideoEffects> g_videoEffectsService;
}  // namespace

IModelVideoEffects* ModelServices_SetVideoEffects(IModelVideoEffects* service) { return g_videoEffectsService.Install(service); }
IModelVideoEffects* ModelServices_GetVideoEffects() { return g_videoEffectsService.Installed(); }

const VideoPlugInDescriptor* VideoPluginList_FindById(const wchar_t* id, int kind) {
  return g_videoEffectsService->FindPluginById(id, kind);
}

CVideoPluginInstance* VideoPlugInDescriptor_CreateInstance(const VideoPlugInDescriptor* descriptor, HRESULT* result) {
  return g_videoEffectsService->CreateInstance(descriptor, result);
}

CVideoPluginInstance* VideoEffectChain_LoadInstance(CVideoEffectChain* chain, IStream* stream, DWORD flags,
                                                    HRESULT* result, wchar_t* name, int nameSize, BOOL allowUplift) {
  return g_videoEffectsService->LoadInstance(chain, stream, flags, result, name, nameSize, allowUplift);
}
