// The records the host mixer gives its MIDI input ports: while listed, an
// input port carries a zeroed record with the two event queues its incoming
// MIDI is delivered into. The host makes them as ports join and frees them as
// ports leave. GUI thread.
#pragma once

#include <windows.h>

#include "kernel/midi/qzmidiports.h"

// Completes the port's record: a record that holds both queues stays; a
// missing record is made zeroed; missing queues are made. A failure leaves
// the port as it was (anything made for it is freed). E_NOINTERFACE for a
// port that carries no record, E_OUTOFMEMORY.
HRESULT HostMixer_CompleteInputRecord(IQzMidiPort* port);
// Frees both queues and the record and detaches the port from it; a port
// without a record is left alone.
void HostMixer_ReleaseInputRecord(IQzMidiPort* port);
// The port's record (null when none or it carries none).
QzMidiInPortRecord* HostMixer_GetInputRecord(IQzMidiPort* port);
