// Snapping on the main timeline: a table of targets (markers, regions, event
// edges, grid, loop edges, the edit cursor) each probed exactly at the
// tolerance and one unit beyond it, at three zoom levels; the Shift
// inversion; the take's media markers under clicks, trims and split-trims;
// and frame quantizing at the common video rates against frame
// boundaries computed in exact integer arithmetic.
#include <cmath>

#include "media/medialist.h"
#include "media/mediamarkers.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/markers.h"
#include "model/core/take.h"
#include "model/core/timemapping.h"
#include "model/edit/eventsettings.h"
#include "timeline/edit/snapping/snapping.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewwindow.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/edit/takeedit.h"

namespace {

using namespace edit_test;

enum Entry { kPlain, kWithCursor };

struct SnapCase {
  const char* name;
  Entry entry;
  int64_t target;
  int32_t kind;
};

// Targets of the setup below.
const SnapCase kCases[] = {
    {"marker", kPlain, 3 * kSecond, kSnapMarker},
    {"region start", kPlain, 40 * kSecond / 10, kSnapRegion},
    {"region end", kPlain, 6 * kSecond, kSnapRegion},
    {"event start", kPlain, 8 * kSecond, kSnapEventStart},
    {"event end", kPlain, 10 * kSecond, kSnapEventEnd},
    {"grid line", kPlain, 12 * kSecond, kSnapGrid},
    {"loop start", kPlain, 14 * kSecond, kSnapLoopEdge},
    {"loop end", kPlain, 16 * kSecond, kSnapLoopEdge},
    {"edit cursor", kWithCursor, 18 * kSecond, kSnapCursor},
};

const int64_t kZooms[] = {2 * kSecond, 10 * kSecond, 60 * kSecond};

class SnappingTest : public MainTimelineTest {
 protected:
  void SetUpTargets(int64_t visible) {
    _qzmarker* marker = nullptr;
    ASSERT_EQ(Marker_Create(&marker, 3 * kSecond, 0, 0, L"m", nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &marker, 1), S_OK);
    _qzmarker* region = nullptr;
    ASSERT_EQ(Marker_Create(&region, 4 * kSecond, 2 * kSecond, 0, L"r", nullptr), S_OK);
    ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &region, 1), S_OK);
    MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO}, visible);
    // An event no longer than the transition size: no targets at its start
    // plus or end less that size.
    g_appPrefs.transitions.defaultSize = 10 * kSecond;
    AddEvent(1, 8 * kSecond, 2 * kSecond);
    g_appPrefs.editing.snapToAllEvents = 1;
    g_appPrefs.editing.snapToGrid = 1;
    ctx->gridSpacing = 12.0 * kSecond;  // lines at 0, 12 s, 24 s
    ctx->frameQuantum = 0.0;
    TrackView_SetLoopRegion(ctx, 14 * kSecond, 2 * kSecond);
    ctx->state |= kStateLoopOn;
    ctx->cursor = 18 * kSecond;
    ctx->selectionLength = 0;
    TrackView_InvalidateSnapPoints(ctx);
  }

  int64_t Snap(const SnapCase& c, int64_t t, int snapState = 1) {
    if (c.entry == kWithCursor) return TrackView_SnapTimeWithCursor(ctx, snapState, t, nullptr);
    return TrackView_SnapTime(ctx, snapState, nullptr, t);
  }
};

TEST_F(SnappingTest, EveryTargetSnapsAtTheToleranceAndNotOneUnitBeyond) {
  for (int64_t zoom : kZooms) {
    SetUpTargets(zoom);
    const int64_t tol = TrackView_SnapDistance(ctx);
    ASSERT_GT(tol, 0);
    for (const SnapCase& c : kCases) {
      for (int side : {-1, 1}) {
        const std::string where = std::string(c.name) + " zoom " + std::to_string(zoom / kSecond) + " s side " +
                                  std::to_string(side);
        const int64_t nearTime = c.target + side * tol;
        EXPECT_EQ(Snap(c, nearTime), c.target) << where;
        EXPECT_EQ(TrackView_SnapKind(ctx), c.kind) << where;
        const int64_t farTime = c.target + side * (tol + 1);
        EXPECT_NE(Snap(c, farTime), c.target) << where;
      }
    }
    MainTimeline_Destroy(timeline);
    timeline = nullptr;
    Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
  }
}

