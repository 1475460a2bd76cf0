// The frames an effect reads as its source through the frame entry points:
// on a media record's own chain the media's frame at the asked time, on an
// event's fade-in or fade-out transition the frame of the event or of its
// neighbour on the track at the same moment of the timeline; each against
// ffmpeg's decode of the same DV file at the media frame it must show. A
// side without an event is blank, a time outside the source has no frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/core/event.h"
#include "video/buffers/imagebuffer.h"
#include "video/frames/frameentry.h"
#include "video/tests/engineproject.h"
#include "video/tests/framefixtures.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;
using enginetest::ServicesScope;

constexpr double kDvAspect = 1.0926;
constexpr int32_t kWidth = 720, kHeight = 576;
constexpr int64_t kMediaFrames = 50;
constexpr int64_t kFrame = kSecond / 25;
constexpr double kMinPsnr = 40.0;
constexpr int32_t kFrom = 1, kTo = 2;
constexpr int64_t kNoFrame = -1, kBlank = -2;

// Which owner a case asks through.
enum Owner { kMedia, kFirstFadeIn, kFirstFadeOut, kSecondFadeIn, kSecondFadeOut };

struct Case {
  const char* name;
  Owner owner;
  int32_t clipKind;
  int64_t time;      // 100-ns units from the owner's start
  int64_t expected;  // the media frame shown, kNoFrame or kBlank
};

// First event 0 to 1.2 s from the media's start, fading out over its last
// 0.4 s; second event 0.8 to 1.8 s from media time 0.4 s, fading in over 0.4 s.
const Case kCases[] = {
    {"media at its start", kMedia, 0, 0, 0},
    {"media at 1.2 s", kMedia, 0, 30 * kFrame, 30},
    {"media at its last frame", kMedia, 0, 49 * kFrame, 49},
    {"media at its length", kMedia, 0, kMediaFrames * kFrame, kNoFrame},
    {"media before its start", kMedia, 0, -kFrame, kNoFrame},
    {"fade-in, outgoing side: the event before", kSecondFadeIn, kFrom, 5 * kFrame, 25},
    {"fade-in, incoming side: the event itself", kSecondFadeIn, kTo, 5 * kFrame, 15},
    {"fade-in, outgoing side past the event before", kSecondFadeIn, kFrom, 10 * kFrame, kNoFrame},
    {"fade-in without an event before", kFirstFadeIn, kFrom, 0, kBlank},
    {"fade-out, outgoing side: the event itself", kFirstFadeOut, kFrom, 3 * kFrame, 23},
    {"fade-out, incoming side: the event after", kFirstFadeOut, kTo, 3 * kFrame, 13},
    {"fade-out without an event after", kSecondFadeOut, kTo, 0, kBlank},
};

TEST(EffectSource, MediaAndTransitionInputsShowTheirMediaFrame) {
  REQUIRE_FRAME_FIXTURES();
  const std::vector<uint8_t> reference = frametest::ReadAll(frametest::Fixture(L"dv625.avi.bgra"));
  const size_t frameBytes = size_t(kWidth) * kHeight * 4;
  ASSERT_EQ(reference.size(), frameBytes * kMediaFrames);
  frametest::ManagerScope manager;
  EngineProject p(manager.get());
  p.SetOutput({kWidth, kHeight, kDvAspect, 1});
  QZMEDIA* media = p.AddMedia(L"dv625.avi", kWidth, kHeight, kDvAspect, kMediaFrames);
  ASSERT_NE(media, nullptr);
  QZTRACK* track = p.AddTrack(1.0f);
  QZEVENT* first = p.AddEvent(track, media, 0, 30 * kFrame, 0);
  QZEVENT* second = p.AddEvent(track, media, 20 * kFrame, 25 * kFrame, 10 * kFrame);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->fade.fadeOut = 10 * kFrame;
  second->fade.fadeIn = 10 * kFrame;
  p.Finish();
  ServicesScope services(0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    VideoFxOwnerRef owner{};
    switch (c.owner) {
      case kMedia: owner.Set(kVideoFxOwnerMedia, media, 0); break;
      case kFirstFadeIn: owner.Set(kVideoFxOwnerFadeIn, first, 0); break;
      case kFirstFadeOut: owner.Set(kVideoFxOwnerFadeOut, first, 0); break;
      case kSecondFadeIn: owner.Set(kVideoFxOwnerFadeIn, second, 0); break;
      case kSecondFadeOut: owner.Set(kVideoFxOwnerFadeOut, second, 0); break;
    }
    VideoFrameContextRef context{p.get(), 0};
    CImageBuffer* buffer = nullptr;
    const HRESULT hr = VideoFrame_GetForEffectSource(c.time, owner, c.clipKind, &context, 0, 0, 1, nullptr, nullptr,
                                                     nullptr, nullptr, &buffer);
    if (c.expected == kNoFrame) {
      EXPECT_EQ(hr, kVideoFrameNone);
      EXPECT_EQ(buffer, nullptr);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), kWidth);
    EXPECT_EQ(std::abs(buffer->GetHeight()), kHeight);
    if (c.expected == kBlank) {
      const std::vector<uint8_t> black(frameBytes, 0);
      EXPECT_EQ(frametest::PsnrAgainst(buffer, black.data()), 99.0) << "transparent black";
    } else {
      const double psnr = frametest::PsnrAgainst(buffer, reference.data() + frameBytes * size_t(c.expected));
      EXPECT_GE(psnr, kMinPsnr) << "media frame " << c.expected;
      const int64_t neighbour = c.expected > 0 ? c.expected - 1 : c.expected + 1;
      EXPECT_GT(psnr, frametest::PsnrAgainst(buffer, reference.data() + frameBytes * size_t(neighbour)) + 1.0)
          << "not the frame beside it";
    }
    ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  }
}

}  // namespace
