// The two item lists a project keeps of its video outputs; the project has one
// video context per item of the first.
#pragma once

#include <windows.h>

#include "kernel/base/qzlist.h"

struct ProjectEngineLists {
  tQZLIST* lists[2];
};
HRESULT ProjectEngineLists_Create(ProjectEngineLists** record);
HRESULT ProjectEngineLists_Free(ProjectEngineLists** record);
int ProjectEngineLists_GetCount(const ProjectEngineLists* record, int list);

struct QZPROJECT;
// The project's engine lists (0 or 1): the count, and the 32-bit item value
// of list 0 or 1 at the index (0 outside the list).
int ProjectEngineLists_GetCountOf(const QZPROJECT* project, int list);
int32_t ProjectEngineLists_GetItem0(const QZPROJECT* project, int index);
int32_t ProjectEngineLists_GetItem1(const QZPROJECT* project, int index);