TEST_F(SnappingTest, ToleranceFollowsTheZoom) {
  SetUpTargets(kZooms[0]);
  const int64_t narrow = TrackView_SnapDistance(ctx);
  TrackView_SetVisibleRange(ctx, 0, kZooms[2], kRangeKeepFollowing);
  EXPECT_GT(TrackView_SnapDistance(ctx), narrow * 5);
  // The snap width is a pixel count: its duration is that many pixels of the view.
  EXPECT_NEAR(static_cast<double>(TrackView_SnapDistance(ctx)), static_cast<double>(PixelTime(7)), 2.0);
}

// "Snap Width (in pixels)" changed while the view stays as it is (the
// preferences' OK): the next snap takes the new width, not the width of the
// last zoom.
TEST_F(SnappingTest, AChangedSnapWidthCountsFromTheNextSnapWithoutAZoom) {
  SetUpTargets(kZooms[0]);
  const SnapCase& marker = kCases[0];
  const int64_t twentyPixelsOff = marker.target + PixelTime(20);
  EXPECT_EQ(Snap(marker, twentyPixelsOff), twentyPixelsOff) << "the factory 7 pixels reach 20";
  g_appPrefs.editing.snapWidthPixels = 40;
  EXPECT_EQ(Snap(marker, twentyPixelsOff), marker.target) << "a width of 40 pixels does not reach 20";
  g_appPrefs.editing.snapWidthPixels = 0;
  const int64_t twoPixelsOff = marker.target + PixelTime(2);
  EXPECT_EQ(Snap(marker, twoPixelsOff), twoPixelsOff) << "a width of 0 still snaps";
}

TEST_F(SnappingTest, ShiftInvertsTheSnappingSwitchForOneEdit) {
  SetUpTargets(kZooms[1]);
  const SnapCase& marker = kCases[0];
  const int64_t nearTime = marker.target + TrackView_SnapDistance(ctx) / 2;
  EXPECT_EQ(Snap(marker, nearTime, 0), nearTime);  // switch on, Shift held: no snapping
  g_appPrefs.editing.enableSnapping = 0;
  EXPECT_EQ(Snap(marker, nearTime, 1), nearTime);  // switch off
  EXPECT_EQ(Snap(marker, nearTime, 0), marker.target);  // switch off, Shift held: snaps
}

TEST_F(SnappingTest, ATimeSelectionTakesTheLoopEdgesAwayAndPlaybackTheCursor) {
  SetUpTargets(kZooms[1]);
  const int64_t nearLoop = 16 * kSecond + TrackView_SnapDistance(ctx) / 2;
  ctx->selectionLength = kSecond / 100;
  EXPECT_NE(TrackView_SnapTime(ctx, 1, nullptr, nearLoop), 16 * kSecond);
  ctx->selectionLength = 0;
  ctx->state |= kStatePlaying;
  const int64_t nearCursor = 18 * kSecond + TrackView_SnapDistance(ctx) / 2;
  // Following playback the cursor is no first-rule target, the second rule still offers it.
  EXPECT_EQ(TrackView_SnapTimeWithCursor(ctx, 1, nearCursor, nullptr), 18 * kSecond);
  EXPECT_EQ(TrackView_SnapKind(ctx), kSnapCursorOrSelectionEnd);
  ctx->state &= ~kStatePlaying;
}

