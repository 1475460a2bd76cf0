/*
 * Checks the metronome's beat grid, its click sounds and the mix of both, sample by sample against
 * beat times computed here. The fixture sets the grid from time settings, swaps in two ramp clicks
 * whose values tell the click and the frame, and mixes them in buffers of varying cuts. Build has
 * to come before a mix, and the clicks and grid in m are read after it, since the first mix at
 * another node rate converts them. The tests of MetronomeBeats skip the sound and ask the grid
 * directly, with a constant tempo or one taken from a tempo map.
 */
#include "audio/engine/metronome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/engine/tests/fakeaudiostream.h"

namespace {

// Ruler offsets are in 100 ns units: kMetronomeSecond / 3 is a third of a second, 14,700 samples
// at 44.1 kHz.
constexpr int64_t kMetronomeSecond = 10000000;
constexpr int32_t kClickFrames = 300;

// A canonical WAVE image of 16-bit mono samples.
std::vector<uint8_t> WaveImage(const std::vector<int16_t>& samples, uint32_t rate = 44100, uint16_t channels = 1,
                               uint32_t claimedData = UINT32_MAX) {
  // The data size follows the samples, whatever the channel count: ten samples declared as stereo
  // are five frames. claimedData changes only the size field in the header, not the bytes behind
  // it; UINT32_MAX writes the true size.
  const uint32_t data = uint32_t(samples.size() * 2);
  std::vector<uint8_t> w(44 + data);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&w[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&w[at], &v, 2); };
  std::memcpy(&w[0], "RIFF", 4);
  // The RIFF size leaves out its own 8-byte chunk header: 44 + data - 8.
  put32(4, 36 + data);
  std::memcpy(&w[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, WAVE_FORMAT_PCM);
  put16(22, channels);
  put32(24, rate);
  put32(28, rate * 2 * channels);
  put16(32, uint16_t(2 * channels));
  put16(34, 16);
  std::memcpy(&w[36], "data", 4);
  put32(40, claimedData == UINT32_MAX ? data : claimedData);
  std::memcpy(&w[44], samples.data(), data);
  return w;
}

// Clicks whose every frame names itself: normal frame k is k + 1, accent -(k + 1).
std::vector<int16_t> Ramp(int32_t frames, int sign) {
  std::vector<int16_t> r(static_cast<size_t>(frames));
  // Counting from 1 keeps a click's first frame apart from silence. The values have to fit 16
  // bits, so a ramp can have at most 32,767 frames.
  for (int32_t k = 0; k < frames; ++k) r[size_t(k)] = int16_t(sign * (k + 1));
  return r;
}

QZTIMESETTINGS Time(double tempo, uint16_t beats, int64_t rulerOffset = 0) {
  QZTIMESETTINGS t = {};
  t.sampleRate = 44100;
  t.tempo = tempo;
  t.beatsPerMeasure = beats;
  t.beatNoteValue = 4;
  t.rulerOffset = rulerOffset;
  return t;
}

WAVEFORMATEX NodeFormat(uint32_t rate, uint16_t channels = 2) {
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 32;
  f.nBlockAlign = WORD(4 * channels);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// The sample beat `k` starts on: the nearest to its exact time, measure 1 at `ruler` samples.
int64_t ExactBeatSample(double tempo, uint32_t rate, double ruler, int64_t k) {
  // Rounds once, from the beat's exact time, so errors do not add up. At 97 bpm beat 1 is at
  // 27,278.35 and starts on 27,278; beat 2 is at 54,556.70 and starts on 54,557, one sample more
  // than twice as far.
  return std::llround(ruler + double(k) * 60.0 * rate / tempo);
}

// Owns one metronome per test. The active flag is shared by rebuild and mix: a rebuild that finds
// no clicks clears it, and a mix with it cleared returns METRONOME_NO_CLICKS.
class MetronomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, Metronome_Create(&m));
    active = 1;
  }
  void TearDown() override { Metronome_Destroy(&m); }
  // Grid of the time settings, then the two ramp clicks loaded from WAVE images.
  void Build(const QZTIMESETTINGS& t) {
    MetronomeClickPrefs prefs;
    // The test program has no click resources: the grid is set, the clicks are missing.
    EXPECT_EQ(S_FALSE, Metronome_RebuildBuffers(m, &t, GetModuleHandleW(nullptr), &prefs, &active));
    EXPECT_EQ(0, active);
    // The rebuild has just switched the metronome off for want of clicks; without this the mixes
    // that follow would return no clicks at all.
    active = 1;
    auto normal = WaveImage(Ramp(kClickFrames, 1)), accent = WaveImage(Ramp(kClickFrames, -1));
    m->normalFrames = Metronome_LoadWaveClick(normal.data(), normal.size(), &m->clickFormat, &m->normalClick);
    m->accentFrames = Metronome_LoadWaveClick(accent.data(), accent.size(), &m->clickFormat, &m->accentClick);
    // The count stays at 300 only while the click format has the images' rate of 44,100 Hz; at
    // another rate the loader would resample.
    ASSERT_EQ(kClickFrames, m->normalFrames);
    ASSERT_EQ(kClickFrames, m->accentFrames);
  }
  // `total` frames from `position`, mixed in buffers of the given sizes in turn.
  std::vector<float> Mix(const QZTIMESETTINGS& t, const WAVEFORMATEX& node, int64_t position, int32_t total,
                         const std::vector<int32_t>& cuts) {
    // Clicks stay within -1 to 1, so a frame the mix leaves unwritten shows up as 99. Silence
    // between clicks has to be written as zeros.
    std::vector<float> out(size_t(total) * node.nChannels, 99.0f);
    int32_t done = 0;
    for (size_t i = 0; done < total; ++i) {
      // The cuts repeat in turn and the last buffer is trimmed to the total. A cut must be above
      // 0, or the loop would not advance.
      const int32_t n = std::min(cuts[i % cuts.size()], total - done);
      EXPECT_EQ(n, Metronome_Mix(m, &t, &node, &out[size_t(done) * node.nChannels], position + done, n, nullptr,
                                 &active));
      done += n;
    }
    return out;
  }
  // What sample `at` sounds, from the metronome's own clicks: each beat's
  // click from the sample nearest its exact time, cut at the next beat.
  float Expected(const QZTIMESETTINGS& t, uint32_t rate, int64_t at, int channel) const {
    // The ruler offset stays fractional here: it is rounded together with the beat's time, not
    // before it.
    const double ruler = double(t.rulerOffset) * rate / kMetronomeSecond;
    // Starts one beat above the estimate and walks down, because rounding can start a beat just
    // before its exact time. At 97 bpm sample 27,278 is 0.99999 beats in, which floors to 0, yet
    // beat 1 already starts there.
    int64_t k = int64_t(std::floor((at - ruler) * t.tempo / (60.0 * rate))) + 1;
    while (ExactBeatSample(t.tempo, rate, ruler, k) > at) --k;
    const int64_t offset = at - ExactBeatSample(t.tempo, rate, ruler, k);
    // The second modulo brings beats before measure 1 into range: in 4/4 beat -1 gives 3, a plain
    // click, and beat -4 gives 0, an accent.
    const bool accent = ((k % t.beatsPerMeasure) + t.beatsPerMeasure) % t.beatsPerMeasure == 0;
    const float* click = accent ? m->accentClick : m->normalClick;
    const int32_t frames = accent ? m->accentFrames : m->normalFrames;
    // Clicks are held as interleaved stereo whatever the node has, so channel may only be 0 or 1.
    // Past the click's last frame the beat is silent.
    return offset < frames ? click[offset * 2 + channel] : 0.0f;
  }
  Metronome* m = nullptr;
  int32_t active = 1;
};

