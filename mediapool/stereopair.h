// Two video media joined as one stereoscopic 3D sub-clip, the two views
// aligned on their time codes: the media pool's "Pair as Stereoscopic 3D
// Subclip" (greyed while the selection cannot pair or the project is not in
// a stereoscopic 3D mode).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct QZPROJECT;
struct QZMEDIA;

constexpr int kUndoOpStereoPair = 52;
// The paired sub-clip's video stream layout: its two sources are the views.
constexpr int32_t kStreamStereoPairedViews = 1;

// What the scan of a selection found: the first two online media with a
// video stream (in list order), their time codes in and video lengths, and
// the window both cover (100 ns). Filled as far as the scan got.
struct StereoPairScan {
  QZMEDIA* media[2] = {nullptr, nullptr};
  int64_t timeCodeIn[2] = {0, 0};
  int64_t length[2] = {0, 0};
  int64_t windowStart = 0;
  int64_t windowLength = 0;
};

// True when the media pair: two candidates whose spans overlap (two stills,
// both of length 0, pair with an empty window) in a project whose active
// video context shows more than one view. `scan` may be null.
bool S3D_CanPairAsSubclip(QZPROJECT* project, const std::vector<QZMEDIA*>& media, StereoPairScan* scan);

// Makes the pair in one undo step and lists it in the media pool's current
// bin: each view from the window's start in its own media, both for the
// window's length, the layout off, the sub-clip's first video stream marked
// as paired. E_FAIL when the media do not pair (nothing changed, no step).
HRESULT S3D_PairAsSubclip(QZPROJECT* project, const std::vector<QZMEDIA*>& media, QZMEDIA** made);
