// The frame entry points for effect inputs, pass-through, buffer release and
// the preview's callbacks.
#include <cmath>
#include <cstring>

#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/eventsubrecords.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoplugininstance.h"
#include "model/video/videocontext.h"
#include "video/frames/frameentry.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/compositing/renderer.h"
#include "video/compositing/rendererrecords.h"
#include "video/frames/renderservices.h"
#include "video/layers/subframelist.h"
#include "video/frames/stereopreview.h"

namespace {

// Turns an effect input's owner, clip kind and time into a source selector and a frame number,
// then asks VideoFrame_Get for that frame or answers with a blank one. A second group borrows a
// renderer to see whether a project frame is a single media frame that can be delivered without
// rendering. The third group wraps the general frame entry points for the preview, adding its
// preferences and splitting a stereoscopic request into views. A borrowed renderer goes back
// through ReleaseRenderer once its sub-frame record has been read, and an image buffer goes back
// to the services' pool.
constexpr int32_t kStereoModeFirst = 1, kStereoModeLast = 14;
constexpr int32_t kStereoViewPair = 2;  // the views of a stereoscopic frame
constexpr int32_t kClipKindFrom = 1;   // a transition's outgoing input
constexpr int32_t kClipKindOther = 3;  // the effect's second input: the next track
constexpr double kFrameRoundingBias = 1.5e-8;

// Transparent black of the context's preview size.
HRESULT BlankFrame(VideoFrameContextRef* context, BITMAPINFOHEADER* header, double* gamma, BYTE** pixels,
                   int32_t* stride, CImageBuffer** buffer) {
  CVideoServices* services = GetVideoServices();
  if (!services) return E_UNEXPECTED;
  // The settings are copied under the context's lock, and the lock is given back before the pool
  // is asked for memory. From here on only the copy is used, so a later change to the context
  // cannot mix two sizes or formats in one frame.
  QZVIDEOCONTEXT* vc = Project_LockVideoContext(context->project, context->contextIndex, QZVCLOCK_ENTER);
  if (!vc) return kVideoFrameNone;
  const QZVIDEOCONTEXTSETTINGS s = vc->settings;
  Project_UnlockVideoContext(context->project, vc, QZVCLOCK_ENTER, FALSE);
  const bool isFloat = s.pixelFormat == kQzPixelFormatFloat;
  // Only float pixels carry a gamma taken from the format; every other pixel format reports 0.
  const double g = isFloat ? VideoExtension_GetGamma(s.format) : 0.0;
  CImageBufferPool* pool = services->GetImageBufferPool();
  CImageBuffer* out = pool->Acquire(s.previewWidth, s.previewHeight, s.pixelFormat, g, 1);
  BYTE* p = out ? out->GetData(0) : nullptr;
  if (!p) {
    // A buffer without data still came from the pool, so it is returned here; the caller sees a
    // null buffer and has nothing to release.
    if (out) pool->Release(out);
    return E_OUTOFMEMORY;
  }
  // The height can be negative, so its magnitude gives the row count: a stride of 5120 and 720
  // rows clear 3,686,400 bytes. Zero bytes are zero in integer and float samples alike, so one
  // fill serves both formats.
  std::memset(p, 0, static_cast<size_t>(out->GetStride(0)) * std::abs(out->GetHeight()));
  if (header) *header = *out->GetHeader();
  if (gamma) *gamma = g;
  if (pixels) *pixels = p;
  if (stride) *stride = out->GetStride(0);
  *buffer = out;
  return S_OK;
}

// A stand-alone event that plays one media from its start: what an effect
// on the media's own chain reads as its source. Not on any track.
class MediaFrameSource {
 public:
  // Also runs after an Init that stopped halfway, hence the separate test for each record.
  ~MediaFrameSource() {
    if (take_) Take_Free(take_);
    if (event_) Event_FreeRecord(event_);
  }
  // Start 0, both rates 1, one take on the media's first video stream at
  // offset 0; the event and its take last as long as that stream.
  HRESULT Init(QZMEDIA* media) {
    if (!media) return E_POINTER;
    event_ = Event_AllocRecord();
    // The take is allocated only once the event exists, so the single null test on the next line
    // covers both allocations.
    take_ = event_ ? Take_AllocRecord() : nullptr;
    if (!take_) return E_OUTOFMEMORY;
    event_->tag = QZEVENT_TAG;
    event_->type = QZTRACK_VIDEO;
    event_->rate = 1.0;
    event_->persistedWord = -1;
    Event_InitVideoRecord(&event_->video, event_);
    // Points into the event's own record, so a bytewise copy of the event would still refer to
    // this one.
    event_->callbacks = &event_->callbackRecord;
    take_->event = event_;
    take_->media = media;
    take_->offset = 0;
    take_->streamIndex = 0;
    event_->activeTake = take_;
    const MediaStream* stream = Take_GetMediaStream(take_);
    // A media without a first video stream gives the no-frame result, which is a success code:
    // callers must compare with S_OK rather than use FAILED.
    if (!stream) return kVideoFrameNone;
    take_->length = event_->length = stream->length;
    return S_OK;
  }
  // Null before Init. The event stays owned by this object and must not be used after it is gone.
  QZEVENT* event() const { return event_; }

