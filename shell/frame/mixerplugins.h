// What the plug-in explorer gives the mixer. Drags: the mixer's strips and
// empty pane read the explorer's "Tavro Plug-In Drag" data through the
// decoder installed here (the audio plug-ins it carries; folders, video
// plug-ins and FX packages are not the mixer's to take). The chooser: the
// mixer's FX buttons and Insert FX run the plug-in chooser over an empty
// chain and take the classes picked in it.
#pragma once

#include <windows.h>

// Start-up step after the frame: installs the decoder and the chooser; the stop step takes them back.
HRESULT MixerPlugIns_Start();
void MixerPlugIns_Stop();
