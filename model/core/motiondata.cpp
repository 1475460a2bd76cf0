/*
 * Routes the model's pan/crop and video-motion calls through one shared service, with
 * QuietMotionData answering when nothing is installed. Many of the free functions check for null
 * first and then forward; saving to a stream and loading from it take the same route. The quiet
 * implementation writes only forms without keyframes and accepts only those back, so a load never
 * drops keyframes unnoticed. Event_ConvertVideoMotion chains three of these calls and frees the
 * old record only after the new one has been built.
 */
#include "model/core/motiondata.h"

#include <cstring>

#include "framework/streampeek.h"
#include "kernel/base/qzservice.h"
#include "kernel/vocabulary/results.h"
#include "model/core/event.h"
#include "model/core/videomotionform.h"
#include "model/services/motiondata.h"

namespace {

constexpr uint32_t kEmptyListSize = 4;  // the list type only

// What the model gets without an installed implementation: records stay
// uninitialised; the stored forms hold no keyframes, and stored keyframes
// are refused.
struct QuietMotionData final : IModelMotionData {
  // S_FALSE passes SUCCEEDED, so a caller goes on although the record has not been touched.
  HRESULT PanCropInit(PanCropData*, QZEVENT*, BOOL) override { return S_FALSE; }
  void PanCropFree(PanCropData* data) override {
    if (data) std::memset(data, 0, sizeof(*data));
  }
  HRESULT PanCropCopy(PanCropData* dst, const PanCropData* src, QZEVENT* newOwner) override {
    if (!dst || !src) return E_POINTER;
    *dst = *src;
    dst->owner = newOwner;
    // The struct copy above also copied the list pointers. Clearing them keeps two records from
    // holding the same lists.
    dst->positionKeyframes = dst->maskKeyframes = dst->idRegistry = nullptr;
    return S_OK;
  }
  HRESULT PanCropShift(PanCropData* data, int64_t, int64_t, int64_t) override { return data ? S_OK : E_POINTER; }
  HRESULT PanCropScaleTimes(PanCropData* data, double) override { return data ? S_OK : E_POINTER; }
  HRESULT PanCropSetSourceSize(PanCropData* data, int width, int height, double aspect) override {
    if (!data) return E_POINTER;
    data->sourceWidth = width, data->sourceHeight = height;
    // An aspect of 0 means not given: the size changes and the old aspect stays.
    if (aspect != 0) data->sourcePixelAspect = aspect;
    return S_OK;
  }
  int PanCropNeedsSaving(const PanCropData*) override { return 0; }
  int PanCropHasChanges(const PanCropData*, BOOL) override { return 0; }
  HRESULT PanCropPersist(const PanCropData*, IStream* stream, int) override {
    uint8_t list[12];
    std::memcpy(list, "LIST", 4);
    // The size counts what follows it, here just the 4 bytes of the list type, so the whole chunk
    // takes 4 + 4 + 4 = 12 bytes.
    std::memcpy(list + 4, &kEmptyListSize, 4);
    std::memcpy(list + 8, "EPCP", 4);
    return Stream_WriteAll(stream, list, sizeof(list));
  }
  HRESULT PanCropLoad(PanCropData*, IStream* stream, QZEVENT*) override {
    uint8_t head[12];
    ULONG got = 0;
    HRESULT hr = stream->Read(head, sizeof(head), &got);
    if (FAILED(hr)) return hr;
    // An empty stream means nothing was stored: success, with the record untouched. Between 1 and
    // 11 bytes is a broken header and fails on the next line.
    if (got == 0) return S_OK;
    if (got < sizeof(head) || std::memcmp(head, "LIST", 4) || std::memcmp(head + 8, "EPCP", 4)) return E_UNEXPECTED;
    uint32_t size;
    std::memcpy(&size, head + 4, 4);
    // A size above 4 means there is content after the list type. Refusing it tells the caller that
    // keyframes were not loaded.
    return size > kEmptyListSize ? E_NOTIMPL : S_OK;
  }
  HRESULT PanCropFromVideoMotion(PanCropData*, VideoMotionRecord*) override { return E_NOTIMPL; }
  HRESULT VideoMotionLoad(IStream* stream, VideoMotionRecord* record, void* owner) override {
    VideoMotionHeaderForm form{};
    HRESULT hr = Stream_ReadExact(stream, &form.size, 4, QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    // The size includes its own 4 bytes, so a smaller value would wrap the subtraction below, and
    // the upper bound keeps the read inside the form. Fields past the end of a shorter stored form
    // stay zero.
    if (form.size < 4 || form.size > sizeof(form)) return E_NOTIMPL;
    hr = Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&form) + 4, form.size - 4, QZ_E_SHORTRECORD);
    uint32_t counts[3] = {};
    if (SUCCEEDED(hr)) hr = Stream_ReadExact(stream, counts, sizeof(counts), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    if (counts[0] || counts[1] || counts[2]) return E_NOTIMPL;
    // The record is written only after the checks have passed, so a failed load leaves it as it
    // was.
    VideoMotionForm_ToRecord(form, record);
    record->owner = owner;
    return S_OK;
  }
  HRESULT VideoMotionPersist(const VideoMotionRecord* record, IStream* stream) override {
    // A list that exists blocks saving even if it is empty, since the three counts written below
    // are fixed at zero.
    if (record->rows || record->verticalGuides || record->horizontalGuides) return E_NOTIMPL;
    VideoMotionHeaderForm form = VideoMotionForm_FromRecord(*record);
    const uint32_t counts[3] = {};
    HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
    return SUCCEEDED(hr) ? Stream_WriteAll(stream, counts, sizeof(counts)) : hr;
  }
  void VideoMotionFree(VideoMotionRecord*) override {}
  // The value 1 is S_FALSE: a success code, though the destination has not changed.
  HRESULT VideoMotionCopy(VideoMotionRecord*, const VideoMotionRecord*) override { return 1; }
  HRESULT VideoMotionScaleTimes(VideoMotionRecord*, double factor) override { return factor == 0 ? E_INVALIDARG : S_OK; }
  HRESULT VideoMotionRescale(VideoMotionRecord*, int, int, double) override { return S_OK; }
  int VideoMotionHasMotion(const VideoMotionRecord*, int) override { return 0; }
};

QzService<IModelMotionData, QuietMotionData> g_motionDataService;

}  // namespace

