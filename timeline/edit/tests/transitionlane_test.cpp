// The transition lane of a video track expanded into its two layers, driven
// through the Tracks pane's window: what the hit test finds there (the
// transition between the layers, its ends, a nested event's edges, the cut
// between adjacent events, the transition's button), the layer each event is
// hit and drawn in, a drag of a transition rolling its edge as one undo step,
// the transition buttons answering with the error box, and Ctrl+Alt body
// drags choosing a trim over an overlap.
#include <algorithm>
#include <string>
#include <vector>

#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/videoeffectchain.h"
#include "timeline/edit/eventareahit.h"
#include "timeline/edit/eventbuttons.h"
#include "timeline/edit/tests/maintimelinefixture.h"
#include "timeline/edit/transitionlane.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/paint/laneicons.h"
#include "timeline/view/layout/overlapsegments.h"
#include "timeline/view/tests/namedeffect.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/paint/visibleitems.h"
#include "ui/skinlook.h"
#include "model/edit/takeedit.h"

namespace {

using namespace edit_test;

class TransitionLaneTest : public MainTimelineTest {
 protected:
  // Row 0, expanded: a [1 s, 4 s) crossfading into b [3 s, 6 s), c [6 s, 8 s)
  // cut against b. Row 1, expanded: d [3 s, 5 s) inside e [1 s, 7 s), with
  // half-second fades of its own.
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.editing.showEventButtons = 1;
    g_appPrefs.editing.enableSnapping = 0;
    g_appPrefs.autoCrossfade = 1;
    MakeTimeline({QZTRACK_VIDEO, QZTRACK_VIDEO});
    ctx->verticalExtent = 2 * kRowUnits;  // two tall rows
    for (int i = 0; i < 2; ++i) Track(i)->flags |= kTrackFlagLayersExpanded;
    a = AddEvent(0, 1 * kSecond, 3 * kSecond);
    b = AddEvent(0, 3 * kSecond, 3 * kSecond);
    c = AddEvent(0, 6 * kSecond, 2 * kSecond);
    e = AddEvent(1, 1 * kSecond, 6 * kSecond);
    d = AddEvent(1, 3 * kSecond, 2 * kSecond);
    for (QZEVENT* x : {a, b, c, d, e}) GiveTake(x);
    d->fade.fadeIn = kSecond / 2;
    d->fade.fadeOut = kSecond / 2;
    Rebuild();
  }

  void GiveTake(QZEVENT* x) {
    QZMEDIA* media = nullptr;
    const std::wstring path = L"C:\\lanes\\clip" + std::to_wstring(++takes_) + L".avi";
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
    media->AddStream(kMediaStreamVideo, 20 * kSecond);
    QZTAKE pattern{};
    pattern.length = x->length;
    ASSERT_EQ(Event_AddTake(project, x, media, &pattern, TRUE, TRUE), S_OK);
  }
  void Rebuild() {
    for (int i = 0; i < 2; ++i) Track(i)->flags |= QZTRACK_F_DIRTY;
    Project_UpdateLength(project, TRUE, FALSE);
    ctx->interaction |= kInteractHitStale;
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  int LaneY(int row, int lane) {
    RECT r{};
    EXPECT_TRUE(TrackView_ExpandedLaneRect(ctx, row, lane, &r));
    return (r.top + r.bottom) / 2;
  }
  int64_t Delta(int x0, int x1) { return TrackView_XToTime(ctx, x1) - TrackView_XToTime(ctx, x0); }
  // Selects one event alone with a click in its layer: the snapshots are
  // taken with the selection the drag makes.
  void SelectAlone(QZEVENT* x, int row) {
    Click(X(x->start + x->length / 2) + 5, LaneY(row, TrackOverlaps_EventLayer(Track(row), x)));
  }
  uint32_t PartAt(int x, int y) { return TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], x, y); }
  QZEVENT* HitEvent() { return timeline->hit.event; }
  int takes_ = 0;

 public:
  QZEVENT *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
};