TEST_F(SnappingTest, SnapPointSearchFindsTheNextTargetEachWay) {
  SetUpTargets(kZooms[1]);
  int found = 0;
  EXPECT_EQ(TrackView_SnapTimeToTargets(ctx, 3 * kSecond, 1, &found), 4 * kSecond);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(TrackView_SnapTimeToTargets(ctx, 4 * kSecond, 1, &found), 6 * kSecond);
  EXPECT_EQ(TrackView_SnapTimeToTargets(ctx, 3 * kSecond, -1, &found), 0);
  EXPECT_EQ(found, 0);
}

// An envelope point's time snaps to the boundaries of its own track's events
// even without "snap to all events": to an event's start, or to the last
// unit before an event's end (so that the point stays over the event), and
// it is not frame-quantized.
TEST_F(SnappingTest, EnvelopeTimesSnapToTheirTracksEventBoundariesWithoutQuantizing) {
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO}, 20 * kSecond);
  AddEvent(0, 2 * kSecond, 2 * kSecond);
  AddEvent(0, 6 * kSecond, 2 * kSecond);
  g_appPrefs.editing.snapToAllEvents = 0;
  g_appPrefs.editing.snapToGrid = 0;
  g_appPrefs.editing.quantizeToFrames = 1;
  ctx->frameQuantum = 30.0;
  ctx->cursor = 15 * kSecond;
  ctx->selectionLength = 0;
  TrackView_InvalidateSnapPoints(ctx);
  QZTRACK* track = Track(0);
  const int64_t tol = TrackView_SnapDistance(ctx);
  ASSERT_GT(tol, 2);
  struct BoundaryCase {
    const char* name;
    int64_t target;
  };
  const BoundaryCase cases[] = {
      {"first start", 2 * kSecond},
      {"first end", 4 * kSecond - 1},
      {"second start", 6 * kSecond},
      {"second end", 8 * kSecond - 1},
  };
  for (const BoundaryCase& c : cases) {
    for (int side : {-1, 1}) {
      const std::string where = std::string(c.name) + " side " + std::to_string(side);
      EXPECT_EQ(TrackView_SnapEnvelopeTime(ctx, track, c.target + side * tol), c.target) << where;
      EXPECT_EQ(TrackView_SnapKind(ctx), kSnapEventBoundary) << where;
      const int64_t beyond = c.target + side * (tol + 1);
      EXPECT_EQ(TrackView_SnapEnvelopeTime(ctx, track, beyond), beyond) << where << ": snapped, or was quantized";
    }
  }
  // Another track's events are no boundaries of this one.
  EXPECT_EQ(TrackView_SnapEnvelopeTime(ctx, Track(1), 2 * kSecond + tol / 2), 2 * kSecond + tol / 2);
  // The cursor comes before the boundaries.
  ctx->cursor = 2 * kSecond + tol / 2;
  EXPECT_EQ(TrackView_SnapEnvelopeTime(ctx, track, 2 * kSecond + tol / 4), ctx->cursor);
  EXPECT_EQ(TrackView_SnapKind(ctx), kSnapCursor);
}

