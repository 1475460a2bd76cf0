/*
 * Creates, frees and walks nodes that hold their children by value, so freeing a child list also
 * ends the child nodes themselves. Both recursions go from the last child to the first and reach a
 * node after its children.
 */
#include "model/core/compositenode.h"

HRESULT CompositeNode_Init(CompositeNode* node, int32_t value, uint32_t flags) {
  if (!node) return E_POINTER;
  node->data = nullptr;
  node->value = value;
  node->flags = flags;
  node->group = -1;
  node->index = 0;
  node->state = 0;
  node->children = nullptr;
  return QzList_CreateEx(&node->children, sizeof(CompositeNode), 0, 8, 0);
}

HRESULT CompositeNode_Free(CompositeNode* node, void (*release)(void* data)) {
  if (!node) return E_POINTER;
  if (node->children) {
    // The children must be freed while the list still exists, since they live in its storage.
    for (int i = node->children->count - 1; i >= 0; --i)
      CompositeNode_Free(QzList_Item<CompositeNode>(node->children, i), release);
    QzList_Destroy(node->children);
    node->children = nullptr;
  }
  if (release && node->data) release(node->data);
  node->data = nullptr;
  return S_OK;
}

HRESULT CompositeNode_Walk(CompositeNode* node, CompositeNodeVisit visit, void* context, intptr_t user, BOOL skipSelf,
                           int32_t* counter) {
  if (!node) return E_POINTER;
  for (int i = node->children ? node->children->count - 1 : -1; i >= 0; --i) {
    HRESULT hr = CompositeNode_Walk(QzList_Item<CompositeNode>(node->children, i), visit, context, user, FALSE, counter);
    if (hr != 0) return hr;
  }
  if (skipSelf) return 0;
  // A node with two leaves gives the last leaf 0, the first leaf 1 and itself 2. The index is set
  // before the visit, so the callback can read it.
  if (counter) node->index = (*counter)++;
  return visit ? visit(node, context, user) : 0;
}
