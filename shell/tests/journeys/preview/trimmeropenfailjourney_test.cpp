// Files the Trimmer cannot open, dropped on it as a user drops them from the
// shell, end to end through tavro.exe: files named as media that no reader
// opens are refused with no box, and the Trimmer still shows the sound it
// showed (its history chooses it and gained no entry); dropped before a sound
// that opens, they are left out and that sound is shown, the one new entry.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/trimmerdrop.h"

namespace journey {
namespace trimmer_open_fail {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kShownSound[] = L"tone.wav";

// Files named as media that hold none: what a broken download or a file
// given the wrong name leaves.
const struct {
  const char* what;
  const wchar_t* name;
  std::string bytes;
} kUnreadable[] = {
    {"a WAV whose chunks are noise", L"broken.wav", std::string("RIFF\x10\0\0\0WAVEjunk", 16) + "no sound here"},
    {"an empty AVI", L"empty.avi", std::string()},
    {"a text file named as an MP4", L"notes.mp4", "only a line of text, no boxes of any kind\r\n"},
};

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = bytes.empty() ||
                  (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                   written == bytes.size());
  CloseHandle(file);
  return ok;
}

std::wstring ChosenText(HWND history) {
  const LRESULT chosen = SendMessageW(history, CB_GETCURSEL, 0, 0);
  if (chosen < 0) return L"";
  const std::vector<std::wstring> items = ComboItems(history);
  return static_cast<size_t>(chosen) < items.size() ? items[static_cast<size_t>(chosen)] : L"";
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::wstring> ItemNames(HWND history) {
  std::vector<std::wstring> names;
  for (const std::wstring& item : ComboItems(history)) names.push_back(item.substr(item.find_last_of(L'\\') + 1));
  return names;
}

TEST(TrimmerOpenFailJourney, FilesNoReaderOpensAreRefusedOrLeftOutAndTheTrimmerKeepsWhatItShowed) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot kept;
  const std::wstring work = WorkFolder(L"TrimmerOpenFail");
  RunningProgram program;
  HWND strip = nullptr;
  ASSERT_TRUE(StartWithMediaCopyInTrimmer(program, work, kShownSound, &strip));
  HWND pane = GetParent(strip);
  HWND history = GetDlgItem(pane, kTrimmerHistoryCombo);
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(EndsWith(ChosenText(history), kShownSound)) << Narrow(ChosenText(history));
  RECT area{};
  GetClientRect(pane, &area);
  const POINT middle{area.right / 2, area.bottom / 2};

  std::vector<std::wstring> unreadable;
  for (const auto& c : kUnreadable) {
    SCOPED_TRACE(c.what);
    const std::wstring path = work + c.name;
    ASSERT_TRUE(WriteBytes(path, c.bytes));
    unreadable.push_back(path);
    const std::vector<std::wstring> before = ItemNames(history);
    EXPECT_EQ(program.DropFiles(pane, middle, {path}), S_FALSE) << "the Trimmer took a file no reader opens";
    DWORD_PTR answered = 0;
    ASSERT_NE(SendMessageTimeoutW(program.Frame(), WM_NULL, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &answered), 0);
    EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
    EXPECT_TRUE(EndsWith(ChosenText(history), kShownSound)) << "shown now: " << Narrow(ChosenText(history));
    EXPECT_EQ(ItemNames(history), before) << "the history changed";
  }

  // All of them dropped together ahead of a sound that opens: left out, the sound shown.
  const std::wstring opens = work + L"second sound.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + kShownSound).c_str(), opens.c_str(), FALSE));
  std::vector<std::wstring> dropped = unreadable;
  dropped.push_back(opens);
  std::vector<std::wstring> expected = ItemNames(history);
  expected.insert(expected.begin() + 1, L"second sound.wav");
  ASSERT_EQ(program.DropFiles(pane, middle, dropped), S_OK) << program.Failure();
  ASSERT_STEP(program.WaitUntil([&] { return EndsWith(ChosenText(history), L"second sound.wav"); }), program)
      << "shown now: " << Narrow(ChosenText(history));
  EXPECT_EQ(ItemNames(history), expected) << "the history took more than the sound that opened";
  EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace trimmer_open_fail
}  // namespace journey
