// Waveforms: the channel modes, phase, gain and fades applied to the peaks;
// peaks read at the drawn zoom only and cached while the view stays; loops,
// offline media and low items; and the pixels of the drawn lanes.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "media/mediastreamside.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventsettings.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/tests/generatedpeaks.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/view/paint/waveformpaint.h"
#include "ui/skinlook.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int kRate = 1000;  // a low rate keeps the generated media small
constexpr COLORREF kWave = RGB(0, 0, 200);
constexpr COLORREF kPaper = RGB(255, 255, 255);

class WaveformPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventPeaks_ReleaseAll();
    saved_ = g_waveformSettings;
    savedPaint_ = g_eventPaintSettings;
    savedEditing_ = g_appPrefs.editing;
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"a", FALSE)));
  }
  void TearDown() override {
    EventPeaks_ReleaseAll();
    Project_Destroy(project, TRUE, TRUE);
    g_waveformSettings = saved_;
    g_eventPaintSettings = savedPaint_;
    g_appPrefs.editing = savedEditing_;
  }

  // An event over media of the samples (per channel) at kRate, read through `reader`.
  QZEVENT* Event(const wchar_t* path, SamplePeakReader* reader, int channels, int64_t mediaSamples, int64_t start,
                 int64_t length) {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project->mediaList.FindOrCreateByPath(path, &media), S_OK);
    MediaStream* stream = media->AddStream(2, mediaSamples * kSecond / kRate);
    stream->channels = channels;
    stream->sampleRate = kRate;
    stream->sampleCount = mediaSamples;
    stream->peakReader = reader;
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project, track, start, length), S_OK);
    QZTAKE pattern{};
    pattern.length = length;
    EXPECT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
    return event;
  }

  // An item showing [visibleStart, visibleStart + visibleLength) of the event in the rectangle.
  static VisibleItem Item(QZEVENT* event, RECT rect, int64_t visibleStart, int64_t visibleLength) {
    VisibleItem item{};
    item.subject = event;
    item.view = &item.viewStore;
    item.rect = rect;
    item.viewStore.visible = rect;
    item.viewStore.visibleStart = visibleStart;
    item.viewStore.visibleLength = visibleLength;
    item.viewStore.mediaPosition = visibleStart - event->start;
    item.viewStore.width = rect.right - rect.left;
    item.viewStore.height = rect.bottom - rect.top;
    return item;
  }

  // The rows of column x that hold the wave colour.
  static std::vector<int> WaveRows(const PaintBitmap& b, int x) {
    std::vector<int> rows;
    for (int y = 0; y < b.height(); ++y)
      if (b.At(x, y) == kWave) rows.push_back(y);
    return rows;
  }

  QZPROJECT* project = nullptr;
  QZTRACK* track = nullptr;

 private:
  WaveformSettings saved_;
  EventPaintSettings savedPaint_;
  AppEditingPrefs savedEditing_;
};

std::vector<int16_t> Constant(int64_t n, int16_t value) { return std::vector<int16_t>(n, value); }

// Sample positions of times: whole samples down, and up for times between
// samples (a time on a sample stays on it); the 64-bit muldivs.
TEST(WaveSampleArithmetic, TimesToSamplesAndMulDivs) {
  const struct {
    int64_t time;
    double rate;
    int64_t floor, ceil;
  } samples[] = {
      {0, 48000, 0, 0},          {kSecond, 48000, 48000, 48000},  {kSecond / 3, 48000, 15999, 16000},
      {208, 48000, 0, 1},        {209, 48000, 1, 2},             {3600 * kSecond, 48000, 172800000, 172800000},
      {kSecond / 2, 44100, 22050, 22050}, {1, 44100, 0, 1},      {227, 44100, 1, 2},
  };
  for (const auto& c : samples) {
    EXPECT_EQ(Samples_FloorFromTime(c.time, c.rate), c.floor) << c.time << " at " << c.rate;
    EXPECT_EQ(Samples_CeilFromTime(c.time, c.rate), c.ceil) << c.time << " at " << c.rate;
  }
  EXPECT_EQ(Samples_CeilFromTime(kSecond, 0), 0);
  const struct {
    uint64_t a, b, c, floor, ceil;
  } muldivs[] = {{7, 3, 2, 10, 11}, {6, 3, 2, 9, 9}, {0, 5, 3, 0, 0}, {1ull << 40, 48000, 1ull << 20, 50331648000ull, 50331648000ull},
                 {5, 1, 0, 0, 0}};
  for (const auto& m : muldivs) {
    EXPECT_EQ(MulDivFloor(m.a, m.b, m.c), m.floor) << m.a << " " << m.b << " " << m.c;
    EXPECT_EQ(MulDivCeil(m.a, m.b, m.c), m.ceil) << m.a << " " << m.b << " " << m.c;
  }
}