// With the envelope tool a time under the pointer snaps to a point of the
// current envelope of the track there, once the envelope has been painted
// shown; with another tool, over another track or hidden it does not.
TEST_F(SnappingTest, TheEnvelopeToolSnapsToThePointsOfTheEnvelopeUnderThePointer) {
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO}, 20 * kSecond);
  g_appPrefs.editing.snapToAllEvents = 0;
  g_appPrefs.editing.snapToGrid = 0;
  ctx->frameQuantum = 0.0;
  ctx->cursor = 15 * kSecond;
  TrackView_InvalidateSnapPoints(ctx);
  QZTRACK* track = Track(0);
  tQZENVELOPE_PT points[2] = {};
  points[0].time = 0;
  points[1].time = 5 * kSecond;
  points[0].value = points[1].value = 1.0f;
  ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 2.0f, 1.0f, kEnvVolume, 2, points), S_OK);
  TrackRowLayout row{}, other{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &row));
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 1, &other));
  track->envelopes.displayRect = row.row;  // where the paint put the envelope
  const POINT over{row.row.left + 5, (row.row.top + row.row.bottom) / 2};
  const POINT overOther{over.x, (other.row.top + other.row.bottom) / 2};
  const int64_t tol = TrackView_SnapDistance(ctx);
  const int64_t inside = 5 * kSecond + tol / 2;
  TrackView_SetEditTool(ctx, 1);
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, &over, inside), 5 * kSecond);
  EXPECT_EQ(TrackView_SnapKind(ctx), kSnapEnvelopePoint);
  EXPECT_EQ(timeline->snap.top, row.row.top);
  EXPECT_EQ(timeline->snap.bottom, row.row.bottom);
  EXPECT_EQ(TrackView_SnapSelectionTime(ctx, 1, &over, inside), 5 * kSecond);
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, &over, 5 * kSecond + tol + 1), 5 * kSecond + tol + 1);
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, &overOther, inside), inside) << "another track's envelope";
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, nullptr, inside), inside) << "no pointer";
  Envelope* volume = EnvelopeList_Find(&track->envelopes, kEnvVolume);
  volume->flags |= 0x8;  // the paint found its type hidden
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, &over, inside), inside) << "a hidden envelope";
  volume->flags &= ~0x8u;
  track->envelopes.displayRect = RECT{0, 0, 0, 2};  // never painted
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, &over, inside), inside) << "an envelope never painted";
  track->envelopes.displayRect = row.row;
  TrackView_SetEditTool(ctx, 0);
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, &over, inside), inside) << "the normal tool";
}

// A snap to an event edge found among all tracks draws its line over every
// row with an edge at that time, not over the first row found alone.
TEST_F(SnappingTest, AnAllEventsSnapLineSpansEveryRowWithAnEdgeThere) {
  MakeTimeline({QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_AUDIO}, 20 * kSecond);
  AddEvent(0, 2 * kSecond, 8 * kSecond);
  AddEvent(2, 4 * kSecond, 6 * kSecond);
  g_appPrefs.editing.snapToAllEvents = 1;
  g_appPrefs.editing.snapToGrid = 0;
  ctx->frameQuantum = 0.0;
  ctx->cursor = 15 * kSecond;
  TrackView_InvalidateSnapPoints(ctx);
  TrackRowLayout first{}, last{};
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &first));
  ASSERT_TRUE(TrackView_LayoutTrackRow(ctx, 2, &last));
  const int64_t nearEnd = 10 * kSecond + TrackView_SnapDistance(ctx) / 2;
  ASSERT_EQ(TrackView_SnapTime(ctx, 1, nullptr, nearEnd), 10 * kSecond);
  ASSERT_EQ(TrackView_SnapKind(ctx), kSnapEventEnd);
  const SnapIndicator& line = timeline->snap;
  EXPECT_EQ(line.wholeHeight, 0);
  EXPECT_EQ(line.top, first.row.top) << "the line leaves out the first row's end";
  EXPECT_EQ(line.bottom, last.row.bottom) << "the line leaves out the last row's end";
  // An edge on one row alone keeps the line on that row.
  ASSERT_EQ(TrackView_SnapTime(ctx, 1, nullptr, 4 * kSecond + TrackView_SnapDistance(ctx) / 2), 4 * kSecond);
  EXPECT_EQ(line.top, last.row.top);
  EXPECT_EQ(line.bottom, last.row.bottom);
}

struct Rate {
  const char* name;
  int64_t num, den;  // frames per second as num / den
};
const Rate kRates[] = {{"23.976", 24000, 1001}, {"25", 25, 1}, {"29.97 drop-frame", 30000, 1001},
                       {"59.94", 60000, 1001}};

// Frame n's boundary in exact arithmetic: floor(n * 1e7 * den / num).
int64_t Boundary(int64_t n, const Rate& r) {
  const __int128 x = static_cast<__int128>(n) * 10000000 * r.den;
  __int128 q = x / r.num;
  if (x % r.num != 0 && x < 0) --q;
  return static_cast<int64_t>(q);
}

