// The envelopes of the event area: a track's envelope over its row, an
// event's over its piece (in the event's own time, also when scrolled into),
// and a video transition's fade envelope over the transition only while the
// transition has an effect; each drawn in its colour and leaving in its list
// the rectangle and time range the envelope editing hit-tests against.
#include <gtest/gtest.h>

#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "framework/appprefs.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/tests/eventareapaintfixture.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/visibleitems.h"
#include "model/lifecycle/tracklifecycle.h"

namespace strip_test {
namespace {

class StandInEffect : public CVideoPluginInstance {
 public:
  HRESULT AttachToOwner(void*, int, int64_t) override { return S_OK; }
  HRESULT TrimKeyframes(int64_t, int64_t, int64_t) override { return S_OK; }
  CVideoPluginInstance* CreateCopy(HRESULT* hr) const override {
    if (hr) *hr = S_OK;
    return new StandInEffect();
  }
};

tQZENVELOPE_PT P(int64_t time, float value) {
  tQZENVELOPE_PT p{};
  p.time = time;
  p.value = value;
  p.curve = 1;
  return p;
}

class EventAreaEnvelopesTest : public EventAreaPaintTest {
 protected:
  static constexpr int kRowPixels = 80;
  void SetUp() override {
    StripTest::SetUp();
    savedPaint_ = g_eventPaintSettings;
    savedPrefs_ = g_appPrefs;
    g_appPrefs.shownEnvelopeMask = 0xffffffffu;
    g_eventPaintSettings.showXFadeMode = 0;
    ShowRowsOf(kRowPixels);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&audio, project, QZTRACK_AUDIO, -1, L"a", FALSE)));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, L"v", FALSE)));
    ASSERT_EQ(Track_AddEvent(&clip, project, audio, 2 * kSecond, 4 * kSecond), S_OK);
    ASSERT_EQ(Track_AddEvent(&picture, project, video, 1 * kSecond, 4 * kSecond), S_OK);
    // A flat volume line on the track, a ramp on the audio event, a fade on
    // the video event's transition.
    const tQZENVELOPE_PT flat[] = {P(0, 0.5f)};
    ASSERT_EQ(EnvelopeList_Add(&audio->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 1.0f, kEnvVolume, 1, flat), S_OK);
    const tQZENVELOPE_PT ramp[] = {P(0, 0.0f), P(4 * kSecond, 1.0f)};
    ASSERT_EQ(EnvelopeList_Add(&clip->envelopes, clip->start, clip->length, 0.0f, 1.0f, 1.0f, kEnvVolume, 2, ramp), S_OK);
    const tQZENVELOPE_PT fade[] = {P(0, 0.0f), P(1000000, 1.0f)};
    ASSERT_EQ(EnvelopeList_Add(&picture->video.transitionEnvelopes[0], 0, 1000000, 0.0f, 1.0f, 1.0f, kEnvVolume, 2,
                               fade),
              S_OK);
    picture->fade.fadeIn = 2 * kSecond;
  }
  void TearDown() override {
    TrackView_FreeVisibleItems(ctx);
    g_eventPaintSettings = savedPaint_;
    g_appPrefs = savedPrefs_;
    StripTest::TearDown();
  }
  int X(int64_t t) const { return TrackView_TimeToX(ctx, t); }
  static COLORREF Colour() { return g_envelopeDrawSettings.colours[kEnvelopeColoursNormal][EnvelopeType_ColourIndex(kEnvVolume)]; }
  static bool ColumnHas(const PaintBitmap& b, int x, int top, int bottom, COLORREF c) {
    for (int y = top; y < bottom; ++y)
      if (b.At(x, y) == c) return true;
    return false;
  }
  static void Forget(EnvelopeList* list) { list->displayRect = RECT{-1, -1, -1, -1}; }

  QZTRACK *audio = nullptr, *video = nullptr;
  QZEVENT *clip = nullptr, *picture = nullptr;

 private:
  EventPaintSettings savedPaint_;
  AppPrefs savedPrefs_;
};