TEST_F(WaveformPaintTest, ChannelModesShapeTwoChannelPeaks) {
  const struct {
    int mode;
    int channels;
    std::vector<int16_t> out;
  } cases[] = {
      {kChannelModeBoth, 2, {-100, 200, -300, 400}},
      {kChannelModeSecondOnly, 1, {-300, 400}},
      {kChannelModeFirstOnly, 1, {-100, 200}},
      {kChannelModeFirstSilenced, 2, {0, 0, -300, 400}},
      {kChannelModeSecondSilenced, 2, {-100, 200, 0, 0}},
      {kChannelModeMonoMix, 1, {-200, 300}},
      {kChannelModeSwapped, 2, {-300, 400, -100, 200}},
      {999, 2, {-100, 200, -300, 400}},
  };
  for (const auto& c : cases) {
    int16_t cell[4] = {-100, 200, -300, 400};
    ASSERT_EQ(Wave_ApplyChannelMode(cell, 1, c.mode), c.channels) << c.mode;
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(cell[i], c.out[i]) << c.mode << " value " << i;
  }
  int16_t inverted[2] = {-100, 200};
  Wave_InvertPhase(inverted, 1, 1);
  EXPECT_EQ(inverted[0], -201);
  EXPECT_EQ(inverted[1], 99);
}

TEST_F(WaveformPaintTest, FadeScalesColumnsByItsCurve) {
  const struct {
    int curve;
  } cases[] = {{kFadeCurveLinear}, {kFadeCurveFast}, {kFadeCurveSlow}, {kFadeCurveSmooth}, {kFadeCurveSharp}};
  for (const auto& c : cases) {
    std::vector<int16_t> peaks;
    for (int i = 0; i < 12; ++i) peaks.insert(peaks.end(), {-10000, 10000});
    Wave_ApplyFade(peaks.data(), 12, 1, c.curve, 0.0, 1.0, 10, 0);
    for (int col = 0; col <= 10; ++col) {
      const int expected = static_cast<int>(10000 * FadeCurve_Value(c.curve, col / 10.0));
      EXPECT_EQ(peaks[col * 2 + 1], expected) << "curve " << c.curve << " column " << col;
    }
    EXPECT_EQ(peaks[11 * 2 + 1], 0) << "past the fade";
  }
}

TEST_F(WaveformPaintTest, ReadsPeaksAtTheDrawnZoomAndKeepsThem) {
  SamplePeakReader reader({Constant(10 * kRate, 8000), Constant(10 * kRate, -8000)});
  QZEVENT* event = Event(L"C:\\w\\zoom.wav", &reader, 2, 10 * kRate, 0, 10 * kSecond);
  PaintBitmap bitmap(400, 60, kPaper);
  const struct {
    RECT rect;
    int64_t start, length;
    int64_t first, count;
    int cells;
    bool reads;
  } cases[] = {
      {{0, 0, 200, 50}, 0, 10 * kSecond, 0, 10 * kRate, 200, true},
      {{0, 0, 200, 50}, 0, 10 * kSecond, 0, 0, 0, false},            // same view: from the cache
      {{0, 0, 300, 50}, 0, 10 * kSecond, 0, 10 * kRate, 300, true},   // wider: read again
      {{0, 0, 300, 50}, 2 * kSecond, 4 * kSecond, 2 * kRate, 4 * kRate, 300, true},  // zoomed in
      {{0, 0, 300, 50}, 2 * kSecond, kSecond / 10, 2 * kRate, kRate / 10, kRate / 10, true},  // line mode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cells);
    reader.requests.clear();
    VisibleItem item = Item(event, c.rect, c.start, c.length);
    EXPECT_EQ(TrackView_PaintWaveform(bitmap.dc(), &item, nullptr, kWave), 1);
    if (!c.reads) {
      EXPECT_TRUE(reader.requests.empty());
      continue;
    }
    ASSERT_EQ(reader.requests.size(), 1u);
    EXPECT_EQ(reader.requests[0].first, c.first);
    EXPECT_EQ(reader.requests[0].count, c.count);
    EXPECT_EQ(reader.requests[0].cells, c.cells);
  }
}

