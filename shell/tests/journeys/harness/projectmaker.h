// A project made as a user makes one from the command line: tavro.exe
// started with the media's paths and -SAVEAS, ended by -EXIT once saved.
#pragma once

#include <string>

namespace journey {

// `media`: the quoted paths as they go on the command line. Fails the test
// (fatally) when the program does not save the project and end cleanly.
void MakeProjectOf(const std::wstring& media, const std::wstring& project);

// The journey media folder's `media` copied into `work` as `copy`, and a
// project of the copy alone saved there as `project` (both full paths, so
// the test can remove them). Fails the test (fatally) when a step fails.
void MakeProjectOfMediaCopy(const std::wstring& media, const std::wstring& copy, const std::wstring& project);

}  // namespace journey