TEST_F(TransitionLaneTest, EventsTakeAlternateLayersAndTheOverlapIsATwoEventSpan) {
  EXPECT_EQ(TrackOverlaps_EventLayer(Track(0), a), kLaneUpper);
  EXPECT_EQ(TrackOverlaps_EventLayer(Track(0), b), kLaneLower);
  EXPECT_EQ(TrackOverlaps_EventLayer(Track(0), c), kLaneUpper);
  OverlapSpan span{};
  ASSERT_TRUE(TrackOverlaps_Span(Track(0), TrackOverlaps_IndexAt(Track(0), 3 * kSecond + kSecond / 2), &span));
  EXPECT_EQ(span.first, b);
  EXPECT_EQ(span.second, a);
  EXPECT_EQ(span.start, 3 * kSecond);
  EXPECT_EQ(span.end, 4 * kSecond);
  EXPECT_FALSE(span.fadeOutSide);
  EXPECT_TRUE(OverlapSpan_IsOverlap(span));
}

TEST_F(TransitionLaneTest, HitPartsFollowTheLaneUnderThePointer) {
  const int slop = 2;  // pixels inside the four-pixel zones
  struct Case {
    const char* name;
    int row, lane;
    int64_t time;
    int dx;
    uint32_t part;
    QZEVENT* TransitionLaneTest::*event;
  };
  const Case cases[] = {
      {"upper layer over the overlap: a", 0, kLaneUpper, 3 * kSecond + kSecond / 2, 0, kPartEventBody,
       &TransitionLaneTest::a},
      {"lower layer over the overlap: b", 0, kLaneLower, 3 * kSecond + kSecond / 2, 0, kPartEventBody,
       &TransitionLaneTest::b},
      {"lower layer where only a plays: nothing", 0, kLaneLower, 2 * kSecond, 0, kPartTrackRow, nullptr},
      {"transition lane over the overlap", 0, kLaneTransition, 3 * kSecond + kSecond / 3, 0, kPartTransition,
       &TransitionLaneTest::b},
      {"the crossfade's end", 0, kLaneTransition, 4 * kSecond, -slop, kPartTransitionCrossfadeEnd,
       &TransitionLaneTest::b},
      {"the crossfade's start", 0, kLaneTransition, 3 * kSecond, slop, kPartEventLeftEdge, &TransitionLaneTest::b},
      {"the cut between b and c", 0, kLaneTransition, 6 * kSecond, slop, kPartTransitionCut, &TransitionLaneTest::c},
      {"transition lane over b alone", 0, kLaneTransition, 5 * kSecond, 0, kPartTrackRow, nullptr},
      {"a nested event's fade-in", 1, kLaneTransition, 3 * kSecond + kSecond / 5, 0, kPartEventLeftEdge,
       &TransitionLaneTest::d},
      {"the end of the nested fade-in", 1, kLaneTransition, 3 * kSecond + kSecond / 2, -slop,
       kPartTransitionFadeInEdge, &TransitionLaneTest::d},
      {"a nested event's fade-out", 1, kLaneTransition, 4 * kSecond + kSecond * 4 / 5, 0, kPartEventRightEdge,
       &TransitionLaneTest::d},
      {"the start of the nested fade-out", 1, kLaneTransition, 4 * kSecond + kSecond / 2, slop,
       kPartTransitionFadeOutEdge, &TransitionLaneTest::d},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const uint32_t part = PartAt(X(k.time) + k.dx, LaneY(k.row, k.lane));
    EXPECT_EQ(part, k.part);
    if (k.event) {
      EXPECT_EQ(HitEvent(), this->*k.event);
    }
  }
  // Without automatic crossfades the ends of a crossfade are the transition itself.
  g_appPrefs.autoCrossfade = 0;
  EXPECT_EQ(PartAt(X(4 * kSecond) - slop, LaneY(0, kLaneTransition)), kPartTransition);
  EXPECT_EQ(PartAt(X(3 * kSecond) + slop, LaneY(0, kLaneTransition)), kPartTransition);
}

