// File > Make Movie's way in, as a user meets it in tavro.exe: a project with
// nothing to render is told what to do first (a new project, with the legacy
// path behaviour off, to start a project and add media; an empty one to add
// media) and no wizard opens; the destination a run moved on from is kept
// ("Make Movie Target Default") and is the one the next run of the program
// starts at, down to the device page's choice; a DVD chosen without the
// disc-authoring application is refused with its box and the disc page stays.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "render/makemovie/renderwizcontrols.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kEntryLastTarget[] = L"10541";   // "Make Movie Target Default"
constexpr wchar_t kEntryLegacyPaths[] = L"11110";  // "Legacy Raz Path Behavior"
constexpr wchar_t kEntryAuthoringKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\dvdtessary50.exe";
constexpr wchar_t kEntryClip[] = L"render_ntsc.dv";
constexpr DWORD kEntryHardDisk = 7;  // the stored kinds the cases start from and end at
constexpr DWORD kEntryHandheld = 11;
constexpr DWORD kEntryEmail = 6;

// The sheet File > Make Movie opens, or null when none comes within a step.
HWND OpenMakeMovie(RunningProgram& program) {
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_MAKE_MOVIE, 0);
  HWND sheet = nullptr;
  program.WaitUntil([&] { return (sheet = program.FindOwnWindow(L"Make Movie")) != nullptr; });
  return sheet;
}

bool Checked(HWND page, int id) { return SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Clicks a radio button of the page and waits until it shows checked.
bool PickRadio(RunningProgram& program, HWND page, int id) {
  program.ClickBoxButton(page, id);
  return program.WaitUntil([&] { return Checked(page, id); });
}

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Ends the run as the user does, saying No to keeping the clip's project.
void CloseWithoutSaving(RunningProgram& program) {
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

struct RefusalCase {
  const char* name;
  DWORD legacyPaths;     // the stored legacy path behaviour
  const wchar_t* words;  // of the box the command shows
};

// A new project (never saved, nothing on its timeline): with the legacy path
// behaviour off it is told to start a project; with it on (its default) it
// goes on to the length, and is told to add media.
const RefusalCase kRefusalCases[] = {
    {"NewProjectLegacyOff", 0, L"then use the Make Movie wizard to share your movie."},
    {"NewProjectLegacyOn", 1, L"Add media to the timeline before you make a movie."},
};

class MakeMovieRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MakeMovieRefusal, TheBoxSaysWhatToDoFirstAndNoWizardOpens) {
  const StoreSnapshot store;
  const RefusalCase& c = GetParam();
  StoreNumber(kEntryLegacyPaths, c.legacyPaths);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_FILE_MAKE_MOVIE, 0);
  HWND box = BoxSaying(program, c.words);
  ASSERT_NE(box, nullptr) << c.name << ": " << program.Failure()
                          << (program.OpenBox() ? " box: " + Narrow(program.BoxText(program.OpenBox())) : "");
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(box); })) << program.Failure();
  // The command has returned once the frame answers; a wizard would have
  // been made before that.
  DWORD_PTR answered = 0;
  ASSERT_NE(SendMessageTimeoutW(program.Frame(), WM_NULL, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &answered), 0);
  EXPECT_EQ(program.FindOwnWindow(L"Make Movie"), nullptr) << c.name;
  EXPECT_EQ(program.OpenBox(), nullptr) << c.name;
  CloseWithoutSaving(program);
}

