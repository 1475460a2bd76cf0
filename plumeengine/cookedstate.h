// Cooked render states: what the renderer renders an effect instance through.
// A cooked state captures, at one time, everything one instance needs to
// render (the object to render with, the automation data, the per-view bypass
// bits) so that rendering touches no chain, instance or project data; it can
// add its identity to a frame-cache key. The renderer makes one per instance
// and frame, renders through it, possibly on several threads, and deletes it.
//
// A state that owns a private copy of the plug-in's object may render while
// other states render. One that shares its instance's object renders under
// that instance's render lock, so states of one instance never render on that
// object at once.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "model/core/videoplugininstance.h"

// The key object a cooked state feeds its identity into (the render
// engine's frame-cache key answers it).
struct IVideoFxKeyInput {
  virtual void AddBytes(const void* bytes, uint32_t length) = 0;

 protected:
  ~IVideoFxKeyInput() = default;
};

class CVideoPluginCookedInfo {
 public:
  double position = 0.0;        // the position between the two automation blocks
  // A transition's progress (0 to 1): the time's share of its span as the state
  // is made, or what the renderer hands it (the transition's progress envelope).
  double progress = 0.0;
  int32_t floatFlag = 0;        // handed to the kernel as is
  VideoFxOwnerRef ownerRef = {};

  CVideoPluginCookedInfo(const CVideoPluginCookedInfo&) = delete;
  CVideoPluginCookedInfo& operator=(const CVideoPluginCookedInfo&) = delete;

  // The operations, in table order.
  virtual void HashInto(IVideoFxKeyInput* key) const = 0;
  // The running value v continued: v := v + Crc32_Update(v, item) per item.
  virtual uint32_t AddToDigest(uint32_t running) const = 0;
  virtual ~CVideoPluginCookedInfo() = default;
  virtual HRESULT ApplyTransition(const VideoFxImage& output, const VideoFxImage& from, BOOL fromTagged,
                                  const VideoFxImage& to, BOOL toTagged, IUnknown* frameSource, int view,
                                  int viewCount, int fieldMode, double gamma, DWORD quality) = 0;
  // An input without a header renders the output in place.
  virtual HRESULT ApplyFilter(const VideoFxImage& output, const VideoFxImage& input, BOOL inputTagged,
                              IUnknown* frameSource, int view, int viewCount, int fieldMode, double gamma,
                              DWORD reserved, DWORD quality) = 0;

  // Whether the state renders with an object of its own.
  virtual bool OwnsPrivateObject() const = 0;

 protected:
  CVideoPluginCookedInfo() = default;
};
