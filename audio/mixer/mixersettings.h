// The mixer window's program-wide settings: what the pane restores when it
// opens and keeps when it closes (shown strips, the meters' range and look),
// the dim switch and the preferences the strips read.
#pragma once

#include <windows.h>

#include <cstdint>

struct MixerSettings {
  BOOL showPreview = FALSE;      // the preview fader and meter
  BOOL showFxFaders = TRUE;      // the input faders of assignable effects
  int32_t meterFloor = 1024;     // the meters' floor (the kernel meter's divisor of full scale)
  uint32_t meterLook = 0;        // the meters' look bits (0x700)
  BOOL channelsLockAllowed = TRUE;   // "channel lock follows the bus" (metric 10796)
  BOOL masterShowMono = FALSE;   // "Master Show Mono" (metric 10217)
  int32_t maxBusIndirection = 5;     // "Max level of Bus indirection"
  BOOL allowBusToBus = TRUE;         // "Allow Bus to Bus Assignments"
  uint32_t defaultSurroundMask = 0x37;  // metric 10640
};
extern MixerSettings g_mixerSettings;
