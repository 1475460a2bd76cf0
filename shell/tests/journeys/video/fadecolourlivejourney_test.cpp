// The video output's top fade colour as a user chooses it: the ramp's project
// fades the output halfway to its top colour (white). A right click on the
// video output row, Fade Colors > Top, opens the colour picker; red typed in
// it turns the Video Preview's picture red while the dialog is still up,
// Cancel gives the white fade back, and red confirmed with OK stays and is
// what Ctrl+S saves.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/project.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/previewshownframe.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/tests/journeys/timeline/trackheadermenu.h"
#include "timeline/view/layout/trackviewtypes.h"
#include "ui/controls/colorpicker.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kFadeLiveStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kFadeLiveVideoBusShown[] = L"10704";  // View > Video Bus Track
constexpr wchar_t kFadeLiveTitle[] = L"Top Fade Color";
constexpr float kFadeLiveAmount = 0.5f;
constexpr int kFadeLiveTopColour = 3;  // the video context's top fade colour
constexpr double kFadeLiveRedAbove = 60.0;  // red over green, on average, of a picture faded halfway to red
constexpr double kFadeLiveSameAboveDb = 40.0;


// The ramp's project, saved by the program, with the output faded halfway to
// its top colour from the start.
void MakeFadedProject(const std::wstring& work, std::wstring* faded) {
  const std::wstring made = work + L"made.tav";
  *faded = work + L"faded.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(Quoted(MediaFolder() + L"ramp.png") + L" -SAVEAS:" + Quoted(made) +
                            L" -EXIT"))
        << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)) && project);
  CVideoBusAutomationInterface* bus = Project_GetVideoBusAutomation(project);
  ASSERT_NE(bus, nullptr);
  bus->StoreValue(kParamFadeToColor, 0, 0, kFadeLiveAmount);
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  Project_SetVideoContextQuad(project, Project_GetActiveVideoContext(project, FALSE), kFadeLiveTopColour, white);
  EXPECT_EQ(Project_SaveToPath(project, faded->c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// How much redder than green the picture is, on average over its cells.
double Redness(const PictureCells& cells) {
  double sum = 0;
  for (size_t c = 0; c + 2 < cells.size(); c += 3) sum += cells[c] - cells[c + 1];
  return cells.empty() ? 0 : sum / static_cast<double>(cells.size() / 3);
}

// The dialog's colour typed as a user types it, opaque: each box filled,
// then left.
void TypeColour(HWND dialog, const wchar_t* red, const wchar_t* green, const wchar_t* blue) {
  const struct {
    int box;
    const wchar_t* text;
  } boxes[] = {{kColorPickerRed, red}, {kColorPickerGreen, green}, {kColorPickerBlue, blue}, {kColorPickerAlpha, L"255"}};
  for (const auto& b : boxes) {
    HWND edit = GetDlgItem(dialog, b.box);
    SetWindowTextW(edit, b.text);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(b.box, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
  }
}

struct FadeLiveSettings {
  FadeLiveSettings() { StoreNumber(kFadeLiveVideoBusShown, 1); }
  ~FadeLiveSettings() { DeleteStored(kFadeLiveVideoBusShown); }
};

TEST(FadeColourLiveJourney, TheOutputsTopFadeColourShowsWhileItIsChosenAndCancelGivesItBack) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const FadeLiveSettings settings;
  std::wstring faded;
  ASSERT_NO_FATAL_FAILURE(MakeFadedProject(WorkFolder(L"FadeColourLive"), &faded));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(faded))) << program.Failure();
  program.PressKeys({VK_HOME});
  PictureCells white;
  ASSERT_STEP(program.WaitUntil([&] {
    return !(white = CursorFrameCells(program.AskPreviewPicture())).empty();
  }), program);
  ASSERT_LT(Redness(white), kFadeLiveRedAbove / 2) << "the ramp faded to white is grey";

  HWND strip = program.FindChild(kFadeLiveStripClass);
  ASSERT_NE(strip, nullptr);
  RECT name{0, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &name)) << "no video output row shown";
  const POINT at{(name.left + name.right) / 2, (name.top + name.bottom) / 2};
  program.AllowBoxes(true);
  auto openPicker = [&]() -> HWND {
    SetForegroundWindow(program.Frame());
    program.RightClick(strip, at);
    if (!program.WaitUntil(MenuOpen)) return nullptr;
    TapKeys({'F'});
    TapKeys({'T'});
    HWND box = nullptr;
    program.WaitUntil([&] { return (box = program.OpenBox()) != nullptr && WindowText(box) == kFadeLiveTitle; });
    return box && WindowText(box) == kFadeLiveTitle ? box : nullptr;
  };
  auto shows = [&](auto seen) {
    return program.WaitUntil([&] {
      const PictureCells now = CursorFrameCells(program.AskPreviewPicture());
      return !now.empty() && seen(now);
    });
  };
  auto isRed = [](const PictureCells& now) { return Redness(now) > kFadeLiveRedAbove; };
  auto isWhite = [&](const PictureCells& now) { return CellsPsnr(now, white) > kFadeLiveSameAboveDb; };

  // Red typed: seen at once; Cancel: the white fade again.
  HWND dialog = openPicker();
  ASSERT_NE(dialog, nullptr) << "the video output row's menu opened no top fade colour picker";
  TypeColour(dialog, L"255", L"0", L"0");
  EXPECT_TRUE(shows(isRed)) << "the colour being chosen is not on the preview while the dialog is up";
  program.ClickBoxButton(dialog, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  EXPECT_TRUE(shows(isWhite)) << "Cancel left the colour tried";

  // Red confirmed: it stays, and is saved.
  dialog = openPicker();
  ASSERT_NE(dialog, nullptr);
  TypeColour(dialog, L"255", L"0", L"0");
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  EXPECT_TRUE(shows(isRed)) << "OK did not keep the red fade";
  EXPECT_TRUE(SaveWithKeys(program, faded)) << program.Failure();
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(faded.c_str(), &project, FALSE)) && project);
  float colour[4] = {};
  Project_GetVideoContextFormat(project, Project_GetActiveVideoContext(project, FALSE), kFadeLiveTopColour, colour);
  Project_Destroy(project, TRUE, FALSE);
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}))
      << "the saved top fade colour (blue, green, red, alpha)";
}

}  // namespace
}  // namespace journey