// The measure is cut to whole samples, then split into equal whole beats, and what is left over is
// the remainder. At 97 bpm in 3/4, 81,835 samples give three beats of 27,278 and 1 over, so
// measureLength is 81,834.
TEST_F(MetronomeTest, TheGridFollowsTempoAndSignature) {
  struct Case {
    double tempo;
    uint16_t beats;
    int32_t measure, beat, remainder;  // measure = beats x beat
  } cases[] = {
      {120.0, 4, 88200, 22050, 0},
      {100.0, 7, 185220, 26460, 0},
      {97.0, 3, 81834, 27278, 1},   // 81,835.05 truncated
      {133.0, 4, 79576, 19894, 2},  // 79,578.95
      {111.0, 5, 119185, 23837, 4}, // 119,189.19
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    QZTIMESETTINGS t = Time(c.tempo, c.beats);
    MetronomeClickPrefs prefs;
    // No click can be loaded without a module, but the grid is set all the same, and only the grid
    // is read here.
    Metronome_RebuildBuffers(m, &t, nullptr, &prefs, &active);
    EXPECT_EQ(c.measure, m->measureLength);
    EXPECT_EQ(c.beat, m->beatLength);
    EXPECT_EQ(c.remainder, m->beatRemainder);
  }
}

// Beats of a whole number of samples keep the grid; the others start on the
// sample nearest each beat's exact time (97 bpm: 27,278.35 samples a beat).
TEST_F(MetronomeTest, ClicksLandOnEveryBeatSampleExactly) {
  struct Case {
    const char* name;
    double tempo;
    uint16_t beats;
    int64_t rulerOffset;
    uint32_t nodeRate;
    uint16_t channels;
    int64_t position;
    std::vector<int32_t> cuts;
  } cases[] = {
      {"4/4 at 120, one buffer per beat", 120.0, 4, 0, 44100, 2, 0, {22050}},
      {"4/4 at 120, odd cuts", 120.0, 4, 0, 44100, 2, 17, {1000, 333, 4096, 1}},
      {"7/8 at 100", 100.0, 7, 0, 44100, 2, 5, {512}},
      {"before the ruler offset", 120.0, 4, 3 * kMetronomeSecond / 2, 44100, 2, 0, {441, 7000}},
      {"negative positions", 120.0, 3, 0, 44100, 2, -100000, {2048}},
      {"48 kHz node, 5/4 at 111", 111.0, 5, kMetronomeSecond / 3, 48000, 2, 1234, {480, 1023}},
      {"mono node", 120.0, 4, 0, 44100, 1, 0, {300, 2000}},
      {"four-channel node", 90.0, 4, 0, 44100, 4, 10, {1500}},
      {"3/4 at 97, beats between samples", 97.0, 3, 0, 44100, 2, 3, {999, 4096}},
      {"4/4 at 130, ruler offset between samples", 130.0, 4, kMetronomeSecond / 7, 44100, 2, 0, {2048}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QZTIMESETTINGS t = Time(c.tempo, c.beats, c.rulerOffset);
    Build(t);
    const WAVEFORMATEX node = NodeFormat(c.nodeRate, c.channels);
    // The first call brings the clicks to the node's rate; the grid is read after it.
    const int32_t total = 5 * m->measureLength / 2 + 7;
    // The run is two and a half measures and 7 frames. At 120 bpm in 4/4 that is 220,507 frames,
    // so cuts of one beat make ten full buffers and one of 7.
    std::vector<float> out = Mix(t, node, c.position, total, c.cuts);
    ASSERT_EQ(c.nodeRate, m->clickFormat.nSamplesPerSec);
    if (c.nodeRate == 44100) {
      EXPECT_EQ(int32_t(int64_t(c.beats * 60.0 * 44100 / c.tempo) / c.beats), m->beatLength);
    } else {
      // After the clicks are converted the beat length is rounded up instead of down: 111 bpm in
      // 5/4 at 48 kHz has 129,729 whole samples a measure, 25,945.8 a beat, so 25,946. The 1e-9
      // keeps floating-point noise from lifting a whole number to the next.
      const double exact = int64_t(c.beats * 60.0 * c.nodeRate / c.tempo) / double(c.beats);
      EXPECT_EQ(int32_t(std::ceil(exact - 1e-9)), m->beatLength);
    }
    int mismatches = 0;
    for (int32_t f = 0; f < total && mismatches < 5; ++f) {
      const float l = Expected(t, c.nodeRate, c.position + f, 0), r = Expected(t, c.nodeRate, c.position + f, 1);
      for (int ch = 0; ch < c.channels; ++ch) {
        // A mono node gets the mean of both sides, and channels past the second stay silent.
        const float want = c.channels == 1 ? 0.5f * (l + r) : ch == 0 ? l : ch == 1 ? r : 0.0f;
        const float got = out[size_t(f) * c.channels + ch];
        // Compared exactly, since the mix has to pass the click samples on without scaling or
        // blending them.
        if (got != want) {
          ADD_FAILURE() << "frame " << f << " channel " << ch << ": " << got << " want " << want;
          ++mismatches;
        }
      }
    }
  }
}

TEST_F(MetronomeTest, AccentOpensEachMeasureAtThePositionsOfTheBeats) {
  const QZTIMESETTINGS t = Time(120.0, 4);
  Build(t);
  const WAVEFORMATEX node = NodeFormat(44100);
  std::vector<float> out = Mix(t, node, 0, 2 * 88200, {4410});
  const float accentFirst = -1.0f / 32768, normalFirst = 1.0f / 32768;
  for (int64_t at : {0, 88200}) EXPECT_EQ(accentFirst, out[size_t(at) * 2]) << at;
  for (int64_t at : {22050, 44100, 66150, 110250}) EXPECT_EQ(normalFirst, out[size_t(at) * 2]) << at;
  // The frame before beat 1 and the one right after the accent's 300 frames are both silent, so a
  // click neither starts early nor runs on.
  EXPECT_EQ(0.0f, out[size_t(22049) * 2]);
  EXPECT_EQ(0.0f, out[size_t(kClickFrames) * 2]);
}

// Where the clicks of a long run start: the first frame of each is its
// click's first (at the node's rate) and the frame before is silent.
class MetronomeLongRunTest : public MetronomeTest {
 protected:
  void ExpectClickAt(const QZTIMESETTINGS& t, const WAVEFORMATEX& node, int64_t beat, int64_t start) {
    // Mixing starts 100 frames ahead of the click, wherever that is, so a beat ten minutes in
    // costs 200 frames. The click of the beat before has ended by then.
    const int64_t from = start - 100;
    std::vector<float> out = Mix(t, node, from, 200, {64});
    // Taken after the mix, which may have converted the clicks to the node's rate and changed
    // their first value.
    const float first = beat % t.beatsPerMeasure == 0 ? m->accentClick[0] : m->normalClick[0];
    ASSERT_NE(0.0f, first);
    EXPECT_EQ(0.0f, out[size_t(start - 1 - from) * 2]) << "beat " << beat << " starts early, before " << start;
    EXPECT_EQ(first, out[size_t(start - from) * 2]) << "beat " << beat << " does not start at " << start;
  }
};

TEST_F(MetronomeLongRunTest, TheTenthMinutesBeatsStayOnTheirExactTimes) {
  // At 130 bpm a beat is 20,353.85 samples at 44.1 kHz and 22,153.85 at 48 kHz:
  // whole-sample beats drift by 1,100 and 200 samples over ten minutes.
  struct Case {
    uint32_t rate;
    // Beats 1,300 and 7 stand for both sounds: 1,300 is a multiple of 4 and opens a measure, 7
    // does not.
    int64_t beat;
  } cases[] = {{44100, 1300}, {44100, 1301}, {44100, 1302}, {48000, 1300}, {48000, 1303}, {44100, 7}};
  const QZTIMESETTINGS t = Time(130.0, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Build(t);
    ExpectClickAt(t, NodeFormat(c.rate), c.beat, ExactBeatSample(130.0, c.rate, 0.0, c.beat));
  }
  Build(t);
  // The start is written out here, 600 s x 44,100, so this check does not lean on ExactBeatSample.
  ExpectClickAt(t, NodeFormat(44100), 1300, 26460000);  // beat 1,300 is ten minutes exactly
}

TEST_F(MetronomeLongRunTest, BeatsAfterATempoPointFollowItsTempo) {
  // 130 bpm to beat 8, then 120 bpm (500,000 microseconds a quarter).
  constexpr int64_t kChangeBeat = 8;
  QZTEMPOMAP map = {};
  // 461,538 microseconds a quarter is 130 bpm cut to a whole number; the exact 130.0 is handed to
  // MetronomeBeats_TakeMap, and the expected times are built on it.
  ASSERT_EQ(S_OK, TempoMap_Init(&map, 461538, 0, kMeter44));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, kChangeBeat * kTempoMapDivision, 500000, 0, 0, 0));
  const QZTIMESETTINGS t = Time(130.0, 4, kMetronomeSecond / 3);
  const double change = kChangeBeat * 60.0 / 130.0;
  for (uint32_t rate : {44100u, 48000u}) {
    SCOPED_TRACE(rate);
    Build(t);
    // Taken after Build, so that the mix follows the map and not the constant tempo of the
    // settings.
    ASSERT_EQ(S_OK, MetronomeBeats_TakeMap(&m->beats, 130.0, &map));
    ASSERT_EQ(2, m->beats.count);
    const double ruler = rate / 3.0;
    for (int64_t beat : {int64_t(1), kChangeBeat - 1}) ExpectClickAt(t, NodeFormat(rate), beat, ExactBeatSample(130.0, rate, ruler, beat));
    // The 1,200th beat after the change lies ten minutes past it, where a beat length rounded to
    // samples would show as drift.
    for (int64_t after : {0, 1, 5, 1200}) {
      const int64_t beat = kChangeBeat + after;
      // The new tempo counts from the change, half a second a beat. At 44.1 kHz beat 8 is at
      // 14,700 + 162,830.77 and starts on 177,531; beat 9 follows 22,050 samples later.
      ExpectClickAt(t, NodeFormat(rate), beat, std::llround(ruler + (change + after * 0.5) * rate));
    }
  }
  TempoMap_Destroy(&map);
}

