// A stereoscopic clip, as a user reaches it in tavro.exe: the clip opened, a
// script run from the command line gives its picture the layout the Media
// Properties' "Stereoscopic 3D mode" offers (and swaps its views) and saves
// the project, and the project rendered from the command line through a
// 720 x 480 square-pixel template. In a project shown in one view the render
// shows one view of the clip scaled to the whole frame, not its two views
// side by side: the right view of a half-width side-by-side clip whose views
// are swapped (ffmpeg's right half of the clip widened to the frame), the
// left view of a full-width one, at the view's own shape. In a project whose
// stereoscopic 3D mode (as its properties store it) is top/bottom (half),
// each view of the half-width clip is its own half: the left above, the
// right below.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/fileio/qzrenderformat.h"
#include "kernel/fileio/qzrenderinterfaces.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/storedtemplate.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr int kStereoClipOutWidth = 720, kStereoClipOutHeight = 480;
constexpr int kStereoClipComparedFrames = 3;
constexpr unsigned kStereoClipSeeds[] = {27183u};
constexpr wchar_t kStereoClipTemplate[] = L"Journey stereo clip 720x480 square pixels Uncompressed";
constexpr wchar_t kStereoClipStretchRemembered[] = L"10469";  // the render dialogs' stretch choice
// Measured 36.2 dB (the half-width view widened twice over: the kernel's
// bilinear widening against ffmpeg's bicubic), 44.0 dB (the full-width view
// as it is) and 35.2 to 35.4 dB (each half-width view widened, then halved
// into its half of the top/bottom frame); the whole picture 7.8 to 7.9 dB
// from the render.
constexpr int32_t kStereoClipTopBottomHalf = 3;  // the project's stereoscopic 3D mode "Top/bottom (half)"
constexpr double kStereoClipMinPsnr = 33.0;
// The clip's whole picture is at least this much further from the render.
constexpr double kStereoClipWholeWorseBy = 6.0;

struct StereoClipCase {
  const wchar_t* file;
  int layout;  // the Media Properties' stereoscopic 3D mode
  bool swap;
  int32_t projectMode;  // the project's stereoscopic 3D mode (0: one view)
  // ffmpeg's picture of the view the frame shows, and of the clip's whole picture.
  const char* view;
  const char* whole;
};

const StereoClipCase kStereoClipCases[] = {
    {L"stereo_half.mp4", 2, true, 0, "crop=360:480:360:0,scale=720:480", ""},
    {L"stereo_full.mp4", 3, false, 0, "crop=720:480:0:0", "scale=720:480"},
    {L"stereo_half.mp4", 2, false, kStereoClipTopBottomHalf,
     "split[l][r];[l]crop=360:480:0:0,scale=720:240[t];[r]crop=360:480:360:0,scale=720:240[b];[t][b]vstack", ""},
};

void StereoClipTo720Square(QZTEMPLATE* t) {
  t->width = kStereoClipOutWidth;
  t->height = kStereoClipOutHeight;
  t->videoExtension.frameRate = 30000.0 / 1001.0;
  t->videoExtension.pixelAspect = 1.0;
  t->videoExtension.fieldWord = QZFIELDWORD_PROGRESSIVE;
}

// Gives the clip's picture the layout and swap, and saves the project as the
// script's argument.
std::string StereoClipScript(int layout, bool swap) {
  return "var M = Tavro.Media, a = Tavro.Arguments;\r\n"
         "var m = M.IdAt(0), v = -1;\r\n"
         "for (var i = 0; i < M.StreamCount(m); ++i) if (M.StreamType(m, i) == 3) v = i;\r\n"
         "if (v < 0) throw new Error('no picture');\r\n"
         "M.Stereo3DLayout(m, v) = " +
         std::to_string(layout) + ";\r\nM.Stereo3DSwap(m, v) = " + (swap ? "true" : "false") +
         ";\r\nif (!Tavro.SaveProjectAs(a)) throw new Error('not saved');\r\n";
}

// The saved project given the stereoscopic 3D mode, as its properties store it.
bool StereoClipSetProjectMode(const std::wstring& path, int32_t mode) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  const int context = Project_GetActiveVideoContext(project, FALSE);
  const bool ok = Project_SetVideoFormat(project, context, 0, nullptr, nullptr, nullptr, &mode, nullptr, 0.0) == S_OK &&
                  Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE) == S_OK;
  Project_Destroy(project, TRUE, FALSE);
  return ok;
}

TEST(StereoClipJourney, AStereoscopicClipShowsOneOfItsViewsInEachViewOfTheProject) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  StoreNumber(kStereoClipStretchRemembered, 0);
  const StoredTemplate square(L"HD 1080-25p Uncompressed", kStereoClipTemplate, &StereoClipTo720Square);
  ASSERT_TRUE(square.Stored());
  const std::wstring work = WorkFolder(L"stereo clip");
  const std::vector<unsigned> seeds(std::begin(kStereoClipSeeds), std::end(kStereoClipSeeds));
  for (const StereoClipCase& c : kStereoClipCases) {
    const std::string name = Narrow(c.file) + (c.projectMode ? " in mode " + std::to_string(c.projectMode) : "");
    const std::wstring clip = MediaFolder() + c.file;
    const std::wstring stem = work + c.file + std::to_wstring(c.projectMode);
    const std::wstring project = stem + L".tav", script = stem + L".js";
    DeleteFileW(project.c_str());
    ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, StereoClipScript(c.layout, c.swap))) << name;
    ASSERT_NO_FATAL_FAILURE(RunScriptUntilSaved(clip, script, project, project)) << name;
    if (c.projectMode != 0) ASSERT_TRUE(StereoClipSetProjectMode(project, c.projectMode)) << name;

    const std::wstring out = stem + L".avi";
    DeleteFileW(out.c_str());
    ASSERT_NO_FATAL_FAILURE(RenderFromCommandLine(project, out + L"|" + kStereoClipTemplate)) << name;
    const ProbedVideo probed = ProbeVideo(out, work);
    EXPECT_EQ(probed.width, kStereoClipOutWidth) << name << ": " << probed.Describe();
    EXPECT_EQ(probed.height, kStereoClipOutHeight) << name << ": " << probed.Describe();
    ASSERT_GT(probed.frames, kStereoClipComparedFrames) << name << ": " << probed.Describe();
    std::string why;
    const auto view =
        ComparedSeededFrames(out, clip, c.view, seeds, probed.frames, kStereoClipComparedFrames, work, &why);
    ASSERT_EQ(view.size(), seeds.size()) << name << ": " << why;
    const auto whole =
        ComparedSeededFrames(out, clip, c.whole, seeds, probed.frames, kStereoClipComparedFrames, work, &why);
    ASSERT_EQ(whole.size(), seeds.size()) << name << ": " << why;
    for (size_t s = 0; s < seeds.size(); ++s) {
      ASSERT_EQ(view[s].size(), whole[s].size()) << name;
      for (size_t i = 0; i < view[s].size(); ++i) {
        const FramePsnr& m = view[s][i];
        EXPECT_GE(m.psnr, kStereoClipMinPsnr) << name << " seed " << seeds[s] << " frame " << m.frame;
        EXPECT_LT(whole[s][i].psnr, m.psnr - kStereoClipWholeWorseBy)
            << name << " seed " << seeds[s] << " frame " << m.frame << ": the render shows the whole picture";
        std::printf("stereo clip %s seed %u frame %d: %.2f dB (whole picture %.2f dB)\n", name.c_str(), seeds[s],
                    m.frame, m.psnr, whole[s][i].psnr);
      }
    }
  }
}

}  // namespace
}  // namespace journey
