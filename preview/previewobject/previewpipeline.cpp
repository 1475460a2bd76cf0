// Render-and-show: every frame the preview object shows goes through here,
// on the worker. It decides whether anything is to be drawn, turns the time
// into a frame (wrapped into the loop region), obtains the frame from the
// timeline through the engine's callbacks or from the media stream, runs the
// frame tap and the picture overlays, and draws it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/dib/qzdibops.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "preview/previewobject/previewobject.h"
#include "preview/previewobject/previewoverlays.h"
#include "preview/previewobject/previewsnapshot.h"
#include "framework/appprefs.h"
#include "preview/previewobject/previewprefs.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/compositing/rendersettings.h"
#include "video/sources/mediaframeread.h"

namespace {

constexpr int32_t kPixelBgra = 28;
constexpr int32_t kFirstDrawableType = 23;
constexpr int32_t kLastDrawableType = 28;
constexpr int32_t kPlayingLookAheadCap = 4;
// While playing, the sources of the frame this far ahead (in seconds of the
// timeline) are made ready to read: an event starting there has its decoder
// opened and placed before the play reaches it (a seek of the system decoder
// takes longer than the frames rendered ahead last). Frames skipped to catch
// up are made ready too, up to this many a frame shown (and as many again of
// the frames a late start or a longer skip passed over): a busy machine that
// shows one frame in twelve still makes every frame ahead ready (the frames
// of a place already being read cost a lookup each).
constexpr double kPrepareAheadSeconds = 2.0;
constexpr int64_t kMostPreparedAFrame = 16;
constexpr int32_t kQualityBits = 0xF;
constexpr int32_t kReduceByWidth = 2;  // resample quality above this reduces by the smaller ratio
constexpr int32_t kPipelineTimelineOutput = 0;  // output 1 is the Trimmer's

// The last frame chosen to catch up, shared by every preview object.
std::atomic<int64_t> g_lastChosen{-1};

struct StateQuery {
  PreviewFrameStateFn fn;
  void* owner;
};
int32_t AskState(void* context, int64_t frame) {
  const StateQuery* q = static_cast<const StateQuery*>(context);
  return q->fn(q->owner, frame, 1, 0);
}

int32_t Log2Floor(double s) {
  if (!(s >= 2.0)) return 0;
  return static_cast<int32_t>(std::floor(std::log2(s)));
}

}  // namespace

void CQzAXVideoPreview2::FillOutput(const float bgr[3]) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = 1;
  h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = 32;
  const uint32_t pixel = (static_cast<uint32_t>(std::lround(std::clamp(bgr[2], 0.0f, 1.0f) * 255.0f)) << 16) |
                         (static_cast<uint32_t>(std::lround(std::clamp(bgr[1], 0.0f, 1.0f) * 255.0f)) << 8) |
                         static_cast<uint32_t>(std::lround(std::clamp(bgr[0], 0.0f, 1.0f) * 255.0f));
  DrawFrame(&h, reinterpret_cast<const BYTE*>(&pixel), 4, false);
}

