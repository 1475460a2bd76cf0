// The event area painted into an off-screen bitmap from a real strip: a small
// project of audio events with fades, a crossfade and a gain line, a muted
// track with a muted event, video events, selected events and the edit
// cursor. Chosen pixels are checked against the colours they must have, and
// the whole picture against the stored reference image.
#include <gtest/gtest.h>

#include <commctrl.h>

#include "framework/appprefs.h"
#include "model/core/envelope.h"

#include <memory>
#include <random>
#include <string>

#include "kernel/base/qzlist.h"
#include "media/mediarecord.h"
#include "model/automation/automation.h"
#include "model/core/event.h"
#include "model/core/eventgroups.h"
#include "model/core/markers.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "timeline/edit/eventkeys.h"
#include "timeline/rulers/timerulerticks.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/tracklistlayout.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/eventbadges.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/eventbuttonpaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/fadecurves.h"
#include "timeline/view/tests/namedeffect.h"
#include "timeline/view/paint/thumbnailcache.h"
#include "ui/toolbars/toolbarhelpers.h"
#include "timeline/view/tests/framestream.h"
#include "timeline/view/tests/generatedpeaks.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewselection.h"
#include "timeline/view/paint/visibleitems.h"
#include "timeline/view/paint/waveformpaint.h"
#include "ui/skinlook.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/takeedit.h"

namespace strip_test {
namespace {

constexpr int kRowPixels = 60;
constexpr int kRate = 1000;
constexpr uint32_t kTrackMuted = 0x20000;
constexpr uint32_t kNoiseSeed = 42;
// At most this share of pixels may differ from the reference by more than
// kReferenceChannelTolerance in a channel (text and curve rasterization may
// differ a little between Wine builds).
constexpr double kReferenceShare = 0.005;
constexpr int kReferenceChannelTolerance = 24;

std::vector<std::vector<int16_t>> Noise(int channels, int64_t samples, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 5000.0);
  std::vector<std::vector<int16_t>> out(channels, std::vector<int16_t>(samples));
  for (int ch = 0; ch < channels; ++ch)
    for (int64_t i = 0; i < samples; ++i)
      out[ch][i] = static_cast<int16_t>(std::clamp(noise(random) * (0.4 + 0.6 * ((i / 700) % 3) / 2.0), -32000.0,
                                                   32000.0));
  return out;
}

class EventAreaPaintTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    savedPaint_ = g_eventPaintSettings;
    savedWave_ = g_waveformSettings;
    EventPeaks_ReleaseAll();
    ctx->verticalPosition = 0;
    ctx->verticalExtent = ctx->height * kRowUnits / kRowPixels;
    ctx->firstRow = 0;
    reader_ = std::make_unique<SamplePeakReader>(Noise(2, 10 * kRate, kNoiseSeed));
    VideoThumbs_ReleaseAll();
    BuildProject();
  }
  void TearDown() override {
    VideoThumbs_Shutdown();
    TrackView_FreeVisibleItems(ctx);
    TrackHeight_InstallRows(ctx, false);
    if (videoStream_ && videoStream_->typedInterface) {
      videoStream_->typedInterface->Release();
      videoStream_->typedInterface = nullptr;
    }
    EventPeaks_ReleaseAll();
    g_eventPaintSettings = savedPaint_;
    g_waveformSettings = savedWave_;
    StripTest::TearDown();
  }

  QZTRACK* AddTrack(int type) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, type, -1, L"t", FALSE)));
    return track;
  }
  QZEVENT* AddEvent(QZTRACK* track, double start, double length, bool withMedia) {
    QZEVENT* e = nullptr;
    EXPECT_EQ(Track_AddEvent(&e, project, track, int64_t(start * kSecond), int64_t(length * kSecond)), S_OK);
    if (withMedia) {
      QZMEDIA* media = nullptr;
      EXPECT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\paint\\noise.wav", &media), S_OK);
      if (!media->streamCount) {
        MediaStream* stream = media->AddStream(2, 10 * kSecond);
        stream->channels = 2;
        stream->sampleRate = kRate;
        stream->sampleCount = 10 * kRate;
        stream->peakReader = reader_.get();
      }
      QZTAKE pattern{};
      pattern.offset = e->start;
      pattern.length = e->length;
      EXPECT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
    }
    return e;
  }

  void BuildProject() {
    QZTRACK* audio = AddTrack(QZTRACK_AUDIO);
    a = AddEvent(audio, 0.0, 3.0, true);
    a->fade.fadeIn = kSecond;
    a->fade.curves[0] = kFadeCurveFast;
    a->fade.fadeOut = kSecond / 2;
    a->fade.curves[1] = kFadeCurveLinear;
    b = AddEvent(audio, 2.5, 2.5, true);  // crossfades with a over [2.5, 3)
    b->fade.fadeIn = kSecond / 2;
    b->fade.curves[0] = kFadeCurveLinear;
    b->fade.gain = 0.5f;
    c = AddEvent(audio, 6.0, 2.0, true);
    c->flags |= QZEVENT_F_SELECTED;

    QZTRACK* muted = AddTrack(QZTRACK_AUDIO);
    muted->flags |= kTrackMuted;
    d = AddEvent(muted, 1.0, 3.0, false);
    d->flags |= QZEVENT_F_MUTE;
    e = AddEvent(muted, 5.0, 2.0, false);

    QZTRACK* video = AddTrack(QZTRACK_VIDEO);
    f = AddEvent(video, 0.0, 4.0, false);
    g = AddEvent(video, 4.5, 4.5, false);
    AddVideoTake(f, 0.0);
    AddVideoTake(g, 2.0);
    g->flags |= QZEVENT_F_SELECTED;
    TrackView_SetCursorAndSelection(ctx, int64_t(9.5 * kSecond), 0, 0);
    // The two audio tracks form a track group: its header strip over the
    // first shows the marks of both tracks' events.
    TrackHeight_InstallRows(ctx, true);
    for (QZTRACK* track : {audio, muted, video}) track->height = kRowPixels;
    ASSERT_EQ(TrackGroup_MakeRange(project, 0, 1), S_OK);
    g_eventPaintSettings.groupHeaderMode = kGroupMarksHiddenTracks | kGroupMarksVisibleTracks;
  }

  // Frames of a 25 fps clip of solid colours, read through the thumbnail cache.
  void AddVideoTake(QZEVENT* event, double offset) {
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\paint\\frames.avi", &media), S_OK);
    if (!media->streamCount) {
      MediaStream* stream = media->AddStream(3, 60 * kSecond);
      stream->hasVideoFormat = 1;
      stream->width = 64;
      stream->height = 36;
      stream->SetFrameRate(25.0);
      stream->typedInterface = static_cast<IQzReadVideoStream*>(new FrameStream(64, 36, 1500, 25.0));
      videoStream_ = stream;
    }
    QZTAKE pattern{};
    pattern.offset = int64_t(offset * kSecond);
    pattern.length = event->length;
    ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  }
  // Paints until the thumbnails asked for have all been read.
  void PaintSettled(PaintBitmap& bitmap) {
    for (int round = 0; round < 8; ++round) {
      ctx->interaction &= ~kInteractThumbnailsPending;
      Paint(bitmap);
      if (!(ctx->interaction & kInteractThumbnailsPending)) break;
      const DWORD start = GetTickCount();
      while (VideoThumbs_Outstanding() > 0 && GetTickCount() - start < 20000)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
      Pump();
    }
  }

  // Paints the event area into a bitmap of the strip's client size.
  void Paint(PaintBitmap& bitmap) {
    TrackViewPane* pane = ctx->panes[kPaneEventArea];
    TrackView_PaintEventArea(ctx, pane, bitmap.dc(), nullptr);
  }
  int X(double seconds) const { return TrackView_TimeToX(ctx, int64_t(seconds * kSecond)); }
  // The event piece of the list for an event.
  const VisibleItem* Piece(const QZEVENT* event) const {
    for (int i = 0; i < ctx->visibleItems->count; ++i)
      if (ctx->visibleItems->items[i].subject == event) return &ctx->visibleItems->items[i];
    return nullptr;
  }
  const VisibleItem* Row(int index) const {
    int n = 0;
    for (int i = 0; i < ctx->visibleItems->count; ++i)
      if (VisibleItem_IsTrackRow(ctx->visibleItems->items[i]) && n++ == index) return &ctx->visibleItems->items[i];
    return nullptr;
  }
  // The crossfade piece of the list (the one of track 0).
  const VisibleItem* Crossfade() const {
    for (int i = 0; i < ctx->visibleItems->count; ++i)
      if (VisibleItem_IsCrossfade(ctx->visibleItems->items[i])) return &ctx->visibleItems->items[i];
    return nullptr;
  }
  // The body of a selected event drawn with data inversion: its track's
  // colour at 0.6 of its saturation.
  static COLORREF InvertedBody(const QZEVENT* event) {
    return EventArea_ScaleSaturation(TrackColor_Get(event->track->colorIndex), 0.6);
  }
  static bool ColumnHas(const PaintBitmap& bitmap, int x, int top, int bottom, COLORREF colour) {
    for (int y = top; y < bottom; ++y)
      if (bitmap.At(x, y) == colour) return true;
    return false;
  }

  QZEVENT *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *f = nullptr, *g = nullptr;

 private:
  std::unique_ptr<SamplePeakReader> reader_;
  MediaStream* videoStream_ = nullptr;
  EventPaintSettings savedPaint_;
  WaveformSettings savedWave_;
};

