// A new project as the program saves it ("-SAVEAS:new.tav -EXIT") keeps
// NTSC DV's exact rate, 30000/1001, in its video format and its ruler, and
// NTSC DV's 10/11 pixels, not the decimals 29.97 and 0.9091.
// A 525/60 clip of 451 frames opened from the command line in the new
// project the program makes for it and rendered with the project's own
// settings ("clip -RENDERAS out.avi -EXIT"): the file ffprobe reads runs at
// 30000/1001 frames a second, as the NTSC clip does, and holds every one of
// the clip's frames, its middle and last ones the clip's own pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr int kNtscRateClipFrames = 451;
constexpr const char* kNtscRateClipSeconds = "15.04";  // 450.75 frames of 30000/1001
constexpr const char* kNtscRateSoundSeconds = "16";
constexpr DWORD kNtscRateRenderWaitMs = 240000;
constexpr double kNtscRateMinPsnr = 35.0;  // DV coded again (the render journeys measure 35 and more)

constexpr double kNtscRateExact = 30000.0 / 1001.0;
constexpr double kNtscRatePixelAspect = 10.0 / 11.0;

TEST(NtscRateJourney, ANewProjectIsSavedAtTheExactNtscRateAndPixelAspect) {
  const std::wstring work = WorkFolder(L"ntsc rate project");
  const std::wstring path = work + L"new.tav";
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"-SAVEAS:\"" + path + L"\" -EXIT")) << program.Failure();
    ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
    ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
    ASSERT_EQ(program.WaitForExit(), 0u);
  }
  QZPROJECT* project = nullptr;
  ASSERT_EQ(Project_OpenFromPath(path.c_str(), &project, FALSE), S_OK);
  ASSERT_NE(project, nullptr);
  double videoRate = 0, pixelAspect = 0;
  if (QZVIDEOCONTEXT* context =
          Project_LockVideoContext(project, Project_GetActiveVideoContext(project, FALSE), QZVCLOCK_READ)) {
    videoRate = context->settings.format.frameRate;
    pixelAspect = context->settings.format.pixelAspect;
    Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  }
  const double rulerRate = project->time.frameRate;
  Project_Destroy(project, TRUE, FALSE);
  EXPECT_EQ(videoRate, kNtscRateExact);
  EXPECT_EQ(rulerRate, kNtscRateExact);
  EXPECT_EQ(pixelAspect, kNtscRatePixelAspect);
}

TEST(NtscRateJourney, ANewProjectsRenderRunsAtTheExactNtscRateWithEveryFrame) {
  const std::wstring work = WorkFolder(L"ntsc rate");
  const std::wstring clip = work + L"ntsc.dv";
  // The pictures end within the 451st frame; the sound runs on (DV writes
  // frames while it has their sound).
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-hide_banner", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            std::string("testsrc2=size=720x480:rate=30000/1001:duration=") + kNtscRateClipSeconds,
                            "-f", "lavfi", "-i",
                            std::string("sine=frequency=500:sample_rate=48000:duration=") + kNtscRateSoundSeconds,
                            "-target", "ntsc-dv", "-ac", "2", "-y", UnixPath(clip)},
                           work),
            0u);
  const ProbedVideo source = ProbeVideo(clip, work);
  ASSERT_EQ(source.frames, kNtscRateClipFrames) << source.Describe();
  const std::wstring out = work + L"out.avi";
  RunningProgram program;
  program.AllowBoxes(true);  // nobody answers: the progress window comes and goes by itself
  ASSERT_TRUE(program.Start(L"\"" + clip + L"\" -RENDERAS \"" + out + L"\" -EXIT")) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; },
                                kNtscRateRenderWaitMs))
      << program.Failure();
  EXPECT_EQ(program.WaitForExit(), 0u);
  ASSERT_TRUE(FileExists(out));
  const ProbedVideo rendered = ProbeVideo(out, work);
  EXPECT_EQ(rendered.rate, "30000/1001") << rendered.Describe();
  EXPECT_EQ(rendered.frames, kNtscRateClipFrames) << rendered.Describe();
  std::string why;
  const std::vector<int> frames = {0, kNtscRateClipFrames / 2, kNtscRateClipFrames - 2, kNtscRateClipFrames - 1};
  const std::vector<FramePsnr> compared = ComparedFrames(out, clip, "", frames, work, &why);
  ASSERT_EQ(compared.size(), frames.size()) << why;
  for (const FramePsnr& m : compared) EXPECT_GE(m.psnr, kNtscRateMinPsnr) << "frame " << m.frame;
}

}  // namespace
}  // namespace journey
