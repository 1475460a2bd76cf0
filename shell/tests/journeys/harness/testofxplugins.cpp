/*
 * Points OFX_PLUGIN_PATH of this process at a plug-in folder, which programs started afterwards
 * inherit with the environment.
 */
#include "shell/tests/journeys/harness/testofxplugins.h"

#include <windows.h>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

namespace {
constexpr wchar_t kTestOfxFolderFromProgram[] = L"..\\plumeengine\\OFX Video Plug-Ins";
constexpr wchar_t kOfxPathVariable[] = L"OFX_PLUGIN_PATH";
}  // namespace

std::wstring TestOfxPlugIns::BuiltFolder() {
  const std::wstring program = ProgramPath();
  // Keeps the backslash after the program's folder, so the relative path starts from there and not
  // from the current directory.
  return program.substr(0, program.find_last_of(L'\\') + 1) + kTestOfxFolderFromProgram;
}

TestOfxPlugIns::TestOfxPlugIns(const std::wstring& subfolder) : folder_(BuiltFolder()) {
  if (!subfolder.empty()) folder_ += L"\\" + subfolder;
  SetEnvironmentVariableW(kOfxPathVariable, folder_.c_str());
}

TestOfxPlugIns::TestOfxPlugIns(const Elsewhere& other) : folder_(other.folder) {
  SetEnvironmentVariableW(kOfxPathVariable, folder_.c_str());
}

// Null removes the variable and brings no earlier value back, so the lifetimes of two of these
// should not overlap.
TestOfxPlugIns::~TestOfxPlugIns() { SetEnvironmentVariableW(kOfxPathVariable, nullptr); }

bool TestOfxPlugIns::Holds(const std::wstring& file) const { return FileExists(folder_ + L"\\" + file); }

}  // namespace journey
