// Rows of keyframes as the owners of keyframes (video plug-ins, track motion,
// an audio track's keyframe host) offer them to the project model.
#pragma once

#include <windows.h>
#include <cstdint>

// Keyframe flag bits.
enum : uint32_t {
  QZKEYFRAME_F_SELECTED = 0x1,
  QZKEYFRAME_F_MOVED = 0x2,  // moved by the current keyframe shift
  QZKEYFRAME_F_RIPPLE = 0x4, // ripple mark: a running ripple leaves the keyframe where it is
};

struct KeyframeInfo {
  int64_t time;
  int32_t interpolation;
  int64_t shiftOrigin;       // the time the keyframe had when a shift began
  uint32_t flags;
};

class IKeyframeRowSet {
 public:
  virtual ~IKeyframeRowSet() = default;
  virtual int RowCount() const = 0;
  virtual int KeyframeCount(int row) const = 0;
  virtual bool GetKeyframe(int row, int index, KeyframeInfo* info) const = 0;
  virtual HRESULT SetKeyframe(int row, int index, const KeyframeInfo& info) = 0;
  // Inserts a keyframe at the time at its sorted place; the index it got.
  virtual HRESULT InsertKeyframe(int row, int64_t time, int* index) = 0;
  virtual HRESULT DeleteKeyframe(int row, int index) = 0;
  virtual HRESULT SwapKeyframes(int row, int a, int b) = 0;
};
