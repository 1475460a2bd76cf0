// The metronome's sounds chosen on the Audio page of Options > Preferences:
// custom sounds clicked on, each click file chosen with its Browse button
// and the path typed into the open dialog, OK. The metronome loads the two
// files at once: a sound file is kept as the normal beat, a file that holds
// no sound loses its path (the metronome plays its built-in accent), and
// the program started again shows what was kept. Default All brings the
// built-in sounds back (the store then holds no value for them, as for a new
// user) and keeps the files.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "shell/tests/journeys/opendialog.h"
#include "shell/tests/journeys/prefsheetdriver.h"
#include "shell/tests/journeys/runningprogram.h"
#include "shell/tests/journeys/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kDefaultSounds = 1378, kCustomSounds = 1394, kAudioDefaults = 44537;
constexpr int kNormalTick = 1715, kAccentTick = 1716, kNormalBrowse = 1717, kAccentBrowse = 1718;
constexpr wchar_t kUseDefaultTicks[] = L"11328", kNormalTickFile[] = L"11329", kAccentTickFile[] = L"11330";
constexpr wchar_t kNormalTitle[] = L"Choose the sound of the normal beat";
constexpr wchar_t kAccentTitle[] = L"Choose the sound of the accented beat";
constexpr int kDefaultAllTries = 3;
constexpr DWORD kClickTakenMs = 20000;

struct ClickSoundsReset {
  ClickSoundsReset() { Forget(); }
  ~ClickSoundsReset() { Forget(); }
  static void Forget() {
    for (const wchar_t* name : {kUseDefaultTicks, kNormalTickFile, kAccentTickFile}) DeleteStored(name);
  }
};

bool Checked(HWND page, int id) { return SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Browse clicked, the path typed into the open dialog the program shows
// under the title, Enter; then the page shows the path in the edit.
::testing::AssertionResult ChooseClickFile(RunningProgram& program, HWND page, int browse, const wchar_t* title,
                                           int edit, const std::wstring& path) {
  ClickButton(program, page, browse);
  HWND dialog = nullptr;
  if (!program.WaitUntil([&] { return (dialog = program.FindOwnWindow(title)) != nullptr && FileNameBox(dialog); }))
    return ::testing::AssertionFailure() << "no open dialog \"" << Narrow(title) << "\"; " << program.Failure();
  ::testing::AssertionResult typed = TypeIntoOpenDialog(program, dialog, path);
  if (!typed) return typed;
  if (!program.WaitUntil([&] { return WindowText(GetDlgItem(page, edit)) == path; }))
    return ::testing::AssertionFailure() << "the page shows \"" << Narrow(WindowText(GetDlgItem(page, edit))) << "\"";
  return ::testing::AssertionSuccess();
}

TEST(MetronomeSoundsJourney, ChosenClickFilesAreLoadedAndAFileWithoutSoundLosesItsPath) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"metronome sounds");
  const std::wstring sound = MediaFolder() + L"tone.wav";
  const std::wstring noSound = work + L"not a sound.wav";
  std::ofstream(noSound.c_str(), std::ios::binary) << "these bytes are no sound file";
  ClickSoundsReset reset;
  {
    RunningProgram program;
    HWND sheet = nullptr;
    HWND page = StartOnPage(program, L"", kCustomSounds, &sheet);
    ASSERT_NE(page, nullptr) << "no Audio page; " << program.Failure();
    EXPECT_TRUE(Checked(page, kDefaultSounds)) << "the built-in sounds for a new user";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kNormalBrowse)));
    ClickButton(program, page, kCustomSounds);
    ASSERT_STEP(program.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(page, kAccentBrowse)) != FALSE; }), program)
        << "custom sounds make the click files choosable";
    ASSERT_TRUE(ChooseClickFile(program, page, kNormalBrowse, kNormalTitle, kNormalTick, sound));
    ASSERT_TRUE(ChooseClickFile(program, page, kAccentBrowse, kAccentTitle, kAccentTick, noSound));
    ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
    ASSERT_STEP(program.WaitUntil([&] { return StoredNumber(kUseDefaultTicks) == 0; }), program)
        << StoredNumber(kUseDefaultTicks);
    EXPECT_EQ(StoredText(kNormalTickFile), sound);
    EXPECT_EQ(StoredText(kAccentTickFile), L"") << "the metronome found no sound in the accent's file";
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  // Started again: the choice as the metronome kept it; Default All, OK.
  RunningProgram again;
  HWND sheet = nullptr;
  HWND page = StartOnPage(again, L"", kCustomSounds, &sheet);
  ASSERT_NE(page, nullptr) << "no Audio page; " << again.Failure();
  EXPECT_TRUE(Checked(page, kCustomSounds));
  EXPECT_EQ(WindowText(GetDlgItem(page, kNormalTick)), sound);
  EXPECT_EQ(WindowText(GetDlgItem(page, kAccentTick)), L"");
  // Default All does the same however often it is clicked: clicked again
  // while the page had not yet taken the click.
  bool builtIn = false;
  for (int i = 0; i < kDefaultAllTries && !builtIn; ++i) {
    ClickButton(again, page, kAudioDefaults);
    builtIn = again.WaitUntil([&] { return Checked(page, kDefaultSounds); }, kClickTakenMs);
  }
  ASSERT_TRUE(builtIn) << "Default All did not bring the built-in sounds back; " << again.Failure();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kNormalBrowse)));
  ASSERT_STEP(CloseSheet(again, sheet, IDOK), again);
  // The built-in sounds are the default: the store holds no value for them.
  ASSERT_STEP(again.WaitUntil([&] { return StoredNumber(kUseDefaultTicks) == -1; }), again) << StoredNumber(kUseDefaultTicks);
  EXPECT_EQ(StoredText(kNormalTickFile), sound) << "Default All keeps the files";
  again.AllowBoxes(false);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace
}  // namespace journey
