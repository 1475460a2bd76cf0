// What the plug-in explorer drags reaches the mixer: the mixer's strips and
// empty pane read the explorer's "Tavro Plug-In Drag" data through the
// decoder installed here (the audio plug-ins it carries; folders, video
// plug-ins and FX packages are not the mixer's to take).
#pragma once

#include <windows.h>

// Start-up step after the frame: installs the decoder; the stop step takes it back.
HRESULT MixerPlugInDrops_Start();
void MixerPlugInDrops_Stop();
