/*
 * Checks the time ruler of a strip: where its pane lies, which ticks and labels it lays out, how
 * it paints, and what its menu and cursor drags do. The layout tests choose a time format and a
 * visible range, let TimeRuler_LayoutTicks fill a tick list while measuring text in a memory DC,
 * and read the list instead of pixels. Times count units of 100 ns, and a label shows the timeline
 * time less the ruler offset. The trimmer tests build on the same fixture and add a media clip;
 * they save the global preferences, trimmer and current project first and put them back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/tests/menuletters.h"
#include "kernel/ui/qzuifont.h"
#include "kernel/vocabulary/commandids.h"
#include "media/mediarecord.h"
#include "model/core/markers.h"
#include "model/services/trimmer.h"
#include "timeline/rulers/timeruler.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/timerulertext.h"
#include "timeline/view/layout/trimmerview.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackviewsettings.h"

namespace {

using strip_test::kSecond;

// Puts the ruler's own handlers into its pane and lays the strip out again, since the first layout
// ran before they were there.
class TimeRulerTest : public strip_test::StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    ctx->panes[kPaneRuler]->handlers = TimeRuler_PaneHandlers();
    ctx->panes[kPaneRuler]->flags |= kRulerShowSelection;
    Relayout();
  }
  // Needed after each change of the pane flags: they take effect on the pane rectangles in the
  // next layout.
  void Relayout() {
    TrackView_RelayoutPanes(ctx);
    Pump();
  }
  TrackViewPane* Ruler() { return ctx->panes[kPaneRuler]; }
  // The pane stores its left and top with a width and height; this turns them into a RECT whose
  // right and bottom lie just outside.
  RECT RulerRect() {
    TrackViewPane* p = Ruler();
    return {p->rect.left, p->rect.top, p->rect.left + p->width, p->rect.top + p->height};
  }
  // The timeline length is written first, so the visible range is set against the new length and
  // not the one from an earlier call.
  void ShowRange(int64_t length, int64_t start, int64_t duration) {
    ctx->panes[kPaneHorizontalBar]->data.horizontal.timelineLength = length;
    TrackView_SetVisibleRange(ctx, start, duration, kRangeKeepFollowing);
    Pump();
  }
};

// A memory DC with the ruler font, the size of the strip.
class MemoryDc {
 public:
  explicit MemoryDc(HWND window) {
    HDC screen = GetDC(window);
    dc_ = CreateCompatibleDC(screen);
    // The bitmap is made from the window's DC. A fresh memory DC holds a monochrome bitmap, and
    // one compatible with that would lose the colours the paint test compares.
    bitmap_ = CreateCompatibleBitmap(screen, strip_test::kClientWidth, strip_test::kClientHeight);
    ReleaseDC(window, screen);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    // Labels are measured with whatever font the DC holds, so the ruler font must be selected
    // before ticks are laid out.
    oldFont_ = SelectObject(dc_, QzGetUIFont(kRulerFontId));
  }
  // The old objects go back in first, because a bitmap cannot be properly deleted while a DC holds
  // it. The ruler font is only deselected, not deleted, as it was not created here.
  ~MemoryDc() {
    SelectObject(dc_, oldFont_);
    SelectObject(dc_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ oldBitmap_, oldFont_;
};

TEST_F(TimeRulerTest, LayoutTakesTheFontHeightAtTheTopOrBottom) {
  const int height = QzGetUIFontTextHeight(kRulerFontId, L"0") + kRulerExtraHeight;
  EXPECT_EQ(Ruler()->height, height);
  EXPECT_EQ(Ruler()->rect.top, 0);
  EXPECT_EQ(AreaTop(), height);

  // Below the area the ruler ends where the horizontal bar begins, and the area moves up to 0.
  Ruler()->flags |= kRulerBelowArea;
  Relayout();
  EXPECT_EQ(Ruler()->rect.top + Ruler()->height, ctx->panes[kPaneHorizontalBar]->rect.top);
  EXPECT_EQ(AreaTop(), 0);

  Ruler()->flags = (Ruler()->flags & ~kRulerBelowArea) | kRulerNoRoom;
  Relayout();
  EXPECT_EQ(AreaTop(), 0);  // takes no room

  // One pixel less than the ruler needs. With leave to hide, the pane gets height 0 and the
  // rectangle keeps its top, so the area loses nothing.
  RECT tiny{0, 0, 100, height - 1};
  Ruler()->flags = kRulerMayHide;
  TimeRuler_Layout(ctx, Ruler(), &tiny);
  EXPECT_EQ(Ruler()->height, 0);
  EXPECT_EQ(tiny.top, 0);
}

// Lays out the ticks of the visible range and checks the painted list: labels
// keep apart, show in full and name the time of their tick.
void ExpectLabelsApart(TrackViewContext* ctx, const RECT& pane, HDC dc, int64_t duration) {
  TimeRulerTickList list;
  TimeRuler_LayoutTicks(ctx, &pane, ctx->visibleStart, ctx->visibleDuration, 0, dc, nullptr, TimeRuler_FormatLabel,
                        &list);
  int labelled = 0;
  // Holds the last labelled tick, because unlabelled ones leave the loop before it is set. The
  // overlap check therefore reaches across the unlabelled ticks between two labels.
  const TimeRulerTick* previous = nullptr;
  for (const TimeRulerTick& tick : list.ticks) {
    if (previous) EXPECT_GT(tick.time, previous->time);
    if (!tick.labelled) continue;
    ++labelled;
    // Rectangles may touch, since the right side is exclusive: a label ending at 80 and the next
    // starting at 80 do not overlap.
    if (previous && previous->labelled) EXPECT_LE(previous->labelRect.right, tick.labelRect.left);
    SIZE extent{};
    GetTextExtentPoint32W(dc, tick.label.c_str(), static_cast<int>(tick.label.size()), &extent);
    // The text starts two pixels right of its tick and must fit its rectangle. A label that
    // reaches the right side of the pane may be cut, so it is left out.
    if (tick.labelRect.right < pane.right) EXPECT_LE(tick.x + 2 + extent.cx, tick.labelRect.right) << tick.time;
    wchar_t text[64];
    const int n = QzNanoTimeToText(&ctx->timeFormat, tick.time, text, 64);
    EXPECT_EQ(tick.label, std::wstring(text, n));
    previous = &tick;
  }
  // A range that spans two intervals or more must show at least two labels, so a layout cannot
  // pass by leaving labels out.
  if (2 * list.step.interval <= duration) EXPECT_GE(labelled, 2);
  // The edge label stands in for a view without a labelled tick, so the two exclude each other.
  if (labelled) EXPECT_FALSE(list.edgeLabel);
}

// Every format at zoom levels from a millisecond to forty days.
TEST_F(TimeRulerTest, LabelsNeverOverlapAtAnyZoom) {
  // The first entry, 10000 units of 100 ns, is the millisecond.
  const int64_t kDurations[] = {10000,           kSecond / 10,         kSecond,          7 * kSecond,
                                90 * kSecond,    3600 * kSecond,       26 * 3600 * kSecond, 9 * kUnitsPerDay,
                                40 * kUnitsPerDay};
  const double kRates[] = {25.0, 29.97};
  MemoryDc memory(window);
  for (int code = 0; code < kTimeFormatCodeCount; ++code) {
    for (int64_t duration : kDurations) {
      ctx->timeFormat.timeFormat = code;
      ctx->timeFormat.frameRate = kRates[duration % 2];
      // Gives some zoom levels a ruler offset: 10000 leaves 1 when divided by 3 and gets one
      // second, while 90 s leaves 0 and gets none.
      ctx->timeFormat.rulerOffset = (duration % 3) * kSecond;
      ShowRange(50 * kUnitsPerDay, duration / 3, duration);
      // The checks run in a shared helper, so the trace is what tells which format and zoom
      // failed.
      SCOPED_TRACE(testing::Message() << "code " << code << " duration " << duration);
      ExpectLabelsApart(ctx, RulerRect(), memory.dc(), duration);
    }
  }
}

// Short timelines, whose length labels are narrow, and offsets either way:
// labels of times below the offset carry a sign, labels past a negative
// offset show more than the timeline's length.
TEST_F(TimeRulerTest, LabelsKeepApartOnShortTimelinesAndWithOffsets) {
  struct Row {
    int64_t length, duration, offset;
  };
  // A label shows time less offset. On the 10 s timeline with an offset of -99 hours the labels
  // start at 99 hours, much wider than the length alone suggests; with +5 s the first half of the
  // timeline shows negative times.
  const Row kRows[] = {
      {kSecond, kSecond, 0},
      {kSecond, 10000, -kSecond / 3},
      {10 * kSecond, 10 * kSecond, 5 * kSecond},
      {10 * kSecond, 10 * kSecond, -99 * 3600 * kSecond},
      {10 * kSecond, kSecond / 10, -9 * kSecond - kSecond / 7},
      {10 * kSecond, 3 * kSecond, 3600 * kSecond},
      {3600 * kSecond, 3600 * kSecond, -kUnitsPerDay},
      {3600 * kSecond, 60 * kSecond, 1800 * kSecond},
      {30 * kUnitsPerDay, 30 * kUnitsPerDay, -70 * kUnitsPerDay},
  };
  MemoryDc memory(window);
  for (int code = 0; code < kTimeFormatCodeCount; ++code) {
    for (const Row& row : kRows) {
      ctx->timeFormat.timeFormat = code;
      ctx->timeFormat.frameRate = 29.97;
      ctx->timeFormat.rulerOffset = row.offset;
      // Shows the end of the timeline, where its largest times are: a length of 10 s and a
      // duration of 0.1 s start the view at 9.9 s.
      ShowRange(row.length, row.length - row.duration, row.duration);
      SCOPED_TRACE(testing::Message() << "code " << code << " length " << row.length << " duration " << row.duration
                                      << " offset " << row.offset);
      ExpectLabelsApart(ctx, RulerRect(), memory.dc(), row.duration);
    }
  }
}

// A tick at the displayed time t, moved onto the nearest frame at `rate`:
// frames = round(t * 1e-7 * rate + 1.5e-8), then frames * 1e7 / rate + 1e-5 rounded down.
int64_t TickOnFrame(int64_t t, double rate) {
  // A rate of 0 stands for formats that do not count frames; their ticks stay where they are.
  if (rate <= 0.0) return t;
  // For 20 s at 30000/1001 this gives 599.4, so frame 599, and the next line turns it back into
  // 199866333 units. That tick is labelled 00:00:19:29, as 599 is 19 * 30 + 29.
  const double frames = std::nearbyint(static_cast<double>(t) * 1e-7 * rate + 1.5e-8);
  return static_cast<int64_t>(std::floor(frames * 1e7 / rate + 0.00001));
}

struct TickRow {
  int32_t code;
  double fps;
  int64_t duration;  // of the visible range, from 0
  int64_t offset;
  int64_t nominal;   // the displayed time of one tick before it is moved onto a frame
  const wchar_t* label;
  double quantize;   // the frames per second its ticks are moved onto (0: none)
};

// In every format and rate the ticks lie at multiples of the interval in
// displayed time, moved onto the nearest frame where the format counts
// frames, and each label is the time display's text for the tick's time.
// Time and frames counts the rounded rate's frames (30 at 29.97 fps), so its
// ticks at whole seconds stay there and read 00:00:20:00 as the time display
// does at 20 s; the SMPTE codes' ticks move onto their own frames and name the
// frame nearest the tick's time, so drop and non-drop codes trail the seconds
// by a frame here and there.
TEST_F(TimeRulerTest, TickLabelsAreTheTimeDisplaysTextOfTheirTick) {
  // The exact ratios matter: at 30000/1001 frames a second, 600 frames last exactly 200200000
  // units, which is the tick of the absolute frames row.
  constexpr double kNtsc = 30000.0 / 1001.0, kFilm = 24000.0 / 1001.0, kNtsc60 = 60000.0 / 1001.0;
  // Labels can be checked by hand from the nominal time. 166666667 units at 30 frames a second are
  // 500 frames, 16 seconds and 20 frames. 15 s at 30000/1001 are 449.55 frames, rounded to 450,
  // which reads 00:00:15:00.
  const TickRow kRows[] = {
      {kTimeFormatTimeAndFrames, 29.97, 15 * kSecond, 0, 20 * kSecond, L"00:00:20:00", 30},
      {kTimeFormatTimeAndFrames, 29.97, 15 * kSecond, 0, 25 * kSecond, L"00:00:25:00", 30},
      {kTimeFormatTimeAndFrames, 29.97, 15 * kSecond, 0, 30 * kSecond, L"00:00:30:00", 30},
      {kTimeFormatTimeAndFrames, kNtsc, 15 * kSecond, 0, 20 * kSecond, L"00:00:20:00", 30},
      {kTimeFormatTimeAndFrames, kNtsc, kSecond, 0, 166666667, L"00:00:16:20", 30},
      {kTimeFormatTimeAndFrames, kNtsc, 3600 * kSecond, 0, 1800 * kSecond, L"00:30:00:00", 30},
      {kTimeFormatTimeAndFrames, kNtsc, 15 * kSecond, 3 * kSecond, 23 * kSecond, L"00:00:20:00", 30},
      {kTimeFormatTimeAndFrames, kFilm, 15 * kSecond, 0, 20 * kSecond, L"00:00:20:00", 24},
      {kTimeFormatTimeAndFrames, kNtsc60, 15 * kSecond, 0, 20 * kSecond, L"00:00:20:00", 60},
      {kTimeFormatTimeAndFrames, 25.0, 15 * kSecond, 0, 20 * kSecond, L"00:00:20:00", 25},
      {kTimeFormatSmpteNonDrop, 29.97, 15 * kSecond, 0, 20 * kSecond, L"00:00:19:29", kNtsc},
      {kTimeFormatSmpteNonDrop, 29.97, 15 * kSecond, 0, 15 * kSecond, L"00:00:15:00", kNtsc},
      {kTimeFormatSmpteDrop, 29.97, 15 * kSecond, 0, 20 * kSecond, L"00:00:19;29", kNtsc},
      {kTimeFormatSmpteDrop, 29.97, 1800 * kSecond, 0, 600 * kSecond, L"00:10:00;00", kNtsc},
      {kTimeFormatSmpteIvtc, 29.97, 15 * kSecond, 0, 20 * kSecond, L"00:00:20:00", kFilm},
      {kTimeFormatSmpteEbu, 29.97, 15 * kSecond, 0, 20 * kSecond, L"00:00:20:00", 25},
      {kTimeFormatSmpteFilm, 29.97, kSecond / 2, 0, 1666667, L"00:00:00:04", 24},
      {kTimeFormatSeconds, 29.97, 15 * kSecond, 0, 20 * kSecond, L"20.000", 0},
      {kTimeFormatSamples, 29.97, 15 * kSecond, 0, 208333333, L"1000000", 0},
      {kTimeFormatAbsoluteFrames, kNtsc, 15 * kSecond, 0, 200200000, L"600", kNtsc},
  };
  MemoryDc memory(window);
  const RECT pane = RulerRect();
  for (const TickRow& row : kRows) {
    ctx->timeFormat.timeFormat = row.code;
    ctx->timeFormat.frameRate = row.fps;
    ctx->timeFormat.rulerOffset = row.offset;
    // Centres the view on the expected tick, but not before 0: 20 s with a duration of 15 s shows
    // 12.5 s to 27.5 s. The length leaves room for the whole range.
    ShowRange(row.nominal + row.duration, std::max<int64_t>(row.nominal - row.duration / 2, 0), row.duration);
    TimeRulerTickList list;
    TimeRuler_LayoutTicks(ctx, &pane, ctx->visibleStart, ctx->visibleDuration, 0, memory.dc(), nullptr,
                          TimeRuler_FormatLabel, &list);
    const double interval = list.step.interval;
    SCOPED_TRACE(testing::Message() << "code " << row.code << " fps " << row.fps << " interval " << interval);
    ASSERT_FALSE(list.ticks.empty());
    // The list is expected to start one interval before the last tick at or left of the view. With
    // an interval of 5 s and a view from 12.5 s, the floor of 2.5 is 2, so the first tick has
    // index 1 and lies at 5 s.
    int64_t k = static_cast<int64_t>(std::floor(static_cast<double>(ctx->visibleStart - row.offset) / interval)) - 1;
    bool found = false;
    for (const TimeRulerTick& tick : list.ticks) {
      // Each time is worked out from the index and rounded to a whole unit, rather than by adding
      // intervals, so fractions of a unit do not build up along the list.
      const int64_t nominal = static_cast<int64_t>(std::floor(k * interval + 0.5 + 1.5e-8));
      EXPECT_EQ(tick.time, row.offset + TickOnFrame(nominal, row.quantize)) << "tick " << k;
      // Counted before the skip below, so the index stays in step with unlabelled ticks too.
      // Messages after this point use k - 1 for the same tick.
      ++k;
      if (!tick.labelled) continue;
      wchar_t display[64];
      const int n = QzNanoTimeToText(&ctx->timeFormat, tick.time, display, 64);
      EXPECT_EQ(tick.label, std::wstring(display, n)) << "tick " << k - 1;
      // The row's time includes the ruler offset, which is taken off here: 23 s with an offset of
      // 3 s is the tick displayed as 20 s.
      if (nominal == row.nominal - row.offset) {
        EXPECT_EQ(tick.label, row.label);
        found = true;
      }
    }
    // Without this a row would pass when its tick is missing or has no label, as the comparison
    // above would never run.
    EXPECT_TRUE(found) << "no labelled tick at " << row.nominal;
  }
}

TEST_F(TimeRulerTest, NarrowPaneNamesTheTickBeforeItButNotBeforeZero) {
  MemoryDc memory(window);
  ctx->timeFormat.timeFormat = kTimeFormatSeconds;
  ShowRange(60 * kSecond, 0, 10 * kSecond);
  // Thirty pixels wide and starting ten pixels into the area, so the tick at 0 lies to its left
  // and no labelled tick falls inside.
  const RECT narrow{AreaLeft() + 10, RulerRect().top, AreaLeft() + 40, RulerRect().bottom};
  TimeRulerTickList list;
  TimeRuler_LayoutTicks(ctx, &narrow, TrackView_XToTime(ctx, narrow.left), kSecond / 2, 0, memory.dc(), nullptr,
                        TimeRuler_FormatLabel, &list);
  ASSERT_TRUE(list.edgeLabel);
  // The parentheses mark a time that belongs to a tick outside the pane.
  EXPECT_EQ(list.edgeText, L"(0.000)");

  ctx->timeFormat.rulerOffset = 5 * kSecond;  // the tick before shows a time below 0
  TimeRuler_LayoutTicks(ctx, &narrow, TrackView_XToTime(ctx, narrow.left), kSecond / 2, 0, memory.dc(), nullptr,
                        TimeRuler_FormatLabel, &list);
  EXPECT_FALSE(list.edgeLabel);
}

// In the audio CD time with a CD layout (tracks from 2 and 10 s) a label
// names the track that holds its tick and the distance from the track's
// start, a tick before the first track the distance to it; without a layout
// the labels are the plain CD time.
TEST_F(TimeRulerTest, CdTimeLabelsNameTheTrackAndTheTimeFromItsStart) {
  _qzmarker tracks[2] = {};
  tracks[0].position = 2 * kSecond, tracks[0].length = 8 * kSecond, tracks[0].flags = QZMARKER_F_REGION;
  tracks[1].position = 10 * kSecond, tracks[1].length = 20 * kSecond, tracks[1].flags = QZMARKER_F_REGION;
  _qzmarker* entries[2] = {&tracks[0], &tracks[1]};
  tQZLIST layout{2, static_cast<int32_t>(sizeof(_qzmarker*)), entries};
  tQZLIST none{0, static_cast<int32_t>(sizeof(_qzmarker*)), nullptr};
  // The project's own list is kept and put back at the end, because the two lists used here, and
  // the tracks they point to, live on the stack.
  tQZLIST* own = project->cdTracks;
  MemoryDc memory(window);
  ctx->timeFormat.timeFormat = kTimeFormatCdTime;
  ShowRange(30 * kSecond, 0, 20 * kSecond);
  const RECT pane = RulerRect();
  // At 0 the first track is still 2 s away, hence the minus sign; at 4 s it has run for 2 s. 10 s
  // is both the end of track 1 and the start of track 2, and counts as track 2 at zero.
  const struct {
    tQZLIST* layout;
    int64_t time;
    const wchar_t* label;
  } cases[] = {
      {&layout, 0, L"01-00:02:00"},
      {&layout, 4 * kSecond, L"01+00:02:00"},
      {&layout, 10 * kSecond, L"02+00:00:00"},
      {&layout, 20 * kSecond, L"02+00:10:00"},
      {&none, 0, L"00:00:00"},
      {&none, 10 * kSecond, L"00:10:00"},
  };
  for (tQZLIST* list : {&layout, &none}) {
    project->cdTracks = list;
    TimeRulerTickList ticks;
    TimeRuler_LayoutTicks(ctx, &pane, ctx->visibleStart, ctx->visibleDuration, 0, memory.dc(), nullptr,
                          TimeRuler_FormatLabel, &ticks);
    int found = 0;
    for (const auto& c : cases) {
      if (c.layout != list) continue;
      for (const TimeRulerTick& tick : ticks.ticks) {
        // The zoom decides which ticks get a label, so a case without one is passed over; the
        // count after the loop makes sure that at least two were compared.
        if (tick.time != c.time || !tick.labelled) continue;
        EXPECT_EQ(tick.label, c.label) << "at " << c.time;
        ++found;
      }
    }
    EXPECT_GE(found, 2) << (list == &layout ? "with" : "without") << " the layout";
  }
  project->cdTracks = own;
}

TEST_F(TimeRulerTest, RulerLowerThanItsTextDrawsNothing) {
  MemoryDc memory(window);
  TEXTMETRICW metrics{};
  GetTextMetricsW(memory.dc(), &metrics);
  // One pixel higher than the text is still too low, so neither ticks nor an edge label may come
  // out.
  const RECT low{AreaLeft(), 0, AreaRight(), metrics.tmHeight + 1};
  TimeRulerTickList list;
  TimeRuler_LayoutTicks(ctx, &low, 0, ctx->visibleDuration, 0, memory.dc(), nullptr, TimeRuler_FormatLabel, &list);
  EXPECT_TRUE(list.ticks.empty());
  EXPECT_FALSE(list.edgeLabel);
}

TEST_F(TimeRulerTest, PaintInvertsTheSelectionAndPlacesTheCursorHandle) {
  ctx->timeFormat.timeFormat = kTimeFormatSmpteEbu;
  TrackView_SetCursorAndSelection(ctx, 2 * kSecond, 3 * kSecond, 0);
  Pump();
  // UpdateWindow paints before it returns, so the counter must have grown by the time it is read
  // again.
  const uint32_t paints = g_timeRulerRepaintCount;
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_GT(g_timeRulerRepaintCount, paints);
  EXPECT_EQ(g_timeRulerHandleX, TrackView_TimeToX(ctx, 2 * kSecond));

  // The same paint with and without the selection differs by inversion inside it only.
  const RECT r = RulerRect();
  MemoryDc with(window), without(window);
  TimeRuler_Paint(ctx, Ruler(), with.dc(), &r);
  const int selX = ctx->selectionX, selWidth = ctx->selectionWidth;
  // With an empty selection both pictures would be the same and the inside would never be
  // compared.
  ASSERT_GT(selWidth, 0);
  // Only the pixel width is cleared, so the second paint differs from the first in nothing but the
  // selection. It is put back afterwards because the context still has one.
  ctx->selectionWidth = 0;
  TimeRuler_Paint(ctx, Ruler(), without.dc(), &r);
  ctx->selectionWidth = selWidth;
  const int y = r.top + 3;
  // Every seventh column is compared, on a row near the top of the ruler and two pixels in from
  // its sides.
  for (int x = r.left + 2; x < r.right - 2; x += 7) {
    const COLORREF a = GetPixel(with.dc(), x, y), b = GetPixel(without.dc(), x, y);
    // Both ends count as inside, so the column at selX + selWidth is inverted too. The XOR flips
    // all three colour channels: white becomes black.
    if (x >= selX && x <= selX + selWidth)
      EXPECT_EQ(a, b ^ 0xFFFFFF) << x;
    else
      EXPECT_EQ(a, b) << x;
  }
}

TEST_F(TimeRulerTest, CursorAndHelp) {
  struct Row {
    uint32_t part;
    bool ctrl, alt;
    LPCWSTR cursor;
  };
  const Row rows[] = {{0, false, false, IDC_ARROW},
                      {kRulerPartHandle, false, false, IDC_SIZEWE},
                      {kRulerPartHandleReversed, false, false, IDC_SIZEWE},
                      {0, true, false, IDC_SIZEWE},
                      {0, false, true, IDC_SIZEWE}};
  for (const Row& row : rows) {
    strip_test::ScopedModifiers keys(false, row.ctrl, row.alt);
    // The hit code carries the pane in its high word and the part in its low word. Part 0 is the
    // bare ruler, which shows the sizing cursor only while Ctrl or Alt is down.
    EXPECT_EQ(TimeRuler_GetCursor(ctx, Ruler(), kPaneRuler * 65536 + row.part), row.cursor) << row.part;
  }
  EXPECT_EQ(TimeRuler_OnHelp(ctx, Ruler(), 0, 0), kTimeRulerHelpTopic);
}

TEST_F(TimeRulerTest, GridFollowingTheRulerTakesItsInterval) {
  const int64_t saved = g_appPrefs.editing.gridSpacing;
  // A spacing of 0 makes the grid follow the ruler.
  g_appPrefs.editing.gridSpacing = 0;
  ctx->timeFormat.timeFormat = kTimeFormatSmpteEbu;
  ShowRange(600 * kSecond, 0, 60 * kSecond);
  MemoryDc memory(window);
  const RECT area{AreaLeft(), AreaTop(), AreaRight(), AreaTop() + 50};
  // Painting the grid is what stores the ruler's interval and the grid spacing, so it comes before
  // they are read. The separate layout below supplies the value to compare with.
  TimeRuler_PaintGridLines(ctx, memory.dc(), &area);
  const RECT pane = RulerRect();
  TimeRulerTickList list;
  TimeRuler_LayoutTicks(ctx, &pane, ctx->visibleStart, ctx->visibleDuration, 0, memory.dc(), nullptr,
                        TimeRuler_FormatLabel, &list);
  EXPECT_DOUBLE_EQ(TimeRuler_Data(Ruler())->rulerInterval, list.step.interval);
  EXPECT_DOUBLE_EQ(ctx->gridSpacing, list.step.interval);
  EXPECT_DOUBLE_EQ(TimeRuler_Data(Ruler())->gridQuantizeRate, 25.0);

  g_appPrefs.editing.gridSpacing = kSecond;  // a grid of its own keeps its spacing
  // An odd value put in by hand: if painting wrote the spacing at all, it would not survive.
  ctx->gridSpacing = 123.0;
  TimeRuler_PaintGridLines(ctx, memory.dc(), &area);
  EXPECT_DOUBLE_EQ(ctx->gridSpacing, 123.0);
  g_appPrefs.editing.gridSpacing = saved;
}

// The trimmer as the model sees it, showing one media.
struct ShownMedia final : IModelTrimmer {
  QZMEDIA* media = nullptr;
  HRESULT SaveRestoreMedia(QZPROJECT*, int) override { return S_FALSE; }
  QZMEDIA* GetMedia() override { return media; }
  BOOL IsPrivateTrack(const QZTRACK*) override { return FALSE; }
  BOOL IsVideoInPreview() override { return FALSE; }
};

// Keeps what a scrub began with.
struct ScrubStart final : ITimelineScrub {
  QZPROJECT* project = nullptr;
  TimelineScrubSource source{};
  bool sourceGiven = false;
  // Copies the source instead of keeping the pointer, so the tests can read it after the drag is
  // over. A null source is recorded as not given.
  HRESULT BeginScrub(QZPROJECT* p, void* s, int64_t) override {
    project = p;
    sourceGiven = s != nullptr;
    if (s) source = *static_cast<const TimelineScrubSource*>(s);
    return S_OK;
  }
  HRESULT ScrubBy(QZPROJECT*, int64_t, double) override { return S_OK; }
  HRESULT EndScrub(QZPROJECT*, int64_t) override { return S_OK; }
};

// Sets up a trimmer that shows one clip with an audio and a video stream. The globals are saved
// before anything is changed, and TearDown puts them back.
class TrimmerRulerTest : public TimeRulerTest {
 protected:
  void SetUp() override {
    TimeRulerTest::SetUp();
    savedTrimmer_ = ModelServices_GetTrimmer();
    savedDefault_ = g_appPrefs.defaultTime;
    savedRuler_ = g_appPrefs.timeRuler;
    savedProject_ = App_CurrentProject;
    clip = Media_Create(L"C:\\clip.avi");
    clip->AddStream(kMediaStreamAudio, 10 * kSecond)->streamIndex = 1;
    clip->AddStream(kMediaStreamVideo, 10 * kSecond)->frameRate = 24.0;
    trimmer.media = clip;
    ModelServices_SetTrimmer(&trimmer);
    // Three different rates are in play, 24 for the media, 29.97 for the default and 25 on the
    // ruler, so a result shows where it was taken from.
    g_appPrefs.defaultTime.frameRate = 29.97;
    ctx->timeFormat.frameRate = 25.0;
  }
  void TearDown() override {
    Trimmer_SetView(nullptr);
    TimeRuler_InstallScrub(nullptr);
    // The old trimmer goes back before the clip is destroyed, since the one set here still points
    // to it.
    ModelServices_SetTrimmer(savedTrimmer_);
    Media_Destroy(clip);
    g_appPrefs.defaultTime = savedDefault_;
    g_appPrefs.timeRuler = savedRuler_;
    App_CurrentProject = savedProject_;
    TimeRulerTest::TearDown();
  }
  // Builds the format menu and returns its command ids in menu order, and as a side effect refills
  // `checked` with the ticked ones. It also fails the test when two items share a menu letter.
  std::vector<UINT> MenuIds() {
    HMENU menu = TimeRuler_CreateFormatMenu(ctx);
    for (const std::string& clash : menuletters::Clashes(menu, "ruler formats")) ADD_FAILURE() << clash;
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
    checked.clear();
    // Separators have id 0 and submenus -1; neither can be looked up by command, so both are
    // skipped.
    for (UINT id : ids)
      if (id && id != UINT(-1) && (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED)) checked.push_back(id);
    DestroyMenu(menu);
    return ids;
  }

  QZMEDIA* clip = nullptr;
  ShownMedia trimmer;
  std::vector<UINT> checked;

 private:
  IModelTrimmer* savedTrimmer_ = nullptr;
  QZTIMESETTINGS savedDefault_{};
  AppTimeRulerPrefs savedRuler_;
  QZPROJECT* savedProject_ = nullptr;
};

// GetMenuItemID returns 0 for a separator, so it can stand in an expected list like any other
// item.
constexpr UINT kSeparator = 0;
const std::vector<UINT> kFormatItems = {CMD_OPTIONS_RULER_FORMAT_SAMPLES, CMD_OPTIONS_RULER_FORMAT_TIME, CMD_OPTIONS_RULER_FORMAT_SECONDS, CMD_OPTIONS_RULER_FORMAT_TIME_FRAMES, CMD_OPTIONS_RULER_FORMAT_ABSOLUTE_FRAMES, CMD_OPTIONS_RULER_FORMAT_MEASURES_AND_BEATS, CMD_OPTIONS_RULER_FORMAT_FEET_AND_FRAMES_16MM, CMD_OPTIONS_RULER_FORMAT_FEET_AND_FRAMES_35MM,
                                        CMD_OPTIONS_RULER_FORMAT_SMPTE_FILM_SYNC_IVTC, CMD_OPTIONS_RULER_FORMAT_SMPTE_FILM_SYNC, CMD_OPTIONS_RULER_FORMAT_SMPTE_EBU, CMD_OPTIONS_RULER_FORMAT_SMPTE_NON_DROP, CMD_OPTIONS_RULER_FORMAT_SMPTE_DROP, CMD_OPTIONS_RULER_FORMAT_SMPTE_30, CMD_OPTIONS_RULER_FORMAT_CD_TIME};

TEST_F(TrimmerRulerTest, OnlyTheTrimmersRulerPicksWhoseFrameRateItCounts) {
  ctx->timeFormat.timeFormat = kTimeFormatSmpteEbu;
  EXPECT_EQ(MenuIds(), kFormatItems);  // another strip: the formats alone
  EXPECT_EQ(checked, std::vector<UINT>{CMD_OPTIONS_RULER_FORMAT_SMPTE_EBU});
  // On a strip that is not the trimmer's the command has no effect, so the rate stays 25.
  TimeRuler_OnCommand(ctx, Ruler(), kCmdUseProjectFrameRate);
  EXPECT_EQ(ctx->timeFormat.frameRate, 25.0);

  // The choice is the trimmer's preference "Trimmer Uses Media Frame Rate".
  struct KeepPreference {
    // Read when `keep` is declared, before the test changes the preference; the destructor writes
    // it back however the test ends.
    int32_t kept = g_appPrefs.trimmer.useMediaFrameRate;
    ~KeepPreference() { g_appPrefs.trimmer.useMediaFrameRate = kept; }
  } keep;
  g_appPrefs.trimmer.useMediaFrameRate = 1;
  Trimmer_SetView(ctx);
  std::vector<UINT> want = {kCmdUseMediaFrameRate, kCmdUseProjectFrameRate, kSeparator};
  want.insert(want.end(), kFormatItems.begin(), kFormatItems.end());
  EXPECT_EQ(MenuIds(), want);
  EXPECT_EQ(checked, (std::vector<UINT>{kCmdUseMediaFrameRate, CMD_OPTIONS_RULER_FORMAT_SMPTE_EBU}));

  struct Row {
    UINT command;
    bool withVideo;
    double wantRate;
    UINT wantChecked;
  };
  // The rows build on each other. The last one expects 24 because the row before set it and a clip
  // without video offers nothing to replace it.
  const Row kRows[] = {
      {kCmdUseProjectFrameRate, true, 29.97, kCmdUseProjectFrameRate},
      {kCmdUseMediaFrameRate, true, 24.0, kCmdUseMediaFrameRate},
      // Media without pictures gives no rate: the choice is kept, the rate stays.
      {kCmdUseProjectFrameRate, false, 24.0, kCmdUseProjectFrameRate},
  };
  for (const Row& row : kRows) {
    // Turning the only video stream into audio leaves the clip without pictures. It is not undone,
    // which is why this row comes last.
    if (!row.withVideo) clip->GetStreamOfType(kMediaStreamVideo, 0)->type = kMediaStreamAudio;
    SCOPED_TRACE(testing::Message() << "command " << row.command << " video " << row.withVideo);
    EXPECT_EQ(TimeRuler_OnCommand(ctx, Ruler(), row.command), 0);
    EXPECT_EQ(ctx->timeFormat.frameRate, row.wantRate);
    // Called for its side effect: it refreshes `checked` after the command.
    MenuIds();
    EXPECT_EQ(checked, (std::vector<UINT>{row.wantChecked, CMD_OPTIONS_RULER_FORMAT_SMPTE_EBU}));
    EXPECT_EQ(g_appPrefs.trimmer.useMediaFrameRate, row.wantChecked == kCmdUseMediaFrameRate ? 1 : 0);
  }
}

// A trimmer that registered its choice holds it: the ruler's menu shows it
// and its commands go to it (not to the preference, which the trimmer keeps).
TEST_F(TrimmerRulerTest, TheTrimmersOwnFrameRateChoiceIsTheOneTheRulerShowsAndChanges) {
  // The callbacks capture nothing, so the state they share is static. It is reset by hand below,
  // since statics would keep their values if the test ran again in the same process.
  static bool s_media = false;
  static std::vector<bool> s_calls;
  s_media = false;
  s_calls.clear();
  static const TrimmerFrameRateChoice kChoice{[] { return s_media; }, [](bool media) {
                                                s_calls.push_back(media);
                                                s_media = media;
                                              }};
  struct KeepPreference {
    int32_t kept = g_appPrefs.trimmer.useMediaFrameRate;
    ~KeepPreference() {
      g_appPrefs.trimmer.useMediaFrameRate = kept;
      Trimmer_SetViewFrameRateChoice(nullptr);
      Trimmer_SetView(nullptr);
    }
  } keep;
  // The preference says media while the registered choice says project, so the ticked item shows
  // which of the two the ruler reads.
  g_appPrefs.trimmer.useMediaFrameRate = 1;
  ctx->timeFormat.timeFormat = kTimeFormatSmpteEbu;
  Trimmer_SetView(ctx);
  Trimmer_SetViewFrameRateChoice(&kChoice);
  MenuIds();
  EXPECT_EQ(checked, (std::vector<UINT>{kCmdUseProjectFrameRate, CMD_OPTIONS_RULER_FORMAT_SMPTE_EBU}));
  EXPECT_EQ(TimeRuler_OnCommand(ctx, Ruler(), kCmdUseMediaFrameRate), 0);
  EXPECT_EQ(s_calls, std::vector<bool>{true});
  // The choice object only records the setting; the ruler's command also applies the clip's 24
  // frames to the time format.
  EXPECT_EQ(ctx->timeFormat.frameRate, 24.0);
  MenuIds();
  EXPECT_EQ(checked, (std::vector<UINT>{kCmdUseMediaFrameRate, CMD_OPTIONS_RULER_FORMAT_SMPTE_EBU}));
  EXPECT_EQ(TimeRuler_OnCommand(ctx, Ruler(), kCmdUseProjectFrameRate), 0);
  EXPECT_EQ(s_calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(g_appPrefs.trimmer.useMediaFrameRate, 1) << "the trimmer keeps its preference itself";
}

TEST_F(TrimmerRulerTest, AnAltDragOnTheTrimmersRulerScrubsItsMediaInTheCurrentProject) {
  ScrubStart scrub;
  TimeRuler_InstallScrub(&scrub);
  ShowRange(60 * kSecond, 0, 10 * kSecond);
  const int x = TrackView_TimeToX(ctx, 5 * kSecond), y = RulerRect().top + 4;
  QZPROJECT* const current = project;
  ctx->project = nullptr;  // the trimmer's strip has no project of its own
  App_CurrentProject = current;
  Trimmer_SetView(ctx);
  {
    // Alt is held for the press alone. The mode checked afterwards shows that the drag stays a
    // scrub once it has begun, even with the key released.
    strip_test::ScopedModifiers alt(false, false, true);
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Pump();
  }
  EXPECT_EQ(TimeRuler_CursorDragMode(), kRulerCursorScrub);
  Mouse(WM_LBUTTONUP, x, y);
  Pump();
  // Put back before the first ASSERT, which could leave the test and let TearDown run without a
  // project.
  ctx->project = current;
  EXPECT_EQ(scrub.project, current);
  ASSERT_TRUE(scrub.sourceGiven);
  EXPECT_EQ(scrub.source.kind, kScrubSourceMedia);
  EXPECT_EQ(scrub.source.media, clip);
  EXPECT_EQ(scrub.source.audio, clip->FindStream(kMediaStreamAudio));
  // The index is the one SetUp gave the audio stream, not its position in the clip.
  EXPECT_EQ(scrub.source.streamIndex, 1);

  // The main timeline's scrubs name no source.
  Trimmer_SetView(nullptr);
  // Clears what the first scrub recorded; otherwise its source would still count as given.
  scrub = ScrubStart{};
  // Starts and ends the drag by direct calls, with the mode passed in, so no mouse message or key
  // state is involved.
  TimeRuler_BeginCursorDrag(ctx, Ruler(), x, y, kRulerCursorScrub);
  TimeRuler_EndCursorDrag(ctx, Ruler(), x, y, true);
  EXPECT_EQ(scrub.project, current);
  EXPECT_FALSE(scrub.sourceGiven);
}

}  // namespace
