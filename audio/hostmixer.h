// The host mixer: the program's owner of the kernel mixer and of the MIDI
// ports enumerated for it (the system's MIDI devices and the ports of hosted
// soft synths), with the counted engine hold and the re-application of the
// record inputs. Used on the GUI thread.
#pragma once

#include "audio/mixerhold.h"

#include <windows.h>

#include <cstdint>

#include "kernel/qzmidiports.h"
#include "kernel/qzmixer.h"

// Creates the host mixer over a kernel mixer (not owned; may be null) and,
// when asked, enumerates the system's MIDI devices. S_FALSE when it exists.
HRESULT HostMixer_Create(QzMixer* mixer, BOOL enumerateDevices);
// Releases the ports and forgets the mixer; nothing happens without a host mixer.
void HostMixer_Shutdown();
BOOL HostMixer_Exists();
QzMixer* HostMixer_GetMixer();

// MIDI ports: all of them (also disabled ones) or the enabled ones only; 0
// without a host mixer. Ports are returned without a reference, null out of range.
int32_t HostMixer_CountMIDIOutPorts(BOOL all);
int32_t HostMixer_CountMIDIInPorts(BOOL all);
IQzMidiPort* HostMixer_GetMIDIOutPort(int32_t n);
IQzMidiPort* HostMixer_GetMIDIInPort(int32_t n);
HRESULT HostMixer_EnableMIDIOutPort(int32_t n, BOOL enabled);
// A hosted soft synth's MIDI output ports: its sub-ports, or the synth itself
// when its plug-in offers none. E_UNEXPECTED without a host mixer.
HRESULT HostMixer_AddSoftSynthPorts(IQzSoftSynth* synth);
// S_FALSE when the synth had no ports.
HRESULT HostMixer_RemoveSoftSynthPorts(IQzSoftSynth* synth);

// The engine hold (HostMixer_SetEngineHold / HostMixer_IsHeld) is in audio/mixerhold.h.

// Re-applies the record inputs in two steps: the first takes them down, the
// second puts every input's wanted use into effect. E_UNEXPECTED without a
// host mixer; the second step without the first is E_UNEXPECTED too.
HRESULT HostMixer_ReapplyInputsBegin();
HRESULT HostMixer_ReapplyInputsEnd();
// How often the inputs were re-applied since the host mixer was created.
int32_t HostMixer_GetReapplyCount();
