// Event marks and strip overlays by pixels: the shapes of loop notches, fade
// handles and edge ticks; the notch and marker layers over events of a real
// strip (where media ends or repeats, markers at the visible start, region
// ends without labels); the snap line's dotting and glow; the placement bracket.
#include <gtest/gtest.h>

#include "media/mediamarkers.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/eventedit.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/eventmarks.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/overlay.h"
#include "timeline/view/tests/eventareapaintfixture.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/eventfree.h"
#include "model/edit/takeedit.h"
#include "skins/skincolours.h"

namespace strip_test {
namespace {

// The four colours differ from one another, so a pixel's colour tells which part of a shape put it
// there. kBody is also the fill of the test bitmaps, so a body pixel means nothing was drawn over
// it.
constexpr COLORREF kBody = RGB(255, 255, 255);
constexpr COLORREF kOutline = RGB(1, 2, 3);
constexpr COLORREF kRow = RGB(200, 210, 220);
constexpr COLORREF kLit = RGB(90, 100, 250);

// Paints a shape into a small bitmap and compares it with a picture: 'o'
// outline, 'r' row colour, 'h' highlight, '.' untouched body.
void ExpectPicture(const PaintBitmap& bitmap, int left, int top, const std::vector<const char*>& rows,
                   const char* what) {
  // A row is read up to its terminating zero, so rows may differ in length, and pixels outside the
  // picture are not compared. A picture therefore needs blank columns or rows wherever it must
  // prove that the shape stops.
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; rows[y][x]; ++x) {
      const char c = rows[y][x];
      // Any character other than 'o', 'r' and 'h' counts as body, so a mistyped letter in a
      // picture demands an untouched pixel.
      const COLORREF want = c == 'o' ? kOutline : c == 'r' ? kRow : c == 'h' ? kLit : kBody;
      EXPECT_EQ(bitmap.At(left + int(x), top + int(y)), want) << what << " at column " << x << " row " << y;
    }
}

TEST(EventMarkShapes, NotchHandleAndTick) {
  {
    PaintBitmap bitmap(20, 10, kBody);
    RECT rect = {0, 0, 20, 10};
    // The picture starts at column 7 and the notch is centred on 10, so the tip is the picture's
    // column 3, in row 4. The shape reaches three columns to each side, 7 to 13. The last two
    // arguments are an empty selection span (0 to 0), so no pixel is highlighted.
    TrackView_DrawLoopNotch(10, bitmap.dc(), &rect, kOutline, kRow, kLit, 0, 0);
    ExpectPicture(bitmap, 7, 0, {"rrrrrrr", "orrrrro", ".orrro.", "..oro..", "...o...", "......."}, "notch");
  }
  {
    // The selection span covers the notch's right half.
    PaintBitmap bitmap(20, 10, kBody);
    RECT rect = {0, 0, 20, 10};
    // The span starts at 10, the notch's own column, and that column is already highlighted: row 0
    // is 'r' for 7 to 9 and 'h' for 10 to 13. The outline keeps its colour in both halves.
    TrackView_DrawLoopNotch(10, bitmap.dc(), &rect, kOutline, kRow, kLit, 10, 20);
    ExpectPicture(bitmap, 7, 0, {"rrrhhhh", "orrhhho", ".orhho.", "..oho.."}, "notch in a selection");
  }
  {
    // Too close to either edge: nothing.
    PaintBitmap bitmap(20, 10, kBody);
    RECT rect = {0, 0, 20, 10};
    // With three columns needed on each side, a notch at 2 would start at column -1 and one at 18
    // would end at 21, past the last column 19. The whole notch is left out rather than clipped.
    TrackView_DrawLoopNotch(2, bitmap.dc(), &rect, kOutline, kRow, kLit, 0, 0);
    TrackView_DrawLoopNotch(18, bitmap.dc(), &rect, kOutline, kRow, kLit, 0, 0);
    ExpectPicture(bitmap, 0, 0, {"....................", "...................."}, "notches at the edges");
  }
  {
    PaintBitmap bitmap(20, 10, kBody);
    // The direction argument (1 or -1) points into the event, and the flag after it says whether
    // the edge's own column is painted too. The left handle fills column 2 itself. The right one,
    // without the flag, leaves column 17 as body, which is the blank last column of its picture.
    TrackView_DrawFadeHandle(bitmap.dc(), 2, 1, 1, true, kOutline, kRow, kLit, 0, 0);
    TrackView_DrawFadeHandle(bitmap.dc(), 17, 1, -1, false, kOutline, kRow, kLit, 0, 0);
    ExpectPicture(bitmap, 2, 1,
                  {"rrrrrr", "rrrrro", "rrrro.", "rrro..", "rro...", "ro....", "......"}, "left handle");
    ExpectPicture(bitmap, 12, 1,
                  {"rrrrr.", "orrrr.", ".orrr.", "..orr.", "...or.", "....o.", "......"}, "right handle, no base");
  }
  {
    PaintBitmap bitmap(12, 6, kBody);
    // A tick lies against its edge column and loses one pixel per row on the inner side: 4, 3, 2,
    // 1. From column 1 going right the first row covers 1 to 4; from column 10 going left it
    // covers 7 to 10.
    TrackView_DrawEdgeTick(bitmap.dc(), 1, 0, 1, kOutline);
    TrackView_DrawEdgeTick(bitmap.dc(), 10, 0, -1, kOutline);
    ExpectPicture(bitmap, 0, 0, {".oooo..oooo.", ".ooo....ooo.", ".oo......oo.", ".o........o.", "............"},
                  "ticks");
  }
}

TEST(EventMarkShapes, SnapGlowFadesOutRowByRow) {
  // The strength is 239 - 16 * k: 239 in row 0, 127 in row 7 and 15 in row 14. The table holds 15
  // entries, so it has to grow along with kSnapGlowRows.
  const int expected[] = {239, 223, 207, 191, 175, 159, 143, 127, 111, 95, 79, 63, 47, 31, 15};
  for (int k = 0; k < kSnapGlowRows; ++k) EXPECT_EQ(SnapLine_GlowStrength(k), expected[k]) << k;
}

constexpr int kRowPixels = 60;

// Fixture with one empty audio track in a strip with rows of known height. Tests may change the
// two global settings structures freely, because they are saved before each test and put back
// after it.
class EventMarksTest : public EventAreaPaintTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    // The settings are saved ahead of the ASSERT below. gtest still runs TearDown after a fatal
    // failure in SetUp, so the saved copies must hold real values by then.
    savedPaint_ = g_eventPaintSettings;
    savedMarks_ = g_eventMarkSettings;
    g_eventPaintSettings.showXFadeMode = 0;  // keep the fade curves out of the notch rows
    ShowRowsOf(kRowPixels);
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"a", FALSE)));
  }
  void TearDown() override {
    // The visible items hang on ctx, so they are released before the base class takes the strip
    // down.
    TrackView_FreeVisibleItems(ctx);
    g_eventPaintSettings = savedPaint_;
    g_eventMarkSettings = savedMarks_;
    StripTest::TearDown();
  }
  // An audio event over media `mediaSeconds` long (no peaks: nothing drawn inside).
  QZEVENT* AddEvent(double start, double length, double mediaSeconds, double offset, bool loop) {
    QZEVENT* e = nullptr;
    EXPECT_EQ(Track_AddEvent(&e, project, track, int64_t(start * kSecond), int64_t(length * kSecond)), S_OK);
    QZMEDIA* media = nullptr;
    // The counter gives each event a path of its own. With a repeated path FindOrCreateByPath
    // could hand back an earlier medium, and its stream length would spoil the case.
    const std::wstring path = L"C:\\marks\\m" + std::to_wstring(++mediaCount_) + L".wav";
    EXPECT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
    // This stream length is what decides where the media ends or repeats, and so where notches are
    // expected.
    MediaStream* stream = media->AddStream(2, int64_t(mediaSeconds * kSecond));
    stream->channels = 2;
    stream->sampleRate = 1000;
    QZTAKE pattern{};
    pattern.offset = int64_t(offset * kSecond);
    pattern.length = e->length;
    EXPECT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
    // The flag is set here but not cleared when `loop` is false. A test that depends on a
    // non-looping event has to clear it itself, as the stretched-event test does.
    if (loop) e->flags |= QZEVENT_F_LOOP;
    return e;
  }
  // Columns inside the piece where a notch's tip sits.
  std::vector<int> NotchTips(const PaintBitmap& bitmap, const VisibleItem* piece) const {
    // Looks for the lowest two rows of the notch picture: in row 4 the tip is outline, while in
    // row 3 the column above it is not outline and the one to its left is. Returns the columns
    // from left to right, empty if there is no notch.
    std::vector<int> tips;
    const int top = piece->view->visible.top;
    const COLORREF outline = g_eventPaintSettings.eventOutlineColor;
    // The range leaves out the fade handles. The right handle's diagonal passes through right - 3
    // in row 3 and right - 2 in row 4, which is exactly the pattern of a tip, so the scan has to
    // stop before right - 3.
    for (int x = piece->rect.left + 4; x < piece->rect.right - 3; ++x)
      if (bitmap.At(x, top + 4) == outline && bitmap.At(x, top + 3) != outline && bitmap.At(x - 1, top + 3) == outline)
        tips.push_back(x);
    return tips;
  }
  // Takes seconds on the project's time line, not within an event. The events here start at 1
  // second, so a point t seconds into one is X(1 + t).
  int X(double seconds) const { return TrackView_TimeToX(ctx, int64_t(seconds * kSecond)); }
  // Two 3-second events of 6-second media, from 1 second and from
  // `secondStart`, painted into `bitmap`, with their pieces.
  struct TwoPieces {
    QZEVENT *first, *second;
    // Either piece can be null if painting produced none for its event, so callers check both
    // before use.
    const VisibleItem *a, *b;
  };
  TwoPieces PaintTwo(PaintBitmap& bitmap, double secondStart) {
    TwoPieces two{};
    two.first = AddEvent(1, 3, 6, 0, false);
    two.second = AddEvent(secondStart, 3, 6, 0, false);
    // Both events exist before the single Paint, so the picture shows their overlap, and the
    // pieces are looked up after it.
    Paint(bitmap);
    two.a = Piece(two.first);
    two.b = Piece(two.second);
    return two;
  }

  QZTRACK* track = nullptr;

 private:
  int mediaCount_ = 0;
  EventPaintSettings savedPaint_;
  EventMarkSettings savedMarks_;
};

