// A track's automated parameters that have no envelope (or a bypassed one)
// shape what it plays by the values they were set to: the volume and send
// levels multiply the fader and send levels, the pan adds to the track's pan,
// a non-zero mute mutes the track. A playing envelope rules instead. Every
// case is the mixdown of a stereo WAV event compared with the gains worked
// out here, with one and eight workers alike.
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/engine/tests/projectmixdown.h"
#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/core/track.h"

namespace {

constexpr int64_t kTrackAutomationProjectFrames = 6000;
constexpr int64_t kTrackAutomationProjectEventAt = 300;
constexpr int64_t kTrackAutomationProjectEventFrames = 5000;

int16_t TrackAutomationProjectSample(int64_t frame, int channel) {
  return channel == 0 ? int16_t((frame * 41) % 20011 - 10005) : int16_t((frame * 59) % 16001 - 8000);
}
double TrackAutomationProjectSource(int64_t frame, int channel) {
  if (frame < kTrackAutomationProjectEventAt || frame >= kTrackAutomationProjectEventAt + kTrackAutomationProjectEventFrames) return 0.0;
  return TrackAutomationProjectSample(frame - kTrackAutomationProjectEventAt, channel) / 32768.0;
}

// The add-channels law: what leaves one side is added to the other.
void AddChannels(double pan, double left, double right, double* outLeft, double* outRight) {
  if (pan < 0) *outLeft = left - pan * right, *outRight = (pan + 1.0) * right;
  else *outLeft = (1.0 - pan) * left, *outRight = right + pan * left;
}

// A bus without a strip channel plays centred by the constant-power law.
constexpr double kBusCentreGain = 0.70710678118654752;

class TrackAutomationProjectTest : public ProjectMixdownTest {
 protected:
  void SetUp() override {
    ProjectMixdownTest::SetUp();
    media_ = Open(WriteFile(L"automation", ProjectMixdown_Wav(kMixRate, 2, kTrackAutomationProjectEventFrames, &TrackAutomationProjectSample)));
    ASSERT_NE(nullptr, media_);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track_, project, QZTRACK_AUDIO, -1, L"automated", FALSE)));
    ASSERT_NE(nullptr, AddEvent(track_, Time(kTrackAutomationProjectEventAt), Time(kTrackAutomationProjectEventFrames), media_));
    ASSERT_NE(nullptr, track_->automation);
    track_->audio.panType = 0;  // add channels
  }
  void Store(int32_t type, int32_t index, float value) { track_->automation->StoreValue(type, index, 0, value); }
  // An envelope of one value from frame 0 on, playing or bypassed.
  void AddFlatEnvelope(int32_t key, float value, bool bypassed) {
    tQZENVELOPE_PT point = {};
    point.value = value;
    point.curve = kCurveHold;
    ASSERT_EQ(S_OK, EnvelopeList_Add(&track_->envelopes, 0, Time(kTrackAutomationProjectFrames), 0.0f, 4.0f, value, key, 1, &point));
    Envelope* e = EnvelopeList_Find(&track_->envelopes, key);
    ASSERT_NE(nullptr, e);
    if (bypassed) e->flags |= kEnvelopeInactive;
  }
  QZMEDIA* media_ = nullptr;
  QZTRACK* track_ = nullptr;
};

TEST_F(TrackAutomationProjectTest, ParametersWithoutAPlayingEnvelopeScaleMoveAndMuteTheTrack) {
  const struct {
    const char* name;
    float fader, trackPan;       // the track's own volume and pan
    float volume, pan, mute;     // automation values of parameters 1, 3 and 19
    int32_t envelopeKey;         // -1 none
    float envelopeValue;
    bool bypassed;
    float sendLevel, sendValue;  // a pre-fader send into bus 1 (level 0: none) and parameter 14's value
    double gain, panned;         // what the test expects of the track's own path
  } cases[] = {
      {"reset values leave the track as its controls set it", 0.8f, -0.25f, 1.0f, 0.0f, 0.0f, -1, 0, false, 0, 1, 0.8,
       -0.25},
      {"the volume value multiplies the fader", 0.8f, 0.0f, 0.5f, 0.0f, 0.0f, -1, 0, false, 0, 1, 0.4, 0.0},
      {"the pan value adds to the track's pan", 1.0f, -0.25f, 1.0f, 0.5f, 0.0f, -1, 0, false, 0, 1, 1.0, 0.25},
      {"and the sum stays within full right", 1.0f, 0.5f, 1.0f, 0.75f, 0.0f, -1, 0, false, 0, 1, 1.0, 1.0},
      {"a bypassed volume envelope gives way to the value", 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, kEnvVolume, 0.25f, true, 0,
       1, 0.5, 0.0},
      {"a playing volume envelope rules over the value", 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, kEnvVolume, 0.25f, false, 0, 1,
       0.25, 0.0},
      {"a non-zero mute value mutes the track", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, -1, 0, false, 0, 1, 0.0, 0.0},
      {"a playing mute envelope rules over the mute value", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, kEnvMute, 1.0f, false, 0, 1,
       1.0, 0.0},
      {"the send value multiplies the send's level", 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1, 0, false, 0.5f, 0.5f, 1.0,
       0.0},
      {"a muted track still plays its pre-fader send", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, -1, 0, false, 0.5f, 0.5f, 0.0,
       0.0},
      {"a send value of 0 silences the send", 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1, 0, false, 0.5f, 0.0f, 1.0, 0.0},
  };
  project->audioProps->busCount = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvelopeList_Clear(&track_->envelopes);
    track_->audio.volume = c.fader;
    track_->audio.params[0] = c.trackPan;
    track_->audio.busSends[0] = {0, c.sendLevel};  // flags 0: before the fader
    Store(kParamVolume, 0, c.volume);
    Store(kParamPan, 0, c.pan);
    Store(kParamMute, 0, c.mute);
    Store(kParamBusSendLevel, 0, c.sendValue);
    if (c.envelopeKey >= 0) AddFlatEnvelope(c.envelopeKey, c.envelopeValue, c.bypassed);
    const double send = double(c.sendLevel) * c.sendValue * kBusCentreGain;
    const std::vector<float> one = Mixdown(kTrackAutomationProjectFrames, 1);
    for (int64_t n = 0; n < kTrackAutomationProjectFrames; ++n) {
      double left = 0, right = 0;
      AddChannels(c.panned, TrackAutomationProjectSource(n, 0), TrackAutomationProjectSource(n, 1), &left, &right);
      ASSERT_NEAR(c.gain * left + send * TrackAutomationProjectSource(n, 0), one[size_t(2 * n)], 2e-6) << "frame " << n;
      ASSERT_NEAR(c.gain * right + send * TrackAutomationProjectSource(n, 1), one[size_t(2 * n + 1)], 2e-6) << "frame " << n;
    }
    const std::vector<float> eight = Mixdown(kTrackAutomationProjectFrames, 8);
    EXPECT_EQ(0, std::memcmp(one.data(), eight.data(), one.size() * sizeof(float))) << "one and eight workers";
  }
}

}  // namespace
