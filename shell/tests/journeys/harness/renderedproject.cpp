/*
 * Opens the project in one instance, hands it the render command through a second one, and takes
 * the first instance's exit code as the result.
 */
#include "shell/tests/journeys/harness/renderedproject.h"

#include <windows.h>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

::testing::AssertionResult RenderProjectInProgram(const std::wstring& project, const std::wstring& rendered,
                                                  const std::wstring& renderTemplate) {
  RunningProgram program;
  if (!program.StartIdle(Quoted(project))) return ::testing::AssertionFailure() << "start: " << program.Failure();
  program.AllowBoxes(true);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  // File and template form one quoted argument, so spaces in either do not split it:
  // "C:\out\a.wav|My template".
  const DWORD handed = program.HandOver(L"-RENDERAS " + Quoted(rendered + L"|" + renderTemplate) + L" -EXIT");
  if (handed != 0) return ::testing::AssertionFailure() << "the render's command line: " << handed;
  // The hand-over's 0 only tells that the second instance ended well. A wait that times out gives
  // 0xDEAD, which fails here too.
  const DWORD exitCode = program.WaitForExit();
  if (exitCode != 0) return ::testing::AssertionFailure() << "exit code " << exitCode << ": " << program.Failure();
  return ::testing::AssertionSuccess();
}

}  // namespace journey