TEST_F(TransitionLaneTest, DraggingATransitionRollsItAsOneUndoStep) {
  SelectAlone(b, 0);
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int y = LaneY(0, kLaneTransition);
  const int x0 = X(3 * kSecond + kSecond / 3);
  const int64_t d = Delta(x0, x0 + 40);
  Drag(x0, y, x0 + 40, y, 0);
  EXPECT_EQ(b->start, 3 * kSecond + d);
  EXPECT_EQ(b->start + b->length, 6 * kSecond);
  EXPECT_EQ(a->start + a->length, 4 * kSecond + d);
  EXPECT_EQ(a->start, 1 * kSecond);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before) << "undo left the project changed";
}

TEST_F(TransitionLaneTest, DraggingTheCrossfadesEndTrimsTheEarlierEvent) {
  SelectAlone(a, 0);
  const std::string before = Stored();
  const int y = LaneY(0, kLaneTransition);
  const int x0 = X(4 * kSecond) - 2;
  const int64_t d = Delta(x0, x0 + 40);
  Drag(x0, y, x0 + 40, y, 0);
  EXPECT_EQ(a->start + a->length, 4 * kSecond + d);
  EXPECT_EQ(b->start, 3 * kSecond);
  Undo();
  EXPECT_TRUE(Stored() == before) << "undo left the project changed";
}

TEST_F(TransitionLaneTest, TheTransitionButtonAnswersWithTheBoxAndChangesNothing) {
  POINT centre{};
  ASSERT_TRUE(TransitionLane_ButtonCentre(ctx, b, 0, kPartTransitionInButton, &centre));
  EXPECT_FALSE(TransitionLane_ButtonCentre(ctx, b, 0, kPartTransitionOutButton, &centre));
  ASSERT_TRUE(TransitionLane_ButtonCentre(ctx, b, 0, kPartTransitionInButton, &centre));
  EXPECT_EQ(PartAt(centre.x, centre.y), kPartTransitionInButton);
  EXPECT_EQ(HitEvent(), b);
  const std::string before = Stored();
  ScopedBoxCounter boxes;
  Click(centre.x, centre.y);
  EXPECT_EQ(boxes.boxes, 1);
  EXPECT_FALSE(boxes.text.empty());
  EXPECT_TRUE(Stored() == before) << "undo left the project changed";
  // A press that leaves the button runs nothing.
  Mouse(WM_MOUSEMOVE, centre.x, centre.y);
  Mouse(WM_LBUTTONDOWN, centre.x, centre.y, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, centre.x - 30, centre.y, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, centre.x - 30, centre.y);
  EXPECT_EQ(boxes.boxes, 1);
  // A transition too narrow for it shows none.
  TrackView_SetVisibleRange(ctx, 0, 200 * kSecond, kRangeKeepFollowing);
  EXPECT_FALSE(TransitionLane_ButtonCentre(ctx, b, 0, kPartTransitionInButton, &centre));
}

