// A stereo 16-bit sine tone made by sox, the peer the audio journeys hear
// the program against.
#pragma once

#include <windows.h>

#include <string>

#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {

constexpr char kSoxToneVolume[] = "0.25";  // of full scale: room for a mix's gain

// sox's exit code for `seconds` of a `hz` sine at `rate` written to `path`.
inline DWORD MakeSoxTone(const std::wstring& path, long rate, int seconds, int hz, const std::wstring& work) {
  return RunHostProgram("sox",
                        {"-n", "-r", std::to_string(rate), "-b", "16", "-c", "2", UnixPath(path), "synth",
                         std::to_string(seconds), "sine", std::to_string(hz), "vol", kSoxToneVolume},
                        work);
}

}  // namespace journey
