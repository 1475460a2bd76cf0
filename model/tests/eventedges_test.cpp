// Event edges and fades: the fade clamp, automatic edge fades, start and
// length changes and the two edge trims.
#include <cstring>

#include "model/edit/eventedges.h"
#include "model/tests/model_fixture.h"
#include "model/tests/servicefakes.h"
#include "model/core/videoeffectchain.h"
#include "model/lifecycle/eventfree.h"

namespace {

constexpr int64_t kMs = 10000;

// An effect instance that records its keyframe shifts and can fail them.
class ShiftRecorder : public CVideoPluginInstance {
 public:
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t shift, int64_t rangeStart, int64_t rangeEnd) override {
    calls.push_back({shift, rangeStart, rangeEnd});
    return result;
  }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new ShiftRecorder();
  }
  struct Call {
    int64_t shift, rangeStart, rangeEnd;
  };
  std::vector<Call> calls;
  HRESULT result = S_OK;
};

class EventEdgesTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    g_appPrefs.loopDefault = 0;
    audio = AddTrack(QZTRACK_AUDIO);
    video = AddTrack(QZTRACK_VIDEO);
  }
  LONG TakeChanges() { return InterlockedExchange(&project->changeWord, 0); }

  QZTRACK* audio = nullptr;
  QZTRACK* video = nullptr;
};

TEST(FadeRecordClamp, Cases) {
  const int64_t s = kSecond;
  const struct {
    int64_t length, in, out, wantIn, wantOut;
  } cases[] = {
      {10 * s, 8 * s, 4 * s, 66666666, 10 * s - 66666666},  // both shrink in proportion
      {10 * s, 0, 12 * s, 0, 10 * s},
      {10 * s, 12 * s, 0, 10 * s, 0},
      {10 * s, 5 * s, 5 * s, 5 * s, 5 * s},                  // exactly fits
      {10 * s, -s, 3 * s, 0, 3 * s},
      {10 * s, 2 * s, -s, 2 * s, 0},
      {0, s, s, 0, 0},
      {-5, s, 0, 0, 0},
      {3, INT64_MAX, INT64_MAX, 1, 2},
  };
  for (const auto& c : cases) {
    QZFADERECORD record{};
    record.fadeIn = c.in;
    record.fadeOut = c.out;
    FadeRecord_Clamp(&record, c.length);
    EXPECT_EQ(record.fadeIn, c.wantIn) << c.length << " " << c.in << " " << c.out;
    EXPECT_EQ(record.fadeOut, c.wantOut) << c.length << " " << c.in << " " << c.out;
  }
  FadeRecord_Clamp(nullptr, 5);
}

TEST_F(EventEdgesTest, FadeRecordSetterClampsTheCallersCopyAndReportsChanges) {
  QZEVENT* event = AddEvent(audio, 0, 10 * kSecond);
  QZFADERECORD record = event->fade;
  record.fadeIn = 8 * kSecond;
  record.fadeOut = 4 * kSecond;
  record.flags |= 0x3 | 0x4;
  int32_t revision = event->revision;
  TakeChanges();
  EXPECT_EQ(Event_SetFadeRecord(event, &record), S_OK);
  EXPECT_EQ(record.fadeIn, 66666666);
  EXPECT_EQ(event->fade.fadeIn, 66666666);
  EXPECT_EQ(event->fade.fadeOut, 10 * kSecond - 66666666);
  EXPECT_EQ(event->fade.flags & 0x7, 0x4u);  // bits 0 and 1 go
  EXPECT_EQ(event->revision, revision + 1);
  EXPECT_EQ(TakeChanges(), 0x10000 | 0x8);
  QZFADERECORD same = event->fade;
  EXPECT_EQ(Event_SetFadeRecord(event, &same), S_FALSE);
  EXPECT_EQ(TakeChanges(), 0);
  EXPECT_EQ(Event_SetFadeRecord(event, nullptr), E_POINTER);

  QZFADERECORD curves = event->fade;
  EXPECT_EQ(Event_SetFadeCurves(event, &curves), S_FALSE);
  curves.curves[1] = -2;
  curves.fadeIn = 0;  // only the curves are taken
  EXPECT_EQ(Event_SetFadeCurves(event, &curves), S_OK);
  EXPECT_EQ(event->fade.curves[1], -2);
  EXPECT_EQ(event->fade.fadeIn, 66666666);
  EXPECT_EQ(TakeChanges(), 0x10000 | 0x8 | 0x2);
}

