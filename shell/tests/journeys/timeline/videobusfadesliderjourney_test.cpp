// The video output row's fade slider as a user reaches it in tavro.exe, with
// View > Video Bus Track on: the slider shows while the row's automation
// controls do, as a new project's row shows them; "Show Automation Controls",
// chosen from the automation button's drop-down menu (Down and Enter take its
// first item), hides them with the slider and brings them back. The slider's
// thumb dragged from the middle (no fade) three quarters along fades the
// output that far to the row's first fade colour: the saved project keeps the
// controls shown and the fade the drag set, and its render matches ffmpeg's
// decode of the clip with that fade laid over it (computer RGB), frame by
// frame. The selector box's menu puts supersampling on the row's other
// slider, whose drag the saved project keeps.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/clickedmenu.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFadeSliderStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kFadeSliderRowShown[] = L"10704";  // View > Video Bus Track
constexpr LONG kFadeSliderAutomationItem = 4;        // the bus rows' item: the video output row's automation button
constexpr LONG kFadeSliderItem = 5;                  // the bus rows' item: the video output row's fade slider
constexpr LONG kFadeSliderSplitterItem = 2;          // the bus rows' item: the splitter above them
constexpr LONG kFadeSliderSelectorItem = 6;          // the bus rows' item: the multipurpose slider's selector box
constexpr LONG kFadeSliderMultiItem = 7;             // the bus rows' item: the multipurpose slider
constexpr int kFadeSliderSupersamplingDowns = 2;     // the selector menu's second item: Supersampling
constexpr float kFadeSliderMostSupersampling = 8.0f;
constexpr float kFadeSliderNewMotionBlur = 0.0f;     // a new project's
constexpr int kFadeSliderRaise = 120;                // how far the splitter goes up
constexpr int kFadeSliderArrowInset = 4;             // into the automation button's drop-down arrow from its right
constexpr double kFadeSliderDragShare = 0.75;        // where the thumb goes: three quarters along the slider
constexpr double kFadeSliderLeast = 0.3, kFadeSliderMost = 0.7;  // the fade that drag may set
constexpr int kFadeSliderFirstColour = 1;            // the video bus's colour of a positive fade
constexpr int kFadeSliderClipFrames = 29;            // render_ntsc.dv: one second at 30000/1001
constexpr int kFadeSliderComparedFrames = 4;
constexpr double kFadeSliderMinPsnr = 44.0;
constexpr unsigned kFadeSliderSeeds[] = {31, 2027};


struct SavedFade {
  bool opened = false;
  int32_t shown = 0;    // the row's automation controls
  float amount = 0.0f;  // the output's fade to colour
  float colour[4] = {};  // the first fade colour, B, G, R, A
  float motionBlur = 0.0f, supersampling = 0.0f;
};

// The strip's pixels inside the rectangle (none when the strip tells no picture).
std::vector<uint32_t> FadeSliderPixels(RunningProgram& program, HWND strip, const RECT& r) {
  Picture picture;
  std::vector<uint32_t> inside;
  if (!AskWindowPicture(program, strip, &picture)) return inside;
  for (int y = r.top; y < r.bottom && y < picture.height; ++y)
    for (int x = r.left; x < r.right && x < picture.width; ++x)
      inside.push_back(picture.pixels[static_cast<size_t>(y) * picture.width + x]);
  return inside;
}