TEST_F(EventMarksTest, LoopNotchesWhereTheMediaEndsOrRepeats) {
  // The first notch lies at media - offset, if the event reaches that far: 3 - 1 = 2. A looping
  // event repeats it every media length: 2 - 0.5 = 1.5, then 3.5 and 5.5, while 7.5 is past the
  // 7-second event. With media longer than the event there is none.
  const struct {
    const char* what;
    double length, media, offset;
    bool loop;
    std::vector<double> at;  // seconds of the notches
  } cases[] = {
      {"media longer than the event", 4, 6, 0, false, {}},
      {"event past its media's end", 4, 3, 0, false, {3}},
      {"offset into the media", 4, 3, 1, false, {2}},
      {"looping", 7, 2, 0, true, {2, 4, 6}},
      {"looping with an offset", 7, 2, 0.5, true, {1.5, 3.5, 5.5}},
      {"loop of 5 pixels or less", 7, 0.05, 0, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QZEVENT* e = AddEvent(1, c.length, c.media, c.offset, c.loop);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    const VisibleItem* piece = Piece(e);
    ASSERT_NE(piece, nullptr);
    std::vector<int> want;
    for (double t : c.at) want.push_back(X(1 + t));
    // Comparing whole lists also catches a notch too many or too few, not just a misplaced one.
    EXPECT_EQ(NotchTips(bitmap, piece), want);
    // The next case puts its event at the same start, so this one has to go first, or the two
    // would overlap and paint over each other.
    Track_DeleteEvent(project, e, 0);
    TrackView_FreeVisibleItems(ctx);
  }
}

TEST_F(EventMarksTest, FadeHandlesCutTheTopCornersOfEachEvent) {
  QZEVENT* e = AddEvent(1, 4, 6, 0, false);
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* piece = Piece(e);
  ASSERT_NE(piece, nullptr);
  const int top = piece->view->visible.top;
  const COLORREF outline = g_eventPaintSettings.eventOutlineColor;
  const COLORREF row = g_eventPaintSettings.emptyTrackColor;
  // The handle's diagonal runs where the distance from the edge plus the distance from the top is
  // 6: (1, 5), (5, 1) and, at the right edge, (3, 3). Pixels nearer the corner show the empty
  // track's colour. The handle is over by column 8, where the top frame line is back.
  EXPECT_EQ(bitmap.At(piece->rect.left, top), row) << "corner cut";
  EXPECT_EQ(bitmap.At(piece->rect.left + 1, top + 5), outline) << "diagonal";
  EXPECT_EQ(bitmap.At(piece->rect.left + 5, top + 1), outline) << "diagonal";
  EXPECT_EQ(bitmap.At(piece->rect.right, top), row);
  EXPECT_EQ(bitmap.At(piece->rect.right - 3, top + 3), outline);
  EXPECT_EQ(bitmap.At(piece->rect.left + 8, top), outline) << "the frame past the handle";
}

TEST_F(EventMarksTest, HandlesAtEdgesInsideAnOverlapKeepTheOtherEventsColumn) {
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  const TwoPieces two = PaintTwo(bitmap, 3);  // the second overlaps the first over [3, 4)
  const VisibleItem *a = two.a, *b = two.b;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const int top = a->view->visible.top;
  const COLORREF outline = g_eventPaintSettings.eventOutlineColor;
  const COLORREF row = g_eventPaintSettings.emptyTrackColor;
  // `d` is the direction into the event from the edge column `x`. `base` says whether the handle
  // also cuts that column itself, which happens where the edge stands alone. Inside the overlap
  // the column belongs to the other event's picture as well and is kept.
  const struct {
    const char* edge;
    int x, d;
    bool base;
  } edges[] = {
      {"the first's start, alone", a->rect.left, 1, true},
      {"the second's start, inside the overlap", b->rect.left, 1, false},
      {"the first's end, inside the overlap", a->rect.right, -1, false},
      {"the second's end, alone", b->rect.right, -1, true},
  };
  for (const auto& e : edges) {
    SCOPED_TRACE(e.edge);
    EXPECT_EQ(bitmap.At(e.x + 2 * e.d, top + 4), outline) << "diagonal";
    EXPECT_EQ(bitmap.At(e.x + e.d, top + 4), row) << "corner cut";
    // Row 5 of a handle is the edge column followed by the diagonal, so with a base this pixel has
    // the row colour, and without one it must still show something else.
    EXPECT_EQ(bitmap.At(e.x, top + 5) == row, e.base) << "base column";
  }
}

TEST_F(EventMarksTest, EdgeTicksInsideAnOverlapAreTheOverlapsOwn) {
  // SetUp switches this mode off to keep the notch rows clear; the ticks are checked with it on.
  // TearDown restores the value.
  g_eventPaintSettings.showXFadeMode = 1;
  // A COLORREF holds blue in its high byte and red in its low one, so these are pure blue and
  // cyan. kNone means that neither tick colour may appear.
  constexpr COLORREF kEdgeTick = 0xFF0000, kNarrowOverlapTick = 0xFFFF00, kNone = CLR_INVALID;
  const struct {
    const char* what;
    int overlapPixels;
    COLORREF inner;  // the tick at the overlap's two edges
  } cases[] = {
      {"a wide overlap", 40, kNone},
      {"an overlap narrower than 6 pixels", 3, kNarrowOverlapTick},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    // The second start is worked out from pixels: step back overlapPixels columns from the first
    // event's end at X(4) and convert to time. The overlap thus has the wanted width whatever the
    // strip's zoom.
    const TwoPieces two = PaintTwo(bitmap, double(TrackView_XToTime(ctx, X(4) - c.overlapPixels)) / kSecond);
    const VisibleItem *a = two.a, *b = two.b;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const int top = a->view->visible.top;
    // In its fourth row a tick is down to the edge column alone, so testing top + 3 checks both
    // its height and the column it belongs to.
    EXPECT_EQ(bitmap.At(a->view->visible.left, top + 3), kEdgeTick) << "the outer start";
    EXPECT_EQ(bitmap.At(b->view->visible.right, top + 3), kEdgeTick) << "the outer end";
    // The overlap is bounded by the second event's start and the first event's end.
    for (int x : {b->view->visible.left, a->view->visible.right}) {
      if (c.inner == kNone) {
        EXPECT_NE(bitmap.At(x, top + 3), kEdgeTick) << x;
        EXPECT_NE(bitmap.At(x, top + 3), kNarrowOverlapTick) << x;
      } else {
        EXPECT_EQ(bitmap.At(x, top + 3), c.inner) << x;
      }
    }
    Track_DeleteEvent(project, two.second, 0);
    Track_DeleteEvent(project, two.first, 0);
    TrackView_FreeVisibleItems(ctx);
  }
}

TEST_F(EventMarksTest, MarkersFromTheVisibleStartAndNoLabelForRegionEnds) {
  // The event starts at 1 second and its take at 2 seconds into the media, so media time p is
  // drawn at p - 1: the markers at 2, 4 and 5 fall on 1, 3 and 4, and the one at 1 would fall on
  // 0, before the event.
  QZEVENT* e = AddEvent(1, 6, 10, 2, false);
  g_eventPaintSettings.eventOutlineColor = kNoOutlineColor;  // frames and handles out of the way
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* piece = Piece(e);
  ASSERT_NE(piece, nullptr);
  MediaMarkerTable table;
  auto entry = [](double seconds, int kind, const wchar_t* name) {
    MediaMarkerTableEntry m{};
    m.position = int64_t(seconds * kSecond);
    m.kind = kind;
    wcscpy_s(m.name, name);
    return m;
  };
  table.push_back(entry(1.0, kMarkerTableMarker, L"before"));     // before the take's offset: not drawn
  table.push_back(entry(2.0, kMarkerTableMarker, L"start"));      // exactly at the event's start
  table.push_back(entry(4.0, kMarkerTableRegionStart, L"verse"));
  table.push_back(entry(5.0, kMarkerTableRegionEnd, L"verse"));
  // Paint was needed to lay out the piece; the markers then go onto a blank bitmap, so a pixel
  // that differs from kBody comes from the marker layer.
  PaintBitmap marks(kClientWidth, kClientHeight, kBody);
  const RECT clip = {0, 0, kClientWidth, kClientHeight};
  TrackView_DrawPieceMediaMarkers(ctx, marks.dc(), &clip, piece, ctx->visibleItems, &table);
  const int top = piece->view->visible.top;
  const int bottom = piece->view->visible.bottom;
  const COLORREF marker = QzGetUIColorAbsolute(kUiColourMarker);
  const COLORREF region = QzGetUIColorAbsolute(kUiColourRegion);
  // Lines are tested near the bottom, away from the flags and labels, which are tested in the rows
  // just below the top.
  EXPECT_EQ(marks.At(X(1), bottom - 2), marker) << "marker at the visible start";
  EXPECT_EQ(marks.At(X(3), bottom - 2), region) << "region start";
  EXPECT_EQ(marks.At(X(4), bottom - 2), region) << "region end";
  EXPECT_EQ(marks.At(X(4) - 2, top + 3), region) << "a region end's flag points left";
  EXPECT_EQ(marks.At(X(0), bottom - 2), kBody) << "a marker before the take's offset is not drawn";
  // Labels: the start marker's and the region's, none after the region end.
  const COLORREF markerLabel = Marks_Brighten(marker);
  const COLORREF regionLabel = Marks_Brighten(region);
  EXPECT_EQ(marks.At(X(1) + 5, top + 4), markerLabel);
  EXPECT_EQ(marks.At(X(3) + 5, top + 4), regionLabel);
  bool afterEnd = false;
  // The region end's flag is on its left, so label colour in columns 4 to 29 to its right could
  // only come from a label.
  for (int x = X(4) + 4; x < X(4) + 30; ++x) afterEnd = afterEnd || marks.At(x, top + 4) == regionLabel;
  EXPECT_FALSE(afterEnd) << "a region end gets no label";
}

// The colour scheme's marker and region slots colour the media marks inside
// events; a slot the scheme leaves unset keeps the built-in colour.
TEST_F(EventMarksTest, MediaMarksTakeTheSchemesSlotsAndTheBuiltInColoursWhileUnset) {
  // The built-in colours are written out instead of being asked for, so a change to the defaults
  // makes the test fail.
  constexpr COLORREF kBuiltInMarker = RGB(255, 140, 0), kBuiltInRegion = RGB(0, 150, 90);
  constexpr COLORREF kSchemeMarker = RGB(34, 200, 12), kSchemeRegion = RGB(200, 20, 180);
  const struct {
    const char* what;
    bool setMarker, setRegion;
    COLORREF marker, region;
  } cases[] = {
      {"no slot set", false, false, kBuiltInMarker, kBuiltInRegion},
      {"the marker slot set", true, false, kSchemeMarker, kBuiltInRegion},
      {"both slots set", true, true, kSchemeMarker, kSchemeRegion},
  };
  QZEVENT* e = AddEvent(1, 6, 10, 0, false);
  g_eventPaintSettings.eventOutlineColor = kNoOutlineColor;
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  const VisibleItem* piece = Piece(e);
  ASSERT_NE(piece, nullptr);
  MediaMarkerTable table;
  table.resize(2);
  // With no take offset, media time p lies at p + 1 on the time line, so the two entries are
  // tested at X(3) and X(5).
  table[0].position = 2 * kSecond;
  table[0].kind = kMarkerTableMarker;
  table[1].position = 4 * kSecond;
  table[1].kind = kMarkerTableRegionStart;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Slots set by one case would carry over into the next, so each starts from none set. The
    // piece is painted once and reused, since the colours are looked up when the markers are
    // drawn.
    QzResetUIColors();
    if (c.setMarker) QzSetUIColor(kUiColourMarker, kSchemeMarker);
    if (c.setRegion) QzSetUIColor(kUiColourRegion, kSchemeRegion);
    PaintBitmap marks(kClientWidth, kClientHeight, kBody);
    const RECT clip = {0, 0, kClientWidth, kClientHeight};
    TrackView_DrawPieceMediaMarkers(ctx, marks.dc(), &clip, piece, ctx->visibleItems, &table);
    const int bottom = piece->view->visible.bottom - 2;
    EXPECT_EQ(marks.At(X(3), bottom), c.marker) << "the marker's line";
    EXPECT_EQ(marks.At(X(5), bottom), c.region) << "the region's line";
  }
  QzResetUIColors();
}

