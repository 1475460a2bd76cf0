// Record inputs of audio tracks: acquiring and releasing an input of a kind
// (audio device port, bus, input bus, soft synth), and whether the engine
// monitors inputs at all.
#pragma once

#include <windows.h>

// Takes one use of the input; nonzero when the input was acquired.
int RecordInput_Acquire(int kind, int index);
// Releases one use; S_FALSE when the input was not held.
HRESULT RecordInput_Release(int kind, int index);
// Current uses of an input.
int AudioInput_GetUseCount(int kind, int index);
// Acquire and release calls since the last reset (tests and diagnostics).
int AudioInput_GetCallCount();
void AudioInput_ResetAll();

// Whether the audio engine monitors record inputs (set when audio properties are applied).
BOOL AudioEngineCore_IsInputMonitoringEnabled();
void AudioEngine_SetInputMonitoringEnabled(BOOL on);
