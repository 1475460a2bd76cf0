// Event labels: the texts (names with stream, channel and take suffixes,
// pitch with note names, rate and tempo, trimmed times, the offline repeat
// count) by tables, and the label layer by pixels in a real strip: the name
// box, the value labels, a sync-offset label that does not fit, and the
// crossfade-length badge of a selected-versus-unselected overlap.
#include <gtest/gtest.h>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "media/loopinfo.h"
#include "media/mediarecord.h"
#include "media/mediastreamside.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/projectlength.h"
#include "model/core/track.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/paint/eventlabels.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/tests/eventareapaintfixture.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace strip_test {
namespace {

// The expected name comes from the sum of root and semitones modulo 12, also below 0 and above
// 127: 0 - 13 = -13 wraps to 11, B, and 127 + 14 = 141 leaves 9, A. German naming turns only B
// natural into H; 58 with flats stays Bb.
TEST(EventLabelTexts, NoteNames) {
  const struct {
    int root, semitones;
    bool flats, german;
    const wchar_t* name;
  } cases[] = {
      {60, 0, false, false, L"C"},  {57, 3, false, false, L"C"},   {57, 0, false, false, L"A"},
      {61, 0, false, false, L"C#"}, {61, 0, true, false, L"Db"},   {59, 0, false, false, L"B"},
      {59, 0, false, true, L"H"},   {59, 0, true, true, L"H"},     {60, -1, false, false, L"B"},
      {0, -13, false, false, L"B"}, {127, 14, false, false, L"A"}, {58, 0, true, true, L"Bb"},
  };
  // The checks in the loop are EXPECTs, so a wrong name cannot leave the test before the global
  // settings are put back.
  const EventLabelSettings saved = g_eventLabelSettings;
  for (const auto& c : cases) {
    // The German switch is read from the global settings, while flats are passed with each call.
    g_eventLabelSettings.germanNoteNames = c.german;
    EXPECT_STREQ(NoteName_Get(c.root, c.semitones, c.flats), c.name) << c.root << " " << c.semitones;
  }
  g_eventLabelSettings = saved;
}

TEST(EventLabelTexts, TempoKindsAndRepeatCounts) {
  // With no flags the beat count decides: 8 beats give kind 0, none give kind 1. One-shot and
  // LOOPINFO_F_8 give kind 1 in spite of their 8 beats, but the beat-mapped flag outranks
  // LOOPINFO_F_8 and gives kind 2. A root note alone does not change the kind.
  const struct {
    uint32_t flags, beats;
    int kind;
  } kinds[] = {
      {0, 8, 0}, {0, 0, 1}, {LOOPINFO_F_ONESHOT, 8, 1}, {LOOPINFO_F_8, 8, 1}, {LOOPINFO_F_8 | LOOPINFO_F_BEATMAPPED, 8, 2},
      {LOOPINFO_F_BEATMAPPED, 8, 2}, {LOOPINFO_F_TYPE3, 8, 3}, {LOOPINFO_F_ROOTNOTE, 4, 0},
  };
  for (const auto& c : kinds) {
    QzLoopInfo info{};
    info.flags = c.flags;
    info.beats = c.beats;
    EXPECT_EQ(MediaTempoInfo_GetKind(&info), c.kind) << c.flags << " " << c.beats;
  }
  // The counts follow 2 * (length / visible) + 1 with whole division: 15 over 10 gives 1 and so 3,
  // 40 over 10 gives 4 and so 9. A visible length of 0 must give 1 and not divide.
  const struct {
    int64_t length, visible, count;
  } repeats[] = {{5, 10, 1}, {10, 10, 3}, {15, 10, 3}, {20, 10, 5}, {40, 10, 9}, {1, 0, 1}, {0, 10, 1}};
  for (const auto& c : repeats)
    EXPECT_EQ(EventLabel_RepeatCount(c.length, c.visible), c.count) << c.length << " / " << c.visible;
}

constexpr int kRowPixels = 80;

// Fixture with one audio track in rows of a known pixel height. Tests build events through
// AddEvent, then either ask for the label texts directly or paint the strip and look at pixels and
// view flags.
class EventLabelTest : public EventAreaPaintTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    // Both settings are saved ahead of the ASSERT below, because TearDown runs even after a fatal
    // failure in SetUp and would otherwise write back unset values.
    savedLabels_ = g_eventLabelSettings;
    savedPaint_ = g_eventPaintSettings;
    ShowRowsOf(kRowPixels);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"a", FALSE)));
  }
  void TearDown() override {
    // Needs ctx, so it comes before the base class tears the strip down.
    TrackView_FreeVisibleItems(ctx);
    g_eventLabelSettings = savedLabels_;
    g_eventPaintSettings = savedPaint_;
    StripTest::TearDown();
  }
  // Finds or creates the media for a path. The streams are made to agree with each other: 10 s at
  // 1000 samples a second is 10000 samples.
  QZMEDIA* Media(const wchar_t* path, int channels, int streams = 1) {
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project->mediaList.FindOrCreateByPath(path, &media), S_OK);
    // A path asked for again returns the media already in the project, so streams are added only
    // while it has none. The channel and stream counts of a later call for that path are ignored.
    if (!media->streamCount)
      for (int i = 0; i < streams; ++i) {
        MediaStream* s = media->AddStream(2, 10 * kSecond);
        s->channels = channels;
        s->sampleRate = 1000;
        s->sampleCount = 10000;
      }
    return media;
  }
  // Start and length are in seconds; the take added covers the whole event.
  QZEVENT* AddEvent(double start, double length, QZMEDIA* media, const wchar_t* takeName, int streamIndex = 0) {
    QZEVENT* e = nullptr;
    EXPECT_EQ(Track_AddEvent(&e, project, track, int64_t(start * kSecond), int64_t(length * kSecond)), S_OK);
    AddTake(e, media, takeName, streamIndex);
    return e;
  }
  void AddTake(QZEVENT* e, QZMEDIA* media, const wchar_t* takeName, int streamIndex = 0) {
    QZTAKE pattern{};
    pattern.length = e->length;
    pattern.streamIndex = streamIndex;
    EXPECT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
    // The name goes to the active take, which relies on the add above having made the new take
    // active. With a null name the take stays unnamed, which the take counter cases need.
    if (takeName) Take_SetName(e->activeTake, takeName);
  }
  // Gives the media's first stream loop information; other streams stay as they are. A tempo of 0
  // leaves the tempo to be worked out from the beats and the stream's length.
  void SetLoop(QZMEDIA* media, uint32_t flags, uint8_t root, uint32_t beats, float tempo) {
    MediaStreamAudioSide* side = MediaStream_AudioSide(&media->streams[0], true);
    // A fatal failure here leaves only this helper; the calling test carries on without loop
    // information.
    ASSERT_NE(side, nullptr);
    side->loop.hasInfo = 1;
    // Cleared first, so fields not set below are zero and nothing from an earlier call remains.
    side->loop.info = QzLoopInfo{};
    side->loop.info.flags = flags;
    side->loop.info.rootNote = root;
    side->loop.info.beats = beats;
    side->loop.info.tempo = tempo;
  }
  int X(double seconds) const { return TrackView_TimeToX(ctx, int64_t(seconds * kSecond)); }

  QZTRACK* track = nullptr;

 private:
  EventLabelSettings savedLabels_;
  EventPaintSettings savedPaint_;
};

