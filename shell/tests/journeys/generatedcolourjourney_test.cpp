// Generated media as the engine reads them: a project holding a medium of
// the tests' OpenFX colour generator (plain red, its default) on a video
// track at half its compositing level, opened by tavro.exe with the plug-in
// in OFX_PLUGIN_PATH and rendered to an uncompressed AVI. The generator draws
// computer RGB: ffmpeg's decode of the render is red at half strength over
// black, R 127.5 and G and B 0 (red taken as the engine's own studio numbers
// come out at R 136).
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "media/mediarecord.h"
#include "model/automation/automation.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/media/generatedmedia.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/framepeer.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kColourGenerator[] = L"{Plume:net.tavro.test.colour}";
constexpr int64_t kSecond = 10000000;
constexpr float kHalfLevel = 0.5f;
constexpr int kGeneratedColourJourneyWidth = 720, kGeneratedColourJourneyHeight = 480;
constexpr double kExpectedRed = 127.5, kTolerance = 1.5;

std::wstring GeneratedColourJourneyQuoted(const std::wstring& path) { return L"\"" + path + L"\""; }

std::vector<uint8_t> GeneratedColourJourneyReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An empty project saved by the program, then the generated medium on a
// video track of its own, at half level, saved as `path`.
void GeneratedColourJourneyMakeProject(const std::wstring& work, const std::wstring& path) {
  const std::wstring made = work + L"made.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + GeneratedColourJourneyQuoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u) << maker.Failure();
    ASSERT_TRUE(FileExists(made));
  }
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  ASSERT_NE(project, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Project_CreateGeneratedMedia(project, kColourGenerator, kSecond, &media, -1), S_OK);
  ASSERT_NE(media, nullptr);
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  ASSERT_NE(track, nullptr);
  ASSERT_NE(track->automation, nullptr);
  track->automation->StoreValue(kParamCompositeLevel, 0, 0, kHalfLevel);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, kSecond), S_OK);
  QZTAKE pattern{};
  pattern.length = kSecond;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

TEST(GeneratedColourJourney, AGeneratorsRedReachesTheRenderAsRed) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"generated colour");
  const std::wstring project = work + L"generated.tav", out = work + L"generated.avi";
  ASSERT_NO_FATAL_FAILURE(GeneratedColourJourneyMakeProject(work, project));
  // The colour generator where the program looks for OpenFX plug-ins.
  const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring plugins = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins\\Generators";
  ASSERT_TRUE(FileExists(plugins + L"\\colour.ofx")) << Narrow(plugins);
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", plugins.c_str());
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    const bool started =
        renderer.Start(GeneratedColourJourneyQuoted(project) + L" -RENDERAS " + GeneratedColourJourneyQuoted(out + L"|NTSC Uncompressed") + L" -EXIT");
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    ASSERT_TRUE(started) << renderer.Failure();
    ASSERT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  // ffmpeg's decode of the render's middle frame.
  const std::wstring raw = work + L"frame.rgb";
  RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(out), "-vf",
                            "select='eq(n,15)'", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                            UnixPath(raw)},
                 work);
  const std::vector<uint8_t> rgb = GeneratedColourJourneyReadBytes(raw);
  ASSERT_EQ(rgb.size(), size_t(kGeneratedColourJourneyWidth) * kGeneratedColourJourneyHeight * 3) << "ffmpeg's decode of " << Narrow(out);
  double sum[3] = {};
  for (size_t i = 0; i < rgb.size(); ++i) sum[i % 3] += rgb[i];
  const double pixels = double(kGeneratedColourJourneyWidth) * kGeneratedColourJourneyHeight;
  std::printf("generated red at half level: R %.2f G %.2f B %.2f\n", sum[0] / pixels, sum[1] / pixels,
              sum[2] / pixels);
  EXPECT_NEAR(sum[0] / pixels, kExpectedRed, kTolerance);
  EXPECT_NEAR(sum[1] / pixels, 0.0, kTolerance);
  EXPECT_NEAR(sum[2] / pixels, 0.0, kTolerance);
}

}  // namespace
}  // namespace journey