INSTANTIATE_TEST_SUITE_P(Journeys, MakeMovieRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LastTargetCase {
  const char* name;
  int destination;   // the destination page's radio the first run picks
  int device;        // the device page's radio it then picks (0: none)
  DWORD storedKind;  // "Make Movie Target Default" after the first run
};

// The handheld device goes on to its own page, e-mail to the render page;
// the run is cancelled there.
const LastTargetCase kLastTargetCases[] = {
    {"Handheld", IDC_DEST_DEVICE, IDC_DEVICE_HANDHELD, kEntryHandheld},
    {"Email", IDC_DEST_EMAIL, 0, kEntryEmail},
};

class MakeMovieLastTarget : public ::testing::TestWithParam<LastTargetCase> {};

TEST_P(MakeMovieLastTarget, TheNextRunOfTheProgramStartsAtTheDestinationLeft) {
  const StoreSnapshot store;
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const LastTargetCase& c = GetParam();
  StoreNumber(kEntryLastTarget, kEntryHardDisk);
  const std::wstring clip = Quoted(MediaFolder() + kEntryClip);
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(clip)) << program.Failure();
    HWND sheet = OpenMakeMovie(program);
    ASSERT_NE(sheet, nullptr) << program.Failure();
    HWND page = WizardPageWith(program, sheet, IDC_DEST_HARDDISK);
    ASSERT_NE(page, nullptr) << "no destination page";
    EXPECT_TRUE(Checked(page, IDC_DEST_HARDDISK)) << c.name << ": the stored hard disk is not the first choice";
    ASSERT_TRUE(PickRadio(program, page, c.destination)) << c.name;
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    HWND left = page;
    if (c.device) {
      HWND device = WizardPageWith(program, sheet, c.device);
      ASSERT_NE(device, nullptr) << c.name << ": no device page";
      EXPECT_TRUE(Checked(device, IDC_DEVICE_DV)) << c.name << ": a hard disk's run should offer the DV camera";
      ASSERT_TRUE(PickRadio(program, device, c.device)) << c.name;
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
      left = device;
    }
    ASSERT_TRUE(program.WaitUntil([&] { return CurrentPage(sheet) && CurrentPage(sheet) != left; }))
        << c.name << ": the wizard did not move on " << program.Failure();
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet); })) << c.name << ": " << program.Failure();
    CloseWithoutSaving(program);
  }
  EXPECT_EQ(StoredNumber(kEntryLastTarget), static_cast<long>(c.storedKind)) << c.name;

  RunningProgram again;
  ASSERT_TRUE(again.StartIdle(clip)) << again.Failure();
  HWND sheet = OpenMakeMovie(again);
  ASSERT_NE(sheet, nullptr) << again.Failure();
  HWND page = WizardPageWith(again, sheet, IDC_DEST_HARDDISK);
  ASSERT_NE(page, nullptr) << "no destination page";
  ASSERT_TRUE(again.WaitUntil([&] { return Checked(page, c.destination); }))
      << c.name << ": the destination left last is not chosen";
  EXPECT_FALSE(Checked(page, IDC_DEST_HARDDISK)) << c.name;
  if (c.device) {
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    HWND device = WizardPageWith(again, sheet, c.device);
    ASSERT_NE(device, nullptr) << c.name << ": no device page";
    ASSERT_TRUE(again.WaitUntil([&] { return Checked(device, c.device); }))
        << c.name << ": the device left last is not chosen";
    EXPECT_FALSE(Checked(device, IDC_DEVICE_DV)) << c.name;
  }
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  ASSERT_TRUE(again.WaitUntil([&] { return !IsWindow(sheet); })) << again.Failure();
  CloseWithoutSaving(again);
}

INSTANTIATE_TEST_SUITE_P(Journeys, MakeMovieLastTarget, ::testing::ValuesIn(kLastTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A DVD chosen where no disc-authoring application is registered: the
// box says to install it, and the disc page stays with the DVD chosen.
TEST(MakeMovieEntryJourney, ADvdWithoutTheAuthoringApplicationKeepsTheDiscPage) {
  const StoreSnapshot store;
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kEntryAuthoringKey);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(MediaFolder() + kEntryClip))) << program.Failure();
  program.AllowBoxes(true);
  HWND sheet = OpenMakeMovie(program);
  ASSERT_NE(sheet, nullptr) << program.Failure();
  HWND page = WizardPageWith(program, sheet, IDC_DEST_DISC);
  ASSERT_NE(page, nullptr) << "no destination page";
  ASSERT_TRUE(PickRadio(program, page, IDC_DEST_DISC));
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  HWND disc = WizardPageWith(program, sheet, IDC_DISC_DVD);
  ASSERT_NE(disc, nullptr) << "no disc page";
  ASSERT_TRUE(PickRadio(program, disc, IDC_DISC_DVD));
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  HWND box = BoxSaying(program, L"The disc-authoring application is not installed.");
  ASSERT_NE(box, nullptr) << program.Failure()
                          << (program.OpenBox() ? " box: " + Narrow(program.BoxText(program.OpenBox())) : "");
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(box); })) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(sheet) != FALSE; })) << "the sheet stays disabled";
  EXPECT_EQ(CurrentPage(sheet), disc) << "the wizard left the disc page";
  EXPECT_TRUE(Checked(disc, IDC_DISC_DVD));
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet); })) << program.Failure();
  CloseWithoutSaving(program);
}

}  // namespace
}  // namespace journey
