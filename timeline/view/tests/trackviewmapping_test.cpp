// Time-to-pixel mapping, zoom levels, range clamps and frame snapping of a
// strip context (no window needed).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "framework/appprefs.h"
#include "framework/rounding.h"
#include "timeline/timequantize.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewrange.h"
#include "timeline/view/trackviewwindow.h"

namespace {

// Checks the arithmetic between times, pixels, zoom levels, frames and grid lines, with times in
// units of which ten million make a second. Most tests build a small context without a window,
// give it a width, a timeline length and a visible range, and then call the mapping functions on
// it. The visible range passes through the same clamping that is under test, so expectations are
// worked out from the range the context ended up with where the requested one may have been
// changed. Tables cover the limits, while seeded random runs cover the values between and can be
// repeated from the seed they print.
constexpr int64_t kSecond = 10000000;
constexpr int64_t kDay = 24LL * 3600 * kSecond;

// A context with just enough state for the mapping. A duration of 0 asks for the shortest view,
// which is 11 units per pixel, or 0 on an empty timeline.
struct View {
  TrackViewContext ctx;
  View(int width, int left, int64_t length, int64_t start, int64_t duration) {
    TrackView_InitContext(&ctx, nullptr);
    // Without this flag a range is held inside the timeline; a test that wants the other behaviour
    // sets it again.
    ctx.panes[kPaneEventArea]->flags &= ~kPaneFlagRunPastEnd;
    // The event area starts at left, so pixel positions include that offset and a mapping that
    // forgets it fails.
    ctx.panes[kPaneEventArea]->rect = {left, 0, left + width, 100};
    ctx.panes[kPaneEventArea]->width = width;
    ctx.width = width;
    // The length has to be in place before the range is set, because the range is clamped against
    // it.
    ctx.panes[kPaneHorizontalBar]->data.horizontal.timelineLength = length;
    TrackView_SetVisibleRange(&ctx, start, duration, kRangeKeepFollowing);
  }
};

TEST(TrackViewMapping, EveryPixelRoundTripsAtEveryZoomLevel) {
  // A 24-hour timeline shown through every level, at the start, the middle
  // and the end; each pixel maps to a time that maps back to that pixel, and
  // each pixel-boundary time maps back to itself.
  for (int width : {1, 333, 1000, 4096}) {
    View v(width, 37, kDay, 0, 0);
    const int limit = v.ctx.panes[kPaneHorizontalBar]->data.horizontal.zoomOutLimit;
    ASSERT_GT(limit, 20);
    for (int level = 0; level <= limit; ++level) {
      const int64_t d = TrackView_ZoomDuration(&v.ctx, level);
      // At the widest levels the middle start no longer fits and is pulled back; the round trip
      // has to hold for the range that results.
      for (int64_t start : {int64_t(0), kDay / 2, kDay - d}) {
        TrackView_SetVisibleRange(&v.ctx, start, d, kRangeKeepFollowing);
        ASSERT_EQ(v.ctx.visibleDuration, std::max<int64_t>(d, width * 11));
        // Samples about a hundred pixels across wider views: the step is 3 for a width of 333, 10
        // for 1000 and 42 for 4096.
        for (int x = 37; x <= 37 + width; x += std::max(1, width / 97)) {
          const int64_t t = TrackView_XToTime(&v.ctx, x);
          // The trip is exact because a pixel covers at least 11 units, so rounding the time to a
          // whole unit cannot move it half a pixel.
          ASSERT_EQ(TrackView_TimeToX(&v.ctx, t), x) << "width " << width << " level " << level << " x " << x;
          ASSERT_EQ(TrackView_XToTime(&v.ctx, TrackView_TimeToX(&v.ctx, t)), t);
        }
      }
    }
  }
}

TEST(TrackViewMapping, SeededRandomTimesLandWithinHalfAPixel) {
  for (uint32_t seed : {1u, 7u, 42u, 2026u, 99991u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    for (int run = 0; run < 200; ++run) {
      const int width = 1 + static_cast<int>(random() % 3000);
      // The added 1 keeps the length above zero; an empty timeline would give a visible duration
      // of 0 and a modulus by zero below.
      const int64_t length = 1 + static_cast<int64_t>(random() % (kDay * 2));
      View v(width, static_cast<int>(random() % 200), length, 0, 0);
      const int level = static_cast<int>(random() % (v.ctx.panes[kPaneHorizontalBar]->data.horizontal.zoomOutLimit + 1));
      const int64_t d = TrackView_ZoomDuration(&v.ctx, level);
      TrackView_SetVisibleRange(&v.ctx, static_cast<int64_t>(random() % static_cast<uint64_t>(length)), d, 1);
      // The time is taken from the range in the context, since a random start close to the end may
      // have been moved.
      const int64_t t = v.ctx.visibleStart + static_cast<int64_t>(random() % static_cast<uint64_t>(v.ctx.visibleDuration));
      const int x = TrackView_TimeToX(&v.ctx, t);
      const double perPixel = static_cast<double>(v.ctx.visibleDuration) / width;
      // Half a pixel is the rounding of x, and the extra unit covers rounding to whole units. At
      // 11 units per pixel the bound is 6.5.
      ASSERT_LE(std::abs(static_cast<double>(TrackView_XToTime(&v.ctx, x) - t)), perPixel / 2 + 1) << "run " << run;
      ASSERT_LE(TrackView_TimeToX(&v.ctx, t), TrackView_TimeToXCeil(&v.ctx, t));
    }
  }
}

TEST(TrackViewMapping, ZoomLevelsAndLimits) {
  View v(1000, 0, kDay, 0, 0);
  struct Case {
    int level;
    int64_t duration;
  };
  // Level 0 shows 11 units per pixel, level 1 16.5, level 2 22, level 3 33;
  // every two levels double; the widest levels stop at the timeline length.
  const Case cases[] = {{-5, 11000}, {0, 11000}, {1, 16500}, {2, 22000}, {3, 33000}, {4, 44000},
                        {20, 11000LL << 10}, {61, kDay}, {124, kDay}, {100000, kDay}};
  // Level 20 is ten doublings of 11000, or 11,264,000 units. Level 61 would exceed a day and is
  // cut to it, and level 100000 must give the same instead of overflowing.
  for (const Case& c : cases) EXPECT_EQ(TrackView_ZoomDuration(&v.ctx, c.level), c.duration) << c.level;
  for (int level = 0; level < 30; ++level) {
    const int64_t d = TrackView_ZoomDuration(&v.ctx, level);
    // Only a duration that was not cut at the timeline length leads back to a single level. Level
    // 29 shows 270,336,000 units, still far below a day.
    if (d < kDay) EXPECT_EQ(TrackView_ZoomLevelForDuration(&v.ctx, d), level) << level;
  }
  // The widest level reaches the whole timeline.
  const int limit = TrackView_ZoomLevelForDuration(&v.ctx, kDay);
  // The limit is the first level to reach the whole day: level 52 shows 738,197,504,000 units of
  // the day's 864,000,000,000, and level 53 is cut to the day.
  EXPECT_EQ(TrackView_ZoomDuration(&v.ctx, limit), kDay);
  EXPECT_LT(TrackView_ZoomDuration(&v.ctx, limit - 1), kDay);

  EXPECT_TRUE(TrackView_Zoom(&v.ctx, kZoomFullyOut, 0));
  EXPECT_EQ(v.ctx.visibleDuration, kDay);
  EXPECT_TRUE(TrackView_Zoom(&v.ctx, kZoomFullyIn, 0));
  EXPECT_EQ(v.ctx.visibleDuration, 11000);
  // The return value tells whether the view changed, so zooming in at the closest level gives
  // false.
  EXPECT_FALSE(TrackView_Zoom(&v.ctx, -3, 0));  // already fully in
}

TEST(TrackViewMapping, TimesFarOffScreenAndHugeValuesClamp) {
  // 11000 units over 1000 pixels make 11 units per pixel, with one second lying at pixel 10.
  View v(1000, 10, kDay, kSecond, 11000);
  struct Case {
    int64_t time;
    int32_t x;
  };
  // Away from the clamps x is 10 plus the distance from one second divided by 11, rounded to the
  // nearest pixel: 6 units are 0.55 of a pixel and give 11. The day's end would lie some 78
  // billion pixels away, more than 32 bits hold, so clamping has to come before narrowing.
  const Case cases[] = {{kSecond, 10},
                        {kSecond + 11, 11},
                        {kSecond + 5, 10},  // 5/11 of a pixel rounds down
                        {kSecond + 6, 11},
                        {kSecond - 11, 9},
                        {0, -16384},
                        {-1, -16384},
                        {std::numeric_limits<int64_t>::min(), -16384},
                        {kDay, 16383},
                        {std::numeric_limits<int64_t>::max(), 16383}};
  for (const Case& c : cases) {
    EXPECT_EQ(TrackView_TimeToX(&v.ctx, c.time), c.x) << c.time;
    EXPECT_GE(TrackView_TimeToXCeil(&v.ctx, c.time), c.x) << c.time;
  }
  // Mapping huge pixel offsets never overflows the time.
  View wide(1, 0, int64_t(1) << 62, 0, int64_t(1) << 62);
  EXPECT_EQ(TrackView_XToTime(&wide.ctx, 1), int64_t(1) << 62);
  // 16383 times 2^62 does not fit in 64 bits, so the result stops at the largest value, and at the
  // smallest one on the negative side.
  EXPECT_EQ(TrackView_XToTime(&wide.ctx, 16383), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(TrackView_XToTime(&wide.ctx, -16384), std::numeric_limits<int64_t>::min());

  // An empty timeline has a visible duration of 0, which must not be divided by.
  View empty(1000, 0, 0, 0, 0);
  EXPECT_EQ(TrackView_TimeToX(&empty.ctx, 12345), -1);
  EXPECT_EQ(TrackView_DurationToPixels(&empty.ctx, 12345), 0);
}

TEST(TrackViewMapping, VisibleRangeClamps) {
  struct Case {
    int64_t length;
    uint32_t paneFlags;
    int64_t start, duration;
    int64_t wantStart, wantDuration;
  };
  const int64_t w = 1000;
  const Case cases[] = {
      {5000, 0, 0, 100, 0, w * 11},                    // shorter than width x 11: shown with width x 11
      {kDay, 0, -50, -7, 0, w * 11},                   // negative start and duration
      {kDay, 0, kDay, kSecond, kDay - kSecond, kSecond},  // past the end: ends at the end
      {kDay, kPaneFlagRunPastEnd, kDay, kSecond, kDay - kSecond / 4, kSecond},  // a quarter stays visible
      {kDay, 0, 0, kDay * 3, 0, kDay},                 // wider than the timeline
      {0, 0, 500, kSecond, 0, 0},                      // empty timeline
  };
  for (const Case& c : cases) {
    View v(static_cast<int>(w), 0, c.length, 0, 0);
    v.ctx.panes[kPaneEventArea]->flags |= c.paneFlags;
    // Running past the end is requested in the call as well as allowed on the pane. The quarter
    // case then starts 2,500,000 units before the day's end.
    const uint32_t flags = (c.paneFlags & kPaneFlagRunPastEnd) ? kRangeMayRunPastEnd : 0;
    TrackView_SetVisibleRange(&v.ctx, c.start, c.duration, flags);
    EXPECT_EQ(v.ctx.visibleStart, c.wantStart) << c.length << " " << c.start;
    EXPECT_EQ(v.ctx.visibleDuration, c.wantDuration) << c.length << " " << c.start;
    // Also has to hold for the empty timeline, where the visible duration is 0.
    EXPECT_GE(TrackView_SnapDistance(&v.ctx), 0);
  }
}

TEST(TrackViewMapping, TimelineLengthClampsAndKeepsTheCursorInside) {
  View v(1000, 0, kDay, 0, kDay);
  // Ten units before the end, so a shorter timeline has to pull the cursor in.
  v.ctx.cursor = kDay - 10;
  const struct {
    int64_t length, want;
  } cases[] = {{-5, 0}, {std::numeric_limits<int64_t>::max(), int64_t(1) << 62}, {kSecond, kSecond}};
  // The cases run on one context in this order: the timeline is emptied, grown to the cap of 2^62
  // and cut to one second.
  for (const auto& c : cases) {
    TrackView_SetTimelineLength(&v.ctx, c.length);
    EXPECT_EQ(TrackView_GetTimelineLengthOf(&v.ctx), c.want);
    EXPECT_LE(v.ctx.cursor, c.want);
    // The view keeps at least 11 units for each of its 1000 pixels, so on an empty timeline its
    // end may still reach 11000.
    EXPECT_LE(v.ctx.visibleStart + v.ctx.visibleDuration, std::max<int64_t>(c.want, 11000));
  }
}

TEST(TrackViewMapping, FrameBoundariesSurviveQuantizing) {
  for (double rate : {23.976, 24.0, 25.0, 29.97, 30.0, 59.94, 60.0}) {
    for (uint32_t seed : {3u, 11u}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + " seed " + std::to_string(seed));
      std::mt19937_64 random(seed);
      for (int run = 0; run < 500; ++run) {
        // Frame numbers go up to 5,270,399, a little over 24 hours at 60 frames per second, so
        // that rounding errors growing with the frame number would show.
        const int64_t frame = static_cast<int64_t>(random() % static_cast<uint64_t>(24 * 3600 * 61));
        const int64_t boundary = FrameToTime(frame, rate);
        // At 24 frames per second a frame lasts 416,666.67 units. Boundaries are therefore rounded
        // times, and quantizing one must give back the same rounded value.
        ASSERT_EQ(TimeQuantize_ToFrame(boundary, rate), boundary) << frame;
        ASSERT_EQ(TimeToFrameCount(boundary, rate), frame) << frame;
        // Just under half a frame either side still lands on the boundary.
        const int64_t almostHalf = static_cast<int64_t>(1e7 / rate / 2) - 1;
        // At 25 frames per second a frame is 400,000 units and the offset 199,999, one short of
        // the tie.
        ASSERT_EQ(TimeQuantize_ToFrame(boundary + almostHalf, rate), boundary) << frame;
        // Frame 0 is left out because the time would be negative.
        if (frame > 0) ASSERT_EQ(TimeQuantize_ToFrame(boundary - almostHalf, rate), boundary) << frame;
      }
    }
  }
  EXPECT_EQ(TimeQuantize_ToFrame(0, 29.97), 0);
  EXPECT_EQ(TimeQuantize_ToFrame(-FrameToTime(3, 25.0), 25.0), -FrameToTime(3, 25.0));
}

TEST(TrackViewMapping, GridIntervalsAndSnapping) {
  View v(1000, 0, kDay, 0, kSecond);
  v.ctx.timeFormat.tempo = 120.0;
  v.ctx.timeFormat.beatsPerMeasure = 4;
  v.ctx.timeFormat.beatNoteValue = 4;
  const int64_t beat = 5000000;  // one beat at 120 beats per minute
  const struct {
    int64_t spec;
    double interval;
  } cases[] = {{12345, 12345.0}, {0, 1.0}, {-2, 4.0 * beat}, {-4, double(beat)}, {-8, beat / 2.0},
               {-9, beat / 3.0}, {-33, beat / 12.0}, {-3, 1.0}, {-6, 1.0}, {-7, 1.0}, {-34, 1.0}, {-1000, 1.0}};
  // A positive spec is the interval itself. Of the negative ones, -4 is one beat, -2 four beats,
  // -8 half a beat, -9 a third and -33 a twelfth; the other values listed, and 0, fall back to an
  // interval of 1.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TrackView_GridIntervalForSpec(&v.ctx, c.spec), c.interval) << c.spec;

  v.ctx.gridSpacing = 1000.0;
  v.ctx.timeFormat.rulerOffset = 300;
  // Lines lie at 300 plus multiples of 1000: -700, 300, 1300, 2300. 1799 is 499 past 1300 and goes
  // back to it.
  EXPECT_EQ(TrackView_SnapToGrid(&v.ctx, 1799), 1300);
  EXPECT_EQ(TrackView_SnapToGrid(&v.ctx, 1800), 2300);  // halves go up
  EXPECT_EQ(TrackView_NextGridLine(&v.ctx, 1301), 2300);
  // A time already on a line is its own next line.
  EXPECT_EQ(TrackView_NextGridLine(&v.ctx, 1300), 1300);
  EXPECT_EQ(TrackView_PreviousGridLine(&v.ctx, 2299), 1300);
  // Negative times need rounding towards minus infinity; truncation towards zero would give 300,
  // which lies after the time.
  EXPECT_EQ(TrackView_PreviousGridLine(&v.ctx, -1), -700);
  // A snap width of 5 pixels over 100 pixels of 1000 units: 50 units.
  const int32_t snapWidth = g_appPrefs.editing.snapWidthPixels;
  g_appPrefs.editing.snapWidthPixels = 5;
  v.ctx.width = 100;
  v.ctx.visibleDuration = 1000;
  EXPECT_EQ(TrackView_SnapDistance(&v.ctx), 50);
  // 1340 is 40 units from its line, within the 50, and snaps; 1360 is 60 away and comes back
  // unchanged.
  EXPECT_EQ(TrackView_SnapToGridIfNear(&v.ctx, 1340), 1300);
  EXPECT_EQ(TrackView_SnapToGridIfNear(&v.ctx, 1360), 1360);
  // The preferences are shared by the whole process, so the saved width is put back for later
  // tests.
  g_appPrefs.editing.snapWidthPixels = snapWidth;
}

TEST(TrackViewMapping, MulDivAndRounding) {
  const int64_t big = int64_t(1) << 62;
  // The product 3 times 2^62 exceeds 64 bits although the quotient fits, so the intermediate has
  // to be wider.
  EXPECT_EQ(MulDiv64(big, 3, 4), big / 4 * 3);
  EXPECT_EQ(MulDiv64(7, 1, 2), 4);
  EXPECT_EQ(MulDiv64(big, big, 1), std::numeric_limits<int64_t>::max());
  // A zero divisor gives 0 and not a fault.
  EXPECT_EQ(MulDiv64(5, 5, 0), 0);
  EXPECT_EQ(TrackView_Round(2.5), 3);
  // Halves go up, not away from zero, so -2.5 becomes -2.
  EXPECT_EQ(TrackView_Round(-2.5), -2);
  EXPECT_EQ(TrackView_Round(1e300), std::numeric_limits<int64_t>::max());
  // A tiny excess, such as floating point noise, does not count as a further whole unit, while
  // 0.01 does.
  EXPECT_EQ(CeilToInt64(2.0000000001), 2);
  EXPECT_EQ(CeilToInt64(2.01), 3);
}

}  // namespace
