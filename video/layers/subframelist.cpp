/*
 * Fills a list with the sub-frame records that make up one output frame, and decides when a record
 * is just an untouched media frame that can be handed on without compositing. The fill functions
 * append records, have the installed builder fill them, and stamp them with a time and a pass
 * kind; a frame becomes one whole pass, two field passes or a run of weighted blur samples. The
 * pass-through functions reduce a record to a stream and frame index, then read or query that
 * stream directly. The installed builder and the serial counter are shared by the whole process.
 */
#include "video/layers/subframelist.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "kernel/base/qzservice.h"
#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/video/videocontext.h"
#include "video/layers/eventlayer.h"
#include "video/layers/layerprepare.h"
#include "video/sources/mediaframeread.h"
#include "video/sha1hash.h"

namespace {

// Nothing installed: nothing is built, no segment, no clipboard, no keys.
struct QuietSubFrameBuilder final : ISubFrameBuilder {
  HRESULT BuildInstant(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*, const SubFrameInstant&,
                       FrameAccumulator*, int32_t, int32_t, const FrameSourceSelector*) override {
    return E_NOTIMPL;
  }
  HRESULT BuildEventPair(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*,
                         const SubFrameEventPair&) override {
    return E_NOTIMPL;
  }
  HRESULT BuildSingleMedia(SubFrameRecord*, QZPROJECT*, const QZVIDEOCONTEXTSETTINGS*, int64_t,
                           const FrameSourceSelector*) override {
    return E_NOTIMPL;
  }
  HRESULT GetKey(SubFrameRecord*, IHash** key) override {
    // The key is cleared even though the call fails, so a caller that tests the pointer sees no
    // key.
    if (key) *key = nullptr;
    return E_NOTIMPL;
  }
  void Release(SubFrameRecord* record) override {
    if (record) *record = SubFrameRecord{};
  }
  // Zero means no description, which makes SubFrame_PassThroughSource refuse every record that is
  // not direct.
  int DescribeLayer(const SubFrameRecord*, PassThroughLayer*) override { return 0; }
  BOOL HasPrerenderedSegment(QZPROJECT*, int64_t) override { return FALSE; }
  IQzReadVideoStream* GetClipboardStream() override { return nullptr; }
};

QzService<ISubFrameBuilder, QuietSubFrameBuilder> g_subFrameListBuilder;
// Relaxed order is enough for this counter, since only the uniqueness of each number matters and
// no other data is published through it.
std::atomic<uint64_t> g_serial{0};

constexpr double kTimeUnits = 10000000.0;
constexpr double kFrameTimeTolerance = 0.00001;
constexpr double kRoundDownBias = 0.499999985;
constexpr double kRoundingBias = 1.5e-8;
// A blur window up to this many frames with one sample adds nothing.
constexpr double kBlurMinFrames = 1.02;
constexpr double kAspectTolerance = 1e-4;
// Destination rectangles within this many 18.14 units count as equal.
constexpr int32_t kRectTolerance = 3;
constexpr int32_t kSubFrameListFixedShift = 14;
// Event layer flags that change the picture: placement, resampling, interlace filter.
constexpr uint32_t kLayerTouchedFlags = 0x1 | 0x4 | 0x40;
// Composite modes that put a layer on unchanged at full level.
constexpr int32_t kModeNormal = 0;
constexpr int32_t kSubFrameListModeSourceAlpha = 4;
// Stereoscopic output modes and the media layouts they take as they are.
constexpr int32_t kStereoOutputPairMode = 1;
constexpr int32_t kStereoOutputSecondView = 11;
// The frame information request for a frame in a named format (size question and format).
constexpr uint32_t kRequestNamedFormat = 0x10 | QZFRAMEREQUEST_USE_FORMAT;

// Halves go upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
int64_t RoundNearest(double value) { return static_cast<int64_t>(std::floor(value + 0.5)); }

int32_t FieldOrder(const QZVIDEOCONTEXTSETTINGS* context) { return context->format.fieldWord; }
double FrameRate(const QZVIDEOCONTEXTSETTINGS* context) { return context->format.frameRate; }

int32_t WholeFramePass(int32_t quality) { return quality >= kSubFrameFieldQuality ? kPassFrame : kPassFrameDraft; }

// Appends a zeroed record; null when memory runs out.
SubFrameRecord* AppendRecord(tQZLIST* list) {
  void* item = nullptr;
  if (FAILED(QzList_AllocItem(list, sizeof(SubFrameRecord), &item)) || !item) return nullptr;
  return static_cast<SubFrameRecord*>(item);
}

// Only the newest record is removed, so this must be called before anything else is appended.
void DropLastRecord(tQZLIST* list) { QzList_DeleteList(list, list->count - 1, 1, 0); }

// Builds one record at the end of the list, with its instant noted.
HRESULT BuildAt(ISubFrameBuilder& builder, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, tQZLIST* list,
                const SubFrameInstant& instant, FrameAccumulator* accumulator, int32_t allowDirect,
                int32_t withEffects, const FrameSourceSelector* source) {
  SubFrameRecord* record = AppendRecord(list);
  if (!record) return E_OUTOFMEMORY;
  const HRESULT hr =
      builder.BuildInstant(record, project, context, instant, accumulator, allowDirect, withEffects, source);
  // The builder gives up what it put in the record while the record is still in the list; in the
  // other order it would be handed an item already taken out.
  if (FAILED(hr)) {
    builder.Release(record);
    DropLastRecord(list);
    return hr;
  }
  // The instant is stamped after the build, so these values stand whatever the builder wrote to
  // the same fields.
  record->time = instant.time;
  record->frameNumber = instant.frameNumber;
  record->passKind = instant.passKind;
  return hr;
}

// Weight of one sample in a filter whose range is [first, end). Taps are stored by their distance
// from the first sample, and a sample outside the range, past the tap array or not matching the
// stored index weighs 0. The caller can therefore ask about samples that belong only to the other
// field.
double TapWeight(const FrameAccumulator* acc, int64_t first, int64_t end, int64_t sample) {
  if (!acc || sample < first || sample >= end || sample - first >= kAccumulatorTaps) return 0.0;
  const FrameTap& tap = acc->taps[sample - first];
  return tap.frameIndex == sample ? tap.weight : 0.0;
}

// The finishing step over the records [begin, count).
void FinishPassKinds(ISubFrameBuilder& builder, tQZLIST* list, int begin, bool fields, int32_t k1, int32_t k2) {
  const int n = list->count - begin;
  // A lone record keeps the kind it was built with, which for a single blur sample is kPassSample.
  if (n <= 1) return;
  SubFrameRecord* a = QzList_Item<SubFrameRecord>(list, begin);
  if (!fields) {
    // In a progressive frame even blur samples become whole-frame passes here, replacing the
    // kPassSample they were built with.
    for (int i = begin; i < list->count; ++i) QzList_Item<SubFrameRecord>(list, i)->passKind = k1;
    return;
  }
  // More than two records in a field frame can only be blur samples; their two weights, not a pass
  // kind, tell which field they feed.
  if (n > 2) {
    for (int i = begin; i < list->count; ++i) QzList_Item<SubFrameRecord>(list, i)->passKind = kPassSample;
    return;
  }
  SubFrameRecord* b = QzList_Item<SubFrameRecord>(list, begin + 1);
  IHash* keyA = nullptr;
  IHash* keyB = nullptr;
  // Two records may be the two fields or exactly two blur samples. A key that cannot be had counts
  // as a difference, so both passes are kept.
  bool same = SUCCEEDED(builder.GetKey(a, &keyA)) && SUCCEEDED(builder.GetKey(b, &keyB)) && keyA && keyB;
  if (same) {
    uint32_t bytes = 0;
    keyA->GetDigest(&bytes);  // compares against finished hash words
    same = keyA->Compare(keyB) == 0;
  }
  // Equal content at both field times needs rendering once: the first record becomes a whole-frame
  // pass and the second is skipped. A record with per-field content rules this out even when the
  // keys match, because its fields still differ.
  if (same && a->perFieldCount == 0 && b->perFieldCount == 0) {
    a->passKind = kPassFrameDraft;
    b->skip = 1;
  } else {
    a->passKind = k1;
    b->passKind = k2;
  }
}

// Turns a size and pixel aspect by a rotation code (quarter turns swap and invert).
void TurnByRotation(int32_t rotation, SIZE* size, double* aspect) {
  // Codes 1 and 3 are the quarter turns. 720x480 with aspect 0.9 becomes 480x720 with aspect 1.11;
  // an aspect of 0 stays 0 instead of being divided by.
  if (rotation != 1 && rotation != 3) return;
  std::swap(size->cx, size->cy);
  if (*aspect != 0.0) *aspect = 1.0 / *aspect;
}

double TurnAspect(int32_t rotation, double aspect) {
  // The size is a dummy, there only to reuse the rule for the aspect.
  SIZE size{0, 0};
  TurnByRotation(rotation, &size, &aspect);
  return aspect;
}

bool Near(int32_t a, int32_t b) { return std::abs(a - b) <= kRectTolerance; }
bool RectNear(const RECT& a, const RECT& b) {
  return Near(a.left, b.left) && Near(a.top, b.top) && Near(a.right, b.right) && Near(a.bottom, b.bottom);
}

bool LayerIsFullFrame(const PassThroughMotion& layer, const PassThroughOutput& output) {
  // The negated comparison also refuses a NaN level.
  if (!(layer.level >= 1.0f)) return false;
  if (layer.mode != kModeNormal && layer.mode != kSubFrameListModeSourceAlpha) return false;
  if (layer.flags & 0x1) return false;
  // The output size is moved to 18.14 for the comparison: a width of 1920 becomes 31457280, and an
  // edge may be off by 3/16384 of a pixel at most.
  const RECT frame{0, 0, output.width << kSubFrameListFixedShift, output.height << kSubFrameListFixedShift};
  return RectNear(layer.destination, frame);
}

// The media layout a stereoscopic output mode takes unchanged.
bool StereoLayoutFits(const PassThroughOutput& output, const EventLayerRecord& source, int32_t pairValue) {
  switch (output.stereoMode) {
    // A single view shows one view of a stereoscopic clip, not its picture.
    case 0: return source.stereoLayout < kStereoSideBySideHalf || source.stereoLayout > kStereoAlternateLines;
    // Side by side at half width also needs the pair value to match, since the same layout can be
    // wanted with a different one.
    case kStereoOutputPairMode: return pairValue == output.stereoPairValue && source.stereoLayout == kStereoSideBySideHalf;
    case 2: return source.stereoLayout == kStereoSideBySideFull;
    case 3: return source.stereoLayout == kStereoOverUnderHalf;
    case 4: return source.stereoLayout == kStereoOverUnderFull;
    case 8: return source.stereoLayout == kStereoAlternateLines;
    case 10:
    case kStereoOutputSecondView: return source.stereoLayout == kStereoNone || source.stereoLayout == 1;
    default: return false;
  }
}

bool HasMarkedRects(const tQZLIST* rects) { return rects && rects->count > 0; }
bool HasTakeOverlay(const EventLayerRecord& source) {
  // An enabled label with no text and number 0 does not count as an overlay.
  if (!source.labelEnabled) return false;
  return (source.labelText && source.labelText[0]) || source.labelNumber != 0;
}

HRESULT StreamFrameInfo(IQzReadVideoStream* stream, int64_t frame, const QzFrameRequest& request,
                        QzFrameRecord* info) {
  // Callers that only want to know whether the request succeeds pass a null info; the stream then
  // fills this local record.
  QzFrameRecord local{};
  return stream->GetFrameInfo(frame, &request, info ? info : &local);
}

}  // namespace

