// A file dropped on the Trimmer as a user drops one from the shell: the
// Trimmer shown first (View > Trimmer) when it is not.
#pragma once

#include <windows.h>

#include <string>

namespace journey {

class RunningProgram;

constexpr wchar_t kTrimmerPaneClass[] = L"Tavro.Class.Trimmer";
constexpr int kTrimmerHistoryCombo = 1210;  // the Trimmer's history list

// The Trimmer's strip once the file shows in it (its history has chosen an
// entry), or null.
HWND ShowTrimmerWithFile(RunningProgram& program, const std::wstring& file);

}  // namespace journey
