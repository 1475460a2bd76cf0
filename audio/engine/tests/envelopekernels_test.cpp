/*
 * Checks the gain and pan mixing code from the bottom up: single curve segments, then the loops
 * that apply them to stereo frames, then track runs that pick segments from envelopes. Expected
 * values come from closed formulas or plain loops written in the tests, while vector loops are
 * compared with their portable twins bit by bit. Random inputs use fixed seeds, so a failure
 * repeats. Buffers are interleaved stereo, so frame f is at samples 2f and 2f + 1. Many
 * destinations start with a marker value, which shows whether a call added, overwrote or left a
 * sample alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/engine/signal/decibels.h"
#include "audio/engine/signal/envelopesegment.h"
#include "audio/engine/signal/gainramp.h"
#include "audio/engine/signal/mixrun.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/signal/panramp.h"
#include "audio/engine/tests/envelopeformulas.h"
#include "kernel/audio/qzaudiolowlevel.h"

namespace {

const double kEnvelopeKernelsPi = std::acos(-1.0);
// Envelope point times count 100-ns units, so this is one second, or frame 48,000 at the rate used
// here.
constexpr int64_t kSecond = 10000000;

// With ones as input the output samples are the applied gains themselves, so tests can compare
// them directly with a curve.
std::vector<float> Ones(uint32_t frames) { return std::vector<float>(2 * frames, 1.0f); }

// Going from 0 to 1, the fast curve is at 1 - 0.5 x 0.5 = 0.75 halfway and the slow one at 0.25.
// Linear, smooth and sharp all pass 0.5, so the midpoint cannot tell those apart; the shape code
// and the slope check below do.
TEST(EnvelopeSegment, CurveCodesAreClassifiedAndEachShapeHasItsMidpoint) {
  struct Case { int32_t curve; SegmentShape shape; double middle; } cases[] = {
      {0, SEGMENT_HOLD, 0.0},     {1, SEGMENT_LINEAR, 0.5},  {-1, SEGMENT_LINEAR, 0.5},
      {2, SEGMENT_FAST, 0.75},    {3, SEGMENT_FAST, 0.75},   {-2, SEGMENT_SLOW, 0.25},
      {4, SEGMENT_SMOOTH, 0.5},   {5, SEGMENT_SMOOTH, 0.5},  {-4, SEGMENT_SHARP, 0.5},
      {-12, SEGMENT_SHARP, 0.5},  {8, SEGMENT_FAST, 0.75},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shape, EnvelopeSegment_Shape(c.curve)) << c.curve;
    // Offset 50 in a length of 100 puts the set-up at t = 0.5. The two zeros after the gain ends
    // are the pan ends, which a gain ramp leaves unused.
    EnvelopeSegment s = {c.curve, 0.0f, 1.0f, 0, 0, 50, 100, 1.0, {0, 0}};
    EXPECT_NEAR(c.middle, EnvelopeSegment_Setup(&s).v, 1e-12) << c.curve;
  }
  // Sharp is steeper than smooth at both ends.
  EnvelopeSegment smooth = {4, 0.0f, 1.0f, 0, 0, 0, 100, 1.0, {0, 0}};
  EnvelopeSegment sharp = {-4, 0.0f, 1.0f, 0, 0, 0, 100, 1.0, {0, 0}};
  // Over 100 frames the sharp curve rises by about 0.0294 in its first frame and the smooth one by
  // about 0.0003, so a margin of 0.01 separates them clearly.
  EXPECT_GT(EnvelopeSegment_Setup(&sharp).d1, EnvelopeSegment_Setup(&smooth).d1 + 0.01);
}

// The kernel starts at a random offset inside the segment, so the set-up must find the right value
// and steps in mid-curve as well as at its start. Comparing with the formula at many frames also
// bounds the error that stepping builds up over as many as 5,000 frames.
TEST(EnvelopeSegment, SteppingFrameByFrameStaysOnTheCurveForEveryShape) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    std::mt19937 rng(seed);
    for (int32_t curve : {0, 1, 2, -2, 4, -4}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " curve " << curve);
      const int32_t length = 1 + int32_t(rng() % 5000);
      // The offset is at most length - 1, so at least one frame is left to mix.
      const int64_t offset = int64_t(rng() % uint32_t(length));
      const float s = float(rng() % 2000) / 1000.0f, e = float(rng() % 2000) / 1000.0f;
      EnvelopeSegment seg = {curve, s, e, 0, 0, offset, length, 1.0, {0, 0}};
      const uint32_t frames = uint32_t(length - offset);
      std::vector<float> in = Ones(frames), out(2 * frames);
      GainRamp_MixPortable(&seg, in.data(), out.data(), frames, false);
      // The stride checks about 64 frames of a long run and every frame of a run shorter than 64.
      // It can step over the last frame, which is why that one is checked separately after the
      // loop.
      for (uint32_t f = 0; f < frames; f += 1 + frames / 64) {
        const double want = Shape(curve, s, e, double(offset + f) / length);
        ASSERT_NEAR(want, out[2 * f], 2e-6) << "frame " << f;
        // One gain serves both channels of a frame, so with equal inputs they must match exactly.
        ASSERT_EQ(out[2 * f], out[2 * f + 1]);
      }
      // The last frame before the segment's end is the curve there, not past it.
      EXPECT_NEAR(Shape(curve, s, e, double(length - 1) / length), out[2 * (frames - 1)], 2e-6);
    }
  }
}

TEST(GainRamp, TheSse2LoopGivesThePortableLoopsFramesToTheBit) {
  for (uint32_t seed : {10u, 11u, 12u, 13u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int32_t curve : {0, 1, 2, -2, 4, -4}) {
      for (bool add : {false, true}) {
        // Lengths from 1 to 1023 include ones that are no multiple of a vector, so the leftover
        // frames at the end are compared too.
        const uint32_t frames = 1 + rng() % 1023;
        // The offset stays below 100 and the length is frames + 100, so the run never reaches the
        // end of its segment.
        EnvelopeSegment seg = {curve, sample(rng), sample(rng), 0, 0, int64_t(rng() % 100), int32_t(frames + 100), 1.0, {0, 0}};
        std::vector<float> in(2 * frames), a(2 * frames), b;
        for (auto& v : in) v = sample(rng);
        for (auto& v : a) v = sample(rng);
        // Both loops must begin with the same destination: in add mode its old samples are part of
        // the result.
        b = a;
        GainRamp_MixPortable(&seg, in.data(), a.data(), frames, add);
        GainRamp_MixSse2(&seg, in.data(), b.data(), frames, add);
        // A byte comparison is stricter than comparing floats, since it also tells -0 from +0. It
        // holds only while both loops do the same operations in the same order, so a change to one
        // has to be made in the other.
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)))
            << "seed " << seed << " curve " << curve << " add " << add;
      }
    }
  }
}

TEST(GainRamp, ScaledChannelsAndTheEventFadeApplyTheirGains) {
  EnvelopeSegment seg = {1, 0.0f, 1.0f, 0, 0, 0, 10, 1.0, {0, 0}};
  std::vector<float> in = Ones(10), out(20);
  GainRamp_MixScaleLeft(&seg, in.data(), out.data(), 10, 0.5f, false);
  // Sample 10 is the left of frame 5, where a linear ramp over 10 frames has reached 0.5. The
  // extra factor of 0.5 makes that 0.25 on the scaled side, and the other side stays at 0.5.
  EXPECT_FLOAT_EQ(0.25f, out[10]);
  EXPECT_FLOAT_EQ(0.5f, out[11]);
  GainRamp_MixScaleRight(&seg, in.data(), out.data(), 10, 0.5f, false);
  EXPECT_FLOAT_EQ(0.5f, out[10]);
  EXPECT_FLOAT_EQ(0.25f, out[11]);
  // A fade block starting 10 frames before its 20-frame segment and running 10 past it.
  EventGainRecord fade = {1, 0.2f, 0.8f, -10, 20};
  // The destination is filled with 5 so that a frame the fade skipped would stand out. Outside its
  // segment the fade holds the nearer end value: 0.2 for frames 0 to 9 and 0.8 from frame 30. In
  // between it ramps, for example to 0.2 + 0.6 x 10 / 20 = 0.5 at frame 20.
  std::vector<float> src = Ones(40), dst(80, 5.0f);
  GainRamp_MixHeld(&fade, src.data(), dst.data(), 40, false);
  for (int f = 0; f < 10; ++f) EXPECT_FLOAT_EQ(0.2f, dst[2 * f]) << f;
  for (int f = 10; f < 30; ++f) EXPECT_NEAR(0.2 + 0.6 * (f - 10) / 20.0, dst[2 * f], 1e-6) << f;
  for (int f = 30; f < 40; ++f) EXPECT_FLOAT_EQ(0.8f, dst[2 * f]) << f;
}

TEST(FindEnvelopePoint, FindsTheLastPointAtOrBeforeThePosition) {
  tQZENVELOPE_PT two[2] = {};
  two[1].time = kSecond;
  // The second point lies at frame 48,000 and counts from that very frame on. A position before
  // the first point still gives index 0, so the result can always be used as an index when there
  // is at least one point.
  struct Case { int64_t position; uint32_t want; } cases[] = {{0, 0}, {1, 0}, {47999, 0}, {48000, 1}, {90000, 1}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.want, FindEnvelopePoint(two, 2, 48000, c.position, 1.0)) << c.position;
  tQZENVELOPE_PT many[7] = {};
  for (int i = 0; i < 7; ++i) many[i].time = i * kSecond / 10;  // every 4,800 frames
  // The expected index is the position divided by 4,800 and rounded down, held at 6 from frame
  // 28,800 on because there is no later point.
  for (int64_t p = 0; p < 40000; p += 1200)
    EXPECT_EQ(uint32_t(std::min<int64_t>(6, p / 4800)), FindEnvelopePoint(many, 7, 48000, p, 1.0)) << p;
  // A count of 1 hides the second point, so the first is found even long after the second one's
  // time.
  EXPECT_EQ(0u, FindEnvelopePoint(two, 1, 48000, 100000, 1.0));
  // A time factor of 2 puts the second point at frame 96,000.
  EXPECT_EQ(0u, FindEnvelopePoint(two, 2, 48000, 95999, 2.0));
  EXPECT_EQ(1u, FindEnvelopePoint(two, 2, 48000, 96000, 2.0));
}

// Constant power and film turn the pan into gains at every frame; the other laws
// ramp each gain between the static law's gains at the two ends.
TEST(PanRamp, EachLawStartsAtTheStaticLawsGainsAndFollowsItsCurve) {
  // The two channel gains differ so that applying one to the wrong channel changes the result.
  const float A = 0.9f, B = 0.7f;
  for (int32_t law : {0, 1, 2, 3, 4, 5}) {
    for (double start : {-0.8, -0.3, 0.2, 0.6}) {
      SCOPED_TRACE(testing::Message() << "law " << law << " start " << start);
      // The end lies on the same side of the centre as the start, because one call handles one
      // side, named by the start < 0 argument. Runs that cross the centre are cut there before
      // they get this far, as the MixRun pan test shows.
      const double end = start < 0 ? -0.05 : 0.95;
      EnvelopeSegment seg = {1, 0, 0, float(start), float(end), 0, 100, 1.0, {0, 0}};
      std::vector<float> left(200), right(200), outL(200), outR(200);
      // One input carries only the left channel and the other only the right. The four outputs
      // then show the four gains separately, including the two that feed a channel into the
      // opposite one.
      for (int f = 0; f < 100; ++f) left[2 * f] = 1.0f, right[2 * f + 1] = 1.0f;
      PanRamp_Mix(&seg, &seg, left.data(), outL.data(), 100, A, B, false, false, start < 0, law);
      PanRamp_Mix(&seg, &seg, right.data(), outR.data(), 100, A, B, false, false, start < 0, law);
      for (int f = 0; f < 100; f += 33) {
        const double pan = start + (end - start) * f / 100.0;
        double g0, g1, g2 = 0, g3 = 0;
        // These two laws are worked out afresh from the pan of the frame and never feed one
        // channel into the other, so g2 and g3 stay 0. At the centre a is 0 and both gains are
        // 0.707 times their channel's gain.
        if (law == 1 || law == 5) {
          // The ramp's own form: 0.707 (cos a + sin a) and 0.707 (cos a - sin a), a = -pan pi/4.
          const double a = -pan * kEnvelopeKernelsPi / 4;
          g0 = 0.707 * (std::cos(a) + std::sin(a)) * A;
          g1 = 0.707 * (std::cos(a) - std::sin(a)) * B;
        } else {
          // The other laws take the static gains at both ends and move between them in a straight
          // line. At frame 33 of 100 a gain is 0.33 of the way from its start to its end value.
          PanLawInput from = {A, B, float(start), 0, 0, 0, 0}, to = {A, B, float(end), 0, 0, 0, 0};
          tQZENGINE_PAN2STEREO r0, r1;
          SurroundPan_ComputeGains(&from, &r0, law, PANLAW_PAIR_STEREO);
          SurroundPan_ComputeGains(&to, &r1, law, PANLAW_PAIR_STEREO);
          const double t = f / 100.0;
          g0 = r0.g0 + (r1.g0 - r0.g0) * t, g1 = r0.g1 + (r1.g1 - r0.g1) * t;
          g2 = r0.g2 + (r1.g2 - r0.g2) * t, g3 = r0.g3 + (r1.g3 - r0.g3) * t;
        }
        EXPECT_NEAR(g0, outL[2 * f], 1e-4) << f;      // left into first
        EXPECT_NEAR(g2, outL[2 * f + 1], 1e-4) << f;  // left into second
        EXPECT_NEAR(g1, outR[2 * f + 1], 1e-4) << f;
        EXPECT_NEAR(g3, outR[2 * f], 1e-4) << f;
      }
    }
  }
}

TEST(Decibels, ConvertsWithTheFloorAtBothEnds) {
  // A gain of 0 has no logarithm and 1e-9 would be -180 dB; both give the floor of -60 instead.
  struct Case { double gain, db; } cases[] = {{1.0, 0.0}, {0.0, -60.0}, {0.1, -20.0}, {2.0, 20 * std::log10(2.0)}, {1e-9, -60.0}};
  for (const auto& c : cases) EXPECT_NEAR(c.db, Gain_ToDecibels(c.gain, -60.0), 1e-9) << c.gain;
  EXPECT_EQ(1.0, Gain_FromDecibels(0.0, -60.0));
  // At or below the floor the result is exact silence and not the 0.001 that -60 dB would
  // otherwise mean. The floor thus maps back to 0, and a gain of 0 survives the round trip.
  EXPECT_EQ(0.0, Gain_FromDecibels(-60.0, -60.0));
  EXPECT_EQ(0.0, Gain_FromDecibels(-70.0, -60.0));
  EXPECT_NEAR(0.5, Gain_FromDecibels(20 * std::log10(0.5), -60.0), 1e-12);
}

// An envelope owned by the test.
struct TestEnvelope {
  // A run stores this raw pointer, so the envelope has to outlive the calls that mix with it.
  Envelope* e = nullptr;
  TestEnvelope(std::initializer_list<tQZENVELOPE_PT> points, float def = 1.0f) {
    std::vector<tQZENVELOPE_PT> p(points);
    EXPECT_EQ(S_OK, Envelope_Create(&e, -1.0f, 4.0f, def, 0, int32_t(p.size()), p.data()));
  }
  ~TestEnvelope() { Envelope_Destroy(e); }
};

tQZENVELOPE_PT Point(int64_t frame48k, float value, int32_t curve = 1) {
  tQZENVELOPE_PT p = {};
  // The division drops the fraction: frame 1,300 becomes 270,833 units, which is 1,299.998 frames.
  // Readers of the time have to round to nearest, as PointFrameAt does, to get 1,300 back.
  p.time = frame48k * kSecond / 48000;
  p.value = value;
  p.curve = curve;
  return p;
}

// Describes a plain run: unity gains, centre pan, no envelopes, timeline position 0. Tests then
// set the fields their case needs. The run keeps the data pointer, so the buffer must live as long
// as the run is used; null stands for a run without data.
TrackMixRun MakeRun(const float* data, uint32_t frames) {
  TrackMixRun r = {};
  // A frame is two 4-byte floats, hence a block alignment of 8 and 48000 x 8 bytes a second.
  r.format = {WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 48000 * 8, 8, 32, 0};
  r.frames = frames;
  r.leftGain = r.rightGain = 1.0f;
  r.directData = data;
  r.directFrames = frames;
  r.timeFactor = 1.0;
  return r;
}

TEST(MixRun, AVolumeRampStopsAtTheNextPointWhileBlockModeMixesTheWholeBlock) {
  TestEnvelope env({Point(0, 0.0f), Point(1300, 1.0f)});
  std::vector<float> in = Ones(1024), out(2048, 7.0f), scratch(2048);
  TrackMixRun run = MakeRun(in.data(), 1024);
  run.timelinePosition = 1000;
  run.gainEnvelopeA = env.e;
  run.leftGain = 0.5f;
  run.rightGain = 0.25f;
  // The run starts at frame 1,000 and the next point is at 1,300, so one call mixes 300 of the
  // 1,024 frames and returns that count. A caller has to advance by the count and call again for
  // the rest.
  EXPECT_EQ(300u, MixRun_VolumeEnvelope(&run, out.data(), scratch.data(), false, false));
  EXPECT_NEAR(0.5 * 1000 / 1300.0, out[0], 1e-6);
  EXPECT_NEAR(0.25 * 1000 / 1300.0, out[1], 1e-6);
  EXPECT_NEAR(0.5 * 1299 / 1300.0, out[2 * 299], 1e-6);
  EXPECT_EQ(7.0f, out[2 * 300]) << "frames past the segment are not touched";
  // The first flag selects block mode. The envelope is read once at the start of the block, 1000 /
  // 1300, and that gain is held through frame 1,023 even though a point lies inside the block.
  EXPECT_EQ(1024u, MixRun_VolumeEnvelope(&run, out.data(), scratch.data(), true, false));
  EXPECT_NEAR(0.5 * 1000 / 1300.0, out[2 * 1023], 1e-6);
  // After the last point the last value holds.
  run.timelinePosition = 5000;
  // The second flag adds. The destination still holds the block-mode result of about 0.385, and
  // the held last value 1 times the left gain 0.5 comes on top.
  EXPECT_EQ(1024u, MixRun_VolumeEnvelope(&run, out.data(), scratch.data(), false, true));
  EXPECT_NEAR(0.5 * 1000 / 1300.0 + 0.5, out[2 * 1023], 1e-6) << "adds into the destination";
}

TEST(MixRun, TwoVolumeEnvelopesMultiply) {
  TestEnvelope a({Point(0, 0.5f, 0)}), b({Point(0, 0.25f, 0)});
  std::vector<float> in = Ones(64), out(128), scratch(128);
  TrackMixRun run = MakeRun(in.data(), 64);
  run.gainEnvelopeA = a.e;
  run.gainEnvelopeB = b.e;
  run.leftGain = 2.0f;
  EXPECT_EQ(64u, MixRun_TwoVolumeEnvelopes(&run, out.data(), scratch.data(), false, false));
  // The left is 1 x 0.5 x 0.25 x 2 = 0.25; the right keeps its gain of 1 and so gives 0.125.
  EXPECT_FLOAT_EQ(0.25f, out[0]);
  EXPECT_FLOAT_EQ(0.125f, out[1]);
}

TEST(MixRun, APanRampAcrossTheCentreIsCutAtTheCrossing) {
  // Stored pan has the opposite sign: values +0.5 .. -0.5 pan from -0.5 to +0.5.
  TestEnvelope pan({Point(0, 0.5f), Point(1000, -0.5f)});
  std::vector<float> in = Ones(1024), out(2048), scratch(2048);
  TrackMixRun run = MakeRun(in.data(), 1024);
  run.panEnvelopes[0] = pan.e;
  run.panLaw = PANLAW_ADD_CHANNELS;
  // The pan reaches 0 at frame 500, halfway between the points. The two sides of the centre use
  // different formulas, so the call stops there although the next point is 500 frames further on.
  EXPECT_EQ(500u, MixRun_PanEnvelope(&run, out.data(), scratch.data(), false, false));
  // Left side at frame 0 (pan -0.5): left = A + 0.5, right = 0.5.
  EXPECT_NEAR(1.5, out[0], 1e-5);
  EXPECT_NEAR(0.5, out[1], 1e-5);
  // The second call starts exactly at the centre and must take the right-hand formulas. The input
  // pointer is not advanced, which makes no difference as the input is all ones.
  run.timelinePosition = 500;
  EXPECT_EQ(500u, MixRun_PanEnvelope(&run, out.data(), scratch.data(), false, false));
  EXPECT_NEAR(1.0, out[0], 1e-5) << "the right-side ramp starts at the centre";
  EXPECT_NEAR(1.0, out[1], 1e-5);
  EXPECT_NEAR(1.0 - 0.5 * 499 / 500.0, out[2 * 499], 1e-5);
  EXPECT_NEAR(1.0 + 0.5 * 499 / 500.0, out[2 * 499 + 1], 1e-5);
}

TEST(MixRun, StaticRunsAndRunsWithoutData) {
  std::vector<float> in = Ones(16), out(32, 3.0f), scratch(32);
  TrackMixRun run = MakeRun(in.data(), 16);
  run.panX = -0.5f;
  run.panLaw = PANLAW_ADD_CHANNELS;
  EXPECT_EQ(16u, MixRun_StaticPan(&run, out.data(), scratch.data(), false, false));
  // At pan -0.5 the left gets its own sample plus half of the right, 1.5, and the right keeps half
  // of its own.
  EXPECT_FLOAT_EQ(1.5f, out[0]);
  EXPECT_FLOAT_EQ(0.5f, out[1]);
  run.leftGain = 0.5f;
  EXPECT_EQ(16u, MixRun_StaticGain(&run, out.data(), scratch.data(), false, true));
  // The 1.5 left by the pan plus 1 x 0.5 gives 2.0; the static gain run ignores the pan still set
  // in the run.
  EXPECT_FLOAT_EQ(2.0f, out[0]);
  // Without data the run counts as silence and still reports its 16 frames, so a caller moves on
  // in time. Adding silence changes nothing, while overwriting has to write zeros.
  TrackMixRun empty = MakeRun(nullptr, 16);
  out.assign(32, 3.0f);
  EXPECT_EQ(16u, MixRun_StaticGain(&empty, out.data(), scratch.data(), false, true));
  EXPECT_EQ(3.0f, out[0]) << "adding nothing keeps the destination";
  EXPECT_EQ(16u, MixRun_VolumeEnvelope(&empty, out.data(), scratch.data(), false, false));
  for (float v : out) ASSERT_EQ(0.0f, v);
  // The frames available lower the count.
  TrackMixRun shorter = MakeRun(in.data(), 16);
  shorter.directFrames = 5;
  EXPECT_EQ(5u, MixRun_StaticGain(&shorter, out.data(), scratch.data(), false, false));
}

}  // namespace

#include "audio/engine/signal/curvemix.h"

namespace {

TEST(CurveMix, EachPresentGainFollowsItsPolynomialAndAbsentGainsAreZero) {
  // Bit i of the mask makes gains[i] present. The masks include straight gains alone, one or both
  // cross gains with them, and a cross gain by itself.
  const uint32_t masks[] = {0x3, 0x1, 0x7, 0xB, 0xF, 0x4, 0x8};
  for (uint32_t seed : {41u, 42u, 43u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> c(-1.0, 1.0);
    for (uint32_t mask : masks) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " mask " << mask);
      GainCurveSet set = {};
      set.presence = mask;
      const uint32_t frames = 200;
      for (auto& g : set.gains) {
        g.degree = int32_t(rng() % 4);
        // Coefficients that keep each gain of the order of one over the block.
        const double scale[4] = {1.0, 1.0 / frames, 1.0 / (frames * frames), 1.0 / (double(frames) * frames * frames)};
        // The frame number stays below 200, so dividing coefficient k by 200 to the power k keeps
        // each term below 1. Coefficients above the chosen degree are filled in too, and the mix
        // must ignore them.
        for (int k = 0; k < 4; ++k) g.coefficients[k] = c(rng) * scale[k];
      }
      std::vector<float> in(2 * frames);
      for (auto& v : in) v = float(c(rng));
      std::vector<float> out(2 * frames, 9.0f);
      CurveMix_Mix(&set, in.data(), out.data(), frames, false);
      auto gain = [&](int i, double n) {
        if (!(mask & (1u << i))) return 0.0;
        const GainCurve& g = set.gains[i];
        double v = 0, p = 1;
        // Here p runs through the powers of n, starting at 1, and the sum stops at the gain's
        // degree.
        for (int k = 0; k <= g.degree; ++k, p *= n) v += g.coefficients[k] * p;
        return v;
      };
      for (uint32_t n = 0; n < frames; ++n) {
        const double l = in[2 * n], r = in[2 * n + 1];
        // Gain 0 carries left to left and gain 3 right into left; gains 1 and 2 do the same for
        // the right output.
        ASSERT_NEAR(gain(0, n) * l + gain(3, n) * r, out[2 * n], 1e-5) << n;
        ASSERT_NEAR(gain(1, n) * r + gain(2, n) * l, out[2 * n + 1], 1e-5) << n;
      }
    }
  }
  GainCurveSet none = {};
  std::vector<float> in = Ones(4), out(8, 2.0f);
  CurveMix_Mix(&none, in.data(), out.data(), 4, true);
  EXPECT_EQ(2.0f, out[0]) << "nothing to add";
  // With no gain present, overwriting still has to clear the block, or the old 2.0 would remain.
  CurveMix_Mix(&none, in.data(), out.data(), 4, false);
  EXPECT_EQ(0.0f, out[7]);
}

}  // namespace

namespace {

// Runs that chain two or three stages through the scratch buffer, one of them in place.
TEST(MixRun, ChainedStagesMultiplyTheirGainsThroughTheScratchBuffer) {
  TestEnvelope a({Point(0, 0.5f, 0)}), b({Point(0, 0.25f, 0)}), pan({Point(0, 0.5f, 0)});
  std::vector<float> in(64), scratch(64), out(64, 9.0f);
  // The channels differ so that a swap or a missing cross feed between them shows in the result.
  for (int f = 0; f < 32; ++f) in[2 * f] = 1.0f, in[2 * f + 1] = 2.0f;
  TrackMixRun run = MakeRun(in.data(), 32);
  run.gainEnvelopeA = a.e;
  run.gainEnvelopeB = b.e;
  run.panEnvelopes[0] = pan.e;  // stored 0.5: pan -0.5
  run.panLaw = PANLAW_ADD_CHANNELS;
  run.leftGain = run.rightGain = 2.0f;
  // Law 0 at pan -0.5: left = A l + 0.5 A r, right = 0.5 B r, with A = B = 2 x 0.5 x 0.25.
  EXPECT_EQ(32u, MixRun_TwoVolumeEnvelopesPanEnvelope(&run, out.data(), scratch.data(), false, false));
  // With A = B = 0.25 the left is 0.25 x 1 + 0.125 x 2 = 0.5 and the right 0.125 x 2 = 0.25.
  EXPECT_FLOAT_EQ(0.25f * (1.0f + 0.5f * 2.0f), out[0]);
  EXPECT_FLOAT_EQ(0.25f * 0.5f * 2.0f, out[1]);
  // Static pan (x = 0.5) with gains 1, then both envelopes: 0.125 of the panned frame, times 2.
  run.panX = 0.5f;
  out.assign(64, 9.0f);
  EXPECT_EQ(32u, MixRun_StaticPanTwoVolumeEnvelopes(&run, out.data(), scratch.data(), false, false));
  EXPECT_FLOAT_EQ(0.25f * (0.5f * 1.0f), out[0]);
  // At pan +0.5 the right takes half of the left: 2 + 0.5 = 2.5, times 0.25 is 0.625. The left
  // keeps 0.5, which becomes 0.125. The pan envelope is still set in the run, but this kind of run
  // pans by panX.
  EXPECT_FLOAT_EQ(0.25f * (2.0f + 0.5f * 1.0f), out[1]);
  // An event fade written over its own source.
  std::vector<float> buffer = Ones(8);
  EventGainRecord fade = {1, 0.5f, 0.5f, -4, 2};
  // Four frames before the segment, two inside it and two after it go through the three parts of
  // the fade. Each sample must be halved once even though source and destination are the same
  // buffer.
  GainRamp_MixHeld(&fade, buffer.data(), buffer.data(), 8, false);
  for (float v : buffer) EXPECT_FLOAT_EQ(0.5f, v);
}

}  // namespace

namespace {

TEST(PanRamp, TheSse2AddChannelsLoopGivesThePortableLoopsFramesToTheBit) {
  for (uint32_t seed : {61u, 62u, 63u, 64u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int32_t curve : {1, 2, -2, 4, -4}) {
      for (bool add : {false, true}) {
        const uint32_t frames = 1 + rng() % 1024;
        // Both pan ends are made negative because these two loops handle the left side only. The
        // offset stays below 50, so the run ends inside the segment.
        EnvelopeSegment seg = {curve, 0, 0, -std::fabs(u(rng)), -std::fabs(u(rng)), int64_t(rng() % 50),
                               int32_t(frames + 50), 1.0, {0, 0}};
        const float a = std::fabs(u(rng)), b = std::fabs(u(rng));
        std::vector<float> in(2 * frames), x(2 * frames), y;
        for (auto& v : in) v = u(rng);
        for (auto& v : x) v = u(rng);
        y = x;
        PanRamp_AddChannelsLeftPortable(&seg, in.data(), x.data(), frames, a, b, add);
        PanRamp_AddChannelsLeftSse2(&seg, in.data(), y.data(), frames, a, b, add);
        // As with the gain ramp, the two loops must keep the same float operations in the same
        // order for this to hold.
        ASSERT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(float)))
            << "seed " << seed << " curve " << curve << " add " << add;
      }
    }
  }
}

}  // namespace

namespace {

// The static gains and pans the track mix runs per chunk, four samples at a
// time, against the plain per-sample loops written here: every length up to
// a few vectors, apart and in place, to the bit (the same float operations
// in the same order).
TEST(LowLevelMix, VectorLoopsGiveThePlainLoopsSamplesToTheBitAtEveryLengthAndInPlace) {
  for (uint32_t seed : {31u, 32u, 33u}) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    const tQZENGINE_PAN2STEREO pan = {value(rng), value(rng), value(rng), value(rng)};
    const float gains[2] = {value(rng), value(rng)};
    // Lengths from 0 to 21 frames reach the vector part alone, the leftover part alone and both
    // together; 0 frames must write nothing.
    for (uint32_t frames = 0; frames <= 21; ++frames) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " frames " << frames);
      const size_t n = size_t(frames) * 2;
      // One extra sample follows the frames, so a loop that writes a whole vector too far is
      // noticed.
      std::vector<float> s(n + 1), d(n + 1);
      for (float& x : s) x = value(rng);
      for (float& x : d) x = value(rng);
      // Plain loops.
      std::vector<float> gainAdd = d, panAdd = d, panSet(n + 1, 9.0f), gain(n + 1, 9.0f), add = d, monoAdd = d;
      for (size_t i = 0; i < n; i += 2) {
        gainAdd[i] += gains[0] * s[i];
        gainAdd[i + 1] += gains[1] * s[i + 1];
        // The cross gains are g3, right into left, and g2, left into right.
        panAdd[i] += pan.g0 * s[i] + pan.g3 * s[i + 1];
        panAdd[i + 1] += pan.g1 * s[i + 1] + pan.g2 * s[i];
        panSet[i] = pan.g0 * s[i] + pan.g3 * s[i + 1];
        panSet[i + 1] = pan.g1 * s[i + 1] + pan.g2 * s[i];
      }
      for (size_t i = 0; i < n; ++i) {
        gain[i] = gains[0] * s[i];
        add[i] += s[i];
        monoAdd[i] += gains[0] * s[i];
      }
      auto same = [&](const std::vector<float>& want, const std::vector<float>& got, const char* what) {
        // A failed ASSERT here leaves only this lambda, so the remaining loops are still compared.
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(want[i], got[i]) << what << " sample " << i;
        EXPECT_EQ(want[n], got[n]) << what << " wrote past the frames";
      };
      std::vector<float> out = d;
      LowLevel_1To1_StaticGain_Float(s.data(), out.data(), frames, gains, 2);
      same(gainAdd, out, "static gain");
      out = d;
      // With one channel the same buffer counts as n frames, and gains[0] applies to every sample.
      LowLevel_1To1_StaticGain_Float(s.data(), out.data(), uint32_t(n), gains, 1);
      same(monoAdd, out, "mono static gain");
      out = d;
      LowLevel_1To1_StaticPan_Float(s.data(), out.data(), frames, &pan, 2);
      same(panAdd, out, "static pan");
      out.assign(n + 1, 9.0f);
      LowLevel_StaticPanSet_Float(s.data(), out.data(), frames, &pan);
      same(panSet, out, "pan set");
      out.assign(n + 1, 9.0f);
      // Unlike the pan and static gain calls, this one and the add below take a count of samples,
      // not frames.
      LowLevel_Gain_Float(s.data(), out.data(), n, gains[0]);
      same(gain, out, "gain");
      out = d;
      LowLevel_Add_Float(s.data(), out.data(), n);
      same(add, out, "add");
      // In place: the destination is the source.
      std::vector<float> inPlace = s;
      // The expected buffer ends in 9, so the extra sample has to be set to match before the
      // comparison.
      inPlace[n] = 9.0f;
      // Both outputs need both inputs of a frame, so a loop must load the pair before it stores
      // either result. Writing the left first would feed the new left into the right.
      LowLevel_StaticPanSet_Float(inPlace.data(), inPlace.data(), frames, &pan);
      same(panSet, inPlace, "pan set in place");
      inPlace = s;
      inPlace[n] = 9.0f;
      LowLevel_Gain_Float(inPlace.data(), inPlace.data(), n, gains[0]);
      same(gain, inPlace, "gain in place");
    }
  }
}

}  // namespace