ISubFrameBuilder* SubFrameBuilder_Install(ISubFrameBuilder* builder) { return g_subFrameListBuilder.Install(builder); }
ISubFrameBuilder& SubFrameBuilder_Get() { return g_subFrameListBuilder.Get(); }

uint64_t SubFrame_NextSerial() { return g_serial.fetch_add(1, std::memory_order_relaxed); }

// Start of a frame in 100 ns units. The two constants and RoundNearest's half together add about
// 0.00001 before rounding down, so a time just below a whole unit through floating-point error is
// not lost. At 30 frames per second frame 1 starts at 333333 and frame 2 at 666666, not 666667. A
// rate of 0 or less gives 0.
int64_t SubFrame_FrameTime(int64_t frame, double rate) {
  if (rate <= 0.0) return 0;
  return RoundNearest(static_cast<double>(frame) * kTimeUnits / rate + kFrameTimeTolerance - kRoundDownBias);
}

int64_t SubFrame_FrameDuration(double rate) { return SubFrame_FrameTime(1, rate); }

bool SubFrame_GetMotionBlurFrom(CAutomationInterface* automation, const QZVIDEOCONTEXTSETTINGS* context,
                                int64_t time, double* length, int32_t* count) {
  double len = 0.0;
  int32_t n = 1;
  // Below the blur quality, or with output processing off, the automation is not read and the
  // neutral values remain: length 0 and one sample, which report no blur.
  if (automation && context && context->effectiveQuality >= kSubFrameBlurQuality &&
      !(context->flagWord & kContextFlagNoOutputProcessing)) {
    len = automation->GetValueAt(kParamMotionBlur, 0, time);
    // The small bias lets a value stored a hair under a half, such as 3.49999999, round up to 4.
    n = static_cast<int32_t>(RoundNearest(automation->GetValueAt(kParamSupersampling, 0, time) + kRoundingBias));
  }
  if (length) *length = len;
  if (count) *count = n;
  // Either setting alone is enough, so supersampling without a blur length still reports true.
  // SubFrameList_FillWithBlur applies the final threshold.
  return len != 0.0 || n > 1;
}

