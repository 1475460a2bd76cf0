// Envelope time shifts, join rollback, and what the envelope layer takes from
// the transport, the plug-in tempo host, the timeline and the plug-in names.
#include <vector>

#include "audio/fxtempo.h"
#include "audio/mixerhold.h"
#include "audio/transportclient.h"
#include "model/core/envelopeeval.h"
#include "model/storage/envelopestream.h"
#include "model/automation/envelopesurround.h"
#include "model/core/tempomap.h"
#include "model/tests/model_fixture.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/automation/envelopevalue.h"
#include "timeline/edit/envelopeview.h"
#include "timeline/timelineservices.h"
#include "model/tests/envelopepoint.h"
#include "model/edit/eventsplit.h"

namespace {

struct PointRow {
  int64_t time;
  float value;
};

std::vector<PointRow> Rows(const Envelope* e) {
  std::vector<PointRow> rows;
  for (int i = 0; i < Envelope_PointCount(e); ++i) rows.push_back({Envelope_Points(e)[i].time, Envelope_Points(e)[i].value});
  return rows;
}

// Values are compared exactly, so expected rows need numbers a float holds without rounding, such
// as 0.5. The size check comes first because the loop indexes both vectors by the length of a.
bool SameRows(const std::vector<PointRow>& a, const std::vector<PointRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].time != b[i].time || a[i].value != b[i].value) return false;
  return true;
}

// The destructor clears the list even when an ASSERT leaves the test early.
struct OwnedList {
  EnvelopeList list{};
  OwnedList() { EnvelopeList_Init(&list, nullptr); }
  ~OwnedList() { EnvelopeList_Clear(&list); }
};

// Volume 0 -> 1 -> 0 -> 1 at 0, 10, 20, 30, and a one-point pan envelope.
void AddZigZag(EnvelopeList* list) {
  const tQZENVELOPE_PT zig[] = {Pt(0, 0), Pt(10, 1), Pt(20, 0), Pt(30, 1)};
  // A failed ASSERT here returns from this helper only; the calling test carries on with an
  // incomplete list.
  ASSERT_EQ(S_OK, EnvelopeList_Add(list, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 4, zig));
  const tQZENVELOPE_PT one[] = {Pt(0, 0.5f)};
  ASSERT_EQ(S_OK, EnvelopeList_Add(list, 0, kEnvelopeEndless, -1, 1, 0, kEnvPan, 1, one));
}

// With a delta of 15 the points at 0 and 10 fall away. The curve at 15 is halfway from 1 to 0, so
// a new first point of 0.5 is written at 0, and the points at 20 and 30 land on 5 and 15. A
// negative delta moves everything later and adds a point at 0 to fill the gap.
TEST(EnvelopeShift, MovesPointsEarlierCuttingWhatFallsBeforeZero) {
  struct Case {
    int64_t delta;
    std::vector<PointRow> expected;
  } cases[] = {
      {15, {{0, 0.5f}, {5, 0}, {15, 1}}},           // the value at the new 0 is kept
      {20, {{0, 0}, {10, 1}}},                      // a point lands exactly on 0
      {40, {{0, 1}}},                               // everything before 0: the last value
      {-5, {{0, 0}, {5, 0}, {15, 1}, {25, 0}, {35, 1}}},  // later, first value held from 0
  };
  for (const Case& c : cases) {
    OwnedList l;
    AddZigZag(&l.list);
    ASSERT_EQ(S_OK, EnvelopeList_ShiftPointsEarlier(&l.list, c.delta, -1)) << c.delta;
    Envelope* volume = EnvelopeList_Find(&l.list, kEnvVolume);
    EXPECT_TRUE(SameRows(c.expected, Rows(volume))) << c.delta;
    // Rows reads the edit points while the proxy reads what is published to the engines, so this
    // catches a shift that was never published.
    QZEnvelopeReadProxy engine(volume);  // the engines see the shifted points
    EXPECT_EQ(static_cast<int32_t>(c.expected.size()), engine.GetCount()) << c.delta;
    // A single point is a constant, so no shift may move it.
    Envelope* pan = EnvelopeList_Find(&l.list, kEnvPan);
    EXPECT_TRUE(SameRows({{0, 0.5f}}, Rows(pan))) << c.delta;
  }
}

