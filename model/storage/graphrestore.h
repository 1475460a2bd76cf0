// Building the audio plug-in graphs that a project read or an undo step left
// stored in its tracks and events.
#pragma once

#include <windows.h>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

// The chunk of a track's stored chain in the oldest format (one stream per plug-in).
extern const GUID QZCHUNK_AUDIO_FX_CHAIN_OLD;  // {69D46C25-7F0B-11D2-8717-00C04F8EDB8A}
// The chunk of a stored plug-in graph.
extern const GUID QZCHUNK_PLUGIN_GRAPH;  // {F79298F4-5695-4B17-9DDB-19A0912D39F3}

constexpr UINT IDS_FX_NOT_FOUND_ON_TRACK = 17061;
constexpr UINT IDS_FX_PRESET_FAILED_ON_TRACK = 17101;

// Builds each event's stored graph (QZEVENT::savedGraphStream) into its audio
// record and frees the stored form; returns the last reader result.
HRESULT Track_RestoreEventGraphs(tQZLIST* events, QZPROJECT* project);
// After a project was read: every audio track's event graphs and its own chain
// (oldest per-plug-in streams or a graph). Plug-ins that fail are named in the
// error details and the walk goes on; returns the last loader result.
HRESULT Project_RestoreGraphsAfterOpen(QZPROJECT* project);
// After an undo step: the stored graphs replace the current ones.
HRESULT Project_RestoreGraphsAfterUndo(QZPROJECT* project);
