// The track list painted with a header of every kind a project shows: audio
// headers of several heights (selected with the focus, armed with its input
// meter, minimised), video headers with a compositing child and a collapsed
// group. The picture is checked at the pixels that tell the
// states apart, and saved as a bitmap when TAVRO_TRACKLIST_SHOT names a file.
#include "timeline/rulers/tracklist.h"

#include "model/core/compositing.h"
#include "model/core/track.h"
#include "timeline/rulers/tests/tracklistfixture.h"
#include "timeline/rulers/trackcolours.h"
#include "timeline/rulers/trackheader.h"
#include "timeline/rulers/tracklistfocus.h"
#include "timeline/rulers/trackgroup.h"
#include "timeline/rulers/trackheight.h"
#include "timeline/view/trackrowlayout.h"
#include "ui/skinlook.h"

namespace {

using namespace tracklist_test;

constexpr int kShotHeight = 860;
constexpr int kShotListWidth = 380;

class TrackListPictureTest : public TrackListTest {
 protected:
  std::initializer_list<int> TrackTypes() const override {
    static const std::initializer_list<int> kTypes = {QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_VIDEO,
                                                      QZTRACK_VIDEO, QZTRACK_AUDIO, QZTRACK_AUDIO, QZTRACK_AUDIO,
                                                      QZTRACK_AUDIO};
    return kTypes;
  }
  void TearDown() override {
    TrackView_SetTrackListWidth(ctx, kListDefaultWidth);
    TrackListTest::TearDown();
  }
  void Rows(int row, int rows) {
    TrackView_SetTrackRowHeight(ctx, Track(row), 0, rows * (state->metrics.lineHeight + 2) + 3, FALSE);
  }
  static uint32_t Rgb(COLORREF c) { return static_cast<uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); }
};

TEST_F(TrackListPictureTest, HeadersOfEveryTrackKindShowTheirState) {
  const wchar_t* names[] = {L"Dialogue", L"Narration", L"Titles", L"Logo", L"Backdrop", L"Ambience", L"Kick", L"Snare",
                            L"Hat"};
  for (int i = 0; i < project->tracks->count; ++i) Track_SetName(project, Track(i), names[i]);
  TrackView_SetTrackListWidth(ctx, kShotListWidth);
  Rows(0, 5);
  Rows(1, 3);
  Rows(2, 3);
  Rows(3, 2);
  Rows(4, 2);
  Track(0)->flags |= QZTRACK_F_MUTE;
  Track(1)->flags |= QZTRACK_F_ARMED;
  Track(2)->flags |= QZTRACK_F_SOLO;
  Track(2)->colorIndex = 2;
  Track(3)->video.compositingLevel = 1;  // a compositing child of "Titles"
  Project_UpdateCompositingHierarchy(project);
  Track(4)->colorIndex = 5;
  TrackView_ToggleTrackMinimized(ctx, 5);
  // "Drums": Kick, Snare and Hat, collapsed to its group header row.
  Select({6, 7, 8});
  ASSERT_TRUE(SUCCEEDED(TrackGroup_Create(project, ctx, 6, 8)));
  Track_SetGroupName(project, Track(6), L"Drums");
  ASSERT_TRUE(SUCCEEDED(TrackGroup_SetCollapsed(project, ctx, 6, true, true)));
  Select({});
  TrackView_SetFocusTrack(ctx, 0, kFocusSelectAlone);
  MoveWindow(window, 0, 0, kStripWidth, kShotHeight, TRUE);
  Pump();
  ctx->verticalPosition = 0;
  ctx->verticalExtent = static_cast<int32_t>(TrackView_TotalRowUnits(ctx));
  state->flags |= kListRelayout;
  Pump();
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  const Picture picture = PaintList("TAVRO_TRACKLIST_SHOT");
  const HeaderLayout* h[9];
  for (int i = 0; i < 9; ++i) h[i] = Header(i);
  auto at = [&](const RECT& r, int dx = 3, int dy = 3) { return picture.At(pane, POINT{r.left + dx, r.top + dy}); };

  // The focus track's number box carries the white focus square; the others not.
  ASSERT_LT(h[0]->numberBox.left, h[0]->numberBox.right);
  EXPECT_EQ(at(h[0]->numberBox), 0xFFFFFFu);
  EXPECT_NE(at(h[2]->numberBox), 0xFFFFFFu);
  EXPECT_EQ(at(h[2]->numberBox, 12, 12), Rgb(TrackHeader_TrackColour(2))) << "the number box in the track's colour";
  // A selected body is lighter than an unselected one.
  const POINT body0 = {h[0]->body.right - 4, h[0]->body.bottom - 4};
  const POINT body1 = {h[1]->body.right - 4, h[1]->body.bottom - 4};
  EXPECT_NE(picture.At(pane, body0), picture.At(pane, body1));
  // Lit mute, solo and arm; the armed track's input meter row.
  EXPECT_EQ(at(h[0]->mute), 0xC83C28u);
  EXPECT_EQ(at(h[2]->solo), 0xDCAA00u);
  ASSERT_LT(h[1]->arm.left, h[1]->arm.right);
  EXPECT_EQ(at(h[1]->arm), 0xC80000u);
  EXPECT_LT(h[1]->inputMeter.left, h[1]->inputMeter.right);
  // The compositing child stands indented under its parent, which shows the
  // children's motion and compositing buttons under its height tabs.
  EXPECT_LT(h[2]->parentMotion.left, h[2]->parentMotion.right);
  EXPECT_EQ(h[3]->numberBox.left - h[2]->numberBox.left, kCompositingIndent);
  // A video track below a child may become its sibling's child: make child is live there.
  EXPECT_TRUE(h[4]->canNest);
  EXPECT_FALSE(h[2]->canNest) << "the first video track has no track to nest under";
  // The minimised track is one line; the collapsed group shows its header row alone.
  EXPECT_LT(h[5]->body.bottom - h[5]->body.top, h[2]->body.bottom - h[2]->body.top);
  EXPECT_LT(h[6]->groupRow.top, h[6]->groupRow.bottom);
  EXPECT_EQ(h[7]->body.right, 0);
  EXPECT_EQ(h[8]->body.right, 0);
}

}  // namespace
