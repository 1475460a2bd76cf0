// A render to a format other than the project's: while it runs the project's
// active video context has the output's frame size, rate, pixel aspect and
// field order and the audio engine reads in its render mode; the project's
// own format is what a save or the properties sheet sees, a format change
// made meanwhile goes to it, and after the render (done, cancelled or
// failed) the context is the project's own again and the engine back in
// playback mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audio/engine/engine.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/video/videocontext.h"
#include "model/video/videocontextrender.h"
#include "render/rendercore.h"
#include "render/tests/renderfixture.h"

namespace {

using rendertest::InFolder;

constexpr int kNtscHeight = 480;
// About 29.97 frames a second. The quotient has no exact binary form, so the render's rate is
// compared to it within 1e-6, not for equality.
constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr int kChangedWidth = 640;
constexpr int kWideWidth = 1024;  // a project wider than the 4:3 output

// One pointer to this goes to Report and Cancelled as their context, so it must outlive the
// render. The test sets project, changeDuring and cancel beforehand; the first report fills in the
// rest.
struct Seen {
  QZPROJECT* project = nullptr;
  bool changeDuring = false;
  bool cancel = false;
  int reports = 0;
  QZVIDEOCONTEXTSETTINGS during{};
  QZVIDEOCONTEXTSETTINGS own{};
  // Neither of the two modes the tests look for (0 and 1), so a render that never reached a
  // running engine cannot pass for either.
  int32_t renderMode = -1;
};

// Copies the settings out under a read lock. If the context can't be locked the result is all
// zeros, which the size checks then show as width 0.
QZVIDEOCONTEXTSETTINGS Active(QZPROJECT* project) {
  QZVIDEOCONTEXTSETTINGS s{};
  if (QZVIDEOCONTEXT* vc = Project_LockVideoContext(project, Project_GetActiveVideoContext(project, FALSE), QZVCLOCK_READ)) {
    s = vc->settings;
    Project_UnlockVideoContext(project, vc, QZVCLOCK_READ, FALSE);
  }
  return s;
}

// Samples the project once, at the first report, while the render is still running. Later calls
// only raise the count.
void Report(void* context, int) {
  Seen* seen = static_cast<Seen*>(context);
  if (seen->reports++ > 0) return;
  seen->during = Active(seen->project);
  // Read in the same report as the active settings, so the two can be compared at one moment: the
  // output's format in one, the project's own in the other.
  Project_GetOwnVideoContextSettings(seen->project, Project_GetActiveVideoContext(seen->project, FALSE), &seen->own);
  if (CQZAudio5Engine* engine = AudioEngine_Current()) seen->renderMode = engine->GetRenderMode();
  if (seen->changeDuring) {
    // The change comes after both samples, so `during` and `own` still show the state before it.
    const int32_t size[2] = {kChangedWidth, rendertest::kHeight};
    Project_SetVideoFormat(seen->project, Project_GetActiveVideoContext(seen->project, FALSE), 0, nullptr, size,
                           nullptr, nullptr, nullptr, 0.0);
  }
}

// Says yes only once a report has come, so the cancel falls in a render that is already under way
// rather than before it has begun.
BOOL Cancelled(void* context) { return static_cast<Seen*>(context)->cancel && static_cast<Seen*>(context)->reports > 0; }

class RenderVideoContext : public rendertest::RenderProject {
 protected:
  void SetUp() override {
    REQUIRE_RENDER_MEDIA();
    RenderProject::SetUp();
    AudioEngineSettings settings = AudioEngineSettings_Default();
    settings.systemOutput = false;
    engineStarted_ = SUCCEEDED(AudioEngine_Startup(nullptr, &settings));
  }
  void TearDown() override {
    if (engineStarted_) AudioEngine_Shutdown();
    RenderProject::TearDown();
  }
  // Each step runs only if the one before succeeded, and the first failure is the result. The
  // progress object stays null when an earlier step fails, hence the test before Release; the
  // target is freed on every path.
  HRESULT RenderNtsc(const wchar_t* file, Seen* seen, bool stretch = false) {
    RenderTarget target;
    RenderTarget_Init(&target);
    target.stretchToFrame = stretch ? 1 : 0;
    HRESULT hr = RenderTarget_ForPath(&target, project_, InFolder(file).c_str(), L"NTSC DV");
    IQzRenderProgress* progress = nullptr;
    if (SUCCEEDED(hr)) hr = RenderProgress_Create(&Report, &Cancelled, seen, &progress);
    if (SUCCEEDED(hr)) hr = Render_RenderNow(project_, &target, progress);
    if (progress) progress->Release();
    RenderTarget_Free(&target);
    return hr;
  }
  bool engineStarted_ = false;
};

TEST_F(RenderVideoContext, TheContextHasTheOutputsFormatWhileItRendersAndTheProjectsAfter) {
  ASSERT_TRUE(engineStarted_);
  const QZVIDEOCONTEXTSETTINGS before = Active(project_);
  Seen seen;
  seen.project = project_;
  ASSERT_EQ(RenderNtsc(L"context ntsc.avi", &seen), S_OK);
  ASSERT_GT(seen.reports, 0);
  EXPECT_EQ(seen.during.width, 720);
  EXPECT_EQ(seen.during.height, kNtscHeight);
  // Height, rate and pixel aspect are the output's here, while `own`, taken in the same report,
  // must still hold the fixture's.
  EXPECT_NEAR(seen.during.format.frameRate, kNtscRate, 1e-6);
  EXPECT_NEAR(seen.during.format.pixelAspect, kQzPixelAspect525, 1e-6);
  EXPECT_EQ(seen.during.pixelFormat, before.pixelFormat) << "the project's compositing stays";
  EXPECT_EQ(seen.own.height, rendertest::kHeight) << "a save sees the project's own format";
  EXPECT_EQ(seen.own.format.frameRate, rendertest::kRate);
  EXPECT_EQ(seen.renderMode, 1);
  const QZVIDEOCONTEXTSETTINGS after = Active(project_);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_EQ(after.format.frameRate, before.format.frameRate);
  EXPECT_EQ(after.format.pixelAspect, before.format.pixelAspect);
  EXPECT_EQ(after.format.fieldWord, before.format.fieldWord);
  // The render has given back each hold it took; one left over would keep the output's format
  // active in the project.
  EXPECT_EQ(Project_GetRenderVideoContextHolds(project_), 0);
  EXPECT_EQ(AudioEngine_Current()->GetRenderMode(), 0);
}

// Stretched, the 4:3 output's pixels take the shape that gives its frame the
// project's display aspect (the project's picture then fills it); the file
// and the project keep their own pixel aspects.
TEST_F(RenderVideoContext, AStretchedRenderGivesTheOutputsPixelsTheProjectsShape) {
  const int32_t wide[2] = {kWideWidth, rendertest::kHeight};
  ASSERT_EQ(Project_SetVideoFormat(project_, Project_GetActiveVideoContext(project_, FALSE), 0, nullptr, wide, nullptr,
                                   nullptr, nullptr, 0.0),
            S_OK);
  const QZVIDEOCONTEXTSETTINGS before = Active(project_);
  // An aspect of zero or less counts as square pixels, so the shape below never comes out as zero.
  const double ownAspect = before.format.pixelAspect > 0 ? before.format.pixelAspect : 1.0;
  const double projectShape = ownAspect * before.width / before.height;
  // If the two shapes were equal, a render that ignored the stretch flag would pass the check
  // below as well.
  ASSERT_GT(std::fabs(projectShape - kQzPixelAspect525 * 720 / kNtscHeight), 0.01) << "the fixture's shape is not 4:3";
  Seen seen;
  seen.project = project_;
  ASSERT_EQ(RenderNtsc(L"context stretched.avi", &seen, true), S_OK);
  ASSERT_GT(seen.reports, 0);
  EXPECT_EQ(seen.during.width, 720);
  EXPECT_EQ(seen.during.height, kNtscHeight);
  // The frame stays 720 by 480 and only the pixel shape gives way: a project shape of 1.8 would
  // need a pixel aspect of 1.8 * 480 / 720 = 1.2.
  EXPECT_NEAR(seen.during.format.pixelAspect * 720 / kNtscHeight, projectShape, 1e-9);
  EXPECT_EQ(Active(project_).format.pixelAspect, before.format.pixelAspect);
}

TEST_F(RenderVideoContext, AFormatChangedDuringTheRenderIsTheProjectsAfterIt) {
  Seen seen;
  seen.project = project_;
  seen.changeDuring = true;
  ASSERT_EQ(RenderNtsc(L"context change.avi", &seen), S_OK);
  ASSERT_GT(seen.reports, 0);
  EXPECT_EQ(seen.during.height, kNtscHeight);
  const QZVIDEOCONTEXTSETTINGS after = Active(project_);
  EXPECT_EQ(after.width, kChangedWidth);
  // The new width comes with the project's own height and rate, not the output's 480 lines, so the
  // change was not mixed into the render's format.
  EXPECT_EQ(after.height, rendertest::kHeight);
  EXPECT_EQ(after.format.frameRate, rendertest::kRate);
}

TEST_F(RenderVideoContext, ACancelledOrFailedRenderGivesTheProjectItsFormatBack) {
  const QZVIDEOCONTEXTSETTINGS before = Active(project_);
  Seen cancelled;
  cancelled.project = project_;
  cancelled.cancel = true;
  EXPECT_EQ(RenderNtsc(L"context cancel.avi", &cancelled), QZ_E_CANCELLED);
  Seen failed;
  failed.project = project_;
  // Only the failure matters, not which step reports it; `failed` is not looked at, since such a
  // render may end before its first report.
  EXPECT_TRUE(FAILED(RenderNtsc(L"no such folder\\context failed.avi", &failed)));
  const QZVIDEOCONTEXTSETTINGS after = Active(project_);
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_EQ(after.format.frameRate, before.format.frameRate);
  EXPECT_EQ(Project_GetRenderVideoContextHolds(project_), 0);
  // This test does not insist on a running engine, so the current one is asked only if SetUp
  // started it.
  if (engineStarted_) EXPECT_EQ(AudioEngine_Current()->GetRenderMode(), 0);
}

TEST_F(RenderVideoContext, HoldsNestAndTheLastReleaseRestores) {
  const QZVIDEOCONTEXTSETTINGS before = Active(project_);
  const QZRENDERVIDEOFORMAT first{720, kNtscHeight, kNtscRate, kQzPixelAspect525, 0};
  const QZRENDERVIDEOFORMAT second{1280, 720, 50.0, 1.0, 0};
  ASSERT_EQ(Project_HoldVideoContextForRender(project_, first), S_OK);
  ASSERT_EQ(Project_HoldVideoContextForRender(project_, second), S_OK);
  EXPECT_EQ(Active(project_).width, 1280);
  EXPECT_EQ(Project_ReleaseRenderVideoContext(project_), S_OK);
  // Holds are counted: 2 goes to 1 and the second format stays, without going back to the first
  // hold's 720. Only the step from 1 to 0 restores the project.
  EXPECT_EQ(Active(project_).width, 1280) << "one hold is left";
  EXPECT_EQ(Project_ReleaseRenderVideoContext(project_), S_OK);
  EXPECT_EQ(Active(project_).width, before.width);
  EXPECT_EQ(Active(project_).height, before.height);
  // A release with nothing held is no error but says so with S_FALSE, and the count does not go
  // below zero.
  EXPECT_EQ(Project_ReleaseRenderVideoContext(project_), S_FALSE);
  // A format with no size is refused before it counts as a hold, as the zero below shows.
  EXPECT_EQ(Project_HoldVideoContextForRender(project_, QZRENDERVIDEOFORMAT{0, 0, 25.0, 1.0, 0}), E_INVALIDARG);
  EXPECT_EQ(Project_GetRenderVideoContextHolds(project_), 0);
}

}  // namespace
