// Tools > Render in Real Time waits its turn: a long AAC file opened in a new
// 48 kHz project has its audio proxy built by the job manager, and a render
// in real time chosen while the proxy is still being built plays nothing and
// makes no file until the proxy's job is done; then it plays from the
// project's start. Stopped a few seconds in, the file holds what played: each
// channel (two sines) at one gain ffmpeg's decode of the file's sound from
// its first sample. While a render in real time plays, the track headers
// show the arm button of an armed track disabled and off, and a click on it
// arms or disarms nothing; once the render is over the track is disarmed
// (a click arms it again), and the file is sox's sine.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/files/render/renderprogressdialog.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/projectaudiopage.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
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

// One channel of the render against its peer over the first `frames`: the
// gain that fits the peer best, and the largest difference left at that gain.
struct QueueFit {
  double power = 0, gain = 0, worst = 0;
};
QueueFit QueueFitOf(const Sound& render, const Sound& peer, int64_t frames, int channel) {
  QueueFit fit;
  double cross = 0;
  for (int64_t i = 0; i < frames; ++i) {
    const double a = render.samples[size_t(2 * i + channel)], b = peer.samples[size_t(2 * i + channel)];
    cross += a * b;
    fit.power += b * b;
  }
  if (fit.power <= 0) return fit;
  fit.gain = cross / fit.power;
  for (int64_t i = 0; i < frames; ++i)
    fit.worst = std::max(fit.worst, std::fabs(render.samples[size_t(2 * i + channel)] -
                                              fit.gain * peer.samples[size_t(2 * i + channel)]));
  return fit;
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
  ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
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
  HWND done = WaitForRealTimeRenderDone(program);
  ASSERT_NE(done, nullptr) << "the render's dialog offers no Open: " << program.Failure();

  const Sound render = ReadWave(heard);
  ASSERT_EQ(render.channels, 2);
  EXPECT_EQ(render.rate, kQueueRate);
  ASSERT_GE(render.Frames(), int64_t(kQueuePlayedSeconds) * kQueueRate);
  const Sound peer = ReadRawFloats(decoded, kQueueRate, 2);
  const int64_t frames = std::min(render.Frames(), peer.Frames());
  ASSERT_GE(frames, int64_t(kQueuePlayedSeconds) * kQueueRate);
  for (int channel = 0; channel < 2; ++channel) {
    const QueueFit fit = QueueFitOf(render, peer, frames, channel);
    ASSERT_GT(fit.power, 0.0);
    const double gain = fit.gain, worst = fit.worst;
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


// The arm button's red while the track is armed.
constexpr uint32_t kArmJourneyArmedRed = 0xC80000;
constexpr uint32_t kArmJourneyRate = 44100;
constexpr int kArmJourneySeconds = 3;  // the sine's, and the project's

// Pixels of the armed red in the button's square around `at`.
int ArmJourneyRedAt(const ArmViewPicture& picture, POINT at) {
  if (picture.pixels.empty()) return 0;
  int red = 0;
  for (int y = at.y - picture.top - 4; y <= at.y - picture.top + 4; ++y)
    for (int x = at.x - 4; x <= at.x + 4; ++x)
      if (y >= 0 && y < picture.Height() && x >= 0 && x < picture.Width() && picture.At(x, y) == kArmJourneyArmedRed)
        ++red;
  return red;
}

// A project of the sine at the arm journeys' rate, its recorded files going
// to the work folder, as a project made on this machine keeps them.
void MakeArmJourneyProject(const std::wstring& work, const std::wstring& sine, const std::wstring& project) {
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"sine1k.wav").c_str(), sine.c_str(), FALSE));
  StoreNumber(kQueueNewProjectRate, kArmJourneyRate);
  StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(L"\"" + sine + L"\"", project));
  QZPROJECT* made = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(project.c_str(), &made, FALSE)) && made);
  ASSERT_EQ(S_OK, Project_SetFolderPath(work.c_str(), made, QZFOLDER_RECORD));
  ASSERT_EQ(Project_SaveToPath(made, project.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(made, TRUE, FALSE);
}

// The track armed with a click on its button, which shows red; the mouse
// then rests away from it.
void ArmWithAClick(RunningProgram& program, const TrackViewArm& found) {
  const auto& [view, client, arm] = found;
  program.Click(view, arm);
  ASSERT_STEP(program.WaitUntil([&] { return ArmJourneyRedAt(ArmViewPictureOf(program, view, client), arm) > 20; }),
              program)
      << "the click did not arm the track";
  POINT away{client.right - 20, client.bottom - 20};
  ClientToScreen(view, &away);
  SetCursorPos(away.x, away.y);
}

TEST(RealTimeArmJourney, WhileItRendersTheArmButtonsAreDisabledAndOff) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"RealTimeArm");
  const std::wstring sine = work + L"sine1k.wav", project = work + L"arm.tav", heard = work + L"heard.wav";
  StoreSnapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(MakeArmJourneyProject(work, sine, project));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(L"\"" + project + L"\"")) << program.Failure();
  TrackViewArm found;
  ASSERT_TRUE(WaitForArmButton(program, &found)) << program.Failure();
  const auto& [view, client, arm] = found;
  ASSERT_NO_FATAL_FAILURE(ArmWithAClick(program, found));
  POINT away{client.right - 20, client.bottom - 20};
  ClientToScreen(view, &away);

  // Tools > Render in Real Time: while it plays the button shows off, and a click on it does nothing.
  ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
  ASSERT_STEP(program.WaitUntil([&] { return QueueFileBytes(heard) > 0; }), program) << "the render did not begin";
  int redWhileRendering = -1;
  ASSERT_STEP(program.WaitUntil([&] {
    redWhileRendering = ArmJourneyRedAt(ArmViewPictureOf(program, view, client), arm);
    return redWhileRendering == 0;
  }),
              program)
      << "the armed track's button shows " << redWhileRendering << " red pixels while it renders";
  program.Click(view, arm);
  SetCursorPos(away.x, away.y);
  HWND done = WaitForRealTimeRenderDone(program);
  ASSERT_NE(done, nullptr) << "the render's dialog offers no Open: " << program.Failure();
  // The render is over, so the button shows the track's own state again: the
  // render's end disarmed it, and a click arms it once more.
  int redAfter = -1;
  EXPECT_TRUE(program.WaitUntil([&] {
    redAfter = ArmJourneyRedAt(ArmViewPictureOf(program, view, client), arm);
    return redAfter == 0;
  })) << "the track is still armed once the render is over: " << redAfter << " red pixels";
  EXPECT_NO_FATAL_FAILURE(ArmWithAClick(program, found));

  const Sound render = ReadWave(heard);
  ASSERT_EQ(render.channels, 2);
  EXPECT_EQ(render.rate, kArmJourneyRate);
  EXPECT_EQ(render.Frames(), int64_t(kArmJourneySeconds) * kArmJourneyRate) << "the file holds the project";
  const Sound peer = ReadRawFloats(MediaFolder() + L"sine1k.sox44100.f32", kArmJourneyRate, 2);
  const int64_t frames = std::min(render.Frames(), peer.Frames());
  ASSERT_GT(frames, 0);
  for (int channel = 0; channel < 2; ++channel) {
    const QueueFit fit = QueueFitOf(render, peer, frames, channel);
    ASSERT_GT(fit.power, 0.0);
    const double gain = fit.gain, worst = fit.worst;
    std::printf("armed render, channel %d: gain %.5f, worst difference %.6f\n", channel, gain, worst);
    EXPECT_GT(gain, 0.5);
    EXPECT_LT(worst, kQueueRounding) << "channel " << channel << ": the file is sox's sine, nothing else";
  }
  program.ClickBoxButton(done, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(done) || !IsWindowVisible(done); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A new sample rate applied on File > Properties' Audio page disarms the
// armed tracks before the engine takes it: the arm button goes off.
TEST(PropertiesDisarmJourney, ANewRateAppliedOnTheAudioPageDisarmsTheTracks) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"PropertiesDisarm");
  const std::wstring sine = work + L"sine1k.wav", project = work + L"arm.tav";
  StoreSnapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(MakeArmJourneyProject(work, sine, project));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"\"" + project + L"\"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  TrackViewArm found;
  ASSERT_TRUE(WaitForArmButton(program, &found)) << program.Failure();
  const auto& [view, client, arm] = found;
  ASSERT_NO_FATAL_FAILURE(ArmWithAClick(program, found));

  program.AllowBoxes(true);  // the sheet is a dialog of the program's
  HWND sheet = nullptr, page = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenProjectAudioPage(program, &sheet, &page));
  ASSERT_NO_FATAL_FAILURE(TypeProjectRate(page, L"48000"));
  program.ClickBoxButton(sheet, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  program.AllowBoxes(false);
  int red = -1;
  EXPECT_TRUE(program.WaitUntil([&] {
    red = ArmJourneyRedAt(ArmViewPictureOf(program, view, client), arm);
    return red == 0;
  })) << "the arm button still shows " << red << " red pixels after the new rate";
}

}  // namespace
}  // namespace journey
