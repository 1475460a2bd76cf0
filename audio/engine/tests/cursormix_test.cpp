// Cursor-time mixing: with the plan's cursor set, every chunk of a track is
// mixed with its volume, pan and mute envelopes read once, at the cursor,
// for all its frames (a muted cursor leaves only the pre-fader send); the
// mix is compared sample by sample with the gains worked out here at the
// cursor, with one and four workers; a bus's envelopes are read at the
// cursor as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/tests/envelopeformulas.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"

namespace {

constexpr uint32_t kCursorMixRate = 48000;
constexpr int64_t kCursorMixFrames = 9000;  // several chunks
// The envelopes' points lie on frames whose times are whole 100-ns ticks.

tQZENVELOPE_PT CursorMixAt(int64_t frame, float value, int32_t curve) {
  tQZENVELOPE_PT p = {};
  p.time = frame * 10000000 / kCursorMixRate;
  p.value = value;
  p.curve = curve;
  return p;
}

double CursorMixSource(int64_t n, int c) { return FakeSample(n, c) / 32768.0; }

class CursorMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskReaderSettings s;
    s.bufferBytes = 16384;
    s.poolMinBytes = 16384 * 64;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
    ASSERT_EQ(S_OK, Envelope_Create(&volume, 0.0f, 4.0f, 1.0f, kEnvVolume, int32_t(volumePoints.size()),
                                    volumePoints.data()));
    ASSERT_EQ(S_OK, Envelope_Create(&pan, -1.0f, 1.0f, 0.0f, kEnvPan, int32_t(panPoints.size()), panPoints.data()));
    ASSERT_EQ(S_OK, Envelope_Create(&mute, 0.0f, 1.0f, 1.0f, kEnvMute, int32_t(mutePoints.size()), mutePoints.data()));
  }
  void TearDown() override {
    DiskReader_Purge(reader, &stream);
    for (Envelope* e : {volume, pan, mute}) Envelope_Destroy(e);
    DiskReader_Destroy(&reader);
  }
  // A track at half volume with its three envelopes on the master, and a
  // pre-fader send of 0.25 into bus 0 (adding channels, centred: unity).
  MixPlan Plan(int64_t cursor) {
    MixPlan plan;
    plan.format = MixPlan_Format(kCursorMixRate);
    plan.cursorFrame = cursor;
    plan.buses.push_back(MixPlanBus_Default());
    plan.buses[0].panLaw = PANLAW_ADD_CHANNELS;
    MixPlanTrack t = MixPlanTrack_Default();
    t.panLaw = PANLAW_ADD_CHANNELS;
    t.volume = 0.5f;
    t.volumeEnvelope = volume;
    t.panEnvelope = pan;
    t.muteEnvelope = mute;
    MixPlanSend send = {0, 0.25f, 0.0f};
    send.preFader = true;
    t.sends.push_back(send);
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kCursorMixFrames));
    plan.tracks.push_back(t);
    return plan;
  }

  std::vector<tQZENVELOPE_PT> volumePoints = {CursorMixAt(0, 0.2f, 4), CursorMixAt(6000, 1.0f, 1)};
  std::vector<tQZENVELOPE_PT> panPoints = {CursorMixAt(0, 0.8f, 1), CursorMixAt(6900, -0.6f, 1)};  // stored negated
  std::vector<tQZENVELOPE_PT> mutePoints = {CursorMixAt(0, 1.0f, 0), CursorMixAt(4800, 0.0f, 0), CursorMixAt(7800, 1.0f, 0)};
  FakeAudioStream stream{kCursorMixFrames, kCursorMixRate, 2};
  DiskReader* reader = nullptr;
  Envelope *volume = nullptr, *pan = nullptr, *mute = nullptr;
};

TEST_F(CursorMixTest, EveryFrameTakesTheEnvelopesValuesAtTheCursor) {
  for (const int64_t cursor : {int64_t(0), int64_t(1500), int64_t(4799), int64_t(4800), int64_t(6500), int64_t(20000)}) {
    SCOPED_TRACE(testing::Message() << "cursor at " << cursor);
    const MixPlan plan = Plan(cursor);
    const double gain = 0.5 * EnvelopeValueAt(volumePoints, cursor, kCursorMixRate);
    const double x = std::clamp(-EnvelopeValueAt(panPoints, cursor, kCursorMixRate), -1.0, 1.0);
    const bool open = EnvelopeValueAt(mutePoints, cursor, kCursorMixRate) != 0.0;
    const MixRenderGains g = MixRender_StereoGains(PANLAW_ADD_CHANNELS, x);
    const std::vector<float> one = MixRender_Master(plan, reader, 1, kCursorMixFrames);
    for (int64_t n = 0; n < kCursorMixFrames; ++n) {
      const double left = CursorMixSource(n, 0), right = CursorMixSource(n, 1);
      const double outLeft = open ? gain * (g.g0 * left + g.g3 * right) : 0.0;
      const double outRight = open ? gain * (g.g1 * right + g.g2 * left) : 0.0;
      ASSERT_NEAR(outLeft + 0.25 * left, one[size_t(2 * n)], 1e-6) << "frame " << n;
      ASSERT_NEAR(outRight + 0.25 * right, one[size_t(2 * n + 1)], 1e-6) << "frame " << n;
    }
    EXPECT_EQ(one, MixRender_Master(plan, reader, 4, kCursorMixFrames)) << "one and four workers";
  }
}

TEST_F(CursorMixTest, ABusTakesItsEnvelopesValuesAtTheCursorToo) {
  for (const int64_t cursor : {int64_t(0), int64_t(1500), int64_t(6500)}) {
    SCOPED_TRACE(testing::Message() << "cursor at " << cursor);
    MixPlan plan = Plan(cursor);
    // Only the send reaches the master, through bus 0 and its volume envelope.
    plan.tracks[0].volume = 0.0f;
    plan.tracks[0].volumeEnvelope = plan.tracks[0].panEnvelope = plan.tracks[0].muteEnvelope = nullptr;
    plan.buses[0].volumeEnvelope = volume;
    const double gain = 0.25 * EnvelopeValueAt(volumePoints, cursor, kCursorMixRate);
    const std::vector<float> one = MixRender_Master(plan, reader, 1, kCursorMixFrames);
    for (int64_t n = 0; n < kCursorMixFrames; ++n)
      for (int c = 0; c < 2; ++c) ASSERT_NEAR(gain * CursorMixSource(n, c), one[size_t(2 * n + c)], 1e-6) << "frame " << n;
    EXPECT_EQ(one, MixRender_Master(plan, reader, 4, kCursorMixFrames)) << "one and four workers";
  }
}

}  // namespace
