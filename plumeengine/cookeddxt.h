// The cooked render state of a DirectX Transform instance: the transform to
// render with (a private one from the transform factory, or the filter
// cache's own filter under the instance's render lock), the automation
// blocks at the time and the per-view bypass words.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <functional>

#include "kernel/videofx/qzvideofiltercache.h"
#include "kernel/videofx/qzvideotransform.h"
#include "plumeengine/cookedstate.h"

class CVideoPluginCookedDXT final : public CVideoPluginCookedInfo {
 public:
  IUnknown* transform = nullptr;   // referenced
  IUnknown* second = nullptr;      // private: the transform's effect face; shared: the cache's state object
  CLSID clsid = {};
  int32_t reservedWord = 0;
  int32_t noAutomation = 0;        // 1 when the cache has no keyframe list
  uint32_t size1 = 0;
  void* block1 = nullptr;          // kernel blocks, freed with the state
  uint32_t size2 = 0;
  void* block2 = nullptr;
  int32_t bypass[kVideoFxViewCount] = {};
  CRITICAL_SECTION* sharedLock = nullptr;  // the instance's render lock while the object is shared

  CVideoPluginCookedDXT() = default;
  ~CVideoPluginCookedDXT() override;

  void HashInto(IVideoFxKeyInput* key) const override;
  uint32_t AddToDigest(uint32_t running) const override;
  HRESULT ApplyTransition(const VideoFxImage& output, const VideoFxImage& from, BOOL fromTagged,
                          const VideoFxImage& to, BOOL toTagged, IUnknown* frameSource, int view, int viewCount,
                          int fieldMode, double gamma, DWORD quality) override;
  HRESULT ApplyFilter(const VideoFxImage& output, const VideoFxImage& input, BOOL inputTagged,
                      IUnknown* frameSource, int view, int viewCount, int fieldMode, double gamma, DWORD reserved,
                      DWORD quality) override;
  bool OwnsPrivateObject() const override { return sharedLock == nullptr; }

 private:
  bool BlocksDiffer() const;
};

// Runs a body of filter code under the instance's fault guard: the body's
// result, or the fault's code (and the filter called that way no more).
using VideoFxFilterGuard = std::function<HRESULT(const std::function<HRESULT()>&)>;

// Cooks a state of the filter cache at the time (see CreateCooked): a private
// transform when `privateCopy`, else the cache's objects under `renderLock`.
// Making the private transform and starting it from its defaults run under
// `guard`; when that fails or faults there is no state (the failure's code).
HRESULT VideoPluginCookedDXT_Create(const tQZVIDEOFILTERCACHE* cache, const CVideoPluginInstance& instance,
                                    CRITICAL_SECTION* renderLock, BOOL privateCopy, int64_t time, int64_t start,
                                    int64_t length, double frameRate, const VideoFxFilterGuard& guard,
                                    CVideoPluginCookedInfo** cooked);

// The image as the kernel's apply calls take it.
QZVIDEOFXIMAGE VideoFx_KernelImage(const VideoFxImage& image);
