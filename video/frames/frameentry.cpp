// The frame entry points that prepare renderers and get, queue or test frames.
#include "video/frames/frameentry.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "framework/appprefs.h"
#include "framework/rounding.h"
#include "kernel/dib/qzdibgeometry.h"
#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/edit/edgepreview.h"
#include "model/video/videocontext.h"
#include "video/layers/compositingnode.h"
#include "video/frames/frameentryshared.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/compositing/renderer.h"
#include "video/frames/renderservices.h"
#include "video/sha1hash.h"
#include "video/layers/subframelist.h"
#include "video/compositing/takegrid.h"

namespace {

constexpr uint32_t kContextFlagNoFrame = QZVIDEOCONTEXT_F_BUS_SWITCH;   // bit value 2: no frame at all
constexpr uint32_t kContextFlagSkipBusMute = QZVIDEOCONTEXT_F_BUS_MUTED;  // bit value 4: bus mute not read
constexpr double kFrameTimeTolerance = 0.00001;
constexpr DWORD kRetrySleepMs = 1;
// A timeline context that never gets a format is given up after this many retries.
constexpr int kMaxContextWaits = 5000;
constexpr int32_t kBytesPerMegabyte = 1048576;
constexpr DWORD kSwapQuality = 3;

// The positive frame rate matters beyond the format itself: FrameTime divides by it, so
// VideoFrame_GetRenderer checks the context before it computes a time.
bool ContextValid(const QZVIDEOCONTEXT* context) {
  return context->settings.width > 0 && context->settings.height > 0 && context->settings.previewWidth > 0 &&
         context->settings.previewHeight > 0 && context->settings.format.frameRate > 0.0;
}

// Gives the frame's start in 100-ns units, rounded down: frame 1 at 30 fps is 333333. The
// tolerance keeps a quotient that should be whole, but came out a hair below it in floating point,
// from dropping one unit.
int64_t FrameTime(int64_t frame, double rate) {
  return static_cast<int64_t>(std::floor(static_cast<double>(frame) * 10000000.0 / rate + kFrameTimeTolerance));
}

// An instant with nothing to show: no tracks left in its tree and no output fade.
bool RecordIsEmpty(const SubFrameRecord* record) {
  // A direct record counts as something to show before its tree is looked at, so it may have no
  // root at all.
  if (record->flags & kSubFrameDirect) return false;
  if (record->fadeAmount > 0.0f || record->outputEffectCount > 0) return false;
  return !record->root || !record->root->children || record->root->children->count == 0;
}

// A list of only empty instants becomes the empty list (the renderer answers 1).
void DropEmptyList(CRenderer* renderer, int index) {
  // The list is dropped whole or kept whole. One instant with content keeps the empty ones beside
  // it, so with records empty, empty, filled all three stay.
  tQZLIST* list = renderer->GetSubFrameList(index);
  if (!list || list->count == 0) return;
  for (int i = 0; i < list->count; ++i)
    if (!RecordIsEmpty(QzList_Item<SubFrameRecord>(list, i))) return;
  renderer->ClearSubFrameList(index, 0);
}

// List 0 gets the frame itself and list 1 the second pass, if one is asked for. The two
// accumulators go to list 0 alone; the second fill gets null for both. On failure the lists may be
// part filled, and the caller must give the renderer back unused.
HRESULT FillLists(CRenderer* renderer, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS& context, int64_t frame,
                  int32_t secondPass, const FrameSourceSelector* source, int32_t usePrerendered) {
  tQZLIST* main = renderer->GetSubFrameList(0);
  if (!main) return E_OUTOFMEMORY;
  HRESULT hr = SubFrameList_Fill(project, &context, frame, main, renderer->GetAccumulator(0),
                                 renderer->GetAccumulator(1), usePrerendered, 1, source);
  if (FAILED(hr)) return hr;
  DropEmptyList(renderer, 0);
  if (secondPass == kSecondPassNone) return S_OK;
  tQZLIST* second = renderer->GetSubFrameList(1);
  if (!second) return E_OUTOFMEMORY;
  // Without a clipboard picture an auxiliary source shows the frame with its effects bypassed.
  if (secondPass != kSecondPassEffectsBypassed && SUCCEEDED(SubFrameList_FillClipboard(project, &context, second)))
    return S_OK;
  // A clipboard fill that failed may already have put records into list 1, so it is emptied before
  // the timeline goes in.
  renderer->ClearSubFrameList(1, 0);
  hr = SubFrameList_Fill(project, &context, frame, second, nullptr, nullptr, usePrerendered, 0, source);
  if (SUCCEEDED(hr)) DropEmptyList(renderer, 1);
  return hr;
}

// The take grid in place of the timeline: list 0 with the takes' effects,
// list 1 (for a second pass) the clipboard picture or the grid without them.
HRESULT FillTakeGridLists(CRenderer* renderer, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS& context,
                          int64_t frame, int32_t secondPass) {
  // Follows the same order as FillLists, but never turns a list of empty instants into the empty
  // list.
  tQZLIST* main = renderer->GetSubFrameList(0);
  if (!main) return E_OUTOFMEMORY;
  HRESULT hr = SubFrameList_FillTakeGrid(project, &context, frame, main, 1);
  if (FAILED(hr)) return hr;
  if (secondPass == kSecondPassNone) return S_OK;
  tQZLIST* second = renderer->GetSubFrameList(1);
  if (!second) return E_OUTOFMEMORY;
  if (secondPass != kSecondPassEffectsBypassed && SUCCEEDED(SubFrameList_FillClipboard(project, &context, second)))
    return S_OK;
  renderer->ClearSubFrameList(1, 0);
  hr = SubFrameList_FillTakeGrid(project, &context, frame, second, 0);
  return FAILED(hr) ? hr : S_OK;
}

// The (track, identity) of an event the edge preview names; {-1, -1} when
// the event is gone.
void EdgeEventIds(QZPROJECT* project, int64_t identity, int64_t ids[2]) {
  // Both ids start at -1, so each early return reads as a missing event. An event that is found
  // but sits on no track counts as missing too.
  ids[0] = ids[1] = -1;
  if (identity == kEdgePreviewNone) return;
  const QZEVENT* event =
      Project_FindEventById(project, nullptr, EventIdentity_Low(identity), EventIdentity_High(identity));
  if (!event || !event->track) return;
  ids[0] = event->track->id;
  ids[1] = identity;
}

// While an edge of a video event is dragged the preview shows the dragged
// edges' frames in place of the timeline: S_FALSE when no drag sets them.
HRESULT FillEdgePreviewList(CRenderer* renderer, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS& context) {
  EdgePreviewPair edges{};
  // Any answer but S_OK, a failure included, means no drag is shown, and the timeline is used.
  if (Project_GetEdgePreview(project, &edges) != S_OK) return S_FALSE;
  SubFrameEventPair pair{};
  EdgeEventIds(project, edges.firstEvent, pair.firstId);
  EdgeEventIds(project, edges.secondEvent, pair.secondId);
  pair.firstAtEnd = edges.firstEdge == kEdgePreviewEnd;
  pair.secondAtEnd = edges.secondEdge == kEdgePreviewEnd;
  // A roll whose earlier event is gone shows the later one alone.
  if (pair.firstId[0] < 0) {
    // The end flags must move with the ids, or the remaining event would show the wrong edge.
    // First {-1, -1} and second {4, 77} become first {4, 77} and second {-1, -1}; if the first is
    // still negative after this, both are gone.
    std::swap(pair.firstId, pair.secondId);
    std::swap(pair.firstAtEnd, pair.secondAtEnd);
  }
  if (pair.firstId[0] < 0) return S_FALSE;
  tQZLIST* main = renderer->GetSubFrameList(0);
  if (!main) return E_OUTOFMEMORY;
  // S_FALSE (the first event not found) falls back to the timeline.
  return SubFrameList_FillSingle(project, &context, main, pair);
}

}  // namespace

