// The cooked render state of an instance of the host's own (OpenFX)
// plug-ins: the plug-in object to render with (the instance's own, or a
// render copy of it that the state owns), the render position in plug-in
// frames from the effect's start, a transition's progress, the per-view
// bypass words and the chain id. Its key and digest are the chain id, the
// bypass words and every parameter's value at the render time (the digest
// also the position), so an unchanged effect is recognised without
// rendering. A state that shares the instance's object renders under the
// instance's render lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "plumeengine/cookedstate.h"

class CPlumePlugIn;
class CVideoPluginInstancePlume;

class CVideoPluginCookedPlume final : public CVideoPluginCookedInfo {
 public:
  const CVideoPluginInstancePlume* instance = nullptr;  // not owned
  CPlumePlugIn* plugin = nullptr;                       // owned when `ownsPlugin`
  bool ownsPlugin = false;
  int32_t bypass[kVideoFxViewCount] = {};
  int32_t chainId = 0;
  double frameRate = 0.0;  // set on the plug-in object before each render
  int64_t duration = 0;

  CVideoPluginCookedPlume() = default;
  ~CVideoPluginCookedPlume() override;

  void HashInto(IVideoFxKeyInput* key) const override;
  uint32_t AddToDigest(uint32_t running) const override;
  HRESULT ApplyTransition(const VideoFxImage& output, const VideoFxImage& from, BOOL fromTagged,
                          const VideoFxImage& to, BOOL toTagged, IUnknown* frameSource, int view, int viewCount,
                          int fieldMode, double gamma, DWORD quality) override;
  HRESULT ApplyFilter(const VideoFxImage& output, const VideoFxImage& input, BOOL inputTagged,
                      IUnknown* frameSource, int view, int viewCount, int fieldMode, double gamma, DWORD reserved,
                      DWORD quality) override;
  bool OwnsPrivateObject() const override { return ownsPlugin; }

  // The render time in 100-ns units from the effect's start (the position
  // converted back at the plug-in's frame rate, truncated).
  int64_t RenderTime() const;

  // The shared object's lock (none for a private copy), and the plug-in set
  // to this state's frame rate and duration under it.
  std::unique_lock<std::mutex> PrepareRender() const;

 private:
  // Feeds every parameter's value at the render time, one item per value.
  template <typename Feed>
  void ForEachValue(Feed&& feed) const;
};

// Cooks a state of the instance's plug-in at the time (see CreateCooked).
HRESULT VideoPluginCookedPlume_Create(const CVideoPluginInstancePlume& instance, CPlumePlugIn* plugin,
                                      BOOL privateCopy, int64_t time, int64_t start, int64_t length,
                                      double frameRate, CVideoPluginCookedInfo** cooked);
