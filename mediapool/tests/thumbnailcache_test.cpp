// The media pool's thumbnail cache as the thumbnail view uses it: which
// pictures a request evicts, a still's alpha shown over the checkerboard,
// one new picture a paint pass, and where the view lays its boxes out.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/dib/qzdibalpha.h"
#include "media/mediarecord.h"
#include "media/streamsettings.h"
#include "mediapool/tests/poolfixture.h"
#include "mediapool/thumbnailcache.h"
#include "mediapool/thumbnailmetrics.h"

namespace {

constexpr uint32_t kFillerFirstId = 100000;  // beyond any imported media's id

// Cache entries of no picture for the eviction cases, one media id each,
// painted `age` passes before the clock (the entry of `oldest` one pass
// earlier still).
void Fill(ThumbnailCache* cache, QZMEDIA* stand, int count, int age, int oldest) {
  for (int i = 0; i < count; ++i) {
    const int32_t use = cache->clock - age - (i == oldest ? 1 : 0);
    cache->entries.push_back({stand, kFillerFirstId + static_cast<uint32_t>(i), use, {}, {}});
  }
}

bool Holds(const ThumbnailCache& cache, uint32_t id) {
  return std::any_of(cache.entries.begin(), cache.entries.end(), [&](const ThumbnailEntry& e) { return e.mediaId == id; });
}

}  // namespace

// A request for a new picture with `count` pictures cached, all painted
// `age` passes ago and one a pass before that: what is cached after it.
TEST_F(PoolTest, ANewPictureEvictsOnlyWhatTheLimitsAllow) {
  QZMEDIA* media = Import(Png(L"new.png"));
  ASSERT_NE(media, nullptr);
  struct Case {
    const char* what;
    int count, age;
    size_t after;
    bool oldestKept;
  } const cases[] = {
      {"49 old entries: nothing evicted", 49, 10, 50, true},
      {"50 entries, the oldest 6 passes ago: it goes", 50, 5, 50, false},
      {"50 entries painted in the last four passes: all kept", 50, 3, 51, true},
      {"99 entries painted in the last four passes: all kept", 99, 0, 100, true},
      {"100 entries painted this pass: one goes all the same", 100, 0, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThumbnailCache cache;
    cache.clock = 20;
    const int oldest = c.count / 2;
    Fill(&cache, media, c.count, c.age, oldest);
    const ThumbnailEntry* entry = ThumbnailCache_Get(&cache, media);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->media, media);
    EXPECT_EQ(cache.entries.size(), c.after);
    EXPECT_EQ(Holds(cache, kFillerFirstId + oldest), c.oldestKept);
    EXPECT_TRUE(std::is_sorted(cache.entries.begin(), cache.entries.end(),
                               [](const ThumbnailEntry& a, const ThumbnailEntry& b) { return a.mediaId < b.mediaId; }));
  }
}

// A cached picture asked for again with 100 recent pictures cached: another
// one goes, never the one answered; an offline media keeps showing its
// picture, one not cached fails.
TEST_F(PoolTest, ACachedPictureIsKeptWhileOthersGo) {
  QZMEDIA* media = Import(Png(L"kept.png"));
  QZMEDIA* other = Import(Png(L"other.png"));
  ASSERT_NE(media, nullptr);
  ASSERT_NE(other, nullptr);
  ThumbnailCache cache;
  cache.clock = 20;
  ASSERT_NE(ThumbnailCache_Get(&cache, media), nullptr);
  Fill(&cache, media, kThumbUpperLimit - 1, 0, -1);
  ASSERT_EQ(cache.entries.size(), size_t(kThumbUpperLimit));
  media->flags |= QZMEDIA_F_OFFLINE;
  other->flags |= QZMEDIA_F_OFFLINE;
  const ThumbnailEntry* entry = ThumbnailCache_Get(&cache, media);
  ASSERT_NE(entry, nullptr) << "an offline media cached while online shows its picture";
  EXPECT_EQ(entry->media, media);
  EXPECT_EQ(cache.entries.size(), size_t(kThumbUpperLimit - 1));
  EXPECT_EQ(ThumbnailCache_Get(&cache, other), nullptr) << "an offline media not cached has no picture";
  media->flags &= ~QZMEDIA_F_OFFLINE;
  other->flags &= ~QZMEDIA_F_OFFLINE;
}