bool SubFrame_GetMotionBlur(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, int64_t time,
                            double* length, int32_t* count) {
  return SubFrame_GetMotionBlurFrom(project ? Project_GetVideoBusAutomation(project) : nullptr, context, time,
                                    length, count);
}

// Fields are made separately only at full scale and sufficient quality; a preview scaled in either
// direction is rendered as whole frames even when the format is interlaced.
bool SubFrame_UsesFields(const QZVIDEOCONTEXTSETTINGS* context) {
  const int32_t order = FieldOrder(context);
  return (order == kFieldOrderUpperFirst || order == kFieldOrderLowerFirst) && context->scaleX == 1 &&
         context->scaleY == 1 && context->effectiveQuality >= kSubFrameFieldQuality;
}

HRESULT SubFrameList_Fill(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, int64_t frame, tQZLIST* list,
                          FrameAccumulator* first, FrameAccumulator* second, int32_t prerender, int32_t withEffects,
                          const FrameSourceSelector* source) {
  if (!context || !list) return E_POINTER;
  double length = 0.0;
  int32_t count = 1;
  // Blur settings are sampled once, at the start of the frame, and serve both fields. An invalid
  // rate gives time 0 here and is rejected by the call below.
  const bool blur =
      SubFrame_GetMotionBlur(project, context, SubFrame_FrameTime(frame, FrameRate(context)), &length, &count);
  return SubFrameList_FillWithBlur(g_subFrameListBuilder.Get(), project, context, frame, list, first, second, prerender,
                                   withEffects, source, blur, length, count);
}

