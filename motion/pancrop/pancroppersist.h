// The one stored form of an event's pan/crop (project files, undo records,
// the clipboard): a tree of RIFF-style chunks under LIST "EPCP". Also the
// conversion of older video-motion keyframes into pan/crop keyframes.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

#include "motion/pancrop/pancropkeyframes.h"

// parts: 2 position row, 4 mask row, 8 row settings (the state always).
enum : int {
  kPanCropPartState = 1,
  kPanCropPartPosition = 2,
  kPanCropPartMask = 4,
  kPanCropPartRowSettings = 8,
  kPanCropPartsAll = -1,
};

HRESULT PanCropStore_Persist(const PanCropData* data, IStream* stream, int parts);
// Reads a stored record into data (initialised for event first when needed).
// A damaged record is refused with its error and data stays as it was.
HRESULT PanCropStore_Load(PanCropData* data, IStream* stream, QZEVENT* event);
HRESULT PanCropStore_BuildFromVideoMotion(PanCropData* data, VideoMotionRecord* record);

// Keyframes on the clipboard: one row's keyframes, their geometry divided by
// the source size (width, height at least 1).
HRESULT PanCropKeyframes_WriteBlob(IStream* stream, const tQZLIST* list, int row, int width, int height);
// Appends the blob's keyframes to list, scaled to the given source size.
HRESULT PanCropKeyframes_ReadBlob(tQZLIST* list, int row, IStream* stream, int width, int height);

// Presets: a position keyframe as the 84-byte record of the stored form and
// a mask keyframe as one LIST "MSKK", both with their geometry divided by the
// source size (taken as at least 1); read back scaled by it, a mask's paths
// taking fresh ids of the record. E_FAIL for a record of another size or form.
HRESULT PanCropPreset_PositionBytes(const PanCropPositionKeyframe* k, int width, int height,
                                    std::vector<uint8_t>* out);
HRESULT PanCropPreset_PositionFromBytes(const uint8_t* bytes, size_t size, int width, int height,
                                        PanCropPositionKeyframe* k);
HRESULT PanCropPreset_MaskBytes(const PanCropMaskKeyframe* k, int width, int height, std::vector<uint8_t>* out);
HRESULT PanCropPreset_MaskFromBytes(const uint8_t* bytes, size_t size, PanCropData* data, PanCropMaskKeyframe* k);
// The built-in position presets: 0 the default keyframe, 1 to 4 the largest
// centred crop of display aspect 1, 4/3, 16/9 and 1.85.
void PanCropPreset_BuiltInPosition(int index, const PanCropData* data, PanCropPositionKeyframe* k);