// The slider dragged from `from` to `to`; true once the strip shows it moved.
::testing::AssertionResult DragSliderThumb(RunningProgram& program, HWND strip, const RECT& slider, POINT from,
                                           POINT to) {
  const std::vector<uint32_t> still = FadeSliderPixels(program, strip, slider);
  if (still.empty()) return ::testing::AssertionFailure() << "the strip told no picture; " << program.Failure();
  program.Drag(strip, from, to);
  if (program.WaitUntil([&] {
        const std::vector<uint32_t> now = FadeSliderPixels(program, strip, slider);
        return !now.empty() && now != still;
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << program.Failure();
}

SavedFade ReadSavedFade(const std::wstring& path) {
  SavedFade seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  seen.opened = true;
  seen.shown = project->videoBusRow.showAutomationControls;
  if (CVideoBusAutomationInterface* bus = Project_GetVideoBusAutomation(project)) {
    seen.amount = bus->GetValue(kParamFadeToColor, 0);
    seen.motionBlur = bus->GetValue(kParamMotionBlur, 0);
    seen.supersampling = bus->GetValue(kParamSupersampling, 0);
  }
  if (const QZTRACK* track = Project_GetVideoBusTrack(project))
    for (int i = 0; i < 4; ++i) seen.colour[i] = track->video.colors[kFadeSliderFirstColour].c[i];
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// ffmpeg's fade of channel value `val` to `to` by `amount`.
std::string FadeSliderLut(double to, double amount) {
  return "val+(" + std::to_string(to) + "-val)*" + std::to_string(amount);
}

// The project opened with the bus rows made taller by their splitter, as the
// window's first layout leaves the video row's slider lines under the track
// list's foot; `automation`: the row's automation button after the raise.
void OpenWithBusRowsRaised(RunningProgram& program, const std::wstring& path, HWND* strip, RECT* automation) {
  ASSERT_TRUE(program.StartIdle(Quoted(path))) << program.Failure();
  *strip = program.FindChild(kFadeSliderStripClass);
  ASSERT_NE(*strip, nullptr);
  auto ask = [&](LONG item, RECT* r) {
    *r = RECT{item, 0, 0, 0};
    return program.AskRect(*strip, kMsgPaneItemRect, kPaneBusRows, r);
  };
  ASSERT_STEP(program.WaitUntil([&] { return ask(kFadeSliderAutomationItem, automation); }), program)
      << "no automation button on the video output row";
  RECT splitter{};
  ASSERT_TRUE(ask(kFadeSliderSplitterItem, &splitter)) << "no splitter above the bus rows";
  const LONG buttonTop = automation->top;
  const POINT grip{(splitter.left + splitter.right) / 2, (splitter.top + splitter.bottom) / 2};
  program.Drag(*strip, grip, POINT{grip.x, grip.y - kFadeSliderRaise});
  ASSERT_STEP(program.WaitUntil([&] {
    return ask(kFadeSliderAutomationItem, automation) && automation->top <= buttonTop - kFadeSliderRaise / 2;
  }), program) << "the splitter's drag did not raise the bus rows";
}

// Saved by File > Save once the program has it.
void SaveAndClose(RunningProgram& program, const std::wstring& path) {
  const ULONGLONG before = FileWriteTime(path);
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_SAVE, 0), 0);
  ASSERT_STEP(program.WaitUntil([&] { return FileWriteTime(path) != before; }), program) << "not saved";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// View > Video Bus Track on for each case, the stored settings put back after it.
class VideoBusFadeSliderJourney : public ::testing::Test {
 protected:
  void SetUp() override { StoreNumber(kFadeSliderRowShown, 1); }
  // The project opened with the bus rows raised (made before: the maker is a program of its own).
  void Open(RunningProgram& program, const std::wstring& path) {
    ASSERT_NO_FATAL_FAILURE(OpenWithBusRowsRaised(program, path, &strip_, &automation_));
  }
  const StoreSnapshot kept_;
  HWND strip_ = nullptr;
  RECT automation_{};
};

TEST_F(VideoBusFadeSliderJourney, ShowAutomationControlsBringsTheFadeSliderWhoseDragFadesTheRender) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"video bus fade slider");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  const std::wstring path = work + L"fade.tav", out = work + L"fade.avi";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), path));
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    HWND strip = strip_;
    const RECT automation = automation_;
    RECT slider{};
    auto sliderShown = [&] {
      slider = RECT{kFadeSliderItem, 0, 0, 0};
      return program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &slider);
    };
    ASSERT_STEP(program.WaitUntil(sliderShown), program) << "a new project's video output row shows no fade slider";

    // The menu's first item switches the row's automation controls off, then on again.
    const POINT arrow{automation.right - kFadeSliderArrowInset, (automation.top + automation.bottom) / 2};
    auto chooseShowAutomationControls = [&] {
      return ChooseFromClickedMenu(program, [&] { program.Click(strip, arrow); }, {VK_DOWN, VK_RETURN});
    };
    ASSERT_TRUE(chooseShowAutomationControls()) << "the automation button's menu did not come up and go; " << program.Failure();
    ASSERT_STEP(program.WaitUntil([&] { return !sliderShown(); }), program)
        << "Show Automation Controls left the fade slider shown";
    ASSERT_TRUE(chooseShowAutomationControls()) << "the automation button's menu did not come up and go; " << program.Failure();
    ASSERT_STEP(program.WaitUntil(sliderShown), program) << "Show Automation Controls brought no fade slider back";

    // The thumb sits in the middle (no fade): dragged three quarters along.
    const int y = (slider.top + slider.bottom) / 2;
    const POINT from{(slider.left + slider.right) / 2, y};
    const POINT to{slider.left + static_cast<LONG>(kFadeSliderDragShare * (slider.right - slider.left)), y};
    ASSERT_TRUE(DragSliderThumb(program, strip, slider, from, to)) << "the fade slider's thumb did not follow the drag";

    ASSERT_NO_FATAL_FAILURE(SaveAndClose(program, path));
  }
  const SavedFade saved = ReadSavedFade(path);
  ASSERT_TRUE(saved.opened);
  EXPECT_EQ(saved.shown, 1) << "the row's automation controls are not kept shown";
  ASSERT_GE(saved.amount, kFadeSliderLeast) << "the drag did not fade the output as far as the thumb went";
  ASSERT_LE(saved.amount, kFadeSliderMost) << "the drag faded the output further than the thumb went";

  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(path) + L" -RENDERAS " +
                               Quoted(out + L"|NTSC Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    ASSERT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  const double amount = saved.amount;
  const std::string chain = "format=rgb24,lutrgb=r='" + FadeSliderLut(255.0 * saved.colour[2], amount) + "':g='" +
                            FadeSliderLut(255.0 * saved.colour[1], amount) + "':b='" +
                            FadeSliderLut(255.0 * saved.colour[0], amount) + "'";
  std::string why;
  const std::vector<std::vector<FramePsnr>> bySeed = ComparedSeededFrames(
      out, clip, chain, {std::begin(kFadeSliderSeeds), std::end(kFadeSliderSeeds)}, kFadeSliderClipFrames,
      kFadeSliderComparedFrames, work, &why);
  ASSERT_EQ(bySeed.size(), std::size(kFadeSliderSeeds)) << why;
  for (size_t s = 0; s < bySeed.size(); ++s)
    for (const FramePsnr& m : bySeed[s]) {
      std::printf("video bus fade %.2f, seed %u, frame %d: %.2f dB\n", amount, kFadeSliderSeeds[s], m.frame, m.psnr);
      EXPECT_GE(m.psnr, kFadeSliderMinPsnr) << "seed " << kFadeSliderSeeds[s] << " frame " << m.frame;
    }
}

