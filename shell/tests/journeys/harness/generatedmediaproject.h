// A project holding a medium of the tests' OpenFX colour generator on a video
// track of its own, made as the generated-media journeys start from, and what
// a saved one holds of the medium.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "model/core/project.h"

namespace journey {

constexpr wchar_t kTestColourGenerator[] = L"{Plume:net.tavro.test.colour}";
constexpr float kTrackOwnCompositeLevel = -1.0f;

struct GeneratedProjectShape {
  int64_t length = 0;                             // the medium's and its event's, in 100 ns units
  float compositeLevel = kTrackOwnCompositeLevel;  // the track's compositing level; below 0 the track's own
  int64_t rulerOffset = 0;                         // 0 keeps the new project's; -1 h: the ruler reads 1 h at the start
  int32_t trackHeight = 0;                         // the track's header height in pixels; 0 keeps the new track's
};

// An empty project saved by the program (as made.tav in `work`), then the
// medium, its event and track added and the shape's settings made, saved as
// `path`. Fails the test (fatally) when any step fails.
void MakeGeneratedMediaProject(const std::wstring& work, const std::wstring& path, const GeneratedProjectShape& shape);

// What a saved project holds of the first video event's medium: the
// medium's length and frame width, the span of the take that plays it, the
// event's length, and the project's time format.
struct SavedGeneratedMedium {
  int64_t medium = -1, take = -1, event = -1;
  int32_t width = 0;
  QZTIMESETTINGS time{};
  HRESULT opened = E_FAIL;
};

// Read with the program's video plug-ins up (the generator's chain is in the
// medium's record); `opened` says how the file opened.
SavedGeneratedMedium ReadSavedGeneratedMedium(const std::wstring& path);

}  // namespace journey
