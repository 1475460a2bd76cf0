// Video track headers laid out at the sizes a user gives them: as the list
// narrows, the right-aligned buttons go from the left end of their group
// first (solo and mute last); a row too short for two rows of buttons (a
// minimised track) keeps its level slider on the name line, between the name
// and the compositing buttons, and shows no maximise button; a slider that
// would be narrower than 30 pixels is not shown.
#include <algorithm>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/trackheight.h"

namespace {

using namespace tracklist_test;

constexpr int kVideoRow = 1;  // the fixture's first video track
constexpr int kTallRow = 120;

bool Shown(const RECT& r) { return ElementShown(r); }

class VideoHeaderLayoutTest : public TrackListTest {
 protected:
  static constexpr int kRowTop = 40;
  void TearDown() override {
    TrackView_SetTrackListWidth(ctx, kListDefaultWidth);
    TrackListTest::TearDown();
  }
  // The video header at the list width and row height.
  // The video header laid out in a row of `height` pixels of a list `width`
  // wide (a minimised track's row is the least row).
  const HeaderLayout* LayOut(int width, int height, bool minimised = false) {
    TrackView_SetTrackListWidth(ctx, width);
    MoveWindow(window, 0, 0, kStripWidth, 520, TRUE);
    Pump();
    QZTRACK* track = Track(kVideoRow);
    if (minimised) track->flags |= kTrackFlagMinimized;
    else track->flags &= ~kTrackFlagMinimized;
    const RECT row = {state->rows.left, kRowTop, state->rows.right, kRowTop + (minimised ? kTrackMinRowHeight : height)};
    header_ = HeaderLayout{};
    TrackHeader_Layout(state, track, &row, &header_);
    track->flags &= ~kTrackFlagMinimized;
    return &header_;
  }
  HeaderLayout header_{};
  // Every shown control inside the body, no two overlapping.
  static void ExpectInsideAndApart(const HeaderLayout* h) {
    tracklist_test::ExpectInsideAndApart(
        h->body, {{"number", h->numberBox},       {"minimize", h->minimize},     {"maximize", h->maximize},
                  {"name", h->nameBox},           {"solo", h->solo},             {"mute", h->mute},
                  {"automation", h->automation},  {"fx", h->trackFx},            {"motion", h->trackMotion},
                  {"blur", h->bypassBlur},        {"child", h->makeChild},       {"parent", h->makeParent},
                  {"compositing", h->compositing}, {"level box", h->label1},     {"level", h->slider1.rect},
                  {"second box", h->label2},      {"second", h->slider2.rect}});
  }
};

// Narrowing the list: the buttons shown are always the first ones of
// solo, mute, automation, FX, track motion, bypass motion blur.
TEST_F(VideoHeaderLayoutTest, NarrowListsHideTheButtonsFromTheLeftEndFirst) {
  size_t previous = 7;
  for (int width : {420, 300, 240, 200, 170, 150, 130, 110}) {
    SCOPED_TRACE(width);
    const HeaderLayout* h = LayOut(width, kTallRow);
    ASSERT_NE(h, nullptr);
    ExpectInsideAndApart(h);
    const RECT order[] = {h->solo, h->mute, h->automation, h->trackFx, h->trackMotion, h->bypassBlur};
    size_t shown = 0;
    while (shown < std::size(order) && Shown(order[shown])) ++shown;
    for (size_t i = shown; i < std::size(order); ++i) EXPECT_FALSE(Shown(order[i])) << "button " << i << " after a hidden one";
    EXPECT_LE(shown, previous) << "a narrower list shows more buttons";
    previous = shown;
    if (width == 420) EXPECT_EQ(shown, std::size(order));
  }
}

// At every size that shows both sliders they cover the same span (but for
// a common part too short to set a value with), and no
// control overlaps another (the compositing buttons that move onto the
// level slider's line in a short header reach into the next row).
TEST_F(VideoHeaderLayoutTest, BothSlidersCoverTheSameSpan) {
  int both = 0, aligned = 0;
  for (int width : {420, 300, 250, 200})
    for (int height = 40; height <= 200; height += 4) {
      SCOPED_TRACE(testing::Message() << width << " x " << height);
      const HeaderLayout* h = LayOut(width, height);
      ASSERT_NE(h, nullptr);
      ExpectInsideAndApart(h);
      if (!Shown(h->slider1.rect) || !Shown(h->slider2.rect)) continue;
      ++both;
      // Unless their common part would be under 60 pixels.
      const RECT &one = h->slider1.rect, &two = h->slider2.rect;
      if (std::min(one.right, two.right) - std::max(one.left, two.left) < 60) continue;
      ++aligned;
      EXPECT_EQ(one.left, two.left);
      EXPECT_EQ(one.right, two.right);
    }
  EXPECT_GT(both, aligned) << "no size showed both sliders without a common span";
  EXPECT_GT(aligned, 0) << "no size showed both sliders over a common span";
}

// A minimised track's row fits under two button rows: a single-line header,
// the level slider on the name line, no multipurpose slider, no maximise
// button; at a width that leaves it under 30 pixels no slider.
TEST_F(VideoHeaderLayoutTest, ShortRowsKeepTheLevelSliderOnTheNameLine) {
  struct Case {
    const char* name;
    int width;
    bool slider;
  };
  const Case cases[] = {{"wide", 420, true}, {"middle", 300, true}, {"narrow", 130, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeaderLayout* h = LayOut(c.width, kTallRow, true);
    ASSERT_NE(h, nullptr);
    ASSERT_LT(h->body.bottom - h->body.top, 2 * state->metrics.buttonSize + 4);
    ExpectInsideAndApart(h);
    EXPECT_FALSE(Shown(h->maximize)) << "a row under 25 pixels has no maximise button";
    EXPECT_FALSE(Shown(h->slider2.rect));
    EXPECT_EQ(Shown(h->slider1.rect), c.slider);
    if (!c.slider) continue;
    EXPECT_GE(h->slider1.rect.right - h->slider1.rect.left, 30);
    EXPECT_LT(h->slider1.rect.top, h->numberBox.bottom) << "the slider is not on the name line";
    if (Shown(h->nameBox)) EXPECT_LE(h->nameBox.right, h->slider1.rect.left);
    if (Shown(h->makeChild)) EXPECT_LE(h->slider1.rect.right, h->makeChild.left);
    const RECT& leftmost = Shown(h->compositing) ? h->compositing : h->makeParent;
    if (Shown(leftmost)) EXPECT_LE(h->slider1.rect.right + 6, leftmost.left);
    // The level slider's part is hit there.
    const POINT at = Centre(h->slider1.rect);
    EXPECT_EQ(TrackHeader_PartAt(h, at.x, at.y), kPartSlider1);
  }
}

}  // namespace
