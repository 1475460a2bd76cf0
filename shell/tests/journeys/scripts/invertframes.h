// What the journeys of the tests' invert filter share: a project of a 2 s
// generated medium (the tests' colour generator) on a video track, and the
// check that a frame of a render is the invert filter at a mix over the same
// frame of the render without it.
#pragma once

#include <string>

namespace journey {

// The tests' colour generator and invert filter, as scripts name them.
inline constexpr char kInvertFramesInvertId[] = "{Plume:net.tavro.test.invert}";

// An empty project saved by the program, then a 2 s generated medium of the
// colour generator on a video track of its own, saved as `path`.
void MakeGeneratedColourProject(const std::wstring& work, const std::wstring& path);

// At the frame, ffmpeg's decode of `filteredOut` is the invert filter over the
// decode of `plainOut` (through the writer's studio-to-computer levels, within
// a step), at `upperMix` on the upper field's rows and `lowerMix` on the
// lower's (the NTSC renders are interlaced, each field at its own time).
void ExpectInvertedFrame(const std::wstring& plainOut, const std::wstring& filteredOut, int frame, double upperMix,
                         double lowerMix, const std::wstring& work);

}  // namespace journey
