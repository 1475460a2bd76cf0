// Video thumbnails painted from a real strip: frames come through the
// stream's reader on the cache's worker, the strip is told by the posted
// command, and the repaint shows each thumbnail in its frame's colour. The
// placement rules (per frame when zoomed in, fixed slots otherwise), ticks,
// the zigzag, stale thumbnails and frame labels are checked by pixels.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "framework/appprefs.h"
#include "kernel/dib/qzvideolevels.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "timeline/edit/eventareapaint.h"
#include "timeline/view/paint/eventpaintsettings.h"
#include "timeline/view/tests/eventareapaintfixture.h"
#include "timeline/view/tests/framestream.h"
#include "timeline/view/tests/paintbitmap.h"
#include "timeline/view/tests/stripfixture.h"
#include "timeline/view/paint/thumbnailcache.h"
#include "timeline/view/paint/thumbnailpaint.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/paint/visibleitems.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace strip_test {
namespace {

// A frame's colour as a thumbnail shows it: the reader's studio RGB made
// computer RGB for the screen (the conversion's own tests are the kernel's).
COLORREF ShownColour(int64_t n) {
  const COLORREF c = strip_test::FrameColour(n);
  // Bytes go in blue first and come out in the same order, because the conversion changes the
  // three-byte pixel in place.
  uint8_t bgr[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
  QzLevels_StudioToFull(bgr, 3, 1, 1, 3);
  return RGB(bgr[2], bgr[1], bgr[0]);
}


constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 36;
constexpr double kFps = 25.0;
// Far more than the tests show: the 8 s event covers frames 0 to 199 at normal rate and 400 frames
// at double rate, so no slot runs off the media.
constexpr int64_t kMediaFrames = 3000;  // two minutes
constexpr int kRowPixels = 80;
constexpr DWORD kArrivalTimeoutMs = 20000;

// Fixture with one video track and one event over 0 to 8 s, whose take reads from a FrameStream. A
// test paints, lets the worker read what the paint asked for, and paints again before it looks at
// pixels. The video preferences and paint settings are globals, so they are saved here and put
// back in TearDown.
class ThumbnailPaintTest : public EventAreaPaintTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    savedVideo_ = g_appPrefs.video;
    savedPaint_ = g_eventPaintSettings;
    VideoThumbs_ReleaseAll();
    ShowRowsOf(kRowPixels);
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, L"v", FALSE)));
    ASSERT_EQ(Track_AddEvent(&event, project, track, 0, 8 * kSecond), S_OK);
    event->type = 3;
    QZMEDIA* media = nullptr;
    ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\paint\\frames.avi", &media), S_OK);
    // Lengths are in units of 100 ns: 3000 * 1e7 / 25 is 1,200,000,000, which is 120 s.
    MediaStream* stream = media->AddStream(3, static_cast<int64_t>(kMediaFrames * 1e7 / kFps));
    stream->hasVideoFormat = 1;
    stream->width = kFrameWidth;
    stream->height = kFrameHeight;
    stream->SetFrameRate(kFps);
    frames = new FrameStream(kFrameWidth, kFrameHeight, kMediaFrames, kFps);
    // The reference made by new passes to the stream entry. The frames member is a plain pointer
    // beside it, with no reference of its own.
    stream->typedInterface = static_cast<IQzReadVideoStream*>(frames);
    // Kept so that TearDown can give that reference back. It stays null when an ASSERT above ends
    // the set-up early, which TearDown checks for.
    stream_ = stream;
    QZTAKE pattern{};
    // With offset 0 and normal rate, event time equals media time, so FrameAt can be given event
    // seconds directly.
    pattern.offset = 0;
    pattern.length = event->length;
    ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT may leave the worker blocked in a held read. Opening
    // the stream lets that read finish before the cache is shut down.
    if (frames) frames->Open();
    VideoThumbs_Shutdown();
    TrackView_FreeVisibleItems(ctx);
    if (stream_ && stream_->typedInterface) {
      // Released after the cache's shutdown, since the worker reads through this interface.
      stream_->typedInterface->Release();
      stream_->typedInterface = nullptr;
    }
    g_appPrefs.video = savedVideo_;
    g_eventPaintSettings = savedPaint_;
    StripTest::TearDown();
  }

  // Waits until the worker has read every asked frame, then takes the
  // arrival commands posted to the strip; false on timeout.
  bool WaitForFrames() {
    const DWORD start = GetTickCount();
    while (VideoThumbs_Outstanding() > 0) {
      // The unsigned difference stays right when the tick count wraps to zero.
      if (GetTickCount() - start > kArrivalTimeoutMs) return false;
      // Wakes for a newly posted message or after 20 ms, and leaves the message in the queue for
      // the loop below.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
    }
    MSG msg;
    // The commands are taken out and counted but not dispatched, so the strip's own handler does
    // not run for them and the tests decide when to repaint. Other WM_COMMAND messages for the
    // window are dropped uncounted.
    while (PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      if (LOWORD(msg.wParam) == kCmdThumbnailsReady) ++arrivals;
    return true;
  }
  // Paints until a paint asks for no frame the cache lacks.
  void PaintSettled(PaintBitmap& bitmap) {
    // The bitmap ends up holding the last paint, the one that found all its frames cached. A
    // failed ASSERT in here leaves this helper alone; the calling test goes on with an unsettled
    // bitmap.
    for (int round = 0; round < 8; ++round) {
      // Cleared before the paint, so that the flag afterwards speaks of this round and not of an
      // earlier one.
      ctx->interaction &= ~kInteractThumbnailsPending;
      Paint(bitmap);
      if (!(ctx->interaction & kInteractThumbnailsPending)) return;
      ASSERT_TRUE(WaitForFrames()) << "reads " << frames->reads();
    }
    ADD_FAILURE() << "thumbnails still pending";
  }
  int X(double seconds) const { return TrackView_TimeToX(ctx, int64_t(seconds * kSecond)); }
  // The small addend keeps a product that floating point leaves a hair under a whole number from
  // being cut to the frame before.
  static int64_t FrameAt(double seconds) { return static_cast<int64_t>(seconds * kFps + 1e-9); }

  QZEVENT* event = nullptr;
  FrameStream* frames = nullptr;
  // Ready commands taken by WaitForFrames since the test began; it is not reset between waits.
  int64_t arrivals = 0;

 private:
  MediaStream* stream_ = nullptr;
  AppVideoPrefs savedVideo_;
  EventPaintSettings savedPaint_;
};

