// The system's audio plug-ins in a journey's own process, for making and
// reading projects whose audio chains hold them: the effect objects the
// program's scan finds become plug-in classes here as they do in tavro.exe.
// The journeys' own test effect, "Tavro Test Gain", is registered in their
// Wine prefix: one parameter, "Gain", linear from 0 to 2 (the plug-in's 0..1
// value is the gain over 2), 1 at the start.
#pragma once

#include <windows.h>

#include <string>

class CQzAudioGraph;

namespace journey {

// {7A3C1E52-9B4D-4E61-8F27-3D5C6B9A0E14}
inline constexpr CLSID kTestGainClass = {0x7A3C1E52, 0x9B4D, 0x4E61, {0x8F, 0x27, 0x3D, 0x5C, 0x6B, 0x9A, 0x0E, 0x14}};
inline constexpr wchar_t kTestGainName[] = L"Tavro Test Gain";
inline constexpr wchar_t kTestGainClassText[] = L"{7A3C1E52-9B4D-4E61-8F27-3D5C6B9A0E14}";
inline constexpr double kTestGainTop = 2.0;  // the gain at the plug-in's value 1

// The plug-in's value for a gain, and the gain of a value.
constexpr double TestGainValue(double gain) { return gain / kTestGainTop; }
constexpr double TestGainOf(double value) { return value * kTestGainTop; }

struct JourneyAudioPlugIns {
  JourneyAudioPlugIns();
  ~JourneyAudioPlugIns();
  JourneyAudioPlugIns(const JourneyAudioPlugIns&) = delete;
  JourneyAudioPlugIns& operator=(const JourneyAudioPlugIns&) = delete;
  // The scan ran and found the test gain.
  bool ok = false;

 private:
  bool com_ = false;
};

// A new effect chain holding the test gain at `gain`, referenced; null when
// it cannot be made (the scan's list must be up: JourneyAudioPlugIns).
CQzAudioGraph* MakeTestGainChain(double gain);

}  // namespace journey
