// The compositing tree of one sub-frame: one node per video track (and per
// compositing parent) in the project's compositing order, children front to
// back (index 0 in front), each node holding its prepared track record.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

struct CompositeNode;
struct TrackFrameRecord;

// Node flags, copied from the project's tree.
enum : uint32_t {
  kNodeParent2D = 0x1,  // composites its children in 2-D
  kNodeParent3D = 0x2,  // composites its children in 3-D
  kNodeInside2D = 0x4,  // inside such a parent
  kNodeInside3D = 0x8,
};
// Node state bits.
enum : uint32_t {
  kNodeStateGroup3D = 0x3,       // children composited in 3-D
  kNodeStateChildrenRemoved = 0x4,
};

struct CompositingNode {
  tQZLIST* children;          // CompositingNode items, or null
  int32_t trackId;            // -1 for the root
  TrackFrameRecord* record;   // owned
  uint32_t flags;
  int32_t link;               // -1 at creation
  int32_t order;              // assigned by numbering walks
  uint32_t state;
};

// Zeroes the node, creates its empty child list; link -1.
HRESULT CompositingNode_Init(CompositingNode* node, int32_t trackId, uint32_t flags);
// Copies id, flags, link and state and every child recursively from the
// project's tree (no records).
HRESULT CompositingNode_CloneTree(CompositingNode* node, const CompositeNode* source);
HRESULT CompositingNode_AddChild(tQZLIST* list, int position, const CompositingNode* node);
CompositingNode* CompositingNode_Child(const CompositingNode* node, int index);
// Children last to first, then the node's record through the release, then the child list.
void CompositingNode_DestroyTree(CompositingNode* node, void (*releaseRecord)(TrackFrameRecord*));
// Children last to first, then the node (unless skipRoot); a counter numbers
// the visited nodes; the first non-zero result stops the walk.
typedef HRESULT (*CompositingNodeVisit)(CompositingNode* node, void* context, intptr_t user);
HRESULT CompositingNode_WalkPostOrder(CompositingNode* node, CompositingNodeVisit visit, void* context, intptr_t user,
                                      BOOL skipRoot, int32_t* counter);
// Pre-order search, children first to last.
CompositingNode* CompositingNode_Find(CompositingNode* node, bool (*predicate)(const CompositingNode*, void*),
                                      void* context);
// The node's 3-D bit: a parent when flags bit 0 or 1 is set, else bit 3.
bool CompositingNode_Is3D(const CompositingNode* node);
