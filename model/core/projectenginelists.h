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