TEST(EnvelopeShift, FiltersByKeyAndKeepsTheSelection) {
  OwnedList l;
  AddZigZag(&l.list);
  const tQZENVELOPE_PT mute[] = {Pt(0, 1, kCurveHold), Pt(25, 0, kCurveHold)};
  ASSERT_EQ(S_OK, EnvelopeList_Add(&l.list, 0, kEnvelopeEndless, 0, 1, 1, kEnvMute, 2, mute));
  // A zero delta, or a filter that matches nothing movable, is reported as S_FALSE rather than as
  // an error.
  EXPECT_EQ(S_FALSE, EnvelopeList_ShiftPointsEarlier(&l.list, 0, -1));
  EXPECT_EQ(S_FALSE, EnvelopeList_ShiftPointsEarlier(&l.list, 10, kEnvPan));  // one point only
  EXPECT_EQ(E_POINTER, EnvelopeList_ShiftPointsEarlier(nullptr, 10, -1));

  l.list.currentEnvelope = 0;  // volume, points 2 and 3 selected
  l.list.selectedFirst = 2;
  l.list.selectedCount = 2;
  ASSERT_EQ(S_OK, EnvelopeList_ShiftPointsEarlier(&l.list, 15, kEnvVolume));
  // The selected points at 20 and 30 are now at 5 and 15. Behind the new point at 0 they have
  // indices 1 and 2, so the selection follows the points and not the old numbers.
  EXPECT_EQ(1, l.list.selectedFirst);
  EXPECT_EQ(2, l.list.selectedCount);
  // The filter named the volume envelope, so the mute envelope keeps its times.
  EXPECT_TRUE(SameRows({{0, 1}, {25, 0}}, Rows(EnvelopeList_Find(&l.list, kEnvMute))));
  ASSERT_EQ(S_OK, EnvelopeList_ShiftPointsEarlier(&l.list, 100, kEnvVolume));
  // Shifting by 100 leaves just the point at 0 that holds the last value. Both selected points
  // were cut, so nothing remains selected.
  EXPECT_EQ(0, l.list.selectedFirst);
  EXPECT_EQ(0, l.list.selectedCount);
}

// Points at or after from move by shift, and the point at index 0 stays even when from is 0. In
// the third row 20 moves to 10 and replaces the point already there, so its value 0 wins over 1;
// in the fourth, 20 and 30 would become negative and are dropped.
TEST(EnvelopeShift, RipplesPointsAfterATime) {
  struct Case {
    int64_t from, shift;
    BOOL keepMarked;
    std::vector<PointRow> expected;
  } cases[] = {
      {15, 5, FALSE, {{0, 0}, {10, 1}, {25, 0}, {35, 1}}},
      {0, 5, FALSE, {{0, 0}, {15, 1}, {25, 0}, {35, 1}}},       // never the first point
      {15, -10, FALSE, {{0, 0}, {10, 0}, {20, 1}}},             // the moved point wins at 10
      {15, -100, FALSE, {{0, 0}, {10, 1}}},                     // nothing below 0
      {15, 5, TRUE, {{0, 0}, {10, 1}, {20, 0}, {35, 1}}},       // the marked point stays
      {40, 5, FALSE, {{0, 0}, {10, 1}, {20, 0}, {30, 1}}},      // nothing at or after 40
  };
  for (const Case& c : cases) {
    OwnedList l;
    AddZigZag(&l.list);
    Envelope* volume = EnvelopeList_Find(&l.list, kEnvVolume);
    // The point at 20 gets the mark in every row, so the rows without keepMarked also show that
    // the mark alone does not hold a point back. Envelope_Points hands out const points, hence the
    // cast.
    const_cast<tQZENVELOPE_PT*>(Envelope_Points(volume))[2].flags |= 0x4;
    const HRESULT hr = EnvelopeList_ShiftPoints(&l.list, c.from, c.shift, kEnvVolume, c.keepMarked);
    EXPECT_EQ(c.from == 40 ? S_FALSE : S_OK, hr) << c.from << " " << c.shift;
    EXPECT_TRUE(SameRows(c.expected, Rows(volume))) << c.from << " " << c.shift;
    // No point may come out of a shift with the 0x2 bit still set.
    for (const tQZENVELOPE_PT* p = Envelope_Points(volume); p < Envelope_Points(volume) + Envelope_PointCount(volume); ++p)
      EXPECT_EQ(0u, p->flags & 0x2);
  }
}

