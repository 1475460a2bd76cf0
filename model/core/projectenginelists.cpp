/*
 * Keeps a per-project record of two lists of 32-bit values. Creation fills list 0 with 0 and 1,
 * one for each output, and leaves list 1 empty. The lookups take the record from the project and
 * go through one count check, so a null project, a null record or a missing list reads as empty.
 */
#include "model/core/projectenginelists.h"

#include <cstdint>
#include <cstdlib>

#include "model/core/projectaccessors.h"

namespace {
// Video outputs a project plays to: the timeline and the trimmer.
constexpr int kOutputContexts = 2;

int32_t ProjectEngineLists_ItemOf(const QZPROJECT* project, int list, int index) {
  const ProjectEngineLists* lists = project ? Project_GetEngineLists(project) : nullptr;
  // The count is 0 for a null record or a missing list, so this test also guards the dereference
  // below. A returned 0 can be a real item too, as list 0 starts with one.
  if (index < 0 || index >= ProjectEngineLists_GetCount(lists, list)) return 0;
  return *QzList_Item<int32_t>(lists->lists[list], index);
}
}  // namespace

HRESULT ProjectEngineLists_Create(ProjectEngineLists** record) {
  if (!record) return E_POINTER;
  *record = nullptr;
  // Zeroed, so that a failure halfway can go through the normal free: a list that creation never
  // reached is null and is skipped there.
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

int ProjectEngineLists_GetCountOf(const QZPROJECT* project, int list) {
  return ProjectEngineLists_GetCount(project ? Project_GetEngineLists(project) : nullptr, list);
}
int32_t ProjectEngineLists_GetItem0(const QZPROJECT* project, int index) {
  return ProjectEngineLists_ItemOf(project, 0, index);
}
int32_t ProjectEngineLists_GetItem1(const QZPROJECT* project, int index) {
  return ProjectEngineLists_ItemOf(project, 1, index);
}
