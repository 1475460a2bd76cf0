// Event type settings: rate, pitch, stretch, normalize, video switches and
// colours, the envelopes an event carries and stale video sources.
#include <unknwn.h>

#include <cmath>
#include <vector>

#include "media/audiopeaks.h"
#include "model/edit/eventsettings.h"
#include "model/tests/model_fixture.h"
#include "model/core/prerendered.h"
#include "model/tests/scopedvideoservice.h"
#include "render/prerenderedmodelservice.h"
#include "video/frames/videoenginemodelservice.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/trackcopy.h"
#include <climits>
#include <cstring>

namespace {

// Answers two cells with fixed per-channel minima and maxima and keeps the requested ranges.
class FakePeaks : public IQzAudioPeakReader {
 public:
  // Takes one minimum and maximum pair per channel in channel order, so {-8000, 16384, -32768,
  // 32767} describes two channels.
  explicit FakePeaks(std::vector<int16_t> minMax) : minMax_(std::move(minMax)) {}
  // Writes the same pairs into each cell, so `values` needs room for cells times the number of
  // stored values. The request is recorded before the failure switch is looked at, and success
  // returns the cell count, a positive HRESULT, not S_OK.
  HRESULT ReadPeaks(int64_t first, int64_t count, int cells, int16_t* values) override {
    requests.push_back({first, count});
    if (fail) return E_FAIL;
    for (int cell = 0; cell < cells; ++cell)
      for (size_t i = 0; i < minMax_.size(); ++i) values[cell * minMax_.size() + i] = minMax_[i];
    return cells;
  }
  struct Range {
    int64_t first, count;
  };
  std::vector<Range> requests;
  bool fail = false;

 private:
  std::vector<int16_t> minMax_;
};

// A COM object that counts its releases.
class CountedSource : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Doesn't delete the object at zero, so tests can keep it on the stack and read the count
  // afterwards.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // Starts with the one reference that a test hands to an event's cachedSource.
  ULONG refs = 1;
};

// Gives each test one audio and one video track. Setters differ in whether they report to the
// project's change word, raise the event's revision or do neither, so the tests watch both.
class EventSettingsTest : public ModelTest {
 protected:
  void SetUp() override {
    // The base class goes first because the tracks below are added through its helpers.
    ModelTest::SetUp();
    g_appPrefs.loopDefault = 0;
    audio = AddTrack(QZTRACK_AUDIO);
    video = AddTrack(QZTRACK_VIDEO);
  }
  // Reads and clears the change word in one step, so a result holds just the bits set since the
  // previous call. Tests also call it to discard what their own setup reported.
  LONG TakeChanges() { return InterlockedExchange(&project->changeWord, 0); }

  // A stereo audio event of the length over 10 s of 48 kHz media whose peaks the reader gives.
  QZEVENT* StereoEvent(FakePeaks* peaks, int64_t length, int64_t offset = 0) {
    QZMEDIA* media = Media(L"C:\\m\\stereo.wav", 2, 10 * kSecond);
    MediaStream* stream = media->FindStream(2);
    stream->channels = 2;
    // At this rate one second is 48000 samples, which is how the expected peak requests are worked
    // out.
    stream->sampleRate = 48000;
    stream->peakReader = peaks;
    return AddEvent(audio, 0, length, media, offset);
  }

  QZTRACK* audio = nullptr;
  QZTRACK* video = nullptr;
};

TEST_F(EventSettingsTest, PlaybackRateIsClampedAndCanKeepTheMediaPosition) {
  QZEVENT* event = AddEvent(audio, 0, 5 * kSecond, Media(L"C:\\m\\a.wav", 2, 60 * kSecond), 10 * kSecond);
  // Rates are held between 0.25 and 4. NAN ends at the upper limit and a negative rate at the
  // lower one.
  const struct {
    double in, stored;
  } cases[] = {{8, 4}, {0.1, 0.25}, {NAN, 4}, {-1, 0.25}, {2.5, 2.5}};
  for (const auto& c : cases) {
    EXPECT_EQ(Event_SetPlaybackRate(event, c.in, FALSE), S_OK);
    EXPECT_EQ(event->rate, c.stored) << c.in;
  }
  EXPECT_EQ(event->activeTake->offset, 10 * kSecond);
  // Back to rate 1 first, so that the next step is an exact doubling.
  Event_SetPlaybackRate(event, 1.0, FALSE);
  TakeChanges();
  int32_t revision = event->revision;
  EXPECT_EQ(Event_SetPlaybackRate(event, 2.0, TRUE), S_OK);
  // With TRUE the take offset is scaled by old rate over new rate: 10 s * 1 / 2 = 5 s. The calls
  // with FALSE above left it at 10 s.
  EXPECT_EQ(event->activeTake->offset, 5 * kSecond);
  EXPECT_EQ(event->revision, revision + 1);
  EXPECT_EQ(TakeChanges(), 0);  // the caller reports
  EXPECT_EQ(Event_SetPlaybackRate(nullptr, 1.0, TRUE), E_POINTER);
}