// The accent under the tempo map's meter points: the project's 4/4 up to the
// first meter point, then each measure of the point's meter opens on its
// first beat (a beat being a quarter of the map).
TEST(MetronomeBeatsTest, TheAccentFollowsTheMeterPointsOfTheMap) {
  struct Point {
    int64_t quarterEighths;  // where, in eighths of a beat
    uint32_t meter;          // 0: a tempo point only
  };
  // Where a measure opens between beats, the accent goes to the next whole beat. In 7/8 from beat
  // 8 the measures open at 8, 11.5, 15 and 18.5, so the accents are 8, 12, 15 and 19. A meter
  // point inside a measure starts a new one at once.
  struct Case {
    const char* what;
    std::vector<Point> points;
    std::vector<int64_t> accents, normals;
  } cases[] = {
      {"no meter point", {}, {-4, 0, 4, 8, 12}, {-1, 1, 3, 9, 11}},
      {"3/4 from measure 3", {{8 * 8, Meter_Make(3, 4)}}, {0, 4, 8, 11, 14, 302}, {9, 10, 12, 13, 15}},
      {"4/4 again inside measure 2", {{6 * 8, Meter_Make(4, 4)}}, {0, 4, 6, 10, 14}, {5, 7, 8, 12}},
      {"7/8: measures of three and a half beats", {{8 * 8, Meter_Make(7, 8)}}, {8, 12, 15, 19}, {9, 11, 14, 16}},
      {"a meter point between beats", {{6 * 8 + 4, Meter_Make(2, 4)}}, {0, 4, 7, 9, 11}, {5, 6, 8, 10}},
      {"3/4 then 5/4", {{8 * 8, Meter_Make(3, 4)}, {14 * 8, Meter_Make(5, 4)}}, {8, 11, 14, 19, 24}, {12, 13, 15, 20}},
      {"a tempo point only", {{8 * 8, 0}}, {0, 4, 8, 12}, {9, 10, 11}},
      {"the project's meter holds at measure 1", {{0, Meter_Make(3, 4)}}, {0, 4, 8}, {3, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QZTEMPOMAP map = {};
    ASSERT_EQ(S_OK, TempoMap_Init(&map, 500000, 0, kMeter44));
    for (const Point& p : c.points) {
      // Eighths of a beat let a point lie between beats: 6 * 8 + 4 is beat 6.5.
      const int64_t tick = p.quarterEighths * kTempoMapDivision / 8;
      ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, tick, p.meter ? 0 : 400000, 0, 0, p.meter));
    }
    MetronomeBeats beats = {};
    ASSERT_EQ(S_OK, MetronomeBeats_TakeMap(&beats, 120.0, &map));
    // The last argument is the project's beats per measure, which counts up to the first meter
    // point and, as the last case shows, also beats a point at the very start.
    for (int64_t beat : c.accents) EXPECT_TRUE(MetronomeBeats_IsAccent(&beats, beat, 4)) << "beat " << beat;
    for (int64_t beat : c.normals) EXPECT_FALSE(MetronomeBeats_IsAccent(&beats, beat, 4)) << "beat " << beat;
    MetronomeBeats again = {};
    ASSERT_EQ(S_OK, MetronomeBeats_TakeMap(&again, 120.0, &map));
    // Two grids taken from the same map must compare equal, though each has its own steps to free.
    EXPECT_TRUE(MetronomeBeats_Same(&beats, &again));
    MetronomeBeats_Free(&again);
    MetronomeBeats_Free(&beats);
    TempoMap_Destroy(&map);
  }
}

