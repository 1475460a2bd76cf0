// A project whose pan/crop and video-motion records are the real ones.
#pragma once

#include "model/tests/model_fixture.h"
#include "motion/pancrop/pancropeval.h"
#include "motion/pancrop/pancropmodelservice.h"

// Installs the pan/crop service for a test's lifetime and offers helpers that build events and
// keyframes on one shared video track.
class PanCropTest : public ModelTest {
 protected:
  void SetUp() override {
    // The service goes in before the base set-up runs; TearDown undoes this in reverse, so the
    // base tear-down still finds it.
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelTest::SetUp();
  }
  void TearDown() override {
    ModelTest::TearDown();
    ModelServices_SetMotionData(nullptr);
  }

  // A video event of 720 x 576 media.
  QZEVENT* VideoEvent(int64_t start = 0, int64_t length = 10 * kSecond) {
    // The track is made on first use, so a test that wants separate events passes different
    // starts.
    if (!videoTrack) videoTrack = AddTrack(3);
    return AddEvent(videoTrack, start, length, Media(L"C:\\media\\pancrop.avi", 3, 60 * kSecond));
  }

  static PanCropPositionKeyframe Key(int64_t time, double w, double h, double cx, double cy, double rotation = 0,
                                     int curve = 0, double smoothness = 0) {
    PanCropPositionKeyframe k;
    PanCropKeyframe_Init(&k, 0, 0, time);
    k.width = w, k.height = h, k.centreX = k.pivotX = cx, k.centreY = k.pivotY = cy;
    k.rotation = rotation, k.header.curveType = curve, k.smoothness = smoothness;
    return k;
  }

  static void Store(PanCropData* data, const PanCropPositionKeyframe& k) {
    // ASSERT_EQ leaves only Store when it fails; the calling test runs on.
    ASSERT_EQ(S_OK, PanCropData_StoreKeyframe(data, kRowPosition, k.header.time, &k, nullptr));
  }

  static std::vector<int64_t> Times(const PanCropData* data, int row) {
    std::vector<int64_t> t;
    const tQZLIST* list = PanCropData_GetRow(data, row);
    // A row without a list gives an empty vector.
    for (int i = 0; list && i < list->count; ++i) t.push_back(QzList_Item<PanCropKeyframeHeader>(list, i)->time);
    return t;
  }

  QZTRACK* videoTrack = nullptr;
};