TEST_F(WaveformPaintTest, LoopedEventRepeatsItsMediaFromTheStart) {
  SamplePeakReader reader({Constant(2 * kRate, 8000)});
  QZEVENT* event = Event(L"C:\\w\\loop.wav", &reader, 1, 2 * kRate, 0, 5 * kSecond);
  event->flags |= QZEVENT_F_LOOP;
  PaintBitmap bitmap(250, 50, kPaper);
  VisibleItem item = Item(event, {0, 0, 250, 41}, 0, 5 * kSecond);
  ASSERT_EQ(TrackView_PaintWaveform(bitmap.dc(), &item, nullptr, kWave), 1);
  ASSERT_GE(reader.requests.size(), 3u);
  EXPECT_EQ(reader.requests[0].first, 0);
  EXPECT_EQ(reader.requests[0].count, 2 * kRate);
  EXPECT_EQ(reader.requests[1].first, 0);
  // The repeats draw like the first pass: a bar in the last column too.
  EXPECT_FALSE(WaveRows(bitmap, 5).empty());
  EXPECT_FALSE(WaveRows(bitmap, 245).empty());
}

TEST_F(WaveformPaintTest, BarsSpanTheirPeaksAndFollowGainAndMode) {
  // Left at a quarter of full scale, right at half; items 41 pixels high.
  std::vector<std::vector<int16_t>> both = {Constant(4 * kRate, 8192), Constant(4 * kRate, 16384)};
  for (int i = 0; i < 4 * kRate; i += 2) both[0][i] = -8192, both[1][i] = -16384;
  SamplePeakReader stereo(both);
  QZEVENT* event = Event(L"C:\\w\\bars.wav", &stereo, 2, 4 * kRate, 0, 4 * kSecond);
  const struct {
    const char* name;
    int mode;
    float gain;
    int lanes;
    // Rows of column 50 in the wave colour, top lane then bottom lane (-1: none).
    int topFirst, topLast, bottomFirst, bottomLast;
  } cases[] = {
      // Stereo lanes of 20 rows, quarter 10: channel 0 at +-2.5 rows around 10,
      // channel 1 at +-5 around 31.
      {"both", kChannelModeBoth, 1.0f, 2, 8, 12, 26, 36},
      {"swapped", kChannelModeSwapped, 1.0f, 2, 5, 15, 29, 33},
      // One lane of 41 rows, half height 20: the mix of 0.25 and 0.5 at +-7.5 rows around 20.
      {"mono mix", kChannelModeMonoMix, 1.0f, 1, 13, 27, -1, -1},
      // Half gain halves the bars.
      {"half gain", kChannelModeBoth, 0.5f, 2, 9, 11, 29, 33},
      // Gain 0: a flat line at each lane's middle.
      {"silent", kChannelModeBoth, 0.0f, 2, 10, 10, 31, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventPeaks_ReleaseAll();
    event->audio.channelMode = c.mode;
    event->fade.gain = c.gain;
    PaintBitmap bitmap(100, 41, kPaper);
    VisibleItem item = Item(event, {0, 0, 100, 41}, 0, 4 * kSecond);
    ASSERT_EQ(TrackView_PaintWaveform(bitmap.dc(), &item, nullptr, kWave), 1);
    const std::vector<int> rows = WaveRows(bitmap, 50);
    ASSERT_FALSE(rows.empty());
    std::vector<int> top, bottom;
    for (int y : rows) (c.lanes == 2 && y > 20 ? bottom : top).push_back(y);
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front(), c.topFirst);
    EXPECT_EQ(top.back(), c.topLast);
    if (c.lanes == 2) {
      ASSERT_FALSE(bottom.empty());
      EXPECT_EQ(bottom.front(), c.bottomFirst);
      EXPECT_EQ(bottom.back(), c.bottomLast);
    } else {
      EXPECT_TRUE(bottom.empty());
    }
  }
}

