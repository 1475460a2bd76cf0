// The mixer window's program-wide settings: what the pane restores when it
// opens and keeps when it closes (shown strips, the meters' range and look).
// The dim switch and the preferences the strips and output menus read are
// rows of the preference block (`g_enginePrefs`).
#pragma once

#include <windows.h>

#include <cstdint>

struct MixerSettings {
  BOOL showPreview = FALSE;      // the preview fader and meter
  BOOL showFxFaders = TRUE;      // the input faders of assignable effects
  int32_t meterFloor = 1024;     // the meters' floor (the kernel meter's divisor of full scale)
  uint32_t meterLook = 0;        // the meters' look bits (0x700)
};
extern MixerSettings g_mixerSettings;