 private:
  QZEVENT* event_ = nullptr;
  QZTAKE* take_ = nullptr;
};

// A transition's input: the event itself or its neighbour on the track (the
// one before a fade-in, the one after a fade-out), chosen by the clip kind.
// `time` counts from the transition's start and comes back counted from the
// chosen event's start. S_OK with no event when the side has none (a blank
// input); kVideoFrameNone when the time falls outside the chosen event.
HRESULT TransitionInput(const QZEVENT* owner, bool fadeIn, int32_t clipKind, int64_t* time, const QZEVENT** out) {
  *out = nullptr;
  // A missing owner counts as a side without an event, so the caller shows a blank frame instead
  // of failing.
  if (!owner) return S_OK;
  // The transition's start on the timeline. An event at 1000 with length 500 and a fade-out of 100
  // starts its fade-in at 1000 and its fade-out at 1400.
  const int64_t begin = fadeIn ? owner->start : owner->start + owner->length - owner->fade.fadeOut;
  const bool outgoing = clipKind == kClipKindFrom;
  // The event itself is the incoming side of its fade-in and the outgoing side of its fade-out, so
  // only the other two combinations look for a neighbour. Any clip kind except kClipKindFrom
  // counts as incoming.
  const QZEVENT* chosen = owner;
  if (fadeIn && outgoing) chosen = Event_FindPredecessor(owner);
  if (!fadeIn && !outgoing) chosen = Event_FindSuccessor(owner);
  if (!chosen) return S_OK;
  *time += begin - chosen->start;
  // Example: a fade-in at 1000 whose predecessor starts at 600 and is 450 long. Time 30 becomes
  // 430 and is inside; time 60 becomes 460 and has no frame. The end itself is outside.
  if (*time < 0 || *time >= chosen->length) return kVideoFrameNone;
  *out = chosen;
  return S_OK;
}

// The mode starts at 0, so a format query that leaves it unset yields one view; modes 1 to 14
// yield two.
int32_t StereoViewCount(VideoFrameContextRef* context) {
  int32_t mode = 0;
  Project_GetVideoFormat(context->project, context->contextIndex, nullptr, nullptr, nullptr, nullptr, &mode, nullptr);
  return mode >= kStereoModeFirst && mode <= kStereoModeLast ? 2 : 1;
}

}  // namespace