TEST_F(TransitionLaneTest, ExpandedRowsListEventsInTheirLayersAndTransitionsBetween) {
  RECT clip = {ctx->panes[kPaneEventArea]->rect.left, ctx->panes[kPaneEventArea]->rect.top,
               ctx->panes[kPaneEventArea]->rect.left + ctx->panes[kPaneEventArea]->width,
               ctx->panes[kPaneEventArea]->rect.top + ctx->panes[kPaneEventArea]->height};
  VisibleItemList* list = TrackView_BuildVisibleItems(ctx, nullptr, &clip, nullptr);
  ASSERT_NE(list, nullptr);
  RECT upper{}, lower{}, lane{};
  ASSERT_TRUE(TrackView_ExpandedLaneRect(ctx, 0, kLaneUpper, &upper));
  ASSERT_TRUE(TrackView_ExpandedLaneRect(ctx, 0, kLaneLower, &lower));
  ASSERT_TRUE(TrackView_ExpandedLaneRect(ctx, 0, kLaneTransition, &lane));
  int transitions = 0;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if (item.flags & kItemRow) continue;
    if (item.flags & kItemTransition) {
      if (item.rect.right == item.rect.left) continue;  // a cut: see below
      if (item.subject == b) {
        ++transitions;
        EXPECT_EQ(item.rect.top, lane.top);
        EXPECT_EQ(item.rect.bottom, lane.bottom);
        EXPECT_EQ(item.rect.left, X(3 * kSecond));
        EXPECT_EQ(item.rect.right, X(4 * kSecond));
        EXPECT_FALSE(item.flags & kItemTransitionOutSide);
      }
      continue;
    }
    const RECT& layer = item.subject == b ? lower : upper;
    if (item.subject == a || item.subject == b || item.subject == c) {
      EXPECT_GE(item.rect.top, layer.top);
      EXPECT_LE(item.rect.bottom, layer.bottom);
    }
  }
  EXPECT_EQ(transitions, 1);

  // Painted: the transition's strip is white between the layers; a's layer
  // shows its body where b's layer shows the empty row.
  PaintBitmap bitmap(clip.right, clip.bottom);
  TrackView_PaintTracksAndEvents(ctx, bitmap.dc(), &clip, list);
  TransitionLane_PaintButtons(ctx, bitmap.dc(), &clip);
  const int mid = (lane.top + lane.bottom) / 2;
  EXPECT_EQ(bitmap.At(X(3 * kSecond) + 6, mid), RGB(255, 255, 255));
  EXPECT_NE(bitmap.At(X(2 * kSecond), (upper.top + upper.bottom) / 2),
            bitmap.At(X(2 * kSecond), (lower.top + lower.bottom) / 2));
  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"TAVRO_TIMELINE_SHOT", path, MAX_PATH)) bitmap.Save(std::wstring(path) + L"lanes.bmp");
  VisibleItemList_Free(list);
}

