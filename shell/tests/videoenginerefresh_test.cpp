// The render engine's place in the frame's refresh: once its start-up step
// ran, the masks the frame hands out reach the engine in their order, so the
// media pool's bit for a changed record with video clears the frame cache;
// after the stop step it no longer does.
#include "shell/frame/videoenginerefresh.h"

#include <gtest/gtest.h>

#include "framework/appprefs.h"
#include "kernel/dib/qzpixeltype.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/app/refresh.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/frames/renderservices.h"
#include "video/sha1hash.h"

namespace {

class VideoEngineRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateVideoServices(), S_OK);
    ASSERT_EQ(GetVideoServices()->Init(), S_OK);
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
    saved_ = App_CurrentProject;
    App_CurrentProject = project_;
    QZMEDIA* media = nullptr;
    ASSERT_EQ(Project_GetMediaList(project_)->FindOrCreate(L"C:\\media\\clip.avi", nullptr, 0, &media), S_OK);
    media->AddStream(QZSTREAM_VIDEO, 100);
    media->flags |= QZMEDIA_F_CHANGED;
  }
  void TearDown() override {
    VideoEngineRefresh_Stop();
    App_CurrentProject = saved_;
    if (key_) key_->Release();
    if (project_) Project_Destroy(project_, TRUE, TRUE);
    VideoServices_Stop();
  }
  CImageBufferPool* Pool() { return GetVideoServices()->GetImageBufferPool(); }
  void CacheFrame() {
    if (!key_) {
      key_ = IHash_CreateSHA1();
      const BYTE seed = 7;
      key_->AddBytes(&seed, 1);
    }
    CImageBuffer* frame = Pool()->Acquire(16, 8, QZPIXEL_BGRA32, 0.0, 1);
    Pool()->Release(Pool()->Tag(frame, key_, S_OK, 0, 0));
  }
  bool Cached() {
    HRESULT code = S_OK;
    return Pool()->IsCached(key_, &code) == 1;
  }
  // What the frame's idle refresh hands every receiver.
  static void Refresh(const RefreshMasks& masks) { Frame_ApplyRefresh(nullptr, masks, TRUE); }

  QZPROJECT* project_ = nullptr;
  QZPROJECT* saved_ = nullptr;
  IHash* key_ = nullptr;
};

TEST_F(VideoEngineRefreshTest, TheMediaPoolsBitForAChangedVideoRecordClearsTheFrameCacheWhileTheStepRuns) {
  RefreshMasks mediaChanged;
  mediaChanged.ui = kMediaPoolRefreshBit;
  RefreshMasks projectBit;  // the same bit in the project's word means something else there
  projectBit.project = kMediaPoolRefreshBit;

  CacheFrame();
  Refresh(mediaChanged);
  EXPECT_TRUE(Cached()) << "nobody clears the cache before the step ran";

  ASSERT_EQ(VideoEngineRefresh_Start(), S_OK);
  Refresh(projectBit);
  EXPECT_TRUE(Cached()) << "the project word's bit is not the media pool's";
  Refresh(mediaChanged);
  EXPECT_FALSE(Cached()) << "the changed record's old frames are gone";

  VideoEngineRefresh_Stop();
  CacheFrame();
  Refresh(mediaChanged);
  EXPECT_TRUE(Cached()) << "after the stop step the engine hears nothing";
}

}  // namespace
