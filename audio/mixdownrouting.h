// The host mixer's mixdown routing (the live graph is taken down while the
// kernel mixer renders) and the audio engine's render callbacks.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "kernel/qzmixerrender.h"
#include "model/services/audioengine.h"

struct QZPROJECT;

// The callbacks handed to the mixer; the defaults render silence.
const AudioEngine_RenderCallbacks* AudioEngineCore_GetRenderCallbacks();
// Replaces the callbacks (null restores the defaults).
void AudioEngine_SetRenderCallbacks(const AudioEngine_RenderCallbacks* callbacks);

struct HostMixerMixdownState {
  BOOL active;
  QZPROJECT* project;
  WAVEFORMATEX format;
  int64_t start;
  int64_t length;
  int32_t mask;  // bit 0 the master, bit n + 1 bus n; -1 the master and every bus
};

// Takes the live graph down and holds the range and format of the mixdown.
// E_UNEXPECTED without a kernel mixer, E_POINTER without a format,
// E_INVALIDARG for a negative range, HRESULT_FROM_WIN32(ERROR_BUSY) while one runs.
HRESULT HostMixerEngine_BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length,
                                      int32_t mask, BOOL restore);
// Ends the mixdown; with `restore` the live graph comes back. E_UNEXPECTED without a kernel mixer.
HRESULT HostMixerEngine_EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore);
HostMixerMixdownState HostMixer_GetMixdownState();
