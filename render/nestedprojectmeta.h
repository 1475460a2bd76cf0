// The metadata a project offers when it is used as media: its markers and
// regions as the reader's marker stream, and the texts of its summary.
//
// Stand-in for the render subsystem's metadata supplier (which also hands
// out command markers, keyframes and the project link); it replaces
// NestedProjectMeta_Create here, in one place.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzreadinterfaces.h"

struct QZPROJECT;

// A supplier over the project's marker list as it stands when a stream is
// asked for. The project must outlive the supplier. E_OUTOFMEMORY.
HRESULT NestedProjectMeta_Create(QZPROJECT* project, IQzReadMeta** meta);