HRESULT CQzAXVideoPreview2::ProcessFrame(const BITMAPINFOHEADER* header, BYTE* pixels, int32_t stride, double gamma,
                                         const PreviewOverlays& overlays, int32_t tapFlags, bool playing) {
  if (!header || !pixels) return E_POINTER;
  EnterCriticalSection(&lock_);
  PreviewFrameTapFn tap = tap_;
  void* tapUser = tapUser_;
  LeaveCriticalSection(&lock_);
  if (tap) tap(tapUser, header, gamma, pixels, stride, playing ? 1 : 0, tapFlags);
  const int32_t output = owner_ ? static_cast<const VideoFrameContextRef*>(owner_)->contextIndex : 0;
  if (g_snapshotRequest.copyToClipboard || g_snapshotRequest.saveToFile)
    Snapshot_Perform(window_, output, header, pixels, stride, shownAspect_, extension_.fieldWord);
  CaptionScreen captions;
  const bool captionsOn = UpdateCaptionScreen(&captions);
  const bool isolate = overlays.channel >= 0;
  // Isolate Field is the Video Preview's own: the Trimmer's output shows its frames whole.
  const int32_t field = output == kPipelineTimelineOutput ? g_previewPrefs.isolateField : 0;
  const bool oneField = field == kPreviewIsolateUpper || field == kPreviewIsolateLower;
  const int32_t cells = std::min(overlays.multicamCells, g_previewPrefs.multicamMaxCells);
  const bool multicam = cells > 0 && overlays.multicamActive >= 0 && overlays.multicamActive < cells;
  const int32_t bits = header->biBitCount;
  const bool drawable = bits == 24 || bits == 32;
  if (drawable && stride > 0 && !oneField && !isolate && !multicam && !captionsOn) return DrawFrame(header, pixels, stride);
  // A writable 32-bit copy for the overlays (and for formats DrawDib cannot
  // show), made computer RGB first: the overlays draw what the screen shows.
  if (!pool_) return E_UNEXPECTED;
  CImageBuffer* copy = pool_->Acquire(header->biWidth, std::abs(header->biHeight), kPixelBgra, 0.0, 0);
  if (!copy) return E_OUTOFMEMORY;
  BYTE* dst = copy->GetData(0);
  HRESULT hr = dst ? QzDibCopy(copy->GetHeader(), dst, nullptr, copy->GetStride(0), header, pixels, nullptr, stride, 0,
                               0.0, gamma)
                   : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    PreviewPicture picture{dst, copy->GetWidth(), copy->GetHeight(), copy->GetStride(0)};
    if (picture.stride == 0) picture.stride = copy->GetWidth() * 4;
    PreviewDisplay_ToScreen(picture.bits, picture.stride, picture.width, std::abs(picture.height), bits);
    if (oneField) PreviewOverlay_IsolateField(picture, field);
    if (isolate) PreviewOverlay_IsolateChannel(picture, overlays.channel, overlays.channelMode);
    if (multicam)
      PreviewOverlay_MulticamHighlight(picture, cells, overlays.multicamActive, g_previewPrefs.multicamBorderDivisor,
                                       g_previewPrefs.multicamBorder);
    if (captionsOn)
      Caption_DrawScreen(captions, picture.bits, picture.width, picture.height, picture.stride,
                         copy->GetHeader()->biHeight > 0);
    hr = DrawFrame(copy->GetHeader(), dst, picture.stride, false);
  }
  pool_->Release(copy);
  return hr;
}

// What one render-and-show got: the fetch's result, the result of processing
// the picture, whether a picture was obtained, and the timeline's frame
// information (its fill colour).
struct CQzAXVideoPreview2::ShowAttempt {
  HRESULT fetch = kPreviewNoNewPicture;
  HRESULT processed = S_OK;
  bool obtained = false;
  PreviewFrameInfo info{};
};

// The output rectangle when anything is to be drawn now: no file render
// running, the output shown, DrawDib open, a rectangle that is not empty and a window.
bool CQzAXVideoPreview2::ShowableRect(RECT* rect) {
  IPreviewHost* host = PreviewHost_Get();
  if (host->IsFileRenderRunning()) return false;
  if (!host->IsOutputShown(owner_)) return false;
  if (!drawDibOpen_) return false;
  EnterCriticalSection(&lock_);
  *rect = outputRect_;
  LeaveCriticalSection(&lock_);
  if (rect->right <= rect->left || rect->bottom <= rect->top) return false;
  return window_ != nullptr;
}

PreviewShowResult CQzAXVideoPreview2::RenderAndShow(int64_t time, bool prefetch, bool playing, bool firstFrame) {
  (void)firstFrame;
  PreviewShowResult result{1, 0, -1};
  RECT rect{};
  if (!ShowableRect(&rect)) return result;
  busy_.store(1);

  EnterCriticalSection(&lock_);
  const bool timeline = sourceMode_.load() != 0 || !mediaStream_;
  const double rate = timeline ? timelineRate_ : mediaRate_;
  const PreviewOverlays overlays = overlays_;
  const int32_t loopOn = loopOn_;
  const int64_t loopStart = loopStart_, loopLength = loopLength_;
  LeaveCriticalSection(&lock_);
  int64_t n = rate > 0.0 ? PreviewTime_ToFrame(time, rate) : 0;
  // Without an external device there is no latency to shift by.
  n = PreviewTime_WrapLoop(n, 0, loopOn, loopStart, loopLength, rate);

  ShowAttempt attempt;
  if (timeline) ShowTimelineFrame(n, rate, overlays, prefetch, playing, &result, &attempt);
  else ShowMediaFrame(n, rate, rect, overlays, playing, &result, &attempt);
  FinishShow(attempt);
  busy_.store(0);
  return result;
}