// The automatic edge fades for audio (10 ms) and video (0.15 s when on).
TEST_F(EventEdgesTest, AutomaticEdgeFadesTable) {
  g_appPrefs.audioQuickFadeOn = 1;
  g_appPrefs.videoQuickFadeOn = 1;
  const int64_t f = 10 * kMs;
  QZMEDIA* sound = Media(L"C:\\m\\ten.wav", 2, 10 * kSecond);
  QZMEDIA* picture = Media(L"C:\\m\\ten.avi", 3, 10 * kSecond);
  const struct {
    const char* name;
    bool isVideo, loop, autoFlag;
    int64_t length, offset, fadeIn, fadeOut;
    int edges;
    int64_t wantIn, wantOut;
  } cases[] = {
      {"cut into the media start", false, false, true, 5 * kSecond, 2 * kSecond, 0, 0, 1, f, 0},
      {"offset back at 0 drops the automatic fade", false, false, true, 5 * kSecond, 0, f, 0, 1, 0, 0},
      {"a longer fade stays", false, false, true, 5 * kSecond, 0, 50 * kMs, 0, 1, 50 * kMs, 0},
      {"a longer cut fade stays", false, false, true, 5 * kSecond, kSecond, 50 * kMs, 0, 1, 50 * kMs, 0},
      {"15 ms event cut at both edges", false, false, true, 15 * kMs, 2 * kSecond, 0, 0, 3, 75000, 75000},
      {"end inside the media", false, false, true, 5 * kSecond, 0, 0, 0, 2, 0, f},
      {"end at the media end", false, false, true, 8 * kSecond, 2 * kSecond, 0, f, 2, 0, 0},
      {"end past the media end", false, false, true, 9 * kSecond, 2 * kSecond, 0, f, 2, 0, 0},
      {"loop ending on a whole media length", false, true, true, 18 * kSecond, 2 * kSecond, 0, f, 2, 0, 0},
      {"loop ending inside the media", false, true, true, 17 * kSecond, 2 * kSecond, 0, 0, 2, 0, f},
      {"event without the automatic flag", false, false, false, 5 * kSecond, 2 * kSecond, 0, 0, 3, 0, 0},
      {"video edge fade", true, false, true, 5 * kSecond, 2 * kSecond, 0, 0, 3, 1500000, 1500000},
      {"zero-length event", false, false, true, 0, 2 * kSecond, 0, 0, 3, 0, 0},
  };
  for (const auto& c : cases) {
    QZEVENT* event = AddEvent(c.isVideo ? video : audio, 0, c.length > 0 ? c.length : 1, c.isVideo ? picture : sound);
    event->length = c.length;
    event->activeTake->offset = c.offset;
    event->flags = (event->flags & ~(QZEVENT_F_LOOP | QZEVENT_F_AUTOFADES)) | (c.loop ? QZEVENT_F_LOOP : 0u) |
                   (c.autoFlag ? QZEVENT_F_AUTOFADES : 0u);
    event->fade.fadeIn = c.fadeIn;
    event->fade.fadeOut = c.fadeOut;
    Event_ApplyAutoFades(event, c.edges);
    EXPECT_EQ(event->fade.fadeIn, c.wantIn) << c.name;
    EXPECT_EQ(event->fade.fadeOut, c.wantOut) << c.name;
    event->length = kSecond;
  }
  g_appPrefs.audioQuickFadeOn = 0;
  QZEVENT* off = AddEvent(audio, 0, 5 * kSecond, sound, 2 * kSecond);
  Event_ApplyAutoFades(off, 3);
  EXPECT_EQ(off->fade.fadeIn, 0);
  Event_ApplyAutoFades(nullptr, 3);
}