TEST_F(EventAreaPaintTest, ChosenPixelsHaveTheirColours) {
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  ASSERT_NE(ctx->visibleItems, nullptr);
  const EventPaintSettings& s = g_eventPaintSettings;
  const VisibleItem* rows[3] = {Row(0), Row(1), Row(2)};
  for (const VisibleItem* row : rows) ASSERT_NE(row, nullptr);
  const VisibleItem *pa = Piece(a), *pb = Piece(b), *pe = Piece(e), *pd = Piece(d), *pf = Piece(f), *pg = Piece(g);
  for (const VisibleItem* p : {pa, pb, pe, pd, pf, pg}) ASSERT_NE(p, nullptr);

  const struct {
    const char* what;
    int x, y;
    COLORREF colour;
  } points[] = {
      {"empty row between events", X(5.5), (rows[0]->rect.top + rows[0]->rect.bottom) / 2, s.emptyTrackColor},
      {"muted row", X(8.5), (rows[1]->rect.top + rows[1]->rect.bottom) / 2, DimColorRef(s.emptyTrackColor, 0)},
      {"video event body", X(2.0), pf->rect.top + 2, s.eventBodyColor},
      {"selected video event body", X(6.0), pg->rect.top + 2, InvertedBody(g)},
      {"event in a muted row", X(6.0), pe->rect.top + 4, DimColorRef(s.eventBodyColor, 0)},
      {"muted event in a muted row", X(2.0), pd->rect.top + 4,
       DimColorRef(DimColorRef(s.eventBodyColor, 0), 0)},
      {"frame at an event's left", X(4.5), (pg->rect.top + pg->rect.bottom) / 2, s.eventOutlineColor},
      {"frame along an event's top", X(2.0), pf->rect.top, s.eventOutlineColor},
      {"empty area below the rows", X(3.0), ctx->visibleItems->rowsBottom + 5, s.emptyAreaColor},
      {"edit cursor", X(9.5), pf->rect.top + 4, RGB(0, 0, 0)},
      {"edit cursor below the rows", X(9.5), ctx->visibleItems->rowsBottom + 5, RGB(0, 0, 0)},
  };
  for (const auto& p : points) {
    ASSERT_LT(p.y, kClientHeight) << p.what;
    EXPECT_EQ(bitmap.At(p.x, p.y), p.colour) << p.what << " at (" << p.x << ", " << p.y << ")";
  }

  // Data, fades and the gain line.
  const COLORREF fadePen = s.fadePenColors[0][0];
  const COLORREF wave = TrackColor_Get(a->track->colorIndex);  // the waveform takes its track's colour
  EXPECT_TRUE(ColumnHas(bitmap, X(1.5), pa->rect.top, pa->rect.bottom, wave)) << "waveform of a";
  EXPECT_TRUE(ColumnHas(bitmap, X(0.5), pa->rect.top, pa->rect.bottom, fadePen)) << "fade-in of a";
  EXPECT_TRUE(ColumnHas(bitmap, X(2.75), pa->rect.top, pa->rect.bottom, fadePen)) << "crossfade";
  EXPECT_FALSE(ColumnHas(bitmap, X(1.5), pa->rect.top, pa->rect.bottom, fadePen)) << "a at unity has no gain line";
  EXPECT_EQ(bitmap.At(X(4.0), Event_GainToY(0.5, pb->view)), fadePen) << "gain line of b";
  // The selected audio event draws its waveform in the lighter colour.
  const VisibleItem* pc = Piece(c);
  ASSERT_NE(pc, nullptr);
  EXPECT_TRUE(ColumnHas(bitmap, X(7.0), pc->rect.top, pc->rect.bottom,
                        BlendColorRef(wave, RGB(255, 255, 255), 128)));
  EXPECT_FALSE(ColumnHas(bitmap, X(7.0), pc->rect.top, pc->rect.bottom, wave));
}

TEST_F(EventAreaPaintTest, LayerSwitches) {
  const struct {
    const char* name;
    void (*set)();
    bool frame, fades, data;
  } cases[] = {
      {"everything", [] {}, true, true, true},
      {"no outline colour", [] { g_eventPaintSettings.eventOutlineColor = kNoOutlineColor; }, false, true, true},
      {"no crossfade layer", [] { g_eventPaintSettings.showXFadeMode = 0; }, true, false, true},
      {"no event data", [] { g_eventPaintSettings.drawEventData = 0; }, true, true, false},
      {"waveforms off in the View menu", [] { g_appPrefs.editing.showWaveforms = 0; }, true, true, false},
  };
  const AppEditingPrefs editing = g_appPrefs.editing;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_eventPaintSettings = EventPaintSettings{};
    g_appPrefs.editing = editing;
    c.set();
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    const VisibleItem* pf = Piece(f);
    const VisibleItem* pa = Piece(a);
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(bitmap.At(X(2.0), pf->rect.top) == EventPaintSettings{}.eventOutlineColor, c.frame);
    EXPECT_EQ(ColumnHas(bitmap, X(0.5), pa->rect.top, pa->rect.bottom, g_eventPaintSettings.fadePenColors[0][0]),
              c.fades);
    EXPECT_EQ(ColumnHas(bitmap, X(1.5), pa->rect.top, pa->rect.bottom, TrackColor_Get(a->track->colorIndex)), c.data);
  }
}

