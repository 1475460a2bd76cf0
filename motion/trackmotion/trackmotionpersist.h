// The stored form of a track motion set (project files, undo records, track
// copies): a 36-byte header and the three rows, each keyframe a fixed record
// that starts with its own length. The same records carry keyframes on the
// clipboard. The reader takes shorter headers and records and fills what they
// lack with defaults.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "motion/trackmotion/trackmotiondata.h"

constexpr uint32_t kTrackMotionHeaderSize = 36;
constexpr uint32_t kTrackMotionPositionRecordSize = 220;
constexpr uint32_t kTrackMotionFxRecordSize = 216;

HRESULT TrackMotion_Persist(const TrackMotionData* set, IStream* stream);
// Reads a payload into a set (normally absent before); QZ_E_NOTPROJECTFILE for a malformed one.
HRESULT TrackMotion_Load(IStream* stream, TrackMotionData* set, QZTRACK* track);
HRESULT TrackMotion_WriteKeyframes(IStream* stream, const tQZLIST* list, int row, int first, int count);
HRESULT TrackMotion_ReadKeyframes(tQZLIST* list, int row, IStream* stream, int count);