TEST(EnvelopeShift, SortSeparatesEqualTimesAndSteppedKinds) {
  OwnedList l;
  const tQZENVELOPE_PT points[] = {Pt(10, 1), Pt(10, 2), Pt(5, 3)};
  ASSERT_EQ(S_OK, EnvelopeList_Add(&l.list, 0, kEnvelopeEndless, 0, 4, 1, kEnvVolume, 3, points));
  Envelope* e = EnvelopeList_Find(&l.list, kEnvVolume);
  ASSERT_EQ(S_OK, Envelope_SortPoints(e));
  // The two points at 10 keep their given order, and the later one is pushed to 11 so that times
  // rise strictly.
  EXPECT_TRUE(SameRows({{5, 3}, {10, 1}, {11, 2}}, Rows(e)));
  EXPECT_FALSE(Envelope_IsStepped(e));
  // For this key the parameter type decides: 2 and 3 are stepped, 1 is not. The mute key is
  // stepped even with type 1, which is still set when it is checked below.
  e->typeKey = 350;
  e->paramCaps = 1;
  for (int32_t type : {2, 3}) {
    e->paramType = type;
    EXPECT_TRUE(Envelope_IsStepped(e));
  }
  e->paramType = 1;
  EXPECT_FALSE(Envelope_IsStepped(e));
  e->typeKey = kEnvMute;
  EXPECT_TRUE(Envelope_IsStepped(e));
  // The point is addressed by its time; after the sort, time 10 is index 1.
  ASSERT_EQ(S_OK, Envelope_SetPointValueCurve(e, 10, 0.5f, kCurveHold));
  EXPECT_EQ(kCurveHold, Envelope_Points(e)[1].curve);
}

// Makes the fixture's project the current one for code that looks it up globally, and undoes every
// global switch the tests use, so a test that stops halfway does not disturb the next.
class EnvelopeHooksTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_appPrefs.loopDefault = 0;
    App_CurrentProject = project;
  }
  void TearDown() override {
    // Turns off the simulated allocation failure, in case a test ended while it was armed.
    Envelope_FailAllocationsAfter(-1);
    Envelope_InstallDeferral(nullptr);
    TransportClient_SetState(0);
    // Runs after the deferral is removed and the transport is stopped, so envelopes a test left
    // waiting are freed before the project goes away.
    Envelope_FlushDeferred();
    Timeline_MainWindow = nullptr;
    App_CurrentProject = nullptr;
    ModelTest::TearDown();
  }
  // Reads and clears the word in one step, so each call returns only the bits set since the
  // previous one.
  LONG TakeChangeWord() { return InterlockedExchange(project->changeWordPtr, 0); }
};

// Copies the points but keeps the envelopes as bare pointers it does not own. Comparing those
// pointers also catches an envelope that was swapped for an equal copy.
struct ListSnapshot {
  std::vector<int32_t> keys;
  std::vector<std::vector<PointRow>> points;
  std::vector<Envelope*> envelopes;
  int64_t start = 0, length = 0;
  explicit ListSnapshot(const EnvelopeList& l) : start(l.start), length(l.length) {
    for (int i = 0; i < EnvelopeList_Count(&l); ++i) {
      Envelope* e = EnvelopeList_At(&l, i);
      keys.push_back(e->typeKey);
      points.push_back(Rows(e));
      envelopes.push_back(e);
    }
  }
  bool Matches(const EnvelopeList& l) const {
    ListSnapshot now(l);
    if (now.keys != keys || now.envelopes != envelopes || now.start != start || now.length != length)
      return false;
    // Equal key lists mean equal counts, so indexing now.points here stays in range.
    for (size_t i = 0; i < points.size(); ++i)
      if (!SameRows(points[i], now.points[i])) return false;
    return true;
  }
};

