// What the model asks of the motion subsystem's data: pan/crop records and
// video-motion records of events, their keyframes and stored forms. The
// motion data libraries implement it; start-up installs it.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

struct PanCropData;
struct VideoMotionRecord;
struct QZEVENT;

struct IModelMotionData {
  virtual HRESULT PanCropInit(PanCropData* data, QZEVENT* event, BOOL matchOutputAspect) = 0;
  virtual void PanCropFree(PanCropData* data) = 0;
  virtual HRESULT PanCropCopy(PanCropData* dst, const PanCropData* src, QZEVENT* newOwner) = 0;
  virtual HRESULT PanCropShift(PanCropData* data, int64_t shift, int64_t newStart, int64_t newEnd) = 0;
  virtual HRESULT PanCropScaleTimes(PanCropData* data, double factor) = 0;
  virtual HRESULT PanCropSetSourceSize(PanCropData* data, int width, int height, double pixelAspect) = 0;
  virtual int PanCropNeedsSaving(const PanCropData* data) = 0;
  virtual int PanCropHasChanges(const PanCropData* data, BOOL ignoreSingleKeyframeValue) = 0;
  virtual HRESULT PanCropPersist(const PanCropData* data, IStream* stream, int parts) = 0;
  virtual HRESULT PanCropLoad(PanCropData* data, IStream* stream, QZEVENT* event) = 0;
  virtual HRESULT PanCropFromVideoMotion(PanCropData* data, VideoMotionRecord* record) = 0;
  virtual HRESULT VideoMotionLoad(IStream* stream, VideoMotionRecord* record, void* owner) = 0;
  virtual HRESULT VideoMotionPersist(const VideoMotionRecord* record, IStream* stream) = 0;
  virtual void VideoMotionFree(VideoMotionRecord* record) = 0;
  virtual HRESULT VideoMotionCopy(VideoMotionRecord* dst, const VideoMotionRecord* src) = 0;
  virtual HRESULT VideoMotionScaleTimes(VideoMotionRecord* record, double factor) = 0;
  virtual HRESULT VideoMotionRescale(VideoMotionRecord* record, int width, int height, double pixelAspect) = 0;
  virtual int VideoMotionHasMotion(const VideoMotionRecord* record, int row) = 0;

 protected:
  ~IModelMotionData() = default;
};

// Installs the implementation (null takes it back). Without one, records stay
// uninitialised: pan/crop is written as an empty list and read back as such,
// video motion is written as a record without rows, and records that hold
// keyframes are refused (E_NOTIMPL).
void ModelServices_SetMotionData(IModelMotionData* service);
IModelMotionData* ModelServices_GetMotionData();