// The timeline's frame at `n`, or a later one the play catches up to,
// through the engine's callbacks; the frames ahead prefetched and, while
// playing, their sources made ready.
void CQzAXVideoPreview2::ShowTimelineFrame(int64_t n, double rate, const PreviewOverlays& overlays, bool prefetch,
                                           bool playing, PreviewShowResult* result, ShowAttempt* attempt) {
  int64_t chosen = n;
  const int32_t lookAhead = lookAhead_;
  const AppVideoPrefs& video = g_appPrefs.video;
  const bool catchUp = playing && video.enableDynamicVideoCaching && video.maxVideoRamBufferMiB != 0 && lookAhead > 0 &&
                       prefetch_;
  if (catchUp && frameState_) {
    StateQuery q{frameState_, owner_};
    chosen = PreviewTime_ChooseCatchUp(n, g_lastChosen.load(), lookAhead, &AskState, &q);
  }
  g_lastChosen.store(chosen);
  if (!getFrame_) return;
  if (prefetch && prefetch_ && video.enableDynamicVideoCaching && lookAhead > 0) {
    int32_t count = lookAhead;
    if (playing) count = std::min(count, chosen != n ? 1 : kPlayingLookAheadCap);
    for (int32_t k = 0; k < count; ++k) prefetch_(owner_, chosen + k, 0, 1, 1);
  }
  const int64_t t = PreviewTime_FromFrame(chosen, rate > 0.0 ? rate : 1.0);
  BITMAPINFOHEADER header{};
  double gamma = 0.0;
  BYTE* pixels = nullptr;
  int32_t stride = 0, cost = 0;
  CImageBuffer* buffer = nullptr;
  attempt->fetch = getFrame_(chosen, t, owner_, &header, &gamma, &extension_, &pixels, &stride, &buffer,
                             &attempt->info, 0, nullptr, 0, 1, 1, &cost);
  result->costMs = cost;
  if (chosen != n) result->onTime = 0;
  result->shownFrame = chosen;
  if (attempt->fetch == kPreviewFrameDelivered && pixels) {
    attempt->obtained = true;
    shownAspect_ = attempt->info.pixelAspect > 0 ? attempt->info.pixelAspect : extension_.pixelAspect;
    if (playing) FollowCaptions(PreviewHost_Get(), t);
    attempt->processed = ProcessFrame(&header, pixels, stride, gamma, overlays, 0, playing);
  } else if (FAILED(attempt->fetch)) {
    attempt->processed = attempt->fetch;
  }
  if ((attempt->fetch == kPreviewFrameDelivered || buffer) && releaseFrame_)
    releaseFrame_(owner_, &header, pixels, buffer);
  PrepareAhead(chosen, rate, playing);
}

// After the frame is shown: its sources have been read, so a decoder the
// play has just opened counts as reaching what follows it. Each frame shown
// makes ready the run that ends two seconds on; frames a late start or a skip
// passes over are made ready after it from the nearest on, up to as many
// again a frame, so an event starting among them has its decoder placed at
// its start before the play gets there. Stopped, the next play starts making
// ready afresh. The play's first frame makes nothing ready: it is the frame
// the cursor showed, so the decoders standing there have not moved on with
// the play yet, and a place ahead that the play's own decoder reaches would
// get a decoder of its own (opened, sought and decoded on the play's two
// processors, and then standing idle where the play left it). From the
// next frame on they count as played, and the whole window is made ready.
void CQzAXVideoPreview2::PrepareAhead(int64_t chosen, double rate, bool playing) {
  if (!playing) {
    lastPrepared_ = gapNext_ = gapLast_ = -1;
    return;
  }
  if (!prepare_) return;
  if (lastPrepared_ < 0) {
    lastPrepared_ = chosen;
    return;
  }
  const double r = rate > 0.0 ? rate : 1.0;
  const int64_t furthest = chosen + std::max<int64_t>(kPlayingLookAheadCap, std::llround(rate * kPrepareAheadSeconds));
  const int64_t next = lastPrepared_ < chosen || lastPrepared_ > furthest ? chosen + 1 : lastPrepared_ + 1;
  const int64_t tailFrom = std::max(next, furthest - kMostPreparedAFrame + 1);
  if (tailFrom > next) {
    if (gapNext_ < 0 || gapLast_ < chosen) gapNext_ = next;
    gapLast_ = tailFrom - 1;
  }
  for (int64_t f = tailFrom; f <= furthest; ++f) prepare_(owner_, f, PreviewTime_FromFrame(f - chosen, r));
  lastPrepared_ = furthest;
  if (gapNext_ < 0) return;
  const int64_t gapFrom = std::max(gapNext_, chosen + 1);
  const int64_t gapTo = std::min(gapLast_, gapFrom + kMostPreparedAFrame - 1);
  for (int64_t f = gapFrom; f <= gapTo; ++f) prepare_(owner_, f, PreviewTime_FromFrame(f - chosen, r));
  gapNext_ = gapTo + 1;
  if (gapNext_ > gapLast_) gapNext_ = gapLast_ = -1;
}