TEST_F(EventLabelTest, NameTexts) {
  QZMEDIA* stereo = Media(L"C:\\labels\\stereo.wav", 2);
  QZMEDIA* surround = Media(L"C:\\labels\\surround.wav", 6);
  QZMEDIA* twoStreams = Media(L"C:\\labels\\two.wav", 2, 2);

  QZEVENT* named = AddEvent(0, 1, stereo, L"Take A");
  EXPECT_EQ(EventLabel_NameText(named), L"Take A");

  QZEVENT* unnamed = AddEvent(1, 1, stereo, nullptr);
  AddTake(unnamed, stereo, nullptr);
  // Adding the second take made it the active one, so the first has to be chosen again to see "(1
  // / 2)".
  ASSERT_EQ(Event_SetActiveTake(project, unnamed, 0), S_OK);
  EXPECT_EQ(EventLabel_NameText(unnamed), L"(1 / 2)") << "two unnamed takes show the counter alone";
  ASSERT_EQ(Event_SetActiveTake(project, unnamed, 1), S_OK);
  EXPECT_EQ(EventLabel_NameText(unnamed), L"(2 / 2)");

  // Stream index 1 is shown as Stream 2: suffixes count from one, as do the channels below, where
  // firstChannel 4 reads as Channel 5.
  QZEVENT* second = AddEvent(2, 1, twoStreams, L"Mix", 1);
  EXPECT_EQ(EventLabel_NameText(second), L"Mix [Stream 2]");

  QZEVENT* channel = AddEvent(3, 1, surround, L"Sur");
  channel->activeTake->firstChannel = 4;
  channel->activeTake->channelCount = 1;
  EXPECT_EQ(EventLabel_NameText(channel), L"Sur [Channel 5]");
  channel->activeTake->channelCount = 2;
  EXPECT_EQ(EventLabel_NameText(channel), L"Sur [Channels 5/6]");
  // Stereo streams get no channel suffix unless asked from one channel up.
  named->activeTake->channelCount = 1;
  EXPECT_EQ(EventLabel_NameText(named), L"Take A");
  g_appPrefs.editing.splitStereoIntoMono = 1;
  EXPECT_EQ(EventLabel_NameText(named), L"Take A [Channel 1]");
}

