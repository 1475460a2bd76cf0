// A control-surface driver that faults in the processor, as a user meets it:
// the tests' throwing driver in "External Control Drivers" beside the program
// writes through a null pointer whenever it is sent something (while
// TAVRO_SURFACE_BAD_FAULT is set). The program starts and goes on: the
// control surface log names the driver, its access violation and that it is
// left out; it is sent nothing more (the user's Ctrl+Z reaches only the
// recording driver beside it, which still moves track 1's fader from its
// thread), and the program exits with 0.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/recordingdriverlog.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace surfacefaultdriver {  // named: the journeys are built as unity files
namespace {

constexpr double kWritten = 0.5;          // the fader position the recording driver writes
constexpr double kUndone = 7.0 / 9.0;     // the position of unity gain the undo gives back
constexpr wchar_t kLogName[] = L"Control Surface Log.txt";

std::string FileText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The control surface log, in the program's local application data folder.
std::wstring SurfaceLogPath() {
  wchar_t local[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
  return std::wstring(local) + L"\\Tavro\\10.0\\" + kLogName;
}

// The log's bytes from `from` on (the log is appended to run after run).
std::string LogFrom(const std::wstring& path, size_t from) {
  const std::string text = FileText(path);
  return text.size() > from ? text.substr(from) : std::string();
}

class FaultingDriverEnvironment {
 public:
  explicit FaultingDriverEnvironment(const std::wstring& log) {
    SetEnvironmentVariableW(L"TAVRO_SURFACE_BAD_DRIVERS", L"1");
    SetEnvironmentVariableW(L"TAVRO_SURFACE_BAD_FAULT", L"1");
    SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str());
    SetEnvironmentVariableW(L"TAVRO_SURFACE_WRITE_VOLUME", L"0.5");
  }
  ~FaultingDriverEnvironment() {
    for (const wchar_t* name :
         {L"TAVRO_SURFACE_BAD_DRIVERS", L"TAVRO_SURFACE_BAD_FAULT", L"TAVRO_SURFACE_LOG", L"TAVRO_SURFACE_WRITE_VOLUME"})
      SetEnvironmentVariableW(name, nullptr);
  }
};

TEST(ControlSurfaceJourney, ADriverThatFaultsIsNamedInTheLogAndLeftOutAndTheProgramGoesOn) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"surface faulting driver");
  const std::wstring log = work + L"driver";
  const std::wstring broken = log + L"-bad.txt";  // a line "faulted" each time the faulting driver faulted
  for (const std::wstring& f : {log + L".txt", log + L".msg", broken}) DeleteFileW(f.c_str());
  const std::wstring surfaceLog = SurfaceLogPath();
  const size_t logStart = FileText(surfaceLog).size();
  FaultingDriverEnvironment environment(log);

  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + tone + L"\"")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return std::fabs(LastVolumeRead(FileText(log + L".txt")) - kWritten) < 1e-5; }))
      << "the recording driver did not move the fader: " << FileText(log + L".txt") << program.Failure();
  EXPECT_EQ(FileText(broken), "faulted\n") << "the faulting driver was sent nothing, or sent more after its fault";

  program.PressKeys({VK_CONTROL, 'Z'});
  ASSERT_TRUE(program.WaitUntil([&] { return std::fabs(LastVolumeRead(FileText(log + L".txt")) - kUndone) < 1e-6; }))
      << "the recording driver did not hear the undo: " << FileText(log + L".txt") << program.Failure();
  EXPECT_EQ(FileText(broken), "faulted\n") << "the driver that faulted was sent the undo";
  const std::wstring undone = work + L"undone.tav";  // saved, so that the exit asks nothing
  DeleteFileW(undone.c_str());
  EXPECT_EQ(program.HandOver(L"-SAVEAS:\"" + undone + L"\" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();

  const std::string written = LogFrom(surfaceLog, logStart);  // UTF-8
  EXPECT_NE(written.find("(Bad Driver) faulted while it took a message: an access violation (0xC0000005) writing 0x0"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("; left out"), std::string::npos) << written;
}

}  // namespace
}  // namespace surfacefaultdriver
}  // namespace journey
