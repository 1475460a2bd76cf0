// The Plug-In Chooser puts the control surfaces in their modal state: the
// recording driver of the control-surface tests hears the modal-dialog
// notice open when Tools > Audio > Track FX of an empty track shows the
// chooser, and close once the user has cancelled it.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The recording driver's lines for the modal-dialog notice (its id's first
// word, then the open bit).
constexpr char kModalOpenLine[] = "message 48431309 1 ";
constexpr char kModalClosedLine[] = "message 48431309 0 ";

std::string ReadLog(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The driver writes its log while this lives.
struct DriverLog {
  explicit DriverLog(const std::wstring& log) { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", log.c_str()); }
  ~DriverLog() { SetEnvironmentVariableW(L"TAVRO_SURFACE_LOG", nullptr); }
};

TEST(ChooserModalJourney, ThePlugInChooserPutsTheSurfacesInTheirModalStateWhileItShows) {
  if (MediaFolder().empty()) GTEST_SKIP() << "no journey media (TAVRO_JOURNEY_MEDIA)";
  const std::wstring tone = MediaFolder() + L"tone.wav";
  const std::wstring work = WorkFolder(L"ChooserModal");
  const std::wstring log = work + L"driver";
  DeleteFileW((log + L".txt").c_str());
  const DriverLog driver(log);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"\"" + tone + L"\"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  ASSERT_STEP(program.WaitUntil([&] { return !ReadLog(log + L".txt").empty(); }), program) << "the driver wrote nothing";
  EXPECT_EQ(ReadLog(log + L".txt").find(kModalOpenLine), std::string::npos) << "a modal state before the chooser";

  HWND chooser = AskFirstTrackFx(program, [&] { return FindPlugInChooser(program); });
  ASSERT_NE(chooser, nullptr) << "Tools > Audio > Track FX opened no chooser; " << program.Failure();
  ASSERT_STEP(program.WaitUntil([&] { return ReadLog(log + L".txt").find(kModalOpenLine) != std::string::npos; }),
              program)
      << "the chooser did not put the surfaces in their modal state: " << ReadLog(log + L".txt");
  EXPECT_EQ(ReadLog(log + L".txt").find(kModalClosedLine), std::string::npos) << "left while the chooser shows";

  PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  ASSERT_STEP(program.WaitUntil([&] { return FindPlugInChooser(program) == nullptr; }), program)
      << "Cancel left the chooser up";
  program.AllowBoxes(false);  // the save question at the close is answered again
  ASSERT_STEP(program.WaitUntil([&] {
    const std::string text = ReadLog(log + L".txt");
    const size_t open = text.find(kModalOpenLine);
    return open != std::string::npos && text.find(kModalClosedLine, open) != std::string::npos;
  }),
              program)
      << "the surfaces stayed in their modal state after the chooser: " << ReadLog(log + L".txt");
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