TEST_F(EnvelopeHooksTest, AJoinThatRunsOutOfMemoryChangesNothing) {
  QZTRACK* video = AddTrack(QZTRACK_VIDEO);
  QZMEDIA* media = Media(L"C:\\m\\join.avi", 3, 60 * kSecond);
  QZEVENT* a = AddEvent(video, 0, 10 * kSecond, media);
  const tQZENVELOPE_PT ramp[] = {Pt(0, 0), Pt(10 * kSecond, 1)};
  ASSERT_EQ(S_OK, EnvelopeList_Add(&a->envelopes, 0, a->length, 0, 2, 1, kEnvVolume, 2, ramp));
  const tQZENVELOPE_PT fade[] = {Pt(0, 1), Pt(1000000, 0)};
  ASSERT_EQ(S_OK, EnvelopeList_Add(&a->video.transitionEnvelopes[1], 0, 1000000, 0, 1, 0.5f,
                                   kEnvTransition, 2, fade));
  QZEVENT* b = nullptr;
  ASSERT_EQ(S_OK, Event_SplitAt(project, a, 4 * kSecond, 0, FALSE, &b, 0, 1));
  // Times in the right part count from its own start, so 2 s here is 6 s after the join. This edit
  // and the next make the right part differ from the left, so the join must really take its values
  // from there.
  ASSERT_GE(Envelope_InsertPoint(&b->envelopes, EnvelopeList_Find(&b->envelopes, kEnvVolume),
                                 2 * kSecond, 0.25f, FALSE), 0);
  ASSERT_EQ(S_OK, Envelope_SetPointValue(EnvelopeList_Find(&b->video.transitionEnvelopes[1], kEnvTransition), 0, 0.75f));

  int failures = 0;
  HRESULT hr = E_OUTOFMEMORY;
  // Each round allows one more allocation before the simulated failure, so the join fails at each
  // successive allocation until it gets through. The cap of 20 keeps the loop finite.
  for (int allowed = 0; allowed < 20 && hr == E_OUTOFMEMORY; ++allowed) {
    const ListSnapshot envelopes(a->envelopes), fadeOut(a->video.transitionEnvelopes[1]),
        right(b->envelopes);
    const int64_t length = a->length;
    const int32_t live = Envelope_LiveCount();
    Envelope_FailAllocationsAfter(allowed);
    hr = Event_Join(project, a, b);
    // Switched off before the checks, so the failure can hit nothing but the join.
    Envelope_FailAllocationsAfter(-1);
    if (hr != E_OUTOFMEMORY) break;
    ++failures;
    EXPECT_EQ(length, a->length) << allowed;
    EXPECT_TRUE(envelopes.Matches(a->envelopes)) << allowed;
    EXPECT_TRUE(fadeOut.Matches(a->video.transitionEnvelopes[1])) << allowed;
    EXPECT_TRUE(right.Matches(b->envelopes)) << allowed;
    // Copies made before the failing allocation must have been released again.
    EXPECT_EQ(live, Envelope_LiveCount()) << allowed;
  }
  EXPECT_GE(failures, 2);  // the transition copy and the continued envelopes both failed once
  ASSERT_EQ(S_OK, hr);
  EXPECT_EQ(10 * kSecond, a->length);
  Envelope* joined = EnvelopeList_Find(&a->video.transitionEnvelopes[1], kEnvTransition);
  ASSERT_NE(nullptr, joined);
  EXPECT_FLOAT_EQ(0.75f, Envelope_Points(joined)[0].value);
  // The split was at 4 s, so the point set 2 s into the right part is found at 6 s.
  EXPECT_FLOAT_EQ(0.25f, Envelope_ValueAtTime(EnvelopeList_Find(&a->envelopes, kEnvVolume), 6 * kSecond));
}

