// The context list a MIDI output port keeps for the program. The list is the
// program's; the kernel keeps it with the port (holding a port reference
// while a list is set) and hands it back.
#pragma once

#include <windows.h>

#include "kernel/base/qzlist.h"
#include "kernel/midi/qzmidiports.h"

// The port's list, null when none was set. E_POINTER for a null port or out pointer.
HRESULT QzMidiPort_GetContextList(IQzMidiPort* port, tQZLIST** list);
// Stores (or with null forgets) the port's list; E_INVALIDARG for an item size
// that does not hold a pointer, E_OUTOFMEMORY when it cannot be kept.
HRESULT QzMidiPort_SetContextList(IQzMidiPort* port, tQZLIST* list, int itemSize);
