// The project's view of the host mixer's MIDI ports and of the soft synths in
// its channel list, and the "in use" state of the record sources that tracks
// record from. GUI thread; no lock is taken.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixer.h"

struct QZPROJECT;

// The host mixer's MIDI ports, all of them (also disabled ones); 0 and null
// without a host mixer. Ports come without a reference.
int32_t Project_GetMidiInPortCount(const QZPROJECT* project);
int32_t Project_GetMidiOutPortCount(const QZPROJECT* project);
IQzMidiPort* Project_GetMidiInPort(const QZPROJECT* project, int32_t n);
IQzMidiPort* Project_GetMidiOutPort(const QZPROJECT* project, int32_t n);

// Number of MIDI output ports a soft synth offers: its plug-in's sub-ports, or
// 1 when the synth plays through its own port; 0 for null.
int32_t SoftSynth_CountPorts(const QZPROJECT* ignored, IUnknown* softSynth);

struct SoftSynthPortQuery {
  const QZPROJECT* ignored;
  IUnknown* softSynth;
  int32_t n;
};
// The n-th MIDI output port of the soft synth (no reference added), null when none.
IQzMidiPort* SoftSynth_GetPort(const SoftSynthPortQuery* query);

// Index of the first MIDI output port of the type whose display name equals
// the name (a single-port soft synth is known by the synth's name); -1 when none.
int32_t Project_FindMidiOutPortByName(const QZPROJECT* project, const wchar_t* name, int32_t portType);

// Soft synth channels in list order.
MixerChannel* Project_FindSoftSynthByClass(const QZPROJECT* project, int32_t n, REFGUID classId);
MixerChannel* Project_FindFirstSoftSynthByClass(const QZPROJECT* project, REFGUID classId);
MixerChannel* Project_FindSoftSynthOfPlugIn(const QZPROJECT* project, IUnknown* plugIn);
// The channel for the class the port's plug-in information names, null when it names none.
MixerChannel* Project_FindSoftSynthOfPort(const QZPROJECT* project, IQzMidiPort* port);

// Input ports and record sources.
// True when the index is not the "Default Record Port" and no audio track records from it.
BOOL Project_IsInputPortUnused(const QZPROJECT* project, int32_t inputPort);
// Tells the source (kind 8 input port, 3 bus, 11 input bus, 5 soft synth) that
// a track records from it; 1 when there is no such source.
HRESULT Project_SetRecordSourceInUse(QZPROJECT* project, BOOL on, int32_t index, int32_t kind);
// 1 when every input port's use is in effect or the engine is not held; else
// the host mixer's result of re-applying them.
HRESULT Project_ReapplyInputPorts(QZPROJECT* project);