TEST_F(EnvelopeHooksTest, PanEnvelopesAndRemovalsSetTheChangeBits) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  EnvelopeList* list = &track->envelopes;
  // The steps run in order on one list, so each depends on those before it: the second removal of
  // the volume envelope finds nothing and must set no bit.
  struct Step {
    bool add;
    int32_t key;
    LONG bits;
  } steps[] = {
      {true, kEnvVolume, 0},
      {true, kEnvPan, QZCHANGE_ENVELOPES},
      {true, kEnvSurroundCenter, QZCHANGE_ENVELOPES},
      {false, kEnvVolume, QZCHANGE_TRACK_FLAGS},
      {false, kEnvSurroundCenter, QZCHANGE_TRACK_FLAGS | QZCHANGE_ENVELOPES},
      {false, kEnvVolume, 0},  // nothing left to remove
  };
  // Drops whatever bits the creation of the track left behind.
  TakeChangeWord();
  for (const Step& s : steps) {
    if (s.add) ASSERT_EQ(S_OK, EnvelopeList_Add(list, 0, kEnvelopeEndless, -1, 2, 0, s.key, 0, nullptr));
    else EnvelopeList_Remove(list, nullptr, s.key);
    EXPECT_EQ(s.bits, TakeChangeWord() & (QZCHANGE_ENVELOPES | QZCHANGE_TRACK_FLAGS)) << s.key;
  }
}

TEST_F(EnvelopeHooksTest, ListsTakeTheMainTimelineWindowAndRepaintInIt) {
  EnvelopeList before{};
  EnvelopeList_Init(&before, nullptr);
  EXPECT_EQ(nullptr, before.viewServices);  // no timeline yet

  HWND window = CreateWindowExW(0, L"STATIC", L"timeline", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, window);
  // A new visible window may already have an area waiting to be painted. Validating it means the
  // GetUpdateRect calls below report only what the list invalidates.
  ValidateRect(window, nullptr);
  Timeline_MainWindow = window;
  EnvelopeList list{};
  EnvelopeList_Init(&list, nullptr);
  ASSERT_NE(nullptr, list.viewServices);
  EXPECT_EQ(window, static_cast<EnvelopeViewServices*>(list.viewServices)->window);
  EnvelopeList_Invalidate(&list);  // an empty rectangle repaints nothing
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(window, &dirty, FALSE));
  list.displayRect = RECT{10, 20, 110, 60};
  EnvelopeList_Invalidate(&list);
  ASSERT_TRUE(GetUpdateRect(window, &dirty, FALSE));
  EXPECT_EQ(10, dirty.left);
  EXPECT_EQ(60, dirty.bottom);
  EnvelopeList_Invalidate(&before);  // no view services: nothing happens

  // A list loaded into a zeroed record finds the timeline too.
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
  ASSERT_EQ(S_OK, EnvelopeList_Persist(&before, stream, TRUE));
  // Writing leaves the stream position at the end, so it must go back to the start before the
  // load.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  EnvelopeList loaded{};
  ASSERT_EQ(S_OK, EnvelopeList_Load(stream, TRUE, project, &loaded, nullptr));
  // The saved list had no view services, so the loaded one must have picked them up from the
  // current timeline window.
  EXPECT_EQ(list.viewServices, loaded.viewServices);
  stream->Release();
  DestroyWindow(window);
}

// Three envelopes are let go under three conditions: while playing, while the mixer holds, and
// with neither. The first two wait and the third is freed at once, which shows that a removal when
// stopped does not flush earlier ones: the count is down by 1, and by 3 only after the flush.
TEST_F(EnvelopeHooksTest, ReleasesWaitWhileTheTransportPlaysOrTheMixerHolds) {
  OwnedList l;
  for (int32_t key : {kEnvVolume, kEnvPan, kEnvMute})
    ASSERT_EQ(S_OK, EnvelopeList_Add(&l.list, 0, kEnvelopeEndless, 0, 1, 1, key, 0, nullptr));
  const int32_t live = Envelope_LiveCount();
  TransportClient_SetState(kTransportPlaying);
  EXPECT_EQ(1, EnvelopeList_Remove(&l.list, nullptr, kEnvVolume));
  EXPECT_EQ(live, Envelope_LiveCount());  // kept for the engines
  EXPECT_EQ(1, Envelope_DeferredCount());
  TransportClient_SetState(0);
  // The transport is stopped by now, so the hold alone must be enough to defer the next removal.
  HostMixer_SetEngineHold(1);
  // However many passes go by, a plan built before may still read the first.
  for (int i = 0; i < 9; ++i) AudioMixer_AdvanceGeneration();
  EXPECT_EQ(1, EnvelopeList_Remove(&l.list, nullptr, kEnvPan));
  EXPECT_EQ(2, Envelope_DeferredCount());
  EXPECT_EQ(live, Envelope_LiveCount());
  HostMixer_SetEngineHold(0);
  EXPECT_EQ(1, EnvelopeList_Remove(&l.list, nullptr, kEnvMute));
  EXPECT_EQ(live - 1, Envelope_LiveCount());  // stopped: freed at once
  Envelope_FlushDeferred();
  EXPECT_EQ(live - 3, Envelope_LiveCount());
}

