// Making and freeing projects.
#pragma once

#include <windows.h>

struct QZPROJECT;

// Creates a project; null on failure. The calling thread becomes its owner.
QZPROJECT* Project_Create(BOOL withDefaults, int detachedLevel);
// Frees the project and everything in it; null does nothing. Returns 0.
HRESULT Project_Destroy(QZPROJECT* project, BOOL destroyContexts, BOOL purge);
HRESULT Project_ResetDefaults(QZPROJECT* project, BOOL withDefaults);
void Project_FreeContents(QZPROJECT* project);
void Project_FreeVideoContexts(QZPROJECT* project);
HRESULT Project_CreateLists(QZPROJECT* project);
HRESULT Project_CreateVideoContexts(QZPROJECT* project);