// The budget is passed as two 32-bit halves. 6000 MiB is 6291456000 bytes, which gives a high half
// of 1 and a low half of 0x77000000. The cast to 64 bits has to come before the multiplication,
// which would overflow 32 bits from 2048 MiB on. With caching switched off the budget is 0.
void FrameEntry_SetCacheBudget(CRenderer* renderer) {
  const AppVideoPrefs& p = g_appPrefs.video;
  const int64_t budget =
      p.enableDynamicVideoCaching ? static_cast<int64_t>(p.maxVideoRamBufferMiB) * kBytesPerMegabyte : 0;
  renderer->SetCacheBudget(static_cast<uint32_t>(budget & 0xFFFFFFFF), static_cast<int32_t>(budget >> 32),
                           p.cacheInsertionThreshold);
}

// Every kind of second pass becomes 1 here, as the kind has already decided what FillLists put
// into list 1. The four split values are read from the preferences at call time, so requests built
// before and after a preference change can differ. The context pointer is stored as given, so a
// request that outlives the call must carry null.
VideoFrameRequest FrameEntry_Request(const void* nativeFormat, int32_t secondPass, int32_t viewIndex,
                                     int32_t viewCount, VideoFrameContextRef* context, int64_t frame) {
  VideoFrameRequest request{};
  request.nativeFormat = nativeFormat;
  request.secondPass = secondPass != kSecondPassNone ? 1 : 0;
  for (int i = 0; i < 4; ++i) request.split[i] = g_appPrefs.video.bypassSelection[i];
  request.viewIndex = viewIndex;
  request.viewCount = viewCount;
  request.context = context;
  request.frameNumber = frame;
  return request;
}

