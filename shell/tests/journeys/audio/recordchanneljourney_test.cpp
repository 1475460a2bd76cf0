// One channel of a stereo input recorded as a user chooses it: in a project
// whose track records the test signal (1 kHz on the left, 2 kHz on the
// right), the track header's record input button opens its menu, its keys
// choose the test signal's left (or right) in the Mono menu, the arm button
// arms the track and Ctrl+R records until Esc stops it. The take is a mono
// file holding that channel's tone at the input's level and none of the
// other's, as sox reads it, and the saved project keeps the track's channel
// choice. A track that monitors one channel hears it on both sides.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <mmsystem.h>

#include "kernel/audio/qzaudioinput.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/armbutton.h"
#include "shell/tests/journeys/harness/monitoredtrack.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/realtimerender.h"
#include "shell/tests/journeys/harness/recordedtake.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/soxtone.h"
#include "shell/tests/journeys/harness/testsignalproject.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"

namespace journey {
namespace record_channel_journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The record input button is the next one right of the arm button in the
// first header's row: a button and the spacing further.
constexpr int kRecordChannelInputButtonOffset = 18;
// The Mono menu (the record input menu's last item while the project has
// two input ports or more, as the test signal's inputs make it) starts with
// the default input's left and right, then a separator and each port's pair.
constexpr int kRecordChannelDefaultPairItems = 2;
// The take is long enough to measure once its file holds this much: about
// two seconds of the input's 24-bit samples of one channel at 48 kHz.
constexpr int64_t kRecordChannelTakeBytes = 300000;
constexpr double kRecordChannelInputDb = -6.02;  // the test signal's half of full scale
constexpr double kRecordChannelLevelSlackDb = 0.2;
constexpr double kRecordChannelAbsentDb = -60.0;  // the other channel's tone


// The channels and rate of a take's "fmt " chunk (zero when unreadable).
struct RecordChannelFormat {
  uint16_t channels = 0;
  uint32_t rate = 0;
};

RecordChannelFormat RecordChannelFormatOf(const std::wstring& path) {
  constexpr DWORD kFormatEnd = 28;  // "RIFF", size, "WAVE", "fmt ", size, tag, channels, rate
  RecordChannelFormat format;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return format;
  uint8_t bytes[kFormatEnd] = {};
  DWORD read = 0;
  if (ReadFile(file, bytes, kFormatEnd, &read, nullptr) && read == kFormatEnd && std::memcmp(bytes, "RIFF", 4) == 0 &&
      std::memcmp(bytes + 12, "fmt ", 4) == 0) {
    std::memcpy(&format.channels, bytes + 22, 2);
    std::memcpy(&format.rate, bytes + 24, 4);
  }
  CloseHandle(file);
  return format;
}

// A key pressed and let go on a shown pop-up menu.
void RecordChannelMenuKey(HWND menu, WPARAM key) {
  PostMessageW(menu, WM_KEYDOWN, key, 1);
  PostMessageW(menu, WM_KEYUP, key, LPARAM(0xC0000001u));
}

// The first track's record channel choice as the saved project keeps it (-1
// when it does not open).
int32_t SavedRecordChannelMode(const std::wstring& path) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return -1;
  const QZTRACK* track = Project_GetTrackCount(project) == 1 ? Project_GetTrackAt(project, 0) : nullptr;
  const int32_t mode = track && track->type == QZTRACK_AUDIO ? track->audio.recordChannelMode : -1;
  Project_Destroy(project, TRUE, FALSE);
  return mode;
}

