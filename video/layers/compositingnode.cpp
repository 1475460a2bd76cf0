/*
 * Keeps a tree of nodes stored as list entries, each owning the list of its own children. A clone
 * sets up a node, fills it depth first from the project's tree and tears down what it built when a
 * step fails. The walk and the teardown run from the last child to the first, the search from the
 * first to the last.
 */
#include "video/layers/compositingnode.h"

#include <cstring>

#include "model/core/compositenode.h"

namespace {
constexpr int kChildGrowth = 4;
}

HRESULT CompositingNode_Init(CompositingNode* node, int32_t trackId, uint32_t flags) {
  std::memset(node, 0, sizeof(*node));
  node->trackId = trackId;
  node->flags = flags;
  node->link = -1;
  return QzList_CreateEx(&node->children, sizeof(CompositingNode), 0, kChildGrowth, 0);
}

CompositingNode* CompositingNode_Child(const CompositingNode* node, int index) {
  return QzList_Item<CompositingNode>(node->children, index);
}

HRESULT CompositingNode_AddChild(tQZLIST* list, int position, const CompositingNode* node) {
  if (!list) return E_POINTER;
  // A negative position appends: in a list of 3 items, -1 becomes 3.
  return QzList_InsertList(list, position < 0 ? list->count : position, node, 1);
}

HRESULT CompositingNode_CloneTree(CompositingNode* node, const CompositeNode* source) {
  HRESULT hr = CompositingNode_Init(node, source->value, source->flags);
  if (FAILED(hr)) return hr;
  node->link = source->group;
  node->state = source->state;
  const int count = source->children ? source->children->count : 0;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    CompositingNode child;
    hr = CompositingNode_CloneTree(&child, QzList_Item<CompositeNode>(source->children, i));
    // On success the list entry takes over the child's own list, so the local node must not be
    // destroyed.
    if (SUCCEEDED(hr)) hr = CompositingNode_AddChild(node->children, -1, &child);
    // A child whose clone failed has already nulled its pointers, which makes this second teardown
    // harmless.
    if (FAILED(hr)) CompositingNode_DestroyTree(&child, nullptr);
  }
  if (FAILED(hr)) CompositingNode_DestroyTree(node, nullptr);
  return hr;
}

void CompositingNode_DestroyTree(CompositingNode* node, void (*releaseRecord)(TrackFrameRecord*)) {
  if (!node) return;
  if (node->children) {
    for (int i = node->children->count - 1; i >= 0; --i)
      CompositingNode_DestroyTree(CompositingNode_Child(node, i), releaseRecord);
  }
  // With no release function the record is dropped without being released.
  if (node->record && releaseRecord) releaseRecord(node->record);
  node->record = nullptr;
  if (node->children) QzList_Destroy(node->children);
  node->children = nullptr;
}

HRESULT CompositingNode_WalkPostOrder(CompositingNode* node, CompositingNodeVisit visit, void* context, intptr_t user,
                                      BOOL skipRoot, int32_t* counter) {
  if (!node) return S_OK;
  if (node->children) {
    for (int i = node->children->count - 1; i >= 0; --i) {
      const HRESULT hr =
          CompositingNode_WalkPostOrder(CompositingNode_Child(node, i), visit, context, user, FALSE, counter);
      // S_FALSE stops the walk too, not only failures.
      if (hr != S_OK) return hr;
    }
  }
  // The recursion passes FALSE, so only the node the walk started from is skipped; it gets no
  // number.
  if (skipRoot) return S_OK;
  // Numbered before the visit, so the visitor can read it. Children 0 and 1 of a root get 1 and 0,
  // the root 2.
  if (counter) node->order = (*counter)++;
  return visit ? visit(node, context, user) : S_OK;
}

CompositingNode* CompositingNode_Find(CompositingNode* node, bool (*predicate)(const CompositingNode*, void*),
                                      void* context) {
  if (!node) return nullptr;
  if (predicate(node, context)) return node;
  const int count = node->children ? node->children->count : 0;
  for (int i = 0; i < count; ++i)
    if (CompositingNode* found = CompositingNode_Find(CompositingNode_Child(node, i), predicate, context)) return found;
  return nullptr;
}

bool CompositingNode_Is3D(const CompositingNode* node) {
  // The node's role as a parent wins: a 2-D parent inside a 3-D one (0x9) gives false.
  if (node->flags & (kNodeParent2D | kNodeParent3D)) return (node->flags & kNodeParent3D) != 0;
  return (node->flags & kNodeInside3D) != 0;
}
