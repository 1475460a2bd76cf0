#include "video/videoservices.h"

#include <unknwn.h>

#include "model/core/event.h"

#include <cstdlib>

namespace {
// Output contexts the engine offers: the timeline and the trimmer.
constexpr int kOutputContexts = 2;
}

HRESULT ProjectEngineLists_Create(ProjectEngineLists** record) {
  if (!record) return E_POINTER;
  *record = nullptr;
  auto* lists = static_cast<ProjectEngineLists*>(std::calloc(1, sizeof(ProjectEngineLists)));
  if (!lists) return E_OUTOFMEMORY;
  HRESULT hr = QzList_CreateEx(&lists->lists[0], sizeof(int32_t), 4, 4, 0);
  if (SUCCEEDED(hr)) hr = QzList_CreateEx(&lists->lists[1], sizeof(int32_t), 4, 4, 0);
  for (int32_t i = 0; SUCCEEDED(hr) && i < kOutputContexts; ++i) hr = QzList_InsertList(lists->lists[0], -1, &i, 1);
  if (FAILED(hr)) {
    ProjectEngineLists_Free(&lists);
    return hr;
  }
  *record = lists;
  return S_OK;
}

HRESULT ProjectEngineLists_Free(ProjectEngineLists** record) {
  if (!record || !*record) return 0;
  for (tQZLIST* list : (*record)->lists)
    if (list) QzList_Destroy(list);
  std::free(*record);
  *record = nullptr;
  return 0;
}

int ProjectEngineLists_GetCount(const ProjectEngineLists* record, int list) {
  if (!record || list < 0 || list > 1 || !record->lists[list]) return 0;
  return record->lists[list]->count;
}

HRESULT VideoEngine_NotifyEventMediaChanged(QZEVENT* event) { return event ? S_OK : E_POINTER; }
HRESULT VideoEvent_ReleaseCachedSource(QZEVENT* event) {
  if (!event) return E_POINTER;
  if (event->type == 3 && event->video.cachedSource) {
    event->video.cachedSource->Release();
    event->video.cachedSource = nullptr;
  }
  return S_OK;
}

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
  if (counter) node->index = (*counter)++;
  return visit ? visit(node, context, user) : 0;
}
