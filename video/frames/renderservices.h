// CVideoServices: the program-wide entry to the video engine. It owns the
// image buffer pool (also the frame cache), the media prefetch readers, a
// cache of up to 300 frame renderers lent by their settings, and 0 to 16
// render threads that render queued frames ahead of need; the frame entry
// points borrow renderers, queue background jobs and later find each
// finished frame in the pool by its key, waiting while its job is queued or
// rendering. With 0 threads nothing renders in the background: QueueRender
// does nothing and FindFrame answers kFrameNotFound at once, so the caller
// renders on its own thread.
//
// A frame a render thread finishes is tagged in the pool and also held by
// the services until FindFrame hands it to its requester (at most 24 wait;
// the oldest is let go), so that a pool class without a cache budget cannot
// give it away first.
//
// Locks: the services' monitor guards the renderer cache, the job lists,
// the delivered frames and the thread slots; it ranks before the reader
// service's monitor and the pool's lock. Rendering runs without it. Idle
// render threads wait on a condition of their own (under a lock taken with
// nothing else held or inside the monitor, never around another lock): a
// queued job wakes one of them, a stop all; the monitor's broadcasts (a
// frame delivered, a job dropped, a renderer freed) wake only the threads
// waiting for frames and renderers. Render
// threads start COM in the multithreaded apartment and give their pixel
// kernels an equal share of the processors; media reads of queued frames go
// to the prefetch readers in queue order.
//
// The clipboard video stream (the split view's auxiliary picture) is made
// at Init and handed to the sub-frame builder; a stream that cannot be made
// leaves the services without one (GetClipboardStream answers null).
//
// How it stands meanwhile: the 3-D track-cache size is kept for the
// renderers the 3-D compositor will read it from.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "video/compositing/rendersettings.h"
#include "video/frames/readplaces.h"

class CImageBuffer;
class CImageBufferPool;
class CReaderService;
class CRenderer;
class VideoMonitor;
struct IHash;
struct IQzReadVideoStream;
struct RendererSubFrameOps;
class CSourcePreparer;

constexpr int kMaxCachedRenderers = 300;
constexpr int kMaxRenderThreads = 16;
// The name each render-pool thread carries (its thread description).
constexpr char kRenderThreadName[] = "VideoRenderPool";
// FindFrame: no frame under the key and nobody rendering it.
constexpr HRESULT kFrameNotFound = QZ_E_NOTFOUND;

class CVideoServices {
 public:
  CVideoServices();
  virtual ~CVideoServices();
  CVideoServices(const CVideoServices&) = delete;
  CVideoServices& operator=(const CVideoServices&) = delete;

  // Pool, reader service (threads started), monitor, job lists and one
  // render thread; tears down what it made on failure.
  HRESULT Init();
  // The same with a caller's sub-frame table for new renderers (tests).
  HRESULT InitWithOps(const RendererSubFrameOps* ops);
  CImageBufferPool* GetImageBufferPool() const { return pool_; }
  CReaderService* GetReaderService() const { return readers_; }
  // The thread that makes the sources of frames to come ready to read.
  CSourcePreparer* GetSourcePreparer() const { return preparer_; }
  // Which layers of queued frames the render threads read themselves.
  CReadPlaces* GetReadPlaces() { return &readPlaces_; }
  // A reference for the caller, or null.
  IQzReadVideoStream* GetClipboardStream();

  // Elements of each renderer's 3-D track cache (the 3-D scenes it keeps
  // from frame to frame): per track `a`, at most `b` in all over `c`
  // threads (held to the processor count). Renderers made later get it.
  void SetTrackCacheSize(int32_t a, int32_t b, int32_t c);
  int32_t GetTrackCacheSize() const { return trackCacheSize_; }
  // count := min(max(processors, minimum), maximum), then SetThreadCount.
  void ConfigureThreads(int32_t minimum, int32_t maximum);
  // Held to 0..16; marked threads are joined before the call returns; at 0
  // the pending jobs are cancelled.
  void SetThreadCount(int32_t n);
  int32_t GetThreadCount();
  // True while there are at least as many render threads as processors
  // (read without the monitor).
  bool ThreadsFillProcessors() const;