TEST(RecordChannelJourney, ALeftOrRightInputRecordsThatChannelAloneIntoAMonoTake) {
  const struct {
    const char* name;
    int channel;       // of the input's pair in its Mono menu: 0 left, 1 right
    int32_t mode;      // the stored channel choice: 1 left, 2 right
    double heardHz, absentHz;
  } cases[] = {
      {"left", 0, 1, QZTESTSIGNAL_BASE_HZ, 2 * QZTESTSIGNAL_BASE_HZ},
      {"right", 1, 2, 2 * QZTESTSIGNAL_BASE_HZ, QZTESTSIGNAL_BASE_HZ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string caseName = c.name;
    const std::wstring work = WorkFolder(L"record channel " + std::wstring(caseName.begin(), caseName.end()));
    const std::wstring empty = work + L"empty.tav", armed = work + L"input.tav";
    StoreSnapshot snapshot;
    StoreNumber(L"10480", 1);  // the silent clocked output
    StoreText(L"10481", L"Silent output (clocked)");
    StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
    StoreNumber(L"10285", 0);  // "Show Post Record Dialog" off
    ASSERT_TRUE(MakeTestSignalProject(work, empty, armed));
    ASSERT_EQ(SavedRecordChannelMode(armed), 0) << "the made track records both channels";
    RunningProgram program;
    ASSERT_TRUE(program.Start(Quoted(armed))) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    TrackViewArm track;
    ASSERT_TRUE(WaitForArmButton(program, &track)) << program.Failure();
    program.Click(track.view, POINT{track.arm.x + kRecordChannelInputButtonOffset, track.arm.y});
    ASSERT_STEP(program.WaitUntil([] { return PopupMenuUp(); }), program) << "the record input button opened no menu";
    // The keys as the menu's loop reads them from the program's queue: Up
    // from the top to the last item, Mono, Right into it, then Down past the
    // default input's pair to the test signal's port's left or right.
    HWND menu = FindWindowW(L"#32768", nullptr);
    RecordChannelMenuKey(menu, VK_UP);
    RecordChannelMenuKey(menu, VK_RIGHT);
    const int downs = kRecordChannelDefaultPairItems + 2 * QzAudioInput_GetTestSignalIndex() + c.channel;
    for (int down = 0; down < downs; ++down) RecordChannelMenuKey(menu, VK_DOWN);
    RecordChannelMenuKey(menu, VK_RETURN);
    ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "the menu stays";
    program.Click(track.view, track.arm);
    POINT away{track.client.right - 20, track.client.bottom - 20};
    ClientToScreen(track.view, &away);
    SetCursorPos(away.x, away.y);
    ASSERT_TRUE(RecordUntilTheTakeHolds(program, work, kRecordChannelTakeBytes));
    ASSERT_TRUE(EndTheTake(program));
    EXPECT_TRUE(SaveWithKeys(program, armed)) << program.Failure();
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    EXPECT_EQ(SavedRecordChannelMode(armed), c.mode) << "the saved channel choice";
    const ProjectSeen project = ReadProject(armed);
    ASSERT_TRUE(SUCCEEDED(project.opened));
    ASSERT_EQ(project.events.size(), 1u) << "one take";
    const std::wstring file = project.events[0].mediaPath;
    // The file's own format (its "fmt " chunk follows the RIFF and WAVE
    // words), then the peer: sox's reading of it.
    const RecordChannelFormat format = RecordChannelFormatOf(file);
    EXPECT_EQ(format.channels, 1) << "a mono take";
    ASSERT_GT(format.rate, 0u);
    const std::wstring decoded = work + L"sox.f32";
    ASSERT_EQ(RunHostProgram("sox", {UnixPath(file), "-t", "raw", "-e", "floating-point", "-b", "32", UnixPath(decoded)},
                             work),
              0u);
    const Sound theirs = ReadRawFloats(decoded, format.rate, 1);
    const int64_t edge = theirs.Frames() / 10;
    ASSERT_GT(theirs.Frames() - 2 * edge, 4096) << "a take long enough to measure";
    EXPECT_NEAR(ToneLevelDb(theirs, 0, c.heardHz, edge, theirs.Frames() - edge), kRecordChannelInputDb,
                kRecordChannelLevelSlackDb)
        << "the chosen channel's tone";
    EXPECT_LT(ToneLevelDb(theirs, 0, c.absentHz, edge, theirs.Frames() - edge), kRecordChannelAbsentDb)
        << "the other channel's tone";
    DeleteFileW(decoded.c_str());
  }
}


// Input monitoring of one channel: a project of a 300 Hz tone whose first
// track monitors the test signal's left (or right) channel (the project file
// keeps the choice), armed with its arm button, is rendered with Tools >
// Render in Real Time for a few seconds and stopped. The file holds the
// chosen channel's tone on both its sides through the centred track and none
// of the other channel's.
TEST(RecordChannelJourney, AMonitoredLeftOrRightInputIsHeardOnBothSides) {
  // The program sees the devices this process sees (the same Wine prefix).
  if (waveInGetNumDevs() > 0) GTEST_SKIP() << "this machine has a recording device before the test signal";
  constexpr long kMonitorRate = 48000;  // the tone's and the project's
  constexpr int kMonitorToneSeconds = 8, kMonitorToneHz = 300;
  constexpr uint32_t kMonitorOn = 1u << 2;                 // monitor mode 1 ("On"), bits 2 to 4
  constexpr int64_t kMonitorWaveHeader = 44, kMonitorFrameBytes = 4;  // the render's 16-bit stereo
  constexpr int64_t kMonitorHeardFrames = 2 * kMonitorRate;
  constexpr double kMonitorHeardDb = -20.0;   // the input at half scale through the pan law is about -9 dB
  constexpr double kMonitorSilentDb = -70.0;
  constexpr DWORD kMonitorSettleMs = 700;     // the file grows no more over this time once the play stopped
  const struct {
    const char* name;
    int32_t mode;  // 1 left, 2 right
    double heardHz, absentHz;
  } cases[] = {
      {"left", 1, QZTESTSIGNAL_BASE_HZ, 2 * QZTESTSIGNAL_BASE_HZ},
      {"right", 2, 2 * QZTESTSIGNAL_BASE_HZ, QZTESTSIGNAL_BASE_HZ},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string caseName = c.name;
    const std::wstring work = WorkFolder(L"record channel monitor " + std::wstring(caseName.begin(), caseName.end()));
    const std::wstring tone = work + L"tone.wav", heard = work + L"heard.wav";
    ASSERT_EQ(MakeSoxTone(tone, kMonitorRate, kMonitorToneSeconds, kMonitorToneHz, work), 0u);
    StoreSnapshot snapshot;
    StoreNumber(L"10115", kMonitorRate);  // new projects at the tone's rate
    StoreNumber(L"10480", 1);             // the silent clocked output
    StoreText(L"10481", L"Silent output (clocked)");
    StoreNumber(L"10604", 1);  // "Do not prompt for Record Files Path"
    StoreNumber(L"10285", 0);  // no Recorded Files dialog
    const std::wstring made = work + L"tone.tav", project = work + L"monitor.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), made));
    ASSERT_NO_FATAL_FAILURE(AddMonitoredInputTrack(made, project, work, {kMonitorOn, c.mode}));
    Sound render;
    {
      RunningProgram program;
      ASSERT_STEP(program.Start(Quoted(project)) && program.WaitForStatus(L"Idle"), program);
      TrackViewArm found;
      ASSERT_TRUE(WaitForArmButton(program, &found)) << program.Failure();
      program.Click(found.view, found.arm);
      // The click is taken in before the menu's command below is posted.
      program.WaitUntil([] { return false; }, 1000);
      POINT away{found.client.right - 20, found.client.bottom - 20};
      ClientToScreen(found.view, &away);
      SetCursorPos(away.x, away.y);
      ASSERT_TRUE(ChooseRenderInRealTime(program, heard)) << program.Failure();
      auto bytes = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(heard.c_str(), GetFileExInfoStandard, &data)) return int64_t(-1);
        return int64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
      };
      ASSERT_STEP(program.WaitUntil([&] {
        return bytes() >= kMonitorWaveHeader + kMonitorHeardFrames * kMonitorFrameBytes;
      }), program);
      PostMessageW(program.Frame(), WM_COMMAND, CMD_TRANSPORT_STOP, 0);
      int64_t size = -1;
      ASSERT_STEP(program.WaitUntil([&] {
        const int64_t now = bytes();
        const bool still = now == size && ReadWave(heard).Frames() > 0;
        size = now;
        Sleep(kMonitorSettleMs);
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
    // A second in from the start (the monitor's first block may be silent),
    // to the file's end less a tenth.
    const int64_t from = kMonitorRate, to = render.Frames() - kMonitorRate / 10;
    ASSERT_GT(to - from, kMonitorRate / 2) << "a render long enough to measure";
    for (int side = 0; side < 2; ++side) {
      EXPECT_GT(ToneLevelDb(render, side, c.heardHz, from, to), kMonitorHeardDb) << "the chosen channel on side " << side;
      EXPECT_LT(ToneLevelDb(render, side, c.absentHz, from, to), kMonitorSilentDb) << "the other channel on side " << side;
      EXPECT_GT(ToneLevelDb(render, side, kMonitorToneHz, from, to), kMonitorHeardDb) << "the project's tone on side " << side;
    }
  }
}

}  // namespace
}  // namespace record_channel_journey
}  // namespace journey