TEST(ThumbnailRules, ZigzagStepAndThumbnailSize) {
  const struct {
    double rate;
    int step;
  } steps[] = {{2.0, 2}, {1.0, 4}, {0.5, 8}, {0.3, 13}, {0.0, 4}, {-2.0, 2}, {8.0, 2}};
  // The expected steps are 4 divided by the rate's magnitude, rounded down and at least 2: 4 / 0.3
  // = 13.3 gives 13, and 4 / 8 = 0.5 is raised to 2. Rate 0 counts as 1.
  for (const auto& c : steps) EXPECT_EQ(Thumb_ZigzagStep(c.rate), c.step) << c.rate;
  const struct {
    int viewHeight, width, height;
    double aspect;
    SIZE expected;
  } sizes[] = {
      {42, 640, 360, 1.0, {64, 36}},  {42, 720, 480, 0.9091, {49, 36}}, {12, 640, 360, 1.0, {1, 6}},
      {13, 640, 360, 1.0, {12, 7}},   {3, 640, 360, 1.0, {1, 0}},       {50, 360, 640, 1.0, {25, 44}},
  };
  // The height is the view's less 6, and the width follows the picture's shape, rounded: 50 gives
  // 44, and 44 * 360 / 640 = 24.75 gives 25. Below 7 lines the width falls to 1: view height 12
  // leaves 6 lines and width 1, while 13 leaves 7 and width 12.
  for (const auto& c : sizes) {
    const SIZE s = Thumb_Size(c.viewHeight, c.width, c.height, c.aspect);
    EXPECT_EQ(s.cx, c.expected.cx) << c.viewHeight << " " << c.width << "x" << c.height;
    EXPECT_EQ(s.cy, c.expected.cy) << c.viewHeight << " " << c.width << "x" << c.height;
  }
}