TEST_F(WaveformPaintTest, FadeInGrowsTheBars) {
  std::vector<int16_t> samples = Constant(4 * kRate, 16000);
  for (size_t i = 0; i < samples.size(); i += 2) samples[i] = -16000;
  SamplePeakReader reader({samples});
  QZEVENT* event = Event(L"C:\\w\\fade.wav", &reader, 1, 4 * kRate, 0, 4 * kSecond);
  event->fade.fadeIn = 4 * kSecond;
  event->fade.curves[0] = kFadeCurveLinear;
  PaintBitmap bitmap(200, 41, kPaper);
  VisibleItem item = Item(event, {0, 0, 200, 41}, 0, 4 * kSecond);
  ASSERT_EQ(TrackView_PaintWaveform(bitmap.dc(), &item, nullptr, kWave), 1);
  size_t previous = 0;
  for (int x = 10; x < 200; x += 40) {
    const size_t height = WaveRows(bitmap, x).size();
    EXPECT_GT(height, previous) << "column " << x;
    previous = height;
  }
}

TEST_F(WaveformPaintTest, NothingIsDrawnWithoutReadablePeaks) {
  SamplePeakReader reader({Constant(kRate, 8000)});
  QZEVENT* event = Event(L"C:\\w\\none.wav", &reader, 1, kRate, 0, kSecond);
  PaintBitmap bitmap(100, 41, kPaper);
  const struct {
    const char* name;
    int height;
    bool offline, noReader, off;
  } cases[] = {{"4 pixels high", 4, false, false, false},
               {"offline", 41, true, false, false},
               {"no peak reader", 41, false, true, false},
               {"waveforms off", 41, false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QZMEDIA* media = event->activeTake->media;
    MediaStream* stream = media->FindStream(2);
    media->flags = c.offline ? (media->flags | QZMEDIA_F_OFFLINE) : (media->flags & ~QZMEDIA_F_OFFLINE);
    stream->peakReader = c.noReader ? nullptr : &reader;
    g_appPrefs.editing.showWaveforms = c.off ? 0 : 1;
    reader.requests.clear();
    VisibleItem item = Item(event, {0, 0, 100, c.height}, 0, kSecond);
    EXPECT_EQ(TrackView_PaintWaveform(bitmap.dc(), &item, nullptr, kWave), 0);
    EXPECT_TRUE(reader.requests.empty());
  }
  for (int x = 0; x < 100; x += 7) EXPECT_TRUE(WaveRows(bitmap, x).empty()) << x;
}

TEST_F(WaveformPaintTest, FailedReadDrawsSilence) {
  SamplePeakReader reader({Constant(kRate, 20000)});
  reader.fail = true;
  QZEVENT* event = Event(L"C:\\w\\fail.wav", &reader, 1, kRate, 0, kSecond);
  PaintBitmap bitmap(100, 41, kPaper);
  VisibleItem item = Item(event, {0, 0, 100, 41}, 0, kSecond / 2);
  EXPECT_EQ(TrackView_PaintWaveform(bitmap.dc(), &item, nullptr, kWave), 1);
  for (int x = 0; x < 100; x += 9) EXPECT_LE(WaveRows(bitmap, x).size(), 1u) << x;
}

// A fade-out ends where its drawn curve ends: level a + (b - a) P(t) from
// the gain down to 0, so a fast fade-out has lost three quarters of its
// level halfway (P = 1 - (1 - t)^2) and a slow one a quarter (P = t^2).
TEST_F(WaveformPaintTest, FadeOutBarsFollowTheDrawnCurve) {
  std::vector<int16_t> samples = Constant(4 * kRate, 16000);
  for (size_t i = 0; i < samples.size(); i += 2) samples[i] = -16000;
  SamplePeakReader reader({samples});
  QZEVENT* event = Event(L"C:\\w\\fadeout.wav", &reader, 1, 4 * kRate, 0, 4 * kSecond);
  event->fade.fadeOut = 4 * kSecond;
  const struct {
    int curve;
    double level;  // at the fade's middle
  } cases[] = {{kFadeCurveLinear, 0.5}, {kFadeCurveFast, 0.25}, {kFadeCurveSlow, 0.75}, {kFadeCurveSmooth, 0.5}};
  // One lane of 81 rows, half height 40: a full-scale peak of 16000 spans about 2 * 40 * 16000 / 32768 rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.curve);
    EventPeaks_ReleaseAll();
    event->fade.curves[1] = c.curve;
    PaintBitmap bitmap(200, 81, kPaper);
    VisibleItem item = Item(event, {0, 0, 200, 81}, 0, 4 * kSecond);
    ASSERT_EQ(TrackView_PaintWaveform(bitmap.dc(), &item, nullptr, kWave), 1);
    const double full = 2.0 * 40 * 16000 / 32768;
    EXPECT_NEAR(double(WaveRows(bitmap, 100).size()), full * c.level, 2.0);
    EXPECT_NEAR(double(WaveRows(bitmap, 2).size()), full, 2.0) << "the fade starts at the gain";
  }
}

