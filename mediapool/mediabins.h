// The media bin tree of a project.
#pragma once

#include <windows.h>

#include "model/services/mediabins.h"

struct QZPROJECT;


// Creates a bin under the parent (null: the root of the project).
HRESULT MediaPool_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin);
// Deletes a bin with its sub-bins and media references.
HRESULT MediaPool_DeleteBin(QZPROJECT* project, MediaBinEntry* bin);
