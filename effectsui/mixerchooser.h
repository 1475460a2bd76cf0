// The mixer's plug-in chooser: Insert FX and a strip's effects button open
// the modal plug-in chooser on an empty audio chain, and the plug-ins chosen
// there are the mixer's to add (to the strip's bus or to a new assignable
// effect). Installed into the mixer window at start-up.
#pragma once

class IMixerPlugInChooser;

IMixerPlugInChooser* MixerChooser_Get();