TEST_F(EventSettingsTest, PitchRangeFollowsThePlaybackRate) {
  QZEVENT* event = AddEvent(audio, 0, kSecond);
  // While this bit is set a pitch shift is refused, as the end of the test shows.
  event->audio.stretch &= ~QZSTRETCH_F_PITCH_TIED;
  // The rate moves the limits of -24 and 24 by 12 semitones per doubling, and they never widen.
  // Rate 2 lifts the lower limit to -24 + 12 = -12 and leaves the upper at 24; rate 0.25 lowers
  // the upper one to 24 - 24 = 0. A request outside is clamped, and NAN is stored as 0.
  const struct {
    double rate, lowest, highest, asked, stored;
  } cases[] = {{1, -24, 24, 30, 24}, {4, 0, 24, -5, 0}, {0.25, -24, 0, 3, 0}, {2, -12, 24, -20, -12}, {1, -24, 24, NAN, 0}};
  for (const auto& c : cases) {
    event->rate = c.rate;
    double lowest = 99, highest = 99;
    Event_GetPitchRange(event, &lowest, &highest);
    EXPECT_NEAR(lowest, c.lowest, 1e-9) << c.rate;
    EXPECT_NEAR(highest, c.highest, 1e-9) << c.rate;
    EXPECT_EQ(Event_SetPitchShift(event, c.asked), S_OK);
    EXPECT_NEAR(event->audio.pitch, c.stored, 1e-9) << c.rate << " " << c.asked;
  }
  EXPECT_EQ(Event_SetPitchShift2(event, -40), S_OK);
  EXPECT_EQ(event->audio.second, -24);
  EXPECT_EQ(Event_SetPitchOption(event, TRUE), S_OK);
  EXPECT_TRUE(event->audio.stretch & QZSTRETCH_F_PITCH_OPTION);

  // Refused without change: a video event, a pitch tied to the rate, no event.
  QZEVENT* clip = AddEvent(video, 0, kSecond);
  // The whole video record is compared, because an audio setter that missed the type check could
  // write anywhere in it.
  QZVIDEOEVENTREC before = clip->video;
  EXPECT_EQ(Event_SetPitchShift(clip, 3), E_INVALIDARG);
  EXPECT_EQ(Event_SetPitchShift2(clip, 3), E_INVALIDARG);
  EXPECT_EQ(Event_SetPitchOption(clip, TRUE), E_INVALIDARG);
  EXPECT_EQ(std::memcmp(&before, &clip->video, sizeof(before)), 0);
  event->audio.stretch |= QZSTRETCH_F_PITCH_TIED;
  event->audio.pitch = 1;
  EXPECT_EQ(Event_SetPitchShift(event, 5), E_INVALIDARG);
  EXPECT_EQ(event->audio.pitch, 1);
  EXPECT_EQ(Event_SetPitchShift(nullptr, 5), E_INVALIDARG);
}