TEST_F(EventAreaEnvelopesTest, TrackAndEventEnvelopesAreDrawnWhereTheirListsSayTheyAre) {
  struct Case {
    const char* name;
    int64_t visibleStart;
    bool trackShown, eventShown;
  };
  const Case cases[] = {
      {"both shown", 0, true, true},
      {"scrolled into the event", 3 * kSecond, true, true},
      {"envelopes off", 0, false, false},
      {"the events' envelopes off", 0, true, false},
      {"the tracks' envelopes off", 0, false, true},
  };
  for (const Case& k : cases) {
    TrackView_SetVisibleRange(ctx, k.visibleStart, 10 * kSecond, kRangeKeepFollowing);
    g_appPrefs.editing.showEnvelopes = k.trackShown;
    g_appPrefs.editing.showEventEnvelopes = k.eventShown;
    Forget(&audio->envelopes);
    Forget(&clip->envelopes);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    TrackRowLayout row{};
    ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &row));
    const VisibleItem* piece = Piece(clip);
    ASSERT_NE(piece, nullptr) << k.name;
    const RECT& box = piece->view->visible;

    // The track's list knows the row and the strip's visible span.
    const EnvelopeList& track = audio->envelopes;
    EXPECT_EQ(track.displayRect.top, k.trackShown ? row.eventArea.top : -1) << k.name;
    if (k.trackShown) {
      EXPECT_EQ(track.displayRect.bottom, row.eventArea.bottom - 1) << k.name;  // the row's separator stays free
      EXPECT_EQ(track.viewStart, ctx->visibleStart) << k.name;
      EXPECT_EQ(track.viewDuration, ctx->visibleDuration) << k.name;
    }
    // Left of the event only the track's line is in the row.
    const int beforeEvent = X(2 * kSecond) - 20;
    if (beforeEvent > row.eventArea.left)
      EXPECT_EQ(ColumnHas(bitmap, beforeEvent, row.eventArea.top, row.eventArea.bottom, Colour()), k.trackShown)
          << k.name;

    // The event's list knows its box and its visible span in event time.
    const EnvelopeList& event = clip->envelopes;
    EXPECT_EQ(event.displayRect.left, k.eventShown ? box.left : -1) << k.name;
    if (k.eventShown) {
      EXPECT_EQ(event.displayRect.right, box.right) << k.name;
      EXPECT_EQ(event.viewStart, piece->view->visibleStart - clip->start) << k.name;
      EXPECT_EQ(event.viewDuration, piece->view->visibleLength) << k.name;
      // The ramp reaches three quarters at 5 s: its line passes that row.
      const Envelope* ramp = EnvelopeList_Find(&event, kEnvVolume);
      const int y = EnvelopeList_ValueToY(&event, ramp, 0.75f);
      bool onLine = false;
      for (int dy = -2; dy <= 2; ++dy) onLine = onLine || bitmap.At(X(5 * kSecond), y + dy) == Colour();
      EXPECT_TRUE(onLine) << k.name << ": no envelope pixel near y " << y;
    }
  }
}

TEST_F(EventAreaEnvelopesTest, ATransitionsFadeEnvelopeSpansTheTransitionWhileItHasAnEffect) {
  for (const bool withEffect : {false, true}) {
    if (withEffect) {
      picture->video.fadeInChain = new CVideoEffectChain();
      ASSERT_EQ(picture->video.fadeInChain->InsertInstance(new StandInEffect()), S_OK);
    }
    EnvelopeList* fades = &picture->video.transitionEnvelopes[0];
    Forget(fades);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    const VisibleItem* piece = Piece(picture);
    ASSERT_NE(piece, nullptr);
    if (!withEffect) {
      EXPECT_EQ(fades->displayRect.left, -1) << "a fade without a transition effect is not drawn";
      continue;
    }
    EXPECT_EQ(fades->displayRect.left, X(1 * kSecond));
    EXPECT_EQ(fades->displayRect.right, X(3 * kSecond));
    EXPECT_EQ(fades->displayRect.top, piece->view->visible.top);
    // The ends in millionths of the transition, to a pixel.
    const double pixel = 1000000.0 / (X(3 * kSecond) - X(1 * kSecond));
    EXPECT_NEAR(static_cast<double>(fades->viewStart), 0.0, pixel);
    EXPECT_NEAR(static_cast<double>(fades->viewStart + fades->viewDuration), 1000000.0, pixel);
    EXPECT_TRUE(ColumnHas(bitmap, X(2 * kSecond), piece->view->visible.top, piece->view->visible.bottom, Colour()));
    EXPECT_FALSE(ColumnHas(bitmap, X(4 * kSecond), piece->view->visible.top, piece->view->visible.bottom, Colour()))
        << "the fade envelope stays inside the transition";
  }
}

}  // namespace
}  // namespace strip_test
