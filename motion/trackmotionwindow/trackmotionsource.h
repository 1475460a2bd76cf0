// The keyframes of a track's own or parent motion set as a keyframe strip
// reaches them: the keyframe source descriptor with its callbacks (row names
// and switches, counts, headers, whole keyframes, insertion, deletion, the
// clipboard form and paste, the undo step around an edit, the refresh after
// it). The Track Motion window hands one to its keyframe strip.
//
// Copied keyframes travel as clip items (the keyframe and its row) and on
// the clipboard as a count and the keyframes' records, the record's length
// telling a Position keyframe from a shadow or glow one: a paste puts a
// keyframe only into a row of its kind.
#pragma once

#include <windows.h>

#include <cstdint>

#include "motion/trackmotion/trackmotiondata.h"
#include "timeline/edit/keyframestrip/keyframesource.h"

struct QZTRACK;

// Source kinds of track motion.
enum : uint32_t {
  kKeyframeSourceTrackMotion = 2,
  kKeyframeSourceParentMotion = 10,
};

// The clipboard format of every row and both sets.
constexpr wchar_t kTrackMotionClipboardFormat[] = L"Ulvo Tavro Video Track Motion Keyframes %d";
// Undo operation of a keyframe edit (when the strip names none).
constexpr int kTrackMotionKeyframeUndoOp = 1124;

// Paste flags.
enum : int {
  kTrackMotionPasteOffset = 0x1,     // the time is added to the keyframe's own time
  kTrackMotionPasteSelect = 0x2,     // the pasted keyframe is selected
  kTrackMotionPasteOverwrite = 0x4,  // a keyframe at that time is overwritten
  kTrackMotionPastePin = 0x8,
};

// A copied keyframe: the row it came from and the keyframe.
struct TrackMotionClipItem {
  int32_t row;
  int32_t reserved;
  TrackMotionAnyKeyframe keyframe;
};

// Points the descriptor at the track's own set (or its parent set).
void TrackMotion_MakeKeyframeSource(KeyframeSourceDesc* desc, QZTRACK* track, BOOL parent);
// The set the descriptor shows (null without a track or set).
TrackMotionData* TrackMotionSource_Set(const KeyframeSourceDesc* desc);

// What the source tells the Track Motion window: its cursor moved (time -1:
// only the views and the pane follow), or its keyframes changed.
struct ITrackMotionSourceOwner {
  virtual void OnSourceCursor(const KeyframeSourceDesc* desc, int64_t time, BOOL noRepaint) = 0;
  virtual void OnSourceChanged(const KeyframeSourceDesc* desc) = 0;

 protected:
  ~ITrackMotionSourceOwner() = default;
};
void TrackMotionSource_SetOwner(ITrackMotionSourceOwner* owner);
// The refresh after an edit of the set: the owner's, and the refresh bits.
void TrackMotionSource_Refresh(const KeyframeSourceDesc* desc);
