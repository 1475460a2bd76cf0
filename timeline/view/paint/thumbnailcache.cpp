/*
 * Makes, keeps and hands out scaled video frames for events. VideoThumbs_Get finds or creates an
 * event's state, VideoThumbs_Update fits it to the stream and view height, and VideoThumbs_Request
 * queues a missing frame for one worker thread. The worker draws or reads the frame, stores it in
 * the event's ThumbCache and posts kCmdThumbnailsReady to the owner window, after which
 * VideoThumbs_Lookup can find it. Changes that outdate the images raise the cache's generation,
 * which makes the worker discard jobs queued before them. The worker's lock and a cache's lock are
 * never held together.
 */
#include "timeline/view/paint/thumbnailcache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <unordered_map>

#include "kernel/dib/qzvideolevels.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "timeline/view/paint/thumbnailrenderer.h"

namespace {

constexpr int kThumbBorder = 6;
constexpr int kThumbBitCount = 32;
constexpr int kThumbPixelBytes = 4;
// Reaching this count releases the states of all events, not just the oldest.
constexpr size_t kMaxEventStates = 1024;
constexpr int kThumbnailCacheVideoStreamType = 3;
constexpr int kDegreesPerQuarterTurn = 90;
constexpr int kQuarterTurnMask = 3;

// Atomic because the worker loads it while another thread may install a renderer. Null means
// frames are read and scaled here.
std::atomic<ThumbFrameRenderer> g_renderer{nullptr};

// The mask brings any multiple of 90 into 0 to 3: 270 gives 3, 360 gives 0 and -90 gives 3.
int32_t QuarterTurns(const MediaStream* stream) {
  return stream ? (stream->rotation / kDegreesPerQuarterTurn) & kQuarterTurnMask : 0;
}

}  // namespace

// Shared by the GUI thread and the worker; `lock` guards everything below it.
struct ThumbCache {
  // Not replaced once the worker can see the cache, as the worker uses it without the lock; a new
  // stream gets a new cache instead.
  IQzReadVideoStream* video = nullptr;  // with a reference
  tQZVIDEOEXTENSION extension{};        // the stream's, as the cache was made
  int32_t rotation = 0;
  HWND owner = nullptr;
  LPARAM eventId = 0;
  std::mutex lock;
  int32_t width = 0, height = 0;
  int32_t capacity = kDefaultCachedThumbnails;
  // Raised by each flush. A job carries the value it was queued under, and its result is kept only
  // if the two still match.
  uint64_t generation = 0;
  // A running counter that serves as the clock for lastUse; the image with the lowest value is the
  // first to go.
  uint64_t uses = 0;
  // Set when the event lets go of the cache while the worker may still hold it; nothing is stored
  // or posted after that.
  bool released = false;
  std::vector<std::shared_ptr<ThumbImage>> frames;
  // Frames queued or being made, so that repaints don't queue the same frame twice.
  std::set<int64_t> pending;
  // Runs when the last holder lets go, which may be a job on the worker thread.
  ~ThumbCache() {
    if (video) video->Release();
  }
};

namespace {

// The shared pointer keeps the cache and its video reader alive until the job is done. Generation
// and size are copied, so later changes to the state don't reach a job under way.
struct ThumbJob {
  std::shared_ptr<ThumbCache> cache;
  int64_t frame;
  uint64_t generation;
  int32_t width, height;
};

// The one worker of every cache: newest requests first, so what is in view
// now is read before what was in view a moment ago.
class ThumbWorker {
 public:
  void Queue(ThumbJob job) {
    std::lock_guard<std::mutex> guard(lock_);
    ++outstanding_;
    jobs_.push_front(std::move(job));
    // The thread starts with the first job, and again with the first one after a Stop.
    if (!thread_.joinable()) {
      stopping_ = false;
      thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
      // Takes off only the jobs dropped from the queue; the one being rendered takes itself off in
      // Run.
      outstanding_ -= static_cast<int>(jobs_.size());
      jobs_.clear();
      wake_.notify_one();
    }
    // Joined without the lock, since Run needs it to see stopping_ and return.
    if (thread_.joinable()) thread_.join();
  }
  int64_t reads() const { return reads_; }
  int outstanding() const { return outstanding_; }
  // Counted; the first pause returns once no read is under way, so media
  // readers can be closed or reopened behind it.
  int Pause() {
    std::unique_lock<std::mutex> guard(lock_);
    const int count = ++paused_;
    // Don't call this while holding a cache's lock: the read under way needs that lock to finish,
    // so the wait would never end. Nested pauses return at once.
    if (count == 1) idle_.wait(guard, [this] { return !busy_; });
    return count;
  }
  int Resume() {
    std::lock_guard<std::mutex> guard(lock_);
    // A Resume without a matching Pause leaves the count at 0.
    if (paused_ > 0 && --paused_ == 0) wake_.notify_one();
    return paused_;
  }
  int paused() {
    std::lock_guard<std::mutex> guard(lock_);
    return paused_;
  }

