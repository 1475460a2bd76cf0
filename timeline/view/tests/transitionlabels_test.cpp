// The labels of video transitions by pixels: a strip over the fade that
// carries a transition effect, naming the effect, in white or, on a
// selected event, in the highlight with white text; no strip for a fade
// without an effect or in a row too low for it.
#include <gtest/gtest.h>

#include "model/core/event.h"
#include "model/core/track.h"
#include "model/core/videoeffectchain.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/tests/eventareapaintfixture.h"
#include "timeline/view/tests/namedeffect.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/transitionlabels.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"
#include "model/lifecycle/tracklifecycle.h"

namespace strip_test {
namespace {

class TransitionLabelTest : public EventAreaPaintTest {
 protected:
  static constexpr int kRowPixels = 80;
  void SetUp() override {
    StripTest::SetUp();
    // The paint settings are global, so TearDown puts this copy back. It frees the visible items
    // first, while the strip's context still exists.
    savedPaint_ = g_eventPaintSettings;
    g_eventPaintSettings.showXFadeMode = 0;
    ShowRowsOf(kRowPixels);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, L"v", FALSE)));
    // The event runs from 1 s to 7 s. Its fade-in of 3 s ends at 4 s, which is where the label
    // strip is expected to end; the fade-out gets no effect in these tests.
    ASSERT_EQ(Track_AddEvent(&clip, project, video, 1 * kSecond, 6 * kSecond), S_OK);
    clip->fade.fadeIn = 3 * kSecond;
    clip->fade.fadeOut = kSecond;
  }
  void TearDown() override {
    TrackView_FreeVisibleItems(ctx);
    g_eventPaintSettings = savedPaint_;
    StripTest::TearDown();
  }
  int X(double seconds) const { return TrackView_TimeToX(ctx, int64_t(seconds * kSecond)); }
  static int Count(const PaintBitmap& b, const RECT& r, COLORREF c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += b.At(x, y) == c;
    return n;
  }

  QZTRACK* video = nullptr;
  QZEVENT* clip = nullptr;

 private:
  EventPaintSettings savedPaint_;
};

TEST_F(TransitionLabelTest, TheFadeWithAnEffectShowsItsName) {
  struct Case {
    const char* name;
    bool effect, selected, muted;
    const wchar_t* effectName;
  };
  const Case cases[] = {
      {"no effect: no label", false, false, false, nullptr},
      {"an effect: a white strip with its name", true, false, false, L"Dissolve"},
      {"selected: the highlight with white text", true, true, false, L"Dissolve"},
      {"muted: the strip dimmed", true, false, true, L"Dissolve"},
      {"an effect without a name: the strip alone", true, false, false, nullptr},
  };
  for (const Case& k : cases) {
    // The clip is used again for each case, so the earlier chain is freed and its pointer cleared,
    // or a case without an effect would still find one.
    delete clip->video.fadeInChain;
    clip->video.fadeInChain = nullptr;
    if (k.effect) {
      clip->video.fadeInChain = new CVideoEffectChain();
      ASSERT_EQ(clip->video.fadeInChain->InsertInstance(new NamedEffect(k.effectName)), S_OK);
    }
    // Both flags are cleared before they are set, or the selection of one case would show in the
    // next.
    clip->flags = (clip->flags & ~(QZEVENT_F_SELECTED | QZEVENT_F_MUTE)) | (k.selected ? QZEVENT_F_SELECTED : 0) |
                  (k.muted ? QZEVENT_F_MUTE : 0);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    // Painting builds the visible items, so the clip's piece is looked up afterwards.
    Paint(bitmap);
    const VisibleItem* piece = Piece(clip);
    ASSERT_NE(piece, nullptr) << k.name;
    RECT strip{};
    const bool shown = TrackView_TransitionLabelRect(piece, ctx->visibleItems, 0, &strip);
    EXPECT_EQ(shown, k.effect) << k.name;
    EXPECT_FALSE(TrackView_TransitionLabelRect(piece, ctx->visibleItems, 1, nullptr)) << k.name << ": fade-out";
    if (!shown) continue;
    EXPECT_EQ(strip.left, X(1.0)) << k.name;
    EXPECT_EQ(strip.right, X(4.0)) << k.name;
    COLORREF fill = k.selected ? Skin_GetColor(13) : RGB(255, 255, 255);
    // Dimming applies to the fill alone: the text colour below is the same for a muted clip as for
    // a plain one.
    if (k.muted) fill = DimColorRef(fill, 1);
    EXPECT_EQ(bitmap.At(strip.left + 8, strip.top + 2), fill) << k.name;  // right of the fade handle
    EXPECT_EQ(bitmap.At(strip.right - 2, strip.top + 2), fill) << k.name << ": the buttons' room";
    const COLORREF text = k.selected ? RGB(255, 255, 255) : Skin_GetColor(18);
    // The count leaves out the last 20 pixels, where the buttons have their room, and the left and
    // bottom edges, so that what it finds in the text colour is letters.
    const RECT middle = {strip.left + 2, strip.top, strip.right - 20, strip.bottom - 1};
    const int letters = Count(bitmap, middle, text);
    if (k.effectName) EXPECT_GT(letters, 10) << k.name << ": no name drawn";
    else EXPECT_EQ(letters, 0) << k.name;
  }
  // The chain left by the last case holds an effect without a name. The buffer starts as x, so the
  // check sees that a failed call empties it.
  wchar_t name[kTransitionLabelChars] = L"x";
  EXPECT_FALSE(Transition_LabelName(clip->video.fadeInChain, name, kTransitionLabelChars));
  EXPECT_STREQ(name, L"");
  CVideoEffectChain empty;
  EXPECT_FALSE(Transition_LabelName(&empty, name, kTransitionLabelChars));
}

TEST_F(TransitionLabelTest, ALowRowHasNoRoomForTheLabel) {
  clip->video.fadeInChain = new CVideoEffectChain();
  ASSERT_EQ(clip->video.fadeInChain->InsertInstance(new NamedEffect(L"Dissolve")), S_OK);
  // The extent is the stretch of rows in view, in row units: at a height of 400 pixels it is 20
  // rows, which makes each 20 pixels high. The event has a named effect, so the height alone keeps
  // the label away.
  ctx->verticalExtent = ctx->height * kRowUnits / 20;  // rows of 20 pixels
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* piece = Piece(clip);
  ASSERT_NE(piece, nullptr);
  RECT strip{};
  EXPECT_FALSE(TrackView_TransitionLabelRect(piece, ctx->visibleItems, 0, &strip));
}

}  // namespace
}  // namespace strip_test