TEST(MetronomeBeatsTest, AMovedMeterPointPlacesTheAccentsAnew) {
  QZTEMPOMAP map = {};
  ASSERT_EQ(S_OK, TempoMap_Init(&map, 500000, 0, kMeter44));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 8 * kTempoMapDivision, 0, 0, 0, Meter_Make(3, 4)));
  MetronomeBeats before = {}, after = {};
  ASSERT_EQ(S_OK, MetronomeBeats_TakeMap(&before, 120.0, &map));
  // Setting a point on a tick that has one replaces it. The grid taken before keeps the old meter,
  // or the two could not differ below.
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 8 * kTempoMapDivision, 0, 0, 0, Meter_Make(5, 4)));
  ASSERT_EQ(S_OK, MetronomeBeats_TakeMap(&after, 120.0, &map));
  EXPECT_FALSE(MetronomeBeats_Same(&before, &after)) << "a changed meter must rebuild the clicks";
  // From beat 8 in 5/4 the next measure opens at 13; beat 11 was its start only under 3/4.
  EXPECT_TRUE(MetronomeBeats_IsAccent(&after, 13, 4));
  EXPECT_FALSE(MetronomeBeats_IsAccent(&after, 11, 4));
  MetronomeBeats_Free(&before);
  MetronomeBeats_Free(&after);
  TempoMap_Destroy(&map);
}