void ModelServices_SetMotionData(IModelMotionData* service) { g_motionDataService.Install(service); }
IModelMotionData* ModelServices_GetMotionData() { return g_motionDataService.Installed(); }

// ---- The model's calls ----

HRESULT PanCropData_Init(PanCropData* data, QZEVENT* event, BOOL match) {
  return data ? g_motionDataService->PanCropInit(data, event, match) : E_POINTER;
}
void EventPanCrop_FreeData(PanCropData* data) {
  if (data) g_motionDataService->PanCropFree(data);
}
HRESULT PanCropData_Copy(PanCropData* dst, const PanCropData* src, QZEVENT* newOwner) {
  // Null pointers are passed on here, so the implementation has to answer them; the quiet one
  // returns E_POINTER.
  return g_motionDataService->PanCropCopy(dst, src, newOwner);
}
HRESULT PanCropData_ShiftKeyframes(PanCropData* data, int64_t shift, int64_t newStart, int64_t newEnd) {
  return g_motionDataService->PanCropShift(data, shift, newStart, newEnd);
}
HRESULT PanCropData_ScaleTimes(PanCropData* data, double factor) { return g_motionDataService->PanCropScaleTimes(data, factor); }
HRESULT PanCrop_RescaleToFrameSize(PanCropData* data, int width, int height, double aspect) {
  return g_motionDataService->PanCropSetSourceSize(data, width, height, aspect);
}
int PanCropData_NeedsSaving(const PanCropData* data) { return data ? g_motionDataService->PanCropNeedsSaving(data) : 0; }
int EventPanCrop_HasChanges(const PanCropData* data, BOOL ignoreSingleKeyframeValue) {
  return data ? g_motionDataService->PanCropHasChanges(data, ignoreSingleKeyframeValue) : 0;
}
HRESULT PanCropData_BuildFromVideoMotion(PanCropData* data, VideoMotionRecord* record) {
  return g_motionDataService->PanCropFromVideoMotion(data, record);
}
void VideoMotion_FreeData(VideoMotionRecord* record, BOOL) {
  if (record) g_motionDataService->VideoMotionFree(record);
}
HRESULT VideoMotion_Copy(VideoMotionRecord* dst, const VideoMotionRecord* src) {
  // Null gives E_INVALIDARG here, where the neighbouring functions give E_POINTER.
  if (!dst || !src) return E_INVALIDARG;
  return g_motionDataService->VideoMotionCopy(dst, src);
}
HRESULT VideoMotion_ScaleTimes(VideoMotionRecord* record, double factor) {
  return record ? g_motionDataService->VideoMotionScaleTimes(record, factor) : E_POINTER;
}
int VideoMotion_HasMotion(const VideoMotionRecord* record, int row) {
  return record ? g_motionDataService->VideoMotionHasMotion(record, row) : 0;
}
HRESULT VideoMotion_RescaleToFrameSize(VideoMotionRecord* record, int width, int height, double aspect) {
  return record ? g_motionDataService->VideoMotionRescale(record, width, height, aspect) : E_POINTER;
}
HRESULT MotionData_PersistPanCrop(const PanCropData* data, IStream* stream, int parts) {
  return data && stream ? g_motionDataService->PanCropPersist(data, stream, parts) : E_POINTER;
}
HRESULT MotionData_LoadPanCrop(PanCropData* data, IStream* stream, QZEVENT* event) {
  return data && stream ? g_motionDataService->PanCropLoad(data, stream, event) : E_POINTER;
}
HRESULT MotionData_PersistVideoMotion(const VideoMotionRecord* record, IStream* stream) {
  return record && stream ? g_motionDataService->VideoMotionPersist(record, stream) : E_POINTER;
}
HRESULT MotionData_LoadVideoMotion(IStream* stream, VideoMotionRecord* record, void* owner) {
  return record && stream ? g_motionDataService->VideoMotionLoad(stream, record, owner) : E_POINTER;
}

void Event_ConvertVideoMotion(QZEVENT* event) {
  if (!event || event->type != 3) return;
  QZVIDEOEVENTREC& video = event->video;
  // A pan/crop that already differs from the default wins; the old motion record then stays as it
  // is.
  if (PanCropData_NeedsSaving(&video.panCrop)) return;
  // Building can fail, as it does with the quiet implementation (E_NOTIMPL). The old record is
  // then kept, so its keyframes are not lost.
  if (SUCCEEDED(PanCropData_BuildFromVideoMotion(&video.panCrop, &video.motion))) VideoMotion_FreeData(&video.motion, FALSE);
}
