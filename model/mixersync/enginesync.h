// Keeping the kernel mixer in step with the project's audio properties: the
// sync (the change flags are model/mixer/audiopropsdiff.h) that brings the kernel mixer in line with the project's block, one step per
// flag, all or nothing. GUI thread, with the transport suspended by the caller.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixerengine.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/audiopropsdiff.h"

struct QZPROJECT;


// Applies the flagged changes of the project's block to the kernel mixer. On
// a failure the kernel mixer and the block are left as they were before the call.
HRESULT Project_SyncAudioEngine(QZPROJECT* project, uint32_t flags);
// Sends the engine preferences to the mixer.
void Mixer_SetEngineProperties(QzMixerEngine* mixer);
// Sets the MIDI ports of the project's driver type enabled as the saved port settings say.
HRESULT Project_SyncMidiPortEnables(QzMixerEngine* mixer, QZPROJECT* project);
// S_OK when a soft synth with several routed outputs was given its further channels, else S_FALSE.
HRESULT Project_ExpandSoftSynthChannels(QZPROJECT* project);

// The project the audio engine hooks receive (program-wide).
QZPROJECT* AudioEngineHooks_GetContextProject();
void AudioEngineHooks_SetContextProject(QZPROJECT* project);
