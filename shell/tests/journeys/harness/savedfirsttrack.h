// The first track of the project tavro.exe saves now, as a journey reads a
// header's edit back: the program hands over a Save As, then the file is
// opened in this process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

struct QZTRACK;

namespace journey {

constexpr int32_t kSavedTrackNotRead = -1;

// Saves the running program's project as `saved` (a file there before goes
// first) and answers what `read` makes of its first track when it is an
// audio track; kSavedTrackNotRead when the save or the open failed or that
// track is not audio.
int32_t SavedFirstAudioTrack(RunningProgram& program, const std::wstring& saved,
                             const std::function<int32_t(const QZTRACK& track)>& read);

}  // namespace journey