TEST_F(EnvelopeHooksTest, TheTempoMapFeedsThePlugInTempoHostAndFollowsTheTransport) {
  QZTEMPOMAP* map = &project->tempoMap;
  // The counter may already have moved in earlier tests, so only differences from this value are
  // checked.
  const int32_t syncs = FxTempo_GetState().syncs;
  ASSERT_EQ(S_OK, TempoMap_Init(map, 400000, 0, Meter_Make(3, 4)));
  FxTempoState s = FxTempo_GetState();
  EXPECT_EQ(syncs + 1, s.syncs);
  EXPECT_EQ(400000u, s.tempo);
  EXPECT_EQ(Meter_Make(3, 4), s.meter);
  EXPECT_EQ(map, s.map);
  ASSERT_EQ(S_OK, TempoMap_Recompute(map, TRUE));  // quiet: no reload
  EXPECT_EQ(syncs + 1, FxTempo_GetState().syncs);

  // A new external tempo recomputes the current project's map.
  TempoMap_SetExternalTempo(TempoMap_GetExternalTempo() + 7.0);
  EXPECT_EQ(syncs + 2, FxTempo_GetState().syncs);
  InterlockedExchange(&RefreshFlags[2], 0);
  TempoMap_SetExternalMeter(TempoMap_GetExternalMeter() + 1);
  EXPECT_EQ(0x1, RefreshFlags[2] & 0x1);

  // The offset is one beat and counts only while the transport runs; recording is enough for that.
  map->playTickOffset = kTempoMapDivision;
  const int64_t stopped = TempoMap_TicksToTimeWithOffsets(map, 2 * kTempoMapDivision);
  TransportClient_SetState(kTransportRecording);
  const int64_t playing = TempoMap_TicksToTimeWithOffsets(map, 2 * kTempoMapDivision);
  // Stopped, the result is two beats plus timeOffset; running, it is one beat plus timeOffset.
  // Doubling the latter counts timeOffset twice, so it is taken off once.
  EXPECT_EQ(stopped, 2 * playing - map->timeOffset);  // one beat of 0.4 s less
}

TEST(EnvelopeText, NamesLoseTheMakerPrefix) {
  Envelope* e = nullptr;
  ASSERT_EQ(S_OK, Envelope_Create(&e, 0, 1, 0, 301, 0, nullptr));
  lstrcpyW(e->paramLabel, L"Mix");
  // The prefix includes its trailing space, so a longer first word that merely begins with the
  // same letters is kept. It is cut only when something follows it, as the name would otherwise be
  // empty.
  struct Case {
    const wchar_t* plugin;
    const wchar_t* name;
  } cases[] = {
      {L"Ulvo Reverb", L"Reverb: Mix"},
      {L"Ulvo X", L"X: Mix"},
      {L"Ulvo ", L"Ulvo : Mix"},  // exactly the prefix: kept
      {L"Ulvox Delay", L"Ulvox Delay: Mix"},
      {L"Chorus", L"Chorus: Mix"},
  };
  for (const Case& c : cases) {
    lstrcpyW(e->pluginName, c.plugin);
    wchar_t out[64];
    Envelope_FormatName(e, out, 64);
    EXPECT_STREQ(c.name, out);
  }
  Envelope_Destroy(e);
}