// Row 0's mute envelope mutes [5.2 s, 5.8 s): that span of the row is
// darkened by a fifth of black, the row beside it keeps its colour.
TEST_F(EventAreaPaintTest, TheMuteEnvelopesSpansAreShaded) {
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  tQZENVELOPE_PT points[3] = {};
  const double times[3] = {0, 5.2, 5.8};
  const float values[3] = {1.0f, 0.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    points[i].time = int64_t(times[i] * kSecond);
    points[i].value = values[i];
  }
  ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 1.0f, kEnvMute, 3, points), S_OK);
  g_appPrefs.editing.showEnvelopes = 0;  // the line itself out of the way
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* row = Row(0);
  ASSERT_NE(row, nullptr);
  const int y = (row->rect.top + row->rect.bottom) / 2;
  const COLORREF plain = g_eventPaintSettings.emptyTrackColor;
  const COLORREF shaded = bitmap.At(X(5.5), y);
  for (int shift : {0, 8, 16}) {
    const int c = (plain >> shift) & 0xFF;
    EXPECT_NEAR(int((shaded >> shift) & 0xFF), c * (255 - 0x50) / 255, 1) << "channel at bit " << shift;
  }
  EXPECT_EQ(bitmap.At(X(5.1), y), plain) << "before the muted span";
  EXPECT_EQ(bitmap.At(X(5.9), y), plain) << "after it";
}

TEST_F(EventAreaPaintTest, SelectedOutlineThicknessKeepsTheNextFramesColour) {
  g_eventPaintSettings.selectionOutlineThickness = 3;
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* pg = Piece(g);
  const VisibleItem* pf = Piece(f);
  const COLORREF highlight = Skin_GetColor(13);
  for (int dy = 0; dy < 3; ++dy) EXPECT_EQ(bitmap.At(X(6.0), pg->rect.top + dy), highlight) << dy;
  EXPECT_EQ(bitmap.At(X(2.0), pf->rect.top), g_eventPaintSettings.eventOutlineColor);
  EXPECT_NE(bitmap.At(X(2.0), pf->rect.top + 1), g_eventPaintSettings.eventOutlineColor);
}

TEST_F(EventAreaPaintTest, OffscreenCacheServesPaintsInsideItsColumns) {
  PaintBitmap offscreen(kClientWidth, kClientHeight);
  ctx->offscreenDC = offscreen.dc();
  ctx->cacheDirty = 1;
  PaintBitmap first(kClientWidth, kClientHeight);
  Paint(first);
  EXPECT_EQ(ctx->cacheDirty, 0);
  // A change the cache does not know of stays unseen until the cache is dirty.
  const int64_t readsBefore = EventPeaks_ReadCount();
  c->flags &= ~QZEVENT_F_SELECTED;
  PaintBitmap second(kClientWidth, kClientHeight);
  Paint(second);
  EXPECT_EQ(EventPeaks_ReadCount(), readsBefore);
  EXPECT_EQ(second.At(X(7.0), Piece(c)->rect.top + 3), first.At(X(7.0), Piece(c)->rect.top + 3));
  ctx->cacheDirty = 1;
  PaintBitmap third(kClientWidth, kClientHeight);
  Paint(third);
  EXPECT_EQ(third.At(X(7.0), Piece(c)->rect.top + 3), g_eventPaintSettings.eventBodyColor);
  ctx->offscreenDC = nullptr;
}

// The second vertical level (Shift with the arrow keys) magnifies the
// waveforms: 2^(level / 4) times their height, clipped to their lanes, and a
// change repaints through the offscreen cache.
TEST_F(EventAreaPaintTest, TheSecondVerticalLevelMagnifiesTheWaveforms) {
  PaintBitmap offscreen(kClientWidth, kClientHeight);
  ctx->offscreenDC = offscreen.dc();
  ctx->cacheDirty = 1;
  const COLORREF wave = TrackColor_Get(a->track->colorIndex);
  // Wave rows of a's unfaded columns between 1.2 s and 1.8 s, and the
  // columns whose wave fills the item from top to bottom edge.
  auto measure = [&](int* rows, int* filled) {
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    const VisibleItem* pa = Piece(a);
    ASSERT_NE(pa, nullptr);
    const RECT area = pa->view->visible;
    *rows = *filled = 0;
    for (int x = X(1.2); x < X(1.8); ++x) {
      int count = 0;
      for (int y = area.top; y < area.bottom; ++y) count += bitmap.At(x, y) == wave;
      *rows += count;
      *filled += count >= area.bottom - area.top - 4;
    }
  };
  int rows0 = 0, filled0 = 0;
  measure(&rows0, &filled0);
  ASSERT_GT(rows0, 0);
  EXPECT_EQ(filled0, 0);
  const struct {
    int step;  // the host's step: negative steps raise the level
    int32_t level;
    double low, high;  // the wave rows against level 0
    bool fills;
  } cases[] = {{-2, 2, 1.25, 1.6, false}, {kZoomFullyIn, 24, 1.6, 100.0, true}, {kZoomDefault, 0, 1.0, 1.0, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.level);
    EXPECT_EQ(TrackList_StepSecondLevel(ctx, k.step), 1);
    EXPECT_EQ(ctx->secondVerticalLevel, k.level);
    int rows = 0, filled = 0;
    measure(&rows, &filled);
    EXPECT_GE(rows, rows0 * k.low);
    EXPECT_LE(rows, rows0 * k.high);
    EXPECT_EQ(filled > 0, k.fills);
  }
  ctx->offscreenDC = nullptr;
}

