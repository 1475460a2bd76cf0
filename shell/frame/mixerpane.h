// The Mixer and Surround Panner windows in the frame: their tool windows hold
// the bus-strip pane and the panner, the frame's refresh, meters and commands
// reach them, and the mixer's host answers from the frame and the timeline.
#pragma once

#include <windows.h>

struct CommandCall;
class IMixerWindowHost;

// The mixer's and the panner's host (static; start-up installs it once).
IMixerWindowHost* MixerPane_Host();
HRESULT MixerPane_Start();
void MixerPane_Stop();
// Puts the mixer (or the panner) into its open tool window; true when the tool window holds it.
bool MixerPane_Attach();
bool PannerPane_Attach();
// View.Mixer and View.SurroundPanner.
HRESULT MixerPane_Toggle(CommandCall* call);
HRESULT PannerPane_Toggle(CommandCall* call);
// The frame's mixer commands: insert bus, preview fader, downmix, dim.
HRESULT MixerPane_FrameCommand(CommandCall* call);
// The meters at the time the transport plays (100-ns units; -1 the newest readings).
void MixerPane_UpdateMeters(long long time, bool clear);
// While the timeline plays: the strips in automation mode and the surround
// panner show the automation at the played position.
void MixerPane_FollowAutomation();