TEST(ThumbnailRules, FrameLabelTexts) {
  QZMEDIA media{};
  media.timeCodeFormat = 0;
  media.timeCodeStart = 0;
  wchar_t text[64];
  Thumb_FrameLabelText(&media, 41, kFps, 2, text, 64);
  EXPECT_STREQ(text, L"41") << "format 2 without a time code falls back to frame numbers";
  Thumb_FrameLabelText(&media, 41, kFps, 0, text, 64);
  EXPECT_STREQ(text, L"41");
  media.timeCodeStart = 4 * kSecond;  // 100 frames
  Thumb_FrameLabelText(&media, 41, kFps, 0, text, 64);
  EXPECT_STREQ(text, L"141") << "the media's start offset counts";
}

TEST(ThumbnailRules, ScalingAveragesTheCoveredPixels) {
  // 4 x 2 source, bottom-up: lower row red and blue, upper row white and black.
  const uint32_t source[8] = {0x00FF0000, 0x00FF0000, 0x000000FF, 0x000000FF,
                              0x00FFFFFF, 0x00FFFFFF, 0x00000000, 0x00000000};
  ThumbImage image;
  image.width = 2;
  image.height = 1;
  image.pixels.assign(2, 0);
  // Going from 4 x 2 to 2 x 1, each target pixel covers a 2 x 2 block of the source, both rows
  // included.
  Thumb_ScaleInto(reinterpret_cast<const uint8_t*>(source), 4, 2, 16, true, &image);
  // Halves round up: green is (0 + 255) / 2 = 127.5, which becomes 128 or 0x80. The mask leaves
  // the unused top byte out of the comparison.
  EXPECT_EQ(image.pixels[0] & 0xFFFFFF, 0xFF8080u);  // (red + white) / 2
  EXPECT_EQ(image.pixels[1] & 0xFFFFFF, 0x000080u);  // (blue + black) / 2
}

