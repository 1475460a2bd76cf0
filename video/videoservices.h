// What the project model uses of the video render engine.
#pragma once

#include <windows.h>

#include "kernel/qzlist.h"

struct QZEVENT;

// The two item lists a project fetches from the engine when it is created; the
// project has one video context per item of the first.
struct ProjectEngineLists {
  tQZLIST* lists[2];
};
HRESULT ProjectEngineLists_Create(ProjectEngineLists** record);
HRESULT ProjectEngineLists_Free(ProjectEngineLists** record);
int ProjectEngineLists_GetCount(const ProjectEngineLists* record, int list);

// Tells the engine that an event's media changed (take changes).
HRESULT VideoEngine_NotifyEventMediaChanged(QZEVENT* event);
// Releases and clears the cached video source of a video event.
HRESULT VideoEvent_ReleaseCachedSource(QZEVENT* event);
// Creates the cached video source of a video event from its take's stream; 1
// for other events, E_FAIL when the media is offline or the stream unavailable.
HRESULT VideoEvent_CreateCachedSource(QZEVENT* event);

// A node of the compositing tree: children are 28-byte nodes in a list.
struct CompositeNode {
  void* data;
  int32_t value;
  uint32_t flags;
  tQZLIST* children;
};
HRESULT CompositeNode_Init(CompositeNode* node, int32_t value, uint32_t flags);
HRESULT CompositeNode_Free(CompositeNode* node, void (*release)(void* data));
