// A VST module that crashes as it loads, as a user meets it: the tests' VST
// folder (the tests' own "Tavro Test VST Gain" beside a module whose entry
// point writes through a null pointer, and the other modules that are no
// effect) is the stored VST folder when the program starts. The program
// comes up and settles, the chooser of the first audio track's chain (Alt+0,
// Tab, Home, Tools > Audio > Track FX) lists the gain in its "VST" folder,
// the audio plug-in log names the crashing module and its fault, and the
// program, closed, exits with 0. The same effect made to crash in every
// block it processes is left out of a render the command line asks for.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <string>

#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/audio/tests/testgainvst.h"
#include "shell/tests/journeys/harness/audiopluginlog.h"
#include "shell/tests/journeys/harness/chooserfolder.h"
#include "shell/tests/journeys/harness/journeyvst.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/soxsamples.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

constexpr wchar_t kCrashingVstChooserFolder[] = L"VST";
TEST(CrashingVstJourney, AModuleThatCrashesAsItLoadsIsNamedInTheLogAndTheProgramRunsOn) {
  const std::wstring work = WorkFolder(L"crashing vst");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  const std::wstring crashing = TestVstFolder() + L"\\" + testgainvst::kFaultingModuleName;
  ASSERT_TRUE(FileExists(crashing)) << Narrow(crashing);
  const StoredVstFoldersForTheJourney stored(TestVstFolder());
  const std::wstring logPath = AudioPlugInLogPath();
  const DWORD logStart = AudioPlugInLogSize(logPath);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(L"\"" + made + L"\"")) << program.Failure();

  // The effect beside the crashing module is offered.
  HWND chooser = AskFirstTrackFx(program, [&] { return FindPlugInChooser(program); });
  ASSERT_NE(chooser, nullptr) << "Tools > Audio > Track FX opened no chooser" << program.Failure();
  HWND plugins = PlugInChooserList(chooser);
  ASSERT_NE(plugins, nullptr);
  EXPECT_GE(OpenChooserFolderFor(program, plugins, kCrashingVstChooserFolder, testgainvst::kName), 0)
      << "no \"Tavro Test VST Gain\" in the chooser's VST folder";
  HWND inner = GetDlgItem(chooser, kExpIdInner);
  ASSERT_NE(inner, nullptr);
  program.ClickBoxButton(inner, kExpIdCancel);
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser); })) << program.Failure();
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();

  // The log names the module and its fault; the scan went on past it.
  const std::string log = AudioPlugInLogFrom(logPath, logStart);  // UTF-8
  const std::string module = Narrow(testgainvst::kFaultingModuleName);
  EXPECT_NE(log.find(module + "\" faulted while it was opened: an access violation (0xC0000005) writing 0x0"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(module + "\" is left out"), std::string::npos) << log;
}

// A project whose tone track holds the test gain, made to crash in every
// block it processes (the environment the program starts with says so), is
// rendered from the command line: the render ends and the program exits
// with 0, the effect is left out (the file holds the tone as sox reads it,
// within one step of 16 bits) and the log names the effect and its fault.
TEST(CrashingVstJourney, AnEffectThatCrashesWhileItProcessesIsLeftOutOfTheRender) {
  constexpr int kRate = 44100;  // the tone's rate, the new project's
  const std::wstring work = WorkFolder(L"crashing vst render");
  const std::wstring tone = work + L"tone.wav", made = work + L"made.tav", withVst = work + L"vst.tav";
  const std::wstring out = work + L"render.wav", reference = work + L"sox.f32";
  ASSERT_NO_FATAL_FAILURE(MakeToneProject(work, tone, 1, 1000, made));
  const StoredVstFoldersForTheJourney stored(TestVstFolder());
  ASSERT_EQ(PutTestVstOnFirstAudioTrack(made, withVst), S_OK);
  const std::wstring logPath = AudioPlugInLogPath();
  const DWORD logStart = AudioPlugInLogSize(logPath);

  ASSERT_TRUE(SetEnvironmentVariableW(testgainvst::kCrashVariable, L"1"));
  RunningProgram program;
  const bool started = program.Start(L"\"" + withVst + L"\"");
  SetEnvironmentVariableW(testgainvst::kCrashVariable, nullptr);
  ASSERT_TRUE(started) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Init Complete")) << program.Failure();
  ASSERT_TRUE(program.WaitForStatus(L"Idle")) << program.Failure();
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.HandOver(L"-RENDERAS \"" + out + L"\" -EXIT"), 0u);
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(out));

  ASSERT_EQ(RunHostProgram("sox", {UnixPath(tone), "-t", "raw", "-e", "floating-point", "-b", "32",
                                   UnixPath(reference)},
                           work),
            0u);
  const Sound ours = ReadWave(out);
  const Sound theirs = ReadRawFloats(reference, kRate, 2);
  ExpectWithinAStepOfSox(ours, theirs);

  const std::string log = AudioPlugInLogFrom(logPath, logStart);  // UTF-8
  EXPECT_NE(log.find("\"" + Narrow(testgainvst::kName) +
                     "\" faulted while it processed: an access violation (0xC0000005) writing 0x0"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace journey
