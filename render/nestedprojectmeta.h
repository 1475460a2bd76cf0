// The metadata a project offers when it is used as media: its markers and
// regions, command markers and keyframe markers as list streams, the texts
// of its summary, and a project link that names its file.
//
// Stand-in for the render subsystem's metadata supplier (its list streams
// with their own read and seek, the summary stream and the link items of a
// render's link record); it replaces NestedProjectMeta_Create here, in one
// place.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzreadinterfaces.h"

struct QZPROJECT;

// A supplier over the project's marker lists as they stand when a stream is
// asked for; keyframe items carry `frameRate`. The object also answers
// IQzReadProjectLinkMeta. The project must outlive the supplier.
// E_OUTOFMEMORY.
HRESULT NestedProjectMeta_Create(QZPROJECT* project, double frameRate, IQzReadMeta** meta);