TEST_F(SnappingTest, FrameQuantizingLandsOnFrameBoundariesAtEveryRate) {
  MakeTimeline({QZTRACK_VIDEO});
  for (const Rate& r : kRates) {
    const double fps = static_cast<double>(r.num) / r.den;
    ctx->frameQuantum = fps;
    for (int64_t n : {int64_t{1}, int64_t{24}, int64_t{1799}, int64_t{107892}}) {
      const std::string where = std::string(r.name) + " frame " + std::to_string(n);
      const int64_t b = Boundary(n, r), next = Boundary(n + 1, r);
      // A third into the frame rounds down, two thirds up; the floor and the ceiling bracket it.
      const int64_t third = b + (next - b) / 3, twoThirds = b + 2 * (next - b) / 3;
      EXPECT_EQ(TrackView_QuantizeToFrame(ctx, third), b) << where;
      EXPECT_EQ(TrackView_QuantizeToFrame(ctx, twoThirds), next) << where;
      EXPECT_EQ(TrackView_QuantizeToFrameFloor(ctx, twoThirds), b) << where;
      EXPECT_EQ(TrackView_QuantizeToFrameCeil(ctx, third), next) << where;
      // Boundaries stay where they are.
      EXPECT_EQ(TrackView_QuantizeToFrame(ctx, b), b) << where;
      EXPECT_EQ(TrackView_QuantizeToFrameFloor(ctx, b), b) << where;
      EXPECT_EQ(TrackView_QuantizeToFrameCeil(ctx, b), b) << where;
    }
  }
  ctx->frameQuantum = 0.0;
  EXPECT_EQ(TrackView_QuantizeToFrameFloor(ctx, 12345), 12345);
  EXPECT_EQ(TrackView_QuantizeToFrameCeil(ctx, 12345), 12345);
}

TEST_F(SnappingTest, SnappedResultsAreQuantizedWhenTheSwitchIsOn) {
  SetUpTargets(kZooms[1]);
  g_appPrefs.editing.snapToMarkers = 0;
  g_appPrefs.editing.snapToAllEvents = 0;
  g_appPrefs.editing.snapToGrid = 0;
  ctx->state &= ~kStateLoopOn;
  ctx->frameQuantum = 25.0;
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, nullptr, 3 * kSecond + 150000), 3 * kSecond);
  EXPECT_EQ(TrackView_SnapTime(ctx, 1, nullptr, 3 * kSecond + 250000), 3 * kSecond + 400000);
}