TEST_F(EventEdgesTest, StartAndLengthChangesClampAndReport) {
  QZEVENT* event = AddEvent(audio, 2 * kSecond, 10 * kSecond, Media(L"C:\\m\\long.wav", 2, 60 * kSecond), kSecond);
  event->snapOffset = 3 * kSecond;
  event->fade.fadeIn = 20 * kSecond;
  event->flags |= QZEVENT_F_EXTENTS;
  TakeChanges();
  int64_t start = 2 * kSecond;
  int index = 7;
  EXPECT_EQ(Event_SetStartAndLength(event, &start, nullptr, 1, &index, FALSE, FALSE), S_FALSE);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(event->fade.fadeIn, 10 * kSecond);  // clamped on every call
  EXPECT_EQ(TakeChanges(), 0);

  int64_t length = 0;
  EXPECT_EQ(Event_SetStartAndLength(event, nullptr, &length, 0, &index, FALSE, FALSE), S_OK);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(event->length, 1);
  EXPECT_EQ(event->envelopes.length, 1);
  EXPECT_EQ(event->snapOffset, 1);
  EXPECT_EQ(event->fade.fadeIn, 1);
  EXPECT_TRUE(event->fade.flags & QZFADE_F_END_EDITED);
  EXPECT_EQ(TakeChanges(), 0x80 | 0x10000 | 0x80000);

  length = 10 * kSecond;
  Event_SetStartAndLength(event, nullptr, &length, 0, nullptr, FALSE, FALSE);
  event->snapOffset = 3 * kSecond;
  event->fade.flags = 0;
  start = 3 * kSecond;
  EXPECT_EQ(Event_SetStartAndLength(event, &start, nullptr, 1, nullptr, FALSE, TRUE), S_OK);
  EXPECT_EQ(event->snapOffset, 2 * kSecond);  // the same timeline point
  EXPECT_EQ(event->activeTake->offset, 2 * kSecond);
  EXPECT_EQ(event->callbackRecord.savedStart, 2 * kSecond);
  EXPECT_EQ(event->fade.flags & (QZFADE_F_START_EDITED | QZFADE_F_END_EDITED), QZFADE_F_START_EDITED | QZFADE_F_END_EDITED);
  EXPECT_EQ(Event_SetStartAndLength(nullptr, &start, nullptr, 1, nullptr, FALSE, FALSE), E_POINTER);
}