// Each owner kind checks its own time range where it has one, picks the source mode and, where
// needed, replaces the owner in the selector. A blank frame means the input exists but is empty,
// while kVideoFrameNone means it has no frame at that time.
HRESULT VideoFrame_GetForEffectSource(int64_t time, const VideoFxOwnerRef& owner, int32_t clipKind,
                                      VideoFrameContextRef* context, int32_t swapRedBlue, int32_t viewIndex,
                                      int32_t viewCount, BITMAPINFOHEADER* header, double* gamma, BYTE** pixels,
                                      int32_t* stride, CImageBuffer** buffer) {
  if (!buffer || !context || !context->project) return E_POINTER;
  *buffer = nullptr;
  if (viewCount == 0) viewCount = StereoViewCount(context);
  // The selector holds its own copy of the owner, so the cases below can replace the pointer
  // without touching the caller's reference.
  FrameSourceSelector source{owner, kFrameSourceNone};
  // Declared outside the switch because the selector may point at its event, which has to live
  // until VideoFrame_Get returns.
  MediaFrameSource media;
  switch (owner.kind) {
    case kVideoFxOwnerEvent: {
      const CVideoPluginInstance* instance = owner.GetInstance();
      source.sourceMode = instance && instance->IsPinnedFirst() ? kFrameSourceEventFirst : kFrameSourceEvent;
      // The range is half-open: a time equal to the duration already has no frame.
      if (time < 0 || time >= owner.GetDuration()) return kVideoFrameNone;
      break;
    }
    case kVideoFxOwnerTrack: {
      const CVideoPluginInstance* instance = owner.GetInstance();
      source.sourceMode = instance && instance->IsPinnedLast() ? kFrameSourceTrackLast : kFrameSourceTrack;
      if (!owner.owner) return BlankFrame(context, header, gamma, pixels, stride, buffer);
      break;
    }
    case kVideoFxOwnerProject:
      break;
    case kVideoFxOwnerMedia: {
      const HRESULT hr = media.Init(static_cast<QZMEDIA*>(owner.owner));
      // A null media (E_POINTER) and a media without a video stream both become "no frame"; other
      // failures, such as lack of memory, reach the caller unchanged.
      if (hr != S_OK) return FAILED(hr) && hr != E_POINTER ? hr : kVideoFrameNone;
      if (time < 0 || time >= media.event()->length) return kVideoFrameNone;
      // The owner kind stays "media" while the pointer now leads to the temporary event.
      source.owner.owner = media.event();
      break;
    }
    case kVideoFxOwnerFadeIn:
    case kVideoFxOwnerFadeOut: {
      const QZEVENT* input = nullptr;
      // Rewrites `time` to count from the chosen event's start, so the frame number below is
      // relative to that event and not to the transition.
      const HRESULT hr = TransitionInput(static_cast<const QZEVENT*>(owner.owner), owner.kind == kVideoFxOwnerFadeIn,
                                         clipKind, &time, &input);
      if (hr != S_OK) return hr;
      if (!input) return BlankFrame(context, header, gamma, pixels, stride, buffer);
      source.owner.owner = const_cast<QZEVENT*>(input);
      break;
    }
    case kVideoFxOwnerCompositor:
      source.sourceMode = clipKind == kClipKindOther ? kFrameSourceTrackLast : kFrameSourceTrack;
      if (clipKind == kClipKindOther) {
        tQZLIST* tracks = Project_GetTrackList(context->project);
        const int index = Project_FindTrackIndex(context->project, static_cast<QZTRACK*>(owner.owner));
        // The second input is the track after the owner in the project's list. With three tracks,
        // an owner at index 1 reads track 2, while an owner at index 2, or one not in the list,
        // gets a blank frame.
        if (!tracks || index < 0 || index + 1 >= tracks->count)
          return BlankFrame(context, header, gamma, pixels, stride, buffer);
        source.owner.owner = *QzList_Item<QZTRACK*>(tracks, index + 1);
      }
      break;
    case kVideoFxOwnerParentCompositor:
      source.sourceMode = kFrameSourceTrackLast;
      // Only the first input has a picture here; the second is blank.
      if (clipKind == kClipKindOther) return BlankFrame(context, header, gamma, pixels, stride, buffer);
      break;
    default:
      return kVideoFrameNone;
  }
  const double rate = Project_GetVideoFrameRate(context->project, context->contextIndex);
  // Rounds to the nearest frame, halves upward. At 25 frames per second, time 190000 gives 0.475
  // and frame 0, and time 200000 gives 0.5 and frame 1. The small bias keeps a half that floating
  // point left a hair too low from dropping a frame.
  const int64_t frame =
      static_cast<int64_t>(std::floor(static_cast<double>(time) * 1e-7 * rate + kFrameRoundingBias + 0.5));
  // The fixed arguments ask for no native format, no prerendered files, no second pass, no
  // rotation and no multicam grid, and keep the render pixel type.
  return VideoFrame_Get(frame, context, header, gamma, pixels, stride, nullptr, buffer, nullptr, nullptr, 0, nullptr,
                        0, kSecondPassNone, &source, swapRedBlue, 1, 0, viewIndex, viewCount, 0, nullptr);
}

