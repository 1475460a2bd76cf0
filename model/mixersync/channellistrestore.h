// The saved mixer stream and the mixer state of a loaded project.
#pragma once

#include <windows.h>
#include <objidl.h>

struct QZPROJECT;
struct QZAUDIOPROPS;

// Writes the project's channels as a saved mixer stream: a 32-bit count, then
// one bus record (model/storage/mixerbusrecord.h) per channel in list order.
HRESULT Project_WriteMixerStream(const QZPROJECT* project, IStream* stream);
// Applies the block's saved mixer stream to the kernel mixer (buses, FX sends
// and input buses it names are made when missing, then the sends between
// them) and the block's routing words, then releases the stream. S_OK
// without a stream; a stream that cannot be read changes nothing and stays.
HRESULT Project_RestoreMixerFromStream(QZPROJECT* project, QZAUDIOPROPS* block);
// Applies the state that came with a loaded project (pending rebuild flags,
// bus-track order, the pending bus records stream in the saved mixer stream's
// form) once, clearing it. The records apply to the buses the mixer has.
HRESULT Project_ApplyLoadedMixerState(QZPROJECT* project);