TEST_F(EventSettingsTest, StretchModeAndValuesReportOnlyChanges) {
  QZEVENT* event = AddEvent(audio, 0, kSecond);
  // Method 1 sits in bits 2 and 3 next to an unrelated flag, which the mode change must keep.
  event->audio.stretch = QZSTRETCH_F_PHASE_INVERT | (1u << 2);
  int32_t revision = event->revision;
  TakeChanges();
  EXPECT_EQ(Event_SetStretchMode(event, 1, FALSE), S_FALSE);
  EXPECT_EQ(TakeChanges(), 0);
  audio->flags &= ~QZTRACK_F_DIRTY;
  // 7 is cut to its low two bits, 3, and stored as 3 << 2. TRUE sets the tied bit as well.
  EXPECT_EQ(Event_SetStretchMode(event, 7, TRUE), S_OK);  // two bits of the method
  EXPECT_EQ(event->audio.stretch, QZSTRETCH_F_PHASE_INVERT | QZSTRETCH_F_PITCH_TIED | (3u << 2));
  EXPECT_EQ(TakeChanges(), 0x10000 | 0x40 | 0x8);
  EXPECT_TRUE(audio->flags & QZTRACK_F_DIRTY);
  // Stretch changes go to the change word and mark the track dirty but leave the revision alone,
  // unlike normalize.
  EXPECT_EQ(event->revision, revision);

  // Index 0 reaches valueA and index 2 valueB.
  EXPECT_EQ(Event_SetStretchValue(event, 0, 5), S_OK);
  EXPECT_EQ(Event_SetStretchValue(event, 2, 6), S_OK);
  EXPECT_EQ(TakeChanges(), 0x10000 | 0x40 | 0x8);
  // Index 1 has no value behind it and still answers S_OK. Repeating the value 5 does too, so here
  // the missing report, not the result code, tells that nothing changed.
  EXPECT_EQ(Event_SetStretchValue(event, 1, 9), S_OK);
  EXPECT_EQ(Event_SetStretchValue(event, 0, 5), S_OK);
  EXPECT_EQ(TakeChanges(), 0);
  EXPECT_EQ(event->audio.valueA, 5);
  EXPECT_EQ(event->audio.valueB, 6);

  QZEVENT* clip = AddEvent(video, 0, kSecond);
  uint32_t switches = clip->video.switches;
  EXPECT_EQ(Event_SetStretchMode(clip, 2, TRUE), E_INVALIDARG);
  EXPECT_EQ(Event_SetStretchValue(clip, 0, 4), E_INVALIDARG);
  EXPECT_EQ(clip->video.switches, switches);
}

TEST_F(EventSettingsTest, NormalizeSwitchAndGain) {
  QZEVENT* event = AddEvent(audio, 0, kSecond);
  TakeChanges();
  // Off on an event that is already off is no change, so the revision is read after this call.
  EXPECT_EQ(Event_SetNormalize(event, FALSE, 1.0f), S_FALSE);
  int32_t revision = event->revision;
  EXPECT_EQ(Event_SetNormalize(event, TRUE, 1.5f), S_OK);
  EXPECT_TRUE(event->flags & QZEVENT_F_NORMALIZE);
  EXPECT_EQ(event->fade.normalizeGain, 1.5f);
  EXPECT_EQ(event->revision, revision + 1);
  EXPECT_EQ(TakeChanges(), 0x10000 | 0x40 | 0x8);
  EXPECT_EQ(Event_SetNormalize(event, TRUE, 1.5f), S_FALSE);
}

TEST_F(EventSettingsTest, NormalizeGainReadsThePlayingChannels) {
  // Left channel at half scale, right at full.
  FakePeaks peaks({-8000, 16384, -32768, 32767});
  QZEVENT* event = StereoEvent(&peaks, 2 * kSecond, kSecond);
  const float level = 32111.0f;  // trunc(0.98 * 32767)
  // The gain is the target level over the peak of the channels heard. Left alone gives 32111 /
  // 16384, about 1.96; as soon as the right channel takes part, its peak of 32768 decides and the
  // gain drops to about 0.98.
  const struct {
    int32_t mode;
    float gain;
  } cases[] = {{QZCHANNELS_LEFT, level / 16384}, {QZCHANNELS_LEFT_MONO, level / 16384}, {QZCHANNELS_RIGHT, level / 32768},
               {QZCHANNELS_RIGHT_MONO, level / 32768}, {QZCHANNELS_BOTH, level / 32768}, {QZCHANNELS_SWAPPED, level / 32768}};
  for (const auto& c : cases) {
    event->audio.channelMode = c.mode;
    EXPECT_FLOAT_EQ(Event_ComputeNormalizeGain(event), c.gain) << c.mode;
  }
  EXPECT_NEAR(cases[0].gain, 2 * 0.98, 0.001);
  // Must stop the test when empty, since back() on an empty vector is undefined.
  ASSERT_FALSE(peaks.requests.empty());
  // The request is in samples of the media: the offset of 1 s begins at 48000 and the length of 2
  // s covers 96000.
  EXPECT_EQ(peaks.requests.back().first, 48000);
  EXPECT_EQ(peaks.requests.back().count, 96000);

  peaks.fail = true;
  // A gain of 0 stands for "no result" here: a failing reader, no reader, no take or no event.
  EXPECT_EQ(Event_ComputeNormalizeGain(event), 0.0f);
  peaks.fail = false;
  event->activeTake->media->FindStream(2)->peakReader = nullptr;
  EXPECT_EQ(Event_ComputeNormalizeGain(event), 0.0f);
  EXPECT_EQ(Event_ComputeNormalizeGain(AddEvent(audio, 0, kSecond)), 0.0f);  // no take
  EXPECT_EQ(Event_ComputeNormalizeGain(nullptr), 0.0f);
}

