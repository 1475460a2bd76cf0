// The buses' envelope points through the event clipboard, by the strip's
// copy, cut and paste messages: a time selection alone copies the points of
// every shown bus under it, a paste puts them back on their own buses later
// by the distance from the selection's start to the cursor (in one undo step
// that gives the buses back byte for byte), and a cut takes them out of the
// range. With the envelope tool, Delete takes the points of the row that
// was clicked last: a bus row's, or the track's.
#include "timeline/edit/busrows/tests/busrowsfixture.h"

#include <utility>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "timeline/edit/busrows/buscommands.h"
#include "timeline/headers/trackheader.h"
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

// With the envelope tool the row the user clicks gives its envelopes to the
// tool (or the tool takes them up when it is chosen after the click): Delete
// then takes the time selection's points of that row only (the bus row's, or
// the track's after its header was clicked).
TEST_F(BusClipboardTest, WithTheEnvelopeToolDeleteTakesThePointsOfTheClickedRow) {
  const std::vector<std::pair<int64_t, float>> points = {{1 * kSecond, 0.5f}, {2 * kSecond, 0.25f}, {4 * kSecond, 0.75f}};
  Envelope* bus = VolumeWith(Bus(0), points);
  ASSERT_NE(bus, nullptr);
  EnvelopeList* busList = &Context(Bus(0))->envelopes;
  QZTRACK* track = TrackView_TrackAt(ctx, 0);
  ASSERT_NE(track, nullptr);
  std::vector<tQZENVELOPE_PT> raw;
  for (const auto& [time, value] : points) raw.push_back({time, value, kCurveLinear, {}, 0});
  ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume,
                             static_cast<int32_t>(raw.size()), raw.data()),
            S_OK);
  Envelope* own = EnvelopeList_Find(&track->envelopes, kEnvVolume);
  ASSERT_NE(own, nullptr);
  track->envelopes.currentEnvelope = 0;
  busList->currentEnvelope = 0;
  TrackView_SetEditTool(ctx, 1);
  // The selection [1.5 s, 2.5 s) holds each row's point at 2 s alone.
  const std::vector<std::pair<int64_t, float>> busBefore = Points(bus), ownBefore = Points(own);
  auto without2s = [](std::vector<std::pair<int64_t, float>> v) {
    std::erase_if(v, [](const std::pair<int64_t, float>& p) { return p.first == 2 * kSecond; });
    return v;
  };
  struct Case {
    const char* clicked;
    bool busRow;
    bool toolAfterClick;  // the envelope tool chosen after the click
  } const cases[] = {{"bus A's header", true, false},
                     {"the track's header", false, false},
                     {"bus A's header again", true, false},
                     {"the track's header, then the tool", false, true},
                     {"bus A's header, then the tool", true, true}};
  for (const Case& c : cases) {
    const HeaderLayout* header = TrackList_HeaderAt(ctx, 0);
    ASSERT_NE(header, nullptr);
    if (c.toolAfterClick) TrackView_SetEditTool(ctx, 0);
    ClickAt(Centre(c.busRow ? Header(Bus(0)).nameBox : header->numberBox));
    if (c.toolAfterClick) TrackView_SetEditTool(ctx, 1);
    TrackView_SetSelection(ctx, kSecond + kSecond / 2, kSecond);
    SendMessageW(window, WM_CLEAR, 0, 0);
    EXPECT_EQ(Points(bus), c.busRow ? without2s(busBefore) : busBefore) << c.clicked;
    EXPECT_EQ(Points(own), c.busRow ? ownBefore : without2s(ownBefore)) << c.clicked;
    // Both rows get their points back for the next click.
    for (const auto& [time, value] : points) {
      Envelope_InsertPoint(busList, bus, time, value, TRUE);
      Envelope_InsertPoint(&track->envelopes, own, time, value, TRUE);
    }
  }
  TrackView_SetEditTool(ctx, 0);
}

// With the envelope tool a paste goes to the row the user clicked last: the
// bus row clicked after the track's header takes the copied points.
TEST_F(BusClipboardTest, WithTheEnvelopeToolAPasteGoesToTheClickedBusRow) {
  Envelope* bus = VolumeWith(Bus(0), {{2 * kSecond, 0.25f}});
  ASSERT_NE(bus, nullptr);
  Context(Bus(0))->envelopes.currentEnvelope = 0;
  QZTRACK* track = TrackView_TrackAt(ctx, 0);
  ASSERT_NE(track, nullptr);
  const tQZENVELOPE_PT point{2 * kSecond, 0.75f, kCurveLinear, {}, 0};
  ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 1, &point), S_OK);
  track->envelopes.currentEnvelope = 0;
  Envelope* own = EnvelopeList_Find(&track->envelopes, kEnvVolume);
  ASSERT_NE(own, nullptr);
  const std::vector<std::pair<int64_t, float>> ownBefore = Points(own);
  TrackView_SetEditTool(ctx, 1);
  const HeaderLayout* header = TrackList_HeaderAt(ctx, 0);
  ASSERT_NE(header, nullptr);
  ClickAt(Centre(header->numberBox));
  ClickAt(Centre(Header(Bus(0)).nameBox));
  TrackView_SetSelection(ctx, kSecond + kSecond / 2, kSecond);
  SendMessageW(window, WM_COPY, 0, 0);
  // The paste at 6 s puts the point half a second after it, on the bus.
  TrackView_SetSelection(ctx, 6 * kSecond, 0);
  SendMessageW(window, WM_PASTE, 0, 0);
  bus = EnvelopeList_Find(&Context(Bus(0))->envelopes, kEnvVolume);
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(ValueAt(bus, 6 * kSecond + kSecond / 2), 0.25f) << "the bus row took no pasted point";
  EXPECT_EQ(Points(own), ownBefore) << "the paste went to the focus track behind the bus row";
  TrackView_SetEditTool(ctx, 0);
}

}  // namespace