HRESULT SubFrameList_FillWithBlur(ISubFrameBuilder& builder, QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context,
                                  int64_t frame, tQZLIST* list, FrameAccumulator* first, FrameAccumulator* second,
                                  int32_t prerender, int32_t withEffects, const FrameSourceSelector* source,
                                  bool hasBlur, double blurLength, int32_t blurCount) {
  if (!context || !list) return E_POINTER;
  const double rate = FrameRate(context);
  if (rate <= 0.0) return E_INVALIDARG;
  // The list may already hold records, so the finishing step starts from this index and leaves
  // them alone.
  const int begin = list->count;
  const int64_t t = SubFrame_FrameTime(frame, rate);
  const int64_t d = SubFrame_FrameDuration(rate);
  // The second field lies half a frame later: at 30 frames per second the duration is 333333 and
  // the offset 166666.
  const int64_t tSecond = t + d / 2;

  // A prerendered segment serves the whole frame.
  if (prerender && builder.HasPrerenderedSegment(project, t)) {
    // One record is enough here, with no field split and no blur samples, and the finishing step
    // is not needed for it.
    return BuildAt(builder, project, context, list, {t, frame, rate, 0, kPassFrameDraft}, first, prerender,
                   withEffects, source);
  }

  const bool fields = SubFrame_UsesFields(context);
  const int32_t order = FieldOrder(context);
  int32_t k1 = WholeFramePass(context->effectiveQuality);
  int32_t k2 = k1;
  // The format's order decides which field is built at the frame's start and which half a frame
  // later.
  if (fields) {
    k1 = order == kFieldOrderUpperFirst ? kPassFieldUpper : kPassFieldLower;
    k2 = order == kFieldOrderUpperFirst ? kPassFieldLower : kPassFieldUpper;
  }

  // Length is in seconds, so at 30 frames per second the limit is 0.034. A length of 0.03 with one
  // sample takes the plain path, while the same length with two samples is blurred. Without a
  // first accumulator there is nowhere to keep the taps, so blur is dropped.
  const bool blur = hasBlur && first && !(blurLength <= kBlurMinFrames / rate && blurCount < 2);
  HRESULT hr = S_OK;
  if (blur) {
    // An unknown blur type falls back to type 0 instead of reaching the filter.
    const int32_t type =
        (context->motionBlurType >= 0 && context->motionBlurType <= kSubFrameMaxBlurType) ? context->motionBlurType : 0;
    // The window never gets shorter than one frame, so supersampling with a small or zero length
    // still spreads its samples over the frame.
    const double window = std::max(blurLength, 1.0 / rate);
    int32_t count = blurCount;
    // Two samples per frame are the least that can give each field a time of its own.
    if (fields) count = std::max(count, 2);
    // Samples are numbered on their own grid: 4 per frame at 30 frames per second is a rate of
    // 120, and a sample's time follows from its number at that rate.
    const double samplingRate = count > 1 ? count * rate : rate;
    FrameAccumulator_SetFilter(first, type, window, samplingRate);
    int64_t firstSample = 0, endSample = 0;
    // The order is fixed: the filter must be set before its range is asked for, and the taps are
    // built for that range.
    FrameAccumulator_GetFrameRange(first, t, &firstSample, &endSample);
    FrameAccumulator_BuildTaps(first, t, firstSample, endSample);
    // The second range starts out empty, so it adds no samples unless the second field fills it.
    int64_t firstSample2 = firstSample, endSample2 = firstSample;
    if (fields && second) {
      FrameAccumulator_SetFilter(second, type, window, samplingRate);
      FrameAccumulator_GetFrameRange(second, tSecond, &firstSample2, &endSample2);
      FrameAccumulator_BuildTaps(second, tSecond, firstSample2, endSample2);
    }
    // The loop runs over both fields' ranges together, so a sample they share is built once. With
    // ranges 40 to 44 and 42 to 46, ends excluded, it builds 40 to 45: sample 43 carries two
    // weights, sample 40 only the first.
    const int64_t from = fields && second && endSample2 > firstSample2 ? std::min(firstSample, firstSample2) : firstSample;
    const int64_t to = fields && second ? std::max(endSample, endSample2) : endSample;
    for (int64_t s = from; s < to && SUCCEEDED(hr); ++s) {
      hr = BuildAt(builder, project, context, list, {SubFrame_FrameTime(s, samplingRate), s, samplingRate, 0, kPassSample},
                   first, prerender, withEffects, source);
      if (SUCCEEDED(hr)) {
        SubFrameRecord* record = QzList_Item<SubFrameRecord>(list, list->count - 1);
        // Weight 0 belongs to the first field or the whole frame, weight 1 to the second field.
        // The record is fetched again because BuildAt returns only a status.
        record->weights[0] = TapWeight(first, firstSample, endSample, s);
        record->weights[1] = fields && second ? TapWeight(second, firstSample2, endSample2, s) : 0.0;
      }
    }
  } else if (fields) {
    // Both fields carry the same frame number and differ in time, field index and pass kind, and
    // each gets its own accumulator.
    hr = BuildAt(builder, project, context, list, {t, frame, rate, 0, k1}, first, prerender, withEffects, source);
    if (SUCCEEDED(hr)) {
      hr = BuildAt(builder, project, context, list, {tSecond, frame, rate, 1, k2}, second, prerender, withEffects,
                   source);
    }
  } else {
    hr = BuildAt(builder, project, context, list, {t, frame, rate, 0, k1}, first, prerender, withEffects, source);
  }
  // Records built before the failure stay in the list without the finishing step; only the failing
  // one has been taken back.
  if (FAILED(hr)) return hr;
  FinishPassKinds(builder, list, begin, fields, k1, k2);
  return S_OK;
}