TEST_F(EventSettingsTest, LoopedEventReadsToTheMediaEndThenFromItsStart) {
  FakePeaks peaks({-100, 100, -200, 200});
  // The event starts 8 s into 10 s of media and lasts 6 s, so 2 s are left before the end and 4 s
  // wrap around to the start.
  QZEVENT* event = StereoEvent(&peaks, 6 * kSecond, 8 * kSecond);
  event->flags |= QZEVENT_F_LOOP;
  const int64_t length = event->length;
  EXPECT_FLOAT_EQ(Event_ComputeNormalizeGain(event), 32111.0f / 200);
  // Computing the gain must leave the event itself as it was, even though the range is read in two
  // parts.
  EXPECT_EQ(event->length, length);
  ASSERT_EQ(peaks.requests.size(), 2u);
  EXPECT_EQ(peaks.requests[0].first, 8 * 48000);
  EXPECT_EQ(peaks.requests[0].count, 2 * 48000);  // up to the media's end
  EXPECT_EQ(peaks.requests[1].first, 0);
  EXPECT_EQ(peaks.requests[1].count, 4 * 48000);  // the rest from sample 0
}

TEST_F(EventSettingsTest, SemitonesToRatioUsesTheTable) {
  // Between whole semitones the ratio is interpolated linearly, so 0.5 gives about 1.02972 and not
  // the exact power, about 1.02930. Negative values use the octave below: -1 is half of the entry
  // for 11. In double arithmetic -1e-17 + 12 is exactly 12, so wrapping into an octave can land on
  // its upper end and must still yield 1.0.
  const struct {
    double semitones, ratio;
  } cases[] = {{0, 1.0},
               {12, 2.0},
               {-12, 0.5},
               {6, 1.414199829102},
               {-1, 0.5 * 1.887741088867},
               {24, 4.0},
               {0.5, 1.0 + 0.5 * (1.059448242188 - 1.0)},
               {-0.5, 0.5 * (1.887741088867 + 0.5 * (2.0 - 1.887741088867))},
               {-1e-17, 1.0},
               {NAN, 1.0}};
  for (const auto& c : cases) EXPECT_NEAR(Pitch_SemitonesToRatio(c.semitones), c.ratio, 1e-9) << c.semitones;
  // Huge inputs must neither overflow to infinity nor, in the other direction, reach a ratio of
  // zero.
  EXPECT_TRUE(std::isfinite(Pitch_SemitonesToRatio(1e300)));
  EXPECT_GT(Pitch_SemitonesToRatio(-1e300), 0.0);
}

