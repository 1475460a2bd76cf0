// A control surface whose driver faults in the processor while it takes MIDI
// input, as a user meets it: the user adds "MIDI Fader Device" on the External
// control page (the tests' MIDI fader driver, told by TAVRO_SURFACE_FADER_FAULT
// to write through a null pointer whenever it hears its input), OK, and
// switches the devices on with Options > External Control. The gear's fader
// move reaches the driver, which faults before it moves anything: the program
// goes on. The driver is called no more: the user's own fader steps on track
// 1's header (Ctrl+Left) go into the project but not out to the device, a
// second move of the gear is not heard, and the program exits with 0. The
// control surface log names the fault in the MIDI input and that the device's
// driver was left out.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/externalcontroldevice.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/midicapture.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"

namespace journey {
namespace surfacemidifault {  // named: the journeys are built as unity files
namespace {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr wchar_t kLoopbackDevice[] = L"Tavro Loopback 1";
using externalcontrol::FaderDevicePreferences;
using externalcontrol::kFirstDeviceSlot;
using externalcontrol::kMidiFaderClassText;
using externalcontrol::SavedFirstTrackGain;
constexpr wchar_t kLogName[] = L"Control Surface Log.txt";
constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr POINT kFirstHeader{8, 90};  // a point of the first track's header, left of its name
constexpr int kHeaderPresses = 3;     // Ctrl+Left steps of a tenth of a dB
// The gear's feed: controller 7 of channel 1 at 100 (a fader move).
constexpr char kFaderMove[] = "0 B0 07 64\n";
// How long a second move is given to reach a driver that would still hear it.
constexpr DWORD kSecondMoveSettleMs = 1000;


std::string FileText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Occurrences(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

// The control surface log, in the program's local application data folder.
std::wstring SurfaceLogPath() {
  wchar_t local[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
  return std::wstring(local) + L"\\Tavro\\10.0\\" + kLogName;
}

// The driver's log named, and the fader device told to fault in its MIDI input.
class FaultingFaderEnvironment {
 public:
  explicit FaultingFaderEnvironment(const std::wstring& log) {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_FADER_FAULT", L"1");
  }
  ~FaultingFaderEnvironment() {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr);
    SetEnvironmentVariableW(L"TAVRO_SURFACE_FADER_FAULT", nullptr);
  }
};

TEST(ControlSurfaceJourney, ADeviceWhoseMidiInputFaultsIsLeftOutAndTheProgramGoesOn) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  ASSERT_TRUE(HasMidiOutDevice(kLoopbackDevice))
      << "the test prefix has no \"Tavro Loopback 1\" MIDI device (scripts/lib.sh installs it)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"surface midi fault");
  const std::wstring capture = work + L"capture.txt", feed = work + L"feed.txt", log = work + L"driver";
  const std::wstring faderLog = log + L"-fader.txt";
  for (const std::wstring& f : {capture, feed, faderLog}) DeleteFileW(f.c_str());
  const std::wstring surfaceLog = SurfaceLogPath();
  const size_t logStart = FileText(surfaceLog).size();
  FaderDevicePreferences preferences;
  FaultingFaderEnvironment environment(log);
  CaptureNamed named(capture);
  FeedNamed fed(feed);

  RunningProgram program;
  HWND sheet = nullptr;
  HWND page = StartOnPage(program, Quoted(tone), externalcontrol::kAddDeviceId, &sheet);
  ASSERT_NE(page, nullptr) << "no External control page; " << program.Failure();
  ASSERT_TRUE(externalcontrol::AddOfferedFaderDevice(program, page));
  ASSERT_STEP(CloseSheet(program, sheet, IDOK), program);
  ASSERT_STEP(program.WaitUntil([&] { return StoredText(kFirstDeviceSlot) == kMidiFaderClassText; }), program);
  ASSERT_STEP(program.WaitUntil([&] { return FileText(faderLog).find("claimed ") != std::string::npos; }), program)
      << "the device was not made";
  program.PressKeys({VK_MENU, 'O'});
  TapKeys({'X'});
  ASSERT_STEP(program.WaitUntil([&] { return FileText(faderLog).find("active 1") != std::string::npos; }), program)
      << FileText(faderLog);
  ASSERT_NE(FileText(faderLog).find("claimed 0x00000000 0x00000000"), std::string::npos) << FileText(faderLog);

  // The gear's move: the driver hears it and faults before it moves the fader.
  WriteText(feed, kFaderMove);
  ASSERT_STEP(program.WaitUntil([&] { return FileText(faderLog).find("heard B0 07 64") != std::string::npos; }),
              program)
      << FileText(faderLog) << (FileExists(feed) ? " (the feed was never played)" : "");

  // The program goes on: the header's steps go into the project, and not out to the device.
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr) << program.Failure();
  program.Click(strip, kFirstHeader);
  for (int i = 0; i < kHeaderPresses; ++i) program.PressKeys({VK_CONTROL, VK_LEFT});
  const std::wstring stepped = work + L"stepped.tav";
  double gain = -1;
  ASSERT_STEP(program.WaitUntil([&] {
    DeleteFileW(stepped.c_str());
    if (!program.HandOverAndWait(L"-SAVEAS:" + Quoted(stepped))) return false;
    gain = SavedFirstTrackGain(stepped);
    return gain > 0 && std::fabs(20.0 * std::log10(gain) + kHeaderPresses * 0.1) < 1e-3;
  }), program) << "the header's steps: gain " << gain;

  // A second move of the gear is not heard, and moves nothing.
  WriteText(feed, kFaderMove);
  ASSERT_STEP(program.WaitUntil([&] { return !FileExists(feed); }), program) << "the second feed was never played";
  Sleep(kSecondMoveSettleMs);
  const std::wstring after = work + L"after.tav";
  DeleteFileW(after.c_str());
  ASSERT_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(after)), program);
  EXPECT_DOUBLE_EQ(SavedFirstTrackGain(after), gain) << "the device moved the fader after its fault";
  const std::string heard = FileText(faderLog);
  EXPECT_EQ(Occurrences(heard, "heard "), 1u) << "the driver was called again after its fault: " << heard;
  EXPECT_EQ(Occurrences(heard, "wrote "), 0u) << heard;
  EXPECT_EQ(Occurrences(heard, "sent "), 0u) << "the program's changes still went to the driver: " << heard;

  program.AllowBoxes(false);
  EXPECT_EQ(program.HandOver(L"-EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const std::string written = FileText(surfaceLog).substr(std::min(logStart, FileText(surfaceLog).size()));
  const size_t fault = written.find("faulted while it took MIDI input: an access violation (0xC0000005) writing 0x0");
  EXPECT_NE(fault, std::string::npos) << written;
  if (fault != std::string::npos)
    EXPECT_NE(written.find("; it hears no more input", fault), std::string::npos) << written;
  EXPECT_NE(written.find("(MIDI Fader Device) faulted while it took MIDI input; left out"), std::string::npos)
      << written;
  printf("MIDI fault: the device heard one move and was left out; the header's steps gave gain %.6f\n", gain);
}

}  // namespace
}  // namespace surfacemidifault
}  // namespace journey
