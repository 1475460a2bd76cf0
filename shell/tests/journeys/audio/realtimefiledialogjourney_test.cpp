// Tools > Render in Real Time asks for its file as the program names it: the
// dialog's title is "Render in Real Time", its one file type
// "Wave File(*.wav)", and it proposes the project's own name as a wave file.
// The user types a name with another extension: the file written is the
// wave file of that name (the typed extension is replaced), holding the
// project's sound for the project's length, as sox made it, and nothing of
// the typed name is made.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace real_time_file_dialog_journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr long kRate = 44100;
constexpr int kToneSeconds = 2;
constexpr int kToneHz = 1000;
constexpr int kFileTypeCombo = 0x470;  // the file dialog's type list (cmb1)
constexpr double kLevelSpread = 0.5;   // dB between the file's tone and sox's


bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(RealTimeFileDialogJourney, TheDialogProposesTheProjectsWaveAndATypedExtensionBecomesWav) {
  const std::wstring work = WorkFolder(L"real time file dialog journey");
  const std::wstring tone = work + L"tone.wav", project = work + L"song.tav";
  const std::wstring typed = work + L"mix.out", written = work + L"mix.wav";
  DeleteFileW(typed.c_str());
  DeleteFileW(written.c_str());
  ASSERT_EQ(MakeSoxTone(tone, kRate, kToneSeconds, kToneHz, work), 0u);
  const Sound peer = ReadWave(tone);
  ASSERT_EQ(peer.Frames(), int64_t(kToneSeconds) * kRate);

  StoreSnapshot snapshot;
  StoreNumber(L"10115", kRate);  // new projects at the tone's rate
  StoreNumber(L"10480", 1);      // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), project));

  RunningProgram program;
  ASSERT_STEP(program.StartIdle(Quoted(project)),
              program);
  HWND dialog = OpenRenderInRealTimeFileDialog(program);
  ASSERT_NE(dialog, nullptr) << "Render in Real Time showed no file dialog; " << program.Failure();
  EXPECT_EQ(WindowText(dialog), L"Render in Real Time");
  EXPECT_EQ(WindowText(GetDlgItem(dialog, kFileTypeCombo)), L"Wave File(*.wav)");
  const std::wstring proposed = WindowText(FileNameBox(dialog));
  EXPECT_TRUE(EndsWith(proposed, L"song.wav")) << "proposed: " << Narrow(proposed);
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, typed)) << program.Failure();

  HWND done = WaitForRealTimeRenderDone(program);
  ASSERT_NE(done, nullptr) << "the render did not end with its file; " << program.Failure();
  program.ClickBoxButton(done, IDCANCEL);  // Close
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(done) || !IsWindowVisible(done); }), program);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  EXPECT_FALSE(FileExists(typed)) << "a file of the typed extension was made";
  const Sound render = ReadWave(written);
  ASSERT_EQ(render.channels, 2) << "no wave file of the typed name";
  EXPECT_EQ(render.rate, uint32_t(kRate));
  EXPECT_EQ(render.Frames(), peer.Frames()) << "the file keeps the project's length";
  const int64_t from = kRate / 10, to = render.Frames() - kRate / 10;
  for (int channel = 0; channel < 2; ++channel) {
    const double level = ToneLevelDb(render, channel, kToneHz, from, to);
    const double soxLevel = ToneLevelDb(peer, channel, kToneHz, from, to);
    std::printf("channel %d: %.2f dB (sox %.2f dB)\n", channel, level, soxLevel);
    EXPECT_NEAR(level, soxLevel, kLevelSpread) << "channel " << channel;
  }
}

}  // namespace
}  // namespace real_time_file_dialog_journey
}  // namespace journey
