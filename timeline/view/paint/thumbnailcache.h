// The per-event cache of video thumbnails. The painter asks for frames by
// media frame index and draws what the cache holds (the exact frame, or the
// nearest one it has, shown stale); a worker thread reads the asked frames
// through the stream's reader, scales them to the thumbnail size and posts
// WM_COMMAND kCmdThumbnailsReady (with the event's id) to the owning strip,
// which repaints. Frames are read one by one at the size drawn; nothing
// reads a whole medium, and the paint never waits for a frame.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/vocabulary/commandids.h"

struct QZEVENT;
struct QZPROJECT;
struct MediaStream;
struct TrackViewContext;
struct ThumbCache;

// The command the cache posts to the owning strip when asked frames arrived.
constexpr UINT kCmdThumbnailsReady = CMD_TIMELINE_THUMBNAILS_READY;
// Cached frames per event unless more are in view ("Default Cached Thumbnails Per Event").
constexpr int32_t kDefaultCachedThumbnails = 6;
// The most frames one event keeps, however many a paint shows.
constexpr int32_t kMaxCachedThumbnails = 512;

// View-record flags of the thumbnail placement.
enum : uint32_t {
  kThumbViewEndsOnly = 0x1,          // mode 1 counts as mode 2; keeps the last slot when fewer fit
  kThumbViewSingleAtStart = 0x8000,  // a single slot 3 pixels right of the start
  kThumbViewSingleAtEnd = 0x10000,   // a single slot ending 2 pixels before the last frame
};

// A scaled frame: 32-bit top-down pixels of the thumbnail size.
struct ThumbImage {
  int64_t frame = -1;
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint64_t lastUse = 0;
};

// The thumbnail state of one event (its view record's share).
struct VideoThumbState {
  int32_t width = 0, height = 0;  // thumbnail size
  int64_t start = 0, length = 0;
  const MediaStream* stream = nullptr;
  int32_t streamWidth = 0, streamHeight = 0;
  double pixelAspect = 1.0;
  int32_t rotation = 0;    // quarter turns
  int32_t fieldOrder = 0;
  uint32_t flags = 0;
  int64_t identity = 0;
  std::shared_ptr<ThumbCache> cache;
};

// The event's state, made on first use with `slots` cached frames and
// `owner` as the window told of arrivals (`eventId` its message's lParam).
// Null when asked not to create or when the event plays no video stream.
VideoThumbState* VideoThumbs_Get(QZEVENT* event, bool create, HWND owner, int32_t eventId, int32_t slots);
// Sets the dragged-edge marks of the event's state (kThumbViewSingleAtStart,
// kThumbViewSingleAtEnd; 0 clears them), which keep its single thumbnail at
// the edge a drag moves. An event not painted yet has no state and no marks.
void VideoThumbs_MarkDraggedEdges(QZEVENT* event, uint32_t marks);
// Recomputes the thumbnail size for a view `viewHeight` high (unless
// `keepSize`), and flushes the cache when the take's stream or its frame
// geometry changed. The thumbnail is viewHeight - 6 high.
void VideoThumbs_Update(QZPROJECT* project, QZEVENT* event, double frameRate, VideoThumbState* state,
                        int32_t viewHeight, bool keepSize);
// Asks for a media frame (no-op when cached or already asked). False when
// the stream cannot be read.
bool VideoThumbs_Request(int64_t frame, VideoThumbState* state);
// The cached frame, or with `nearest` the cached frame closest to it; 1 when
// one is available, with *stale set when it is not the frame asked. The
// image is shared: the worker never changes an image once cached.
int VideoThumbs_Lookup(int64_t frame, VideoThumbState* state, bool nearest, std::shared_ptr<const ThumbImage>* image,
                       bool* stale);
// Frees the event's cache (its release hook: the event is freed or its take changes).
void VideoThumbs_Release(QZEVENT* event);
// Frees every cache (the project closes, the program shuts down).
void VideoThumbs_ReleaseAll();
// Stops the worker (at shutdown); the next request starts it again.
void VideoThumbs_Shutdown();
// Frames the worker has read (a measure for tests and benchmarks).
int64_t VideoThumbs_ReadCount();
// Frames asked for and not yet read or dropped.
int VideoThumbs_Outstanding();

// Counted pause of the worker around closing or reopening media readers: the
// first returns once no read is under way; queued reads wait until the count
// is back at 0. Both return the new count.
int VideoThumbs_PauseWorker();
int VideoThumbs_ResumeWorker();
int VideoThumbs_WorkerPauseCount();
// Scales 32-bit pixels (top-down rows of `stride` bytes) to the image's size
// by averaging the source pixels each target pixel covers.
void Thumb_ScaleInto(const uint8_t* source, int sourceWidth, int sourceHeight, uint32_t stride, bool bottomUp,
                     ThumbImage* image);
