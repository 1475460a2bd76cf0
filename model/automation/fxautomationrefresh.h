// The idle refresh of FX automation: the FX envelope values at the cursor go
// into the plug-ins of the tracks and buses whose automation is on.
#pragma once

#include <cstdint>

// Idle refresh: with the second of the four refresh words carrying 0x800000 or
// 0x4000000, pushes the FX envelope values at the cursor into the plug-ins.
void Project_ApplyFxAutomationOnRefresh(const uint32_t words[4]);