// Lends the caller a renderer whose lists are filled for the frame. On S_OK it must go back
// through ReleaseRenderer; on any other answer *out is null, if out was given. The project's read
// lock is held until return, so tracks, mute and lists are all read from one state of the project.
HRESULT VideoFrame_PrepareRenderer(CRenderer** out, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS& context,
                                   int64_t time, int64_t frame, int32_t secondPass, const FrameSourceSelector* source,
                                   int32_t multicamGrid, int32_t usePrerendered, int32_t keepRenderPixelType) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Null is tested only after the checks for an empty, switched-off or muted output, so those
  // answer kVideoFrameNone even when there are no services.
  CVideoServices* services = GetVideoServices();
  if (!project) return E_POINTER;
  ProjectLockGuard lock(project, QZLOCK_READ);
  if (FAILED(lock.Result())) return lock.Result();
  if (Project_CountTracksOfType(project, QZTRACK_VIDEO) <= 0) return kVideoFrameNone;
  if (context.flagWord & kContextFlagNoFrame) return kVideoFrameNone;
  if (!(context.flagWord & kContextFlagSkipBusMute)) {
    CVideoBusAutomationInterface* bus = Project_GetVideoBusAutomation(project);
    // The mute is read at the frame's own time, so an automated mute can blank one frame and not
    // the next.
    if (bus && bus->GetValueAt(kParamMute, 0, time) != 0.0f) return kVideoFrameNone;
  }
  if (!services) return E_UNEXPECTED;
  RendererSettings settings;
  RendererSettings_FromVideoContext(&context, 0, 0.0, &settings);
  if (keepRenderPixelType) settings.outputPixelType = 0;
  CRenderer* renderer = services->AcquireRenderer(settings);
  if (!renderer) return E_OUTOFMEMORY;
  renderer->SetPrefetchAllowed(Project_IsDetached(project) ? 0 : 1);
  // The grid is what the preview's window asks for while multicamera editing is on.
  const bool grid = multicamGrid && !source && Project_IsMulticamEditing(project);
  // Sent only by a request that could have shown the grid but does not, because multicamera
  // editing is off or a source was named. Other requests leave the grid's state alone.
  if (multicamGrid && !grid) TakeGrid_Notify(0, 0);
  // The preview's own request (the one that may show the grid) shows a dragged edge.
  HRESULT hr = multicamGrid && !source && !grid ? FillEdgePreviewList(renderer, project, context) : S_FALSE;
  // S_FALSE means nothing has filled the lists yet. A filled edge preview (S_OK) or its failure
  // skips the grid and the timeline, and in the first case list 1 is not filled, even if a second
  // pass was asked for.
  if (hr == S_FALSE)
    hr = grid ? FillTakeGridLists(renderer, project, context, frame, secondPass)
              : FillLists(renderer, project, context, frame, secondPass, source, usePrerendered);
  if (FAILED(hr)) {
    services->ReleaseRenderer(renderer);
    return hr;
  }
  *out = renderer;
  return S_OK;
}

