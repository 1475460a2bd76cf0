// The engine's reaction to the change words on a real project: format
// changes rescale track motion, a changed media record with video clears
// the frame cache, the preview is asked to show the frame again.
#include "video/buffers/enginechanges.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/motiondata.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sha1hash.h"

namespace {

// Calls RenderEngine_OnRefresh with hand-built arrays of four change words and reads the effect
// from three places: the result record, the frame pool and a counting implementation of the views.
// The fixture gives each test a new project and pool. Inside a test the calls share that state and
// run in order, so a later expectation builds on what earlier calls left behind. The media and
// preview bits go in word 0, the video format bit in word 2.
struct Views final : RenderEngineViews {
  bool exists = true;
  // Running totals that are not reset between calls, so a second call that must do nothing is
  // checked by an unchanged number.
  int shown = 0, idle = 0, relayout = 0, invalidated = 0;
  bool PreviewExists() override { return exists; }
  void ShowFrameAtCursor() override { ++shown; }
  void ShowCurrentFrameWhenIdle() override { ++idle; }
  void RelayoutPreview() override { ++relayout; }
  void InvalidateMotionWindows() override { ++invalidated; }
};

class EngineChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    pool = CImageBufferPool::Create();
  }
  // Runs even when SetUp stops at its project check, and the pool is then still null.
  void TearDown() override {
    if (pool) {
      pool->ClearAllTags();
      delete pool;
    }
    Project_Destroy(project, TRUE, TRUE);
  }
  // A frame in the cache under a key; true while Lookup finds it.
  void CacheFrame() {
    key = IHash_CreateSHA1();
    const BYTE seed = 3;
    key->AddBytes(&seed, 1);
    CImageBuffer* frame = pool->Acquire(16, 8, QZPIXEL_BGRA32, 0.0, 1);
    // Release takes what Tag returns, not the acquired pointer. After it the test holds no frame,
    // only the key to look it up with.
    pool->Release(pool->Tag(frame, key, S_OK, 0, 0));
  }
  bool Cached() {
    HRESULT code = S_OK;
    // Exactly 1 counts as a hit; the stored result code is fetched but not compared.
    return pool->IsCached(key, &code) == 1;
  }
  QZMEDIA* AddMedia(const wchar_t* path, int streamType) {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(Project_GetMediaList(project)->FindOrCreate(path, nullptr, 0, &media), S_OK);
    media->AddStream(streamType, 100);
    return media;
  }
  QZPROJECT* project = nullptr;
  CImageBufferPool* pool = nullptr;
  IHash* key = nullptr;
};

TEST_F(EngineChanges, AChangedMediaRecordWithVideoClearsTheFrameCache) {
  CacheFrame();
  QZMEDIA* audio = AddMedia(L"C:\\media\\sound.wav", QZSTREAM_AUDIO);
  // The flag alone does nothing here: the record must also have a video stream, and word 0 must
  // carry the media bit.
  audio->flags |= QZMEDIA_F_CHANGED;
  const uint32_t media[4] = {kEngineMediaChanged, 0, 0, 0};
  RenderEngineRefreshResult r{};
  ASSERT_EQ(RenderEngine_OnRefresh(media, project, pool, nullptr, &r), S_OK);
  EXPECT_FALSE(r.cacheCleared) << "a changed record without video keeps the cache";
  EXPECT_TRUE(Cached());
  QZMEDIA* video = AddMedia(L"C:\\media\\clip.avi", QZSTREAM_VIDEO);
  const uint32_t other[4] = {0, 0, 0, 0};
  ASSERT_EQ(RenderEngine_OnRefresh(other, project, pool, nullptr, &r), S_OK);
  EXPECT_TRUE(Cached());
  // The media bit is set and a video record now exists, but that record is not flagged, so the
  // frame must survive.
  ASSERT_EQ(RenderEngine_OnRefresh(media, project, pool, nullptr, &r), S_OK);
  EXPECT_TRUE(Cached()) << "an unchanged video record keeps the cache";
  video->flags |= QZMEDIA_F_CHANGED;
  ASSERT_EQ(RenderEngine_OnRefresh(media, project, pool, nullptr, &r), S_OK);
  EXPECT_TRUE(r.cacheCleared);
  EXPECT_FALSE(Cached());
  // CacheFrame leaves the key to the test, which uses it for the last lookup before letting it go.
  key->Release();
}

TEST_F(EngineChanges, AVideoFormatChangeRescalesTrackMotionAndRepaintsTheMotionWindows) {
  QZTRACK* audio = nullptr;
  QZTRACK* video = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio, project, 2, 0, L"A", FALSE)));
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, 1, L"V", FALSE)));
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(video, nullptr);
  VideoMotionRecord motion{};
  VideoMotionRecord* saved = video->video.motion;
  // The track borrows a record on this test's stack. The saved pointer must be back before the
  // test returns, since TearDown then destroys the project with its tracks.
  video->video.motion = &motion;
  Views views;
  const uint32_t format[4] = {0, 0, kEngineVideoFormatChanged, 0};
  RenderEngineRefreshResult r{};
  ASSERT_EQ(RenderEngine_OnRefresh(format, project, pool, &views, &r), S_OK);
  EXPECT_EQ(r.tracksRescaled, 1) << "the video track, not the audio track";
  EXPECT_EQ(views.invalidated, 1);
  const uint32_t none[4] = {0, 0, 0, 0};
  ASSERT_EQ(RenderEngine_OnRefresh(none, project, pool, &views, &r), S_OK);
  // The result record is reused, so the count must be written anew by each call: 1 before, 0 now.
  // The view counter adds up instead and stays at 1.
  EXPECT_EQ(r.tracksRescaled, 0);
  EXPECT_EQ(views.invalidated, 1);
  video->video.motion = saved;
}

TEST_F(EngineChanges, ThePreviewShowsTheFrameAgainOnlyWhenItExists) {
  Views views;
  const uint32_t words[4] = {kEngineShowFrame | kEngineShowFrameWhenIdle | kEngineRelayoutPreview, 0, 0, 0};
  // Preview requests need no project, pool or result record. Three bits in one word must each
  // reach their own view call, once.
  ASSERT_EQ(RenderEngine_OnRefresh(words, nullptr, nullptr, &views, nullptr), S_OK);
  EXPECT_EQ(views.shown, 1);
  EXPECT_EQ(views.idle, 1);
  EXPECT_EQ(views.relayout, 1);
  views.exists = false;
  ASSERT_EQ(RenderEngine_OnRefresh(words, nullptr, nullptr, &views, nullptr), S_OK);
  EXPECT_EQ(views.shown, 1);
  // Missing change words are refused even though views are supplied.
  EXPECT_EQ(RenderEngine_OnRefresh(nullptr, nullptr, nullptr, &views, nullptr), E_POINTER);
}

}  // namespace
