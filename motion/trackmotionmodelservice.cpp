// OpenWindow opens the Track Motion window; GetKeyframes offers a set's rows
// to the project model's timeline edits.
#include "motion/trackmotionmodelservice.h"

#include <cmath>
#include <new>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/track.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotionedit.h"
#include "motion/trackmotion/trackmotionlegacy.h"
#include "motion/trackmotion/trackmotionpersist.h"
#include "motion/trackmotion/trackmotionrows.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "motion/common/motionrefresh.h"

namespace {


// Aspects closer than this share of the new one are the same (a format
// change that kept the frame's shape, or the last rescale read back).
constexpr double kSameAspect = 1e-9;

// The model holds records as void*; the cast holds only for pointers to TrackMotionData, such as
// those Load, Copy and FromVideoMotion allocate.
TrackMotionData* Set(void* motion) { return static_cast<TrackMotionData*>(motion); }

// Answers the model's calls by passing them to the track motion functions. It has no fields: all
// state lies in the track's blocks, where block 0 holds the track's own motion and block 1 the
// parent motion. Sets made here with new are given back through FreeData.
class TrackMotionModelService final : public IModelTrackMotion {
 public:
  BOOL HasMotion(const void* motion, int mask) override {
    return TrackMotion_HasMotion(static_cast<const TrackMotionData*>(motion), static_cast<uint32_t>(mask)) ? TRUE
                                                                                                         : FALSE;
  }
  void ReleaseTrack(QZTRACK* track) override { TrackMotionWindow_CloseForTrack(track); }
  void TrackChanged(QZTRACK* track) override { TrackMotion_RefreshTrack(track); }
  // TrackMotion_Free releases what the set holds but not the set itself, so the delete must follow
  // it.
  void FreeData(void* motion) override {
    if (!motion) return;
    TrackMotion_Free(Set(motion));
    delete Set(motion);
  }
  // A set that is not present gives null, so no view is made for it.
  ITrackMotionKeyframes* GetKeyframes(void* motion) override {
    return TrackMotion_IsPresent(Set(motion)) ? TrackMotion_RowView(Set(motion)) : nullptr;
  }
  HRESULT OpenWindow(QZTRACK* track, BOOL parentBlock, int64_t time) override {
    return track ? TrackMotionWindow_Show(track, parentBlock, time) : E_POINTER;
  }
  HRESULT SetMode3D(QZTRACK* track, BOOL parentBlock, BOOL threeD) override {
    if (!track) return E_POINTER;
    TrackMotionData* set = Set(track->video.blocks[parentBlock ? 1 : 0].motion);
    // S_FALSE tells the caller that there was no motion to switch and nothing was refreshed.
    if (!TrackMotion_IsPresent(set)) return S_FALSE;
    TrackMotion_SetMode3D(set, threeD);
    TrackMotion_RefreshTrack(track);
    return S_OK;
  }
  // Only a present own set stores its horizontal values in the aspect.
  HRESULT UpdateDisplayAspect(QZTRACK* track, double aspect) override {
    if (!track) return E_POINTER;
    TrackMotionData* set = Set(track->video.blocks[0].motion);
    // The presence test comes first because the later terms read the set. Writing !(aspect > 0)
    // turns away NaN as well as zero and negatives. The tolerance is relative: at an aspect of 2,
    // a difference up to 2e-9 counts as unchanged.
    if (!TrackMotion_IsPresent(set) || TrackMotion_IsParent(set) || !(aspect > 0) ||
        std::fabs(aspect - set->aspect) <= kSameAspect * aspect)
      return S_FALSE;
    TrackMotion_RescaleAspect(set, aspect);
    return S_OK;
  }
  HRESULT Persist(const void* motion, IStream* stream) override {
    return TrackMotion_Persist(static_cast<const TrackMotionData*>(motion), stream);
  }
  // On success the caller owns *motion. A payload that reads well but holds no present motion
  // gives S_OK with *motion null, so callers must check the pointer too.
  HRESULT Load(IStream* stream, QZTRACK* track, void** motion) override {
    if (!stream || !motion) return E_POINTER;
    *motion = nullptr;
    auto* set = new (std::nothrow) TrackMotionData{};
    if (!set) return E_OUTOFMEMORY;
    HRESULT hr = TrackMotion_Load(stream, set, track);
    if (FAILED(hr) || !TrackMotion_IsPresent(set)) {
      TrackMotion_Free(set);
      delete set;
      return FAILED(hr) ? hr : S_OK;
    }
    *motion = set;
    return S_OK;
  }
  // The copy is a separate set bound to `track`, owned by the caller. A null source is an error
  // here, not an empty copy.
  HRESULT Copy(const void* motion, QZTRACK* track, void** copy) override {
    if (!motion || !copy) return E_POINTER;
    *copy = nullptr;
    auto* set = new (std::nothrow) TrackMotionData{};
    if (!set) return E_OUTOFMEMORY;
    HRESULT hr = TrackMotion_Copy(set, static_cast<const TrackMotionData*>(motion), track);
    if (FAILED(hr)) {
      delete set;
      return hr;
    }
    *copy = set;
    return S_OK;
  }
  // Sets only the back pointer, which ApplyTimelineEdit uses to find the track to refresh.
  void AttachTrack(void* motion, QZTRACK* track) override {
    if (motion) Set(motion)->track = track;
  }
  // The edited set's window re-reads it, and the views hear of the moved keyframes.
  HRESULT ApplyTimelineEdit(void* motion, int64_t start, int64_t length, int kind, BOOL respectPins) override {
    const HRESULT hr = TrackMotion_ApplyTimelineEdit(Set(motion), start, length, kind, respectPins);
    // Only an exact S_OK refreshes; other success codes, such as S_FALSE, pass through without
    // one.
    if (hr == S_OK) {
      TrackMotion_RefreshTrack(Set(motion)->track);
      RefreshFlags_Or(kMotionRefreshWord, kMotionRefreshPicture | kMotionRefreshKeyframes);
    }
    return hr;
  }
  HRESULT FromVideoMotion(QZTRACK* track, const VideoMotionRecord* record) override {
    if (!track || !record) return E_POINTER;
    // A reference to the block's pointer, so that assigning it below installs the new set in the
    // track.
    void*& own = track->video.blocks[0].motion;
    // Motion already present wins: the older record is not converted over it.
    if (TrackMotion_IsPresent(Set(own))) return S_FALSE;
    const bool made = own == nullptr;
    auto* set = made ? new (std::nothrow) TrackMotionData{} : Set(own);
    if (!set) return E_OUTOFMEMORY;
    HRESULT hr = TrackMotion_ConvertLegacy(set, record, track);
    // A set made here is installed only if the conversion gave S_OK and left it present, and is
    // freed otherwise. A set the block already had is converted in place and stays there whatever
    // the result.
    if (made) {
      if (hr == S_OK && TrackMotion_IsPresent(set)) {
        own = set;
      } else {
        TrackMotion_Free(set);
        delete set;
      }
    }
    return hr;
  }
};

TrackMotionModelService g_service;

}  // namespace

IModelTrackMotion* TrackMotion_ModelService() { return &g_service; }