// The selector box's menu switches the multipurpose slider from motion blur
// to supersampling; the slider dragged to its right end stores the most
// supersampling and leaves the motion blur as it was.
TEST_F(VideoBusFadeSliderJourney, TheSelectorMenuPutsSupersamplingOnTheMultipurposeSlider) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"video bus selector");
  const std::wstring path = work + L"selector.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"render_ntsc.dv"), path));
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    HWND strip = strip_;
    RECT selector{kFadeSliderSelectorItem, 0, 0, 0}, multi{kFadeSliderMultiItem, 0, 0, 0};
    ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &selector)) << "no selector box";
    ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &multi)) << "no multipurpose slider";
    const POINT middle{(selector.left + selector.right) / 2, (selector.top + selector.bottom) / 2};
    ASSERT_TRUE(ChooseMenuRowDown(program, [&] { program.Click(strip, middle); }, kFadeSliderSupersamplingDowns,
                                  kMenuClickAgainMs));
    // Supersampling's least (1) puts the thumb at the left end: dragged to the right end.
    const int y = (multi.top + multi.bottom) / 2;
    ASSERT_TRUE(DragSliderThumb(program, strip, multi, POINT{multi.left + 2, y}, POINT{multi.right + kFadeSliderRaise, y}))
        << "the multipurpose slider's thumb did not follow the drag";
    ASSERT_NO_FATAL_FAILURE(SaveAndClose(program, path));
  }
  const SavedFade saved = ReadSavedFade(path);
  ASSERT_TRUE(saved.opened);
  EXPECT_EQ(saved.supersampling, kFadeSliderMostSupersampling) << "the slider did not edit the supersampling";
  EXPECT_EQ(saved.motionBlur, kFadeSliderNewMotionBlur) << "the motion blur moved with the supersampling";
}

}  // namespace
}  // namespace journey
