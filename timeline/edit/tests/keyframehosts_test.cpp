// The MIDI track's keyframe host: its rows are the envelope keys it was
// given, kept in the order of their MIDI channels; a key whose envelope goes
// leaves no hole, and a program change added between two keeps the data of
// the one before it.
#include "timeline/edit/keyframes/keyframehosts.h"

#include <cstring>

#include "model/core/envelope.h"
#include "model/core/tracksettings.h"
#include "timeline/edit/tests/maintimelinefixture.h"

namespace {

using namespace edit_test;

class MidiKeyframeHostTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_AUDIO});
    track = Track(0);
    track->type = QZTRACK_MIDI;
  }
  void TearDown() override {
    track->type = QZTRACK_AUDIO;
    MainTimelineTest::TearDown();
  }
  void AddEnvelope(int32_t key, int count) {
    tQZENVELOPE_PT points[3] = {};
    for (int i = 0; i < count; ++i) {
      points[i].time = i * kSecond;
      points[i].value = 0.5f;
      points[i].curve = 1;
    }
    ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.0f, key, count, points), S_OK);
  }
  QZTRACK* track = nullptr;
};

TEST_F(MidiKeyframeHostTest, RowsFollowTheChannelsAndCloseUpWhenAnEnvelopeGoes) {
  const int32_t programOnTwo = 0xC2, controlOnZero = 0x10, pitchOnOne = 0x21;
  for (int32_t key : {programOnTwo, controlOnZero, pitchOnOne}) AddEnvelope(key, 2);
  MIDITrackKeyframeHost host(track);
  EXPECT_TRUE(host.IsExpanded());
  EXPECT_FALSE(host.CanKeyframeSurround());
  for (int32_t key : {programOnTwo, controlOnZero, pitchOnOne}) host.ToggleKey(key);
  ASSERT_EQ(host.GetRowCount(), 3);
  EXPECT_EQ(host.KeyOfRow(0), controlOnZero);
  EXPECT_EQ(host.KeyOfRow(1), pitchOnOne);
  EXPECT_EQ(host.KeyOfRow(2), programOnTwo);
  EXPECT_EQ(host.RowOfKey(programOnTwo), 2);
  // Every point reads as a hold.
  int curve = -1;
  ASSERT_TRUE(host.GetPoint(0, 1, &curve, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(curve, kKeyframeCurveHold);
  // The pitch envelope goes: the program row moves up.
  EnvelopeList_Remove(&track->envelopes, nullptr, pitchOnOne);
  ASSERT_EQ(host.GetRowCount(), 2);
  EXPECT_EQ(host.KeyOfRow(1), programOnTwo);
  EXPECT_EQ(host.GetPointCount(1), 2);
  // Toggling a present key takes its row away.
  host.ToggleKey(controlOnZero);
  EXPECT_EQ(host.GetRowCount(), 1);
  EXPECT_EQ(host.KeyOfRow(0), programOnTwo);
  // A program change between two keeps the program of the one before it;
  // a controller row takes no point from the lanes.
  Envelope* program = EnvelopeList_Find(&track->envelopes, programOnTwo);
  ASSERT_NE(program, nullptr);
  const uint8_t data[4] = {7, 1, 2, 3};
  std::memcpy(const_cast<tQZENVELOPE_PT*>(Envelope_Points(program))->reserved + 8, data, sizeof data);
  const int added = host.AddPoint(0, kSecond / 2);
  ASSERT_EQ(added, 1);
  EXPECT_EQ(std::memcmp(Envelope_Points(program)[1].reserved + 8, data, sizeof data), 0);
  host.ToggleKey(controlOnZero);
  EXPECT_EQ(host.AddPoint(host.RowOfKey(controlOnZero), kSecond / 2), -1);
}

}  // namespace
