// Input monitoring "while recording" heard through a punch-in. A project of
// a 300 Hz tone has a first track that records from the test-signal input
// (1 kHz on the left, 2 kHz on the right) and monitors it in mode 2; on the
// silent clocked output the user arms the track with its header's arm
// button, takes Tools > Render in Real Time (which plays from the start and
// writes what is heard to a wave file), punches in with Transport > Record
// (Ctrl+R) while it plays, punches out with it again and stops. The file
// holds the tone all along, and the input only from the punch-in to the
// punch-out, at the input's level through the centred track's pan law.
#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/monitoredtrack.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace punch_monitor_journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr WPARAM kTransportRecord = 31010;  // Transport > Record (Ctrl+R)
constexpr WPARAM kTransportStop = 31002;    // Transport > Stop
constexpr double kToneHz = 300;
constexpr int kToneSeconds = 8;
constexpr int64_t kRate = 48000;  // the tone's and the project's
constexpr uint32_t kMonitorWhileRecording = 2u << 2;  // monitor mode 2, bits 2 to 4
constexpr int32_t kBothChannels = 0;                  // the input's channel mode
constexpr int64_t kWaveHeader = 44, kFrameBytes = 4;  // the render's 16-bit stereo
constexpr int64_t kBeforePunch = 2 * kRate;           // the play in the file before the user punches in
constexpr DWORD kPunchedMs = 2500;
constexpr int64_t kAfterPunch = 2 * kRate;  // the play in the file after the punch-out
// The level windows: a tenth of a second, every twentieth.
constexpr int64_t kWindow = kRate / 10, kStep = kRate / 20;
constexpr double kHeardDb = -20.0;           // heard: the input at half scale through the pan law is about -9 dB
constexpr double kSilentDb = -70.0;          // not heard
constexpr double kPunchSpreadSeconds = 0.6;  // the punch as heard against the time the keys were apart
constexpr double kLeastAfterSeconds = 1.0;   // the play after the punch-out
constexpr DWORD kSettleMs = 700;             // the file grows no more over this time once the play stopped


int64_t FileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// A menu command sent to the frame: when it was given, when the program had
// run it, and whether it did.
struct Taken {
  DWORD given, done;
  bool taken;
};

Taken GiveCommand(HWND frame, WPARAM command) {
  Taken t{GetTickCount(), 0, false};
  DWORD_PTR answer = 0;
  t.taken = SendMessageTimeoutW(frame, WM_COMMAND, command, 0, SMTO_NORMAL, kStepTimeoutMs, &answer) != 0;
  t.done = GetTickCount();
  return t;
}