TEST_F(MetronomeTest, TheAccentFallsOnTheFirstBeatOfEachMeasureOfTheMap) {
  // 120 bpm in 4/4, 3/4 from beat 8: the accent at beats 8, 11 and 14, the plain click at 12.
  QZTEMPOMAP map = {};
  ASSERT_EQ(S_OK, TempoMap_Init(&map, 500000, 0, kMeter44));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 8 * kTempoMapDivision, 0, 0, 0, Meter_Make(3, 4)));
  const QZTIMESETTINGS t = Time(120.0, 4);
  Build(t);
  ASSERT_EQ(S_OK, MetronomeBeats_TakeMap(&m->beats, 120.0, &map));
  const WAVEFORMATEX node = NodeFormat(44100);
  constexpr int64_t kBeat = 22050;
  std::vector<float> out = Mix(t, node, 0, int32_t(15 * kBeat), {4410});
  const float accentFirst = -1.0f / 32768, normalFirst = 1.0f / 32768;
  // The time settings still say 4/4, so the accents at 11 and 14, and the plain click at 12, can
  // only come from the map.
  for (int64_t beat : {0, 4, 8, 11, 14}) EXPECT_EQ(accentFirst, out[size_t(beat * kBeat) * 2]) << "beat " << beat;
  for (int64_t beat : {7, 9, 10, 12, 13}) EXPECT_EQ(normalFirst, out[size_t(beat * kBeat) * 2]) << "beat " << beat;
  TempoMap_Destroy(&map);
}

