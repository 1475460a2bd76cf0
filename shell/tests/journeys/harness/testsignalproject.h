// A project of one audio track that records the test signal, made as a user
// makes it: a new project saved from the command line, an audio track added
// with its key (Ctrl+Q) and saved with the keys, then the track given the
// test signal's input and a record folder, as a project made on a machine
// with that input keeps it.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace journey {

// The new project is saved as `empty`, the one that records into `work` as
// `armed` (the two may be one path).
::testing::AssertionResult MakeTestSignalProject(const std::wstring& work, const std::wstring& empty,
                                                 const std::wstring& armed);

}  // namespace journey
