// A project's tracks pan by their own pan law and, on a 5.1 master, reach
// only the speakers their surround channel mask names, as the project
// stores them: the mixdown of a stereo WAV event equals the law's gains
// applied to the file's samples, with one and eight workers alike.
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/engine/tests/mixrender.h"
#include "audio/engine/tests/projectmixdown.h"
#include "framework/appprefs.h"
#include "model/core/track.h"

namespace {

constexpr int64_t kTrackPanProjectFrames = 9000;
constexpr int64_t kEventAt = 500;
constexpr int64_t kEventFrames = 7000;

// Different values on every frame and on each channel.
int16_t Sample(int64_t frame, int channel) {
  return channel == 0 ? int16_t((frame * 37) % 20011 - 10005) : int16_t((frame * 53) % 16001 - 8000);
}
double TrackPanProjectSource(int64_t frame, int channel) {
  if (frame < kEventAt || frame >= kEventAt + kEventFrames) return 0.0;
  return Sample(frame - kEventAt, channel) / 32768.0;
}

class TrackPanProjectTest : public ProjectMixdownTest {
 protected:
  void SetUp() override {
    ProjectMixdownTest::SetUp();
    media_ = Open(WriteFile(L"pan", ProjectMixdown_Wav(kMixRate, 2, kEventFrames, &Sample)));
    ASSERT_NE(nullptr, media_);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track_, project, QZTRACK_AUDIO, -1, L"panned", FALSE)));
    ASSERT_NE(nullptr, AddEvent(track_, Time(kEventAt), Time(kEventFrames), media_));
  }
  QZMEDIA* media_ = nullptr;
  QZTRACK* track_ = nullptr;
};

TEST_F(TrackPanProjectTest, EachTrackPansByItsOwnLaw) {
  const struct {
    int32_t law;
    float pan;
  } cases[] = {{0, 0.0f},  {0, -0.5f}, {0, 0.75f}, {1, 0.0f},  {1, -0.5f}, {2, 0.75f}, {2, -0.25f},
               {3, 0.0f},  {3, 0.5f},  {4, -0.5f}, {4, 1.0f},  {5, 0.25f}, {6, 0.5f},  {-1, -0.5f}};
  for (const auto& k : cases) {
    track_->audio.panType = k.law;
    track_->audio.params[0] = k.pan;
    // A law outside the table is the first one.
    const MixRenderGains g = MixRender_StereoGains(k.law >= 0 && k.law <= 5 ? k.law : 0, k.pan);
    const std::vector<float> one = Mixdown(kTrackPanProjectFrames, 1);
    for (int64_t n = 0; n < kTrackPanProjectFrames; ++n) {
      const double left = TrackPanProjectSource(n, 0), right = TrackPanProjectSource(n, 1);
      ASSERT_NEAR(g.g0 * left + g.g3 * right, one[size_t(2 * n)], 2e-6)
          << "law " << k.law << " pan " << k.pan << " frame " << n;
      ASSERT_NEAR(g.g1 * right + g.g2 * left, one[size_t(2 * n + 1)], 2e-6)
          << "law " << k.law << " pan " << k.pan << " frame " << n;
    }
    const std::vector<float> eight = Mixdown(kTrackPanProjectFrames, 8);
    EXPECT_EQ(0, std::memcmp(one.data(), eight.data(), one.size() * sizeof(float)))
        << "law " << k.law << ": one and eight workers";
  }
}

TEST_F(TrackPanProjectTest, OnASurroundMasterATrackReachesTheSpeakersItsMaskNames) {
  project->audioProps->masterBusMode = kMasterModeSurround;
  track_->audio.params[0] = -0.25f;  // pan
  track_->audio.params[1] = 0.5f;    // towards the front
  track_->audio.params[2] = 0.5f;    // half to the centre
  // The tracks' and the new buses' default speakers told apart.
  constexpr int32_t kTrackDefault = 0x7, kBusDefault = 0x33;
  const int32_t keptTrackDefault = g_appPrefs.defaultPanMode, keptBusDefault = g_appPrefs.busSurroundMask;
  g_appPrefs.defaultPanMode = kTrackDefault;
  g_appPrefs.busSurroundMask = kBusDefault;
  const struct {
    const char* name;
    int32_t law;
    int32_t mask;      // the track's surround channel mask
    uint32_t speakers; // what it plays on
  } cases[] = {
      {"every speaker but the LFE", 1, 0x37, 0x37},
      {"front only", 1, 0x3, 0x3},
      {"front and centre by balance", 3, 0x7, 0x7},
      {"the LFE alone", 0, 0x8, 0x8},
      {"rear only, film", 5, 0x30, 0x30},
      {"no speaker named: the tracks' default", 1, 0, uint32_t(kTrackDefault)},
  };
  constexpr int32_t kSix = 6;
  for (const auto& k : cases) {
    track_->audio.panType = k.law;
    track_->audio.panMode = k.mask;
    const std::vector<float> one = Mixdown(kTrackPanProjectFrames, 1, kSix);
    bool sounded[kSix] = {};
    for (int64_t n = 0; n < kTrackPanProjectFrames; ++n) {
      double six[kSix];
      MixRender_PanSix({1.0f, 1.0f, -0.25f, 0.5f, 0.5f, 0.0f, k.speakers}, k.law, TrackPanProjectSource(n, 0), TrackPanProjectSource(n, 1), six);
      for (int c = 0; c < kSix; ++c) {
        const float got = one[size_t(kSix * n + c)];
        ASSERT_NEAR(six[c], got, 2e-6) << k.name << ", frame " << n << " channel " << c;
        sounded[c] = sounded[c] || got != 0.0f;
      }
    }
    // A speaker the mask leaves out stays silent.
    const uint32_t bits[kSix] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20};
    for (int c = 0; c < kSix; ++c) {
      if (!(k.speakers & bits[c])) {
        EXPECT_FALSE(sounded[c]) << k.name << ", channel " << c;
      }
    }
    const std::vector<float> eight = Mixdown(kTrackPanProjectFrames, 8, kSix);
    EXPECT_EQ(0, std::memcmp(one.data(), eight.data(), one.size() * sizeof(float)))
        << k.name << ": one and eight workers";
  }
  g_appPrefs.defaultPanMode = keptTrackDefault;
  g_appPrefs.busSurroundMask = keptBusDefault;
}

}  // namespace