TEST(MetronomeBeatsTest, TheBeatAtATimeIsTheLastThatHasBegun) {
  MetronomeBeats beats = {};
  EXPECT_EQ(E_INVALIDARG, MetronomeBeats_SetConstant(&beats, 0.0));
  // A refused tempo, NaN included, leaves the grid empty.
  EXPECT_EQ(E_INVALIDARG, MetronomeBeats_SetConstant(&beats, std::nan("")));
  EXPECT_EQ(0, beats.count);
  ASSERT_EQ(S_OK, MetronomeBeats_SetConstant(&beats, 130.0));
  const double beat = 60.0 / 130.0;
  struct Case {
    double seconds;
    // A beat's own time belongs to that beat even 1,300 beats in, where the product is rounded,
    // while a microsecond earlier is still beat 1,299. Times before 0 go down, not towards zero:
    // -1e-9 is beat -1.
    int64_t beat;
  } cases[] = {{0.0, 0}, {beat * 0.5, 0}, {beat, 1}, {beat * 1300, 1300}, {beat * 1300 - 1e-6, 1299}, {-1e-9, -1},
               {-beat * 3, -3}};
  for (const Case& c : cases) EXPECT_EQ(c.beat, MetronomeBeats_BeatAt(&beats, c.seconds)) << c.seconds;
  MetronomeBeats_Free(&beats);
  EXPECT_EQ(nullptr, beats.steps);
}