// A still whose alpha is straight shows the checkerboard's light and darker
// grey squares of 8 pixels from the picture's corner where it is
// transparent, its colour where it is opaque, and the colour blended over
// the squares between (its alpha read as straight as it is imported); made
// of no alpha ("None") it shows its colours as they are.
TEST_F(PoolTest, AStillsAlphaIsShownOverTheCheckerboard) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < kThumbHeight; ++y)
    for (int x = 0; x < kThumbWidth; ++x) {
      const uint8_t alpha = x < kThumbWidth / 3 ? 0 : x < 2 * kThumbWidth / 3 ? 128 : 255;
      rgba.insert(rgba.end(), {200, 40, 20, alpha});
    }
  const std::wstring path = folder_.Path() + L"\\cut out.png";
  test_media::WriteBytes(path, test_media::PngOfPixels(kThumbWidth, kThumbHeight, 4, rgba));
  QZMEDIA* media = Import(path);
  ASSERT_NE(media, nullptr);
  MediaStream* stream = media->FindStream(kMediaStreamVideo);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(MediaStream_AlphaType(stream), QZALPHA_STRAIGHT) << "a PNG with alpha is imported as straight";
  MediaStream_SetUserAlpha(stream, QZALPHA_NONE);
  ThumbnailCache cache;
  ThumbnailEntry* plain = const_cast<ThumbnailEntry*>(ThumbnailCache_Get(&cache, media));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->pixels[size_t(kThumbHeight - 1) * kThumbWidth] & 0xFFFFFF, 0xC82714u)
      << "a still made of no alpha shows its colours as they are";
  // The alpha type the media properties set back: straight.
  MediaStream_SetUserAlpha(stream, QZALPHA_STRAIGHT);
  ThumbnailCache_Clear(&cache);
  const ThumbnailEntry* entry = ThumbnailCache_Get(&cache, media);
  ASSERT_NE(entry, nullptr);
  const RECT& p = entry->picture;
  ASSERT_EQ(p.right - p.left, kThumbWidth) << "the still fills the box";
  ASSERT_EQ(p.bottom - p.top, kThumbHeight);
  constexpr int kLight = 204, kDark = 153, kTolerance = 2;
  int worst = 0;
  for (int y = 0; y < kThumbHeight; ++y)
    for (int x = 0; x < kThumbWidth; ++x) {
      const uint32_t shown = entry->pixels[size_t(kThumbHeight - 1 - y) * kThumbWidth + x];  // bottom-up
      const int grey = ((x / 8 + y / 8) & 1) ? kDark : kLight;
      const int alpha = rgba[(size_t(y) * kThumbWidth + x) * 4 + 3];
      const int want[3] = {20, 40, 200};  // blue, green, red
      for (int c = 0; c < 3; ++c) {
        const int expected = (grey * (255 - alpha) + want[c] * alpha + 127) / 255;
        worst = std::max(worst, std::abs(int((shown >> (8 * c)) & 0xFF) - expected));
      }
    }
  EXPECT_LE(worst, kTolerance) << "a pixel strays from the still over the checkerboard";
}

// The view makes one missing picture a paint pass; its timer lets the next
// pass make the next one, until every shown item has its picture.
TEST_F(PoolTest, TheThumbnailViewMakesOnePictureAPass) {
  constexpr int kStills = 3;
  for (int i = 0; i < kStills; ++i) ASSERT_NE(Import(Png((L"still" + std::to_wstring(i) + L".png").c_str())), nullptr);
  MediaPool_SetViewMode(pool, kPoolViewThumbnails);
  ThumbnailCache_Clear(&pool->thumbs);
  pool->thumbsDue = true;
  const int64_t before = pool->thumbs.made;
  RedrawWindow(pool->list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(pool->thumbs.made - before, 1) << "one picture in the first pass";
  RedrawWindow(pool->list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(pool->thumbs.made - before, 1) << "a pass before the timer makes none";
  for (int i = 0; i < 100 && pool->thumbs.made - before < kStills; ++i) {
    Sleep(kThumbsDueMs);
    Pump();
  }
  EXPECT_EQ(pool->thumbs.made - before, kStills) << "the timer brings the rest";
  EXPECT_EQ(pool->thumbs.entries.size(), size_t(kStills));
}

// The box lies near the top of a tall icon rectangle and in the middle of a
// low one, centred across a wide one.
TEST(ThumbnailMetrics, TheBoxFollowsTheIconRectangle) {
  struct Box {
    RECT icon, box;
  } const boxes[] = {
      {{10, 20, 118, 100}, {16, 25, 112, 97}},  // tall and wide: 5 below the top, centred across
      {{10, 20, 106, 96}, {10, 22, 106, 94}},   // low: centred down
  };
  for (const Box& b : boxes) {
    const RECT got = MediaPool_ThumbnailBox(b.icon);
    EXPECT_TRUE(EqualRect(&got, &b.box)) << got.left << "," << got.top << " " << got.right << "," << got.bottom;
  }
}
