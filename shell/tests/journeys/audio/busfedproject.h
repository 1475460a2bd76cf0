// The tone's project as the mixer journeys start it: buses added, each adding
// its channels at the centre, the one track feeding bus 1 the same way, so
// that the tone reaches the master at unity and only what a journey changes
// scales it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/core/project.h"

class CQzAudioGraph;

namespace journey {

// The tone the bus-fed journeys play: a second at 440 Hz at the new
// project's rate (the render needs no conversion), and the send entry of bus 2
// with its flags (neither follows the pan).
constexpr long kBusFedToneRate = 44100;
constexpr int kBusFedToneSeconds = 1, kBusFedToneHertz = 440;
constexpr int kBus2SendIndex = 1;
constexpr uint32_t kSendPreFader = 0x0, kSendPostFader = 0x4;

struct BusFedProject {
  int buses = 1;
  // Bus 1's effect chain, made once the project's mixer is up (null: none).
  std::function<CQzAudioGraph*()> chainOfBus1;
  // A last change before the save (a stored mode checked, a filter set).
  std::function<void(QZPROJECT*)> edit;
  // The track's pan law (PANLAW_ADD_CHANNELS, 0, by default: unity at the centre).
  int32_t trackPanLaw = 0;
};

// A bus-fed project whose bus 1 holds the test gain at `gain` (the scan's list
// must be up: JourneyAudioPlugIns); a missing chain fails the test.
BusFedProject BusFedWithGainOnBus1(double gain);

// tavro.exe opens the sound file `tone` and saves it as the project `made`
// (one track, its event the sound); fails the test when it does not.
void SaveToneProject(const std::wstring& tone, const std::wstring& made);

// Opens `made`, gives it what `how` says and saves it as `saved`; fails the
// test on any step that does not succeed.
void SaveBusFedProject(const std::wstring& made, const std::wstring& saved, const BusFedProject& how);

// A sox tone of a second at 440 Hz in `work`, opened by tavro.exe and saved
// bus-fed as `saved`, its track's chain the test gain at unity when `withGain`
// (the scan's list must be up: JourneyAudioPlugIns).
void SaveToneProjectOfGain(const std::wstring& work, const std::wstring& saved, bool withGain);

}  // namespace journey