TEST_F(MetronomeTest, NothingIsMixedWhenSilenceIsCalledFor) {
  const QZTIMESETTINGS t = Time(120.0, 4);
  Build(t);
  const WAVEFORMATEX node = NodeFormat(44100);
  // Filled with 7 to show that a mix reporting no clicks leaves the buffer alone.
  std::vector<float> out(2048, 7.0f);
  // At 120 bpm a beat is 22,050 samples, so the first loop is half a beat long, too short for
  // clicks, and the second is two beats.
  const MetronomeLoop halfBeat = {1, 1000, 11025}, longLoop = {1, 1000, 44100};
  EXPECT_EQ(METRONOME_NO_CLICKS, Metronome_Mix(m, &t, &node, out.data(), 1500, 1024, &halfBeat, &active));
  EXPECT_EQ(7.0f, out[0]);
  EXPECT_EQ(1024, Metronome_Mix(m, &t, &node, out.data(), 20000, 1024, &halfBeat, &active));  // outside the loop
  EXPECT_EQ(1024, Metronome_Mix(m, &t, &node, out.data(), 1500, 1024, &longLoop, &active));
  active = 0;
  EXPECT_EQ(METRONOME_NO_CLICKS, Metronome_Mix(m, &t, &node, out.data(), 0, 1024, nullptr, &active));
  active = 1;
  App_FreeZeroed(m->accentClick);
  // The pointer is cleared along with its memory so that nothing reaches the freed click. One
  // missing click is enough to silence both, although the normal one is still loaded.
  m->accentClick = nullptr;
  EXPECT_EQ(METRONOME_NO_CLICKS, Metronome_Mix(m, &t, &node, out.data(), 0, 1024, nullptr, &active));
}

