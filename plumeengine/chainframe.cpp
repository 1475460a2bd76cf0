/*
 * Passes one image through the chain in order, each active instance drawing over the result of the
 * one before it. For each instance a cooked state is made, rendered through the guard and deleted
 * within the same loop turn. A state that cannot be made, or a render that answers S_FALSE, is
 * counted and the loop goes on.
 */
#include "plumeengine/chainframe.h"

#include <memory>

#include "plumeengine/cookedstate.h"
#include "plumeengine/fxrenderguard.h"

HRESULT VideoFxChain_RenderFrameInPlace(const CVideoEffectChain* chain, const VideoFxImage& frame,
                                        const VideoFxFrameRequest* request, int* bypassed) {
  if (bypassed) *bypassed = 0;
  if (!frame.header || !request) return E_POINTER;
  // An input without a header is the sign to render the output in place.
  const VideoFxImage inPlace = {};
  for (int i = 0; chain && i < chain->Count(); ++i) {
    CVideoPluginInstance* instance = chain->GetAt(i);
    if (!instance || instance->IsBypassed()) continue;
    wchar_t name[kVideoFxPresetNameChars] = {};
    instance->GetName(name, kVideoFxPresetNameChars);
    CVideoPluginCookedInfo* made = nullptr;
    const HRESULT cooked = instance->CreateCooked(&made, instance->IsThreadSafe(), request->time, request->start,
                                                  request->length, request->frameRate);
    // Owned before the result is tested, so a state handed back along with a failure is deleted
    // too.
    std::unique_ptr<CVideoPluginCookedInfo> state(made);
    if (FAILED(cooked) || !state) {
      VideoFx_RenderLog().Write(kQzLogError, L"Video plug-in \"%ls\" could not be prepared (0x%08lX) at %lld; "
                                L"bypassed for this frame",
                                name, static_cast<unsigned long>(cooked), static_cast<long long>(frame.time));
      if (bypassed) ++*bypassed;
      continue;
    }
    const HRESULT hr = VideoFx_ApplyFilterGuarded(state.get(), name, frame, inPlace, TRUE, nullptr, request->view,
                                                  request->viewCount, 0, 0.0, request->quality, nullptr);
    // A failure code stops the chain here; effects already rendered stay in the frame.
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE && bypassed) ++*bypassed;
  }
  return S_OK;
}
