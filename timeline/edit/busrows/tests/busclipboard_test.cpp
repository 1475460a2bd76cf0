// The buses' envelope points through the event clipboard, by the strip's
// copy, cut and paste messages: a time selection alone copies the points of
// every shown bus under it, a paste puts them back on their own buses later
// by the distance from the selection's start to the cursor (in one undo step
// that gives the buses back byte for byte), and a cut takes them out of the
// range.
#include "timeline/edit/busrows/tests/busrowsfixture.h"

#include <utility>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/view/layout/trackviewcursor.h"

namespace {

using namespace busrows_test;

constexpr int64_t kSecond = 10000000;

class BusClipboardTest : public BusRowsTest {
 protected:
  void SetUp() override {
    BusRowsTest::SetUp();
    if (HasFatalFailure()) return;
    g_appPrefs.editing.lockEnvelopesToEvents = 1;
  }
  // A volume envelope on the bus with points at the given (time, value) pairs.
  Envelope* VolumeWith(MixerChannel* bus, const std::vector<std::pair<int64_t, float>>& points) {
    EXPECT_EQ(BusCommand_Execute(ctx, nullptr, CMD_INSERT_ENVELOPE_TRACK_VOLUME, 1, bus), 0);
    EnvelopeList* list = &Context(bus)->envelopes;
    Envelope* envelope = EnvelopeList_Find(list, kEnvVolume);
    EXPECT_NE(envelope, nullptr);
    if (!envelope) return nullptr;
    for (const auto& [time, value] : points) EXPECT_GE(Envelope_InsertPoint(list, envelope, time, value, TRUE), 0);
    return envelope;
  }
  // The envelope's points as (time, value) pairs.
  static std::vector<std::pair<int64_t, float>> Points(const Envelope* envelope) {
    std::vector<std::pair<int64_t, float>> out;
    const tQZENVELOPE_PT* points = Envelope_Points(envelope);
    for (int32_t i = 0; i < Envelope_PointCount(envelope); ++i) out.emplace_back(points[i].time, points[i].value);
    return out;
  }
  static float ValueAt(const Envelope* envelope, int64_t time) {
    for (const auto& [t, v] : Points(envelope))
      if (t == time) return v;
    return -1.0f;
  }
};

TEST_F(BusClipboardTest, ATimeSelectionCopiesTheShownBusesPointsAndPastePutsThemLater) {
  Envelope* a = VolumeWith(Bus(0), {{1 * kSecond, 0.5f}, {2 * kSecond, 0.25f}, {4 * kSecond, 0.75f}});
  Envelope* c = VolumeWith(Bus(2), {{2 * kSecond, 0.125f}});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  const std::vector<std::pair<int64_t, float>> aBefore = Points(a), cBefore = Points(c);
  const std::string aBytes = BusBytes(Bus(0)), cBytes = BusBytes(Bus(2));
  // [0.5 s, 2.5 s) holds A's first two points and C's one.
  TrackView_SetSelection(ctx, kSecond / 2, 2 * kSecond);
  ASSERT_EQ(SendMessageW(window, WM_COPY, 0, 0), 0);
  // The paste at 6.5 s: every copied point lands 6 s later on its own bus.
  TrackView_SetSelection(ctx, 6 * kSecond + kSecond / 2, 0);
  const int steps = UndoSteps();
  SendMessageW(window, WM_PASTE, 0, 0);
  EXPECT_EQ(UndoSteps(), steps + 1) << "the paste is one undo step";
  a = EnvelopeList_Find(&Context(Bus(0))->envelopes, kEnvVolume);
  c = EnvelopeList_Find(&Context(Bus(2))->envelopes, kEnvVolume);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  struct Case {
    const Envelope* envelope;
    int64_t time;
    float value;
  } const cases[] = {
      {a, 1 * kSecond, 0.5f},  {a, 2 * kSecond, 0.25f}, {a, 4 * kSecond, 0.75f},  // kept
      {a, 7 * kSecond, 0.5f},  {a, 8 * kSecond, 0.25f},                            // pasted
      {c, 2 * kSecond, 0.125f}, {c, 8 * kSecond, 0.125f},
  };
  for (const Case& k : cases) EXPECT_EQ(ValueAt(k.envelope, k.time), k.value) << k.time;
  EXPECT_EQ(ValueAt(a, 10 * kSecond), -1.0f) << "the point after the selection was not copied";
  EXPECT_EQ(EnvelopeList_Find(&Context(Bus(1))->envelopes, kEnvVolume), nullptr) << "bus B had nothing to take";
  // Undo gives both buses back as they were.
  Undo();
  EXPECT_EQ(Points(EnvelopeList_Find(&Context(Bus(0))->envelopes, kEnvVolume)), aBefore);
  EXPECT_EQ(Points(EnvelopeList_Find(&Context(Bus(2))->envelopes, kEnvVolume)), cBefore);
  EXPECT_TRUE(BusBytes(Bus(0)) == aBytes);
  EXPECT_TRUE(BusBytes(Bus(2)) == cBytes);
}

TEST_F(BusClipboardTest, ACutTakesTheBusesPointsOutOfTheRangeAndAPasteBringsThemBack) {
  Envelope* a = VolumeWith(Bus(0), {{1 * kSecond, 0.5f}, {2 * kSecond, 0.25f}, {4 * kSecond, 0.75f}});
  ASSERT_NE(a, nullptr);
  TrackView_SetSelection(ctx, kSecond / 2, 2 * kSecond);
  SendMessageW(window, WM_CUT, 0, 0);
  a = EnvelopeList_Find(&Context(Bus(0))->envelopes, kEnvVolume);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ValueAt(a, 1 * kSecond), -1.0f);
  EXPECT_EQ(ValueAt(a, 2 * kSecond), -1.0f);
  // The paste at the selection's start puts the cut points back where they were.
  TrackView_SetSelection(ctx, kSecond / 2, 0);
  SendMessageW(window, WM_PASTE, 0, 0);
  a = EnvelopeList_Find(&Context(Bus(0))->envelopes, kEnvVolume);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ValueAt(a, 1 * kSecond), 0.5f);
  EXPECT_EQ(ValueAt(a, 2 * kSecond), 0.25f);
}

}  // namespace
