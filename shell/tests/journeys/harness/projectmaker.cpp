/*
 * Runs the program once for each project and waits for its command line to be done, then for exit
 * code 0.
 */
#include "shell/tests/journeys/harness/projectmaker.h"

#include <gtest/gtest.h>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

void MakeProjectOf(const std::wstring& media, const std::wstring& project) {
  RunningProgram maker;
  // The project's path gets its quotes here, while `media` goes in as given, so its paths must
  // come quoted.
  ASSERT_TRUE(maker.Start(media + L" -SAVEAS:\"" + project + L"\" -EXIT")) << maker.Failure();
  ASSERT_TRUE(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << maker.Failure();
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

void MakeProjectOfMediaCopy(const std::wstring& media, const std::wstring& copy, const std::wstring& project) {
  ASSERT_TRUE(CopyFileW((MediaFolder() + media).c_str(), copy.c_str(), FALSE)) << Narrow(copy);
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(copy), project));
}

}  // namespace journey
