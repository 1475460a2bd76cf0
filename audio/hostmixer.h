// The host mixer: the program's one owner of the kernel mixer engine, the MIDI
// engine (installed as the program-wide one while the host lives) and of the
// MIDI ports enumerated for it (the system's MIDI devices and the ports of
// hosted soft synths), with the re-application of the record inputs. Used on
// the GUI thread. The engine door (interface lookup, running state, graph
// switch, driver choice) is declared in audio/hostmixerengine.h; both work on
// the same host mixer.
#pragma once

#include "audio/mixerhold.h"

#include <windows.h>

#include <cstdint>

#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixerengine.h"

// Creates the host mixer over a kernel mixer engine (referenced; may be null)
// and, when asked, enumerates the system's MIDI devices; it registers the
// preference callback (audio/hostmixerprefs.h) and gives the engine every
// preference value. S_FALSE when it exists already (the engine is then left as it was).
HRESULT HostMixer_Create(QzMixerEngine* engine, BOOL enumerateDevices);
// Releases the ports and the engine; nothing happens without a host mixer.
void HostMixer_Shutdown();
BOOL HostMixer_Exists();
// Installs or replaces the host mixer's engine (referenced; null removes it);
// an installed engine is given every preference value. E_UNEXPECTED without a host mixer.
HRESULT HostMixer_SetEngine(QzMixerEngine* engine);
// The engine without a reference; null without a host mixer or engine. The
// engine door in audio/hostmixerengine.h hands out referenced interfaces.
QzMixerEngine* HostMixer_GetEngine();
// The engine's channel set; null without a host mixer or engine.
QzMixer* HostMixerEngine_GetMixer();

// MIDI ports: all of them (also disabled ones) or the enabled ones only; 0
// without a host mixer. Ports are returned without a reference, null out of range.
int32_t HostMixerEngine_CountMIDIOutPorts(BOOL all);
int32_t HostMixerEngine_CountMIDIInPorts(BOOL all);
IQzMidiPort* HostMixerEngine_GetMIDIOutPort(int32_t n);
IQzMidiPort* HostMixerEngine_GetMIDIInPort(int32_t n);
HRESULT HostMixer_EnableMIDIOutPort(int32_t n, BOOL enabled);
// A port that came or went: a disabled port leaves the list and is released,
// an enabled one not listed yet joins it with a reference. S_FALSE when the
// list stays as it was; E_UNEXPECTED without a host mixer.
HRESULT HostMixerEngine_UpdateMIDIOutPort(IQzMidiPort* port, BOOL enabled);
// An input port joins only with its complete record (audio/hostmixerinputrecords.h):
// a port whose record cannot be made stays out (that failure is returned); a
// port that leaves has its record freed first.
HRESULT HostMixerEngine_UpdateMIDIInPort(IQzMidiPort* port, BOOL enabled);
// Completes the record of every listed input port; a port whose record cannot
// be made leaves the list. The number of ports that left.
int32_t HostMixerEngine_CompleteMIDIInRecords();
// The first output (input) port of that exact name (no reference), null when none.
IQzMidiPort* HostMixer_FindMIDIOutPortByName(const wchar_t* name);
IQzMidiPort* HostMixer_FindMIDIInPortByName(const wchar_t* name);
// A hosted soft synth's MIDI output ports: its sub-ports, or the synth itself
// when its plug-in offers none. E_UNEXPECTED without a host mixer.
HRESULT HostMixer_AddSoftSynthPorts(IQzSoftSynth* synth);
// S_FALSE when the synth had no ports.
HRESULT HostMixer_RemoveSoftSynthPorts(IQzSoftSynth* synth);

// The engine hold (HostMixer_SetEngineHold / HostMixerEngine_IsHeld) is in audio/mixerhold.h.

// Re-applies the record inputs in two steps: the first takes them down, the
// second puts every input's wanted use into effect. E_UNEXPECTED without a
// host mixer; the second step without the first is E_UNEXPECTED too.
HRESULT HostMixerEngine_ReapplyInputsBegin();
HRESULT HostMixerEngine_ReapplyInputsEnd();

// The two play-state words the kernel mixer reports while its graph plays a
// soft synth. Resetting lets them go before a soft synth is removed; 1 without
// a host mixer.
HRESULT HostMixer_SetPlayState(uint32_t a, uint32_t b);
HRESULT HostMixer_GetPlayState(uint32_t* a, uint32_t* b);
HRESULT HostMixerEngine_ResetPlayingState();
