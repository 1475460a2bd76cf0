// An H.264 clip of non-square pixels keeps its shape, as a user reaches it
// in tavro.exe: the clip's own project (File > Properties, Match Media
// Settings with the clip, OK, saved) holds the pixel aspect the MP4 file
// records (10:11 for NTSC DV's 4:3, 40:33 for its 16:9; in the track's
// "pasp" box or only in the H.264 stream's parameter set), and the project
// rendered from the command line through a square-pixel 640 x 480 template
// shows the clip at its own shape between black bars, as ffmpeg scales the
// file to its display shape.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/fileio/qzrenderformat.h"
#include "shell/tests/journeys/harness/matchedproject.h"
#include "shell/tests/journeys/harness/renderprogress.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/storedtemplate.h"

namespace journey {
namespace {

constexpr int kPixelAspectClipWidth = 720, kPixelAspectClipHeight = 480;
constexpr int kPixelAspectOutWidth = 640, kPixelAspectOutHeight = 480;
constexpr int kPixelAspectComparedFrames = 3;
constexpr unsigned kPixelAspectSeeds[] = {5113u, 70321u};
constexpr DWORD kPixelAspectRenderTimeoutMs = 120000;
constexpr wchar_t kPixelAspectTemplate[] = L"Journey 640x480 square pixels Uncompressed";
constexpr wchar_t kPixelAspectStretchRemembered[] = L"10469";  // the render dialogs' stretch choice
// Measured 39.5 to 39.6 dB (10:11) and 44.9 to 45.2 dB (40:33); the 10:11
// clip read as square pixels (between bars 640 x 426.7) measured 17.4 to 17.5.
constexpr double kPixelAspectMinPsnr = 30.0;

struct PixelAspectClip {
  const wchar_t* file;
  double pixelAspect;
  // ffmpeg's picture of the clip in the square 640 x 480 frame.
  const char* chain;
};

const PixelAspectClip kPixelAspectClips[] = {
    // 654.5 x 480 square pixels, fitted to 640 x 469.3 from row 5.3: scaled
    // three times over for the third of a row, then down.
    {L"render_sar10_11.mp4", 10.0 / 11.0, "scale=1920:1408,pad=1920:1440:0:16,scale=640:480"},
    // The same clip whose H.264 stream alone names its shape (no "pasp" box).
    {L"render_sar10_11_stream.mp4", 10.0 / 11.0, "scale=1920:1408,pad=1920:1440:0:16,scale=640:480"},
    // 872.7 x 480 square pixels, fitted to 640 x 352 from row 64.
    {L"render_sar40_33.mp4", 40.0 / 33.0, "scale=640:352,pad=640:480:0:64"},
};

void PixelAspectToSquare640(QZTEMPLATE* t) {
  t->width = kPixelAspectOutWidth;
  t->height = kPixelAspectOutHeight;
  t->videoExtension.frameRate = 30000.0 / 1001.0;
  t->videoExtension.pixelAspect = 1.0;
  t->videoExtension.fieldWord = 0;
}


TEST(PixelAspectJourney, AnH264ClipsRecordedPixelAspectIsItsProjectsAndShapesItsRender) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  StoreNumber(kPixelAspectStretchRemembered, 0);
  const StoredTemplate square(L"HD 1080-25p Uncompressed", kPixelAspectTemplate, &PixelAspectToSquare640);
  ASSERT_TRUE(square.Stored());
  const std::wstring work = WorkFolder(L"pixel aspect");
  for (const PixelAspectClip& clip : kPixelAspectClips) {
    const std::string name = Narrow(clip.file);
    const std::wstring source = MediaFolder() + clip.file;
    std::string failure;
    const std::wstring project = MatchedProject(source, kPixelAspectClipWidth, kPixelAspectClipHeight, &failure);
    ASSERT_FALSE(project.empty()) << name << ": " << failure;
    const SavedFormat format = ReadSavedFormat(project);
    ASSERT_TRUE(format.read) << name;
    EXPECT_NEAR(format.pixelAspect, clip.pixelAspect, 1e-4) << name << ": " << format.Describe();

    const std::wstring out = work + std::wstring(clip.file) + L".avi";
    DeleteFileW(out.c_str());
    // The progress window stays with its Open buttons once the file is
    // whole: closed, the line goes on to its end. The file is whole a moment
    // before the window turns to Close (Cancel till then would end the
    // render and the program with 1), so only the completed window is closed.
    RunningProgram program;
    program.AllowBoxes(true);
    ASSERT_TRUE(program.Start(Quoted(project) + L" -RENDERAS " +
                              Quoted(out + L"|" + kPixelAspectTemplate) + L" -EXIT"))
        << program.Failure();
    ASSERT_TRUE(program.WaitUntil([&] { return FileExists(out) && !FileExists(out + L".rendering~"); },
                                  kPixelAspectRenderTimeoutMs))
        << name << ": " << program.Failure();
    ASSERT_TRUE(program.WaitUntil([&] {
      if (WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0) return true;
      HWND progress = program.OpenBox();
      if (RenderWindowShowsCompleted(progress)) program.ClickBoxButton(progress, IDCANCEL);
      return false;
    })) << name << ": " << program.Failure();
    ASSERT_EQ(program.WaitForExit(), 0u) << name << ": " << program.Failure();

    const ProbedVideo probed = ProbeVideo(out, work);
    EXPECT_EQ(probed.width, kPixelAspectOutWidth) << name << ": " << probed.Describe();
    EXPECT_EQ(probed.height, kPixelAspectOutHeight) << name << ": " << probed.Describe();
    ASSERT_GT(probed.frames, kPixelAspectComparedFrames) << name << ": " << probed.Describe();
    std::string why;
    const std::vector<std::vector<FramePsnr>> bySeed =
        ComparedSeededFrames(out, source, clip.chain, {std::begin(kPixelAspectSeeds), std::end(kPixelAspectSeeds)},
                             probed.frames, kPixelAspectComparedFrames, work, &why);
    ASSERT_EQ(bySeed.size(), std::size(kPixelAspectSeeds)) << name << ": " << why;
    for (size_t s = 0; s < bySeed.size(); ++s) {
      for (const FramePsnr& m : bySeed[s]) {
        EXPECT_GE(m.psnr, kPixelAspectMinPsnr) << name << " seed " << kPixelAspectSeeds[s] << " frame " << m.frame;
        std::printf("pixel aspect %s seed %u frame %d: %.2f dB\n", name.c_str(), kPixelAspectSeeds[s], m.frame,
                    m.psnr);
      }
    }
  }
}

}  // namespace
}  // namespace journey
