// The event source preparation: the take's media stream and format, the
// media frame at the instant, the reader set-up and the geometry.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cwchar>

#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "media/mediastreamopen.h"
#include "model/core/event.h"
#include "model/core/eventmodes.h"
#include "model/core/take.h"
#include "model/core/videoeffectchain.h"
#include "model/core/timemapping.h"
#include "model/video/stereolayout.h"
#include "model/video/videocontext.h"
#include "video/cookedeffects.h"
#include "video/layers/aspectcorrection.h"
#include "video/layers/layerplacement.h"
#include "video/layers/layerprepare.h"
#include "video/layers/sourceframe.h"
#include "video/layers/sourcelevel.h"
#include "video/layers/streamalpha.h"

namespace {

constexpr int kEventPrepareFixedShift = 14;
constexpr int32_t kFieldPassUpper = 2;
constexpr int32_t kFieldPassLower = 3;
constexpr int32_t kMultiSourceQualityCap = 2;
constexpr double kRateSnap = 0.005;
constexpr double kAspectSnap = 1e-4;
// The frame rate a still image is shown at.
constexpr double kStillFrameRate = 25.0;
constexpr double kSmartResampleLeastRate = 23.0;
constexpr int32_t kResampleLeastQuality = 3;
// A stream keeps its rotation in degrees.
constexpr int32_t kQuarterTurnDegrees = 90;

bool IsFieldPass(int32_t passKind) { return passKind == kFieldPassUpper || passKind == kFieldPassLower; }

const QZTAKE* TakeOf(const QZEVENT* event, int32_t takeIndex) {
  if (takeIndex >= 0 && takeIndex < Event_GetTakeCount(event)) {
    const QZTAKE* take = Event_GetTake(event, takeIndex);
    if (take) return take;
  }
  return event->activeTake;
}

// A reference to the take's video stream, or null.
IQzReadVideoStream* OpenStream(const QZTAKE* take) {
  MediaStream* stream = take ? Take_GetStream(take) : nullptr;
  if (!stream || !stream->hasVideoFormat) return nullptr;
  IQzReadVideoStream* video = nullptr;
  if (FAILED(MediaStream_GetVideoStream(stream, &video))) return nullptr;
  return video;
}

std::atomic<IEventLayerPanCrop*> g_panCrop{nullptr};

// A clip whose picture holds two views (the stereoscopic 3D mode of its
// Media Properties): the layer shows one view of it (Source_ExtractEye,
// video/layers/sourceadjust.h), scaled to the whole picture, so the picture
// takes the view's shape: the pixel aspect of a full-width side-by-side
// picture halved, of a full-height top/bottom one doubled.
void TakeStereoLayout(EventLayerRecord* layer, const MediaStream& stream, int32_t rotation, SIZE* mediaSize,
                      double* aspect) {
  if (stream.stereoLayout < kStereoSideBySideHalf || stream.stereoLayout > kStereoAlternateLines) return;
  if (stream.width <= 0 || stream.height <= 0) return;
  layer->stereoLayout = stream.stereoLayout;
  layer->stereoSwap = stream.stereoSwap ? 1 : 0;
  const bool quarter = rotation == 1 || rotation == 3;
  double unturned = quarter ? 1.0 / *aspect : *aspect;
  StereoLayout_AdjustPixelAspect(stream.stereoLayout, &unturned);
  *aspect = quarter ? 1.0 / unturned : unturned;
  *mediaSize = quarter ? SIZE{stream.height, stream.width} : SIZE{stream.width, stream.height};
}

// The project's "Adapt source media to project or render settings": a
// source within 4% of the output's shape is cropped or given black rows to
// fill it at its own shape, and interlaced media of the other field order is
// moved by a line (the layer's crop, shift and border steps do it on each
// frame; the media then counts as of the output's order). The comparison is
// with the output at full size, so that a reduced preview shows what the
// render gives. A quarter-turned stream is shown as it is.
void CorrectSourceAspect(EventLayerRecord* layer, SIZE* mediaSize, int32_t* mediaFieldOrder, double mediaPixelAspect,
                         int32_t rotation, const QZVIDEOCONTEXTSETTINGS* context) {
  if (!context->adaptSourceMedia || rotation == 1 || rotation == 3) return;
  const bool turnedOutput = context->rotation == 1 || context->rotation == 3;
  const SIZE output = turnedOutput ? SIZE{context->height, context->width} : SIZE{context->width, context->height};
  const AspectCorrectionInput in{*mediaSize, 1.0, mediaPixelAspect, *mediaFieldOrder,
                                 output, context->format.pixelAspect, context->format.fieldWord};
  AspectCorrection correction{};
  if (!AspectCorrection_Compute(in, &correction)) return;
  layer->cropOn = correction.changed;
  layer->crop = correction.crop;
  layer->lineShift = correction.lineShift;
  layer->rowsAbove = correction.rowsAbove;
  layer->rowsBelow = correction.rowsBelow;
  *mediaSize = correction.reader;
  *mediaFieldOrder = correction.mediaFieldOrder;
}

// The event's effects cooked at the sub-frame time: the early list (pinned
// to the chain's start) and the late list (all others).
void PrepareEventEffects(EventLayerRecord* layer, int32_t* perField, const QZEVENT* event,
                         const QZVIDEOCONTEXTSETTINGS* context, int64_t time, int32_t noCook) {
  if (noCook || !event->video.fxChain) return;
  CookedEffectsRequest request{event->video.fxChain, time, event->start, event->length, context->format.frameRate, 0.0,
                               kCookedFilterPinnedFirst};
  CookedEffectEntry* list = nullptr;
  layer->earlyEffectCount = CookedEffects_Build(request, &list, perField);
  layer->earlyEffects = list;
  request.filterType = kCookedFilterNotPinnedFirst;
  list = nullptr;
  layer->lateEffectCount = CookedEffects_Build(request, &list, perField);
  layer->lateEffects = list;
  const SIZE output = VideoContext_OutputSize(context);
  if (layer->lateEffectCount > 0)
    layer->lateEffectRect = RECT{0, 0, output.cx << kEventPrepareFixedShift, output.cy << kEventPrepareFixedShift};
}

// The media's own effects cooked at the media position the event shows, so
// that their keyframes follow the media's time wherever the event is trimmed
// or placed.
void PrepareMediaEffects(EventLayerRecord* layer, int32_t* perField, QZPROJECT* project, const QZEVENT* event,
                         int32_t takeIndex, const QZTAKE* take, const QZVIDEOCONTEXTSETTINGS* context, int64_t time,
                         int32_t noCook) {
  const CVideoEffectChain* chain = take && take->media ? take->media->fxChain : nullptr;
  if (noCook || VideoEffectChain_Count(chain) == 0) return;
  int64_t position = 0;
  Event_MapTimeToMedia(project, event, takeIndex, time - event->start, nullptr, nullptr, nullptr, nullptr, &position);
  const CookedEffectsRequest request{chain, position, 0, -1, context->format.frameRate, 0.0, kCookedFilterAll};
  CookedEffectEntry* list = nullptr;
  layer->mediaEffectCount = CookedEffects_Build(request, &list, perField);
  layer->mediaEffects = list;
}

// The take overlay of a view that asks for one particular take (each cell
// of the take grid): the take's name and number as the Video page of the
// preferences asks ("Show take names", "Show take numbers"). The two events
// of a cross-fade on the timeline get none (a render shows no labels). The
// name is the layer's own copy, so a rename during the render does not reach it.
HRESULT PrepareTakeOverlay(EventLayerRecord* layer, const QZTAKE* take, int32_t takeIndex) {
  if (takeIndex < 0) return S_OK;
  const AppEditingPrefs& prefs = g_appPrefs.editing;
  if (prefs.multicamShowTakeNames && take && take->name && take->name[0]) {
    layer->labelCopy = _wcsdup(take->name);
    if (!layer->labelCopy) return E_OUTOFMEMORY;
    layer->labelText = layer->labelCopy;
  }
  if (prefs.multicamShowTakeNumbers) layer->labelNumber = takeIndex + 1;
  layer->labelEnabled = layer->labelText || layer->labelNumber ? 1 : 0;
  return S_OK;
}
}  // namespace