namespace {

// The one active record of list 0, or null.
SubFrameRecord* SingleActiveRecord(CRenderer* renderer) {
  // Skipped records do not count: a list of three with two skipped still qualifies. The record
  // found belongs to the renderer's list, so callers read it before they release the renderer.
  if (renderer->CountActiveSubFrames(0) != 1) return nullptr;
  tQZLIST* list = renderer->GetSubFrameList(0);
  for (int i = 0; list && i < list->count; ++i) {
    SubFrameRecord* r = QzList_Item<SubFrameRecord>(list, i);
    if (!r->skip) return r;
  }
  return nullptr;
}

}  // namespace

int32_t VideoFrame_MustRender(QZPROJECT* project, int32_t contextIndex, int64_t frame,
                              const BITMAPINFOHEADER* wanted) {
  CRenderer* renderer = nullptr;
  // Any result but S_OK, including "no frame", answers "must render" and leaves no renderer to
  // release.
  if (VideoFrame_GetRenderer(&renderer, project, contextIndex, frame, 1, 0, kSecondPassNone, nullptr, 0) != S_OK)
    return 1;
  int32_t must = 1;
  if (wanted) {
    if (const SubFrameRecord* record = SingleActiveRecord(renderer)) {
      const PassThroughOutput output = PassThroughOutput_FromSettings(renderer->GetSettings());
      must = SubFrame_CanPassThroughFormat(record, output, *wanted, 0, 0) ? 0 : 1;
    }
  }
  GetVideoServices()->ReleaseRenderer(renderer);
  return must;
}

HRESULT VideoFrame_ReadPassThrough(QZPROJECT* project, int64_t frame, const QzFrameRequest& request,
                                   QzFrameRecord* record) {
  if (!project || !record) return E_POINTER;
  CRenderer* renderer = nullptr;
  const int32_t index = Project_GetActiveVideoContext(project, FALSE);
  HRESULT hr = VideoFrame_GetRenderer(&renderer, project, index, frame, 1, 0, kSecondPassNone, nullptr, 0);
  // "No frame" is a success code, so it is turned into E_FAIL here; otherwise a caller testing
  // with SUCCEEDED would read a record that was never filled.
  if (hr != S_OK) return E_FAIL;
  hr = E_FAIL;
  if (const SubFrameRecord* single = SingleActiveRecord(renderer)) {
    const PassThroughOutput output = PassThroughOutput_FromSettings(renderer->GetSettings());
    hr = SubFrame_ReadPassThroughSample(single, output, request, record);
    // Set after the stream has filled the record, so the number that stands is the project's
    // frame.
    if (SUCCEEDED(hr)) record->frame = frame;
  }
  GetVideoServices()->ReleaseRenderer(renderer);
  return hr;
}

int32_t ImageBuffer_ReleaseCallback(void*, void*, void*, CImageBuffer* buffer) {
  CVideoServices* services = GetVideoServices();
  if (buffer && services && services->GetImageBufferPool()) services->GetImageBufferPool()->Release(buffer);
  return 0;
}

int32_t VideoPreview_SecondPassFromPreferences() {
  const AppVideoPrefs& p = g_appPrefs.video;
  // A rectangle with a zero in either of its last two values is empty and turns the second pass
  // off even while the selection is on.
  if (p.bypassSelectionOn && p.bypassSelection[2] != 0.0f && p.bypassSelection[3] != 0.0f)
    return p.auxiliaryVideoSource;
  return kSecondPassNone;
}