// The note in brackets needs the root-note flag: the mapped media has root 60 but no flag, so its
// pitch text is empty. The shift is rounded for the note only, so 2.5 on root 57 prints +2.500 and
// names 57 + 3 = 60, C. Whole shifts print without decimals.
TEST_F(EventLabelTest, PitchAndRateTexts) {
  QZMEDIA* plain = Media(L"C:\\labels\\plain.wav", 2);
  QZMEDIA* keyed = Media(L"C:\\labels\\keyed.wav", 2);
  SetLoop(keyed, LOOPINFO_F_ROOTNOTE, 57, 20, 0);  // 20 beats in 10 s: 120 BPM
  QZMEDIA* mapped = Media(L"C:\\labels\\mapped.wav", 2);
  // The beat-mapped tempo is used as stored and scaled by the event's rate: 96 * 1.5 = 144.
  SetLoop(mapped, LOOPINFO_F_BEATMAPPED, 60, 8, 96.0f);
  const struct {
    const char* what;
    QZMEDIA* media;
    double pitch, rate;
    bool pitchFollowsRate;
    const wchar_t *pitchText, *rateText;
  } cases[] = {
      {"no shift", plain, 0, 1, false, L"", L""},
      {"2.5 semitones", plain, 2.5, 1, false, L"+2.500", L""},
      {"-3 semitones", plain, -3, 1, false, L"-3", L""},
      {"key-aware 2.5 rounds to 3", keyed, 2.5, 1, false, L"+2.500 (C)", L"(120.0 )"},
      {"key-aware unshifted", keyed, 0, 1, false, L"(A)", L"(120.0 )"},
      {"key-aware octave", keyed, 12, 1, false, L"+12 (A)", L"(120.0 )"},
      {"pitch follows rate", plain, 0, 2, true, L"+12", L"200.0%"},
      {"rate with tempo", mapped, 0, 1.5, false, L"", L"150.0% (144.0 )"},
      {"slower, no tempo", plain, 0, 0.5, false, L"", L"50.0%"},
  };
  double start = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own second on the track, so the events never overlap.
    QZEVENT* e = AddEvent(start++, 1, c.media, L"x");
    e->audio.pitch = c.pitch;
    e->rate = c.rate;
    // With bit 0x2 set the rate shifts the pitch by 12 * log2(rate) semitones: rate 2 shows +12
    // although the event's own pitch is 0.
    e->audio.stretch = c.pitchFollowsRate ? 0x2 : 0;
    EXPECT_EQ(EventLabel_PitchText(e), c.pitchText);
    EXPECT_EQ(EventLabel_RateText(e, false), c.rateText);
  }
}

