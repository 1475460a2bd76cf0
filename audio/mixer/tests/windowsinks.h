// The mixer window's and the surround panner's sinks in the layers below them,
// installed (or taken back) as the program's start-up does
// (shell/startup/programservices.cpp), for tests and benchmarks that make the
// windows without it.
#pragma once

#include "audio/buscontext.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/surroundpanner.h"
#include "audio/mixerwindownotify.h"
#include "audio/surroundpanner.h"

inline void MixerWindowSinks_Install(bool install) {
  MixerWindow_InstallStripMaker(install ? MixerWindow_StripMaker() : nullptr);
  MixerWindow_InstallChannels(install ? MixerWindow_ChannelSink() : nullptr);
  MixerWindow_InstallMeters(install ? MixerWindow_MeterSink() : nullptr);
  SurroundPanner_InstallWindow(install ? SurroundPanner_ModelSide() : nullptr);
}