TEST_F(EventAreaPaintTest, MatchesTheReferenceImage) {
  // Beyond the common scene: an event group of a, c and e, highlighted
  // through the selected c (a and e get its frame), a fade-in on the video
  // event f and a fade-out on c (fade zones in the crossfade pattern), and a
  // time selection over [6.5 s, 7.5 s), which only the selected events c
  // and g show.
  QZEVENTGROUP* group = nullptr;
  ASSERT_EQ(Project_CreateEventGroup(project, 0, &group, nullptr), S_OK);
  for (QZEVENT* member : {a, c, e}) ASSERT_EQ(EventGroup_AddEvent(project, group, member), S_OK);
  f->fade.fadeIn = kSecond;
  f->fade.curves[0] = kFadeCurveLinear;
  c->fade.fadeOut = kSecond / 2;
  c->fade.curves[1] = kFadeCurveSlow;
  for (QZEVENT* changed : {f, c}) changed->track->flags |= QZTRACK_F_DIRTY;
  TrackView_SetCursorAndSelection(ctx, int64_t(6.5 * kSecond), kSecond, 0);
  // The strip knows its selected events, as the main timeline does.
  ASSERT_TRUE(SUCCEEDED(TrackView_CreateSelectedEventList(ctx)));
  ASSERT_EQ(TrackView_SyncSelectedEvents(ctx), S_OK);
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  PaintSettled(bitmap);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring actual = std::wstring(temp) + L"tavro-eventarea-actual.bmp";
  ASSERT_TRUE(bitmap.Save(actual));
  HRSRC found = FindResourceW(nullptr, L"EVENTAREA_REFERENCE", reinterpret_cast<LPCWSTR>(RT_RCDATA));
  ASSERT_NE(found, nullptr) << "no reference image; the picture is in " << std::string(actual.begin(), actual.end());
  const void* data = LockResource(LoadResource(nullptr, found));
  const DWORD size = SizeofResource(nullptr, found);
  const std::wstring reference = std::wstring(temp) + L"tavro-eventarea-reference.bmp";
  FILE* out = _wfopen(reference.c_str(), L"wb");
  ASSERT_NE(out, nullptr);
  fwrite(data, 1, size, out);
  fclose(out);
  const std::vector<COLORREF> expected = PaintBitmap::Load(reference, kClientWidth, kClientHeight);
  DeleteFileW(reference.c_str());
  ASSERT_EQ(expected.size(), size_t(kClientWidth) * kClientHeight);
  int differing = 0;
  for (int y = 0; y < kClientHeight; ++y)
    for (int x = 0; x < kClientWidth; ++x)
      if (ChannelDistance(bitmap.At(x, y), expected[size_t(y) * kClientWidth + x]) > kReferenceChannelTolerance)
        ++differing;
  EXPECT_LE(differing, kReferenceShare * kClientWidth * kClientHeight)
      << "the picture is in " << std::string(actual.begin(), actual.end());
  if (differing <= kReferenceShare * kClientWidth * kClientHeight) DeleteFileW(actual.c_str());
  TrackView_FreeSelectedEventList(ctx);
}

// a and b overlap over [2.5 s, 3 s): that span is a crossfade piece of its
// own, not an event piece, painted in the checkerboard of the body colour
// (selected when either event is) on the row colour; in a track whose
// layers are expanded it is solid. Only bodies and frames are drawn here.
TEST_F(EventAreaPaintTest, ACrossfadeIsAPieceInThePatternOfItsEvents) {
  const EventPaintSettings& s = g_eventPaintSettings;
  const COLORREF selectedBody = InvertedBody(a);
  QZTRACK* track = a->track;
  const struct {
    const char* name;
    bool selectA, selectB, expanded;
    bool secondSelectedBit, pattern;
    COLORREF ink;
  } cases[] = {
      {"neither selected", false, false, false, false, true, s.eventBodyColor},
      {"the earlier selected", true, false, false, true, true, selectedBody},
      {"the later selected", false, true, false, false, true, selectedBody},
      {"layers expanded", false, false, true, false, false, s.eventBodyColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_eventPaintSettings.drawEventData = 0;
    g_eventPaintSettings.showXFadeMode = 0;
    const uint32_t savedTrack = track->flags;
    auto select = [](QZEVENT* e, bool on) { e->flags = on ? e->flags | QZEVENT_F_SELECTED : e->flags & ~QZEVENT_F_SELECTED; };
    select(a, c.selectA);
    select(b, c.selectB);
    if (c.expanded) track->flags |= 0x40000;
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    track->flags = savedTrack;
    select(a, false);
    select(b, false);
    const VisibleItem* x = Crossfade();
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(VisibleItem_IsEventPiece(*x));
    EXPECT_EQ(x->rect.left, X(2.5));
    EXPECT_EQ(x->rect.right, X(3.0));
    // The crossfade belongs to the later event, the one playing in from there;
    // the earlier one, fading out, is its second.
    EXPECT_EQ(x->subject, b);
    EXPECT_EQ((x->flags & kItemCrossfadeSecondSelected) != 0, c.secondSelectedBit);
    const int y = x->rect.top + 4;  // above the crossfade-length label
    const int mid = (x->rect.left + x->rect.right) / 2;
    const COLORREF here = bitmap.At(mid, y), next = bitmap.At(mid + 1, y), below = bitmap.At(mid, y + 1);
    if (c.pattern) {
      EXPECT_EQ(std::min(here, next), std::min(c.ink, s.emptyTrackColor));
      EXPECT_EQ(std::max(here, next), std::max(c.ink, s.emptyTrackColor));
      EXPECT_NE(here, next);
      EXPECT_EQ(below, next) << "a checkerboard";
    } else {
      EXPECT_EQ(here, c.ink);
      EXPECT_EQ(next, c.ink);
    }
    // Beside the crossfade both events keep their solid bodies.
    EXPECT_EQ(bitmap.At(X(2.0), y), Piece(a)->flags & kItemSelected ? selectedBody : s.eventBodyColor);
    EXPECT_EQ(bitmap.At(X(3.5), y), Piece(b)->flags & kItemSelected ? selectedBody : s.eventBodyColor);
  }
}

// Overlapping video events of a track whose layers are not expanded form a
// crossfade piece too, in the same pattern (the selected later event's
// selection colour on the row colour).
TEST_F(EventAreaPaintTest, OverlappingVideoEventsFormACrossfadeToo) {
  g_eventPaintSettings.drawEventData = 0;
  g_eventPaintSettings.showXFadeMode = 0;
  g->start = int64_t(3.5 * kSecond);  // now over the last half second of f
  g->track->flags |= QZTRACK_F_DIRTY;
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* x = nullptr;
  for (int i = 0; i < ctx->visibleItems->count; ++i) {
    const VisibleItem& item = ctx->visibleItems->items[i];
    if (VisibleItem_IsCrossfade(item) && item.subject == g) x = &item;
  }
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->rect.left, X(3.5));
  EXPECT_EQ(x->rect.right, X(4.0));
  EXPECT_NE(x->flags & kItemSelected, 0u);
  EXPECT_EQ(x->flags & kItemCrossfadeSecondSelected, 0u) << "f is not selected";
  const EventPaintSettings& s = g_eventPaintSettings;
  const COLORREF ink = InvertedBody(g);
  const int y = x->rect.top + 4, mid = (x->rect.left + x->rect.right) / 2;
  const COLORREF p = bitmap.At(mid, y), q = bitmap.At(mid + 1, y);
  EXPECT_EQ(std::min(p, q), std::min(ink, s.emptyTrackColor));
  EXPECT_EQ(std::max(p, q), std::max(ink, s.emptyTrackColor));
  // The audio track's crossfade is still there.
  EXPECT_NE(Crossfade(), nullptr);
}

