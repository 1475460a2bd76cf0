// The state of a plug-in of a bus's effect chain, tagged with its class id:
// two words (1 when the plug-in is not bypassed, then its state word) and,
// for the full state, the class id and the plug-in's own IPersistStream data.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/vocabulary/results.h"

// A stored state shorter than its two words, or of another class.
constexpr HRESULT kObjectStateMismatch = QZ_E_SHORTRECORD;

// E_INVALIDARG for a null stream or object.
HRESULT ObjectState_Save(IStream* stream, BOOL full, IQzAudioFilter* object);
// Gives the words to the object, then (full) checks the class id and lets
// the object load itself: kObjectStateMismatch for fewer than 8 bytes or a
// stored class other than the object's (the words were given already).
HRESULT ObjectState_Load(IStream* stream, BOOL full, IQzAudioFilter* object);