// Works on a copy of the context's settings and checks afterwards that they still hold. If the
// change count went from 7 to 8 while the lists were being filled, the renderer is given back and
// the work starts again with the new settings. The context is therefore not locked during the slow
// part, and the caller never gets a renderer built for an outdated format.
HRESULT VideoFrame_GetRenderer(CRenderer** out, QZPROJECT* project, int32_t contextIndex, int64_t frame,
                               int32_t usePrerendered, int32_t multicamGrid, int32_t secondPass,
                               const FrameSourceSelector* source, int32_t keepRenderPixelType) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!project) return E_POINTER;
  for (int attempt = 0;; ++attempt) {
    QZVIDEOCONTEXT* vc = Project_LockVideoContext(project, contextIndex, QZVCLOCK_ENTER);
    if (!vc) return kVideoFrameNone;
    if (!ContextValid(vc)) {
      Project_UnlockVideoContext(project, vc, QZVCLOCK_ENTER, FALSE);
      // Only the timeline context is waited for; any other without a usable format answers at
      // once. With a sleep of 1 ms per round, 5000 rounds take five seconds or more. The counter
      // also includes rounds repeated because the context changed.
      if (contextIndex != kVideoContextTimeline || attempt >= kMaxContextWaits) return kVideoFrameNone;
      Sleep(kRetrySleepMs);
      continue;
    }
    const QZVIDEOCONTEXTSETTINGS settings = vc->settings;
    const int32_t changes = vc->changeCount;
    Project_UnlockVideoContext(project, vc, QZVCLOCK_ENTER, FALSE);
    const int64_t time = FrameTime(frame, settings.format.frameRate);
    CRenderer* renderer = nullptr;
    const HRESULT hr = VideoFrame_PrepareRenderer(&renderer, project, settings, time, frame, secondPass, source,
                                                  multicamGrid, usePrerendered, keepRenderPixelType);
    // Nothing to show is final: the context is not checked again, and no renderer was lent.
    if (hr == kVideoFrameNone) return hr;
    vc = Project_LockVideoContext(project, contextIndex, QZVCLOCK_ENTER);
    const bool valid = vc && ContextValid(vc);
    const bool same = valid && vc->changeCount == changes;
    if (vc) Project_UnlockVideoContext(project, vc, QZVCLOCK_ENTER, FALSE);
    if (same && hr >= 0) {
      *out = renderer;
      return hr;
    }
    // A failure under a valid context is returned even if the context changed meanwhile. If the
    // context lost its format, the failure is put down to that and the round is repeated.
    if (valid && hr < 0) return hr;
    // Reached with a renderer only when it was built for settings that no longer hold; without
    // this release each repeated round would keep one on loan.
    if (renderer) GetVideoServices()->ReleaseRenderer(renderer);
    if (!vc) return kVideoFrameNone;
    Sleep(kRetrySleepMs);
  }
}

// The caller must leave out rotation 0, since any value but 2 is treated as a quarter turn, with 3
// choosing the other direction. On failure *buffer still holds the unrotated frame, which the
// caller must release, while *aspect may already have been changed.
HRESULT VideoFrame_RotateUpright(CImageBufferPool* pool, CImageBuffer** buffer, int32_t rotation, double* aspect) {
  CImageBuffer* in = *buffer;
  // A DIB height can be negative for top-down rows, so the size is taken without its sign. It is
  // adjusted for the rotation before Acquire because a quarter turn needs a buffer with its sides
  // swapped.
  int32_t size[2] = {in->GetWidth(), std::abs(in->GetHeight())};
  ApplyRotationToFrameSize(rotation, size, aspect);
  CImageBuffer* out = pool->Acquire(size[0], size[1], in->GetPixelType(), in->GetGamma(), 1);
  if (!out) return E_OUTOFMEMORY;
  BYTE* dst = out->GetData(0);
  const BYTE* src = in->GetData(0);
  HRESULT hr = dst && src ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    if (rotation == 2)
      hr = QzDibRotate180(out->GetHeader(), dst, out->GetStride(0), in->GetHeader(), src, in->GetStride(0), 0);
    else
      hr = QzDibRotate90(out->GetHeader(), dst, out->GetStride(0), in->GetHeader(), src, in->GetStride(0),
                         rotation == 3 ? 1 : 0, 0);
  }
  if (FAILED(hr)) {
    pool->Release(out);
    return hr;
  }
  *buffer = pool->ReplaceBuffer(in, out);
  return S_OK;
}