// A time selection over part of the crossfade lights the pattern's ink and
// paper there, and nothing outside it.
TEST_F(EventAreaPaintTest, ATimeSelectionLightsPartOfACrossfade) {
  g_eventPaintSettings.drawEventData = 0;
  g_eventPaintSettings.showXFadeMode = 0;
  c->flags &= ~QZEVENT_F_SELECTED;
  g->flags &= ~QZEVENT_F_SELECTED;
  TrackView_SetCursorAndSelection(ctx, int64_t(2.6 * kSecond), int64_t(0.2 * kSecond), 0);
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* x = Crossfade();
  ASSERT_NE(x, nullptr);
  EXPECT_NE(x->flags & kItemPartlyInSelection, 0u);
  const EventPaintSettings& s = g_eventPaintSettings;
  const COLORREF highlight = Skin_GetColor(13);
  // With data inversion the time-selected part of a body is its track's
  // colour (at 0.6 of its saturation) lit by the highlight.
  const COLORREF litInk = BlendColorRef(InvertedBody(b), highlight, s.lightSelectionAlpha);
  const COLORREF litPaper = BlendColorRef(s.emptyTrackColor, highlight, s.heavySelectionAlpha);
  const int y = x->rect.top + 4;
  const struct {
    const char* where;
    int x;
    COLORREF ink, paper;
  } spans[] = {
      {"before the selection", X(2.55), s.eventBodyColor, s.emptyTrackColor},
      {"inside it", X(2.7), litInk, litPaper},
      {"after it", X(2.9), s.eventBodyColor, s.emptyTrackColor},
  };
  for (const auto& span : spans) {
    SCOPED_TRACE(span.where);
    const COLORREF p = bitmap.At(span.x, y), q = bitmap.At(span.x + 1, y);
    EXPECT_EQ(std::min(p, q), std::min(span.ink, span.paper));
    EXPECT_EQ(std::max(p, q), std::max(span.ink, span.paper));
  }
}

// The edge that holds the key focus (set as the keys set it) gets a red
// bracket: a two-pixel column over the piece's height with strokes eight
// pixels long along its top and bottom.
TEST_F(EventAreaPaintTest, TheFocusedEdgeShowsItsBracket) {
  constexpr COLORREF kRed = RGB(255, 0, 0);
  g_eventPaintSettings.drawEventData = 0;
  for (int edge : {-1, 1}) {
    SCOPED_TRACE(edge);
    ctx->focusTrack = 0;
    // c: first the nearest event ending before the cursor (9.5 s), then the
    // one under the cursor the first move left at its start.
    ASSERT_EQ(TrackView_SelectEdgeForKeys(ctx, edge), 1);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    TrackView_SelectEdgeForKeys(ctx, 0);
    const VisibleItem* pc = Piece(c);
    ASSERT_NE(pc, nullptr);
    EXPECT_NE(pc->flags & (edge < 0 ? kItemFocusLeft : kItemFocusRight), 0u);
    EXPECT_EQ(pc->flags & (edge < 0 ? kItemFocusRight : kItemFocusLeft), 0u);
    // The cursor line moved to the edge covers the left bracket's outer column.
    const std::vector<int> column = edge < 0 ? std::vector<int>{pc->rect.left + 1}
                                             : std::vector<int>{pc->rect.right - 1, pc->rect.right - 2};
    const int after = edge < 0 ? pc->rect.left + 2 : pc->rect.right - 3;
    const int tip = edge < 0 ? pc->rect.left + 7 : pc->rect.right - 8;  // the strokes' ends
    const int beyond = edge < 0 ? pc->rect.left + 8 : pc->rect.right - 9;
    const int mid = (pc->rect.top + pc->rect.bottom) / 2;
    for (int x : column) EXPECT_EQ(bitmap.At(x, mid), kRed) << x;
    EXPECT_NE(bitmap.At(after, mid), kRed);
    for (int y : {pc->rect.top, pc->rect.top + 1, pc->rect.bottom - 2, pc->rect.bottom - 1})
      EXPECT_EQ(bitmap.At(tip, y), kRed) << y;
    EXPECT_NE(bitmap.At(beyond, pc->rect.top + 1), kRed);
    EXPECT_NE(bitmap.At(tip, pc->rect.top + 2), kRed);
    // No other piece carries a focus bit.
    for (int i = 0; i < ctx->visibleItems->count; ++i)
      if (&ctx->visibleItems->items[i] != pc)
        EXPECT_EQ(ctx->visibleItems->items[i].flags & (kItemFocusLeft | kItemFocusRight), 0u) << i;
  }
}

// At 25 frames a second b (2.5 s) and g (4.5 s) start half a frame off the
// grid, every other edge lies on it: with the preferences on, their starts
// show a red three-pixel column and no other edge does, whether the cursor
// snaps to frames (the strip's frame quantum) or not (the project's frame
// duration alone gives the grid).
TEST_F(EventAreaPaintTest, EdgesOffTheFrameGridAreMarkedWhenAsked) {
  constexpr COLORREF kRed = RGB(255, 0, 0);
  constexpr double kFrameDuration25 = 400000.0;
  g_eventPaintSettings.drawEventData = 0;
  g_eventPaintSettings.showXFadeMode = 0;
  struct Grid {
    const char* what;
    double quantum;
    bool on;
  };
  const Grid grids[] = {{"snapping to frames, marks off", 25.0, false},
                        {"snapping to frames, marks on", 25.0, true},
                        {"not snapping to frames, marks off", 0.0, false},
                        {"not snapping to frames, marks on", 0.0, true}};
  const double keptDuration = ctx->frameDuration;
  ctx->frameDuration = kFrameDuration25;
  for (const Grid& grid : grids) {
    SCOPED_TRACE(grid.what);
    const bool on = grid.on;
    ctx->frameQuantum = grid.quantum;
    g_eventPaintSettings.showUnquantizedStart = on;
    g_eventPaintSettings.showUnquantizedEnd = on;
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    const VisibleItem* pb = Piece(b);
    ASSERT_NE(pb, nullptr);
    const int y = pb->rect.top + 3;
    for (int dx = 0; dx < kOffFrameMarkWidth; ++dx) EXPECT_EQ(bitmap.At(pb->rect.left + dx, y) == kRed, on) << dx;
    EXPECT_NE(bitmap.At(pb->rect.left + kOffFrameMarkWidth, y), kRed);
    EXPECT_EQ((pb->flags & kItemStartOffFrame) != 0, on);
    for (int i = 0; i < ctx->visibleItems->count; ++i) {
      const VisibleItem& item = ctx->visibleItems->items[i];
      if (!VisibleItem_IsEventPiece(item)) continue;
      const bool offStart = on && (item.subject == b || item.subject == g);
      EXPECT_EQ(item.flags & (kItemStartOffFrame | kItemEndOffFrame), offStart ? kItemStartOffFrame : 0u) << i;
    }
  }
  ctx->frameQuantum = 0.0;
  ctx->frameDuration = keptDuration;
}

