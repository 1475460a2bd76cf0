// The project's positional access to the host mixer's MIDI ports, the view
// contexts hung on a MIDI output port, the port that plays a soft synth, the
// recording-format check against the kernel mixer and the lookup of a mixer
// port's extension. No lock is taken; callers pick the thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/mixer/buscontext.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixerformat.h"

struct QZPROJECT;
struct QZAUDIOPROPS;

// Port n of the host mixer (the project is not used); null out of range.
IQzMidiPort* Project_MidiOutPortAt(const QZPROJECT* project, int32_t n);
IQzMidiPort* Project_MidiInPortAt(const QZPROJECT* project, int32_t n);

struct MidiPortComponentFindArgs {
  IQzMidiPort* port;
  int32_t kind;
};
// The first context of the kind; null for a null port, kinds 0 and 3, a failed
// list query or no such context.
SProjBusContext* MidiPort_FindComponent(const MidiPortComponentFindArgs* args);
// The context of the kind on the host mixer's output port with that identity.
SProjBusContext* Project_FindMidiPortComponent(IUnknown* portIdentity, int32_t kind);

struct MidiPortComponentAddArgs {
  IQzMidiPort* port;
  SProjMIDIBusContext* context;
};
// Replaces (destroys) a context of the same kind and appends this one, owned by
// the port. E_UNEXPECTED for kinds 0 and 3, E_POINTER for null arguments.
HRESULT MidiPort_AddComponent(const MidiPortComponentAddArgs* args);

struct MidiPortComponentRemoveArgs {
  IQzMidiPort* port;
  int32_t kind;
};
// S_OK when a context was removed (and destroyed), S_FALSE when none (also an
// empty list), E_UNEXPECTED for kinds 0 and 3; a port without a list answers
// the list query's result.
HRESULT MidiPort_RemoveComponent(const MidiPortComponentRemoveArgs* args);
// Destroys every context of the port and forgets its list.
void MidiPort_DestroyComponents(IQzMidiPort* port);

// Index of the MIDI output port that plays soft synth n; -1 when none.
int32_t Project_GetSoftSynthMidiPortIndex(const QZPROJECT* project, int32_t n);

// The recording format of the block: format tag, 2 channels, the sample rate,
// block align (bit depth / 8) * 2, the byte rate, the bit depth, cbSize 0.
WAVEFORMATEX AudioProps_RecordFormat(const QZAUDIOPROPS* props);
// The kernel mixer's check of that format; E_NOINTERFACE without a host mixer,
// E_POINTER for a null block.
HRESULT AudioProps_CheckRecordFormat(const QZAUDIOPROPS* props, DWORD word);

// The extension of the first active hardware output port of the host mixer;
// `out` is cleared first. S_FALSE when no port is active, E_NOINTERFACE without a host mixer.
HRESULT Mixer_GetPortExtension(IQzMixerPortExtension** out);
