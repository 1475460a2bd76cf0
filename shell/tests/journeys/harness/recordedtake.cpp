/*
 * Records a take by keyboard and mouse and follows its progress by the size of the file on disk.
 * RecordIntoTheDialog chains the steps: start the program, arm the track, record, and end at the
 * Recorded Files dialog. EndTheTake leaves boxes allowed when it hands that dialog over, and
 * CloseRecordedFiles disallows them again, so the two belong together. MakeTakeSetUp comes before
 * the program is started.
 */
#include "shell/tests/journeys/harness/recordedtake.h"

#include "audio/recordedfilesdialog.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testsignalproject.h"

namespace journey {
namespace {

constexpr wchar_t kRecordedFilesTitle[] = L"Recorded Files";
constexpr DWORD kDoneRepeatMs = 1000;  // how often Done is posted again while the dialog stays

}  // namespace

// `folder` must end in a separator, as the pattern and the found name are appended to it.
TakeFileSeen LargestTakeFile(const std::wstring& folder) {
  TakeFileSeen largest;
  for (const wchar_t* pattern : {L"*.wav", L"*.w64"}) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      // The size comes in two 32-bit halves: high 1 and low 10 make 4294967306.
      const int64_t bytes = (int64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      // The test for an empty path lets a file of 0 bytes be reported too. Of files equal in size,
      // the first one found stays.
      if (bytes > largest.bytes || largest.path.empty()) largest = {folder + found.cFileName, bytes};
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return largest;
}

::testing::AssertionResult RecordUntilTheTakeHolds(RunningProgram& program, const std::wstring& folder,
                                                   int64_t bytes) {
  program.PressKeys({VK_CONTROL, 'R'});
  if (!program.WaitUntil([&] { return LargestTakeFile(folder).bytes > bytes; }))
    return ::testing::AssertionFailure() << "the take's file did not grow past " << bytes << " bytes ("
                                         << LargestTakeFile(folder).bytes << "): " << program.Failure();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EndTheTake(RunningProgram& program, HWND* dialog) {
  program.PressKeys({VK_ESCAPE});
  // Without `dialog` nothing is waited for, and the boxes setting stays as it was.
  if (!dialog) return ::testing::AssertionSuccess();
  *dialog = nullptr;
  // While boxes are still disallowed, WaitUntil accepts the dialog looked for but fails at once on
  // another box that has its text and gets no answer.
  if (!program.WaitUntil([&] { return (*dialog = program.FindOwnWindow(kRecordedFilesTitle)) != nullptr; }))
    return ::testing::AssertionFailure() << "no Recorded Files dialog after the take: " << program.Failure();
  program.AllowBoxes(true);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult CloseRecordedFiles(RunningProgram& program, HWND dialog) {
  if (!dialog && !program.WaitUntil([&] { return (dialog = program.FindOwnWindow(kRecordedFilesTitle)) != nullptr; }))
    return ::testing::AssertionFailure() << "no Recorded Files dialog: " << program.Failure();
  // Starting from 0 makes the first Done go out at the first look instead of a second later.
  DWORD posted = 0;
  program.AllowBoxes(true);
  const bool closed = program.WaitUntil([&] {
    // The window is checked before each post, so a closed dialog ends the wait and gets no further
    // Done.
    if (!IsWindow(dialog)) return true;
    if (GetTickCount() - posted >= kDoneRepeatMs) {
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      posted = GetTickCount();
    }
    return false;
  });
  // Done on the failing path as well, so later waits notice unexpected boxes again.
  program.AllowBoxes(false);
  if (!closed) return ::testing::AssertionFailure() << "the Recorded Files dialog stays: " << program.Failure();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EndTheTakeAtItsDialog(RunningProgram& program) {
  HWND dialog = nullptr;
  // A failure to end the take is returned as it is, since there is then no dialog to close.
  if (::testing::AssertionResult ended = EndTheTake(program, &dialog); !ended) return ended;
  return CloseRecordedFiles(program, dialog);
}

::testing::AssertionResult MakeTakeSetUp(const std::wstring& work, const std::wstring& armed) {
  // The settings are stored first, so that they are in place when making the project runs the
  // program.
  StoreNumber(L"10480", 1);  // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");
  StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
  return MakeTestSignalProject(work, work + L"empty.tav", armed);
}

::testing::AssertionResult RecordIntoTheDialog(RunningProgram& program, const std::wstring& work, const std::wstring& armed,
                                               int64_t bytes, HWND* dialog, std::wstring* shownFolder) {
  // `dialog` and `shownFolder` must not be null: the dialog's folder field is read through them
  // once the take has ended.
  if (!program.Start(Quoted(armed)) || !program.WaitForStatus(L"Idle"))
    return ::testing::AssertionFailure() << "the program did not come to Idle: " << program.Failure();
  TrackViewArm track;
  if (::testing::AssertionResult found = WaitForArmButton(program, &track); !found) return found;
  program.Click(track.view, track.arm);
  // `work` serves as the record folder here, so the take has to be written there for its growth to
  // be seen.
  if (::testing::AssertionResult recorded = RecordUntilTheTakeHolds(program, work, bytes); !recorded) return recorded;
  if (::testing::AssertionResult ended = EndTheTake(program, dialog); !ended) return ended;
  *shownFolder = WindowText(GetDlgItem(*dialog, kRecordedFilesFolder));
  if (shownFolder->empty()) return ::testing::AssertionFailure() << "the dialog shows no record folder";
  return ::testing::AssertionSuccess();
}

}  // namespace journey
