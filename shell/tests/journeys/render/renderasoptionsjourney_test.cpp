// File > Render As's option boxes remembered from one run of tavro.exe to the
// next, as a user meets them: the dialog shows "Save project markers in media
// file" and the project data box as the stored preferences ("Save Markers",
// metric 10381; "Save Project Data in Renders", 10820) left them, the user
// turns them over and renders, and the program keeps what the boxes showed.
// The project data box is off and greyed for an untitled project (there is
// no project file to keep), which leaves its stored choice as it was, as a
// render without a loop region leaves the loop box's (10449). F1 in the
// dialog names its help topic in the status bar (there is no help viewer).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/render/renderasrun.h"

namespace journey {
namespace render_as_options {
namespace {

constexpr wchar_t kOptionsTemplate[] = L"44,100 Hz, 16 Bit, Stereo, PCM";
constexpr wchar_t kMarkersName[] = L"10381";
constexpr wchar_t kProjectDataName[] = L"10820";
constexpr wchar_t kLoopOnlyName[] = L"10449";
constexpr int kMarkersBox = 1002, kProjectDataBox = 1003, kLoopOnlyBox = 1419;  // the Render As dialog's
constexpr int kPathBox = 1001;
constexpr wchar_t kRenderAsTopic[] = L"Help topic 99045";
constexpr long kMarkersDefault = 1, kProjectDataDefault = 0, kLoopOnlyDefault = 1;

struct OptionsCase {
  const char* name;
  bool saved;                  // the project opened from its own file, else untitled
  DWORD markers, projectData;  // stored before the run; the user turns the boxes offered over
};
const OptionsCase kOptionsCases[] = {
    {"UntitledMarkersOn", false, 1, 1},
    {"SavedBothOff", true, 0, 0},
    {"SavedBothOn", true, 1, 1},
};

bool Checked(HWND dialog, int id) { return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A stored number, or the default the program stores as nothing.
long KeptOr(const wchar_t* name, long fallback) {
  const long kept = StoredNumber(name);
  return kept < 0 ? fallback : kept;
}

// The box shows `shown`, is clicked, and then shows the other state.
std::string TurnOver(RunningProgram& program, HWND dialog, int box, bool shown, const char* what) {
  HWND button = GetDlgItem(dialog, box);
  if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button))
    return std::string("no ") + what + " box to click";
  if (Checked(dialog, box) != shown) return std::string("the ") + what + " box does not show the stored choice";
  program.ClickBoxButton(dialog, box);
  if (!program.WaitUntil([&] { return Checked(dialog, box) != shown; }))
    return std::string("the click on the ") + what + " box did not take";
  return "";
}

class RenderAsOptionsJourney : public ::testing::TestWithParam<OptionsCase> {};

}  // namespace

TEST_P(RenderAsOptionsJourney, TheBoxesShowTheStoredChoicesAndTheRenderKeepsThem) {
  const OptionsCase& c = GetParam();
  const StoreSnapshot store;
  StoreNumber(kMarkersName, c.markers);
  StoreNumber(kProjectDataName, c.projectData);
  StoreNumber(kLoopOnlyName, kLoopOnlyDefault);
  const std::wstring work = WorkFolder(L"render as options " + std::wstring(c.name, c.name + strlen(c.name)));
  const std::wstring sound = work + L"tone.wav";
  ASSERT_EQ(MakeSoxTone(sound, 44100, 1, 440, work), 0u);
  const std::wstring out = work + L"options.wav";
  DeleteFileW(out.c_str());

  std::wstring opened = sound;
  if (c.saved) {
    opened = work + L"options.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(L"\"" + sound + L"\"", opened));
  }
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + opened + L"\"")) << program.Failure();
  std::wstring rendered;
  HWND dialog = nullptr;
  const std::string started = StartRenderThroughTheDialog(
      program, L"Wave", kOptionsTemplate, out, &rendered, &dialog, [&](HWND shown) -> std::string {
        HWND loop = GetDlgItem(shown, kLoopOnlyBox);
        if (!loop || IsWindowEnabled(loop) || Checked(shown, kLoopOnlyBox))
          return "without a loop region the loop box is not off and greyed";
        HWND path = GetDlgItem(shown, kPathBox);
        RECT r{};
        GetClientRect(path, &r);
        program.Click(path, POINT{r.right / 2, r.bottom / 2});
        if (!program.WaitUntil([&] { return program.FocusWindow() == path; })) return "the path box takes no keys";
        TapKeys({VK_F1});
        HWND bar = program.FindChild(L"QzStatusBar");
        if (!program.WaitUntil([&] { return WindowText(bar).rfind(kRenderAsTopic, 0) == 0; }))
          return "F1 showed \"" + Narrow(WindowText(bar)) + "\" in the status bar";
        std::string turned = TurnOver(program, shown, kMarkersBox, c.markers != 0, "markers");
        if (!turned.empty()) return turned;
        if (c.saved) return TurnOver(program, shown, kProjectDataBox, c.projectData != 0, "project data");
        HWND data = GetDlgItem(shown, kProjectDataBox);
        if (!data || IsWindowEnabled(data) || Checked(shown, kProjectDataBox))
          return "for an untitled project the project data box is not off and greyed";
        return "";
      });
  ASSERT_EQ(started, "");
  ASSERT_EQ(WaitForTheDialogsRender(program, rendered, dialog), "");
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  EXPECT_EQ(KeptOr(kMarkersName, kMarkersDefault), c.markers ? 0 : 1) << "the markers choice was not kept";
  EXPECT_EQ(KeptOr(kProjectDataName, kProjectDataDefault), c.saved == (c.projectData == 0) ? 1 : 0)
      << "the project data choice was not kept";
  EXPECT_EQ(KeptOr(kLoopOnlyName, kLoopOnlyDefault), kLoopOnlyDefault)
      << "a render without a loop region changed the loop choice";
}

INSTANTIATE_TEST_SUITE_P(Journeys, RenderAsOptionsJourney, ::testing::ValuesIn(kOptionsCases),
                         [](const ::testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

}  // namespace render_as_options
}  // namespace journey