TEST_F(EventSettingsTest, VideoSwitchesKeepTheResamplingChoiceExclusive) {
  QZEVENT* clip = AddEvent(video, 0, kSecond);
  clip->video.switches = QZVIDEOSW_FORCE_RESAMPLE;
  int32_t revision = clip->revision;
  // Kind 8 sets smart resampling and clears the forced kind, and kind 6 does the reverse.
  // Switching kind 6 off sets neither, so both bits can be clear but not both set.
  EXPECT_EQ(Event_SetVideoSwitch(project, clip, 8, TRUE), S_OK);
  EXPECT_EQ(clip->video.switches, QZVIDEOSW_SMART_RESAMPLE);
  EXPECT_EQ(clip->revision, revision + 1);
  EXPECT_EQ(Event_SetVideoSwitch(project, clip, 8, TRUE), S_FALSE);
  EXPECT_EQ(Event_SetVideoSwitch(project, clip, 6, TRUE), S_OK);
  EXPECT_EQ(clip->video.switches, QZVIDEOSW_FORCE_RESAMPLE);
  EXPECT_EQ(Event_SetVideoSwitch(project, clip, 6, FALSE), S_OK);
  EXPECT_EQ(clip->video.switches, 0u);  // resampling off
  // The bits skip 0x8, so a kind is no plain shift count: kind 3 is 0x10, not 0x8.
  const uint32_t bits[] = {0x1, 0x2, 0x4, 0x10, 0x20, 0x40};
  for (int kind = 0; kind < 6; ++kind) {
    EXPECT_EQ(Event_SetVideoSwitch(project, clip, kind, TRUE), S_OK);
    EXPECT_TRUE(clip->video.switches & bits[kind]);
  }
  QZEVENT* sound = AddEvent(audio, 0, kSecond);
  uint32_t stretch = sound->audio.stretch;
  // An audio event has no video switches. A known kind is answered with S_FALSE and its stretch
  // flags stay untouched.
  EXPECT_EQ(Event_SetVideoSwitch(project, sound, 7, TRUE), S_FALSE);
  EXPECT_EQ(sound->audio.stretch, stretch);
}

TEST_F(EventSettingsTest, VideoColoursByKindInvalidatePrerenderedVideo) {
  // Installs the prerendered files service for this test, so that the colour change can reach the
  // project's segments.
  ScopedVideoService<IModelPrerenderedFiles> renderer(ModelServices_SetPrerenderedFiles, PrerenderedFiles_ModelService());
  QZEVENT* clip = AddEvent(video, 0, 4 * kSecond);
  void* block = nullptr;
  ASSERT_EQ(QzList_AllocAndInsertItem(project->prerendered[0], -1, sizeof(PrerenderedSegment), &block), S_OK);
  // The segment covers 1 s to 2 s, inside the clip's 0 s to 4 s, so a new colour makes it
  // outdated.
  static_cast<PrerenderedSegment*>(block)->start = kSecond;
  static_cast<PrerenderedSegment*>(block)->length = kSecond;
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  EXPECT_EQ(Event_SetVideoColour(project, clip, 3, grey), S_OK);
  float stored[4] = {};
  ASSERT_TRUE(Event_GetVideoColour(clip, 3, stored));
  EXPECT_EQ(stored[0], 0.5f);
  EXPECT_EQ(stored[3], 1.0f);
  // The segment leaves list 0, and list 1 then holds one entry.
  EXPECT_EQ(project->prerendered[0]->count, 0);
  EXPECT_EQ(project->prerendered[1]->count, 1);
  // The same colour again is no change.
  EXPECT_EQ(Event_SetVideoColour(project, clip, 3, grey), S_FALSE);
  EXPECT_EQ(Event_SetVideoColour(project, AddEvent(audio, 0, kSecond), 2, grey), E_FAIL);
  EXPECT_EQ(Event_SetVideoColour(project, clip, 2, nullptr), E_POINTER);
}

// A switch or colour kind out of range is refused and changes nothing, also
// when the event would otherwise not be touched (an audio event's switches).
TEST_F(EventSettingsTest, UnknownVideoKindsAreRefusedAndChangeNothing) {
  QZEVENT* clip = AddEvent(video, 0, 4 * kSecond);
  QZEVENT* sound = AddEvent(audio, 0, kSecond);
  // Gives the clip a switch and a colour first, so that a call which wrongly cleared them would be
  // noticed.
  ASSERT_EQ(Event_SetVideoSwitch(project, clip, 1, TRUE), S_OK);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  ASSERT_EQ(Event_SetVideoColour(project, clip, 2, grey), S_OK);
  const uint32_t switches = clip->video.switches;
  const int32_t revision = clip->revision;
  int32_t colours[12];
  std::memcpy(colours, clip->video.colors, sizeof colours);
  // Differs from the stored grey; an equal colour could be turned away as unchanged and hide a
  // missing check of the kind.
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  // The two setters number their kinds separately: 0, 1, 5 and 8 are valid switches but no
  // colours.
  const struct {
    int kind;
    bool badSwitch;
    bool badColour;
  } cases[] = {
      {INT_MIN, true, true}, {-1, true, true}, {0, false, true}, {1, false, true},  {5, false, true},
      {8, false, true},      {9, true, true},  {100, true, true}, {INT_MAX, true, true},
  };
  for (const auto& c : cases) {
    if (c.badSwitch) {
      for (BOOL on : {TRUE, FALSE}) {
        EXPECT_EQ(Event_SetVideoSwitch(project, clip, c.kind, on), E_NOTIMPL) << c.kind;
        // A known kind gives S_FALSE on an audio event, so E_NOTIMPL here shows that the kind is
        // checked before the type of the event.
        EXPECT_EQ(Event_SetVideoSwitch(project, sound, c.kind, on), E_NOTIMPL) << c.kind;
      }
    }
    if (c.badColour) {
      EXPECT_EQ(Event_SetVideoColour(project, clip, c.kind, red), E_NOTIMPL) << c.kind;
      float out[4] = {};
      EXPECT_FALSE(Event_GetVideoColour(clip, c.kind, out)) << c.kind;
    }
    EXPECT_EQ(clip->video.switches, switches) << c.kind;
    EXPECT_EQ(clip->revision, revision) << c.kind;
    EXPECT_EQ(std::memcmp(clip->video.colors, colours, sizeof colours), 0) << c.kind;
  }
}