TEST_F(MetronomeTest, WaveImagesAreCheckedAndConverted) {
  WAVEFORMATEX click = NodeFormat(44100);
  auto good = WaveImage(Ramp(10, 1));
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    int32_t frames;
  } cases[] = {
      {"good", good, 10},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 44), 0},
      {"not RIFF", [&] { auto w = good; w[0] = 'X'; return w; }(), 0},
      {"not WAVE", [&] { auto w = good; w[8] = 'X'; return w; }(), 0},
      {"empty data", WaveImage(Ramp(10, 1), 44100, 1, 0), 0},
      {"data claimed past the end", WaveImage(Ramp(10, 1), 44100, 1, 1000000), 10},
      {"stereo", WaveImage(Ramp(10, 1), 44100, 2), 5},
      {"22,050 Hz doubles", WaveImage(Ramp(100, 1), 22050), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float* out = nullptr;
    EXPECT_EQ(c.frames, Metronome_LoadWaveClick(c.image.data(), c.image.size(), &click, &out));
    // A refused image gives 0 frames and no buffer; otherwise the caller owns the buffer and frees
    // it.
    EXPECT_EQ(c.frames != 0, out != nullptr);
    App_FreeZeroed(out);
  }
  float* out = nullptr;
  ASSERT_EQ(10, Metronome_LoadWaveClick(good.data(), good.size(), &click, &out));
  for (int k = 0; k < 10; ++k) {
    // Dividing a 16-bit value by 32,768 is exact in a float, so equality can be asked for.
    EXPECT_EQ(float(k + 1) / 32768, out[2 * k]);  // mono to both sides
    EXPECT_EQ(float(k + 1) / 32768, out[2 * k + 1]);
  }
  App_FreeZeroed(out);
}

TEST_F(MetronomeTest, AStreamClickIsCutToOneBeat) {
  WAVEFORMATEX click = NodeFormat(44100);
  FakeAudioStream longSound(100000, 44100, 2), shortSound(500, 44100, 1), otherRate(100000, 48000, 2);
  float* out = nullptr;
  // The limit is one beat at 120 bpm, counted in frames of the click format and not of the stream.
  ASSERT_EQ(22050, Metronome_LoadStreamClick(&longSound, 22050, &click, &out));
  for (int k : {0, 1, 22049}) {
    EXPECT_EQ(FakeSample(k, 0) / 32768.0f, out[2 * k]);
    EXPECT_EQ(FakeSample(k, 1) / 32768.0f, out[2 * k + 1]);
  }
  App_FreeZeroed(out);
  EXPECT_EQ(500, Metronome_LoadStreamClick(&shortSound, 22050, &click, &out));
  App_FreeZeroed(out);
  // 100,000 frames at 48 kHz come to 91,875 at 44.1 kHz, still longer than a beat, so the cut
  // applies after the conversion too.
  EXPECT_EQ(22050, Metronome_LoadStreamClick(&otherRate, 22050, &click, &out));
  App_FreeZeroed(out);
  longSound.failWith = E_FAIL;
  // out still holds the address just freed, so the loader itself has to set it to null when the
  // stream fails.
  EXPECT_EQ(0, Metronome_LoadStreamClick(&longSound, 22050, &click, &out));
  EXPECT_EQ(nullptr, out);
}

TEST_F(MetronomeTest, MissingClickFilesTurnTheBuiltInClicksOn) {
  MetronomeClickPrefs prefs;
  prefs.useDefaultTicks = 0;
  wcscpy(prefs.tickFile, L"C:\\no such folder\\tick.wav");
  wcscpy(prefs.accentFile, L"C:\\no such folder\\accent.wav");
  const QZTIMESETTINGS t = Time(120.0, 4);
  // The rebuild writes to the preferences it is given: files that cannot be loaded are dropped
  // from them and the built-in ticks chosen instead.
  EXPECT_EQ(S_FALSE, Metronome_RebuildBuffers(m, &t, GetModuleHandleW(nullptr), &prefs, &active));
  EXPECT_EQ(1, prefs.useDefaultTicks);
  EXPECT_EQ(L'\0', prefs.tickFile[0]);
  EXPECT_EQ(L'\0', prefs.accentFile[0]);
  EXPECT_EQ(0, active);  // no resources in this program either
  const QZTIMESETTINGS bad = Time(0.0, 4);
  EXPECT_EQ(E_INVALIDARG, Metronome_RebuildBuffers(m, &bad, nullptr, &prefs, &active));
}

}  // namespace