TEST_F(EventLabelTest, TrimmedTimesKeepTheLastField) {
  // Format and frame rate are fixed here because the expected strings depend on them.
  ctx->timeFormat.timeFormat = 1;
  ctx->timeFormat.frameRate = 30;
  // Leading zeros and separators go, but no later than one character before
  // the last separator.
  const struct {
    int64_t time;
    const wchar_t* text;
  } cases[] = {
      {0, L"0.000"}, {kSecond / 2, L"0.500"}, {3 * kSecond / 2, L"1.500"}, {75 * kSecond, L"1:15.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EventLabel_TrimmedTime(ctx, c.time, 0), c.text) << c.time;
    // The digits come from the magnitude and the sign from the character passed in: time 0 with a
    // minus gives "-0.000".
    EXPECT_EQ(EventLabel_TrimmedTime(ctx, -c.time, L'-'), std::wstring(L"-") + c.text) << c.time;
  }
}

TEST_F(EventLabelTest, LabelLayerDrawsNameAndValueLabels) {
  g_appPrefs.editing.showActiveTakeInfo = 1;
  QZMEDIA* plain = Media(L"C:\\labels\\plain.wav", 2);
  QZEVENT* e = AddEvent(1, 5, plain, L"Vocal");
  e->audio.pitch = 2.0;
  // With the bits clear the half rate does not shift the pitch, so the two labels are independent.
  e->audio.stretch = 0;
  e->rate = 0.5;
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  VisibleItem* piece = Piece(e);
  ASSERT_NE(piece, nullptr);
  EXPECT_TRUE(piece->view->viewFlags & kViewNameDrawn);
  const COLORREF frame = Skin_GetColor(16);
  const RECT& v = piece->view->visible;
  // The name box: its frame 4 pixels inside the event's area (2 in, then 4 more, less 2).
  EXPECT_EQ(bitmap.At(v.left + 2 + 4 - 2, v.top + 2 + 4 + 3), frame) << "name box's left side";
  // The pitch label at the bottom left and the rate label at the bottom right, framed.
  bool pitchFrame = false, rateFrame = false;
  // The labels' exact height is not assumed: one frame-coloured pixel in the column within the
  // lowest 20 rows is enough. The event runs from 1 s for 5 s, so its right edge is at X(6).
  for (int y = v.bottom - 20; y < v.bottom; ++y) {
    pitchFrame = pitchFrame || bitmap.At(v.left + 4, y) == frame;
    rateFrame = rateFrame || bitmap.At(X(6) - 5, y) == frame;
  }
  EXPECT_TRUE(pitchFrame);
  EXPECT_TRUE(rateFrame);

  // Off: no box at all.
  g_appPrefs.editing.showActiveTakeInfo = 0;
  PaintBitmap off(kClientWidth, kClientHeight);
  Paint(off);
  // The same pixel as in the name box check: 2 + 4 - 2 = 4 across and 2 + 4 + 3 = 9 down.
  EXPECT_NE(off.At(v.left + 4, v.top + 9), frame);
  EXPECT_FALSE(Piece(e)->view->viewFlags & kViewNameDrawn);
}

TEST_F(EventLabelTest, SyncOffsetLabelOnlyWhereItFits) {
  g_appPrefs.editing.showActiveTakeInfo = 1;
  QZMEDIA* plain = Media(L"C:\\labels\\plain.wav", 2);
  QZEVENT* e = AddEvent(1, 5, plain, L"Vocal");
  // The model's length update computes sync offsets (a paint runs it on a
  // track an edit left stale): this one is set after it.
  Project_UpdateLength(project, FALSE, FALSE);
  e->syncOffset = kSecond / 4;
  const struct {
    const char* what;
    int rowPixels;
    bool drawn;
  } cases[] = {{"tall row", 120, true}, {"low row: no room between name and values", 44, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A pitch shift gives the event a value label at the bottom, which together with the name box
    // leaves the low row no space.
    e->audio.pitch = 1.0;
    e->audio.stretch = 0;
    // Inverts the vertical scale so that one row of kRowUnits is rowPixels tall; a smaller extent
    // means taller rows. Multiplying first keeps the division from losing precision.
    ctx->verticalExtent = ctx->height * kRowUnits / c.rowPixels;
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    VisibleItem* piece = Piece(e);
    ASSERT_NE(piece, nullptr);
    // The flag and the pixels are checked separately, so a flag set without drawing, or the
    // reverse, fails.
    EXPECT_EQ((piece->view->viewFlags & kViewSyncOffsetDrawn) != 0, c.drawn);
    bool syncColour = false;
    const RECT& v = piece->view->visible;
    for (int y = v.top; y < v.bottom && !syncColour; ++y)
      for (int x = v.left; x < v.left + 60 && !syncColour; ++x)
        syncColour = bitmap.At(x, y) == g_eventPaintSettings.eventSyncColor;
    EXPECT_EQ(syncColour, c.drawn);
  }
}

TEST_F(EventLabelTest, CrossfadeBadgeOnlyWhenOneSideIsSelected) {
  g_appPrefs.editing.showFadeLengths = 1;
  QZMEDIA* plain = Media(L"C:\\labels\\plain.wav", 2);
  // The first event spans 1 s to 5 s and the second 4 s to 8 s, so they overlap for 1 s, the
  // length of both fades, with its centre at 4.5 s.
  QZEVENT* a = AddEvent(1, 4, plain, nullptr);
  QZEVENT* b = AddEvent(4, 4, plain, nullptr);
  a->fade.fadeOut = kSecond;
  b->fade.fadeIn = kSecond;
  const struct {
    const char* what;
    bool aSelected, bSelected, badge;
  } cases[] = {
      {"neither", false, false, false}, {"first", true, false, true}, {"second", false, true, true},
      {"both", true, true, false},
  };
  const COLORREF fill = Skin_GetColor(24);
  // First found from the event that follows, then, once the track's overlaps
  // are rebuilt, from the overlap that b begins.
  for (int current = 0; current < 2; ++current) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(current ? "overlaps rebuilt" : "overlaps stale");
      if (current) {
        Project_UpdateLength(ctx->project, TRUE, FALSE);
        // Guards the second pass: with stale overlaps it would only repeat the first one.
        ASSERT_TRUE(TrackOverlaps_Current(a->track));
      }
      a->flags = c.aSelected ? a->flags | QZEVENT_F_SELECTED : a->flags & ~QZEVENT_F_SELECTED;
      b->flags = c.bSelected ? b->flags | QZEVENT_F_SELECTED : b->flags & ~QZEVENT_F_SELECTED;
      // The bitmap starts as RGB(1, 1, 1), so a pixel nobody painted cannot pass for the badge's
      // black frame.
      PaintBitmap bitmap(kClientWidth, kClientHeight, RGB(1, 1, 1));
      Paint(bitmap);
      const VisibleItem* piece = Piece(a);
      ASSERT_NE(piece, nullptr);
      const int middle = (piece->view->visible.top + piece->view->visible.bottom) / 2;
      // The badge's box: black frame around the fill, centred on the overlap.
      bool framed = false;
      // Looks for the top edge of the box, a black pixel directly above a fill pixel. Either
      // colour alone could come from something else drawn in that column.
      for (int y = middle - 12; y < middle + 12; ++y)
        framed = framed || (bitmap.At(X(4.5), y) == RGB(0, 0, 0) && bitmap.At(X(4.5), y + 1) == fill);
      EXPECT_EQ(framed, c.badge);
    }
  }
}

}  // namespace
}  // namespace strip_test
