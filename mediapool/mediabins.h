// The media bin tree of a project.
#pragma once

#include <windows.h>

#include "kernel/qzlist.h"

struct QZPROJECT;

struct MediaBinEntry {
  wchar_t name[260];
  MediaBinEntry* parent;
  tQZLIST* children;  // MediaBinEntry pointers
  tQZLIST* media;     // media ids (int32)
};

constexpr HRESULT QZ_E_BINEXISTS = static_cast<HRESULT>(0x8004E032);

// Creates a bin under the parent (null: the root of the project).
HRESULT MediaBins_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin);
// Deletes a bin with its sub-bins and media references.
HRESULT MediaBins_DeleteBin(QZPROJECT* project, MediaBinEntry* bin);
