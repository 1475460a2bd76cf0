// The keyframe-row slots of a track's automation interface: the keyframed
// parameters (types 27 to 30) of a video track map onto its keyframe rows.
#include "model/core/keyframerows.h"
#include "model/core/track.h"
#include "model/automation/trackautomation.h"

namespace {

// The row kind of a keyframed parameter type, 0 for any other type.
int RowKindOf(int32_t type) {
  switch (type) {
    case 27: return kKeyframeRowFx;
    case 28: return kKeyframeRowParentCompositor;
    case 29: return kKeyframeRowCompositor;
    case 30: return kKeyframeRowMotion;
    default: return kKeyframeRowNone;
  }
}

}  // namespace

BOOL CTrackAutomationInterface::GetKeyframeRow(int32_t type, int32_t index, int32_t* key) {
  if (key) *key = -1;
  const int kind = RowKindOf(type);
  if (!track_ || kind == kKeyframeRowNone || index < 0 || index >= GetParamCount(type)) return FALSE;
  // The rows as the row operations resolve them.
  KeyframeRowDescriptor rows;
  KeyframeRows_Describe(track_, &rows);
  if (KeyframeRows_Total(&rows) <= 0 || index >= rows.rows[kind]) return FALSE;
  int row = index;
  for (int k = kKeyframeRowFx; k < kind; ++k) row += rows.rows[k];
  if (key) *key = row;
  return TRUE;
}

int32_t CTrackAutomationInterface::InsertKeyframe(int32_t key, int64_t time) {
  int index = -1;
  if (FAILED(Track_InsertKeyframe(track_, key, nullptr, time, &index))) return -1;
  return index;
}

int32_t CTrackAutomationInterface::GetKeyframeCount(int32_t key) {
  return Track_GetKeyframeRowCount(track_, key, nullptr);
}

int32_t CTrackAutomationInterface::GetKeyframeIndexAt(int32_t key, int64_t time) {
  return Track_FindKeyframeAtTime(track_, key, nullptr, time);
}

int64_t CTrackAutomationInterface::GetKeyframeTime(int32_t key, int32_t index) {
  int64_t time = 0;
  if (!Track_GetKeyframeAt(track_, key, index, nullptr, nullptr, &time, nullptr, nullptr, nullptr)) return 0;
  return time;
}

HRESULT CTrackAutomationInterface::DeleteKeyframe(int32_t key, int32_t index) {
  return Track_DeleteKeyframe(track_, key, index, nullptr);
}

// Places the keyframe at the index at the time, unsorted: the index keeps
// naming the keyframe.
HRESULT CTrackAutomationInterface::CopyKeyframe(int32_t key, int32_t index, int64_t time) {
  int at = index;
  return Track_MoveKeyframe(track_, key, &at, nullptr, nullptr, time, FALSE);
}