TEST_F(EventSettingsTest, EnvelopesByKeyAndTheTransitionPair) {
  // Live envelopes are counted against this value at the end to show that none is left behind.
  const int32_t live = Envelope_LiveCount();
  QZEVENT* clip = AddEvent(video, 3 * kSecond, 4 * kSecond);
  // The transition key is special: it creates two envelopes in the video record's own pair of
  // lists and none in the event's general list.
  ASSERT_EQ(Event_AddEnvelope(project, clip, kEnvTransition), S_OK);
  for (int i = 0; i < 2; ++i) {
    Envelope* e = EnvelopeList_Find(&clip->video.transitionEnvelopes[i], kEnvTransition);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(clip->video.transitionEnvelopes[i].start, 3 * kSecond);
    // The pair starts with the event but has a fixed length, not the clip's 4 s. Over it the first
    // envelope rises from 0 to 1 while the second falls from 1 to 0.
    EXPECT_EQ(clip->video.transitionEnvelopes[i].length, 1000000);
    ASSERT_EQ(Envelope_PointCount(e), 2);
    EXPECT_EQ(Envelope_Points(e)[0].value, i == 0 ? 0.0f : 1.0f);
    EXPECT_EQ(Envelope_Points(e)[1].time, 1000000);
    EXPECT_EQ(Envelope_Points(e)[1].value, i == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(e->defaultValue, 0.5f);
  }
  EXPECT_EQ(EnvelopeList_Find(&clip->envelopes, kEnvTransition), nullptr);

  // Range, default and curve of a new envelope follow from its key. Its first point carries the
  // default value, so adding an envelope starts from the neutral setting of that key.
  const struct {
    int32_t key;
    float minimum, maximum, defaultValue;
    int points;
    int32_t curve;
  } cases[] = {{199, 0, 2, 1, 1, kCurveLinear}, {201, -1, 1, 0, 1, 4}, {202, -1, 3, 1, 1, 4}};
  for (const auto& c : cases) {
    ASSERT_EQ(Event_AddEnvelope(project, clip, c.key), S_OK) << c.key;
    Envelope* e = EnvelopeList_Find(&clip->envelopes, c.key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->minimum, c.minimum);
    EXPECT_EQ(e->maximum, c.maximum);
    EXPECT_EQ(e->defaultValue, c.defaultValue);
    if (c.points) {
      ASSERT_GE(Envelope_PointCount(e), 1);
      EXPECT_EQ(Envelope_Points(e)[0].value, c.defaultValue);
      EXPECT_EQ(Envelope_Points(e)[0].curve, c.curve) << c.key;
    }
  }
  // Unlike the transition pair, the general list spans the whole event.
  EXPECT_EQ(clip->envelopes.start, 3 * kSecond);
  EXPECT_EQ(clip->envelopes.length, 4 * kSecond);
  EXPECT_EQ(Event_AddEnvelope(project, clip, 199), S_FALSE);  // one envelope per key
  // A key outside the table is refused and makes nothing, on either kind of event.
  QZEVENT* other = AddEvent(audio, 9 * kSecond, kSecond);
  for (QZEVENT* event : {clip, other})
    for (int32_t key : {77, 0, -1, 198, 203, 0x7fffffff}) {
      // Both counts are taken again for each key, so a refused call may neither list an envelope
      // nor leave an unlisted one alive.
      const int before = EnvelopeList_Count(&event->envelopes), envelopes = Envelope_LiveCount();
      EXPECT_EQ(Event_AddEnvelope(project, event, key), E_INVALIDARG) << key;
      EXPECT_EQ(EnvelopeList_Find(&event->envelopes, key), nullptr) << key;
      EXPECT_EQ(EnvelopeList_Count(&event->envelopes), before) << key;
      EXPECT_EQ(Envelope_LiveCount(), envelopes) << key;
    }
  ASSERT_EQ(Track_DeleteEvent(project, other, 0), S_OK);

  // One call empties both lists of the pair; a second finds nothing and returns S_FALSE.
  EXPECT_EQ(Event_RemoveEnvelope(project, clip, kEnvTransition), S_OK);
  EXPECT_EQ(EnvelopeList_Count(&clip->video.transitionEnvelopes[0]), 0);
  EXPECT_EQ(EnvelopeList_Count(&clip->video.transitionEnvelopes[1]), 0);
  EXPECT_EQ(Event_RemoveEnvelope(project, clip, kEnvTransition), S_FALSE);

  QZEVENT* sound = AddEvent(audio, 0, kSecond);
  // Audio events refuse the transition key but accept key 202.
  EXPECT_EQ(Event_AddEnvelope(project, sound, kEnvTransition), E_INVALIDARG);
  EXPECT_EQ(Event_AddEnvelope(project, sound, 202), S_OK);
  EXPECT_EQ(Event_RemoveEnvelope(project, sound, 202), S_OK);
  EXPECT_EQ(Event_AddEnvelope(project, nullptr, 202), E_POINTER);

  ASSERT_EQ(Track_DeleteEvent(project, clip, 0), S_OK);
  // Freed envelopes can wait in a deferred list, so it is flushed before the live count is
  // compared.
  Envelope_FlushDeferred();
  EXPECT_EQ(Envelope_LiveCount(), live);
}

TEST_F(EventSettingsTest, StaleVideoSourcesAreReleasedAndDeletingReleasesTheRest) {
  ScopedVideoService<IModelVideoEngine> engine(ModelServices_SetVideoEngine, VideoEngine_ModelService());
  QZMEDIA* changed = Media(L"C:\\m\\changed.avi", 3, 10 * kSecond);
  QZMEDIA* same = Media(L"C:\\m\\same.avi", 3, 10 * kSecond);
  // Marks one medium as changed; the event that uses the other one must keep its source.
  changed->flags |= QZMEDIA_F_CHANGED;
  QZEVENT* a = AddEvent(video, 0, kSecond, changed);
  QZEVENT* b = AddEvent(video, 2 * kSecond, kSecond, same);
  CountedSource sa, sb;
  // The pointer is stored without AddRef, so the event takes over the reference the object started
  // with.
  a->video.cachedSource = &sa;
  b->video.cachedSource = &sb;
  // The function under test gets just a track, so the project and its change word are made
  // reachable through these globals.
  App_CurrentProject = project;
  project->changeWordPtr = &project->changeWord;
  video->flags &= ~QZTRACK_F_DIRTY;
  TakeChanges();
  Track_ReleaseStaleVideoSources(video);
  // Cleared right after the call, so the global doesn't keep pointing to this test's project.
  App_CurrentProject = nullptr;
  EXPECT_EQ(sa.refs, 0u);
  EXPECT_EQ(a->video.cachedSource, nullptr);
  EXPECT_EQ(sb.refs, 1u);
  EXPECT_TRUE(video->flags & QZTRACK_F_DIRTY);
  EXPECT_EQ(TakeChanges(), 0x10000);
  Track_ReleaseStaleVideoSources(nullptr);

  QZTRACK* copy = nullptr;
  ASSERT_EQ(Project_DuplicateTrack(project, video, &copy, -1), S_OK);
  // Sharing the pointer without a reference of its own would let the copy release the source a
  // second time.
  EXPECT_EQ(EventAt(copy, 1)->video.cachedSource, nullptr);  // a copy never shares the source
  ASSERT_EQ(Track_DeleteEvent(project, b, 0), S_OK);
  // Deleting the event gives up the last reference, the one that the stale check had left in
  // place.
  EXPECT_EQ(sb.refs, 0u);
}

}  // namespace
