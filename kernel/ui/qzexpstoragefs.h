// The file-system storage of the explorer control: the drives as its roots,
// folders and files below them (with sizes and times), renaming, deleting to
// the recycle bin, new folders, copying and moving files, and the favourite
// folders. One is made at start-up and kept for the whole run; every file
// browser of the program works over it.
#pragma once

#include <windows.h>

#include "kernel/base/qzlist.h"
#include "kernel/base/qzmetric.h"
#include "kernel/ui/qzexplorerctl.h"

// A new storage object (one reference).
HRESULT GetCExpStorageFS(IExpStorage** storage);

// The favourite folders kept in a binary metric of the settings store as
// consecutive NUL-terminated strings ending at an empty one. Without a
// stored list the favourites are `folder` (when given) alone. `favorites`
// receives a new list of QzExpPath records.
HRESULT QzExplorer_GetMyFavorites(HQZMETRIC settings, int metric, const wchar_t* folder, tQZLIST** favorites);
HRESULT QzExplorer_SaveMyFavorites(HQZMETRIC settings, int metric, const tQZLIST* favorites);

// The same string block: QzExpPath records appended from a block of `bytes`
// bytes, and the records packed into a block of at most `capacity` bytes
// (a string that would not fit ends the packing); the bytes written.
HRESULT QzExp_ReadPathBlock(const void* block, DWORD bytes, tQZLIST* list);
DWORD QzExp_WritePathBlock(const tQZLIST* list, void* block, DWORD capacity);
