// Input bus objects made by the mixer's ports, and the channels of a soft
// synth's audio outputs. GUI thread; no project lock is taken.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixerports.h"

struct QZPROJECT;

// The bus object the port with the description's channel id makes for it,
// with a reference. A null GUID keeps the object's own GUID (a new one when it
// has none); another GUID is given to it. E_FAIL when no port matches or the
// port makes nothing. Shows the wait cursor meanwhile.
HRESULT Mixer_CreateInputBusObject(const QZINPUTDESCRIPTION* description, IUnknown** object, REFGUID guid);

// For the soft synth of the MIDI port: a channel for each enabled output that
// has none (kind 5: the mixer itself makes soft synth channels, so this adds
// nothing and gives 1). QZ_S_NOTAPPLICABLE when no output needs one,
// E_UNEXPECTED when the port has no soft synth in the project.
HRESULT SoftSynth_AddOutputBusses(QZPROJECT* project, IQzMidiPort* port);
// Removes the channel routed from every routed output (each its own undo
// step); QZ_S_NOTAPPLICABLE when none is routed.
HRESULT SoftSynth_RemoveOutputBusses(QZPROJECT* project, IQzMidiPort* port);
// Output n: removes its channel when one of kind 5 is routed from it (1 for a
// channel of another kind), else adds one as SoftSynth_AddOutputBusses does
// (QZ_S_NOTAPPLICABLE for a disabled output). E_INVALIDARG for no such output.
HRESULT SoftSynth_ToggleOutputBus(QZPROJECT* project, IQzMidiPort* port, int32_t output);
// The same for the soft synth channel itself (its header's sub-bus menu).
HRESULT SoftSynth_AddChannelOutputBusses(QZPROJECT* project, MixerChannel* synth);
HRESULT SoftSynth_RemoveChannelOutputBusses(QZPROJECT* project, MixerChannel* synth);
HRESULT SoftSynth_ToggleChannelOutputBus(QZPROJECT* project, MixerChannel* synth, int32_t output);