TEST_F(EventEdgesTest, TrimStartTable) {
  const int64_t s = kSecond;
  const struct {
    const char* name;
    bool loop;
    int64_t media, offset, snap, newStart;
    HRESULT result;
    int64_t wantStart, wantLength, wantOffset, wantTakeLength, wantSnap;
  } cases[] = {
      {"not later", false, 60 * s, 0, 3 * s, 1 * s, S_OK, 2 * s, 10 * s, 0, 10 * s, 3 * s},
      {"at the end", false, 60 * s, 0, 3 * s, 12 * s, S_FALSE, 2 * s, 10 * s, 0, 10 * s, 3 * s},
      {"past the end", false, 60 * s, 0, 3 * s, 20 * s, S_FALSE, 2 * s, 10 * s, 0, 10 * s, 3 * s},
      {"one second", false, 60 * s, 0, 3 * s, 3 * s, S_OK, 3 * s, 9 * s, 1 * s, 9 * s, 2 * s},
      {"snap offset runs out", false, 60 * s, 0, 3 * s, 6 * s, S_OK, 6 * s, 6 * s, 4 * s, 6 * s, 0},
      {"snap offset 0 stays", false, 60 * s, 0, 0, 6 * s, S_OK, 6 * s, 6 * s, 4 * s, 6 * s, 0},
      {"past the media end", false, 5 * s, 0, 0, 9 * s, S_OK, 9 * s, 3 * s, 7 * s, 0, 0},  // plays past the media
      {"loop wraps the offset", true, 3 * s, 1 * s, 0, 9 * s, S_OK, 9 * s, 3 * s, 2 * s, 1 * s, 0},
      {"one unit short of empty", false, 60 * s, 0, 0, 12 * s - 1, S_OK, 12 * s - 1, 1, 10 * s - 1, 1, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    wchar_t path[32];
    wsprintfW(path, L"C:\\m\\trim%d.wav", n++);
    QZEVENT* event = AddEvent(audio, 2 * s, 10 * s, Media(path, 2, c.media), c.offset);
    if (c.loop) Event_ChangeFlags(event, QZEVENT_F_LOOP, QZEVENT_F_LOOP);
    event->activeTake->offset = c.offset;
    event->activeTake->length = c.loop || c.media - c.offset < 10 * s ? c.media - c.offset : 10 * s;
    event->snapOffset = c.snap;
    event->fade.fadeIn = 2 * s;
    event->fade.fadeOut = 8 * s;
    TakeChanges();
    EXPECT_EQ(Event_TrimStartTo(project, event, c.newStart), c.result) << c.name;
    EXPECT_EQ(event->start, c.wantStart) << c.name;
    EXPECT_EQ(event->length, c.wantLength) << c.name;
    EXPECT_EQ(event->activeTake->offset, c.wantOffset) << c.name;
    EXPECT_EQ(event->activeTake->length, c.wantTakeLength) << c.name;
    EXPECT_EQ(event->snapOffset, c.wantSnap) << c.name;
    if (event->start != 2 * s) {
      EXPECT_EQ(event->fade.fadeIn, 0) << c.name;
      EXPECT_EQ(event->fade.fadeOut, c.wantLength < 8 * s ? c.wantLength : 8 * s) << c.name;
      EXPECT_TRUE(event->fade.flags & QZFADE_F_START_EDITED);
      EXPECT_EQ(event->envelopes.start, event->start);
      EXPECT_EQ(event->envelopes.length, event->length);
      EXPECT_EQ(TakeChanges(), 0x10000 | 0x8) << c.name;
    } else {
      EXPECT_EQ(event->fade.fadeIn, 2 * s) << c.name;
      EXPECT_EQ(TakeChanges(), 0) << c.name;
    }
    Track_DeleteEvent(project, event, 0);
  }
  EXPECT_EQ(Event_TrimStartTo(project, nullptr, 0), E_POINTER);
}

TEST_F(EventEdgesTest, TrimStartShiftsEnvelopesAndAppliesTheStartFade) {
  g_appPrefs.audioQuickFadeOn = 1;
  QZEVENT* event = AddEvent(audio, 0, 10 * kSecond, Media(L"C:\\m\\env.wav", 2, 60 * kSecond));
  event->flags |= QZEVENT_F_EXTENTS;
  const tQZENVELOPE_PT points[] = {{0, 0.0f, kCurveLinear, {}, 0}, {4 * kSecond, 1.0f, kCurveLinear, {}, 0},
                                   {6 * kSecond, 0.5f, kCurveLinear, {}, 0}};
  ASSERT_EQ(EnvelopeList_Add(&event->envelopes, 0, 10 * kSecond, 0, 2, 1, kEnvVolume, 3, points), S_OK);
  TakeChanges();
  ASSERT_EQ(Event_TrimStartTo(project, event, 2 * kSecond), S_OK);
  EXPECT_EQ(TakeChanges(), 0x10000 | 0x8 | 0x80000);
  EXPECT_EQ(event->fade.fadeIn, 10 * kMs);  // the edge now cuts into the media
  Envelope* e = EnvelopeList_Find(&event->envelopes, kEnvVolume);
  ASSERT_EQ(Envelope_PointCount(e), 3);
  EXPECT_EQ(Envelope_Points(e)[0].time, 0);
  EXPECT_FLOAT_EQ(Envelope_Points(e)[0].value, 0.5f);  // the value the envelope had at 2 s
  EXPECT_EQ(Envelope_Points(e)[1].time, 2 * kSecond);
  EXPECT_EQ(Envelope_Points(e)[2].time, 4 * kSecond);
  ASSERT_EQ(Event_TrimStartTo(project, event, 4 * kSecond), S_OK);  // exactly on a point
  ASSERT_EQ(Envelope_PointCount(e), 2);
  EXPECT_EQ(Envelope_Points(e)[0].time, 0);
  EXPECT_FLOAT_EQ(Envelope_Points(e)[0].value, 1.0f);
}

TEST_F(EventEdgesTest, TrimEndTable) {
  g_appPrefs.audioQuickFadeOn = 1;
  const int64_t s = kSecond;
  const struct {
    const char* name;
    int64_t media, newEnd;
    HRESULT result;
    int64_t wantLength, wantSnap, wantFadeIn, wantFadeOut;
  } cases[] = {
      {"at the start", 60 * s, 2 * s, S_FALSE, 10 * s, 5 * s, 6 * s, 3 * s},
      {"before the start", 60 * s, 0, S_FALSE, 10 * s, 5 * s, 6 * s, 3 * s},
      {"not earlier", 60 * s, 12 * s, S_OK, 10 * s, 5 * s, 6 * s, 3 * s},
      {"four seconds in", 60 * s, 6 * s, S_OK, 4 * s, 4 * s, 4 * s, 0},  // no room left for the end fade
      {"one unit", 60 * s, 2 * s + 1, S_OK, 1, 1, 1, 0},
      {"onto the media end", 4 * s, 6 * s, S_OK, 4 * s, 4 * s, 4 * s, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    wchar_t path[32];
    wsprintfW(path, L"C:\\m\\end%d.wav", n++);
    QZEVENT* event = AddEvent(audio, 2 * s, 10 * s, Media(path, 2, c.media));
    event->activeTake->length = 10 * s;
    event->snapOffset = 5 * s;
    event->fade.fadeIn = 6 * s;
    event->fade.fadeOut = 3 * s;
    EXPECT_EQ(Event_TrimEndTo(project, event, c.newEnd), c.result) << c.name;
    EXPECT_EQ(event->start, 2 * s) << c.name;
    EXPECT_EQ(event->length, c.wantLength) << c.name;
    EXPECT_EQ(event->snapOffset, c.wantSnap) << c.name;
    EXPECT_EQ(event->fade.fadeIn, c.wantFadeIn) << c.name;
    EXPECT_EQ(event->fade.fadeOut, c.wantFadeOut) << c.name;
    EXPECT_EQ(event->activeTake->length, 10 * s) << c.name;  // takes keep their lengths
    if (c.wantLength != 10 * s) {
      EXPECT_EQ(event->envelopes.length, event->length) << c.name;
    }
    Track_DeleteEvent(project, event, 0);
  }
  EXPECT_EQ(Event_TrimEndTo(project, nullptr, 0), E_POINTER);
}

TEST_F(EventEdgesTest, VideoTrimsShiftKeyframesAndStopAtTheFirstFailure) {
  QZEVENT* clip = AddEvent(video, 0, 10 * kSecond, Media(L"C:\\m\\clip.avi", 3, 60 * kSecond));
  auto* chain = new CVideoEffectChain();
  auto* recorder = new ShiftRecorder();
  ASSERT_EQ(chain->InsertInstance(recorder), S_OK);
  clip->video.fxChain = chain;
  ASSERT_EQ(Event_TrimStartTo(project, clip, 2 * kSecond), S_OK);
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0].shift, -2 * kSecond);
  EXPECT_EQ(recorder->calls[0].rangeStart, 0);
  ASSERT_EQ(Event_TrimEndTo(project, clip, 6 * kSecond), S_OK);
  ASSERT_EQ(recorder->calls.size(), 2u);
  EXPECT_EQ(recorder->calls[1].shift, 0);
  EXPECT_EQ(recorder->calls[1].rangeEnd, 4 * kSecond);

  recorder->result = E_OUTOFMEMORY;
  TakeChanges();
  EXPECT_EQ(Event_TrimStartTo(project, clip, 3 * kSecond), E_OUTOFMEMORY);
  EXPECT_EQ(clip->start, 3 * kSecond);  // the edge is set and reported all the same
  EXPECT_EQ(TakeChanges(), 0x10000 | 0x8);
  EXPECT_EQ(Event_TrimEndTo(project, clip, 5 * kSecond), E_OUTOFMEMORY);
  EXPECT_EQ(clip->length, 2 * kSecond);
}

TEST_F(EventEdgesTest, VideoTrimsTellTheFollowingToolWindows) {
  FakeToolWindows windows;
  QZEVENT* clip = AddEvent(video, 0, 10 * kSecond);
  QZEVENT* sound = AddEvent(audio, 0, 10 * kSecond);
  EXPECT_EQ(Event_TrimStartTo(project, clip, kSecond), S_OK);
  EXPECT_EQ(Event_TrimEndTo(project, clip, 5 * kSecond), S_OK);
  EXPECT_EQ(Event_TrimStartTo(project, sound, kSecond), S_OK);
  EXPECT_EQ(Event_TrimEndTo(project, clip, 9 * kSecond), S_OK);  // refused: not earlier
  EXPECT_EQ(windows.changedEvents, std::vector<QZEVENT*>({clip, clip}));
}

}  // namespace
