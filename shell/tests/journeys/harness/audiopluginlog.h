// The audio plug-ins' log tavro.exe writes (scan problems, plug-ins that
// faulted and were left out), read from where a journey began: the log is
// appended to run after run.
#pragma once

#include <windows.h>

#include <string>

namespace journey {

// The log's path, in the program's folder of the local application data.
std::wstring AudioPlugInLogPath();

// The log's size now, to read what a run adds from there on.
DWORD AudioPlugInLogSize(const std::wstring& path);

// The log's bytes (UTF-8) from `from` on.
std::string AudioPlugInLogFrom(const std::wstring& path, DWORD from);

}  // namespace journey
