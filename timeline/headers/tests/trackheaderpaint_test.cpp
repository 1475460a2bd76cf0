// The track list painted with a header of every kind a project shows: audio
// headers of several heights (selected with the focus, armed with its input
// meter, minimised), video headers with a compositing child and a collapsed
// group. The picture is checked at the pixels that tell the
// states apart, and saved as a bitmap when TAVRO_TRACKLIST_SHOT names a file.
#include "timeline/headers/tracklist.h"

#include "model/core/compositing.h"
#include "model/services/controlsurfacefeed.h"
#include "skins/skincolours.h"
#include "skins/surfacebankcolours.h"
#include "timeline/headers/audioheaderlayout.h"
#include "model/core/track.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/view/paint/trackcolours.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheight.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "skins/skinbitmaps.h"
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

// A skin with images of its own: the header bodies (selected and not), the
// group rows and the list's background below the last track show them,
// repeated from each part's corner; without them the parts keep the scheme's
// colours. TAVRO_SKIN_SHOT names a file for the skinned picture.
class TrackListSkinTest : public TrackListTest {
 protected:
  void TearDown() override {
    for (int i = 0; i < 5; ++i) {
      if (g_skinBitmaps.base[i].bitmap != saved_[i].bitmap) DeleteObject(g_skinBitmaps.base[i].bitmap);
      g_skinBitmaps.base[i] = saved_[i];
    }
    TrackListTest::TearDown();
  }
  void SetUp() override {
    TrackListTest::SetUp();
    for (int i = 0; i < 5; ++i) saved_[i] = g_skinBitmaps.base[i];
  }
  // An 8 by 8 image: its left half `left`, its right half `right` (0xRRGGBB).
  static HBITMAP Halves(uint32_t left, uint32_t right) {
    uint32_t pixels[64];
    for (int i = 0; i < 64; ++i) pixels[i] = (i % 8) < 4 ? left : right;
    return CreateBitmap(8, 8, 1, 32, pixels);
  }
  static uint32_t Rgb(COLORREF c) { return static_cast<uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); }
  SkinBitmap saved_[5] = {};
};

TEST_F(TrackListSkinTest, TheSkinsImagesFillBodiesGroupRowsAndTheBackground) {
  struct Element {
    int index;
    uint32_t left, right;
  } elements[] = {{kSkinTrackHeader, 0x102030, 0x405060},
                  {kSkinSelectedTrackHeader, 0x706050, 0x908070},
                  {kSkinTrackGroupHeader, 0x00A000, 0x00C000},
                  {kSkinSelectedTrackGroupHeader, 0xA000A0, 0xC000C0},
                  {kSkinBackground, 0x0000A0, 0x0000C0}};
  for (const Element& e : elements) {
    g_skinBitmaps.base[e.index].bitmap = Halves(e.left, e.right);
    ASSERT_NE(g_skinBitmaps.base[e.index].bitmap, nullptr);
  }
  // Tracks 2 and 3 grouped, track 1 selected; short tracks leave the list's
  // background below them.
  ASSERT_TRUE(SUCCEEDED(TrackGroup_Create(project, ctx, 2, 3)));
  Select({1});
  for (int i = 0; i < project->tracks->count; ++i) TrackView_SetTrackRowHeight(ctx, Track(i), 0, 40, FALSE);
  state->flags |= kListRelayout;
  Pump();
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  // The part's bottom inner line, from its corner: the image's two halves in turn.
  auto showsImage = [&](const Picture& picture, const RECT& part, int inset, const Element& e) {
    const int y = part.bottom - 1 - inset;
    int matches = 0;
    for (int x = part.left + inset; x < part.right - inset; ++x) {
      const uint32_t want = ((x - part.left) % 8) < 4 ? e.left : e.right;
      matches += picture.At(pane, POINT{x, y}) == want;
    }
    return matches * 10 >= (part.right - part.left - 2 * inset) * 9;
  };
  TrackList_ApplySkin(ctx);
  Picture picture = PaintList("TAVRO_SKIN_SHOT");
  const HeaderLayout& last = *Header(project->tracks->count - 1);
  const RECT below = {state->rows.left, last.body.bottom + 1, state->rows.right, state->rows.bottom};
  ASSERT_GT(below.bottom - below.top, 4);
  EXPECT_TRUE(showsImage(picture, Header(0)->body, 4, elements[0])) << "body (inside the focus frame)";
  EXPECT_TRUE(showsImage(picture, Header(1)->body, 2, elements[1])) << "selected body";
  // The meter column's frame continues the body's image.
  const HeaderLayout& audio = *Header(0);
  ASSERT_LT(audio.outputMeter.left, audio.outputMeter.right);
  const POINT frame = {audio.outputMeter.left, audio.outputMeter.top + 6};
  const uint32_t phase = ((frame.x - audio.body.left) % 8) < 4 ? elements[0].left : elements[0].right;
  EXPECT_EQ(picture.At(pane, frame), phase) << "meter background";
  ASSERT_LT(Header(2)->groupRow.top, Header(2)->groupRow.bottom);
  EXPECT_TRUE(showsImage(picture, Header(2)->groupRow, 2, elements[2])) << "group row";
  Track(2)->flags |= QZTRACK_F_GROUP_SELECTED;
  picture = PaintList(nullptr);
  EXPECT_TRUE(showsImage(picture, Header(2)->groupRow, 2, elements[3])) << "selected group row";
  // The background's pattern starts at the corner of the rows painted.
  const uint32_t background = picture.At(pane, POINT{below.left + 1, below.bottom - 2});
  EXPECT_TRUE(background == elements[4].left || background == elements[4].right) << std::hex << background;

  // Without images the scheme's colours come back.
  for (const Element& e : elements) {
    DeleteObject(g_skinBitmaps.base[e.index].bitmap);
    g_skinBitmaps.base[e.index].bitmap = nullptr;
  }
  picture = PaintList(nullptr);
  // Inside the focus frame (its dotted line runs 3 pixels above the body's bottom).
  const POINT inside = {Header(0)->body.left + 6, Header(0)->body.bottom - 5};
  EXPECT_EQ(picture.At(pane, inside), Rgb(TrackHeader_BodyColour(false)));
}