HRESULT SubFrameList_FillSingle(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, tQZLIST* list,
                                const SubFrameEventPair& events) {
  if (!context || !list) return E_POINTER;
  ISubFrameBuilder& builder = g_subFrameListBuilder.Get();
  SubFrameRecord* record = AppendRecord(list);
  if (!record) return E_OUTOFMEMORY;
  const HRESULT hr = builder.BuildEventPair(record, project, context, events);
  // Unlike the other fills, any code but S_OK drops the record, S_FALSE included. That code is
  // returned as it is, so a caller testing only for failure could expect a record that is not
  // there.
  if (hr != S_OK) {
    builder.Release(record);
    DropLastRecord(list);
    return hr;
  }
  record->passKind = WholeFramePass(context->effectiveQuality);
  return hr;
}

HRESULT SubFrameList_FillFastPath(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* context, int64_t frame,
                                  tQZLIST* list, const FrameSourceSelector* source) {
  if (!context || !list) return E_POINTER;
  ISubFrameBuilder& builder = g_subFrameListBuilder.Get();
  SubFrameRecord* record = AppendRecord(list);
  if (!record) return E_OUTOFMEMORY;
  const HRESULT hr = builder.BuildSingleMedia(record, project, context, frame, source);
  if (FAILED(hr)) {
    builder.Release(record);
    DropLastRecord(list);
    return hr;
  }
  // Number and time are stamped here because this path bypasses BuildAt.
  record->frameNumber = frame;
  record->time = SubFrame_FrameTime(frame, FrameRate(context));
  record->passKind = WholeFramePass(context->effectiveQuality);
  return hr;
}