 private:
  void Run() {
    // Kept from job to job, so the read buffer isn't allocated anew for each frame.
    std::vector<uint8_t> scratch;
    for (;;) {
      ThumbJob job;
      {
        std::unique_lock<std::mutex> guard(lock_);
        // Stopping is tested first, so that a paused worker can still be ended.
        wake_.wait(guard, [this] { return stopping_ || (paused_ == 0 && !jobs_.empty()); });
        if (stopping_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock that took the job out, so Pause can't slip in between and miss
        // it.
        busy_ = true;
      }
      // Rendered without the worker's lock, so that requests can be queued during a slow read.
      Render(job, &scratch);
      --outstanding_;
      {
        std::lock_guard<std::mutex> guard(lock_);
        busy_ = false;
      }
      idle_.notify_all();
    }
  }

  void Render(ThumbJob& job, std::vector<uint8_t>* scratch) {
    ThumbCache& cache = *job.cache;
    ThumbFrameSource source;
    {
      std::lock_guard<std::mutex> guard(cache.lock);
      // An outdated job is dropped before the costly read. Its pending entry needs no care, as the
      // flush or release that outdated it cleared the set.
      if (cache.released || cache.generation != job.generation) return;
      // No reference is added here: the job's cache holds one for as long as the job exists.
      source.video = cache.video;
      source.extension = cache.extension;
      source.rotation = cache.rotation;
    }
    ThumbImage image;
    image.frame = job.frame;
    image.width = job.width;
    image.height = job.height;
    const ThumbFrameRenderer renderer = g_renderer.load();
    // Runs without the cache's lock, so lookups from painting don't wait for the media.
    const bool read = renderer ? Draw(renderer, source, job.frame, &image)
                               : ReadScaled(cache.video, job.frame, scratch, &image);
    ++reads_;
    HWND owner = nullptr;
    {
      std::lock_guard<std::mutex> guard(cache.lock);
      // Erased after a failed read too, so that the frame can be requested again.
      cache.pending.erase(job.frame);
      // Checked a second time because the cache may have been flushed or released during the read.
      if (cache.released || cache.generation != job.generation || !read) return;
      image.lastUse = ++cache.uses;
      auto made = std::make_shared<ThumbImage>(std::move(image));
      auto same = std::find_if(cache.frames.begin(), cache.frames.end(),
                               [&](const std::shared_ptr<ThumbImage>& f) { return f->frame == job.frame; });
      if (same != cache.frames.end()) {
        *same = std::move(made);
      } else {
        // A full cache gives up its least recently used image: with uses 5 and 9, the one with 5
        // goes.
        if (static_cast<int32_t>(cache.frames.size()) >= cache.capacity && !cache.frames.empty()) {
          auto oldest = std::min_element(
              cache.frames.begin(), cache.frames.end(),
              [](const std::shared_ptr<ThumbImage>& a, const std::shared_ptr<ThumbImage>& b) {
                return a->lastUse < b->lastUse;
              });
          cache.frames.erase(oldest);
        }
        cache.frames.push_back(std::move(made));
      }
      owner = cache.owner;
    }
    // Posted rather than sent, so the worker doesn't wait for the window's thread, and only after
    // the lock is released.
    if (owner) PostMessageW(owner, WM_COMMAND, kCmdThumbnailsReady, cache.eventId);
  }

  // Through the engine: what it draws, the error colour included, is cached.
  static bool Draw(ThumbFrameRenderer renderer, const ThumbFrameSource& source, int64_t frame, ThumbImage* image) {
    if (!source.video || image->width <= 0 || image->height <= 0) return false;
    // An exception that left the worker's thread function would end the program, so a failed
    // allocation just counts as a failed read.
    try {
      image->pixels.assign(size_t(image->width) * image->height, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return SUCCEEDED(renderer(source, frame, image->width, image->height, image->pixels.data()));
  }

  static bool ReadScaled(IQzReadVideoStream* video, int64_t frame, std::vector<uint8_t>* scratch, ThumbImage* image) {
    if (!video || image->width <= 0 || image->height <= 0) return false;
    QzFrameRequest request{};
    request.flags = QZFRAMEREQUEST_USE_FORMAT;
    request.compression = BI_RGB;
    request.bitCount = kThumbBitCount;
    QzFrameRecord described{};
    if (video->GetFrameInfo(frame, &request, &described) != S_OK) return false;
    const int width = described.header.biWidth;
    const int height = std::abs(described.header.biHeight);
    // Where the reader gives no stride or size, they are worked out from the width and height.
    uint32_t stride = described.stride ? described.stride : QzFrameStride(kThumbBitCount, width);
    uint32_t bytes = described.imageSize ? described.imageSize : stride * uint32_t(height);
    // The buffer must hold every row that the scaler will touch: a width of 320 needs a stride of
    // at least 1280. The product is formed in 64 bits so that it can't wrap.
    if (width <= 0 || height <= 0 || described.header.biBitCount != kThumbBitCount ||
        stride < uint32_t(width) * kThumbPixelBytes || bytes < uint64_t(stride) * height)
      return false;
    try {
      scratch->resize(bytes);
      image->pixels.assign(size_t(image->width) * image->height, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    _qzmemorytoken token;
    QzMemoryToken_Init(&token, scratch->data(), bytes);
    if (video->ReadFrame(frame, &request, token, nullptr, nullptr) != S_OK) return false;
    // A positive biHeight marks a bottom-up bitmap.
    Thumb_ScaleInto(scratch->data(), width, height, stride, described.header.biHeight > 0, image);
    // The reader's studio RGB made computer RGB for the screen, as the preview shows it.
    QzLevels_StudioToFull(reinterpret_cast<uint8_t*>(image->pixels.data()), ptrdiff_t(image->width) * 4,
                          image->width, image->height, 4);
    return true;
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<ThumbJob> jobs_;
  int paused_ = 0;
  bool busy_ = false;
  std::thread thread_;
  bool stopping_ = false;
  std::atomic<int64_t> reads_{0};
  std::atomic<int> outstanding_{0};
};

// Never destroyed: a worker still running at exit must not find its queue gone.
ThumbWorker& Worker() {
  static ThumbWorker* worker = new ThumbWorker;
  return *worker;
}

// Keyed by address and guarded by no lock, so everything that uses it must run on one thread; the
// worker keeps to the caches.
std::unordered_map<const QZEVENT*, std::unique_ptr<VideoThumbState>>& States() {
  static auto* states = new std::unordered_map<const QZEVENT*, std::unique_ptr<VideoThumbState>>;
  return *states;
}

// Empties the cache but doesn't destroy it, as a job may still hold it. Images already handed out
// live on through their own shared pointers.
void Detach(VideoThumbState* state) {
  if (!state->cache) return;
  std::lock_guard<std::mutex> guard(state->cache->lock);
  state->cache->released = true;
  state->cache->frames.clear();
  state->cache->pending.clear();
}

void ReleaseHook(QZEVENT* event) { VideoThumbs_Release(event); }

void Flush(ThumbCache* cache) {
  std::lock_guard<std::mutex> guard(cache->lock);
  // Raised under the same lock that clears the frames, so a read finishing now either is cleared
  // with them or finds its generation outdated.
  ++cache->generation;
  cache->frames.clear();
  cache->pending.clear();
}

}  // namespace

void Thumb_ScaleInto(const uint8_t* source, int sourceWidth, int sourceHeight, uint32_t stride, bool bottomUp,
                     ThumbImage* image) {
  const int w = image->width, h = image->height;
  for (int y = 0; y < h; ++y) {
    const int y0 = int(int64_t(y) * sourceHeight / h);
    // Each target pixel averages a box of source pixels: from 10 columns to 4, pixel 1 covers
    // columns 2 to 4. When enlarging, the box could be empty, so it is held to at least one pixel,
    // which also keeps n above 0.
    const int y1 = std::max(y0 + 1, int(int64_t(y + 1) * sourceHeight / h));
    for (int x = 0; x < w; ++x) {
      const int x0 = int(int64_t(x) * sourceWidth / w);
      const int x1 = std::max(x0 + 1, int(int64_t(x + 1) * sourceWidth / w));
      uint64_t sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = source + size_t(bottomUp ? sourceHeight - 1 - sy : sy) * stride;
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += row[size_t(sx) * kThumbPixelBytes + c];
      }
      const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
      // Adding half of n rounds to the nearest value. The source bytes come in the order blue,
      // green, red.
      const uint32_t b = uint32_t((sum[0] + n / 2) / n), g = uint32_t((sum[1] + n / 2) / n),
                     r = uint32_t((sum[2] + n / 2) / n);
      image->pixels[size_t(y) * w + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
}

void VideoThumbs_MarkDraggedEdges(QZEVENT* event, uint32_t marks) {
  VideoThumbState* state = VideoThumbs_Get(event, false, nullptr, 0, 0);
  if (!state) return;
  // Replaces both edge marks at once, so passing 0 clears them. An event without a state is left
  // without one.
  state->flags = (state->flags & ~(kThumbViewSingleAtStart | kThumbViewSingleAtEnd)) | marks;
}

// The pointer returned stays valid only until the event's state is released. Creating a state for
// another event can do that too, when the table is full.
VideoThumbState* VideoThumbs_Get(QZEVENT* event, bool create, HWND owner, int32_t eventId, int32_t slots) {
  if (!event) return nullptr;
  auto& states = States();
  auto found = states.find(event);
  if (found != states.end()) {
    // The same address with a different identity is another event, so the old state is dropped and
    // not reused.
    if (found->second->identity == event->identity) return found->second.get();
    Detach(found->second.get());
    states.erase(found);
  }
  if (!create) return nullptr;
  MediaStream* stream = Take_GetStream(event->activeTake);
  if (!stream || stream->type != kThumbnailCacheVideoStreamType) return nullptr;
  if (states.size() >= kMaxEventStates) VideoThumbs_ReleaseAll();
  auto state = std::make_unique<VideoThumbState>();
  state->identity = event->identity;
  state->cache = std::make_shared<ThumbCache>();
  state->cache->owner = owner;
  state->cache->eventId = eventId;
  state->cache->capacity = std::clamp(slots, 1, kMaxCachedThumbnails);
  // Without a video reader the state still exists, but VideoThumbs_Request refuses every frame.
  if (FAILED(MediaStream_GetVideoStream(stream, &state->cache->video))) state->cache->video = nullptr;
  state->cache->extension = stream->videoExtension;
  state->cache->rotation = QuarterTurns(stream);
  // Installed only where no other callback is set; an event with its own callback keeps it.
  if (!event->callbackRecord.notify) event->callbackRecord.notify = ReleaseHook;
  VideoThumbState* out = state.get();
  states[event] = std::move(state);
  return out;
}

void VideoThumbs_Update(QZPROJECT* project, QZEVENT* event, double frameRate, VideoThumbState* state,
                        int32_t viewHeight, bool keepSize) {
  (void)project;
  (void)frameRate;
  if (!event || !state || !state->cache) return;
  const MediaStream* stream = Take_GetStream(event->activeTake);
  bool flush = false;
  if (stream != state->stream && state->stream) {
    // Another stream: a cache of its own (the worker may still hold the old one).
    auto fresh = std::make_shared<ThumbCache>();
    fresh->owner = state->cache->owner;
    fresh->eventId = state->cache->eventId;
    fresh->capacity = state->cache->capacity;
    if (!stream || FAILED(MediaStream_GetVideoStream(const_cast<MediaStream*>(stream), &fresh->video)))
      fresh->video = nullptr;
    if (stream) fresh->extension = stream->videoExtension;
    fresh->rotation = QuarterTurns(stream);
    // Must come before the next line, since it works on the cache the state holds at that moment.
    Detach(state);
    state->cache = std::move(fresh);
    // A size of 0 makes the check below see a change; with keepSize, requests are refused until a
    // later update sets a size.
    state->width = state->height = 0;
  }
  if (stream != state->stream || (stream && (stream->width != state->streamWidth ||
                                             stream->height != state->streamHeight ||
                                             stream->pixelAspect != state->pixelAspect ||
                                             QuarterTurns(stream) != state->rotation ||
                                             stream->videoExtension.fieldWord != state->fieldOrder))) {
    // Read before the stream is overwritten: on the first update there is nothing to flush yet.
    flush = state->stream != nullptr;
    state->stream = stream;
    state->streamWidth = stream ? stream->width : 0;
    state->streamHeight = stream ? stream->height : 0;
    state->pixelAspect = stream ? stream->pixelAspect : 1.0;
    state->rotation = QuarterTurns(stream);
    state->fieldOrder = stream ? stream->videoExtension.fieldWord : 0;
    // Ends with this block, before Flush takes the same lock, which can't be taken twice by one
    // thread.
    std::lock_guard<std::mutex> guard(state->cache->lock);
    if (stream) state->cache->extension = stream->videoExtension;
    state->cache->rotation = state->rotation;
  }
  state->start = event->start;
  state->length = event->length;
  if (!keepSize && stream) {
    const int h = std::max(0, viewHeight - kThumbBorder);
    int w = 1;
    // A quarter-turned medium shows its frame on end.
    const bool onEnd = QuarterTurns(stream) & 1;
    const int frameWidth = onEnd ? stream->height : stream->width, frameHeight = onEnd ? stream->width : stream->height;
    const double aspect = stream->pixelAspect > 0 ? stream->pixelAspect : 1.0;
    // A 1920 x 1080 stream with square pixels in a view 60 high gives 54 rows and 96 columns, or
    // 30 columns when turned on end. Turning also inverts the pixel aspect. Below 7 rows the width
    // stays 1.
    if (h >= 7 && frameHeight > 0)
      w = std::max(1, int(std::lround(double(h) * frameWidth * (onEnd ? 1.0 / aspect : aspect) / frameHeight)));
    if (h != state->height || w != state->width) {
      state->height = h;
      state->width = w;
      flush = true;
    }
  }
  if (flush) {
    Flush(state->cache.get());
    std::lock_guard<std::mutex> guard(state->cache->lock);
    state->cache->width = state->width;
    state->cache->height = state->height;
  }
}

// True means the frame is there, under way or just queued, not that it can be looked up already.
bool VideoThumbs_Request(int64_t frame, VideoThumbState* state) {
  if (!state || !state->cache || !state->cache->video || state->width <= 0 || state->height <= 0) return false;
  ThumbCache& cache = *state->cache;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> guard(cache.lock);
    for (auto& f : cache.frames)
      if (f->frame == frame) {
        // Only a request renews an image's use; a lookup doesn't, so frames in view must be
        // requested again to outlast the others.
        f->lastUse = ++cache.uses;
        return true;
      }
    if (!cache.pending.insert(frame).second) return true;
    generation = cache.generation;
  }
  // Queued after the cache's lock is released.
  Worker().Queue({state->cache, frame, generation, state->width, state->height});
  return true;
}

int VideoThumbs_Lookup(int64_t frame, VideoThumbState* state, bool nearest, std::shared_ptr<const ThumbImage>* image,
                       bool* stale) {
  if (image) image->reset();
  if (stale) *stale = false;
  if (!state || !state->cache) return 0;
  ThumbCache& cache = *state->cache;
  std::lock_guard<std::mutex> guard(cache.lock);
  std::shared_ptr<ThumbImage> best;
  for (const auto& f : cache.frames) {
    // Skips images made for another size than the state has now.
    if (f->width != state->width || f->height != state->height) continue;
    if (f->frame == frame) {
      best = f;
      break;
    }
    // On equal distances the image found first stays: asked for 10 with 8 and 12 held, the one
    // earlier in the list wins.
    if (nearest && (!best || std::llabs(f->frame - frame) < std::llabs(best->frame - frame))) best = f;
  }
  if (!best) return 0;
  if (image) *image = best;
  if (stale) *stale = best->frame != frame;
  return 1;
}

void VideoThumbs_Release(QZEVENT* event) {
  auto& states = States();
  auto found = states.find(event);
  if (found == states.end()) return;
  Detach(found->second.get());
  states.erase(found);
  // Takes back only its own hook, never a callback set by others.
  if (event && event->callbackRecord.notify == ReleaseHook) event->callbackRecord.notify = nullptr;
}

// Events keep their hook; when it is called later, VideoThumbs_Release finds no state and returns.
void VideoThumbs_ReleaseAll() {
  auto& states = States();
  for (auto& entry : states) Detach(entry.second.get());
  // Only events still holding the hook have it taken back; freed ones are never touched.
  states.clear();
}

void VideoThumbs_Shutdown() {
  // Released before the join, so a read still under way throws its result away and posts nothing.
  VideoThumbs_ReleaseAll();
  Worker().Stop();
}

int64_t VideoThumbs_ReadCount() { return Worker().reads(); }

// Counts the jobs waiting and the one being rendered.
int VideoThumbs_Outstanding() { return Worker().outstanding(); }

int VideoThumbs_PauseWorker() { return Worker().Pause(); }

int VideoThumbs_ResumeWorker() { return Worker().Resume(); }

int VideoThumbs_WorkerPauseCount() { return Worker().paused(); }

void VideoThumbs_InstallRenderer(ThumbFrameRenderer renderer) {
  // Stored before the flush: a job that picked up the previous renderer then has an outdated
  // generation, and later jobs see the new one.
  g_renderer.store(renderer);
  // Frames drawn the other way go.
  for (auto& entry : States())
    if (entry.second->cache) Flush(entry.second->cache.get());
}
