// The engine mixer's meter readings: every metered track's share of its
// output, muted tracks as silence, the master output as the sum, no readings
// for a track nobody meters, the three pairs of a 5.1 master; many chunks on four workers while two
// threads read the readings give only whole readings and the same mix as
// one worker with nobody reading.
#include "audio/engine/mixing/mixmeters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"
#include "audio/engine/graph/trackenginestream.h"
#include "model/core/tracksettings.h"
#include "model/tests/model_fixture.h"

namespace {

constexpr uint32_t kMixMetersRate = 48000;
constexpr int32_t kHalfPeriod = 24;  // a 1 kHz square at 48 kHz
constexpr int64_t kMixMetersFrames = 300 * int64_t(STREAMWORKERS_CHUNK);

// A square on the left channel of the amplitude, silence on the right.
template <int16_t A>
int16_t LeftSquare(int64_t frame, int channel) {
  if (channel != 0) return 0;
  return (frame / kHalfPeriod) % 2 ? A : int16_t(-A);
}

struct TrackCase {
  const char* name;
  int16_t (*sample)(int64_t, int);
  float left;  // the level its meter reads
  bool muted, metered;
};
const TrackCase kTracks[] = {
    {"loud", &LeftSquare<16384>, 0.5f, false, true},
    {"soft", &LeftSquare<4096>, 0.125f, false, true},
    {"muted", &LeftSquare<8192>, 0.0f, true, true},
    {"not metered", &LeftSquare<2048>, 0.0f, false, false},
};
constexpr float kMasterLeft = 0.5f + 0.125f + 0.0625f;  // the tracks heard, in phase

class MixMetersTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    DiskReaderSettings settings;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader_));
    plan_.format = MixPlan_Format(kMixMetersRate);
    for (const TrackCase& c : kTracks) {
      QZTRACK* track = nullptr;
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
      ASSERT_NE(nullptr, track);
      ASSERT_EQ(S_OK, TrackEngineStream_Create(track, &track->audio.engineStream));
      if (c.metered) Track_AddRemoveMeterClient(track, TRUE);
      auto* stream = new FakeAudioStream(kMixMetersFrames, kMixMetersRate, 2);
      stream->sample = c.sample;
      streams_.push_back(stream);
      tracks_.push_back(track);
      MixPlanTrack t = MixPlanTrack_Default();
      t.owner = track;
      t.pan = -1.0f;  // all left: the law gives the left channel unity, the right nothing
      t.mute = c.muted;
      t.events.push_back(MixPlanEvent_Make(stream, 0, kMixMetersFrames));
      plan_.tracks.push_back(t);
    }
  }
  void TearDown() override {
    MixMeters_ClearAll(project);
    for (QZTRACK* t : tracks_) {
      TrackEngineStream_Destroy(t->audio.engineStream);
      t->audio.engineStream = nullptr;
    }
    DiskReader_Purge(reader_, nullptr);
    DiskReader_Destroy(&reader_);
    for (FakeAudioStream* s : streams_) delete s;
    ModelTest::TearDown();
  }

  // Mixes the master's first `frames` frames in blocks of 1000 and keeps the
  // mixer (the buses' and master's readings last as long as it does).
  std::unique_ptr<EngineMixer> Mix(int32_t workers, int64_t frames, int32_t channels, std::vector<float>* out) {
    EngineMixer* mixer = nullptr;
    EXPECT_EQ(S_OK, EngineMixer::Create(&plan_, reader_, workers, &mixer));
    out->assign(size_t(channels * frames), 0.0f);
    constexpr int32_t kBlock = 1000;
    for (int64_t at = 0; mixer && at < frames; at += kBlock)
      EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, at, out->data() + channels * at,
                                    int32_t(std::min<int64_t>(kBlock, frames - at)), channels));
    return std::unique_ptr<EngineMixer>(mixer);
  }

  MixPlan plan_;
  DiskReader* reader_ = nullptr;
  std::vector<FakeAudioStream*> streams_;
  std::vector<QZTRACK*> tracks_;
};

// A whole reading of a track is its case's level on the left and nothing on
// the right; the master's is the sum of the tracks heard.
bool Whole(const MeterRingReading& r, float left) {
  return r.pairs == 1 && r.peaks[0] == left && r.peaks[1] == 0.0f;
}

