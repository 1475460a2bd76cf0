// A video track without a project holding a fresh own or parent set.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "kernel/base/qzlist.h"
#include "model/core/track.h"
#include "motion/trackmotion/trackmotiondata.h"

// Make has to run before Position, Fx or Count are useful, as set_ starts zeroed. TearDown frees
// the set while track_ still exists.
class TrackMotionFixture : public ::testing::Test {
 protected:
  void SetUp() override { track_ = std::make_unique<QZTRACK>(); }
  void TearDown() override { TrackMotion_Free(&set_); }

  // The mode must be in the track's block before the set is initialised from it; 12 gives a 3-D
  // set.
  void Make(BOOL parent = FALSE, double aspect = 1.0, int32_t mode = 0) {
    track_->video.blocks[parent ? 1 : 0].mode = mode;
    ASSERT_EQ(TrackMotion_Init(&set_, track_.get(), aspect, parent, FALSE), S_OK);
  }
  TrackMotionKeyframe* Position(int i) { return QzList_Item<TrackMotionKeyframe>(set_.rows[0], i); }
  TrackMotionFxKeyframe* Fx(int row, int i) { return QzList_Item<TrackMotionFxKeyframe>(set_.rows[row], i); }
  // -1 tells a missing list from an empty one.
  int Count(int row) { return set_.rows[row] ? set_.rows[row]->count : -1; }

  std::unique_ptr<QZTRACK> track_;
  TrackMotionData set_{};
};
