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

// One keyframe's record (the form of the keyframe clipboard and presets).
uint32_t TrackMotion_RecordSize(int row);
// Writes the row's record of a keyframe into `record` (TrackMotion_RecordSize(row) bytes).
void TrackMotion_ToRecord(const void* keyframe, int row, void* record);
// Fills a keyframe of the row from a record; a record that is not whole (its
// size or its length field not the row's) gives the row's record defaults
// and E_FAIL.
HRESULT TrackMotion_FromRecord(const void* record, uint32_t size, int row, void* keyframe);
HRESULT TrackMotion_WriteRecord(IStream* stream, const void* keyframe, int row);
// Reads one whole record of either kind; *row tells which (0 Position, 1 a
// shadow or glow record). QZ_E_NOTPROJECTFILE for another length or a short read.
HRESULT TrackMotion_ReadRecord(IStream* stream, void* keyframe, int* row);
HRESULT TrackMotion_ReadKeyframes(tQZLIST* list, int row, IStream* stream, int count);
