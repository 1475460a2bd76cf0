// A project made as a user makes one from the command line: tavro.exe
// started with the media's paths and -SAVEAS, ended by -EXIT once saved.
#pragma once

#include <string>

namespace journey {

// `media`: the quoted paths as they go on the command line. Fails the test
// (fatally) when the program does not save the project and end cleanly.
void MakeProjectOf(const std::wstring& media, const std::wstring& project);

}  // namespace journey