// The colours of an item's waveform: its track's colour, lighter when the
// event is selected (toward white with data inversion, toward the highlight
// colour without), the highlight over the time-selected part, dimmed for a
// muted event, pure red for an event so marked.
TEST_F(WaveformPaintTest, ItemColoursFollowSelectionInversionAndMuting) {
  QZEVENT* event = Event(L"C:\\w\\colours.wav", nullptr, 1, kRate, 0, kSecond);
  const COLORREF base = TrackColor_Get(track->colorIndex);
  const COLORREF white = RGB(255, 255, 255);
  const COLORREF highlight = Skin_GetColor(13);
  const EventPaintSettings& s = g_eventPaintSettings;
  const struct {
    const char* what;
    bool inversion, blend, selected, muted;
    uint32_t flags2;
    COLORREF normal, lit;
  } cases[] = {
      {"inverted", true, false, false, false, 0, base, BlendColorRef(base, white, 128)},
      {"inverted, selected", true, false, true, false, 0, BlendColorRef(base, white, 128),
       BlendColorRef(BlendColorRef(base, white, 128), white, 128)},
      {"plain", false, false, false, false, 0, base, highlight},
      {"plain, selected", false, false, true, false, 0, highlight, highlight},
      {"plain with blending", false, true, false, false, 0, base, BlendColorRef(base, highlight, s.lightSelectionAlpha)},
      {"plain with blending, selected", false, true, true, false, 0,
       BlendColorRef(base, highlight, s.lightSelectionAlpha), BlendColorRef(base, highlight, s.heavySelectionAlpha)},
      {"muted", true, false, false, true, 0, DimColorRef(base, 3), DimColorRef(BlendColorRef(base, white, 128), 3)},
      {"marked red", true, false, true, false, 0x8, RGB(255, 0, 0), RGB(255, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_eventPaintSettings.useDataInversion = c.inversion;
    g_eventPaintSettings.blendWavesWithSelection = c.blend;
    event->flags2 = c.flags2;
    VisibleItem item = Item(event, {0, 0, 100, 41}, 0, kSecond);
    item.colorIndex = track->colorIndex;
    item.flags = (c.selected ? kItemSelected : 0u) | (c.muted ? kItemMuted : 0u);
    const WaveColours colours = Wave_ItemColours(&item);
    EXPECT_EQ(colours.normal, c.normal);
    EXPECT_EQ(colours.highlight, c.lit);
    EXPECT_EQ(colours.highlightRight - colours.highlightLeft, 0) << "no time selection";
  }
  event->flags2 = 0;
  VisibleItem partly = Item(event, {0, 0, 100, 41}, 0, kSecond);
  partly.flags = kItemPartlyInSelection | kItemInSelection;
  partly.highlightLeft = 30;
  partly.highlightRight = 60;
  const WaveColours span = Wave_ItemColours(&partly);
  EXPECT_EQ(span.highlightLeft, 30);
  EXPECT_EQ(span.highlightRight, 60);
  VisibleItem inside = Item(event, {0, 0, 100, 41}, 0, kSecond);
  inside.flags = kItemInSelection | kItemInSelectionDrawn;
  EXPECT_EQ(Wave_ItemColours(&inside).highlightLeft, 0);
  EXPECT_EQ(Wave_ItemColours(&inside).highlightRight, 100);
}

// A waveform partly inside the time selection: the columns of the span in
// the highlight colour, the others in the normal one.
TEST_F(WaveformPaintTest, TheTimeSelectedSpanIsDrawnInTheHighlight) {
  constexpr COLORREF kLit = RGB(200, 0, 0);
  std::vector<int16_t> samples = Constant(4 * kRate, 16000);
  for (size_t i = 0; i < samples.size(); i += 2) samples[i] = -16000;
  SamplePeakReader reader({samples});
  QZEVENT* event = Event(L"C:\\w\\span.wav", &reader, 1, 4 * kRate, 0, 4 * kSecond);
  PaintBitmap bitmap(200, 41, kPaper);
  VisibleItem item = Item(event, {0, 0, 200, 41}, 0, 4 * kSecond);
  const WaveColours colours{kWave, kLit, 50, 120};
  ASSERT_EQ(TrackView_PaintWaveformSpans(bitmap.dc(), &item, nullptr, colours), 1);
  auto has = [&](int x, COLORREF colour) {
    for (int y = 0; y < 41; ++y)
      if (bitmap.At(x, y) == colour) return true;
    return false;
  };
  for (int x : {10, 49, 120, 190}) {
    EXPECT_TRUE(has(x, kWave)) << x;
    EXPECT_FALSE(has(x, kLit)) << x;
  }
  for (int x : {50, 80, 119}) {
    EXPECT_TRUE(has(x, kLit)) << x;
    EXPECT_FALSE(has(x, kWave)) << x;
  }
}

// A stream without a peak reader: while its peaks are being built the event
// says so, once building failed it says they are not available; nothing of a
// waveform is drawn and the painter reports nothing drawn.
TEST_F(WaveformPaintTest, MissingPeaksAreNamedInTheEvent) {
  QZEVENT* event = Event(L"C:\\w\\building.wav", nullptr, 1, kRate, 0, kSecond);
  MediaStream* stream = event->activeTake->media->FindStream(2);
  ASSERT_NE(stream, nullptr);
  std::vector<uint8_t> block(sizeof(VisibleItemList), 0);
  auto* list = reinterpret_cast<VisibleItemList*>(block.data());
  list->visibleStart = 0;
  list->visibleDuration = kSecond;
  list->width = 200;
  auto paint = [&](bool failed) {
    MediaStreamAudioSide* side = MediaStream_AudioSide(stream, true);
    side->peaksTried = failed ? 1 : 0;
    auto bitmap = std::make_unique<PaintBitmap>(200, 41, kPaper);
    VisibleItem item = Item(event, {0, 0, 200, 41}, 0, kSecond);
    EXPECT_EQ(TrackView_PaintWaveform(bitmap->dc(), &item, list, kWave), 0);
    return bitmap;
  };
  const auto building = paint(false);
  const auto failed = paint(true);
  int inked = 0, differing = 0;
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 200; ++x) {
      inked += building->At(x, y) != kPaper;
      differing += building->At(x, y) != failed->At(x, y);
      EXPECT_NE(building->At(x, y), kWave);
    }
  EXPECT_GT(inked, 20) << "a text is drawn";
  EXPECT_GT(differing, 20) << "the two texts differ";
  // Without a list to place it the text is left out.
  PaintBitmap plain(200, 41, kPaper);
  VisibleItem item = Item(event, {0, 0, 200, 41}, 0, kSecond);
  EXPECT_EQ(TrackView_PaintWaveform(plain.dc(), &item, nullptr, kWave), 0);
}

}  // namespace