// How many times the media's picture is larger than the output rectangle
// (under the lock): by the smaller ratio at the best resample qualities,
// else by the mean of the two.
double CQzAXVideoPreview2::MediaReduction(const RECT& rect) {
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = sizeof(format);
  if (FAILED(mediaStream_->GetFormat(&format)) || format.format.header.biWidth <= 0) return 1.0;
  const BITMAPINFOHEADER& sh = format.format.header;
  const double aspect = mediaExtensionValid_ && mediaExtension_.pixelAspect > 0 ? mediaExtension_.pixelAspect : 1.0;
  const double sx = sh.biWidth * aspect / std::max<LONG>(1, rect.right - rect.left);
  const double sy = std::abs(sh.biHeight) / static_cast<double>(std::max<LONG>(1, rect.bottom - rect.top));
  return resampleQuality_ > kReduceByWidth ? std::min(sx, sy) : (sx + sy) / 2.0;
}

// The media stream's frame at `n` (the first without a rate), read at the
// reduction the output needs.
void CQzAXVideoPreview2::ShowMediaFrame(int64_t n, double rate, const RECT& rect, const PreviewOverlays& overlays,
                                        bool playing, PreviewShowResult* result, ShowAttempt* attempt) {
  EnterCriticalSection(&lock_);
  if (mediaStream_ && pool_) {
    // The Trimmer's snapshot is of the media's whole frame, not of the
    // smaller picture its monitor needs.
    const SnapshotRequest& snapshot = g_snapshotRequest;
    const bool wholeFrame = snapshot.fromTrimmer && (snapshot.copyToClipboard || snapshot.saveToFile);
    const double mip = wholeFrame ? 1.0 : MediaReduction(rect);
    CImageBuffer* frame = nullptr;
    const int64_t position = rate > 0.0 ? n : 0;
    attempt->fetch = MediaStream_ReadFrame(mediaStream_, pool_, kPixelBgra, 0.0, Log2Floor(mip), nullptr,
                                           resampleQuality_ & kQualityBits, &frame, nullptr, position,
                                           playing ? 1 : 0, nullptr);
    result->shownFrame = position;
    if (SUCCEEDED(attempt->fetch) && frame) {
      attempt->obtained = true;
      BYTE* pixels = frame->GetData(0);
      shownAspect_ = mediaExtensionValid_ && mediaExtension_.pixelAspect > 0 ? mediaExtension_.pixelAspect : 1.0;
      attempt->processed = ProcessFrame(frame->GetHeader(), pixels, frame->GetStride(0), frame->GetGamma(),
                                        overlays, 0, playing);
      pool_->Release(frame);
      attempt->fetch = kPreviewFrameDelivered;
    } else if (SUCCEEDED(attempt->fetch)) {
      attempt->fetch = kPreviewNoNewPicture;
    } else {
      attempt->processed = attempt->fetch;
    }
  }
  LeaveCriticalSection(&lock_);
}

// A failure shows the error colour, no picture the frame's fill (black
// without one); a change of status is posted to the window.
void CQzAXVideoPreview2::FinishShow(const ShowAttempt& attempt) {
  const int32_t status = attempt.fetch == kPreviewNoNewPicture ? kPreviewStatusNothing : kPreviewStatusDrawn;
  if (FAILED(attempt.processed)) {
    const float* rgb = g_appPrefs.video.errorColour;
    const float error[3] = {rgb[2], rgb[1], rgb[0]};
    FillOutput(error);
  } else if (!attempt.obtained && attempt.fetch != kPreviewFrameDelivered) {
    const float black[3] = {0.0f, 0.0f, 0.0f};
    FillOutput(attempt.info.fillSet ? attempt.info.fill : black);
  }
  if (status != lastStatus_) {
    lastStatus_ = status;
    Post(WM_VIDEOPREVIEW_STATUS, 0, status);
  }
}
