// Tools > Render in Real Time waits its turn: a long AAC file opened in a new
// 48 kHz project has its audio proxy built by the job manager, and a render
// in real time chosen while the proxy is still being built plays nothing and
// makes no file until the proxy's job is done; then it plays from the
// project's start. Stopped a few seconds in, the file holds what played: each
// channel (two sines) at one gain ffmpeg's decode of the file's sound from
// its first sample.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "shell/files/render/renderprogressdialog.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kQueueNewProjectRate[] = L"10115";  // the rate of a new project
constexpr uint32_t kQueueRate = 48000;
// Long enough that its proxy is still being built when the render is chosen.
constexpr const char* kQueueSoundSeconds = "1200";
constexpr int kQueuePlayedSeconds = 3;  // how far the render plays before the stop
constexpr wchar_t kQueueProxyStatus[] = L"Building audio proxy";
// A 16-bit file's rounding, the proxy's and the render's.
constexpr double kQueueRounding = 3.0 / 32768.0;
constexpr DWORD kQueueProxyMs = 300000;
constexpr DWORD kQueueNoticeMs = 10000;
// The status bar's refresh of a running job's text, with room for a busy machine.
constexpr DWORD kQueueStatusRefreshMs = 1000;

int64_t QueueFileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(RealTimeQueueJourney, ARenderChosenWhileAJobRunsStartsWhenTheJobIsDone) {
  const std::wstring work = WorkFolder(L"RealTimeQueue");
  const std::wstring sound = work + L"long.m4a", decoded = work + L"long.f32", heard = work + L"heard.wav";
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-hide_banner", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                            std::string("sine=frequency=700:sample_rate=48000:duration=") + kQueueSoundSeconds, "-f",
                            "lavfi", "-i",
                            std::string("sine=frequency=1100:sample_rate=48000:duration=") + kQueueSoundSeconds,
                            "-filter_complex", "[0][1]amerge=inputs=2", "-c:a", "aac", "-b:a", "96k", "-y",
                            UnixPath(sound)},
                           work),
            0u);
  // ffmpeg's decode of the first seconds, the peer of what the render holds.
  ASSERT_EQ(RunHostProgram("ffmpeg",
                           {"-hide_banner", "-nostdin", "-v", "error", "-i", UnixPath(sound), "-t",
                            std::to_string(kQueuePlayedSeconds + 5), "-f", "f32le", "-c:a", "pcm_f32le", "-y",
                            UnixPath(decoded)},
                           work),
            0u);
  const long rateBefore = StoredNumber(kQueueNewProjectRate);
  StoreNumber(kQueueNewProjectRate, kQueueRate);
  struct RestoreRate {
    long before;
    ~RestoreRate() {
      if (before < 0) DeleteStored(kQueueNewProjectRate);
      else StoreNumber(kQueueNewProjectRate, DWORD(before));
    }
  } restoreRate{rateBefore};

  RunningProgram program;
  // The notice that the proxy is being built is read and closed as a user does.
  bool noticed = false;
  auto answer = [&noticed](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) {
      noticed = true;
      return IDOK;
    }
    return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0;
  };
  program.AnswerBoxes(answer);
  ASSERT_TRUE(program.Start(L"\"" + sound + L"\"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  HWND bar = nullptr;
  // The proxy's job shows in the status bar while it runs.
  ASSERT_STEP(program.WaitUntil([&] {
    bar = program.FindChild(L"QzStatusBar");
    return bar && WindowText(bar).find(kQueueProxyStatus) == 0;
  }),
              program);
  // Its notice comes as the build begins (unless a user chose not to see it again).
  program.WaitUntil([&] { return noticed; }, kQueueNoticeMs);

  // Tools > Render in Real Time, the file typed while the proxy is built.
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TOOLS_RENDER_IN_REAL_TIME, 0);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && FileNameBox(dialog);
  }),
              program);
  ASSERT_TRUE(TypeIntoOpenDialog(program, dialog, heard));
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  // While the proxy's job runs the render waits: no file, no render dialog.
  // The status bar shows the job's end at its next refresh, so a file that
  // comes within that refresh of the proxy's status going is in its turn.
  int looks = 0;
  DWORD lastProxyTick = 0, fileTick = 0;
  ASSERT_STEP(program.WaitUntil(
                  [&] {
                    const bool building = WindowText(bar).find(kQueueProxyStatus) == 0;
                    const DWORD now = GetTickCount();
                    if (!fileTick && FileExists(heard)) fileTick = now;
                    if (!building) return true;
                    lastProxyTick = now;
                    ++looks;
                    if (!fileTick) {
                      HWND box = program.OpenBox();
                      EXPECT_FALSE(box && GetDlgItem(box, kRenderDialogDoneBar))
                          << "the render's dialog is up before its turn";
                    }
                    Sleep(50);
                    return false;
                  },
                  kQueueProxyMs),
              program);
  std::printf("the render waited through %d looks while the proxy was built\n", looks);
  ASSERT_GT(looks, 0) << "the proxy was built before the render was chosen: the journey saw no wait";
  if (fileTick)
    EXPECT_LE(int(lastProxyTick - fileTick), int(kQueueStatusRefreshMs))
        << "the render's file was made while the job queued ahead of it ran";

  // Its turn: the project plays from its start into the file; stopped a few seconds in.
  const int64_t frameBytes = 2 * 2;
  ASSERT_STEP(program.WaitUntil([&] { return QueueFileBytes(heard) > (kQueuePlayedSeconds * kQueueRate) * frameBytes; }),
              program)
      << " the file has " << QueueFileBytes(heard) << " bytes; the status bar says " << Narrow(WindowText(bar));
  PostMessageW(program.Frame(), WM_COMMAND, CMD_TRANSPORT_STOP, 0);
  HWND done = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    done = program.OpenBox();
    HWND open = done ? GetDlgItem(done, kRenderDialogOpen) : nullptr;
    return open && IsWindowVisible(open);
  }),
              program);

  const Sound render = ReadWave(heard);
  ASSERT_EQ(render.channels, 2);
  EXPECT_EQ(render.rate, kQueueRate);
  ASSERT_GE(render.Frames(), int64_t(kQueuePlayedSeconds) * kQueueRate);
  const Sound peer = ReadRawFloats(decoded, kQueueRate, 2);
  const int64_t frames = std::min(render.Frames(), peer.Frames());
  ASSERT_GE(frames, int64_t(kQueuePlayedSeconds) * kQueueRate);
  for (int channel = 0; channel < 2; ++channel) {
    double cross = 0, power = 0;
    for (int64_t i = 0; i < frames; ++i) {
      const double a = render.samples[size_t(2 * i + channel)], b = peer.samples[size_t(2 * i + channel)];
      cross += a * b;
      power += b * b;
    }
    ASSERT_GT(power, 0.0);
    const double gain = cross / power;
    double worst = 0;
    for (int64_t i = 0; i < frames; ++i)
      worst = std::max(worst, std::fabs(render.samples[size_t(2 * i + channel)] -
                                        gain * peer.samples[size_t(2 * i + channel)]));
    std::printf("channel %d: gain %.5f, worst difference %.6f over %lld frames\n", channel, gain, worst,
                static_cast<long long>(frames));
    EXPECT_GT(gain, 0.5) << "channel " << channel << " is heard at the master's gain";
    EXPECT_LT(worst, kQueueRounding) << "channel " << channel << ": the file is the sound from the project's start";
  }
  program.ClickBoxButton(done, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(done) || !IsWindowVisible(done); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