// An armed audio track between a video track and its compositing child: the
// family's connector runs past the audio header, whose "In" label and input
// meter show exactly as they do without the family, in wide and narrow
// lists; a label that is shown stands whole before its meter.
TEST_F(TrackListTest, AHeaderBetweenACompositingParentAndItsChildKeepsItsPixels) {
  Track(2)->flags |= QZTRACK_F_ARMED;
  TrackView_SetTrackRowHeight(ctx, Track(2), 0, 3 * (state->metrics.lineHeight + 2) + 3, FALSE);
  auto paint = [&](int childLevel) {
    Track(3)->video.compositingLevel = childLevel;
    Project_UpdateCompositingHierarchy(project);
    state->flags |= kListRelayout;
    Pump();
    return PaintList(nullptr);
  };
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  for (int width : {200, 255, 380}) {
    SCOPED_TRACE(width);
    TrackView_SetTrackListWidth(ctx, width);
    const Picture alone = paint(0);
    const Picture family = paint(1);
    const HeaderLayout& parent = *Header(1);
    const HeaderLayout& armed = *Header(2);
    ASSERT_LT(parent.childConnector.left, parent.childConnector.right);
    ASSERT_LE(parent.childConnector.top, armed.body.top);
    ASSERT_GT(parent.childConnector.bottom, armed.body.bottom) << "the connector passes the audio header";
    ASSERT_LT(armed.inputMeter.left, armed.inputMeter.right);
    if (armed.inputMeterLabel.left < armed.inputMeterLabel.right)
      EXPECT_LE(armed.inputMeterLabel.right, armed.inputMeter.left);
    int differing = 0;
    for (int y = armed.body.top; y < armed.body.bottom; ++y)
      for (int x = armed.body.left; x < armed.body.right; ++x)
        differing += alone.At(pane, POINT{x, y}) != family.At(pane, POINT{x, y});
    EXPECT_EQ(differing, 0);
    // The connector still shows beside the child's own header.
    const HeaderLayout& child = *Header(3);
    const int x = parent.childConnector.left + (parent.childConnector.right - parent.childConnector.left) / 2;
    EXPECT_NE(alone.At(pane, POINT{x, child.body.top + 2}), family.At(pane, POINT{x, child.body.top + 2}));
  }
  TrackView_SetTrackListWidth(ctx, kListDefaultWidth);
}

// A COLORREF as the painted bitmap holds it.
uint32_t BitmapPixel(COLORREF c) { return static_cast<uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)); }

