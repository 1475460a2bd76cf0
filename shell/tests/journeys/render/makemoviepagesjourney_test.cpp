// File > Make Movie's pages short of a render, as a user meets them in
// tavro.exe: a project with nothing to render is told what to do first (a
// new project, with the legacy path behaviour off, to start a project and add
// media; an empty one to add media) and no wizard opens; the destination a
// run moved on from is kept ("Make Movie Target Default") and is the one the
// next run of the program starts at, down to the device page's choice; a DVD
// chosen without the disc-authoring application is refused with its box and
// the disc page stays. The disc streams' page checks its widescreen box by
// the project's shape (and has none for a Blu-ray disc), asks before it
// replaces a stream file (No keeps the file and the page) and stays when no
// stream is named.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "kernel/vocabulary/commandids.h"
#include "render/makemovie/renderwizcontrols.h"
#include "shell/tests/journeys/harness/authoringstandin.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/matchedproject.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/midicapture.h"

namespace journey {
namespace {

constexpr wchar_t kEntryLastTarget[] = L"10541";   // "Make Movie Target Default"
constexpr wchar_t kEntryLegacyPaths[] = L"11110";  // "Legacy Raz Path Behavior"
constexpr wchar_t kEntryClip[] = L"render_ntsc.dv";
constexpr wchar_t kEntryHdClip[] = L"render_hd.mp4";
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

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Ends the run as the user does, saying No to keeping the clip's project.
void CloseWithoutSaving(RunningProgram& program) {
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The program started on `opened` with File > Make Movie's destination page
// shown; null (the failure said by the program) when a step does not come.
HWND DestinationPage(RunningProgram& program, const std::wstring& opened, HWND* sheet) {
  *sheet = nullptr;
  if (!program.StartIdle(opened)) return nullptr;
  program.AllowBoxes(true);  // the sheet is a dialog of the program's
  *sheet = OpenMakeMovie(program);
  return *sheet ? WizardPageWith(program, *sheet, IDC_DEST_HARDDISK) : nullptr;
}

void CancelAndClose(RunningProgram& program, HWND sheet) {
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(sheet); })) << program.Failure();
  CloseWithoutSaving(program);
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
    HWND sheet = nullptr;
    HWND page = DestinationPage(program, clip, &sheet);
    ASSERT_NE(page, nullptr) << "no destination page " << program.Failure();
    EXPECT_TRUE(ButtonChecked(page, IDC_DEST_HARDDISK)) << c.name << ": the stored hard disk is not the first choice";
    ASSERT_TRUE(ChooseRadioButton(program, page, c.destination)) << c.name;
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    HWND left = page;
    if (c.device) {
      HWND device = WizardPageWith(program, sheet, c.device);
      ASSERT_NE(device, nullptr) << c.name << ": no device page";
      EXPECT_TRUE(ButtonChecked(device, IDC_DEVICE_DV)) << c.name << ": a hard disk's run should offer the DV camera";
      ASSERT_TRUE(ChooseRadioButton(program, device, c.device)) << c.name;
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
      left = device;
    }
    ASSERT_TRUE(program.WaitUntil([&] { return CurrentPage(sheet) && CurrentPage(sheet) != left; }))
        << c.name << ": the wizard did not move on " << program.Failure();
    CancelAndClose(program, sheet);
  }
  EXPECT_EQ(StoredNumber(kEntryLastTarget), static_cast<long>(c.storedKind)) << c.name;

  RunningProgram again;
  HWND sheet = nullptr;
  HWND page = DestinationPage(again, clip, &sheet);
  ASSERT_NE(page, nullptr) << "no destination page " << again.Failure();
  ASSERT_TRUE(again.WaitUntil([&] { return ButtonChecked(page, c.destination); }))
      << c.name << ": the destination left last is not chosen";
  EXPECT_FALSE(ButtonChecked(page, IDC_DEST_HARDDISK)) << c.name;
  if (c.device) {
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    HWND device = WizardPageWith(again, sheet, c.device);
    ASSERT_NE(device, nullptr) << c.name << ": no device page";
    ASSERT_TRUE(again.WaitUntil([&] { return ButtonChecked(device, c.device); }))
        << c.name << ": the device left last is not chosen";
    EXPECT_FALSE(ButtonChecked(device, IDC_DEVICE_DV)) << c.name;
  }
  CancelAndClose(again, sheet);
}

INSTANTIATE_TEST_SUITE_P(Journeys, MakeMovieLastTarget, ::testing::ValuesIn(kLastTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A DVD chosen where no disc-authoring application is registered: the
// box says to install it, and the disc page stays with the DVD chosen.
TEST(MakeMovieEntryJourney, ADvdWithoutTheAuthoringApplicationKeepsTheDiscPage) {
  const StoreSnapshot store;
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  RemoveAuthoringApplication();
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = DestinationPage(program, Quoted(MediaFolder() + kEntryClip), &sheet);
  ASSERT_NE(page, nullptr) << "no destination page " << program.Failure();
  ASSERT_TRUE(ChooseRadioButton(program, page, IDC_DEST_DISC));
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  HWND disc = WizardPageWith(program, sheet, IDC_DISC_DVD);
  ASSERT_NE(disc, nullptr) << "no disc page";
  ASSERT_TRUE(ChooseRadioButton(program, disc, IDC_DISC_DVD));
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  HWND box = BoxSaying(program, L"The disc-authoring application is not installed.");
  ASSERT_NE(box, nullptr) << program.Failure()
                          << (program.OpenBox() ? " box: " + Narrow(program.BoxText(program.OpenBox())) : "");
  program.ClickBoxButton(box, IDOK);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(box); })) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return IsWindowEnabled(sheet) != FALSE; })) << "the sheet stays disabled";
  EXPECT_EQ(CurrentPage(sheet), disc) << "the wizard left the disc page";
  EXPECT_TRUE(ButtonChecked(disc, IDC_DISC_DVD));
  CancelAndClose(program, sheet);
}