// Volume reads as 20 * log10(value), so 2 gives 6.0 dB and 0.5 gives -6.0 dB. Positive pan is left
// and positive front/back is front. For key 301 the parameter type picks the format: 3.9 as type 0
// is cut to 3, not rounded, and 0.7 as type 2 is still FALSE.
TEST(EnvelopeText, PointValuesInTheEnvelopesUnits) {
  struct Case {
    int32_t key;
    int32_t paramType;
    float value;
    const wchar_t* text;
  } cases[] = {
      {kEnvVolume, 4, 1.0f, L"0.0 dB"},       {kEnvVolume, 4, 2.0f, L"6.0 dB"},
      {kEnvVolume, 4, 0.0f, L"-Inf dB"},      {5, 4, 0.5f, L"-6.0 dB"},
      {kEnvPan, 4, 0.5f, L"50% Left"},        {kEnvPan, 4, -1.0f, L"100% Right"},
      {kEnvPan, 4, 0.0f, L"Center"},          {kEnvSurroundFrontBack, 4, 0.25f, L"25% Front"},
      {kEnvMute, 3, 0.0f, L"Muted"},          {kEnvMute, 3, 1.0f, L"Not muted"},
      {29, 4, 0.5f, L"50%"},                  {30, 4, -0.3f, L"30% Bottom color"},
      {301, 2, 0.7f, L"FALSE"},               {301, 2, 1.0f, L"TRUE"},
      {301, 1, 0.25f, L"0.250 Hz"},           {301, 0, 3.9f, L"3 Hz"},
      {301, 3, 9.0f, L"9 Hz"},                {301, 4, 0.25f, L"0.25"},
  };
  for (const Case& c : cases) {
    Envelope* e = nullptr;
    ASSERT_EQ(S_OK, Envelope_Create(&e, 0, 2, 1, c.key, 0, nullptr));
    // Set after creation, since Envelope_Create fills in a type of its own, as it does for the
    // mute key.
    e->paramType = c.paramType;
    lstrcpyW(e->paramUnit, L"Hz");
    wchar_t text[64];
    const int n = Envelope_FormatValue(e, c.value, text, 64);
    EXPECT_STREQ(c.text, text) << c.key << " " << c.value;
    // The return value is the length of the text without its terminator.
    EXPECT_EQ(lstrlenW(text), n);
    Envelope_Destroy(e);
  }
}

// The class is registered only for its parameter description, so its factory never has to produce
// a processor.
HRESULT MakeNoProcessor(const CLSID&, CQzAudioProcessor** out) {
  *out = nullptr;
  return E_NOTIMPL;
}

// An envelope of a plug-in whose class gives its parameter a range and unit
// of its own (a DirectX gain of 0 to 2) reads its points in those.
TEST(EnvelopeText, APlugInParameterReadsInThePlugInsOwnUnits) {
  const CLSID gainClass = {0x3c9a1f22, 0x6e4b, 0x4d8a, {0xb2, 0x51, 0x0f, 0x7e, 0x93, 0x4a, 0x6c, 0x18}};
  QZPLUGINPARAM gain{L"Gain", 0.5f, 0.0f, 2.0f, 0, L"x"};
  ASSERT_EQ(QzPlugIn_RegisterProcessorClass(gainClass, L"Gain Class", 1, &gain, &MakeNoProcessor), S_OK);
  Envelope* e = nullptr;
  ASSERT_EQ(S_OK, Envelope_Create(&e, 0, 1, 0.5f, 301, 0, nullptr));
  e->paramType = 1;
  e->paramIndex = 0;
  // The class id and parameter index lead the formatter to the registered range. Points run from 0
  // to 1 and are stretched over 0 to 2, so 0.25 reads as 0.500 and the neutral value 0.5 as 1.000.
  e->classId = gainClass;
  wchar_t text[64];
  Envelope_FormatValue(e, 0.25f, text, 64);
  EXPECT_STREQ(text, L"0.500 x");
  wchar_t low[64], high[64], neutral[64];
  Envelope_GetRangeLabels(e, low, high, neutral, 64);
  EXPECT_STREQ(low, L"0.000 x");
  EXPECT_STREQ(high, L"2.000 x");
  EXPECT_STREQ(neutral, L"1.000 x");
  Envelope_Destroy(e);
  // The registration is global, so it is taken back to keep later tests from finding this class.
  QzPlugIn_UnregisterClass(gainClass);
}

}  // namespace