// Row 0 cuts from a to b where their overlap ends and from b to c; row 1
// cuts into the nested d and back to e, and e's part behind d (d plays
// alone there) is overlaid. The lanes' icons show where no event lies.
TEST_F(TransitionLaneTest, ExpandedRowsShowTheirCutsCoveredPartsAndLaneIcons) {
  const TrackViewPane& area = *ctx->panes[kPaneEventArea];
  RECT clip = {area.rect.left, area.rect.top, area.rect.left + area.width, area.rect.top + area.height};
  VisibleItemList* list = TrackView_BuildVisibleItems(ctx, nullptr, &clip, nullptr);
  ASSERT_NE(list, nullptr);
  std::vector<std::pair<const void*, int>> cuts;  // event, x
  std::vector<const VisibleItem*> covered;
  for (int i = 0; i < list->count; ++i) {
    const VisibleItem& item = list->items[i];
    if ((item.flags & kItemTransition) && item.rect.right == item.rect.left) cuts.push_back({item.subject, item.rect.left});
    if (item.flags & kItemThirdEvent) covered.push_back(&item);
    if (item.flags & kItemThirdEvent) EXPECT_FALSE(VisibleItem_IsEventPiece(item)) << "painted by its overlay alone";
  }
  const int64_t half = kSecond / 2;
  const std::vector<std::pair<const void*, int>> expected = {
      {b, X(4 * kSecond)}, {c, X(6 * kSecond)}, {d, X(3 * kSecond + half)}, {e, X(5 * kSecond)}};
  EXPECT_EQ(cuts, expected) << "no cut before a track's first event";
  ASSERT_EQ(covered.size(), 1u);
  RECT upper1{};
  ASSERT_TRUE(TrackView_ExpandedLaneRect(ctx, 1, kLaneUpper, &upper1));
  EXPECT_EQ(covered[0]->subject, e);
  EXPECT_EQ(covered[0]->rect.left, X(3 * kSecond + half));
  EXPECT_EQ(covered[0]->rect.right, X(4 * kSecond + half));
  EXPECT_GE(covered[0]->rect.top, upper1.top);
  EXPECT_LE(covered[0]->rect.bottom, upper1.bottom);

  PaintBitmap bitmap(clip.right, clip.bottom);
  TrackView_PaintTracksAndEvents(ctx, bitmap.dc(), &clip, list);
  // Without the overlay (its item kept from painting) only the covered part changes.
  const RECT overlay = covered[0]->rect;
  const_cast<VisibleItem*>(covered[0])->flags |= kItemHidden;
  PaintBitmap plain(clip.right, clip.bottom);
  TrackView_PaintTracksAndEvents(ctx, plain.dc(), &clip, list);
  int darkened = 0, elsewhere = 0;
  for (int y = clip.top; y < clip.bottom; ++y)
    for (int x = clip.left; x < clip.right; ++x) {
      if (bitmap.At(x, y) == plain.At(x, y)) continue;
      const POINT p{x, y};
      if (PtInRect(&overlay, p) && bitmap.At(x, y) == RGB(0, 0, 0)) ++darkened;
      else ++elsewhere;
    }
  const int area4 = (overlay.right - overlay.left) * (overlay.bottom - overlay.top) / 4;
  EXPECT_GT(darkened, area4 / 2) << "one pixel in four of the covered part turns black";
  EXPECT_LE(darkened, area4 + overlay.bottom - overlay.top);
  EXPECT_EQ(elsewhere, 0);

  // The cut between b and c: a line in the outline colour across the lane.
  RECT lane0{};
  ASSERT_TRUE(TrackView_ExpandedLaneRect(ctx, 0, kLaneTransition, &lane0));
  const int mid = (lane0.top + lane0.bottom) / 2;
  EXPECT_EQ(bitmap.At(X(6 * kSecond), mid), g_eventPaintSettings.eventOutlineColor);
  EXPECT_NE(bitmap.At(X(6 * kSecond) + 3, mid), g_eventPaintSettings.eventOutlineColor);
  EXPECT_NE(bitmap.At(X(1 * kSecond), mid), g_eventPaintSettings.eventOutlineColor);

  // Lane icons at the multiples of the step before any event: the upper
  // layer's with its top half filled, the lower layer's with its bottom half.
  const int64_t step = LaneIcons_Step(ctx->visibleDuration);
  const int64_t t = (ctx->visibleStart + step - 1) / step * step;
  ASSERT_LT(X(t) + 5 + kLaneIconWidth, X(1 * kSecond)) << "the icon lies before the first event";
  RECT upper0{}, lower0{};
  ASSERT_TRUE(TrackView_ExpandedLaneRect(ctx, 0, kLaneUpper, &upper0));
  ASSERT_TRUE(TrackView_ExpandedLaneRect(ctx, 0, kLaneLower, &lower0));
  const COLORREF ink = Skin_GetColor(16);
  const int x = X(t) + 5 + kLaneIconWidth / 2;
  const int upperTop = upper0.top + (upper0.bottom - upper0.top - kLaneIconHeight) / 2;
  const int lowerTop = lower0.top + (lower0.bottom - lower0.top - kLaneIconHeight) / 2;
  EXPECT_EQ(bitmap.At(x, upperTop + 2), ink);
  EXPECT_NE(bitmap.At(x, upperTop + kLaneIconHeight - 3), ink);
  EXPECT_NE(bitmap.At(x, lowerTop + 2), ink);
  EXPECT_EQ(bitmap.At(x, lowerTop + kLaneIconHeight - 3), ink);
  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"TAVRO_TIMELINE_SHOT", path, MAX_PATH)) bitmap.Save(std::wstring(path) + L"cuts.bmp");
  VisibleItemList_Free(list);
}