// Events of a highlighted event group (not selected) are framed two pixels
// wide in the highlight colour; the frames after them keep the outline colour.
TEST_F(EventAreaPaintTest, AHighlightedGroupIsOutlinedInTheHighlightColour) {
  QZEVENTGROUP* group = nullptr;
  ASSERT_EQ(Project_CreateEventGroup(project, 0, &group, nullptr), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, e), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, f), S_OK);
  ASSERT_EQ(EventGroup_AddEvent(project, group, g), S_OK);  // selected: never highlighted
  tQZLIST* listed = nullptr;
  ASSERT_EQ(QzList_CreateEx(&listed, sizeof(QZEVENT*), 1, 1, 0), S_OK);
  ASSERT_EQ(QzList_InsertList(listed, 0, &f, 1), S_OK);
  Project_MarkGroupedEvents(project, listed);
  QzList_Destroy(listed);
  ASSERT_TRUE(Event_IsGroupHighlighted(project, f));
  EXPECT_FALSE(Event_IsGroupHighlighted(project, a)) << "in no group";
  EXPECT_NE(g->flags2 & QZEVENT_F2_GROUP_MARK, 0u);
  EXPECT_FALSE(Event_IsGroupHighlighted(project, g));
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const COLORREF highlight = Skin_GetColor(13);
  const VisibleItem *pf = Piece(f), *pg = Piece(g), *pe = Piece(e);
  ASSERT_NE(pf, nullptr);
  EXPECT_NE(pf->flags & kItemGroupHighlighted, 0u);
  EXPECT_NE(pe->flags & kItemGroupHighlighted, 0u);
  EXPECT_EQ(pg->flags & kItemGroupHighlighted, 0u);
  EXPECT_EQ(bitmap.At(X(2.0), pf->rect.top), highlight);
  EXPECT_EQ(bitmap.At(X(2.0), pf->rect.top + 1), highlight);
  EXPECT_NE(bitmap.At(X(2.0), pf->rect.top + 2), highlight);
  EXPECT_EQ(bitmap.At(X(6.0), pg->rect.top), g_eventPaintSettings.eventOutlineColor);
  EXPECT_EQ(Project_DeleteEventGroup(project, group), 1);
}

// A track whose automation is off with its mute value set is muted for
// good: its whole row is darkened; in read mode it is not.
TEST_F(EventAreaPaintTest, AMutedTrackWithoutAutomationIsShadedWhole) {
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  CAutomationInterface* automation = track->automation;
  ASSERT_NE(automation, nullptr);
  const int32_t savedMode = automation->GetAutomationMode();
  automation->StoreValue(kParamMute, 0, 0, 1.0f);
  const COLORREF plain = g_eventPaintSettings.emptyTrackColor;
  auto shaded = [](COLORREF colour) {
    const auto ch = [&](int shift) { return ((colour >> shift) & 0xFF) * (255 - 0x50) / 255; };
    return RGB(ch(0), ch(8), ch(16));
  };
  for (int mode : {kAutomationOff, kAutomationRead}) {
    SCOPED_TRACE(mode);
    automation->SetAutomationState(mode, FALSE);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    const VisibleItem* row = Row(0);
    ASSERT_NE(row, nullptr);
    const int y = (row->rect.top + row->rect.bottom) / 2;
    for (double t : {5.5, 9.0}) {
      const COLORREF pixel = bitmap.At(X(t), y);
      if (mode == kAutomationOff) EXPECT_LE(ChannelDistance(pixel, shaded(plain)), 1) << t;
      else EXPECT_EQ(pixel, plain) << t;
    }
    EXPECT_EQ(bitmap.At(X(8.5), (Row(1)->rect.top + Row(1)->rect.bottom) / 2),
              DimColorRef(plain, 0)) << "the next row is left alone";
  }
  automation->StoreValue(kParamMute, 0, 0, 0.0f);
  automation->SetAutomationState(savedMode, FALSE);
}

// An event whose take plays a sub-clip shows the badge at its left; with the
// take labels off no name label follows it.
TEST_F(EventAreaPaintTest, ASubclipShowsItsBadge) {
  QZMEDIA* parent = nullptr;
  QZMEDIA* sub = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\paint\\parent.wav", &parent), S_OK);
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\paint\\sub.wav", &sub), S_OK);
  sub->flags |= QZMEDIA_F_PSEUDO;
  sub->source = parent;
  QZTAKE pattern{};
  pattern.length = e->length;
  ASSERT_EQ(Event_AddTake(project, e, sub, &pattern, TRUE, TRUE), S_OK);
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* pe = Piece(e);
  ASSERT_NE(pe, nullptr);
  EXPECT_NE(pe->view->viewFlags & kViewLabelDrawn, 0u);
  const int top = pe->view->visible.top + (pe->view->height - kSubclipBadgeHeight) / 2;
  PaintBitmap glyph(kSubclipBadgeWidth, kSubclipBadgeHeight);
  EventBadges_DrawSubclipGlyph(glyph.dc(), 0, 0);
  // Its left column lies under the event's frame.
  for (int y = 0; y < kSubclipBadgeHeight; ++y)
    for (int x = 1; x < kSubclipBadgeWidth; ++x)
      ASSERT_EQ(bitmap.At(pe->view->visible.left + x, top + y), glyph.At(x, y)) << x << ", " << y;
  // An event of plain media has none.
  const VisibleItem* pa = Piece(a);
  EXPECT_EQ(pa->view->viewFlags & kViewLabelDrawn, 0u);
  sub->source = nullptr;
}

// Once the application has loaded the program's shared image list, the
// badge is its image 22, centred on the row at the event's left.
TEST_F(EventAreaPaintTest, ASubclipBadgeIsImage22OfTheSharedImageList) {
  constexpr int kW = 20, kH = 14, kImages = 24;
  constexpr COLORREF kBadge = RGB(0, 200, 0), kOther = RGB(200, 0, 0);
  HIMAGELIST images = ImageList_Create(kW, kH, ILC_COLOR24, kImages, 0);
  ASSERT_NE(images, nullptr);
  HDC screen = GetDC(nullptr);
  HDC cell = CreateCompatibleDC(screen);
  for (int i = 0; i < kImages; ++i) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kW, kH);
    HGDIOBJ old = SelectObject(cell, bitmap);
    HBRUSH brush = CreateSolidBrush(i == 22 ? kBadge : kOther);
    const RECT all = {0, 0, kW, kH};
    FillRect(cell, &all, brush);
    DeleteObject(brush);
    SelectObject(cell, old);
    EXPECT_EQ(ImageList_Add(images, bitmap, nullptr), i);
    DeleteObject(bitmap);
  }
  DeleteDC(cell);
  ReleaseDC(nullptr, screen);
  Toolbar_SetSharedImageLists(images, nullptr, nullptr);
  struct Release {
    HIMAGELIST images;
    ~Release() {
      Toolbar_SetSharedImageLists(nullptr, nullptr, nullptr);
      ImageList_Destroy(images);
    }
  } release{images};
  QZMEDIA* parent = nullptr;
  QZMEDIA* sub = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\paint\\parent.wav", &parent), S_OK);
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\paint\\sub.wav", &sub), S_OK);
  sub->flags |= QZMEDIA_F_PSEUDO;
  sub->source = parent;
  QZTAKE pattern{};
  pattern.length = e->length;
  ASSERT_EQ(Event_AddTake(project, e, sub, &pattern, TRUE, TRUE), S_OK);
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* pe = Piece(e);
  ASSERT_NE(pe, nullptr);
  const int left = pe->view->visible.left, top = pe->view->visible.top + (pe->view->height - kH) / 2;
  int badge = 0, other = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 1; x < kW; ++x) {
      badge += bitmap.At(left + x, top + y) == kBadge;
      other += bitmap.At(left + x, top + y) == kOther;
    }
  EXPECT_EQ(badge, (kW - 1) * kH) << "the whole image right of the event's frame";
  EXPECT_EQ(other, 0);
  EXPECT_NE(bitmap.At(left + kW / 2, top - 1), kBadge) << "nothing above it";
  sub->source = nullptr;
}

