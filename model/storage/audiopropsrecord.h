// The stored form of the project's audio properties: the 2,028-byte block of
// project files, and the undo form that carries the bus records, the bus
// ids and the pending bus records behind it.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "model/mixer/audioproperties.h"
#include "model/storage/records/audiopropsrecords.h"

struct QZPROJECT;

// The block from the words of the properties, and back (the lists, streams
// and hooks of the properties are not part of it).
void AudioProperties_ToForm(const QZAUDIOPROPS* props, AudioPropsForm* form);
// QZ_E_MALFORMED for a mode, a channel count or a count the block cannot hold.
HRESULT AudioProperties_FromForm(const AudioPropsForm& form, QZAUDIOPROPS* props);

// Writes the properties. With `withBuses` (and a project) the undo form:
// version 0x80000004, the block, a u32 count and the bus record of every bus
// of the project's bus list, the bus ids, and a stream block of the pending
// bus records. Without, the project-file form.
HRESULT AudioProperties_Persist(const QZAUDIOPROPS* props, IStream* stream, BOOL withBuses, const QZPROJECT* project);
// Reads either form into the properties. With `withBuses` the bus records of
// the undo form become the saved mixer stream, the bus ids the saved bus
// track order and the pending records the pending bus records; without, they
// are skipped. QZ_E_MIXERRECORDVERSION (position restored) for another
// version; the properties are unchanged by a failing read.
HRESULT AudioProperties_Load(IStream* stream, BOOL withBuses, QZAUDIOPROPS* props);

// The bus ids: the bus-track position of every item of the bus list.
HRESULT AudioProperties_PersistBusIds(const QZPROJECT* project, IStream* stream);
// Reads them into a new stream kept as the saved bus-track order.
HRESULT AudioProperties_LoadBusIds(IStream* stream, QZAUDIOPROPS* props);

// Reads a u32 count and that many bus records, and gives them back
// re-stored (count first) in a new memory stream at its start.
HRESULT AudioProperties_ReadBusBlock(IStream* stream, IStream** records);

// A project from another machine: when its audio device or its driver name
// differ from this machine's preferences, takes those, resets the master's
// ports to the default ports and routes every bus and the master to the
// default front port (buses to another bus keep their routing). S_FALSE
// when nothing differed.
HRESULT AudioProperties_ResetForMachine(QZAUDIOPROPS* props);
