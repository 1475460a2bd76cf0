// The host mixer's mixdown routing (the live graph is taken down while the
// kernel mixer renders the project: the buses of the mask are routed into the
// mixdown, a mixdown mixer opens in the target's format over the range) and
// the audio engine's render callbacks.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "kernel/mixer/qzmixdownmixer.h"
#include "kernel/mixer/qzmixerrender.h"
#include "model/services/audioengine.h"

struct QZPROJECT;

// The callbacks handed to the mixer: the table installed at start-up (the
// engine's mixdown, shell/startup/programservices.cpp); without one the
// defaults render silence.
const AudioEngine_RenderCallbacks* AudioEngineCore_GetRenderCallbacks();
// Installs the table, which must outlive its installation (null restores the
// defaults); returns the previous one.
const AudioEngine_RenderCallbacks* AudioEngine_InstallRenderCallbacks(const AudioEngine_RenderCallbacks* callbacks);

// Mixdown bus masks: bit 0 the master, bit n + 1 bus n (0-based); -1 the
// master and every bus routed into a bus or the master.
constexpr int32_t kMixdownMaskAll = -1;
constexpr int32_t kMixdownMaskMaster = 0x1;

struct HostMixerMixdownState {
  BOOL active;
  QZPROJECT* project;
  WAVEFORMATEX format;  // the target's, without extra bytes
  int64_t start;
  int64_t length;
  int32_t mask;         // as built: -1 became the master and every bus routed into the mix
};

// Takes the live graph down, routes the mask's buses into the mixdown and
// opens the mixdown mixer over the range. E_UNEXPECTED without a kernel
// mixer, E_POINTER without a format, E_INVALIDARG for a negative range,
// HRESULT_FROM_WIN32(ERROR_BUSY) while one runs; a failed open (after the
// routing was undone) is returned.
HRESULT HostMixerEngine_BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length,
                                      int32_t mask, BOOL restore);
// Stops and closes the mixdown, gives the mask's buses their own routing
// back and, with `restore`, brings the live graph back. E_UNEXPECTED without a kernel mixer.
HRESULT HostMixerEngine_EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore);
HostMixerMixdownState HostMixer_GetMixdownState();
// The open mixdown mixer (null outside a pass), without a reference.
const QzMixdownMixer* HostMixer_GetMixdownMixer();

// The two formats of a mixdown into the target format: the mix format from
// the mix format preferences, the file format from the target (an extensible
// target's PCM or float sub-format as tag 1 or 3; any other gives all zeros).
void Mixdown_BuildFormats(const WAVEFORMATEX& target, WAVEFORMATEX* mix, WAVEFORMATEX* file);
