// Applying a stored audio properties record (an undo step's, a read project's)
// to the project's block.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZAUDIOPROPS;

// The block of an undo record; the mixer follows from the pending rebuild flags.
HRESULT Project_ApplyAudioPropertiesRecord(QZPROJECT* project, QZAUDIOPROPS* block);