TEST_F(ThumbnailPaintTest, FixedSlotsShowTheirFramesAfterTheyArrive) {
  const struct {
    int shown;
    // The last slot looks just before the event's end: 8 - 1/16/25 = 7.9975 s, times 25 is 199.94,
    // so frame 199 and not 200. The middle of three falls at 99.97, frame 99, while a single slot
    // shows frame 100. The list is empty for one slot, which is checked apart before front() and
    // back() are used.
    std::vector<double> seconds;  // the frames the thumbnails show
  } cases[] = {
      {1, {}},
      {2, {0.0, 8.0 - 1.0 / 16 / kFps}},
      {3, {0.0, 4.0 - 1.0 / 32 / kFps, 8.0 - 1.0 / 16 / kFps}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    VideoThumbs_ReleaseAll();
    g_appPrefs.video.thumbnailsShown = c.shown;
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    PaintSettled(bitmap);
    const VisibleItem* piece = Piece(event);
    ASSERT_NE(piece, nullptr);
    // Thumbnails start 3 lines below the view's top; 10 more lands well inside one.
    const int y = piece->view->visible.top + 3 + 10;
    const SIZE thumb = Thumb_Size(piece->view->height, kFrameWidth, kFrameHeight, 1.0);
    if (c.shown == 1) {
      // One slot centred on the event, showing its middle frame.
      const int x = (X(0) + X(8)) / 2;
      EXPECT_EQ(bitmap.At(x, y), ShownColour(FrameAt(4.0)));
      continue;
    }
    // First slot right of the start, last ending before the end.
    EXPECT_EQ(bitmap.At(X(0) + 2 + thumb.cx / 2, y), ShownColour(FrameAt(c.seconds.front())));
    EXPECT_EQ(bitmap.At(X(8) - 2 - thumb.cx / 2, y), ShownColour(FrameAt(c.seconds.back())));
    if (c.shown == 3) EXPECT_EQ(bitmap.At((X(0) + X(8)) / 2, y), ShownColour(FrameAt(c.seconds[1])));
    if (c.shown == 2) {
      EXPECT_EQ(bitmap.At((X(0) + X(8)) / 2, y), g_eventPaintSettings.eventBodyColor) << "nothing between the ends";
    }
    // Only what is drawn is read, never the whole media.
    EXPECT_LE(frames->reads(), 3 * 4);
  }
}

TEST_F(ThumbnailPaintTest, ZoomedInEveryFrameGetsAThumbnailAndATick) {
  // One frame over more pixels than a thumbnail and its spacing: a thumbnail per frame.
  const SIZE thumb = Thumb_Size(kRowPixels - 4, kFrameWidth, kFrameHeight, 1.0);
  // By the size rule a view height of 76 gives a thumbnail 70 high and 124 wide, so a frame takes
  // 154 pixels.
  const int framePixels = thumb.cx + 30;
  // The range is 600 / 154 = 3.9 frames long, so three frames are wholly in view.
  TrackView_SetVisibleRange(ctx, 0, static_cast<int64_t>(kSecond / kFps / framePixels * 600), kRangeKeepFollowing);
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  PaintSettled(bitmap);
  const VisibleItem* piece = Piece(event);
  ASSERT_NE(piece, nullptr);
  const int y = piece->view->visible.top + 3 + 5;
  const int bottom = piece->view->visible.bottom;
  std::set<COLORREF> seen;
  const int visibleFrames = 600 / framePixels;
  for (int64_t n = 0; n < visibleFrames; ++n) {
    const int x = TrackView_TimeToX(ctx, static_cast<int64_t>(n * kSecond / kFps));
    EXPECT_EQ(bitmap.At(x + 5, y), ShownColour(n)) << "frame " << n;
    // Frame 0 starts on the event's own left edge, so no tick is looked for there.
    if (n > 0) EXPECT_EQ(bitmap.At(x, bottom - 2), kThumbTickColour) << "tick of frame " << n;
    // 10 pixels past the thumbnail is inside the 30 pixels left free before the next frame.
    EXPECT_EQ(bitmap.At(x + thumb.cx + 10, y), g_eventPaintSettings.eventBodyColor) << "between thumbnails " << n;
    seen.insert(bitmap.At(x + 5, y));
  }
  // Distinct colours show that the thumbnails differ, which the comparisons above could not if two
  // frames shared a colour.
  EXPECT_EQ(seen.size(), size_t(visibleFrames));
  EXPECT_LE(frames->reads(), visibleFrames + 2) << "only the frames in view are read";
}

TEST_F(ThumbnailPaintTest, AFrameNotYetReadShowsTheNearestOneWithAGreyLabel) {
  g_appPrefs.video.thumbnailsShown = 1;
  g_appPrefs.video.drawFrameNumbers = 1;
  g_appPrefs.video.frameNumberFormat = 0;
  // Makes a row 160 pixels high, twice the fixture's usual height.
  ctx->verticalExtent = ctx->height * kRowUnits / 160;  // tall rows: room for the label
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  PaintSettled(bitmap);
  const int64_t middle = FrameAt(4.0);
  // Lengthen the event: the middle slot now wants a later frame, which is held back.
  frames->HoldFrom(middle + 1);
  // The middle moves from 4 s to 5 s, so the slot wants frame 125. Frames from 101 on are held,
  // which leaves frame 100 as the cached one to fall back on.
  event->length = 10 * kSecond;
  // A single paint, because PaintSettled would wait for the held frame until it timed out.
  Paint(bitmap);
  const VisibleItem* piece = Piece(event);
  ASSERT_NE(piece, nullptr);
  const int x = (X(0) + X(10)) / 2;
  EXPECT_EQ(bitmap.At(x, piece->view->visible.top + 8), ShownColour(middle)) << "the nearest cached frame";
  const SIZE thumb = Thumb_Size(piece->view->height, kFrameWidth, kFrameHeight, 1.0);
  const int labelY = piece->view->visible.top + 3 + thumb.cy - 3;
  bool grey = false;
  // The whole width is searched, since the label's digits may cover any one pixel of its
  // background.
  for (int dx = -thumb.cx / 2; dx < thumb.cx / 2; ++dx) grey = grey || bitmap.At(x + dx, labelY) == kThumbStaleLabel;
  EXPECT_TRUE(grey) << "a stale thumbnail's label is on grey";
  frames->Open();
  PaintSettled(bitmap);
  EXPECT_EQ(bitmap.At(x, piece->view->visible.top + 8), ShownColour(FrameAt(5.0)));
  bool white = false;
  for (int dx = -thumb.cx / 2; dx < thumb.cx / 2; ++dx) white = white || bitmap.At(x + dx, labelY) == RGB(255, 255, 255);
  EXPECT_TRUE(white) << "the exact frame's label is on white";
}

TEST_F(ThumbnailPaintTest, APausedWorkerReadsNothingAndPauseWaitsForTheReadUnderWay) {
  g_appPrefs.video.thumbnailsShown = 1;
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  // Paused before the paint: the asked frame stays queued.
  ASSERT_EQ(VideoThumbs_PauseWorker(), 1);
  // Each pause returns the new count, and as many resumes are needed before the worker reads
  // again.
  EXPECT_EQ(VideoThumbs_PauseWorker(), 2) << "counted";
  Paint(bitmap);
  ASSERT_GT(VideoThumbs_Outstanding(), 0);
  const DWORD until = GetTickCount() + 300;
  while (GetTickCount() < until) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
  EXPECT_EQ(frames->reads(), 0);
  EXPECT_EQ(VideoThumbs_ResumeWorker(), 1);
  EXPECT_EQ(frames->reads(), 0) << "still paused at count 1";
  EXPECT_EQ(VideoThumbs_ResumeWorker(), 0);
  PaintSettled(bitmap);
  EXPECT_GE(frames->reads(), 1);
  const VisibleItem* piece = Piece(event);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(bitmap.At((X(0) + X(8)) / 2, piece->view->visible.top + 8), ShownColour(FrameAt(4.0)));

  // A read under way: the pause returns only once it is done.
  VideoThumbs_ReleaseAll();
  frames->HoldFrom(0);
  Paint(bitmap);
  // The worker must be inside the read before the pause is tried; otherwise the pause could return
  // at once and prove nothing.
  ASSERT_TRUE(frames->WaitHeld(kArrivalTimeoutMs)) << "the worker took the request and waits in the held read";
  std::atomic<bool> returned{false};
  // The pause blocks, so it runs on a thread of its own while this one opens the stream. Use no
  // ASSERT before the join: returning with the thread still joinable would end the whole process.
  std::thread pauser([&] {
    VideoThumbs_PauseWorker();
    returned = true;
  });
  Sleep(300);
  EXPECT_FALSE(returned.load()) << "waits for the held read";
  frames->Open();
  pauser.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(VideoThumbs_WorkerPauseCount(), 1);
  // The pauser's count is still in force and must be taken back before waiting, or requests left
  // in the queue would never be read.
  EXPECT_EQ(VideoThumbs_ResumeWorker(), 0);
  ASSERT_TRUE(WaitForFrames());
}

TEST_F(ThumbnailPaintTest, OffRateEventsGetAZigzagAndNoThumbnailsWhenOff) {
  const struct {
    const char* what;
    double rate;
    int shown;
    bool zigzag, thumbnails;
  } cases[] = {
      {"normal rate", 1.0, 3, false, true},
      {"double rate", 2.0, 3, true, true},
      {"thumbnails off", 1.0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VideoThumbs_ReleaseAll();
    event->rate = c.rate;
    g_appPrefs.video.thumbnailsShown = c.shown;
    PaintBitmap bitmap(kClientWidth, kClientHeight);
    PaintSettled(bitmap);
    const VisibleItem* piece = Piece(event);
    ASSERT_NE(piece, nullptr);
    const int middle = (piece->view->visible.top + piece->view->visible.bottom) / 2;
    // A column between the thumbnails, a third of the way in.
    const int x = X(8.0 / 3) + 1;
    bool black = false;
    // The line may cross this column at any height of its swing, so nine rows around the middle
    // are searched.
    for (int y = middle - 4; y <= middle + 4; ++y) black = black || bitmap.At(x, y) == RGB(0, 0, 0);
    EXPECT_EQ(black, c.zigzag);
    const SIZE thumb = Thumb_Size(piece->view->height, kFrameWidth, kFrameHeight, 1.0);
    // The first thumbnail starts 2 pixels in at normal rate and 10 pixels in at any other.
    EXPECT_EQ(bitmap.At(X(0) + (c.rate == 1.0 ? 2 : 10) + thumb.cx / 2, piece->view->visible.top + 13) ==
                  ShownColour(0),
              c.thumbnails);
  }
}

// An empty event (no take) beside the media's: its painter draws no
// thumbnails and asks its reader nothing, so the event shows its body alone.
TEST_F(ThumbnailPaintTest, AnEventWithoutATakeGetsNoThumbnails) {
  QZEVENT* empty = nullptr;
  ASSERT_EQ(Track_AddEvent(&empty, project, event->track, 8 * kSecond, 2 * kSecond), S_OK);
  empty->type = 3;
  ASSERT_EQ(empty->activeTake, nullptr);
  g_appPrefs.video.thumbnailsShown = 3;
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  PaintSettled(bitmap);
  const VisibleItem* piece = Piece(empty);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(VideoThumbs_Get(empty, false, nullptr, 0, 1), nullptr) << "no thumbnail cache is made for it";
  // Its slots hold the body's colour, none of the media's frames.
  const int y = piece->view->visible.top + 13;
  const COLORREF body = bitmap.At((X(8) + X(10)) / 2, y);
  // The event must end inside the bitmap for the columns below to be readable.
  ASSERT_LT(X(10), kClientWidth);
  for (int x = X(8) + 4; x < X(10) - 4; x += 3) {
    EXPECT_EQ(bitmap.At(x, y), body) << "x " << x;
  }
  // The media's event beside it still has its thumbnails.
  const SIZE thumb = Thumb_Size(Piece(event)->view->height, kFrameWidth, kFrameHeight, 1.0);
  EXPECT_EQ(bitmap.At(X(0) + 2 + thumb.cx / 2, Piece(event)->view->visible.top + 13), ShownColour(0));
}

TEST_F(ThumbnailPaintTest, ArrivalsGoToTheStripAndReleaseStopsThem) {
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  Paint(bitmap);
  ASSERT_TRUE(WaitForFrames());
  EXPECT_GT(arrivals, 0) << "each frame read is announced to the strip";
  // Posted commands are not merged in the queue as paint or timer messages are, so the two counts
  // can be compared exactly.
  EXPECT_EQ(arrivals, frames->reads());
  // Freeing the event's cache forgets its frames; the next paint asks again.
  const int64_t before = frames->reads();
  VideoThumbs_Release(event);
  EXPECT_EQ(VideoThumbs_Get(event, false, nullptr, 0, 1), nullptr);
  Paint(bitmap);
  ASSERT_TRUE(WaitForFrames());
  EXPECT_GT(frames->reads(), before);
}

TEST_F(ThumbnailPaintTest, AnotherActiveTakeShowsItsOwnFrames) {
  g_appPrefs.video.thumbnailsShown = 1;
  PaintBitmap bitmap(kClientWidth, kClientHeight);
  PaintSettled(bitmap);
  const int x = (X(0) + X(8)) / 2;
  const int y = Piece(event)->view->visible.top + 13;
  ASSERT_EQ(bitmap.At(x, y), ShownColour(FrameAt(4.0)));
  QZMEDIA* other = nullptr;
  ASSERT_EQ(project->mediaList.FindOrCreateByPath(L"C:\\paint\\other.avi", &other), S_OK);
  MediaStream* stream = other->AddStream(3, static_cast<int64_t>(kMediaFrames * 1e7 / kFps));
  stream->hasVideoFormat = 1;
  stream->width = kFrameWidth;
  stream->height = kFrameHeight;
  stream->SetFrameRate(kFps);
  // The last argument shifts the colours by 7 frames: frame 100 of this stream looks like frame
  // 107 of the first, which tells the takes apart.
  stream->typedInterface = static_cast<IQzReadVideoStream*>(new FrameStream(kFrameWidth, kFrameHeight, kMediaFrames, kFps, 7));
  QZTAKE pattern{};
  pattern.length = event->length;
  ASSERT_EQ(Event_AddTake(project, event, other, &pattern, TRUE, TRUE), S_OK);
  PaintSettled(bitmap);
  EXPECT_EQ(bitmap.At(x, y), ShownColour(FrameAt(4.0) + 7)) << "the new take's frame, not the old cached one";
  // The fixture releases its own stream alone, so this one is released here, after the worker is
  // gone. TearDown then shuts the cache down a second time.
  VideoThumbs_Shutdown();
  stream->typedInterface->Release();
  stream->typedInterface = nullptr;
}

}  // namespace
}  // namespace strip_test
