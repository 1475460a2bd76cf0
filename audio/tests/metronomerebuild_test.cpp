// The metronome follows tempo and meter changes: a change of the current
// project's tempo map rebuilds the clicks' beats from its time settings and
// its tempo points, stopping the playback that runs; a reload that changes
// nothing leaves playback alone.
#include <gtest/gtest.h>

#include "audio/audioenginemodelservice.h"
#include "audio/engine/engine.h"
#include "audio/tests/transportfixture.h"
#include "audio/transportmodelservice.h"
#include "model/core/tempomap.h"
#include "model/services/audioengine.h"
#include "model/services/transport.h"

namespace {

class MetronomeRebuildTest : public TransportFixture {
 protected:
  void SetUp() override {
    TransportFixture::SetUp();
    savedCurrent_ = App_CurrentProject;
    savedTransport_ = ModelServices_GetTransport();
    savedEngine_ = ModelServices_GetAudioEngine();
    ModelServices_SetTransport(TransportClient_ModelService());
    ModelServices_SetAudioEngine(AudioEngine_ModelService());
    App_CurrentProject = project_;
    SetTime(120.0, 4);
    AudioEngineSettings settings = AudioEngineSettings_Default();
    settings.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
  }
  void TearDown() override {
    TransportFixture::TearDown();
    AudioEngine_Shutdown();
    ModelServices_SetAudioEngine(savedEngine_);
    ModelServices_SetTransport(savedTransport_);
    App_CurrentProject = savedCurrent_;
  }
  // The project's time settings and its tempo map (reloading the map tells the engine).
  void SetTime(double tempo, uint16_t beats) {
    project_->time.tempo = tempo;
    project_->time.beatsPerMeasure = beats;
    project_->time.beatNoteValue = 4;
    ASSERT_EQ(S_OK, TempoMap_Init(&project_->tempoMap, uint32_t(60000000.0 / tempo + 0.5), 0, Meter_Make(beats, 4)));
  }
  Metronome* Clicks() { return AudioEngine_Current()->GetMetronome(); }
  void Play() {
    ClearSeen();
    ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
  }

 private:
  QZPROJECT* savedCurrent_ = nullptr;
  IModelTransport* savedTransport_ = nullptr;
  IModelAudioEngine* savedEngine_ = nullptr;
};

TEST_F(MetronomeRebuildTest, ATempoOrMeterChangeRebuildsTheBeatGridAndStopsPlayback) {
  ASSERT_EQ(88200, Clicks()->measureLength) << "built at start-up for 120 BPM in 4/4";
  ASSERT_EQ(22050, Clicks()->beatLength);
  Play();
  SetTime(120.0, 4);  // the map reloads, nothing changed
  ASSERT_TRUE(WaitBlocks(5));
  EXPECT_TRUE(Playing()) << "an unchanged tempo leaves playback alone";

  SetTime(100.0, 7);
  EXPECT_EQ(185220, Clicks()->measureLength);
  EXPECT_EQ(26460, Clicks()->beatLength);
  EXPECT_EQ(0, Clicks()->beatRemainder);
  EXPECT_NE(nullptr, Clicks()->normalClick);
  EXPECT_NE(nullptr, Clicks()->accentClick);
  EXPECT_TRUE(WaitStopped()) << "the rebuild stopped playback first";
}

TEST_F(MetronomeRebuildTest, ATempoPointOnTheMapMovesTheBeatsAfterIt) {
  ASSERT_EQ(1, Clicks()->beats.count) << "one tempo throughout";
  Play();
  // 100 bpm from beat 8 (4 s at 120 bpm): beat 9 is 0.6 s after it.
  constexpr int64_t kPointBeat = 8;
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&project_->tempoMap, kPointBeat * kTempoMapDivision, 600000, 0, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&project_->tempoMap, FALSE));
  ASSERT_EQ(2, Clicks()->beats.count);
  EXPECT_DOUBLE_EQ(4.0, MetronomeBeats_Seconds(&Clicks()->beats, kPointBeat));
  EXPECT_DOUBLE_EQ(4.6, MetronomeBeats_Seconds(&Clicks()->beats, kPointBeat + 1));
  EXPECT_DOUBLE_EQ(3.5, MetronomeBeats_Seconds(&Clicks()->beats, kPointBeat - 1)) << "the beats before keep 120 bpm";
  EXPECT_TRUE(WaitStopped()) << "the rebuild stopped playback first";

  Play();
  ASSERT_EQ(S_OK, TempoMap_Recompute(&project_->tempoMap, FALSE));  // the same map again
  ASSERT_TRUE(WaitBlocks(5));
  EXPECT_TRUE(Playing()) << "an unchanged map leaves playback alone";
}

TEST_F(MetronomeRebuildTest, AMeterPointOnTheMapMovesTheAccentsAfterIt) {
  ASSERT_EQ(0, Clicks()->beats.meterCount) << "one meter throughout";
  Play();
  // 3/4 from beat 8: the accent on beats 8 and 11, no longer on 12.
  constexpr int64_t kPointBeat = 8;
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&project_->tempoMap, kPointBeat * kTempoMapDivision, 0, 0, 0, Meter_Make(3, 4)));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&project_->tempoMap, FALSE));
  ASSERT_EQ(1, Clicks()->beats.meterCount);
  EXPECT_EQ(1, Clicks()->beats.count) << "a meter point leaves the tempo alone";
  for (int64_t beat : {int64_t(4), kPointBeat, kPointBeat + 3})
    EXPECT_TRUE(MetronomeBeats_IsAccent(&Clicks()->beats, beat, project_->time.beatsPerMeasure)) << beat;
  EXPECT_FALSE(MetronomeBeats_IsAccent(&Clicks()->beats, kPointBeat + 4, project_->time.beatsPerMeasure));
  EXPECT_TRUE(WaitStopped()) << "the rebuild stopped playback first";
}

}  // namespace