// Row 0 not expanded: where a crossfades into b and b's fade-in carries a
// progress envelope, a band across the middle of the events is the
// transition; above and below it the events' own parts stay, and without
// the envelope's points there is no band.
class TransitionBandTest : public TransitionLaneTest {
 protected:
  void SetUp() override {
    TransitionLaneTest::SetUp();
    Track(0)->flags &= ~kTrackFlagLayersExpanded;
    const tQZENVELOPE_PT progress[] = {{0, 0.0f, 1, {}, 0}, {1000000, 1.0f, 1, {}, 0}};
    ASSERT_EQ(EnvelopeList_Add(&b->video.transitionEnvelopes[0], 0, 1000000, 0.0f, 1.0f, 0.0f, kEnvTransition, 2,
                               progress),
              S_OK);
    b->fade.fadeIn = kSecond;
    Rebuild();
  }
  RECT Events() {
    TrackRowLayout row{};
    EXPECT_TRUE(TrackView_LayoutTrackRow(ctx, 0, &row));
    return row.eventArea;
  }
  int BandY() { return (Events().top + Events().bottom) / 2; }
};

TEST_F(TransitionBandTest, TheBandAcrossAnOverlapIsTheTransition) {
  const int x = X(3 * kSecond + kSecond / 2);
  EXPECT_EQ(PartAt(x, BandY()), kPartTransition);
  EXPECT_EQ(HitEvent(), b);
  EXPECT_EQ(PartAt(X(4 * kSecond) - 2, BandY()), kPartTransitionCrossfadeEnd) << "the crossfade's end";
  EXPECT_EQ(PartAt(x, Events().top + 6), kPartEventBody) << "above the band";
  EXPECT_EQ(PartAt(X(5 * kSecond), BandY()), kPartEventBody) << "where b plays alone";
  EnvelopeList_Clear(&b->video.transitionEnvelopes[0]);
  EXPECT_EQ(PartAt(x, BandY()), kPartEventBody) << "no progress points, no band";
}

TEST_F(TransitionBandTest, DraggingTheBandRollsTheTransitionAsOneUndoStep) {
  Click(X(5 * kSecond), BandY());  // b alone selected, as the drag leaves it
  const std::string before = Stored();
  const int steps = UndoSteps();
  const int x0 = X(3 * kSecond + kSecond / 3);
  const int64_t d = Delta(x0, x0 + 40);
  Drag(x0, BandY(), x0 + 40, BandY(), 0);
  EXPECT_EQ(b->start, 3 * kSecond + d);
  EXPECT_EQ(a->start + a->length, 4 * kSecond + d);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(Stored() == before) << "undo left the project changed";
}

class LabelButtonTest : public MainTimelineTest {
 protected:
  // One collapsed video track: v [1 s, 7 s) with a 3-second fade-in that
  // carries a transition effect and a plain 1-second fade-out.
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.editing.showEventButtons = 1;
    MakeTimeline({QZTRACK_VIDEO});
    ctx->verticalExtent = kRowUnits;  // one tall row
    v = AddEvent(0, 1 * kSecond, 6 * kSecond);
    v->fade.fadeIn = 3 * kSecond;
    v->fade.fadeOut = kSecond;
    v->video.fadeInChain = new CVideoEffectChain();
    ASSERT_EQ(v->video.fadeInChain->InsertInstance(new NamedEffect(L"Dissolve")), S_OK);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  QZEVENT* v = nullptr;
};

