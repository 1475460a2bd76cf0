// A project in the format of the user's own clip: File > Properties, the
// Video page's Match Media Settings with a PAL DV clip chosen in its open
// dialog (after a sound file, which it refuses), OK; the clip opened into the project (Ctrl+O) and rendered with the
// project's own settings. The render is PAL DV with the clip's pictures frame
// by frame (ffmpeg's decode of the source, no conversion), and the saved
// project holds the clip's frame size, rate, field order and pixel aspect.
// Matched to a 16:9 clip, the Video Preview's picture takes the new shape at
// once and shows the engine's frame in it.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/preview/previewshape.h"
#include "shell/tests/journeys/harness/renderprogress.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr DWORD kProjectFormatJourneyRenderTimeoutMs = 180000;
constexpr int kProjectFormatJourneyComparedFrames = 5;
constexpr unsigned kProjectFormatJourneySeeds[] = {84u, 91u};
constexpr double kMinPsnr = 40.0;

constexpr WPARAM kProjectFormatJourneyFileProperties = 32141;  // File > Properties...
constexpr int kVideoWidth = 1504, kVideoHeight = 1507, kMatchMediaSettings = 1769;
// DV's 625/50 frame: 720 x 576 at 25 frames, lower field first, 59:54 pixels
// (the ratio the program's presets give PAL DV).
constexpr int kPalWidth = 720, kPalHeight = 576;
constexpr double kPalRate = 25.0;
constexpr int kLowerFieldFirst = 2;
constexpr double kPalPixelAspect = 1.0925925925925926;
constexpr DWORD kHomeTakenMs = 3000;


// The format of a saved project's active video context.
struct FormatSeen {
  HRESULT opened = E_FAIL;
  int width = 0, height = 0, fieldOrder = -1;
  double frameRate = 0, pixelAspect = 0, timeFrameRate = 0;
  std::string Describe() const {
    char text[200];
    std::snprintf(text, sizeof text, "read 0x%08lx: %d x %d, field order %d, %.4f fps, pixel aspect %.4f, ruler %.4f fps",
                  static_cast<unsigned long>(opened), width, height, fieldOrder, frameRate, pixelAspect, timeFrameRate);
    return text;
  }
};

FormatSeen ReadFormat(const std::wstring& path) {
  FormatSeen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  if (QZVIDEOCONTEXT* context = Project_LockVideoContext(project, active, QZVCLOCK_READ)) {
    seen.width = context->settings.width;
    seen.height = context->settings.height;
    seen.fieldOrder = context->settings.format.fieldWord;
    seen.frameRate = context->settings.format.frameRate;
    seen.pixelAspect = context->settings.format.pixelAspect;
    Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  }
  seen.timeFrameRate = project->time.frameRate;
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// An empty project file made by the program from the command line (started
// bare, the program would reopen its last project).
void MakeEmptyProject(const std::wstring& path) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"-SAVEAS:" + Quoted(path) + L" -EXIT")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_EQ(program.WaitForExit(), 0u);
  ASSERT_TRUE(FileExists(path));
}