// A strip without tracks shows the empty area over the whole pane (the logo
// face is not installed here, so no stand-in glyphs appear either); the
// marker lines the pane's flags ask for cross it.
TEST_F(EventAreaPaintTest, AnEmptyStripShowsTheEmptyAreaAndMarkerLines) {
  QZPROJECT* empty = Project_Create(TRUE, 0);
  ASSERT_NE(empty, nullptr);
  QZPROJECT* saved = ctx->project;
  ctx->project = empty;
  _qzmarker* marker = nullptr;
  ASSERT_EQ(Marker_Create(&marker, int64_t(5.5 * kSecond), 0, 0, L"m", nullptr), S_OK);
  tQZLIST* markers = nullptr;
  ASSERT_EQ(QzList_CreateEx(&markers, sizeof(_qzmarker*), 1, 1, 0), S_OK);
  ASSERT_EQ(QzList_InsertList(markers, 0, &marker, 1), S_OK);
  tQZLIST* savedMarkers = ctx->markerList;
  TrackViewPane* pane = ctx->panes[kPaneEventArea];
  const uint32_t savedFlags = pane->flags;
  g_eventPaintSettings.drawGridInNonDataArea = 0;  // no grid lines in the empty area
  for (bool lines : {false, true}) {
    SCOPED_TRACE(lines);
    ctx->markerList = markers;
    pane->flags = lines ? savedFlags | kRulerMarkerLines : savedFlags & ~kRulerAnyMarkerLines;
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    ASSERT_NE(ctx->visibleItems, nullptr);
    EXPECT_EQ(ctx->visibleItems->count, 0);
    const COLORREF area = g_eventPaintSettings.emptyAreaColor;
    int others = 0, onLine = 0;
    const int cursorX = X(9.5), lineX = X(5.5);
    for (int y = pane->rect.top; y < pane->rect.top + pane->height; ++y)
      for (int x = pane->rect.left; x < pane->rect.left + pane->width; ++x) {
        if (x == cursorX) continue;
        if (x == lineX && bitmap.At(x, y) != area) ++onLine;
        else if (bitmap.At(x, y) != area) ++others;
      }
    EXPECT_EQ(others, 0);
    if (lines) EXPECT_GE(onLine, pane->height / 3) << "a dotted line";
    else EXPECT_EQ(onLine, 0);
  }
  pane->flags = savedFlags;
  ctx->markerList = savedMarkers;
  ctx->project = saved;
  TrackView_FreeVisibleItems(ctx);
  Project_Destroy(empty, TRUE, TRUE);
  QzList_Destroy(markers);
  Marker_Free(marker);
}

// Bodies of selected events: with data inversion their track's colour at 0.6
// of its saturation, and inside the time selection that colour lit by the
// highlight; without it the body colour lit by the highlight, and inside
// the time selection that lit again. A muted selected event dims both.
TEST_F(EventAreaPaintTest, SelectedBodiesFollowDataInversion) {
  g_eventPaintSettings.drawEventData = 0;
  const EventPaintSettings& s = g_eventPaintSettings;
  const COLORREF highlight = Skin_GetColor(13);
  const COLORREF inverted = InvertedBody(g);
  const COLORREF plain = BlendColorRef(s.eventBodyColor, highlight, s.lightSelectionAlpha);
  const struct {
    const char* what;
    bool inversion, muted, timeSelection;
    COLORREF colour;
  } cases[] = {
      {"inverted", true, false, false, inverted},
      {"inverted, in the time selection", true, false, true, BlendColorRef(inverted, highlight, s.lightSelectionAlpha)},
      {"inverted, muted", true, true, false, DimColorRef(inverted, 0)},
      {"inverted, muted, in the time selection", true, true, true,
       DimColorRef(BlendColorRef(inverted, highlight, s.lightSelectionAlpha), 0)},
      {"plain", false, false, false, plain},
      {"plain, in the time selection", false, false, true, BlendColorRef(plain, highlight, s.intersectionAlpha)},
      {"plain, muted, in the time selection", false, true, true,
       BlendColorRef(DimColorRef(plain, 0), highlight, s.intersectionAlpha)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_eventPaintSettings.useDataInversion = c.inversion;
    g->flags = c.muted ? g->flags | QZEVENT_F_MUTE : g->flags & ~QZEVENT_F_MUTE;
    TrackView_SetCursorAndSelection(ctx, int64_t(9.5 * kSecond), 0, 0);
    if (c.timeSelection) TrackView_SetCursorAndSelection(ctx, int64_t(5.0 * kSecond), int64_t(3.0 * kSecond), 0);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    const VisibleItem* pg = Piece(g);
    ASSERT_NE(pg, nullptr);
    EXPECT_EQ(bitmap.At(X(6.0), pg->rect.top + 2), c.colour);
    // The unselected event beside it keeps the plain body either way.
    EXPECT_EQ(bitmap.At(X(2.0), Piece(f)->rect.top + 2), s.eventBodyColor);
  }
  g->flags &= ~QZEVENT_F_MUTE;
}

// The saturation scale keeps hue and lightness: greys stay, pure red at
// 0.6 of its saturation is (204, 51, 51).
TEST(EventAreaColours, SaturationScaleKeepsHueAndLightness) {
  const struct {
    COLORREF in;
    double factor;
    COLORREF out;
  } cases[] = {{RGB(255, 0, 0), 0.6, RGB(204, 51, 51)}, {RGB(128, 128, 128), 0.6, RGB(128, 128, 128)},
               {RGB(0, 0, 255), 1.0, RGB(0, 0, 255)},   {RGB(0, 255, 0), 0.0, RGB(128, 128, 128)},
               {RGB(255, 255, 255), 0.6, RGB(255, 255, 255)}};
  for (const auto& c : cases)
    EXPECT_EQ(EventArea_ScaleSaturation(c.in, c.factor), c.out) << std::hex << c.in << " x " << c.factor;
}

// An event alone fading in or out: that span is a piece of its own in the
// crossfade pattern (a's fade-in over [0 s, 1 s)), beside it the body is
// solid; b's fade-in is the crossfade with a, not a fade zone.
TEST_F(EventAreaPaintTest, ALoneFadeZoneIsAPieceInThePattern) {
  g_eventPaintSettings.drawEventData = 0;
  g_eventPaintSettings.showXFadeMode = 0;
  c->fade.fadeOut = kSecond / 2;  // c [6 s, 8 s) fades out over its last half second
  c->track->flags |= QZTRACK_F_DIRTY;
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  std::vector<const VisibleItem*> zones;
  for (int i = 0; i < ctx->visibleItems->count; ++i) {
    const VisibleItem& item = ctx->visibleItems->items[i];
    if (VisibleItem_IsPatternPiece(item) && (item.flags & kItemFadeZone)) zones.push_back(&item);
  }
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0]->subject, a);
  EXPECT_EQ(zones[0]->rect.left, X(0.0));
  EXPECT_EQ(zones[0]->rect.right, X(1.0));
  EXPECT_EQ(zones[1]->subject, c);
  EXPECT_EQ(zones[1]->rect.left, X(7.5));
  EXPECT_EQ(zones[1]->rect.right, X(8.0));
  EXPECT_FALSE(VisibleItem_IsCrossfade(*zones[0]));
  EXPECT_FALSE(VisibleItem_IsEventPiece(*zones[0]));
  const EventPaintSettings& s = g_eventPaintSettings;
  const int y = Piece(a)->rect.top + 4;
  const struct {
    const char* where;
    int x;
    COLORREF ink;
    bool pattern;
  } points[] = {
      {"a's fade-in", X(0.5), s.eventBodyColor, true},
      {"a's body", X(1.5), s.eventBodyColor, false},
      {"c's fade-out, c selected", X(7.75), InvertedBody(c), true},
      {"c's body", X(7.0), InvertedBody(c), false},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.where);
    const COLORREF here = bitmap.At(p.x, y), next = bitmap.At(p.x + 1, y);
    if (p.pattern) {
      EXPECT_EQ(std::min(here, next), std::min(p.ink, s.emptyTrackColor));
      EXPECT_EQ(std::max(here, next), std::max(p.ink, s.emptyTrackColor));
      EXPECT_EQ(bitmap.At(p.x, y + 1), next) << "a checkerboard";
    } else {
      EXPECT_EQ(here, p.ink);
      EXPECT_EQ(next, p.ink);
    }
  }
}

