/*
 * Checks a project's video contexts from the outside: a setter changes a context's settings, a
 * recompute derives the preview size and effective quality from them, and a getter or the settings
 * themselves show the result. Side effects are read in two more places, the bits gathered in the
 * project's change word and the counters of the preview service, so tests that rely on these take
 * a starting value or clear the word before they act. Raw writes to the settings stand for changes
 * no recompute has seen. The last test adds a second thread that reads while the first one writes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/core/project.h"
#include "model/tests/model_fixture.h"
#include "model/video/videocontext.h"
#include "preview/trimmerpreview.h"
#include "video/frames/previewbuffers.h"
#include "model/core/projectenginelists.h"
#include "video/frames/videoenginemodelservice.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// The engine service goes in before the base set-up and comes out after the base tear-down, so
// whatever the base does with the project runs with the service installed.
class VideoContextTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelServices_SetVideoEngine(VideoEngine_ModelService());
    ModelTest::SetUp();
  }
  void TearDown() override {
    // The trimmer flag is not part of the project, so it is reset here or it would change which
    // context counts as active in the next test.
    Shell_SetTrimmerVideoInPreview(FALSE);
    ModelTest::TearDown();
    ModelServices_SetVideoEngine(nullptr);
  }
  // Hands out the live settings, not a copy: a write through it skips the recompute. The context
  // is dereferenced unchecked, so the index must be valid.
  QZVIDEOCONTEXTSETTINGS& Settings(int index) { return Project_GetVideoContext(project, index)->settings; }
  // The null arguments and the rate of 0.0 leave the other properties as they are. A failed ASSERT
  // ends this helper, not the test that called it.
  void SetSize(int index, int32_t width, int32_t height) {
    const int32_t size[2] = {width, height};
    ASSERT_EQ(Project_SetVideoFormat(project, index, 0, nullptr, size, nullptr, nullptr, nullptr, 0.0), S_OK);
  }
  // Reading and clearing are one atomic step, so the next call reports just the bits raised in
  // between.
  uint32_t TakeChanges() { return static_cast<uint32_t>(InterlockedExchange(&project->changeWord, 0)); }
};

TEST_F(VideoContextTest, PreviewSizeFollowsQualityAndDivisors) {
  // With playback quality in use, a side is divided by the divisor and, at quality 1, by two more:
  // 720 / 2 / 2 = 180. The last row has divisor 1 and still gets 1920 / 2 = 960, so that halving
  // comes from the quality alone. Its idle quality of 2 also shows which of the two qualities was
  // picked.
  struct Case {
    int32_t width, height, idle, playback, divisor, usePlayback;
    int32_t previewWidth, previewHeight, effectiveQuality;
  } const cases[] = {
      {720, 480, 1, 1, 2, 1, 180, 120, 1},   // draft playback halves again
      {720, 480, 1, 1, 2, 0, 720, 480, 1},   // idle quality: the frame itself
      {720, 480, 3, 3, 2, 1, 360, 240, 3},
      {1, 1, 3, 3, 4, 1, 1, 1, 3},           // never below one pixel
      {1920, 1080, 2, 1, 1, 1, 960, 540, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.playback << " /" << c.divisor);
    SetSize(0, c.width, c.height);
    // TRUE addresses the idle quality. S_FALSE is a success code too, so the exact value is
    // compared instead of testing for success.
    ASSERT_EQ(Project_SetPreviewQuality(project, 0, c.idle, TRUE), S_FALSE);
    const int32_t divisors[2] = {c.divisor, c.divisor};
    ASSERT_EQ(Project_SetPreviewScale(project, 0, divisors, c.playback, c.usePlayback), S_OK);
    int32_t size[2] = {};
    int32_t quality = -1;
    ASSERT_EQ(Project_GetPreviewFrameInfo(project, 0, size, nullptr, nullptr, nullptr, &quality), S_OK);
    EXPECT_EQ(size[0], c.previewWidth);
    EXPECT_EQ(size[1], c.previewHeight);
    EXPECT_EQ(quality, c.effectiveQuality);
    EXPECT_EQ(Project_GetPreviewQuality(project, 0, FALSE), c.effectiveQuality);
  }
}

TEST_F(VideoContextTest, DisplayAspectAndRotation) {
  SetSize(0, 720, 480);
  tQZVIDEOEXTENSION format{};
  // The display aspect is the frame's aspect times the pixel aspect: 720 / 480 * 0.9 = 1.35.
  VideoExtension_Init(&format, 25.0, 0, 0.9);
  ASSERT_EQ(Project_SetVideoFormat(project, 0, 0, &format, nullptr, nullptr, nullptr, nullptr, 0.0), S_OK);
  EXPECT_NEAR(Project_GetDisplayAspect(project, 0), 1.35, 1e-12);

  const int32_t quarter = 1;
  ASSERT_EQ(Project_SetVideoFormat(project, 0, 0, nullptr, nullptr, &quarter, nullptr, nullptr, 0.0), S_OK);
  // A quarter turn swaps the sides and inverts the pixel aspect, which gives about 0.741 instead
  // of 1.35.
  EXPECT_NEAR(Project_GetDisplayAspect(project, 0), (1 / 0.9) * 480.0 / 720.0, 1e-12);
  EXPECT_EQ(Project_GetActiveRotation(project), 1);

  // Without a rotation output the format comes back turned.
  int32_t size[2] = {};
  tQZVIDEOEXTENSION out{};
  EXPECT_DOUBLE_EQ(Project_GetVideoFormat(project, 0, nullptr, &out, size, nullptr, nullptr, nullptr), 25.0);
  EXPECT_EQ(size[0], 480);
  EXPECT_EQ(size[1], 720);
  EXPECT_NEAR(out.pixelAspect, 1 / 0.9, 1e-12);
  // A caller that asks for the rotation gets the frame unturned, plus the turn to apply. Turning
  // the sizes as well would make such a caller rotate twice.
  int32_t rotation = -1;
  Project_GetVideoFormat(project, 0, nullptr, &out, size, &rotation, nullptr, nullptr);
  EXPECT_EQ(rotation, 1);
  EXPECT_EQ(size[0], 720);
  EXPECT_NEAR(out.pixelAspect, 0.9, 1e-12);
}

TEST_F(VideoContextTest, GammaCountsOnlyForTheFloatFormat) {
  tQZVIDEOEXTENSION format{};
  VideoExtension_Init(&format, 30.0, 0, 1.0);
  VideoExtension_SetGamma(format, 1.0);
  format.size = 0;  // gets its size back
  // The rate passed as the last argument wins over the 30.0 inside the format, as the getter's
  // 24.0 below shows.
  ASSERT_EQ(Project_SetVideoFormat(project, 0, 28, &format, nullptr, nullptr, nullptr, nullptr, 24.0), S_OK);
  tQZVIDEOEXTENSION out{};
  int32_t pixelFormat = 0;
  EXPECT_DOUBLE_EQ(Project_GetVideoFormat(project, 0, &pixelFormat, &out, nullptr, nullptr, nullptr, nullptr), 24.0);
  EXPECT_EQ(pixelFormat, 28);
  EXPECT_EQ(out.size, 64u);
  // The gamma of 1.0 set above is held back while the pixel format is 28; it is not lost, because
  // switching to 32 brings it out again.
  EXPECT_EQ(VideoExtension_GetGamma(out), 0.0);
  double gamma = -1;
  Project_GetPreviewFrameInfo(project, 0, nullptr, nullptr, nullptr, &gamma, nullptr);
  EXPECT_EQ(gamma, 0.0);

  // Just the pixel format changes here. The null format and zero rate must keep the stored gamma
  // and the 24.0, and both are read back below.
  ASSERT_EQ(Project_SetVideoFormat(project, 0, 32, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0), S_OK);
  Project_GetVideoFormat(project, 0, nullptr, &out, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(VideoExtension_GetGamma(out), 1.0);
  EXPECT_DOUBLE_EQ(Project_GetVideoFrameRate(project, 0), 24.0);
}

TEST_F(VideoContextTest, QualityChangeBitOnlyWhenTheEffectiveQualityMoves) {
  const int32_t divisors[2] = {1, 1};
  // The final 1 puts the playback quality, here 2, in effect, so the idle quality can then change
  // unseen.
  ASSERT_EQ(Project_SetPreviewScale(project, 0, divisors, 2, 1), S_OK);
  // The scale call may have raised bits of its own; they are dropped before the part under test.
  TakeChanges();
  // The playback quality applies: changing the idle one changes nothing visible.
  Project_SetPreviewQuality(project, 0, 1, TRUE);
  EXPECT_EQ(Project_GetPreviewQuality(project, 0, FALSE), 2);
  EXPECT_EQ(Project_GetPreviewQuality(project, 0, TRUE), 1);
  EXPECT_EQ(TakeChanges() & QZCHANGE_PREVIEW_QUALITY, 0u);
  // FALSE addresses the playback quality, which is the one in effect, so going from 2 to 3 must
  // raise the bit.
  Project_SetPreviewQuality(project, 0, 3, FALSE);
  EXPECT_EQ(Project_GetPreviewQuality(project, 0, FALSE), 3);
  EXPECT_NE(TakeChanges() & QZCHANGE_PREVIEW_QUALITY, 0u);
}

TEST_F(VideoContextTest, NestedChangesRecomputeOnceAtTheOuterClose) {
  // Setting up the project may already have announced, so the counter is compared with this value
  // and not with zero.
  const int before = VideoServices_GetPreviewState().announcements;
  QZVIDEOCONTEXT* outer = Project_LockVideoContext(project, 0, QZVCLOCK_CHANGE);
  ASSERT_NE(outer, nullptr);
  // The same thread opens the context a second time. Change locks nest, and the recompute belongs
  // to the close that ends the outermost one.
  QZVIDEOCONTEXT* inner = Project_LockVideoContext(project, 0, QZVCLOCK_CHANGE);
  inner->settings.width = 400;
  inner->settings.height = 300;
  // The raw width is already 400 after this close, but the derived preview width still holds the
  // value from the preferences.
  Project_UnlockVideoContext(project, inner, QZVCLOCK_CHANGE, TRUE);
  EXPECT_EQ(outer->settings.previewWidth, g_appPrefs.video.width);  // not yet
  EXPECT_EQ(VideoServices_GetPreviewState().announcements, before);
  // Width and height were set one after the other, yet they lead to one recompute and one
  // announcement, so no listener is told of 400 with the old height.
  Project_UnlockVideoContext(project, outer, QZVCLOCK_CHANGE, TRUE);
  EXPECT_EQ(outer->settings.previewWidth, 400);
  EXPECT_EQ(outer->pendingChanges, 0);
  EXPECT_EQ(VideoServices_GetPreviewState().announcements, before + 1);
}

TEST_F(VideoContextTest, TimelineContextAnnouncesItsTurnedPreviewSize) {
  SetSize(0, 640, 360);
  // Three quarter turns, like one, swap the sides: 640 x 360 is announced as 360 x 640.
  const int32_t quarter = 3;
  ASSERT_EQ(Project_SetVideoFormat(project, 0, 32, nullptr, nullptr, &quarter, nullptr, nullptr, 0.0), S_OK);
  VideoServicesPreviewState state = VideoServices_GetPreviewState();
  EXPECT_EQ(state.width, 360);
  EXPECT_EQ(state.height, 640);
  EXPECT_EQ(state.pixelFormat, 32);
  EXPECT_EQ(state.memoryBudget, 64LL * 1048576);
  // The trimmer context never announces; destroying the project takes the announcement back.
  const int outstanding = state.outstanding;
  SetSize(1, 100, 100);
  EXPECT_EQ(VideoServices_GetPreviewState().outstanding, outstanding);
  Project_Destroy(project, TRUE, FALSE);
  // The new project takes the place of the destroyed one in the fixture, because the rest of the
  // test goes on using it. One announcement taken back and one made leave the outstanding count
  // where it was.
  project = Project_Create(TRUE, 0);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(VideoServices_GetPreviewState().outstanding, outstanding);

  g_appPrefs.video.enableDynamicVideoCaching = 0;
  // The preference is seen when the context announces again, so a size change is needed to bring
  // the new budget out.
  SetSize(0, 320, 240);
  EXPECT_EQ(VideoServices_GetPreviewState().memoryBudget, 0);
}

TEST_F(VideoContextTest, DetachedProjectNeverAnnounces) {
  const VideoServicesPreviewState before = VideoServices_GetPreviewState();
  // The second argument of 1 makes the detached project. Its preview size is still derived, so the
  // counters stay still because announcing is skipped, not because the recompute is.
  QZPROJECT* nested = Project_Create(TRUE, 1);
  ASSERT_NE(nested, nullptr);
  const int32_t size[2] = {100, 50};
  Project_SetVideoFormat(nested, 0, 0, nullptr, size, nullptr, nullptr, nullptr, 0.0);
  EXPECT_EQ(Project_GetVideoContext(nested, 0)->settings.previewWidth, 100);
  EXPECT_EQ(VideoServices_GetPreviewState().announcements, before.announcements);
  Project_Destroy(nested, TRUE, FALSE);
  // Destroying it must not take back an announcement it did not make, or the count of the
  // fixture's project would be off by one.
  EXPECT_EQ(VideoServices_GetPreviewState().outstanding, before.outstanding);
}

TEST_F(VideoContextTest, SettersReportTheirChangeBits) {
  // The lambdas capture nothing, so they convert to plain function pointers and the project is
  // handed in by the loop.
  struct Case {
    const char* name;
    HRESULT (*change)(QZPROJECT*);
    uint32_t bits;
  } const cases[] = {
      {"motion blur", [](QZPROJECT* p) { return Project_SetMotionBlurSettings(p, 0, 3, 0.5, 2); }, QZCHANGE_VIDEO_FORMAT},
      {"quad", [](QZPROJECT* p) { float v[4] = {1, 2, 3, 4}; return Project_SetVideoContextQuad(p, 0, 3, v); },
       QZCHANGE_VIDEO_FORMAT},
      {"bus switch", [](QZPROJECT* p) { return Project_SetVideoBusSwitch(p, 0, TRUE); }, QZCHANGE_MUTE_SOLO},
      {"deinterlace", [](QZPROJECT* p) { return Project_SetDeinterlaceMethod(p, 0, 2); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TakeChanges();
    ASSERT_EQ(c.change(project), S_OK);
    // The preview quality bit is masked out because this table makes no claim about it. For the
    // deinterlace row, 0 means that no other bit may appear.
    EXPECT_EQ(TakeChanges() & ~QZCHANGE_PREVIEW_QUALITY, c.bits);
  }
  int32_t value = 0, type = 0;
  double amount = 0;
  Project_GetMotionBlurSettings(project, 0, &value, &amount, &type);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(amount, 0.5);
  EXPECT_EQ(type, 2);
  EXPECT_TRUE(Project_GetVideoBusSwitch(project, 0));
  EXPECT_FALSE(Project_IsVideoBusMuted(project, 0));
  EXPECT_EQ(Project_GetDeinterlaceMethod(project, 0), 2);

  // Muting is also reported through a global flag word, which other code may have set before, so
  // it is cleared first.
  InterlockedExchange(&RefreshFlags[2], 0);
  ASSERT_EQ(Project_SetVideoBusMuted(project, 0, TRUE), S_OK);
  EXPECT_TRUE(Project_IsVideoBusMuted(project, 0));
  EXPECT_NE(RefreshFlags[2] & 0x10000, 0);
  // The bus switch and the mute are separate states: turning the switch off leaves the bus muted.
  Project_SetVideoBusSwitch(project, 0, FALSE);
  EXPECT_FALSE(Project_GetVideoBusSwitch(project, 0));
  EXPECT_TRUE(Project_IsVideoBusMuted(project, 0));
}

TEST_F(VideoContextTest, BadIndexesAreRefusedWithoutHarm) {
  // The project has two contexts, so -1 and 2 are the nearest indexes outside the range and 1000
  // lies far beyond it.
  for (int index : {-1, 2, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(Project_LockVideoContext(project, index, QZVCLOCK_CHANGE), nullptr);
    EXPECT_EQ(Project_SetVideoFormat(project, index, 32, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0),
              E_INVALIDARG);
    EXPECT_EQ(Project_SetPreviewQuality(project, index, 1, TRUE), E_INVALIDARG);
    // The sevens are marks: a refused call must leave the caller's output as it was, not clear it.
    int32_t size[2] = {7, 7};
    EXPECT_EQ(Project_GetVideoFormat(project, index, nullptr, nullptr, size, nullptr, nullptr, nullptr), 0.0);
    EXPECT_EQ(size[0], 7);
    EXPECT_EQ(Project_GetPreviewScale(project, index, size, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(Project_GetDisplayAspect(project, index), 0.0);
    EXPECT_EQ(Project_RecomputeVideoContext(project, nullptr, index), E_INVALIDARG);
  }
  EXPECT_EQ(Project_GetVideoFrameRate(nullptr, 0), 0.0);
  EXPECT_EQ(Project_RecomputeVideoContexts(nullptr), E_POINTER);
  // A size of 0 or below is raised to one pixel.
  SetSize(0, 0, -5);
  EXPECT_EQ(Settings(0).width, 1);
  EXPECT_EQ(Settings(0).height, 1);
  // A stereo mode outside the known range is not stored as given; the mode reads 0 afterwards.
  const int32_t mode = 99;
  Project_SetVideoFormat(project, 0, 0, nullptr, nullptr, nullptr, &mode, nullptr, 0.0);
  EXPECT_EQ(Settings(0).stereoMode, 0);
}

TEST_F(VideoContextTest, DefaultsComeFromTheNewProjectVideoPreferences) {
  // The preferences are read when a project is created. The fixture's project already exists, so a
  // fresh one is needed to see these values.
  AppVideoPrefs& prefs = g_appPrefs.video;
  prefs.width = 1280;
  prefs.height = 720;
  prefs.pixelFormat = 32;
  prefs.frameRate = 50.0;
  prefs.pixelAspect = 0;  // not usable: 1.0
  prefs.compositingGamma = 1.0;
  prefs.idleQuality = 4;
  prefs.playbackQuality = 1;
  prefs.previewSwitches[0] = 1;
  prefs.previewSwitches[3] = 1;
  prefs.stereoMode = 3;
  prefs.stereo[3].crosstalkCancellation = 0.25f;
  prefs.quads[2][0] = 0x5A;
  QZPROJECT* fresh = Project_Create(TRUE, 0);
  ASSERT_NE(fresh, nullptr);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QZVIDEOCONTEXTSETTINGS& s = Project_GetVideoContext(fresh, i)->settings;
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.previewWidth, 1280);
    EXPECT_EQ(s.pixelFormat, 32);
    EXPECT_EQ(s.format.size, 64u);
    EXPECT_EQ(s.format.frameRate, 50.0);
    EXPECT_EQ(s.format.pixelAspect, 1.0);
    EXPECT_EQ(VideoExtension_GetGamma(s.format), 1.0);
    EXPECT_EQ(s.previewFrameRate, 50.0);
    EXPECT_EQ(s.scaleX, 1);
    EXPECT_EQ(s.rateDivisor, 1);
    // Switch i sets bit i + 1, so switches 0 and 3 give 0x2 and 0x10.
    EXPECT_EQ(s.previewFlags, 0x2u | 0x10u);
    // A new context starts with the idle quality in use, which is why the effective quality is 4
    // and not the playback value of 1.
    EXPECT_EQ(s.effectiveQuality, 4);
    EXPECT_EQ(s.usePlaybackQuality, 0);
    EXPECT_EQ(s.stereoMode, 3);
    EXPECT_EQ(s.stereo[3].crosstalkCancellation, 0.25f);
  }
  // Kind 3 is read from the preference quad with index 2, so the kind is not the index.
  uint8_t quad[16] = {};
  EXPECT_EQ(Project_GetVideoContextFormat(fresh, 0, 3, quad), S_OK);
  EXPECT_EQ(quad[0], 0x5A);
  Project_Destroy(fresh, TRUE, FALSE);
}

TEST_F(VideoContextTest, SelectionClampsAndFollowsTheTrimmer) {
  ASSERT_EQ(Project_GetVideoContextCount(project, FALSE), 2);
  EXPECT_EQ(Project_GetVideoContextCount(project, TRUE), 0);
  // Stored and reported index can differ. An index of 7 is held at the last context, 1, and a
  // negative one becomes -1 for no selection. With the trimmer shown, index 1 is stored but 0 is
  // reported. There are no alternate contexts, so those rows end at -1 whatever is asked.
  struct Case {
    int index;
    BOOL alternate;
    BOOL trimmerShown;
    int stored;
    int reported;
  } const cases[] = {
      {7, FALSE, FALSE, 1, 1},   {-5, FALSE, FALSE, -1, -1}, {0, FALSE, FALSE, 0, 0},
      {1, FALSE, TRUE, 1, 0},    {1, TRUE, FALSE, -1, -1},   {-3, TRUE, FALSE, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << (c.alternate ? " alternate" : "") << (c.trimmerShown ? " trimmer" : ""));
    Shell_SetTrimmerVideoInPreview(c.trimmerShown);
    EXPECT_EQ(Project_SetActiveVideoContext(project, c.index, c.alternate), c.reported);
    EXPECT_EQ(c.alternate ? project->previewContextIndex : project->activeContextIndex, c.stored);
    EXPECT_EQ(Project_GetActiveVideoContext(project, c.alternate), c.reported);
  }
}

TEST_F(VideoContextTest, SelectingNothingRecomputesNothing) {
  Project_SetActiveVideoContext(project, 0, FALSE);
  QZVIDEOCONTEXT* context = Project_GetVideoContext(project, 0);
  context->settings.width = 200;  // a raw change no recompute has seen yet
  // This selects no context, so there is nothing to recompute and the raw width must stay unseen.
  Project_SetActiveVideoContext(project, -5, FALSE);
  EXPECT_NE(context->settings.previewWidth, 200);
  // Selecting context 0 again recomputes it, and the width written earlier now reaches the
  // preview.
  Project_SetActiveVideoContext(project, 0, FALSE);
  EXPECT_EQ(context->settings.previewWidth, 200);
}

TEST_F(VideoContextTest, QuadsByKind) {
  uint8_t value[16];
  for (int i = 0; i < 16; ++i) value[i] = static_cast<uint8_t>(i + 1);
  for (int32_t kind : {0, 3, 4, 5}) {
    SCOPED_TRACE(kind);
    // The first byte marks the kind, for example 0xA5 for kind 5. All four are written before any
    // is read, so two kinds sharing one place would show the wrong mark.
    value[0] = static_cast<uint8_t>(0xA0 + kind);
    ASSERT_EQ(Project_SetVideoContextQuad(project, 1, kind, value), S_OK);
  }
  for (int32_t kind : {0, 3, 4, 5}) {
    uint8_t out[16] = {};
    ASSERT_EQ(Project_GetVideoContextFormat(project, 1, kind, out), S_OK);
    EXPECT_EQ(out[0], 0xA0 + kind);
    // The last byte shows that all 16 bytes were carried, not just the first few.
    EXPECT_EQ(out[15], 16);
  }
  uint8_t untouched[16];
  std::memset(untouched, 0xEE, sizeof(untouched));
  // Kind 2 has no quad. That is S_FALSE, not an error, and the buffer keeps its 0xEE bytes, so a
  // caller must not use the output without looking at the result.
  EXPECT_EQ(Project_GetVideoContextFormat(project, 1, 2, untouched), S_FALSE);
  EXPECT_EQ(untouched[0], 0xEE);
  EXPECT_EQ(Project_SetVideoContextQuad(project, 1, 2, value), S_FALSE);
  EXPECT_EQ(Project_SetVideoContextQuad(project, 1, 0, nullptr), E_POINTER);
  EXPECT_EQ(Project_GetVideoContextFormat(project, 9, 0, untouched), E_INVALIDARG);
}

TEST_F(VideoContextTest, EmptyEngineListGivesNoContexts) {
  // The old contexts are freed before their engine list is emptied, so that the create call below
  // starts from nothing.
  Project_FreeVideoContexts(project);
  tQZLIST* outputs = project->engineLists->lists[0];
  QzList_DeleteList(outputs, 0, outputs->count, 0);
  ASSERT_EQ(Project_CreateVideoContexts(project), S_OK);
  EXPECT_EQ(Project_GetVideoContextCount(project, FALSE), 0);
  // With no contexts even index 0 is out of range and becomes -1, and recomputing all of them
  // still succeeds.
  EXPECT_EQ(Project_SetActiveVideoContext(project, 0, FALSE), -1);
  EXPECT_EQ(Project_RecomputeVideoContexts(project), S_OK);
}

TEST_F(VideoContextTest, RecomputeAllRecomputesTheActiveContextOnly) {
  Project_SetActiveVideoContext(project, 1, FALSE);
  // Both widths are written raw, so a preview width that follows shows which context was
  // recomputed.
  Project_GetVideoContext(project, 0)->settings.width = 300;
  Project_GetVideoContext(project, 1)->settings.width = 200;
  ASSERT_EQ(Project_RecomputeVideoContexts(project), S_OK);
  EXPECT_NE(Settings(0).previewWidth, 300);
  EXPECT_EQ(Settings(1).previewWidth, 200);
  EXPECT_EQ(Project_GetVideoContext(project, 0)->announced, 0);
  // Showing the trimmer makes context 0 the reported active one although 1 stays stored, so the
  // next recompute reaches context 0 and announces it.
  Shell_SetTrimmerVideoInPreview(TRUE);
  ASSERT_EQ(Project_RecomputeVideoContexts(project), S_OK);
  EXPECT_EQ(Settings(0).previewWidth, 300);
  EXPECT_EQ(Project_GetVideoContext(project, 0)->announced, 1);
}

}  // namespace

namespace {

// Shared by both threads. The counters and the stop flag go through interlocked calls while the
// reader runs, and the struct must outlive that thread.
struct ReaderState {
  QZPROJECT* project;
  volatile LONG stop;
  LONG reads;
  LONG torn;
};

DWORD WINAPI ReadPreviewSizes(void* parameter) {
  auto* state = static_cast<ReaderState*>(parameter);
  // Exchanging 0 for 0 changes nothing; it is an atomic read of the flag.
  while (!InterlockedCompareExchange(&state->stop, 0, 0)) {
    int32_t size[2] = {};
    Project_GetPreviewFrameInfo(state->project, 0, size, nullptr, nullptr, nullptr, nullptr);
    // The GUI thread only ever sets square frames.
    if (size[0] != size[1]) InterlockedIncrement(&state->torn);
    InterlockedIncrement(&state->reads);
  }
  return 0;
}

TEST_F(VideoContextTest, WorkerReadsSeeWholeChangesWhileTheGuiThreadWrites) {
  const DWORD savedGui = App_GuiThreadId;
  // This thread takes the role of the GUI thread for the writes; the saved id is put back at the
  // end.
  App_GuiThreadId = GetCurrentThreadId();
  // The frame must be square before the reader starts, or the default size would be counted as
  // torn.
  SetSize(0, 64, 64);
  ReaderState state{project, 0, 0, 0};
  HANDLE reader = CreateThread(nullptr, 0, ReadPreviewSizes, &state, 0, nullptr);
  ASSERT_NE(reader, nullptr);
  for (int round = 0; round < 2000; ++round) {
    // The side runs from 16 to 515 and starts over: round 499 gives 515, round 500 gives 16.
    // Successive writes therefore differ, and a mix of two shows as unequal sides.
    const int32_t side = 16 + round % 500;
    const int32_t size[2] = {side, side};
    Project_SetVideoFormat(project, 0, 0, nullptr, size, nullptr, nullptr, nullptr, 0.0);
    if (round % 200 == 0) Sleep(0);
  }
  while (InterlockedCompareExchange(&state.reads, 0, 0) == 0) Sleep(1);
  InterlockedExchange(&state.stop, 1);
  // The state lives on this stack, so the reader must have ended before the function returns.
  // After the wait, the torn count can be read plainly.
  WaitForSingleObject(reader, INFINITE);
  CloseHandle(reader);
  App_GuiThreadId = savedGui;
  EXPECT_EQ(state.torn, 0);
}

}  // namespace