namespace {

// The preference is stored red first and the result blue first: {1, 0.5, 0} becomes {0, 0.5, 1,
// 1}. Without a failure all four are 0, so the last value tells a failure colour from none.
void FillFailureColour(float colour[4], HRESULT hr) {
  if (!colour) return;
  if (FAILED(hr)) {
    const float* c = g_appPrefs.video.errorColour;  // red, green, blue
    colour[0] = c[2];
    colour[1] = c[1];
    colour[2] = c[0];
    colour[3] = 1.0f;
  } else {
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
  }
}

}  // namespace

// On S_OK with a buffer, the caller owns *buffer, and the header values, pixels and stride
// describe that buffer, so they are good only while it is held. All outputs are cleared first,
// which lets every early return leave them empty.
HRESULT VideoFrame_Get(int64_t frame, VideoFrameContextRef* context, BITMAPINFOHEADER* header, double* gamma,
                       BYTE** pixels, int32_t* stride, double* pixelAspect, CImageBuffer** buffer,
                       float failureColour[4], int32_t* sourceInfo, uint32_t flags, const void* nativeFormat,
                       int32_t usePrerendered, int32_t secondPass, const FrameSourceSelector* source,
                       int32_t swapRedBlue, int32_t keepRenderPixelType, int32_t rotate, int32_t viewIndex,
                       int32_t viewCount, int32_t multicamGrid, int32_t* renderMilliseconds) {
  if (header) std::memset(header, 0, sizeof(*header));
  if (gamma) *gamma = 0.0;
  if (pixels) *pixels = nullptr;
  if (stride) *stride = 0;
  if (pixelAspect) *pixelAspect = 0.0;
  if (buffer) *buffer = nullptr;
  if (sourceInfo) *sourceInfo = 0;
  if (renderMilliseconds) *renderMilliseconds = 0;
  FillFailureColour(failureColour, S_OK);
  if (!buffer || !context) {
    FillFailureColour(failureColour, E_POINTER);
    return E_POINTER;
  }
  const void* native = (flags & kVideoFrameUseNativeFormat) ? nativeFormat : nullptr;
  CRenderer* renderer = nullptr;
  HRESULT hr = VideoFrame_GetRenderer(&renderer, context->project, context->contextIndex, frame, usePrerendered,
                                      multicamGrid, secondPass, source, keepRenderPixelType);
  if (hr != S_OK) {
    FillFailureColour(failureColour, hr);
    return hr;
  }
  CVideoServices* services = GetVideoServices();  // there while a renderer is lent
  CImageBufferPool* pool = renderer->GetImagePool();
  FrameEntry_SetCacheBudget(renderer);
  const VideoFrameRequest request = FrameEntry_Request(native, secondPass, viewIndex, viewCount, context, frame);
  CImageBuffer* out = nullptr;
  hr = kFrameNotFound;
  // A request in a native format never looks for a finished frame: hr stays at kFrameNotFound and
  // leads straight to rendering. Otherwise only kFrameNotFound renders; a failed key or any other
  // lookup error goes back to the caller.
  if (!native) {
    IHash* key = renderer->GetFrameKey(request);
    hr = key ? services->FindFrame(key, &out) : E_OUTOFMEMORY;
    if (key) key->Release();
  }
  if (hr == kFrameNotFound) {
    renderer->PrefetchSources(request);
    hr = renderer->RenderFrame(&out, request, 0);
  }
  const RendererSettings settings = renderer->GetSettings();
  if (hr == S_OK && out) {
    double aspect = settings.extension.pixelAspect;
    const int32_t w = out->GetWidth(), h = std::abs(out->GetHeight());
    // A frame of another size than the settings gets a pixel aspect that keeps the displayed
    // shape. With settings of 1920x1080 at aspect 1, a 720x480 frame gets 1920 / 1080 * 480 / 720
    // = 1.185, which still displays as 16:9. This comes before the rotation, which works on the
    // corrected aspect.
    if (!native && (w != settings.width || h != settings.height) && w > 0 && h > 0 && settings.height > 0)
      aspect = aspect * settings.width / settings.height * h / w;
    if (rotate && settings.rotation != 0 && !native) hr = VideoFrame_RotateUpright(pool, &out, settings.rotation, &aspect);
    if (SUCCEEDED(hr) && swapRedBlue) {
      // The swap changes pixels in place, so a writable buffer is asked for first; the frame may
      // have come from the lookup. The answer replaces out, and null becomes E_OUTOFMEMORY with
      // nothing left to release.
      out = pool->MakeWritable(out, out->GetPixelType(), out->GetGamma(), kSwapQuality, 0);
      BYTE* p = out ? out->GetData(0) : nullptr;
      hr = p ? QzDibSwapRB(out->GetHeader(), p, out->GetStride(0), 0) : E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
      if (header) *header = *out->GetHeader();
      if (gamma) *gamma = out->GetGamma();
      if (pixels) *pixels = out->GetData(0);
      if (stride) *stride = out->GetStride(0);
      if (sourceInfo) *sourceInfo = out->GetSourceInfo();
      if (renderMilliseconds) *renderMilliseconds = out->GetRenderTime();
      if (pixelAspect) *pixelAspect = aspect;
      *buffer = out;
      // Ownership has passed to the caller; the null keeps the release below from taking the frame
      // back.
      out = nullptr;
    }
  }
  // Catches a buffer that is not handed over, as when the rotation or the swap failed. It goes
  // back before the renderer, from which the pool was obtained.
  if (out) pool->Release(out);
  services->ReleaseRenderer(renderer);
  FillFailureColour(failureColour, hr);
  return hr;
}