// The event buttons are drawn by the painter inside their pieces: the FX
// button of the audio event, FX and pan/crop of the video ones; none with
// the buttons switched off or without an outline colour; the FX glyph
// changes when the event's chain holds an effect, and a held button is
// drawn pressed.
TEST_F(EventAreaPaintTest, EventButtonsAreDrawnInTheirPieces) {
  g_appPrefs.editing.showEventButtons = 1;
  g_eventPaintSettings.drawEventData = 0;  // thumbnails arriving between paints would blur the comparison
  auto paint = [&]() {
    auto bitmap = std::make_unique<PaintBitmap>(kClientWidth, kClientHeight);
    Paint(*bitmap);
    return bitmap;
  };
  // Pixels that differ in the square of side 2 * half around c (the buttons'
  // squares overlap by three rows, so an unchanged neighbour is looked at
  // inside its own part only).
  auto differing = [](const PaintBitmap& x, const PaintBitmap& y, POINT c, int half = kEventButtonSize / 2) {
    int n = 0;
    for (int dy = -half; dy < half; ++dy)
      for (int dx = -half; dx < half; ++dx) n += x.At(c.x + dx, c.y + dy) != y.At(c.x + dx, c.y + dy);
    return n;
  };
  constexpr int kOwnPart = 6;
  const auto shown = paint();
  const VisibleItem* pa = Piece(a);
  const VisibleItem* pg = Piece(g);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pg, nullptr);
  ASSERT_NE(pa->view->viewFlags & kViewButton1, 0u) << "audio FX";
  ASSERT_EQ(pg->view->viewFlags & kViewButtonBits, uint32_t(kViewButton1 | (kViewButton1 << 1))) << "video FX, pan/crop";
  const POINT audioFx = pa->view->buttons[0], videoFx = pg->view->buttons[0], crop = pg->view->buttons[1];
  EXPECT_EQ(videoFx.x, pg->view->endX - 11);
  EXPECT_EQ(videoFx.y, pg->rect.bottom - 18);
  EXPECT_EQ(crop.y, videoFx.y - 17);
  g_appPrefs.editing.showEventButtons = 0;
  const auto hidden = paint();
  g_appPrefs.editing.showEventButtons = 1;
  for (POINT c : {audioFx, videoFx, crop}) EXPECT_GT(differing(*shown, *hidden, c), 10) << c.x << "," << c.y;
  g_eventPaintSettings.eventOutlineColor = kNoOutlineColor;
  const auto noOutline = paint();
  g_eventPaintSettings.eventOutlineColor = EventPaintSettings{}.eventOutlineColor;
  EXPECT_EQ(differing(*noOutline, *hidden, videoFx), 0) << "no buttons without an outline colour";

  // An effect in g's chain: the FX glyph changes, pan/crop does not.
  CVideoEffectChain* savedChain = g->video.fxChain;
  CVideoEffectChain chain;
  ASSERT_EQ(chain.InsertInstance(new NamedEffect(L"Blur")), S_OK);
  g->video.fxChain = &chain;
  const auto withEffect = paint();
  g->video.fxChain = savedChain;
  EXPECT_GT(differing(*shown, *withEffect, videoFx), 0);
  EXPECT_EQ(differing(*shown, *withEffect, crop, kOwnPart), 0);

  // Held: only the held button changes.
  static const QZEVENT* s_held = nullptr;
  s_held = g;
  auto* savedHook = TrackView_HeldEventButton;
  TrackView_HeldEventButton = [](const TrackViewContext*, const QZEVENT** event, uint32_t* part) {
    *event = s_held;
    *part = kPartFxButton;
    return true;
  };
  const auto held = paint();
  TrackView_HeldEventButton = savedHook;
  EXPECT_GT(differing(*shown, *held, videoFx), 0);
  EXPECT_EQ(differing(*shown, *held, crop, kOwnPart), 0);
  EXPECT_EQ(differing(*shown, *held, audioFx), 0);
}

// A video event's edge that plays a transition effect shows no fade curve:
// f fades out over [3 s, 4 s); with an effect in its fade-out chain the
// curve's pen is gone from that span.
TEST_F(EventAreaPaintTest, AVideoEdgeWithATransitionDrawsNoCurve) {
  g_eventPaintSettings.drawEventData = 0;
  f->fade.fadeOut = kSecond;
  f->fade.curves[1] = kFadeCurveLinear;
  f->track->flags |= QZTRACK_F_DIRTY;
  const COLORREF pen = g_eventPaintSettings.fadePenColors[1][0];
  auto curveShown = [&]() {
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    const VisibleItem* pf = Piece(f);
    return ColumnHas(bitmap, X(3.5), pf->rect.top, pf->rect.bottom, pen);
  };
  EXPECT_TRUE(curveShown());
  ASSERT_EQ(f->video.fadeOutChain, nullptr);
  f->video.fadeOutChain = new CVideoEffectChain;
  ASSERT_EQ(f->video.fadeOutChain->InsertInstance(new NamedEffect(L"Wipe")), S_OK);
  EXPECT_FALSE(curveShown());
}

// The logo needs its own face: under any other face nothing is drawn, and a
// rectangle lower than 32 pixels never shows it.
TEST(TimelineLogo, DrawsNothingWithoutItsFaceOrRoom) {
  for (int height : {20, 120}) {
    PaintBitmap bitmap(200, 120);
    const RECT all = {0, 0, 200, 120};
    FillRect(bitmap.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT r = {0, 0, 200, height};
    TrackView_DrawLogo(bitmap.dc(), &r);
    int changed = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x) changed += bitmap.At(x, y) != RGB(255, 255, 255);
    EXPECT_EQ(changed, 0) << height;
  }
}

}  // namespace
}  // namespace strip_test