  // A renderer with these settings and one more use (waits for a free slot).
  CRenderer* AcquireRenderer(const RendererSettings& settings);
  // The new use count, or -1 for a renderer not in the cache; at 0 its lists are cleared.
  int32_t AddRendererUse(CRenderer* renderer, int32_t delta);
  void ReleaseRenderer(CRenderer* renderer) { AddRendererUse(renderer, -1); }

  // Queues a background render unless the frame is queued, rendering or
  // cached with result 0 (and only while threads run).
  void QueueRender(CRenderer* renderer, const VideoFrameRequest& request);
  // True when QueueRender would queue the frame (whatever the thread count).
  bool NeedsRender(CRenderer* renderer, const VideoFrameRequest& request);
  // 0 with the frame (the caller's use), the render's failure, or kFrameNotFound.
  HRESULT FindFrame(IHash* key, CImageBuffer** out);
  // Gives up a frame queued ahead that nobody will pick up: a job not yet
  // started is taken off the queue, a running one is waited for, and the
  // delivered frame is let go (it stays in the pool's cache).
  void ForgetFrame(IHash* key);
  // How many frames ahead the preview and the render streams should queue.
  int32_t GetLookAheadCount();

  // Stops the threads and frees everything (again harmlessly).
  void Shutdown();

 private:
  struct Job {
    CRenderer* renderer;
    VideoFrameRequest request;
    IHash* key;
    int32_t threadSlot;  // -1: any thread
    CImageBuffer* frame;
    HRESULT result;
  };
  // A frame a render thread delivered, held (one use) until it is found.
  struct Delivered {
    IHash* key;
    CImageBuffer* frame;
    HRESULT result;
  };
  struct ThreadSlot {
    CVideoServices* owner;
    volatile LONG stop;
    int32_t joining;
    HANDLE thread;
    int32_t index;
  };
  static DWORD WINAPI RenderThreadProc(void* slot);
  void RenderLoop(ThreadSlot* slot);
  bool TakeJob(int32_t slot, Job* out);
  // Sleeps, holding nothing, until a job is queued or a stop is marked after
  // `seen` was read (under the monitor).
  void WaitForQueuedJob(LONG seen);
  // Called holding the monitor: one idle thread woken, or every one.
  void WakeIdleThreads(bool all);
  void DeliverJob(Job& job);
  bool HasJobWithKey(IHash* key) const;
  int FindDelivered(IHash* key) const;
  void DropDelivered(size_t index);
  bool NeedsRenderLocked(IHash* key);
  void CancelPendingJobs();
  int RendererSlot(CRenderer* renderer) const;

  CImageBufferPool* pool_ = nullptr;
  CReaderService* readers_ = nullptr;
  CSourcePreparer* preparer_ = nullptr;
  IQzReadVideoStream* clipboard_ = nullptr;
  const RendererSubFrameOps* ops_ = nullptr;
  int32_t trackCacheSize_ = 1;
  VideoMonitor* monitor_ = nullptr;
  CRenderer* renderers_[kMaxCachedRenderers] = {};
  int32_t uses_[kMaxCachedRenderers] = {};
  std::vector<Job> pending_;
  std::vector<Job> running_;
  std::vector<Delivered> delivered_;
  ThreadSlot slots_[kMaxRenderThreads] = {};
  int32_t threadCount_ = 0;
  CReadPlaces readPlaces_;
  volatile LONG threadsFillProcessors_ = 0;
  // Jobs queued and stops marked so far: written holding the monitor and
  // idleLock_, read holding either.
  LONG jobsQueued_ = 0;
  SRWLOCK idleLock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE jobQueued_ = CONDITION_VARIABLE_INIT;
};

// The global object.
HRESULT CreateVideoServices();
CVideoServices* GetVideoServices();
void ShutdownVideoServices();
void DestroyVideoServices();

// The start-up table's step: create, initialise and configure from the
// preferences; and its stop. VideoServices_ApplyPreferences runs the
// configuration again (`atStartup` false caps the thread maximum); the
// effect chains' tile size is set from the preferences even without services.
HRESULT VideoServices_Start();
void VideoServices_Stop();
void VideoServices_ApplyPreferences(bool atStartup);