// The disc streams' page of a DVD or a Blu-ray disc of the clip's project,
// reached from the destination page; null (with the failure said) when it
// does not come.
HWND OpenDiscStreamsPage(RunningProgram& program, const std::wstring& opened, int discButton, HWND* sheet) {
  HWND page = DestinationPage(program, Quoted(opened), sheet);
  if (!page || !ChooseRadioButton(program, page, IDC_DEST_DISC)) return nullptr;
  PostMessageW(*sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  page = WizardPageWith(program, *sheet, discButton);
  if (!page || !ChooseRadioButton(program, page, discButton)) return nullptr;
  PostMessageW(*sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  return WizardPageWith(program, *sheet, IDC_DVD_VIDEO);
}

struct WidescreenCase {
  const char* name;
  const wchar_t* clip;
  bool ownFormat;  // the project in the clip's format (else the program's own NTSC DV project)
  int discButton;
  bool shown;    // the widescreen box
  bool checked;
};

// NTSC DV: 720 x 480 at 0.9091 is 1.36 wide; the 1080p clip's own project
// 1.78 (at least 1.75 is widescreen); a Blu-ray disc has no such box.
const WidescreenCase kWidescreenCases[] = {
    {"DvdOfNtscDv", kEntryClip, false, IDC_DISC_DVD, true, false},
    {"DvdOfHd", kEntryHdClip, true, IDC_DISC_DVD, true, true},
    {"BluRayOfHd", kEntryHdClip, true, IDC_DISC_BLURAY, false, false},
};
constexpr int kEntryHdWidth = 1920, kEntryHdHeight = 1080;

class MakeMovieWidescreen : public ::testing::TestWithParam<WidescreenCase> {};

TEST_P(MakeMovieWidescreen, TheDiscPageChecksItsBoxByTheProjectsShape) {
  const StoreSnapshot store;
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const WidescreenCase& c = GetParam();
  std::wstring opened = MediaFolder() + c.clip;
  if (c.ownFormat) {
    std::string failure;
    opened = MatchedProject(opened, kEntryHdWidth, kEntryHdHeight, &failure);
    ASSERT_FALSE(opened.empty()) << "the clip's own project: " << failure;
  }
  const AuthoringStandIn authoring;
  ASSERT_TRUE(authoring.Made());
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = OpenDiscStreamsPage(program, opened, c.discButton, &sheet);
  ASSERT_NE(page, nullptr) << c.name << ": no disc streams page " << program.Failure();
  HWND box = GetDlgItem(page, IDC_DVD_WIDESCREEN);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(IsWindowVisible(box) != FALSE, c.shown) << c.name;
  if (c.shown) EXPECT_EQ(ButtonChecked(page, IDC_DVD_WIDESCREEN), c.checked) << c.name;
  CancelAndClose(program, sheet);
}

INSTANTIATE_TEST_SUITE_P(Journeys, MakeMovieWidescreen, ::testing::ValuesIn(kWidescreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream file that is there: No to its replacement keeps its bytes and the
// page; with neither stream named Next stays on the page and renders nothing.
TEST(MakeMovieEntryJourney, TheDiscPageKeepsAStreamFileOnNoAndStaysWithNoStreamNamed) {
  const StoreSnapshot store;
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"make movie disc page");
  const std::wstring existing = work + L"existing.mpg";
  const std::string kept = "a stream the user keeps";
  WriteText(existing, kept);
  const AuthoringStandIn authoring;
  ASSERT_TRUE(authoring.Made());
  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = OpenDiscStreamsPage(program, MediaFolder() + kEntryClip, IDC_DISC_DVD, &sheet);
  ASSERT_NE(page, nullptr) << "no disc streams page " << program.Failure();
  SendMessageW(GetDlgItem(page, IDC_DVD_VIDEO), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(existing.c_str()));
  SendMessageW(GetDlgItem(page, IDC_DVD_AUDIO), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
  HWND question = BoxSaying(program, L"already exists. Do you want to replace it?");
  ASSERT_NE(question, nullptr) << program.Failure();
  EXPECT_NE(program.BoxText(question).find(L"existing.mpg"), std::wstring::npos) << Narrow(program.BoxText(question));
  program.ClickBoxButton(question, IDNO);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(question); })) << program.Failure();
  EXPECT_EQ(CurrentPage(sheet), page) << "No left the page";
  EXPECT_EQ(ReadText(existing), kept) << "No changed the file";

  // Neither stream named: the page stays, with no box and no render.
  SendMessageW(GetDlgItem(page, IDC_DVD_VIDEO), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  DWORD_PTR pressed = 0;
  ASSERT_NE(SendMessageTimeoutW(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0, SMTO_NORMAL, kStepTimeoutMs, &pressed), 0);
  DWORD_PTR answered = 0;
  ASSERT_NE(SendMessageTimeoutW(sheet, WM_NULL, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &answered), 0);
  HWND open = program.OpenBox();
  EXPECT_TRUE(!open || GetAncestor(open, GA_ROOT) == sheet) << "a box: " << Narrow(program.BoxText(open));
  EXPECT_EQ(CurrentPage(sheet), page) << "the page moved on with no stream named";
  EXPECT_TRUE(IsWindowVisible(sheet) && IsWindowEnabled(sheet));
  EXPECT_EQ(ReadText(existing), kept);
  CancelAndClose(program, sheet);
}

}  // namespace
}  // namespace journey
