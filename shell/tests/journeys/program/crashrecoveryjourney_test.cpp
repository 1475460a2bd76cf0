// Autosave and crash recovery through tavro.exe: with autosave on, a run
// that changes its project writes a copy named after its process into the
// temporary-files folder; when that run ends without closing (killed, as a
// crash ends it), the next start asks whether to restore the copy. Yes opens
// it as a "restored" project file with the tracks the crashed run had; No
// deletes the copy and leaves the new project empty. A run that closes
// normally leaves no copy behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kCrashRecoveryTempFolder[] = L"10061";
constexpr wchar_t kCrashRecoveryEnableAutosave[] = L"10486";
constexpr wchar_t kCrashRecoveryInterval[] = L"10539";
constexpr DWORD kCrashRecoveryShortestInterval = 10000;  // the shortest interval the program takes
constexpr int kCrashRecoveryTracks = 3;
constexpr wchar_t kRecoveryQuestion[] = L"The last session did not complete properly.";

std::wstring CrashRecoveryCopyName(const std::wstring& folder, DWORD process) {
  wchar_t name[MAX_PATH];
  swprintf(name, MAX_PATH, L"%ls%08x.autosave.tav", folder.c_str(), static_cast<unsigned>(process));
  return name;
}

std::wstring CrashRecoveryRestoredName(const std::wstring& folder, int number) {
  wchar_t name[MAX_PATH];
  swprintf(name, MAX_PATH, L"%ls%08x.restored.tav", folder.c_str(), static_cast<unsigned>(number));
  return name;
}

// The recovery copies in the folder.
std::vector<std::wstring> CopiesIn(const std::wstring& folder) {
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW((folder + L"*.autosave.tav").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  do found.push_back(folder + data.cFileName);
  while (FindNextFileW(search, &data));
  FindClose(search);
  return found;
}

// Autosave on at its shortest interval, writing into the journey's folder.
void StoreAutosaveInto(const std::wstring& folder) {
  StoreNumber(kCrashRecoveryEnableAutosave, 1);
  StoreNumber(kCrashRecoveryInterval, kCrashRecoveryShortestInterval);
  StoreText(kCrashRecoveryTempFolder, folder.c_str());
}

// A run that adds tracks with the keys (Insert > Audio Track) and is killed
// once its copy, with `tracks` tracks, is written; the copy's path comes back.
::testing::AssertionResult CrashAfterAutosave(std::wstring* copy, const std::wstring& folder,
                                              int tracks = kCrashRecoveryTracks) {
  RunningProgram program;
  if (!program.StartIdle(L""))
    return ::testing::AssertionFailure() << program.Failure();
  for (int i = 0; i < kCrashRecoveryTracks; ++i) program.PressKeys({VK_CONTROL, 'Q'});
  *copy = CrashRecoveryCopyName(folder, GetProcessId(program.Process()));
  // The copy is written once the interval has passed with the timeline in
  // front; it is read once the save job has renamed it into place.
  if (!program.WaitUntil([&] { return FileExists(*copy) && ReadProject(*copy).trackCount == tracks; }))
    return ::testing::AssertionFailure() << "no autosave copy with the tracks at " << Narrow(*copy) << "; "
                                         << program.Failure();
  TerminateProcess(program.Process(), 1);
  program.WaitForExit();
  return ::testing::AssertionSuccess();
}

// The next start, answering the recovery question with `answer`; false when
// the question was not asked.
bool StartAnswering(RunningProgram& program, int answer) {
  program.AllowBoxes(true);
  if (!program.Start(L"") || !program.WaitForStatus(L"Init Complete")) return false;
  HWND box = nullptr;
  if (!program.WaitUntil([&] {
        box = program.OpenBox();
        return box && program.BoxText(box).find(kRecoveryQuestion) != std::wstring::npos;
      }))
    return false;
  program.ClickBoxButton(box, answer);
  return program.WaitUntil([&] { return !IsWindow(box); });
}

TEST(CrashRecoveryJourney, AfterACrashYesOpensTheAutosavedProjectAsARestoredFile) {
  const StoreSnapshot keep;
  const std::wstring folder = WorkFolder(L"crashrecovery_yes");
  StoreAutosaveInto(folder);
  std::wstring copy;
  ASSERT_TRUE(CrashAfterAutosave(&copy, folder));
  ASSERT_TRUE(FileExists(copy)) << "a crash leaves the copy";

  RunningProgram again;
  ASSERT_TRUE(StartAnswering(again, IDYES)) << "no recovery question; " << again.Failure();
  const std::wstring restored = CrashRecoveryRestoredName(folder, 0);
  ASSERT_TRUE(again.WaitUntil([&] { return WindowText(again.Frame()).find(L"restored") != std::wstring::npos; }))
      << "the frame shows " << Narrow(WindowText(again.Frame())) << "; " << again.Failure();
  EXPECT_TRUE(FileExists(restored));
  EXPECT_FALSE(FileExists(copy)) << "the copy became the restored file";
  EXPECT_TRUE(CopiesIn(folder).empty());
  EXPECT_EQ(ReadProject(restored).trackCount, kCrashRecoveryTracks) << "the crashed run's tracks";
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
  EXPECT_TRUE(CopiesIn(folder).empty()) << "a run closed normally leaves no copy";

  // The next run reopens the restored project, adds as many tracks again
  // and crashes too: its copy is restored into the next free name.
  ASSERT_TRUE(CrashAfterAutosave(&copy, folder, 2 * kCrashRecoveryTracks));
  RunningProgram third;
  ASSERT_TRUE(StartAnswering(third, IDYES)) << third.Failure();
  const std::wstring second = CrashRecoveryRestoredName(folder, 1);
  EXPECT_TRUE(third.WaitUntil([&] { return WindowText(third.Frame()).find(L"00000001.restored") != std::wstring::npos; }))
      << "the first restored file is kept, the second takes the next number; the frame shows "
      << Narrow(WindowText(third.Frame()));
  EXPECT_EQ(ReadProject(second).trackCount, 2 * kCrashRecoveryTracks);
  EXPECT_EQ(ReadProject(restored).trackCount, kCrashRecoveryTracks) << "the first restored file is as it was";
  EXPECT_EQ(third.Close(), 0u) << third.Failure();
}

TEST(CrashRecoveryJourney, AfterACrashNoDeletesTheCopyAndTheNewProjectStaysEmpty) {
  const StoreSnapshot keep;
  const std::wstring folder = WorkFolder(L"crashrecovery_no");
  StoreAutosaveInto(folder);
  std::wstring copy;
  ASSERT_TRUE(CrashAfterAutosave(&copy, folder));

  {
    RunningProgram again;
    ASSERT_TRUE(StartAnswering(again, IDNO)) << "no recovery question; " << again.Failure();
    ASSERT_TRUE(again.WaitForStatus(L"Idle")) << again.Failure();
    EXPECT_FALSE(FileExists(copy)) << "declining deletes the copy";
    EXPECT_FALSE(FileExists(CrashRecoveryRestoredName(folder, 0)));
    EXPECT_EQ(WindowText(again.Frame()).find(L"restored"), std::wstring::npos);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  // Nothing is left to offer: the next start asks nothing.
  RunningProgram last;
  ASSERT_TRUE(last.Start(L"")) << last.Failure();
  ASSERT_TRUE(last.WaitForStatus(L"Idle")) << last.Failure();
  EXPECT_FALSE(last.OpenBox()) << Narrow(last.BoxText(last.OpenBox()));
  EXPECT_EQ(last.Close(), 0u) << last.Failure();
}

}  // namespace
}  // namespace journey
