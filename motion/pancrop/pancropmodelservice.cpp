/*
 * Passes the model's calls on pan/crop and video-motion records to the free functions that do the
 * work, so the model can depend on an interface alone. The class keeps no data: a call hands its
 * arguments on in the same order and returns the callee's result unchanged. Null handling,
 * ownership and call order are therefore settled in the functions called, and a change of
 * behaviour belongs there.
 */
#include "motion/pancrop/pancropmodelservice.h"

#include "motion/pancrop/pancroppersist.h"
#include "motion/trackmotion/videomotion.h"

namespace {

class MotionDataService final : public IModelMotionData {
 public:
  HRESULT PanCropInit(PanCropData* d, QZEVENT* e, BOOL match) override { return PanCropStore_Init(d, e, match); }
  void PanCropFree(PanCropData* d) override { PanCropStore_Free(d); }
  HRESULT PanCropCopy(PanCropData* dst, const PanCropData* src, QZEVENT* owner) override {
    return PanCropStore_Copy(dst, src, owner);
  }
  HRESULT PanCropShift(PanCropData* d, int64_t shift, int64_t s, int64_t e) override {
    return PanCropStore_ShiftKeyframes(d, shift, s, e);
  }
  HRESULT PanCropScaleTimes(PanCropData* d, double f) override { return PanCropStore_ScaleTimes(d, f); }
  HRESULT PanCropSetSourceSize(PanCropData* d, int w, int h, double a) override {
    return PanCropStore_SetSourceSize(d, w, h, a);
  }
  int PanCropNeedsSaving(const PanCropData* d) override { return PanCropStore_NeedsSaving(d); }
  int PanCropHasChanges(const PanCropData* d, BOOL ignore) override { return PanCropStore_HasChanges(d, ignore); }
  HRESULT PanCropPersist(const PanCropData* d, IStream* s, int parts) override { return PanCropStore_Persist(d, s, parts); }
  HRESULT PanCropLoad(PanCropData* d, IStream* s, QZEVENT* e) override { return PanCropStore_Load(d, s, e); }
  // The target need not be initialised first: the builder does that itself, taking the event from
  // the video-motion record's owner when that owner carries the event tag.
  HRESULT PanCropFromVideoMotion(PanCropData* d, VideoMotionRecord* r) override {
    return PanCropStore_BuildFromVideoMotion(d, r);
  }
  HRESULT VideoMotionLoad(IStream* s, VideoMotionRecord* r, void* owner) override {
    return VideoMotionData_LoadRecord(s, r, owner);
  }
  HRESULT VideoMotionPersist(const VideoMotionRecord* r, IStream* s) override { return VideoMotion_Persist(r, s); }
  void VideoMotionFree(VideoMotionRecord* r) override { VideoMotion_Release(r); }
  HRESULT VideoMotionCopy(VideoMotionRecord* dst, const VideoMotionRecord* src) override {
    return VideoMotion_CopyRecord(dst, src);
  }
  HRESULT VideoMotionScaleTimes(VideoMotionRecord* r, double f) override { return VideoMotion_Retime(r, f); }
  HRESULT VideoMotionRescale(VideoMotionRecord* r, int w, int h, double a) override { return VideoMotion_Rescale(r, w, h, a); }
  int VideoMotionHasMotion(const VideoMotionRecord* r, int row) override { return VideoMotion_RowHasMotion(r, row); }
};

MotionDataService g_service;

}  // namespace

// The pointer refers to a static object that lives as long as the program, so a caller may keep it
// and must not delete it.
IModelMotionData* PanCrop_MotionDataService() { return &g_service; }