// Renders ahead of need, and reports nothing back. A frame whose effects are not thread-safe is
// not queued, as the job would run them away from the caller's thread; VideoFrame_Get makes no
// such test and renders it when asked.
void VideoFrame_QueueRender(VideoFrameContextRef* context, int64_t frame, int32_t viewIndex, int32_t viewCount,
                            int32_t busy, int32_t usePrerendered, int32_t multicamGrid, int32_t secondPass) {
  if (busy || !context) return;
  CRenderer* renderer = nullptr;
  if (VideoFrame_GetRenderer(&renderer, context->project, context->contextIndex, frame, usePrerendered, multicamGrid,
                             secondPass, nullptr, 0) != S_OK)
    return;
  // An instant with nothing to show is not worth a job.
  if (renderer->CountActiveSubFrames(0) > 0 && renderer->AreEffectsThreadSafe()) {
    FrameEntry_SetCacheBudget(renderer);
    // The job outlives the caller's context record, which the frame key does not hold.
    const VideoFrameRequest request = FrameEntry_Request(nullptr, secondPass, viewIndex, viewCount, nullptr, frame);
    GetVideoServices()->QueueRender(renderer, request);
  }
  // The loan ends here whether or not a job was queued.
  GetVideoServices()->ReleaseRenderer(renderer);
}

// Gets the frame's sources ready without rendering it; dueIn goes to the renderer unchanged.
// Negative frames are refused before a renderer is borrowed, and failures are silent.
void VideoFrame_PrepareSources(VideoFrameContextRef* context, int64_t frame, int64_t dueIn, int32_t usePrerendered,
                               int32_t multicamGrid, int32_t secondPass) {
  if (!context || frame < 0) return;
  CRenderer* renderer = nullptr;
  if (VideoFrame_GetRenderer(&renderer, context->project, context->contextIndex, frame, usePrerendered, multicamGrid,
                             secondPass, nullptr, 0) != S_OK)
    return;
  if (renderer->CountActiveSubFrames(0) > 0)
    renderer->PrepareSources(FrameEntry_Request(nullptr, secondPass, 0, 0, nullptr, frame), dueIn);
  GetVideoServices()->ReleaseRenderer(renderer);
}

// Busy is tested before the context, so a busy caller gets 1 even with a null context. A frame
// that yields no renderer needs no rendering and gives 0.
int32_t VideoFrame_NeedsRender(VideoFrameContextRef* context, int64_t frame, int32_t busy, int32_t usePrerendered,
                               int32_t multicamGrid, int32_t secondPass) {
  if (busy) return 1;
  if (!context) return 0;
  CRenderer* renderer = nullptr;
  if (VideoFrame_GetRenderer(&renderer, context->project, context->contextIndex, frame, usePrerendered, multicamGrid,
                             secondPass, nullptr, 0) != S_OK)
    return 0;
  const VideoFrameRequest request = FrameEntry_Request(nullptr, secondPass, 0, 0, nullptr, frame);
  // The count comes first, so a frame with nothing to show answers 0 without asking the services.
  const int32_t needs =
      renderer->CountActiveSubFrames(0) > 0 && GetVideoServices()->NeedsRender(renderer, request) ? 1 : 0;
  GetVideoServices()->ReleaseRenderer(renderer);
  return needs;
}