HRESULT SubFrameList_FillClipboard(QZPROJECT*, const QZVIDEOCONTEXTSETTINGS* context, tQZLIST* list) {
  return SubFrameList_FillClipboardFrom(g_subFrameListBuilder.Get(), context, list);
}

HRESULT SubFrameList_FillClipboardFrom(ISubFrameBuilder& builder, const QZVIDEOCONTEXTSETTINGS* context,
                                       tQZLIST* list) {
  if (!context || !list) return E_POINTER;
  IQzReadVideoStream* stream = builder.GetClipboardStream();
  if (!stream) return E_UNEXPECTED;
  SubFrameRecord* record = AppendRecord(list);
  // The stream is held from this point, so a failed append must release it; otherwise the
  // reference passes to the record.
  if (!record) {
    stream->Release();
    return E_OUTOFMEMORY;
  }
  record->quality = context->effectiveQuality;
  record->pixelType = VideoContext_WorkPixelType(context);
  record->contextValues[0] = context->deinterlaceMethod;
  record->contextValues[1] = context->adaptSourceMedia;
  record->blurType = context->motionBlurType;
  record->rotation = context->rotation;
  record->fieldOrder = FieldOrder(context);
  // The direct flag sends the record down the short branch of SubFrame_PassThroughSource. The
  // stream and frame indexes are not set and stay 0 from the zeroed record.
  record->flags = kSubFrameDirect | kSubFrameClipboard;
  record->direct.stream = stream;  // the record keeps the reference
  record->serial = SubFrame_NextSerial();
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = sizeof(format);
  // A format that cannot be read is not an error: the record is still returned, with its size left
  // at 0. The height may be negative for a top-down bitmap, hence the absolute value.
  if (SUCCEEDED(stream->GetFormat(&format)) && format.format.header.biWidth > 0 &&
      format.format.header.biHeight != 0) {
    record->direct.size = {format.format.header.biWidth, std::abs(format.format.header.biHeight)};
    record->width = record->direct.size.cx;
    record->height = record->direct.size.cy;
    record->direct.pixelAspect = format.extension.video.pixelAspect;
  }
  record->passKind = WholeFramePass(context->effectiveQuality);
  return S_OK;
}