namespace {

// One view of the frame, as the preview's fetch asks for it.
HRESULT PreviewViewFrame(int64_t frame, VideoFrameContextRef* context, BITMAPINFOHEADER* header, double* gamma,
                         BYTE** pixels, int32_t* stride, double* pixelAspect, CImageBuffer** buffer,
                         float failureColour[4], int32_t* sourceInfo, int32_t* extra, int32_t viewIndex,
                         int32_t viewCount, int32_t multicamGrid, int32_t* renderMilliseconds) {
  if (extra) *extra = -1;
  // Prerendered files are allowed and no source is named, so this is the context's own frame with
  // the second pass read from the preferences at each call.
  return VideoFrame_Get(frame, context, header, gamma, pixels, stride, pixelAspect, buffer, failureColour,
                        sourceInfo, 0, nullptr, 1, VideoPreview_SecondPassFromPreferences(), nullptr, 0, 0, 0,
                        viewIndex, viewCount, multicamGrid, renderMilliseconds);
}

}  // namespace

HRESULT VideoPreview_GetFrame(int64_t frame, VideoFrameContextRef* context, BITMAPINFOHEADER* header, double* gamma,
                              BYTE** pixels, int32_t* stride, double* pixelAspect, CImageBuffer** buffer,
                              float failureColour[4], int32_t* sourceInfo, int32_t* extra, int32_t viewIndex,
                              int32_t viewCount, int32_t multicamGrid, int32_t* renderMilliseconds) {
  // The preview asks for one frame: a stereoscopic project's output mode
  // makes it of the views the mode uses.
  int32_t swap = 0;
  float crosstalk = 0.0f;
  // Only a request for a single view is subject to the stereo mode; a caller that names one view
  // of several gets exactly that view.
  const int32_t mode = viewCount <= 1 ? StereoPreview_Mode(context, &swap, &crosstalk) : 0;
  if (mode != 0)
    return StereoPreview_GetFrame(&PreviewViewFrame, mode, swap, crosstalk, frame, context, header, gamma, pixels,
                                  stride, pixelAspect, buffer, failureColour, sourceInfo, extra, multicamGrid,
                                  renderMilliseconds);
  return PreviewViewFrame(frame, context, header, gamma, pixels, stride, pixelAspect, buffer, failureColour,
                          sourceInfo, extra, viewIndex, viewCount, multicamGrid, renderMilliseconds);
}

void VideoPreview_QueueFrame(VideoFrameContextRef* context, int64_t frame, int32_t viewIndex, int32_t viewCount,
                             int32_t busy, int32_t multicamGrid) {
  // Makes the same mode decision as VideoPreview_GetFrame, so the views queued here are the ones
  // the later fetch combines.
  const int32_t mode = viewCount <= 1 ? StereoPreview_Mode(context, nullptr, nullptr) : 0;
  if (mode != 0) {
    // The caller's view index is ignored here: each view the mode uses is queued as view 0 or 1 of
    // 2, and a mode that uses one view queues one render.
    for (int32_t v = 0; v < kStereoViewPair; ++v)
      if (StereoPreview_UsesView(mode, v))
        VideoFrame_QueueRender(context, frame, v, kStereoViewPair, busy, 1, multicamGrid, VideoPreview_SecondPassFromPreferences());
    return;
  }
  VideoFrame_QueueRender(context, frame, viewIndex, viewCount, busy, 1, multicamGrid,
                         VideoPreview_SecondPassFromPreferences());
}

int32_t VideoPreview_NeedsRender(VideoFrameContextRef* context, int64_t frame, int32_t busy, int32_t multicamGrid) {
  // Prerendered use and second pass match those of the queue call, so both judge the same variant
  // of the frame.
  return VideoFrame_NeedsRender(context, frame, busy, 1, multicamGrid, VideoPreview_SecondPassFromPreferences());
}

void VideoPreview_PrepareFrame(VideoFrameContextRef* context, int64_t frame, int64_t dueIn, int32_t multicamGrid) {
  VideoFrame_PrepareSources(context, frame, dueIn, 1, multicamGrid, VideoPreview_SecondPassFromPreferences());
}

const VideoPreviewFrameCallbacks& VideoPreview_FrameCallbacks() {
  // Built once on first use and kept until the program ends, so the host may hold the reference.
  // The entries are positional and must follow the member order of VideoPreviewFrameCallbacks.
  static const VideoPreviewFrameCallbacks table{&VideoPreview_GetFrame, &VideoPreview_QueueFrame,
                                                &VideoPreview_NeedsRender, &VideoPreview_PrepareFrame};
  return table;
}