TEST(PunchMonitorJourney, ModeWhileRecordingHearsTheInputFromThePunchInToThePunchOut) {
  // The program sees the devices this process sees (the same Wine prefix).
  if (waveInGetNumDevs() > 0) GTEST_SKIP() << "this machine has a recording device before the test signal";
  const std::wstring work = WorkFolder(L"punch monitor journey");
  const std::wstring tone = work + L"tone.wav", heard = work + L"heard.wav";
  ASSERT_EQ(MakeSoxTone(tone, kRate, kToneSeconds, int(kToneHz), work), 0u);
  StoreSnapshot snapshot;
  StoreNumber(L"10115", kRate);  // new projects at the tone's rate
  StoreNumber(L"10480", 1);      // the silent clocked output
  StoreText(L"10481", L"Silent output (clocked)");
  StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
  StoreNumber(L"10285", 0);  // no Recorded Files dialog after the take
  const std::wstring made = work + L"tone.tav", project = work + L"punch.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
  // The test signal follows the system's recording devices, of which there
  // are none here (no sound server runs for this journey); the track records
  // both its channels and monitors it while recording (not armed).
  ASSERT_NO_FATAL_FAILURE(AddMonitoredInputTrack(made, project, work, {kMonitorWhileRecording, kBothChannels}));

  DWORD shortestMs = 0, longestMs = 0;  // the punch as the program can have taken it
  Sound render;
  {
    RunningProgram program;
    ASSERT_STEP(program.StartIdle(Quoted(project)),
                program);
    TrackViewArm found;
    ASSERT_TRUE(WaitForArmButton(program, &found)) << program.Failure();
    const auto& [view, client, arm] = found;
    program.Click(view, arm);
    // The click is taken in before the menu's command below is posted.
    program.WaitUntil([] { return false; }, 1000);
    POINT away{client.right - 20, client.bottom - 20};
    ClientToScreen(view, &away);
    SetCursorPos(away.x, away.y);
    // Tools > Render in Real Time asks for the file, then plays from the start.
    ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
    // The render's progress dialog stays open beside the frame while it plays.
    ASSERT_STEP(program.WaitUntil([&] { return FileBytes(heard) >= kWaveHeader + kBeforePunch * kFrameBytes; }), program);
    // The commands go to the frame, whatever window is in front; each is
    // timed from when it was given to when the program had taken it, as a
    // loaded machine may keep the program from taking it at once.
    const Taken in = GiveCommand(program.Frame(), kTransportRecord);  // punch in
    program.WaitUntil([] { return false; }, kPunchedMs);
    const Taken out = GiveCommand(program.Frame(), kTransportRecord);  // punch out
    ASSERT_TRUE(in.taken && out.taken) << "the frame did not take the punch";
    shortestMs = out.given - in.done;
    longestMs = out.done - in.given;
    // The user stops once the play after the punch-out is heard; the file ends there.
    const int64_t outAt = FileBytes(heard);
    ASSERT_STEP(program.WaitUntil([&] { return FileBytes(heard) >= outAt + kAfterPunch * kFrameBytes; }), program);
    PostMessageW(program.Frame(), WM_COMMAND, kTransportStop, 0);
    // The file is complete once it grows no more.
    int64_t size = -1;
    ASSERT_STEP(program.WaitUntil([&] {
      const int64_t now = FileBytes(heard);
      const bool still = now == size && ReadWave(heard).Frames() > 0;
      size = now;
      Sleep(kSettleMs);
      return still;
    }),
                program);
    render = ReadWave(heard);
    // The render's dialog waits for the project's end: the user cancels it.
    if (HWND progress = program.FindOwnWindow(L"Render in Real Time")) {
      PostMessageW(progress, WM_COMMAND, IDCANCEL, 0);
      ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(progress) || !IsWindowVisible(progress); }), program);
    }
    program.AllowBoxes(false);
    program.AnswerBoxes([](const std::wstring& text) {
      if (text.find(L"Save changes") != std::wstring::npos) return IDNO;
      return text.find(L"background operation") != std::wstring::npos ? IDYES : 0;
    });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }

  ASSERT_EQ(render.channels, 2);
  ASSERT_EQ(render.rate, uint32_t(kRate));
  // Window by window: the tone, and the input's two tones.
  struct Look {
    double tone, left, right;
  };
  std::vector<Look> looks;
  for (int64_t at = 0; at + kWindow <= render.Frames(); at += kStep)
    looks.push_back({ToneLevelDb(render, 0, kToneHz, at, at + kWindow),
                     ToneLevelDb(render, 0, QZTESTSIGNAL_BASE_HZ, at, at + kWindow),
                     ToneLevelDb(render, 1, 2 * QZTESTSIGNAL_BASE_HZ, at, at + kWindow)});
  size_t from = 0;
  while (from < looks.size() && looks[from].left < kHeardDb) ++from;
  size_t to = from;
  while (to < looks.size() && looks[to].left > kHeardDb && looks[to].right > kHeardDb) ++to;
  const double seconds = double(kStep) / kRate;
  std::printf("input heard from %.2f s to %.2f s (the commands %.2f to %.2f s apart)\n", from * seconds,
              to * seconds, shortestMs / 1000.0, longestMs / 1000.0);
  // The tone plays to the project's end.
  for (size_t i = 0; i < looks.size() && (i * kStep + kWindow) <= size_t(kToneSeconds) * kRate; ++i)
    EXPECT_GT(looks[i].tone, kHeardDb) << "the tone at " << i * double(kStep) / kRate << " s";
  ASSERT_LT(from, looks.size()) << "the input was never heard";
  // The file held the play's first seconds before the user punched in.
  EXPECT_GE(int64_t(from) * kStep + kWindow, kBeforePunch) << "the input was heard before the punch-in";
  EXPECT_GE((to - from) * seconds, shortestMs / 1000.0 - kPunchSpreadSeconds)
      << "the input was heard for as long as the punch lasted";
  EXPECT_LE((to - from) * seconds, longestMs / 1000.0 + kPunchSpreadSeconds)
      << "the input was heard for as long as the punch lasted";
  EXPECT_GE((looks.size() - to) * seconds, kLeastAfterSeconds) << "the play after the punch-out";
  // Windows wholly before the punch-in or after the punch-out hold nothing of the input.
  const size_t edge = size_t(std::ceil(double(kWindow) / kStep));
  for (size_t i = 0; i < looks.size(); ++i) {
    if (i + edge >= from && i <= to + edge) continue;
    EXPECT_LT(std::max(looks[i].left, looks[i].right), kSilentDb) << "the input at " << i * seconds << " s";
  }
}

}  // namespace
}  // namespace punch_monitor_journey
}  // namespace journey
