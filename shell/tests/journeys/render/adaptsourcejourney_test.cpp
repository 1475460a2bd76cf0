// "Adapt source media to project or render settings", as a user reaches it
// in tavro.exe: a clip opened, File > Properties, the Video page's check box
// ticked, OK, the project saved (the saved project holds the setting), and
// the project rendered from the command line through a 720 x 480 template.
// In a square-pixel progressive frame a clip 2% wider than the frame shows
// cropped to it at its own shape (ffmpeg's crop of its middle 720 columns),
// and a clip six rows short of the frame's height fills it with black rows
// added, two above and four below (the count above kept even for the
// frame's fields), where the fit alone would show it between bars or
// centred. In an upper-field-first frame a lower-field-first DV clip is
// moved by a line, so that its fields keep their order.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzrenderformat.h"
#include "kernel/fileio/qzrenderinterfaces.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/renderprogress.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/render/storedtemplate.h"

namespace journey {
namespace {

constexpr WPARAM kAdaptSourceFileProperties = 32141;  // File > Properties...
constexpr int kAdaptSourceCheckBox = 1063;            // the Video page's "Adapt source media ..."
constexpr int kAdaptSourceOutWidth = 720, kAdaptSourceOutHeight = 480;
constexpr int kAdaptSourceComparedFrames = 3;
constexpr unsigned kAdaptSourceSeeds[] = {40961u};
constexpr DWORD kAdaptSourceRenderTimeoutMs = 120000;
constexpr wchar_t kAdaptSourceSquareTemplate[] = L"Journey 720x480 square pixels Uncompressed";
constexpr wchar_t kAdaptSourceUpperTemplate[] = L"Journey 720x480 upper field first Uncompressed";
constexpr wchar_t kAdaptSourceStretchRemembered[] = L"10469";  // the render dialogs' stretch choice
// Measured 44.1 to 44.3 dB; the pictures the fit alone would give 20.6 dB
// (the wider clip) and 29.3 to 29.4 dB (the shorter one) from the render.
constexpr double kAdaptSourceMinPsnr = 40.0;
// The picture without the adaptation is at least this much further from the render.
constexpr double kAdaptSourcePlainWorseBy = 6.0;

struct AdaptSourceClip {
  const wchar_t* file;
  const wchar_t* templateName;
  // ffmpeg's picture of the adapted clip in the 720 x 480 frame, and of the
  // clip as it shows without the adaptation.
  const char* adapted;
  const char* plain;
};

const AdaptSourceClip kAdaptSourceClips[] = {
    {L"adapt_736x480.mp4", kAdaptSourceSquareTemplate, "crop=720:480:8:0", "scale=720:470,pad=720:480:0:5"},
    // Padded at full chroma: a 4:2:0 picture is padded by even rows only.
    {L"adapt_720x474.mp4", kAdaptSourceSquareTemplate, "format=yuv444p,pad=720:480:0:2:black",
     "format=yuv444p,pad=720:480:0:3:black"},
    // Lower field first into an upper-field-first frame: moved up a line (the
    // clip's first field lands on the frame's first), the last row repeating
    // the one above it; shown as it is, the clip's fields would be the wrong
    // way round.
    {L"adapt_lower.dv", kAdaptSourceUpperTemplate,
     "format=yuv444p,split[a][b];[a]crop=720:479:0:1[top];[b]crop=720:1:0:478[last];[top][last]vstack", ""},
};

void AdaptSourceTo720Square(QZTEMPLATE* t) {
  t->width = kAdaptSourceOutWidth;
  t->height = kAdaptSourceOutHeight;
  t->videoExtension.frameRate = 30000.0 / 1001.0;
  t->videoExtension.pixelAspect = 1.0;
  t->videoExtension.fieldWord = QZFIELDWORD_PROGRESSIVE;
}

void AdaptSourceTo720UpperFirst(QZTEMPLATE* t) {
  AdaptSourceTo720Square(t);
  t->videoExtension.pixelAspect = kQzPixelAspect525;
  t->videoExtension.fieldWord = QZFIELDWORD_UPPER_FIRST;
}


// The clip opened, the check box ticked on the Video page and the project
// saved; empty when all went as the user sees it, else what went wrong.
std::string AdaptSourceMakeProject(const std::wstring& clip, const std::wstring& project) {
  RunningProgram program;
  if (!program.Start(Quoted(clip))) return "not started: " + program.Failure();
  if (!program.WaitForStatus(L"Init Complete") || !program.WaitForStatus(L"Idle")) return "not idle: " + program.Failure();
  PostMessageW(program.Frame(), WM_COMMAND, kAdaptSourceFileProperties, 0);
  HWND sheet = nullptr, page = nullptr;
  program.AllowBoxes(true);
  if (!program.WaitUntil([&] {
        sheet = program.OpenBox();
        page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
        return page && GetDlgItem(page, kAdaptSourceCheckBox);
      }))
    return "no Video page: " + program.Failure();
  if (IsDlgButtonChecked(page, kAdaptSourceCheckBox) != BST_UNCHECKED) return "the box is ticked before the click";
  program.ClickBoxButton(page, kAdaptSourceCheckBox);
  if (!program.WaitUntil([&] { return IsDlgButtonChecked(page, kAdaptSourceCheckBox) == BST_CHECKED; }))
    return "the click did not tick the box";
  program.ClickBoxButton(sheet, IDOK);
  if (!program.WaitUntil([&] { return !IsWindow(sheet); })) return "the sheet stays: " + program.Failure();
  program.AllowBoxes(false);
  if (program.HandOver(L"-SAVEAS:" + Quoted(project) + L" -EXIT") != 0) return "the hand-over failed";
  const DWORD exit = program.WaitForExit();
  if (exit != 0) return "the program ended with " + std::to_string(exit) + ": " + program.Failure();
  return "";
}

// The saved project's active video context's setting, -1 when it does not open.
int AdaptSourceSaved(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  const int on = Project_GetAdaptSourceMedia(project, Project_GetActiveVideoContext(project, FALSE));
  Project_Destroy(project, TRUE, FALSE);
  return on;
}

std::string AdaptSourceRender(const std::wstring& project, const std::wstring& out, const wchar_t* templateName) {
  DeleteFileW(out.c_str());
  // The progress window stays with its Open buttons once the file is whole:
  // closed, the line goes on to its end.
  RunningProgram program;
  program.AllowBoxes(true);
  if (!program.Start(Quoted(project) + L" -RENDERAS " +
                     Quoted(out + L"|" + templateName) + L" -EXIT"))
    return "not started: " + program.Failure();
  if (!program.WaitUntil([&] { return FileExists(out) && !FileExists(out + L".rendering~"); },
                         kAdaptSourceRenderTimeoutMs))
    return "no rendered file: " + program.Failure();
  if (!program.WaitUntil([&] {
        if (WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0) return true;
        HWND progress = program.OpenBox();
        if (RenderWindowShowsCompleted(progress)) program.ClickBoxButton(progress, IDCANCEL);
        return false;
      }))
    return "the program stays: " + program.Failure();
  const DWORD exit = program.WaitForExit();
  if (exit != 0) return "the program ended with " + std::to_string(exit) + ": " + program.Failure();
  return "";
}

TEST(AdaptSourceJourney, AClipNearTheFramesShapeIsCroppedOrGivenRowsToFillIt) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  StoreNumber(kAdaptSourceStretchRemembered, 0);
  const StoredTemplate square(L"HD 1080-25p Uncompressed", kAdaptSourceSquareTemplate, &AdaptSourceTo720Square);
  ASSERT_TRUE(square.Stored());
  const StoredTemplate upper(L"HD 1080-25p Uncompressed", kAdaptSourceUpperTemplate, &AdaptSourceTo720UpperFirst);
  ASSERT_TRUE(upper.Stored());
  const std::wstring work = WorkFolder(L"adapt source");
  const std::vector<unsigned> seeds(std::begin(kAdaptSourceSeeds), std::end(kAdaptSourceSeeds));
  for (const AdaptSourceClip& clip : kAdaptSourceClips) {
    const std::string name = Narrow(clip.file);
    const std::wstring source = MediaFolder() + clip.file;
    const std::wstring project = work + clip.file + L".tav";
    const std::string made = AdaptSourceMakeProject(source, project);
    ASSERT_EQ(made, "") << name;
    EXPECT_EQ(AdaptSourceSaved(project), 1) << name << ": the saved project does not hold the setting";

    const std::wstring out = work + clip.file + L".avi";
    const std::string rendered = AdaptSourceRender(project, out, clip.templateName);
    ASSERT_EQ(rendered, "") << name;
    const ProbedVideo probed = ProbeVideo(out, work);
    EXPECT_EQ(probed.width, kAdaptSourceOutWidth) << name << ": " << probed.Describe();
    EXPECT_EQ(probed.height, kAdaptSourceOutHeight) << name << ": " << probed.Describe();
    ASSERT_GT(probed.frames, kAdaptSourceComparedFrames) << name << ": " << probed.Describe();
    std::string why;
    const auto adapted = ComparedSeededFrames(out, source, clip.adapted, seeds, probed.frames,
                                              kAdaptSourceComparedFrames, work, &why);
    ASSERT_EQ(adapted.size(), seeds.size()) << name << ": " << why;
    const auto plain = ComparedSeededFrames(out, source, clip.plain, seeds, probed.frames,
                                             kAdaptSourceComparedFrames, work, &why);
    ASSERT_EQ(plain.size(), seeds.size()) << name << ": " << why;
    for (size_t s = 0; s < seeds.size(); ++s) {
      ASSERT_EQ(adapted[s].size(), plain[s].size()) << name;
      for (size_t i = 0; i < adapted[s].size(); ++i) {
        const FramePsnr& m = adapted[s][i];
        EXPECT_GE(m.psnr, kAdaptSourceMinPsnr) << name << " seed " << seeds[s] << " frame " << m.frame;
        EXPECT_LT(plain[s][i].psnr, m.psnr - kAdaptSourcePlainWorseBy)
            << name << " seed " << seeds[s] << " frame " << m.frame << ": the render shows the clip unadapted";
        std::printf("adapt source %s seed %u frame %d: %.2f dB (unadapted %.2f dB)\n", name.c_str(), seeds[s],
                    m.frame, m.psnr, plain[s][i].psnr);
      }
    }
  }
}

}  // namespace
}  // namespace journey