TEST_F(LabelButtonTest, TheTransitionLabelsButtonIsHitAndAnswersWithTheBox) {
  POINT centre{};
  ASSERT_TRUE(TransitionLane_ButtonCentre(ctx, v, 0, kPartTransitionInButton, &centre));
  // The fade-out carries no transition: no label, no button.
  EXPECT_FALSE(TransitionLane_ButtonCentre(ctx, v, 0, kPartTransitionOutButton, &centre));
  ASSERT_TRUE(TransitionLane_ButtonCentre(ctx, v, 0, kPartTransitionInButton, &centre));
  EXPECT_EQ(centre.x, X(4 * kSecond) - 11);
  EXPECT_EQ(TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], centre.x, centre.y), kPartTransitionInButton);
  EXPECT_EQ(timeline->hit.event, v);
  // Below the label the event's body is hit.
  EXPECT_EQ(TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], centre.x, centre.y + 30), kPartEventBody);
  // (The test's effect cannot be stored, so the event is compared field by field.)
  const int steps = UndoSteps();
  ScopedBoxCounter boxes;
  Click(centre.x, centre.y);
  EXPECT_EQ(boxes.boxes, 1);
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_EQ(v->start, 1 * kSecond);
  EXPECT_EQ(v->length, 6 * kSecond);
  EXPECT_EQ(v->fade.fadeIn, 3 * kSecond);
  EXPECT_EQ(v->video.fadeInChain->Count(), 1);
  // Switched off with the event buttons.
  g_appPrefs.editing.showEventButtons = 0;
  EXPECT_FALSE(TransitionLane_ButtonCentre(ctx, v, 0, kPartTransitionInButton, &centre));
}

class CtrlAltBodyTest : public MainTimelineTest {
 protected:
  // One collapsed video track: a [1 s, 4 s) crossfading into b [3 s, 6 s).
  void SetUp() override {
    MainTimelineTest::SetUp();
    g_appPrefs.autoCrossfade = 1;
    g_appPrefs.editing.enableSnapping = 0;
    MakeTimeline({QZTRACK_VIDEO});
    a = AddEvent(0, 1 * kSecond, 3 * kSecond);
    b = AddEvent(0, 3 * kSecond, 3 * kSecond);
    Project_UpdateLength(project, TRUE, FALSE);
    MainTimeline_InvalidateEvents(ctx);
    Pump();
  }
  int64_t Delta(int x0, int x1) { return TrackView_XToTime(ctx, x1) - TrackView_XToTime(ctx, x0); }
  QZEVENT *a = nullptr, *b = nullptr;
};

TEST_F(CtrlAltBodyTest, OverAnOverlapTheIncomingEventsStartIsTrimmedElsewhereTheEventSlides) {
  const int y = RowY(0);
  const int x0 = X(3 * kSecond + kSecond / 2);
  Click(x0, y);
  ASSERT_TRUE(b->flags & QZEVENT_F_SELECTED);
  const std::string before = Stored();
  // Over the overlap the cursor is the trim's, away from it the slide's.
  {
    ScopedModifiers keys(false, true, true);
    BOOL overlap = FALSE, cut = TRUE;
    ctx->hitX = x0;
    TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], x0, y);
    EXPECT_TRUE(TrackView_OverlapAt(ctx, &overlap, &cut));
    EXPECT_TRUE(overlap);
    EXPECT_FALSE(cut);
    EXPECT_EQ(TrackView_EventAreaCursor(ctx, ctx->panes[kPaneEventArea], kPartEventBody), IDC_SIZEWE);
    ctx->hitX = X(5 * kSecond);
    TrackView_EventAreaHitTest(ctx, ctx->panes[kPaneEventArea], ctx->hitX, y);
    EXPECT_FALSE(TrackView_OverlapAt(ctx, &overlap, &cut));
    EXPECT_FALSE(overlap);
    EXPECT_EQ(TrackView_EventAreaCursor(ctx, ctx->panes[kPaneEventArea], kPartEventBody), IDC_SIZEALL);
  }
  const int64_t d = Delta(x0, x0 + 20);
  {
    ScopedModifiers keys(false, true, true);
    Drag(x0, y, x0 + 20, y, MK_CONTROL);
  }
  // The overlap's first event had its start trimmed; its end and a stayed.
  EXPECT_EQ(b->start, 3 * kSecond + d);
  EXPECT_EQ(b->start + b->length, 6 * kSecond);
  EXPECT_EQ(a->start, 1 * kSecond);
  EXPECT_EQ(a->start + a->length, 4 * kSecond);
  Undo();
  EXPECT_TRUE(Stored() == before) << "undo left the project changed";
}

}  // namespace