TEST_F(SnappingTest, TrimsSnapToTheTakesLoopPointsOnTheTrimmedSideWhenAsked) {
  MakeTimeline({QZTRACK_AUDIO});
  g_appPrefs.editing.snapToAllEvents = 0;
  g_appPrefs.editing.snapToMarkers = 0;
  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\clip\\loop.wav", &media), S_OK);
  media->AddStream(kMediaStreamAudio, 2 * kSecond);
  // [1 s, 2 s] playing the 2 s medium from 0.5 s in: the loop points fall
  // where the medium would start again, 2.5 s, then 4.5 s and so on.
  QZEVENT* e = AddEvent(0, kSecond, kSecond);
  QZTAKE pattern{};
  pattern.offset = kSecond / 2;
  pattern.length = kSecond;
  ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
  const int64_t tol = TrackView_SnapDistance(ctx);
  ASSERT_GT(tol, 0);
  const int64_t first = 5 * kSecond / 2, second = 9 * kSecond / 2;
  const struct {
    const char* name;
    bool end;  // trim end, else trim start
    int enableSnapping, snapState, takeSnap;
    bool loops;
    int64_t time, expected;
    bool velocity = false;  // a velocity envelope of constant speed 1 over the event
  } cases[] = {
      {"end, just past the loop point", true, 1, 1, 1, false, first + tol / 2, first},
      {"end, up to twice the tolerance past it", true, 1, 1, 1, false, first + 2 * tol, first},
      {"end, before it: the window looks back only", true, 1, 1, 1, false, first - tol / 2, first - tol / 2},
      {"start, before it", false, 1, 1, 1, false, first - tol, first},
      {"start, past it: the window looks ahead only", false, 1, 1, 1, false, first + tol / 2, first + tol / 2},
      {"not asked", true, 1, 1, 0, false, first + tol / 2, first + tol / 2},
      {"snapping off, still asked", true, 0, 1, 1, false, first + tol / 2, first},
      {"Shift over snapping on", true, 1, 0, 1, false, first + tol / 2, first + tol / 2},
      {"a later loop of a looping event", true, 1, 1, 1, true, second + tol / 2, second},
      {"no later loop without looping", true, 1, 1, 1, false, second + tol / 2, second + tol / 2},
      {"velocity envelope, no later loop without looping", true, 1, 1, 1, false, second + tol / 2,
       second + tol / 2, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    g_appPrefs.editing.enableSnapping = k.enableSnapping;
    e->flags = k.loops ? (e->flags | QZEVENT_F_LOOP) : (e->flags & ~QZEVENT_F_LOOP);
    if (k.velocity) Event_AddEnvelope(project, e, kEnvVelocity);
    else Event_RemoveEnvelope(project, e, kEnvVelocity);
    const int64_t got = k.end ? TrackView_SnapTrimEnd(ctx, k.snapState, k.takeSnap, e, k.time)
                              : TrackView_SnapTrimStart(ctx, k.snapState, k.takeSnap, e, k.time);
    EXPECT_EQ(got, k.expected);
    EXPECT_EQ(TrackView_SnapKind(ctx), got == k.expected && got != k.time ? kSnapTakeLoopPoint : kSnapNone);
  }
  // A velocity envelope bends the media time: over a longer event the loop
  // point is where the media position enters the next loop.
  Event_RemoveEnvelope(project, e, kEnvVelocity);
  e->flags &= ~QZEVENT_F_LOOP;
  e->length = 4 * kSecond;
  ASSERT_EQ(Event_AddEnvelope(project, e, kEnvVelocity), S_OK);
  g_appPrefs.editing.enableSnapping = 1;
  const int64_t span = Take_MediaSpan(e, e->activeTake);
  auto loopOf = [&](int64_t u) {
    double velocity = 1.0;
    int point = -1;
    return (Event_VelocityIntegral(e, u - e->start, &velocity, &point) + e->activeTake->offset) / span;
  };
  int64_t crossing = e->start;
  while (loopOf(crossing) == 0) crossing += PixelTime(1);
  for (const int64_t t : {crossing + tol / 2, crossing + tol}) {
    SCOPED_TRACE(t);
    const int64_t got = TrackView_SnapTrimEnd(ctx, 1, 1, e, t);
    EXPECT_NE(got, t);
    EXPECT_EQ(loopOf(got - 1), 0);
    EXPECT_EQ(loopOf(got), 1);
    EXPECT_EQ(TrackView_SnapKind(ctx), kSnapTakeLoopPoint);
  }
}

// Media markers of the event's take: captions of a side file are markers
// of the media as the reader would give cue points.
class MediaMarkerSnapTest : public MainTimelineTest {
 protected:
  void SetUp() override {
    MainTimelineTest::SetUp();
    MakeTimeline({QZTRACK_VIDEO});
    g_appPrefs.editing.snapToAllEvents = 0;
    g_appPrefs.editing.snapToGrid = 0;
    g_appPrefs.editing.snapToMarkers = 1;
    g_appPrefs.editing.showEventMediaMarkers = 1;
    const std::wstring path = folder_ + L"\\clip.avi";
    const char captions[] =
        "Scenarist_SCC V1.0\r\n\r\n"
        "00:00:01:00\t9420 9420 94ae 94ae 9452 9452 c8e5 ecec efa1 942f 942f\r\n\r\n"
        "00:00:03:00\t942c 942c\r\n";
    HANDLE file = CreateFileW((path + L".scc").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, captions, sizeof(captions) - 1, &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
    media->flags &= ~QZMEDIA_F_OFFLINE;
    media->AddStream(kMediaStreamVideo, 20 * kSecond)->frameRate = 29.97;
    // [1 s, 5 s) playing the medium from 0.5 s in.
    e = AddEvent(0, kSecond, 4 * kSecond);
    QZTAKE pattern{};
    pattern.offset = kSecond / 2;
    pattern.length = e->length;
    ASSERT_EQ(Event_AddTake(project, e, media, &pattern, TRUE, TRUE), S_OK);
    const MediaMarkerTable* table = media->GetMarkerTable();
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->empty());
    markerTime = e->start + (*table)[0].position - pattern.offset;
    markerKind = (*table)[0].kind == kMarkerTableMarker ? kSnapMediaMarker : kSnapMediaRegion;
    ASSERT_GT(markerTime, e->start + kSecond / 10);
  }
  void TearDown() override {
    DeleteFileW((folder_ + L"\\clip.avi.scc").c_str());
    MainTimelineTest::TearDown();
  }

 public:  // the case table's lambdas reach them
  QZPROJECT* Project() { return project; }
  QZMEDIA* media = nullptr;
  QZEVENT* e = nullptr;
  int64_t markerTime = 0;
  int32_t markerKind = 0;
};

TEST_F(MediaMarkerSnapTest, ClicksTrimsAndSplitTrimsLandOnTheTakesMarkers) {
  const int64_t tol = TrackView_SnapDistance(ctx);
  ASSERT_GT(tol, PixelTime(3));
  const struct {
    const char* name;
    void (*arrange)(MediaMarkerSnapTest*);
    int64_t from;  // offset of the probe from the marker
    bool snaps;
  } cases[] = {
      {"inside the tolerance", [](MediaMarkerSnapTest*) {}, PixelTime(3), true},
      {"before it, inside", [](MediaMarkerSnapTest*) {}, -PixelTime(3), true},
      {"beyond the tolerance", [](MediaMarkerSnapTest*) {}, 3 * tol, false},
      {"media markers hidden", [](MediaMarkerSnapTest*) { g_appPrefs.editing.showEventMediaMarkers = 0; },
       PixelTime(3), false},
      {"snap to markers off", [](MediaMarkerSnapTest*) { g_appPrefs.editing.snapToMarkers = 0; }, PixelTime(3),
       false},
      {"a velocity envelope at the normal speed keeps the marker in place",
       [](MediaMarkerSnapTest* t) { Event_AddEnvelope(t->Project(), t->e, kEnvVelocity); }, PixelTime(3), true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    k.arrange(this);
    // A click on the body moves the cursor to the marker.
    const int x = X(markerTime + k.from);
    const int64_t pressed = TrackView_XToTime(ctx, x);
    Click(x, RowY(0));
    if (k.snaps) EXPECT_EQ(ctx->cursor, markerTime);
    else EXPECT_EQ(ctx->cursor, pressed);
    g_appPrefs.editing.snapToMarkers = 1;
    g_appPrefs.editing.showEventMediaMarkers = 1;
    Event_RemoveEnvelope(project, e, kEnvVelocity);
    ctx->cursor = 0;
  }
  // Trims: the end edge with the strip in an end trim, a slip-trim does not look.
  for (const auto& [mode, snaps] : {std::pair<int, bool>{7, true}, std::pair<int, bool>{26, false}}) {
    SCOPED_TRACE(mode);
    ctx->dragMode = mode;
    const int64_t t = markerTime + PixelTime(3);
    EXPECT_EQ(TrackView_SnapTrimEnd(ctx, 1, 0, e, t), snaps ? markerTime : t);
    EXPECT_EQ(TrackView_SnapKind(ctx), snaps ? markerKind : kSnapNone);
    ctx->dragMode = 0;
  }
}

// At double speed the media reaches its marker in half the time: a click
// near that place moves the cursor onto it. A start trim does not look at
// the markers of a stretched event; an end trim does.
TEST_F(MediaMarkerSnapTest, AVelocityEnvelopeMovesTheMarkerWhereTheMediaReachesIt) {
  ASSERT_EQ(Event_AddEnvelope(project, e, kEnvVelocity), S_OK);
  Envelope* velocity = EnvelopeList_Find(&e->envelopes, kEnvVelocity);
  ASSERT_NE(velocity, nullptr);
  ASSERT_EQ(Envelope_SetPointValue(velocity, 0, 2.0f), S_OK);
  const int64_t offset = e->activeTake->offset;
  const int64_t stretched = e->start + (markerTime - e->start) / 2;  // (P - offset) / 2 after the start
  ASSERT_EQ(markerTime - e->start, (*media->GetMarkerTable())[0].position - offset);
  const int x = X(stretched + PixelTime(2));
  Click(x, RowY(0));
  EXPECT_LE(std::llabs(ctx->cursor - stretched), 1) << ctx->cursor << " for " << stretched;
  EXPECT_NE(ctx->cursor, TrackView_XToTime(ctx, x));
  ctx->cursor = 0;  // the cursor is a target of its own
  ctx->dragMode = 6;  // a start trim
  EXPECT_EQ(TrackView_SnapTrimStart(ctx, 1, 0, e, stretched + PixelTime(2)), stretched + PixelTime(2));
  ctx->dragMode = 7;  // an end trim
  EXPECT_LE(std::llabs(TrackView_SnapTrimEnd(ctx, 1, 0, e, stretched + PixelTime(2)) - stretched), 1);
  ctx->dragMode = 0;
}

TEST_F(MediaMarkerSnapTest, ASplitTrimSplitsAtTheMarkerNearThePress) {
  Click(X(e->start + kSecond / 10), RowY(0));  // selected before, as the split-trim leaves it
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int x = X(markerTime + PixelTime(2));
  {
    ScopedModifiers held(true, true, true);
    Mouse(WM_MOUSEMOVE, x, RowY(0));
    Mouse(WM_LBUTTONDOWN, x, RowY(0), MK_LBUTTON | MK_SHIFT | MK_CONTROL);
    Mouse(WM_LBUTTONUP, x, RowY(0), MK_SHIFT | MK_CONTROL);
  }
  ASSERT_EQ(EventCount(0), 2);
  EXPECT_EQ(EventOf(0, 0)->start + EventOf(0, 0)->length, markerTime);
  EXPECT_EQ(EventOf(0, 1)->start, markerTime);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before);
}

}  // namespace