// Events whose velocity envelope plays their 10-second media faster or
// slower: a marker 4 s into the media and the media's end or repeats lie
// where the media plays them (at twice the speed 2 s and 5 s into the
// event; looping at three times the speed every 10/3 s).
TEST_F(EventMarksTest, OnAStretchedEventMarksAndNotchesLieWhereTheMediaPlays) {
  // Media time divided by the velocity gives the time into the event. At three times the speed the
  // marker comes at 4/3, 14/3 and 8 and the notches at 10/3 and 20/3; the next ones, 34/3 and 10,
  // are past the 9.5-second event. At half the speed the media would end at 20, so there is no
  // notch.
  const struct {
    const char* what;
    float velocity;
    bool loop;
    std::vector<double> notches;  // seconds into the event
    std::vector<double> markers;  // seconds into the event
  } cases[] = {
      {"twice the speed", 2.0f, false, {5}, {2}},
      {"three times the speed, looping", 3.0f, true, {10.0 / 3, 20.0 / 3}, {4.0 / 3, 4.0 / 3 + 10.0 / 3, 8}},
      {"half the speed: the media outlasts the event", 0.5f, false, {}, {8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QZEVENT* e = AddEvent(1, 9.5, 10, 0, c.loop);
    if (!c.loop) e->flags &= ~QZEVENT_F_LOOP;
    // One point at the event's start with a hold curve keeps the velocity constant for the whole
    // event, which is why a plain division gives the expected times.
    const tQZENVELOPE_PT speed[] = {{0, c.velocity, kCurveHold, {}, 0}};
    ASSERT_EQ(EnvelopeList_Add(&e->envelopes, e->start, e->length, -4.0f, 4.0f, 1.0f, kEnvVelocity, 1, speed), S_OK);
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    Paint(bitmap);
    const VisibleItem* piece = Piece(e);
    ASSERT_NE(piece, nullptr);
    const std::vector<int> tips = NotchTips(bitmap, piece);
    // The counts must match before the loop indexes both lists. Positions may then differ by one
    // column, because thirds of a second seldom fall on whole pixels.
    ASSERT_EQ(tips.size(), c.notches.size());
    for (size_t i = 0; i < tips.size(); ++i) EXPECT_NEAR(tips[i], X(1 + c.notches[i]), 1) << "notch " << i;

    MediaMarkerTable table;
    MediaMarkerTableEntry m{};
    m.position = 4 * kSecond;
    m.kind = kMarkerTableMarker;
    table.push_back(m);
    PaintBitmap marks(kClientWidth, kClientHeight, kBody);
    const RECT clip = {0, 0, kClientWidth, kClientHeight};
    TrackView_DrawPieceMediaMarkers(ctx, marks.dc(), &clip, piece, ctx->visibleItems, &table);
    const COLORREF marker = QzGetUIColorAbsolute(kUiColourMarker);
    const int y = piece->view->visible.bottom - 2;
    // Collects the left column of each marker line. A column directly beside the last one taken
    // counts as the same line, so a line up to two columns wide is entered once.
    std::vector<int> lines;
    for (int x = piece->rect.left; x < piece->rect.right; ++x)
      if (marks.At(x, y) == marker && (lines.empty() || x > lines.back() + 1)) lines.push_back(x);
    ASSERT_EQ(lines.size(), c.markers.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NEAR(lines[i], X(1 + c.markers[i]), 1) << "marker " << i;
    Track_DeleteEvent(project, e, 0);
    TrackView_FreeVisibleItems(ctx);
  }
}

TEST_F(EventMarksTest, SnapLineIsDottedOffFramesOnlyWhileAsked) {
  // At 25 frames a second a frame is kSecond / 25, so kSecond / 50 past a whole second is midway
  // between two frames. One second itself is on a frame.
  ctx->frameQuantum = 25.0;
  const int64_t between = kSecond + kSecond / 50;  // half a frame past 1 s
  const struct {
    const char* what;
    int64_t time;
    int preference;
    bool dotted;
  } cases[] = {
      {"between frames", between, 1, true},
      {"between frames, preference off", between, 0, false},
      {"on a frame", kSecond, 1, false},
  };
  TrackViewPane* area = ctx->panes[kPaneEventArea];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_appPrefs.editing.quantizeToFrames = c.preference;
    ctx->snapLineShown = 1;
    ctx->snapTime = c.time;
    ctx->snapLineColor = RGB(255, 0, 0);
    ctx->snapLineFullHeight = 0;
    // Without full height the line spans just these 40 rows, leaving room above it for the glow.
    ctx->snapLineTop = area->rect.top + 40;
    ctx->snapLineBottom = area->rect.top + 80;
    PaintBitmap bitmap(kClientWidth, kClientHeight, kBody);
    TrackView_DrawSnapLine(ctx, bitmap.dc(), nullptr);
    const int x = TrackView_TimeToX(ctx, c.time);
    // The rows that lose their side columns are those where y modulo 8 is 6 or 7. The search goes
    // down at most six rows: from 40 it stops at 46.
    int y6 = ctx->snapLineTop;
    while ((y6 & 6) != 6) ++y6;
    EXPECT_NE(bitmap.At(x, y6), kBody) << "the centre column is always drawn";
    EXPECT_EQ(bitmap.At(x + 1, y6) == kBody, c.dotted) << "side columns of rows with y & 6 == 6";
    // Two rows higher, y modulo 8 is 4 or 5, a row that keeps its full width whether or not the
    // line is dotted.
    EXPECT_NE(bitmap.At(x + 1, y6 - 2), kBody);
    // The glow above: weaker further away.
    const int nearRow = 255 - GetGValue(bitmap.At(x + 1, ctx->snapLineTop - 1));
    // The line is pure red on white, so the missing green measures how strongly a row is tinted.
    const int farRow = 255 - GetGValue(bitmap.At(x + 1, ctx->snapLineTop - 12));
    EXPECT_GT(nearRow, farRow);
    EXPECT_EQ(bitmap.At(x + 1, ctx->snapLineTop - 16), kBody) << "15 rows of glow";
    // Another pane's rectangle draws nothing outside full-height mode.
    PaintBitmap other(kClientWidth, kClientHeight, kBody);
    RECT rect = {0, 0, kClientWidth, 20};
    TrackView_DrawSnapLine(ctx, other.dc(), &rect);
    EXPECT_EQ(other.At(x, ctx->snapLineTop + 1), kBody);
  }
}

TEST_F(EventMarksTest, PlacementBracketOverItsTrack) {
  ctx->bracketShown = 1;
  ctx->bracketTrack = 0;
  // The bracket runs from 2 to 5 seconds, so its box starts at X(2) and its end bar stands at
  // X(5). The track has no events, which lets its own colour show inside the box.
  ctx->bracketStart = 2 * kSecond;
  ctx->bracketLength = 3 * kSecond;
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  TrackRowLayout layout{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &layout));
  const int top = layout.row.top;
  const COLORREF black = RGB(0, 0, 0);
  EXPECT_EQ(bitmap.At(X(3), top + 5), black) << "the line";
  EXPECT_EQ(bitmap.At(X(5) - 4, top + 2), black) << "the arrowhead's widest column";
  EXPECT_EQ(bitmap.At(X(5), top + 8), black) << "the end bar";
  EXPECT_EQ(bitmap.At(X(2), top + 20), black) << "the box's left side";
  EXPECT_EQ(bitmap.At(X(3), top + 20), TrackColor_Get(track->colorIndex)) << "inside the box";
  ctx->bracketTrack = 5;  // no such track: nothing
  // A fresh bitmap is needed, since black pixels from the first painting must not be mistaken for
  // a bracket.
  PaintBitmap none(kClientWidth, kClientHeight);
  Paint(none);
  EXPECT_NE(none.At(X(3), top + 5), black);
}

}  // namespace
}  // namespace strip_test
