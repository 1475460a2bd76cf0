// Projects whose track records the test signal. One of one audio track, made as a user
// makes it: a new project saved from the command line, an audio track added
// with its key (Ctrl+Q) and saved with the keys, then the track given the
// test signal's input and a record folder, as a project made on a machine
// with that input keeps it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace journey {

// The new project is saved as `empty`, the one that records into `work` as
// `armed` (the two may be one path).
::testing::AssertionResult MakeTestSignalProject(const std::wstring& work, const std::wstring& empty,
                                                 const std::wstring& armed);

// The project `made` (of media already) given a first audio track, "Voice",
// that records the test signal into `work` (its monitor bits `monitor`, 0 for
// none), saved as `saved`.
void AddTestSignalTrack(const std::wstring& made, const std::wstring& saved, const std::wstring& work,
                        uint32_t monitor);

}  // namespace journey
