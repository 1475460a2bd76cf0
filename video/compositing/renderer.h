// CRenderer: turns one frame request into one finished CImageBuffer. The
// entry points fill its two sub-frame lists (index 0 the main pass, 1 the
// second pass of a split view) before RenderFrame; the compositor renders each
// record; the renderer decides how passes, fields and sub-frames become one
// buffer, keys and caches the results at three levels (finished frame, pass,
// sub-frame), composes the split view, converts to the output pixel type and
// measures the render time.
//
// A renderer is used by one thread at a time and takes no lock of its own;
// the pool operations it calls lock the pool. SetPendingError may be called
// from the compositor's parallel loops.
//
// The renderer's 3-D track cache keeps the scenes of 3-D parents from frame
// to frame, at most the track-cache size the video services hand it (see
// video/scene3d/scene3dstore.h); every frame it composites lets go of the
// scenes its project no longer asks for. New settings empty it (its size
// stays the one the renderer was made with).
//
// The scanline renderer and its anti-aliasing masks live in each kept
// scene's context (video/scene3d/scene3d.h), not in the renderer.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "video/sources/frameaccumulator.h"
#include "video/compositing/renderersubframes.h"
#include "video/compositing/rendersettings.h"

class CImageBuffer;
class CImageBufferPool;
class CReaderService;
struct IHash;

constexpr int kRendererListCount = 2;
constexpr int kRendererAccumulatorCount = 3;
constexpr int32_t kDefaultCacheThreshold = 100;  // percent of one frame period
constexpr int32_t kSubFrameListGrowth = 16;
constexpr DWORD kSubFrameListFlags = 0x40000004;
// The 3-D track-cache size of a renderer made without one (the video services' start value).
constexpr int32_t kDefaultTrackCacheSize = 1;

class Scene3DStore;

class CRenderer {
 public:
  // pool and ops are required; readers may be null (no prefetch);
  // trackCacheSize: the 3-D scenes kept from frame to frame (0: none).
  CRenderer(CImageBufferPool* pool, CReaderService* readers, const RendererSubFrameOps* ops,
            int32_t trackCacheSize = kDefaultTrackCacheSize);
  virtual ~CRenderer();
  CRenderer(const CRenderer&) = delete;
  CRenderer& operator=(const CRenderer&) = delete;

  // 0; nothing happens when the bytes are equal to the current settings;
  // other bytes let go of the kept 3-D scenes.
  HRESULT SetSettings(const RendererSettings& settings);
  const RendererSettings& GetSettings() const { return settings_; }
  // Set before every render: 0 or less means no insertion into the RAM cache.
  void SetCacheBudget(uint32_t budgetLow, int32_t budgetHigh, int32_t thresholdPercent);
  void SetPrefetchAllowed(int32_t allowed) { prefetchAllowed_ = allowed; }

  // Lists 0 and 1, created on first use; null for other indexes or when creation fails.
  tQZLIST* GetSubFrameList(int index);
  // Records whose skip flag is clear; 0 for a missing list.
  int CountActiveSubFrames(int index) const;
  // Releases every record, empties the list and, with destroy, destroys it.
  void ClearSubFrameList(int index, int destroy);
  // Accumulators 0 (frame or first field), 1 (second field), 2 (the compositor's); null above.
  FrameAccumulator* GetAccumulator(int index);
  CImageBufferPool* GetImagePool() const { return pool_; }
  // The prefetch readers (null: none), while prefetch is allowed.
  CReaderService* GetReaderService() const { return prefetchAllowed_ ? readers_ : nullptr; }
  const RendererSubFrameOps* GetSubFrameOps() const { return ops_; }
  // The 3-D scenes kept from frame to frame (null when out of memory).
  Scene3DStore* GetScene3DStore() const { return scenes_; }
  int32_t GetTrackCacheSize() const { return trackCacheSize_; }
  // The shader support provider of area sampling (null when out of memory).
  IUnknown* GetShaderSupport() const { return shaderSupport_; }
  // Lets the compositor report an out-of-memory condition it cannot return.
  void SetPendingError(HRESULT code) { pendingError_.store(code); }
  // A part of the frame failed (an effect, a read) though the frame was
  // made: it is not kept in the cache. An earlier failure stays the one noted.
  void NotePartFailed(HRESULT code) {
    HRESULT none = S_OK;
    pendingError_.compare_exchange_strong(none, code);
  }

  // The pass keys: main list index (0, or 1 when the second pass covers the
  // whole frame), second pass index (-1 without one). Keys are the caller's to release.
  HRESULT BuildFrameKeys(const VideoFrameRequest& request, int* mainIndex, int* secondIndex, IHash** mainKey,
                         IHash** secondKey);
  // The key of the finished frame (split, output conversion included); null when out of memory.
  IHash* GetFrameKey(const VideoFrameRequest& request);
  // Starts media prefetch for every pass.
  void PrefetchSources(const VideoFrameRequest& request);
  // The request's sources made ready to read for a render `dueIn` 100-ns
  // units from now (an event about to start gets its decoder placed),
  // without rendering or reading anything.
  void PrepareSources(const VideoFrameRequest& request, int64_t dueIn);
  // 1 when every active record of both lists may render on a render-pool thread.
  int AreEffectsThreadSafe();
  // 0 with a buffer; 1 when there is nothing to render; a failure code.
  HRESULT RenderFrame(CImageBuffer** out, const VideoFrameRequest& request, int prefetched);

  // Tags a slow frame so that it stays in the pool's cache (see the threshold rule).
  void CacheIfSlow(CImageBuffer** buffer, int64_t elapsedMicroseconds, double frameRate, IHash* key, int prefetched);
  // Copies B's split rectangle over A and converts A to the output pixel type;
  // takes both uses, returns A's (null when A cannot be made writable).
  CImageBuffer* ComposeSplitView(CImageBuffer* a, CImageBuffer* b, const float split[4]);

 private:
  IHash* CombineListKeys(int index);
  HRESULT RenderPass(CImageBuffer** out, int listIndex, const VideoFrameRequest& request, IHash* key,
                     int prefetched);
  HRESULT RenderSubFrames(tQZLIST* list, const VideoFrameRequest& request, bool twoFields, CImageBuffer** main,
                          CImageBuffer** field);
  HRESULT ResolveAccumulator(int index, CImageBuffer** out);
  HRESULT MergeFields(CImageBuffer** main, CImageBuffer* field, int32_t rotation);
  void PrefetchPass(int listIndex, const VideoFrameRequest& request, IHash* key);
  void* Record(tQZLIST* list, int i) const;
  bool IsActive(const void* record) const;

  CImageBufferPool* pool_;
  CReaderService* readers_;
  const RendererSubFrameOps* ops_;
  RendererSettings settings_;
  int64_t cacheBudget_ = 0;
  int32_t cacheThreshold_ = kDefaultCacheThreshold;
  int32_t prefetchAllowed_ = 0;
  tQZLIST* lists_[kRendererListCount] = {};
  FrameAccumulator* accumulators_[kRendererAccumulatorCount] = {};
  std::atomic<HRESULT> pendingError_{S_OK};
  Scene3DStore* scenes_ = nullptr;
  int32_t trackCacheSize_;
  int32_t composited_ = 0;  // sub-frames composited by the frame being rendered
  IUnknown* shaderSupport_ = nullptr;
};
