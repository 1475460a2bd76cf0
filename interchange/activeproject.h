// Making a project current.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Redirects the project's change-word pointer to the first RefreshFlags mask and
// points the previously current project back at its own change word. Null
// leaves no project current.
HRESULT App_SetActiveProject(QZPROJECT* project);