// Tests run from the output inwards to the event, and a single difference refuses the layer, since
// skipping the compositor would then change the picture. The source is written only after all of
// them pass.
bool SubFrame_PassThroughLayer(const SubFrameRecord* record, const PassThroughLayer& layer,
                               const PassThroughOutput& output, int32_t checkStream, int32_t streamIndex,
                               double pixelAspect, PassThroughSource* source) {
  // The tree: one child, nothing applied to the whole output.
  if (layer.rootChildren != 1 || record->outputEffectCount != 0 || record->fadeAmount != 0.0f) return false;
  if (layer.eventSources != 1 || layer.trackEffects != 0 || layer.postMotionEffects != 0 || layer.trackFade != 0.0f)
    return false;
  if (!LayerIsFullFrame(layer.own, output) || layer.own.shadowGlowCount != 0) return false;
  // A layer that is not a leaf has a parent motion too, which must also fill the frame.
  if (!layer.isLeaf && !LayerIsFullFrame(layer.parent, output)) return false;
  // The event source, untouched.
  if (!layer.source) return false;
  const EventLayerRecord& event = *layer.source;
  if (event.flags & kLayerTouchedFlags) return false;
  // A source adapted to the output (cropped, moved by a line, given rows) is
  // not the media's frame.
  if (event.cropOn || event.lineShift || event.rowsAbove || event.rowsBelow) return false;
  // The event must land where its layer does; a full-frame layer alone does not prove that the
  // event fills it.
  if (!RectNear(event.destination, layer.own.destination)) return false;
  if (event.mediaEffectCount != 0 || event.earlyEffectCount != 0 || event.lateEffectCount != 0) return false;
  if (event.opacity != 1.0f || layer.overlayValue != 0 || HasMarkedRects(event.redEyeRects) ||
      HasTakeOverlay(event) || event.mask)
    return false;
  const MediaReadState& reader = event.readers[0];
  if (checkStream && reader.streamValue != streamIndex) return false;
  if (event.rotation != output.rotation) return false;
  // A pixel aspect of 0 means the caller does not know it, and the check is left out. Otherwise it
  // is turned with the event before the comparison.
  if (pixelAspect != 0.0 && std::fabs(TurnAspect(event.rotation, pixelAspect) - output.pixelAspect) > kAspectTolerance)
    return false;
  // The stereoscopic layout.
  if (output.stereoMode != 0 && output.stereoOffset != 0) return false;
  if (!StereoLayoutFits(output, event, layer.stereoPairValue)) return false;
  const MediaReadState* served = &reader;
  // The second view comes from the second reader when that has a stream; if not, the first reader
  // serves both views.
  if (output.stereoMode == kStereoOutputSecondView && event.readers[1].stream) served = &event.readers[1];
  if (!served->stream) return false;
  if (source) {
    source->stream = served->stream;
    source->streamIndex = served->streamValue;
    // A reader without requests gives frame 0.
    source->frameIndex = served->count > 0 ? served->requests[0].params.frameIndex : 0;
    source->handle = served->streamValue;
  }
  return true;
}

