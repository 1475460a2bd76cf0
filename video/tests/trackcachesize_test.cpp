// The 3-D track-cache size from the preferences to the renderers: the video
// services' start applies "Max Track Cache Elements for 3D Rendering" and
// "Max Total Cache Elements for 3D Rendering" over the render threads, and
// every renderer made afterwards keeps that many 3-D scenes; a renderer made
// before a change keeps its own size, one made after gets the new one.
#include <gtest/gtest.h>

#include "framework/appprefs.h"
#include "kernel/dib/qzpixeltype.h"
#include "video/compositing/renderer.h"
#include "video/frames/renderservices.h"

namespace {

RendererSettings SmallFrame() {
  RendererSettings settings{};
  settings.pixelType = QZPIXEL_BGRA32;
  settings.width = 32;
  settings.height = 18;
  settings.scaleX = settings.scaleY = 1;
  return settings;
}

class TrackCacheSize : public testing::Test {
 protected:
  void SetUp() override { saved_ = g_appPrefs.video; }
  void TearDown() override { g_appPrefs.video = saved_; }
  AppVideoPrefs saved_;
};

TEST_F(TrackCacheSize, ThePreferencesSizeEachRendererMadeAfterThem) {
  struct Case {
    const char* name;
    int32_t perTrack, total, minThreads, maxThreads, disableMultiCore;
    int32_t expected;
  };
  // Two threads at most, fewer than this machine's processors.
  const Case cases[] = {
      {"the per-track number within the total", 3, 100, 1, 2, 0, 3},
      {"the total shared by the threads", 8, 6, 1, 2, 0, 3},
      {"the total just enough for both threads", 8, 16, 1, 2, 0, 8},
      {"multi-core rendering off: one thread has the total", 8, 6, 1, 2, 1, 6},
      {"no scenes kept", 0, 16, 1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.video.maxTrackCacheElements3D = c.perTrack;
    g_appPrefs.video.maxTotalCacheElements3D = c.total;
    g_appPrefs.video.minRenderThreads = c.minThreads;
    g_appPrefs.video.maxRenderThreads = c.maxThreads;
    g_appPrefs.video.disableMultiCoreRendering = c.disableMultiCore;
    ASSERT_EQ(VideoServices_Start(), S_OK);
    CVideoServices* services = GetVideoServices();
    CRenderer* renderer = services->AcquireRenderer(SmallFrame());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetTrackCacheSize(), c.expected);
    services->ReleaseRenderer(renderer);
    VideoServices_Stop();
  }
}

TEST_F(TrackCacheSize, AChangedSizeReachesTheRenderersMadeAfterTheChange) {
  g_appPrefs.video.maxTrackCacheElements3D = 2;
  g_appPrefs.video.maxTotalCacheElements3D = 100;
  ASSERT_EQ(VideoServices_Start(), S_OK);
  CVideoServices* services = GetVideoServices();
  CRenderer* before = services->AcquireRenderer(SmallFrame());
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->GetTrackCacheSize(), 2);
  g_appPrefs.video.maxTrackCacheElements3D = 5;
  VideoServices_ApplyPreferences(false);
  // The first renderer is still lent: the next borrower gets a new one.
  CRenderer* after = services->AcquireRenderer(SmallFrame());
  ASSERT_NE(after, nullptr);
  ASSERT_NE(after, before);
  EXPECT_EQ(after->GetTrackCacheSize(), 5);
  EXPECT_EQ(before->GetTrackCacheSize(), 2) << "a renderer keeps the size it was made with";
  services->ReleaseRenderer(after);
  services->ReleaseRenderer(before);
  VideoServices_Stop();
}

}  // namespace