// The control-surface devices as the headers hear of them: a count, and the
// devices (one bit each) that show one track.
struct SurfaceDevices final : IModelControlSurfaceFeed {
  HRESULT NotifyChange(const ControlSurfaceChangeEvent&, void*) override { return S_FALSE; }
  int IsActive() override { return 0; }
  void RefreshChannelList() override {}
  int DeviceCount() override { return devices; }
  uint32_t TrackChannelGroup(const void* track) override { return track == shown ? bits : 0; }
  int devices = 0;
  const void* shown = nullptr;
  uint32_t bits = 0;
};

// With devices an audio or video header gives up a column per device at its
// left (past a video track's compositing indent), and each device that shows
// the track fills its column in its bank colour (the scheme's stripe
// colours); the others keep the header's background.
TEST_F(TrackListTest, HeadersShowAColumnPerSurfaceDeviceInTheColoursOfThoseThatShowTheTrack) {
  const COLORREF stripes[3] = {RGB(0, 200, 0), RGB(255, 0, 128), RGB(20, 40, 240)};
  for (int i = 0; i < 3; ++i) SkinColors_ActiveSet().stripes[i] = stripes[i];
  SkinColors_SelectState(Skin_IsSchemeOn(), kColourStateToLive);
  ASSERT_EQ(ControlSurface_GetBankColor(7), stripes[1]) << "device 7 takes the second stripe colour";
  SurfaceDevices feed;
  IModelControlSurfaceFeed* previous = ModelServices_GetControlSurfaceFeed();
  ModelServices_SetControlSurfaceFeed(&feed);
  const TrackViewPane& pane = *ctx->panes[kPaneTrackList];
  for (int row : {0, 1}) {  // an audio track, a video track
    SCOPED_TRACE(row == 0 ? "audio" : "video");
    feed.shown = Track(row);
    const int other = row + 2;  // a track of the same type that no device shows
    for (int r : {row, other}) TrackView_SetTrackRowHeight(ctx, Track(r), 0, 3 * (state->metrics.lineHeight + 2) + 3, FALSE);
    auto layout = [&](int devices) {
      feed.devices = devices;
      state->flags |= kListRelayout;
      Pump();
      return *Header(row);
    };
    const HeaderLayout without = layout(0);
    EXPECT_GE(without.surfaceStrip.left, without.surfaceStrip.right) << "no devices, no strip";
    const struct {
      int devices;
      uint32_t bits;
    } cases[] = {{3, 0}, {3, 0x1}, {3, 0x6}, {2, 0x3}};
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.devices << " devices, shown on 0x" << std::hex << c.bits);
      feed.bits = c.bits;
      const HeaderLayout with = layout(c.devices);
      ASSERT_EQ(with.surfaceStrip.right - with.surfaceStrip.left, c.devices * kSurfaceStripCell);
      EXPECT_EQ(with.minimize.left, without.minimize.left + c.devices * kSurfaceStripCell) << "the controls move right";
      const HeaderLayout& unshown = *Header(other);
      EXPECT_EQ(unshown.surfaceStrip.right - unshown.surfaceStrip.left, c.devices * kSurfaceStripCell);
      const Picture picture = PaintList(nullptr);
      for (int device = 0; device < c.devices; ++device) {
        const bool shows = (c.bits >> device) & 1;
        for (int x = 0; x < kSurfaceStripCell; ++x) {
          const POINT p{with.surfaceStrip.left + device * kSurfaceStripCell + x,
                        (with.surfaceStrip.top + with.surfaceStrip.bottom) / 2};
          if (shows) EXPECT_EQ(picture.At(pane, p), BitmapPixel(stripes[device])) << "device " << device << " x " << x;
          else EXPECT_NE(picture.At(pane, p), BitmapPixel(stripes[device])) << "device " << device << " x " << x;
          const POINT q{unshown.surfaceStrip.left + device * kSurfaceStripCell + x,
                        (unshown.surfaceStrip.top + unshown.surfaceStrip.bottom) / 2};
          EXPECT_NE(picture.At(pane, q), BitmapPixel(stripes[device])) << "unshown track, device " << device;
        }
      }
    }
  }
  ModelServices_SetControlSurfaceFeed(previous);
  SkinColors_Reset();
}

}  // namespace
