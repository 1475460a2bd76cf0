// A node of the compositing tree: its children are nodes held by value in a list.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

struct CompositeNode {
  void* data;          // user data, owned by the compositor
  int32_t value;       // the track id, -1 for the root
  uint32_t flags;      // class: bits 0-1 parent class, bits 2-3 own class
  tQZLIST* children;
  int32_t group;       // composite group, -1 for none
  int32_t index;       // post-order number of a counting walk
  uint32_t state;      // bit 0 starts a 3-D group, bit 1 starts a 3-D parent group, bit 2 forced parent
};
HRESULT CompositeNode_Init(CompositeNode* node, int32_t value, uint32_t flags);
// Frees the children recursively, last first, handing each node's data to the callback.
HRESULT CompositeNode_Free(CompositeNode* node, void (*release)(void* data));
// Visits the children recursively, last first, then the node unless skipSelf;
// with a counter each visited node takes its value as index and increments it.
// The first nonzero result ends the walk.
typedef HRESULT (*CompositeNodeVisit)(CompositeNode* node, void* context, intptr_t user);
HRESULT CompositeNode_Walk(CompositeNode* node, CompositeNodeVisit visit, void* context, intptr_t user, BOOL skipSelf,
                           int32_t* counter);
