/*
 * Checks that a project's tempo map takes its starting tempo and meter from the project's time
 * settings, both when Project_TempoMapFollowTime is called and when a saved record is loaded. The
 * call also has to move the times of points already in the map, since they are measured from the
 * start.
 */
#include "model/core/tempomapstart.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/core/project.h"
#include "model/core/tempomap.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/storage/projectstream.h"
#include "model/tests/model_fixture.h"
#include "model/tests/streamtestutil.h"

namespace {

class TempoMapStartTest : public ModelTest {
 protected:
  // Writes the settings only; the map keeps its old start until Project_TempoMapFollowTime is
  // called.
  void SetTime(double tempo, uint16_t beats, uint16_t note) {
    project->time.tempo = tempo;
    project->time.beatsPerMeasure = beats;
    project->time.beatNoteValue = note;
  }
};

TEST_F(TempoMapStartTest, TheMapStartsAtTheProjectsTempoAndMeter) {
  // The rows run in order on one project, so each expects what the row before left behind. The
  // tempo is 60,000,000 / bpm, rounded: 90 gives 666667 and 130 gives 461538. With a tempo of 0 or
  // NaN the meter is not taken either, while zero beats only keep the old meter and the tempo
  // still changes.
  struct Case {
    double tempo;
    uint16_t beats, note;
    HRESULT result;
    uint32_t initialTempo, initialMeter;
  } cases[] = {
      {90.0, 3, 4, S_OK, 666667, Meter_Make(3, 4)},
      {90.0, 3, 4, S_FALSE, 666667, Meter_Make(3, 4)},    // already so
      {90.0, 7, 8, S_OK, 666667, Meter_Make(7, 8)},       // the meter alone
      {130.0, 7, 8, S_OK, 461538, Meter_Make(7, 8)},      // the tempo alone
      {0.0, 4, 4, S_FALSE, 461538, Meter_Make(7, 8)},     // no tempo: left as it was
      {std::nan(""), 4, 4, S_FALSE, 461538, Meter_Make(7, 8)},
      {120.0, 0, 4, S_OK, 500000, Meter_Make(7, 8)},      // no meter: the map keeps its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    SetTime(c.tempo, c.beats, c.note);
    EXPECT_EQ(c.result, Project_TempoMapFollowTime(project));
    EXPECT_EQ(c.initialTempo, project->tempoMap.initialTempo);
    EXPECT_EQ(c.initialMeter, project->tempoMap.initialMeter);
    EXPECT_EQ(c.initialMeter, TempoMap_GetMeterAtTick(&project->tempoMap, 0, nullptr));
  }
  EXPECT_EQ(E_POINTER, Project_TempoMapFollowTime(nullptr));
}

TEST_F(TempoMapStartTest, ThePointsTimesFollowTheNewStartTempo) {
  // A point one quarter in: at 90 bpm it lies two thirds of a second in.
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&project->tempoMap, kTempoMapDivision, 400000, 0, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&project->tempoMap, TRUE));
  SetTime(90.0, 4, 4);
  ASSERT_EQ(S_OK, Project_TempoMapFollowTime(project));
  // One quarter at 666667 microseconds is 6,666,670 units. The point's own tempo of 400000 plays
  // no part, as it applies only from its tick on.
  EXPECT_EQ(6666670, TempoMap_GetPoint(&project->tempoMap, 0)->time);
  EXPECT_EQ(6666670, TempoMap_TicksToTime(&project->tempoMap, kTempoMapDivision));
}

TEST_F(TempoMapStartTest, AnOpenedProjectsMapStartsAtTheFilesTempoAndMeter) {
  // Nothing in this test brings the saved project's map into line with these settings.
  SetTime(90.0, 3, 4);
  MemoryStream saved;
  ASSERT_EQ(S_OK, Project_PersistRecord(project, saved.get()));
  QZPROJECT* opened = Project_Create(TRUE, 1);
  ASSERT_NE(nullptr, opened);
  MemoryStream stream(saved.Bytes());
  EXPECT_EQ(S_OK, Project_LoadRecord(stream.get(), opened, nullptr));
  EXPECT_EQ(666667u, opened->tempoMap.initialTempo) << "the new project's tempo stayed";
  EXPECT_EQ(Meter_Make(3, 4), opened->tempoMap.initialMeter) << "the new project's meter stayed";
  EXPECT_NEAR(10000000, TempoMap_TicksToTime(&opened->tempoMap, int64_t(1.5 * kTempoMapDivision)), 10) << "a bar of 3/4 at 90 bpm";
  // The test created this second project itself, so it also destroys it.
  Project_Destroy(opened, TRUE, FALSE);
}

}  // namespace
