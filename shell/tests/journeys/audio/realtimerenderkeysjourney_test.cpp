// The real-time render's progress dialog with the keys: a long sound file
// opened, Tools > Render in Real Time into a file; while it plays the dialog
// clicked (it opens without taking the keyboard) and Esc pressed: Esc is the
// dialog's Cancel, so the render ends, its dialog goes and the file it was
// writing is deleted (the program's exit code then says its last job was
// cancelled).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr int kRealTimeKeysRate = 44100;
constexpr int64_t kRealTimeKeysFrameBytes = 4;   // 16-bit stereo
constexpr int64_t kRealTimeKeysPlayedFrames = kRealTimeKeysRate / 2;  // the render runs before the key

int64_t RealTimeKeysFileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(RealTimeRenderKeysJourney, EscInTheProgressDialogCancelsTheRenderAndDeletesItsFile) {
  const std::wstring work = WorkFolder(L"real time render keys");
  const std::wstring tone = work + L"tone.wav", heard = work + L"heard.wav";
  DeleteFileW(heard.c_str());
  ASSERT_EQ(RunHostProgram("sox", {"-n", "-r", std::to_string(kRealTimeKeysRate), "-b", "16", "-c", "2",
                                   UnixPath(tone), "synth", "60", "sine", "440", "vol", "0.25"},
                           work),
            0u);
  StoreSnapshot snapshot;
  StoreNumber(L"10115", kRealTimeKeysRate);  // new projects at the tone's rate
  StoreNumber(L"10480", 1);                  // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"\"" + tone + L"\"")) << program.Failure();
  ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
  ASSERT_TRUE(program.WaitUntil(
      [&] { return RealTimeKeysFileBytes(heard) >= kRealTimeKeysPlayedFrames * kRealTimeKeysFrameBytes; }))
      << "the render wrote nothing; " << program.Failure();
  HWND progress = program.FindOwnWindow(L"Render in Real Time");
  ASSERT_NE(progress, nullptr) << "the render's dialog while it plays";

  // The dialog clicked on its empty top right, then Esc to it.
  RECT client{};
  GetClientRect(progress, &client);
  program.Click(progress, POINT{client.right - 4, 4});
  ASSERT_TRUE(program.WaitUntil([&] { return GetForegroundWindow() == progress; })) << program.Failure();
  TapKeys({VK_ESCAPE});
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(progress) || !IsWindowVisible(progress); }))
      << "Esc left the render's dialog up; " << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return !FileExists(heard); }))
      << "the cancelled render's file stays, " << RealTimeKeysFileBytes(heard) << " bytes";

  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  // The program's exit code names the last job's end: cancelled.
  EXPECT_EQ(program.Close(), 1u) << program.Failure();
}

}  // namespace
}  // namespace journey
