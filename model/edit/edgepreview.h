// Which event edges the video preview shows while an edge of a video event
// is dragged: up to two (event identity, edge) pairs per project. The edit
// drag sets them at its begin and clears them at its end; the preview reads
// them. Kept beside the project, not in it, so nothing of it is stored or
// recorded in undo steps.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;

// Edges of an event.
constexpr int32_t kEdgePreviewStart = 0;
constexpr int32_t kEdgePreviewEnd = 1;
// The identity of no event.
constexpr int64_t kEdgePreviewNone = -1;

struct EdgePreviewPair {
  int64_t firstEvent;   // identity, or kEdgePreviewNone
  int32_t firstEdge;
  int64_t secondEvent;  // identity, or kEdgePreviewNone
  int32_t secondEdge;
};

// Stores the pair under the project's lock; both identities none clears it.
// E_POINTER without a project.
HRESULT Project_SetEdgePreview(QZPROJECT* project, int64_t firstEvent, int32_t firstEdge, int64_t secondEvent,
                               int32_t secondEdge);
// The project's pair; S_FALSE (and both identities none) when none is set.
HRESULT Project_GetEdgePreview(QZPROJECT* project, EdgePreviewPair* pair);
