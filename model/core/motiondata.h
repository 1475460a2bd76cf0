// Event pan/crop data and video-motion records as the project holds them.
// Their keyframes, evaluation and stored forms are the motion subsystem's
// (motion/pancrop, motion/trackmotion); the model reaches them through the
// functions below, which forward to what start-up installs
// (model/services/motiondata.h).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

struct tQZLIST;
struct QZEVENT;

// Flags of PanCropData.
enum : uint32_t {
  kPanCropInitialised = 0x1,
  kPanCropMaskRowEnabled = 0x2,
  kPanCropStretchToFill = 0x4,
  kPanCropRememberedAspectSwitch = 0x8,  // of the event a detached copy came from
  kPanCropSizeFromMedia = 0x10,          // geometry follows later frame-size changes
};

constexpr int32_t kPanCropKind = 74;

// The pan/crop state of a video event: position and mask keyframe rows and
// the state the Event Pan/Crop window keeps per event. All zero until
// initialised.
struct PanCropData {
  int32_t kind;  // 74 once initialised
  QZEVENT* owner;
  int32_t sourceWidth;
  int32_t sourceHeight;
  double sourcePixelAspect;
  uint32_t flags;
  double zoom;
  double offsetX;
  double offsetY;
  int32_t gridDivisions;
  double zoomMin;
  double zoomMax;
  int64_t cursor;
  int32_t currentRow;  // 0 position, 1 mask
  tQZLIST* positionKeyframes;
  tQZLIST* maskKeyframes;
  tQZLIST* idRegistry;
  int64_t zoomFitStamp;
  int64_t nextPathId;
  int32_t revision;
};

// Flags of VideoMotionRecord.
enum : uint32_t {
  kVideoMotionValid = 0x1,
  kVideoMotionStretchOff = 0x2,
  kVideoMotionShadowOff = 0x4,
  kVideoMotionGlowOff = 0x8,
  kVideoMotionOfTrack = 0x1000,
};

// The video-motion record of older projects, in every video event (and, as
// read from older files, in tracks). `kind` is the word before the flags: the
// model keeps the object kind (66) there; it is copied, never stored.
struct VideoMotionRecord {
  uint32_t kind;
  uint32_t flags;
  float zoom, offsetX, offsetY;
  int32_t workspaceWidth, workspaceHeight;
  uint32_t optionBits;
  float gridSpacing;
  alignas(4) uint8_t sourceRect[92];  // a pan/crop quad (motion/masks/pancropquad.h)
  double pixelAspect;
  int64_t cursor;
  void* owner;  // the QZEVENT or QZTRACK; never stored
  tQZLIST* verticalGuides;
  tQZLIST* horizontalGuides;
  int32_t currentRow;
  uint32_t revision;
  tQZLIST* rows;  // items are tQZLIST* row lists, index = row
};

// Pan/crop (each forwards to the installed implementation).
HRESULT PanCropData_Init(PanCropData* data, QZEVENT* event, BOOL matchOutputAspect);
void EventPanCrop_FreeData(PanCropData* data);
// dst becomes a copy of src owned by newOwner (null: a detached copy).
HRESULT PanCropData_Copy(PanCropData* destination, const PanCropData* source, QZEVENT* newOwner);
// Shifts every keyframe by shift and keeps those inside [newStart, newEnd],
// adding keyframes at the new ends so that the visible animation stays.
HRESULT PanCropData_ShiftKeyframes(PanCropData* data, int64_t shift, int64_t newStart, int64_t newEnd);
HRESULT PanCropData_ScaleTimes(PanCropData* data, double factor);
// A new source frame size (and pixel aspect when non-zero).
HRESULT PanCrop_RescaleToFrameSize(PanCropData* data, int width, int height, double pixelAspect);
// 1 when the record differs from a fresh default (the project writes it then).
int PanCropData_NeedsSaving(const PanCropData* data);
// 1 when the keyframe rows animate or move the picture.
int EventPanCrop_HasChanges(const PanCropData* data, BOOL ignoreSingleKeyframeValue);
// The older video-motion keyframes become the position row.
HRESULT PanCropData_BuildFromVideoMotion(PanCropData* data, VideoMotionRecord* record);

// Video motion.
void VideoMotion_FreeData(VideoMotionRecord* record, BOOL lock);
HRESULT VideoMotion_Copy(VideoMotionRecord* destination, const VideoMotionRecord* source);
HRESULT VideoMotion_ScaleTimes(VideoMotionRecord* record, double factor);
int VideoMotion_HasMotion(const VideoMotionRecord* record, int row);
// The video-motion keyframe shift: an empty operation.
inline HRESULT VideoMotion_Noop() { return 0; }

// The stored forms (the project file's chunks, undo records). parts selects
// what a pan/crop record writes (-1 everything).
HRESULT MotionData_PersistPanCrop(const PanCropData* data, IStream* stream, int parts);
HRESULT MotionData_LoadPanCrop(PanCropData* data, IStream* stream, QZEVENT* event);
HRESULT MotionData_PersistVideoMotion(const VideoMotionRecord* record, IStream* stream);
HRESULT MotionData_LoadVideoMotion(IStream* stream, VideoMotionRecord* record, void* owner);

// After an event's chunks are read: converts its video-motion keyframes into
// pan/crop keyframes while the pan/crop is still default, then frees them.
void Event_ConvertVideoMotion(QZEVENT* event);