TEST(ProjectFormat, MatchMediaSettingsMakesAPalDvProjectThatRendersAsTheClip) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"match media");
  // The files as a user keeps them, in a folder of their own (typed into the
  // open dialogs by their plain paths).
  const std::wstring source = work + L"camera pal.dv";
  const std::wstring sound = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"render_pal.dv").c_str(), source.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), sound.c_str(), FALSE));
  const std::wstring empty = work + L"empty.tav";
  const std::wstring saved = work + L"pal.tav";
  const std::wstring out = work + L"pal.avi";
  ASSERT_NO_FATAL_FAILURE(MakeEmptyProject(empty));
  const FormatSeen before = ReadFormat(empty);
  ASSERT_TRUE(SUCCEEDED(before.opened)) << before.Describe();
  ASSERT_NE(before.height, kPalHeight) << "the new project is PAL already: " << before.Describe();

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(empty))) << program.Failure();
  program.AllowBoxes(true);

  // File > Properties: the sheet opens on its Video page.
  PostMessageW(program.Frame(), WM_COMMAND, kProjectFormatJourneyFileProperties, 0);
  HWND sheet = nullptr, page = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                sheet = program.OpenBox();
                page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
                return page && GetDlgItem(page, kMatchMediaSettings);
              }),
              program);
  // Match Media Settings: its open dialog. A file without video is refused
  // with a box that names it, and the dialog comes again for the clip.
  program.ClickBoxButton(page, kMatchMediaSettings);
  HWND chooser = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (chooser = DialogBesides(program, sheet)) != nullptr; }), program);
  EXPECT_EQ(WindowText(chooser), L"Match Media Video Settings");
  ASSERT_TRUE(ChooseInOpenDialog(program, chooser, sound));
  HWND refusal = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (refusal = DialogBesides(program, sheet)) != nullptr; }), program);
  const std::wstring refused = program.BoxText(refusal);
  EXPECT_NE(refused.find(L"contains no video"), std::wstring::npos) << Narrow(refused);
  EXPECT_NE(refused.find(L"tone.wav"), std::wstring::npos) << Narrow(refused);
  program.ClickBoxButton(refusal, IDOK);
  ASSERT_STEP(program.WaitUntil([&] {
                chooser = DialogBesides(program, sheet);
                return chooser && chooser != refusal && WindowText(chooser) == L"Match Media Video Settings";
              }),
              program);
  ASSERT_TRUE(ChooseInOpenDialog(program, chooser, source));
  // The page shows the clip's frame size, and OK applies it.
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(GetDlgItem(page, kVideoHeight)) == L"576"; }))
      << "height shown: " << Narrow(WindowText(GetDlgItem(page, kVideoHeight)));
  EXPECT_EQ(WindowText(GetDlgItem(page, kVideoWidth)), L"720");
  program.ClickBoxButton(sheet, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);

  // The clip opened into the project (File > Open, Ctrl+O).
  program.PressKeys({VK_CONTROL, 'O'});
  HWND open = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (open = program.OpenBox()) != nullptr; }), program);
  ASSERT_TRUE(ChooseInOpenDialog(program, open, source));
  program.AllowBoxes(false);

  // Rendered with the project's own settings (the progress window comes and
  // stays with its Open buttons: closed once the file is whole), then saved
  // on the way out.
  program.AllowBoxes(true);
  EXPECT_EQ(program.HandOver(L"-RENDERAS " + Quoted(out)), 0u);
  ASSERT_STEP(program.WaitUntil([&] { return FileExists(out) && !FileExists(out + L".rendering~"); },
                                kProjectFormatJourneyRenderTimeoutMs),
              program);
  ASSERT_STEP(program.WaitUntil([&] {
                HWND progress = program.OpenBox();
                if (RenderWindowShowsCompleted(progress)) program.ClickBoxButton(progress, IDCANCEL);
                return progress == nullptr;
              }),
              program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();

  const FormatSeen format = ReadFormat(saved);
  ASSERT_TRUE(SUCCEEDED(format.opened)) << format.Describe();
  EXPECT_EQ(format.width, kPalWidth) << format.Describe();
  EXPECT_EQ(format.height, kPalHeight) << format.Describe();
  EXPECT_EQ(format.fieldOrder, kLowerFieldFirst) << format.Describe();
  EXPECT_NEAR(format.frameRate, kPalRate, 1e-9) << format.Describe();
  EXPECT_NEAR(format.pixelAspect, kPalPixelAspect, 1e-3) << format.Describe();
  EXPECT_NEAR(format.timeFrameRate, kPalRate, 1e-9) << "the ruler counts the clip's frames: " << format.Describe();

  const ProbedVideo probed = ProbeVideo(out, work);
  EXPECT_EQ(probed.codec, "dvvideo") << probed.Describe();
  EXPECT_EQ(probed.width, kPalWidth) << probed.Describe();
  EXPECT_EQ(probed.height, kPalHeight) << probed.Describe();
  EXPECT_EQ(probed.rate, "25/1") << probed.Describe();
  EXPECT_EQ(probed.interlaced, 1) << probed.Describe();
  EXPECT_EQ(probed.topFieldFirst, 0) << probed.Describe();
  ASSERT_GT(probed.frames, kProjectFormatJourneyComparedFrames) << probed.Describe();
  for (unsigned seed : kProjectFormatJourneySeeds) {
    const std::vector<int> chosen = SeededFrames(seed, probed.frames, kProjectFormatJourneyComparedFrames);
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(out, source, "", chosen, work, &why);
    ASSERT_EQ(measured.size(), chosen.size()) << "seed " << seed << ": " << why;
    for (const FramePsnr& m : measured) {
      EXPECT_GE(m.psnr, kMinPsnr) << "seed " << seed << " frame " << m.frame;
      std::printf("MatchMediaSettings PAL DV seed %u frame %d: %.2f dB\n", seed, m.frame, m.psnr);
    }
  }
}



TEST(ProjectFormat, MatchingAWideClipGivesThePreviewItsShapeAtOnce) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"match wide");
  const std::wstring source = work + L"camera hd.mp4";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"render_hd.mp4").c_str(), source.c_str(), FALSE));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
    return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0;
  });
  ASSERT_TRUE(program.StartIdle(Quoted(source))) << program.Failure();
  // The cursor at the clip's start (opened, the clip leaves it at its end):
  // Home, typed again while a busy program has not taken it.
  PreviewShape shape;
  ASSERT_STEP(program.WaitUntil([&] {
                program.PressKeys({VK_HOME});
                return program.WaitUntil([&] { return (shape = ShapeOf(program.AskPreviewPicture())).cursor == 0; },
                                         kHomeTakenMs);
              }),
              program);
  // The clip in the new 4:3 project: the picture is 4:3 and shows the clip.
  EXPECT_TRUE(program.WaitUntil([&] {
    shape = ShapeOf(program.AskPreviewPicture());
    return shape.showsTheEngine && std::abs(shape.Aspect() - kNtscDisplayAspect) < kAspectTolerance;
  })) << shape.Describe();

  PostMessageW(program.Frame(), WM_COMMAND, kProjectFormatJourneyFileProperties, 0);
  HWND sheet = nullptr, page = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                sheet = program.OpenBox();
                page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
                return page && GetDlgItem(page, kMatchMediaSettings);
              }),
              program);
  program.AllowBoxes(true);
  program.ClickBoxButton(page, kMatchMediaSettings);
  HWND chooser = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (chooser = DialogBesides(program, sheet)) != nullptr; }), program);
  ASSERT_TRUE(ChooseInOpenDialog(program, chooser, source));
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(GetDlgItem(page, kVideoHeight)) == L"1080"; }))
      << "height shown: " << Narrow(WindowText(GetDlgItem(page, kVideoHeight)));
  program.ClickBoxButton(sheet, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  program.AllowBoxes(false);

  // At once, with nothing else done: a 16:9 picture of the engine's frame.
  EXPECT_TRUE(program.WaitUntil([&] {
    shape = ShapeOf(program.AskPreviewPicture());
    return shape.showsTheEngine && std::abs(shape.Aspect() - kWideAspect) < kAspectTolerance;
  })) << "after Match Media Settings: " << shape.Describe();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