namespace {

// Moves and trims land on frames with quantizing on, except edits of audio
// events alone while the audio exception is on.
TEST(QuantizedEdits, AudioAloneStaysOffTheFramesOnlyWithTheException) {
  const AppPrefs saved = g_appPrefs;
  QZEVENT audio{}, video{};
  audio.type = QZTRACK_AUDIO;
  video.type = QZTRACK_VIDEO;
  const QZEVENT* audioOnly[] = {&audio, &audio};
  const QZEVENT* mixed[] = {&audio, &video};
  struct Case {
    int quantize, exception;
    const QZEVENT* const* events;
    int count;
    bool expected;
  } const cases[] = {
      {1, 0, audioOnly, 2, true},  {1, 1, audioOnly, 2, false}, {1, 1, mixed, 2, true},
      {0, 0, mixed, 2, false},     {0, 1, mixed, 2, false},     {1, 1, mixed, 1, false},
  };
  for (const Case& c : cases) {
    g_appPrefs.editing.quantizeToFrames = c.quantize;
    g_appPrefs.editing.noFrameQuantizeForAudioOnly = c.exception;
    EXPECT_EQ(TrackView_QuantizesEditOf(c.events, c.count), c.expected)
        << "quantize " << c.quantize << ", exception " << c.exception << ", events " << c.count;
  }
  g_appPrefs = saved;
}

}  // namespace