void EventLayer_InstallPanCrop(IEventLayerPanCrop* panCrop) { g_panCrop.store(panCrop); }

HRESULT EventLayer_Prepare(EventLayerRecord* layer, int32_t* perField, const QZVIDEOCONTEXTSETTINGS* context,
                           QZPROJECT* project, const QZEVENT* event, int32_t takeIndex, int32_t sourceCount,
                           const float opacity[2], int64_t time, int64_t, double rate, int32_t noCook,
                           int32_t passKind) {
  const SIZE output = VideoContext_OutputSize(context);
  const int32_t work = VideoContext_WorkPixelType(context);
  const QZTAKE* take = TakeOf(event, takeIndex);
  IQzReadVideoStream* video = OpenStream(take);
  const MediaStream* stream = take ? Take_GetStream(take) : nullptr;

  int32_t mediaPixelType = work;
  tQZVIDEOEXTENSION extension = context->format;
  SIZE mediaSize = output;
  double mediaRate = context->format.frameRate;
  if (video) {
    mediaRate = Event_GetTakeVideoFormat(project, event, takeIndex, &mediaPixelType, &extension, &mediaSize);
    if (mediaSize.cx <= 0 || mediaSize.cy <= 0) {
      video->Release();
      video = nullptr;
      mediaSize = output;
    }
  }
  if (!video) layer->flags |= kLayerNoMedia;
  const bool still = mediaRate <= 0.0;
  if (mediaRate <= 0.0) mediaRate = kStillFrameRate;
  if (std::fabs(mediaRate - context->format.frameRate) <= kRateSnap) mediaRate = context->format.frameRate;
  double aspect = extension.pixelAspect > 0.0 ? extension.pixelAspect : 1.0;
  // A quarter-turned stream stands on its side: the take's format is the
  // turned picture's (its size swapped, its pixel aspect inverted), and so are
  // the source frame, its pan/crop and its placement; the reader still reads
  // the stream as it lies.
  const int32_t rotation = stream && video ? ((stream->rotation / kQuarterTurnDegrees) % 4 + 4) % 4 : 0;
  if (video && stream) TakeStereoLayout(layer, *stream, rotation, &mediaSize, &aspect);
  if (video) {
    int32_t order = extension.fieldWord;
    CorrectSourceAspect(layer, &mediaSize, &order, aspect, rotation, context);
    extension.fieldWord = order;
  }
  if (std::fabs(aspect - context->format.pixelAspect) < kAspectSnap) aspect = context->format.pixelAspect;

  // The media frame at the instant.
  double playRate = 1.0, fraction = 0.0;
  int64_t frame = 0;
  if (video) frame = Event_MapTimelineTimeToMedia(project, event, takeIndex, time, 0, 0, &playRate, &fraction);
  if (frame < 0) frame = 0;
  if (event->video.undersample > 0.0 && event->video.undersample != 1.0) {
    layer->flags |= kLayerForceFields;
    fraction = 0.0;
    *perField = 1;
  }

  int32_t quality = context->effectiveQuality;
  if ((takeIndex >= 0 || sourceCount >= 2) && quality > kMultiSourceQualityCap) quality = kMultiSourceQualityCap;

  MediaReadState_Init(&layer->readers[0], video, 0, nullptr, nullptr);
  MediaReadState_Init(&layer->readers[1], nullptr, 0, nullptr, nullptr);
  if (video) video->Release();  // the reader state holds its own reference
  layer->readParams = MediaReadParams{};
  layer->readParams.pixelType = work;
  layer->readParams.quality = quality;
  layer->readParams.bufferAttribute = work == kQzPixelFormatFloat ? VideoExtension_GetGamma(context->format) : 0.0;

  layer->sourceFrame = frame;
  layer->sourceFraction = fraction;
  layer->rateFactor = playRate;
  layer->lastFrame = stream && stream->endFrame > 0 ? stream->endFrame - 1 : 0;
  layer->resampleMode = kResampleSingle;
  layer->mediaFrameRate = mediaRate;
  layer->mediaFieldOrder = extension.fieldWord;
  layer->mediaPixelType = mediaPixelType;
  layer->mediaPixelAspect = aspect;
  layer->mediaSize = mediaSize;
  layer->fullMediaSize = mediaSize;
  layer->alpha = EventLayer_StreamAlpha(video ? stream : nullptr);
  layer->mediaRegion = RECT{0, 0, mediaSize.cx, mediaSize.cy};
  layer->mediaTimeOffset = std::max<int64_t>(0, time - event->start);
  layer->rotation = rotation;
  // The red-eye regions of the media, in its frame's pixels.
  layer->redEyeRects = take && take->media && take->media->redEyeRecords && take->media->redEyeRecords->count > 0
                           ? take->media->redEyeRecords
                           : nullptr;

  // Whole media onto the whole output.
  layer->source = RECT{0, 0, mediaSize.cx << kEventPrepareFixedShift, mediaSize.cy << kEventPrepareFixedShift};
  layer->sourceHalvings = 0;
  layer->destination = RECT{0, 0, output.cx << kEventPrepareFixedShift, output.cy << kEventPrepareFixedShift};
  // The event's pan/crop: the part of the media shown, its turn and mask.
  layer->panCropScale = 0.0;
  if (IEventLayerPanCrop* panCrop = g_panCrop.load(); panCrop && video)
    panCrop->PrepareLayer(layer, event, time, output, context->format.pixelAspect);
  // Fitted by the shown part's aspect when the event keeps it.
  if (video && EventLayer_Place(layer, (event->video.switches & QZVIDEOSW_MAINTAIN_ASPECT) != 0, output,
                                context->format.pixelAspect))
    *perField = 1;
  if (video) {
    const HRESULT overlay = PrepareTakeOverlay(layer, take, takeIndex);
    if (FAILED(overlay)) return overlay;
  }
  // In a reduced preview, or where the pan/crop shows the media smaller, the
  // media is read reduced where nothing works on it in media pixels before
  // its fit (effects before the fit do).
  if (video) {
    const bool pixelEffects =
        !noCook && (VideoEffectChain_Count(event->video.fxChain) > 0 ||
                    (take && take->media && VideoEffectChain_Count(take->media->fxChain) > 0));
    EventLayer_ChooseReadLevel(layer, context, pixelEffects);
  }
  if (mediaSize.cx != output.cx || mediaSize.cy != output.cy) {
    if (layer->mediaFieldOrder != 0) *perField = 1;
  }
  if (passKind != 0 && layer->mediaFieldOrder != 0 && layer->mediaFieldOrder != context->format.fieldWord)
    *perField = 1;
  if (IsFieldPass(passKind) && layer->mediaFieldOrder != 0 && playRate < 0.0) *perField = 1;

  // Frames between the media's frames are made from their neighbours when
  // the event asks for it (smart resampling from 23 frames a second of
  // output on, or always), at full quality, and when the media's frames do
  // not fall on the output's (or an interlaced field pass plays backwards).
  const uint32_t switches = event->video.switches;
  const bool wanted = (switches & QZVIDEOSW_SMART_RESAMPLE) ? rate >= kSmartResampleLeastRate
                                                             : (switches & QZVIDEOSW_FORCE_RESAMPLE) != 0;
  const bool offGrid = std::fabs(mediaRate * std::fabs(playRate) - rate) > kRateSnap ||
                       (playRate < 0.0 && layer->mediaFieldOrder != 0 && IsFieldPass(passKind));
  if (video && wanted && !still && quality >= kResampleLeastQuality && offGrid && !(layer->flags & kLayerForceFields))
    layer->flags |= kLayerResample;

  layer->opacity = opacity[0];
  layer->transitionOpacity = opacity[1];
  if (video) {
    Layer_RequestSourceFrame(layer);
    Layer_PlanSourceFrames(layer, rate);
  }
  PrepareMediaEffects(layer, perField, project, event, takeIndex, take, context, time, noCook);
  PrepareEventEffects(layer, perField, event, context, time, noCook);
  return S_OK;
}