bool SubFrame_PassThroughSource(const SubFrameRecord* record, const PassThroughOutput& output, int32_t checkStream,
                                int32_t streamIndex, double pixelAspect, PassThroughSource* source) {
  if (!record) return false;
  // Direct records describe their stream themselves, so no layer tree is consulted. The aspect
  // compared is the record's own and the `pixelAspect` argument is not used.
  if (record->flags & kSubFrameDirect) {
    const SubFrameDirectSource& direct = record->direct;
    if (checkStream && direct.streamIndex != streamIndex) return false;
    if (direct.rotation != output.rotation) return false;
    SIZE size = direct.size;
    double aspect = direct.pixelAspect;
    // The media's size is turned before the comparison: 1080x1920 with a quarter turn matches a
    // 1920x1080 output.
    TurnByRotation(direct.rotation, &size, &aspect);
    if (std::fabs(aspect - output.pixelAspect) > kAspectTolerance) return false;
    if (size.cx != output.width || size.cy != output.height) return false;
    if (!direct.stream) return false;
    if (source) *source = {direct.stream, direct.streamIndex, direct.frameIndex, direct.streamIndex};
    return true;
  }
  PassThroughLayer layer{};
  // A record the builder cannot describe is left to normal compositing.
  if (!g_subFrameListBuilder.Get().DescribeLayer(record, &layer)) return false;
  return SubFrame_PassThroughLayer(record, layer, output, checkStream, streamIndex, pixelAspect, source);
}

bool SubFrame_RenderPassThrough(const SubFrameRecord* record, const PassThroughOutput& output, CImageBuffer** out,
                                CImageBufferPool* pool, double pixelAspect, int32_t checkStream, int32_t streamIndex) {
  // The output is cleared before any test, so the caller finds null after every false return that
  // had a place to write to.
  if (out) *out = nullptr;
  if (!out || !pool) return false;
  PassThroughSource source{};
  if (!SubFrame_PassThroughSource(record, output, checkStream, streamIndex, pixelAspect, &source)) return false;
  CImageBuffer* buffer = nullptr;
  const HRESULT hr = MediaStream_ReadFrame(source.stream, pool, output.pixelType, output.gamma, 0, nullptr,
                                           output.quality, &buffer, nullptr, source.frameIndex, 0, nullptr);
  // A read that reports success without a buffer also counts as a refusal.
  if (FAILED(hr) || !buffer) return false;
  *out = buffer;
  return true;
}

bool SubFrame_CanPassThroughFormat(const SubFrameRecord* record, const PassThroughOutput& output,
                                   const BITMAPINFOHEADER& wanted, int32_t checkStream, int32_t streamIndex) {
  PassThroughSource source{};
  // The aspect is passed as 0, so the aspect test is skipped for composited records; direct ones
  // still compare their own.
  if (!SubFrame_PassThroughSource(record, output, checkStream, streamIndex, 0.0, &source)) return false;
  QzFrameRequest request{};
  request.flags = kRequestNamedFormat;
  request.compression = wanted.biCompression;
  request.bitCount = wanted.biBitCount;
  request.scale = 1.0;
  // Nothing is read here: the stream is asked about this very frame in the wanted compression and
  // bit depth, and its success is the answer.
  return SUCCEEDED(StreamFrameInfo(source.stream, source.frameIndex, request, nullptr));
}

HRESULT SubFrame_ReadPassThroughSample(const SubFrameRecord* record, const PassThroughOutput& output,
                                       const QzFrameRequest& request, QzFrameRecord* info) {
  PassThroughSource source{};
  // The stream check is off, so any stream that passes the other tests may serve the sample.
  if (!SubFrame_PassThroughSource(record, output, 0, 0, 0.0, &source)) return E_FAIL;
  const HRESULT hr = StreamFrameInfo(source.stream, source.frameIndex, request, info);
  // A stream that does not support the request looks the same to the caller as a record that
  // cannot be passed through.
  return hr == E_NOTIMPL ? E_FAIL : hr;
}

// Gives 1 for either field pass and 0 for whole-frame, draft and sample passes.
int PassKind_IsField(int passKind) { return passKind == kPassFieldUpper || passKind == kPassFieldLower ? 1 : 0; }