TEST_F(MixMetersTest, EachMeteredTrackReadsItsShareAndTheMasterTheSum) {
  std::vector<float> heard;
  std::unique_ptr<EngineMixer> mixer = Mix(2, 8 * STREAMWORKERS_CHUNK, 2, &heard);
  float peak = 0;
  for (size_t i = 0; i < heard.size(); i += 2) peak = std::max(peak, std::fabs(heard[i]));
  ASSERT_EQ(kMasterLeft, peak) << "the mix itself";
  constexpr int64_t kSecond100ns = 10000000;
  for (int64_t frame : {int64_t(100), int64_t(3 * STREAMWORKERS_CHUNK + 7), int64_t(8 * STREAMWORKERS_CHUNK - 1)}) {
    const int64_t time = frame * kSecond100ns / kMixMetersRate;
    for (size_t i = 0; i < tracks_.size(); ++i) {
      SCOPED_TRACE(kTracks[i].name);
      MeterRing& ring = tracks_[i]->audio.engineStream->meter;
      MeterRingReading r;
      if (!kTracks[i].metered) {
        EXPECT_FALSE(ring.HasEntries()) << "nobody reads it: it is not fed";
        EXPECT_EQ(nullptr, MixMeters_TrackRing(tracks_[i]));
        continue;
      }
      ASSERT_TRUE(ring.ReadAt(time, &r)) << "frame " << frame;
      EXPECT_TRUE(Whole(r, kTracks[i].left)) << "frame " << frame << ": " << r.peaks[0] << ", " << r.peaks[1];
    }
    MeterRingReading master;
    ASSERT_TRUE(MixMeters_BusRing(MIXPLAN_MASTER)->ReadAt(time, &master));
    EXPECT_TRUE(Whole(master, kMasterLeft)) << master.peaks[0];
  }
  EXPECT_EQ(nullptr, MixMeters_BusRing(MIXMETERS_BUSES));
  // The master's readings go with the mixer; a clear (a stop, a wind) forgets the tracks' too.
  mixer.reset();
  MeterRingReading gone;
  EXPECT_FALSE(MixMeters_BusRing(MIXPLAN_MASTER)->ReadAt(-1, &gone));
  MixMeters_ClearAll(project);
  MeterRingReading r;
  EXPECT_FALSE(tracks_[0]->audio.engineStream->meter.ReadAt(-1, &r));
  EXPECT_FALSE(MixMeters_BusRing(MIXPLAN_MASTER)->ReadAt(-1, &r));
}

TEST_F(MixMetersTest, ReadersOnOtherThreadsDuringAFourWorkerMixSeeOnlyWholeReadings) {
  const std::vector<float> alone = MixRender_Master(plan_, reader_, 1, kMixMetersFrames);
  MixMeters_ClearAll(project);
  std::atomic<bool> done{false};
  std::atomic<uint64_t> readings{0}, wrong{0};
  auto read = [&] {
    while (!done.load()) {
      MeterRingReading r;
      for (size_t i = 0; i < tracks_.size(); ++i) {
        if (!kTracks[i].metered || !tracks_[i]->audio.engineStream->meter.ReadAt(-1, &r)) continue;
        ++readings;
        if (!Whole(r, kTracks[i].left)) ++wrong;
      }
      if (MixMeters_BusRing(MIXPLAN_MASTER)->ReadAt(-1, &r) && !Whole(r, kMasterLeft)) ++wrong;
    }
  };
  std::thread a(read), b(read);
  const std::vector<float> mixed = MixRender_Master(plan_, reader_, 4, kMixMetersFrames);
  done = true;
  a.join();
  b.join();
  EXPECT_GT(readings.load(), 0u);
  EXPECT_EQ(0u, wrong.load()) << "of " << readings.load() << " readings";
  ASSERT_EQ(alone.size(), mixed.size());
  for (size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(alone[i], mixed[i]) << "sample " << i;
}

// On a 5.1 master a track's reading has its three pairs, each as the pan law
// spreads the track over the six speakers, and the speaker masks of the level
// query name them: front, centre and LFE, rear.
TEST_F(MixMetersTest, OnASurroundMasterATracksReadingHoldsItsThreePairs) {
  plan_.surround = true;
  plan_.tracks.resize(1);  // the loud track alone
  MixPlanTrack& t = plan_.tracks[0];
  t.pan = 0.3f, t.panY = -0.2f, t.centre = 0.5f;
  std::vector<float> heard;
  std::unique_ptr<EngineMixer> mixer = Mix(2, 4 * STREAMWORKERS_CHUNK, 6, &heard);
  double six[METERRING_CHANNELS];
  MixRender_PanSix({t.volume, t.volume, t.pan, t.panY, t.centre, 0.0f, t.speakerMask}, t.panLaw, kTracks[0].left, 0.0,
                   six);
  MeterRingReading r;
  ASSERT_TRUE(tracks_[0]->audio.engineStream->meter.ReadAt(-1, &r));
  ASSERT_EQ(METERRING_PAIRS, r.pairs);
  const struct {
    int mask;
    int32_t pair;
  } masks[] = {{0x03, 0}, {0x0C, 1}, {0x30, 2}, {0x0F, -1}, {0x01, -1}};
  for (const auto& m : masks) {
    SCOPED_TRACE(m.mask);
    ASSERT_EQ(m.pair, MixMeters_PairOfMask(m.mask));
    for (int c = 0; m.pair >= 0 && c < 2; ++c)
      EXPECT_NEAR(std::fabs(six[2 * m.pair + c]), r.peaks[2 * m.pair + c], 1e-6) << "channel " << c;
  }
  EXPECT_GT(r.peaks[2], 0.0f) << "the centre hears the track";
  MeterRingReading master;
  ASSERT_TRUE(MixMeters_BusRing(MIXPLAN_MASTER)->ReadAt(-1, &master));
  ASSERT_EQ(METERRING_PAIRS, master.pairs);
  for (int c = 0; c < METERRING_CHANNELS; ++c) EXPECT_NEAR(r.peaks[c], master.peaks[c], 1e-6) << "channel " << c;
}

}  // namespace
