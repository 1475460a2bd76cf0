// The project's media bin tree: bins and media references as entries, made,
// named, found and deleted under the project lock. Every change sets the
// project's bins change bit. No window calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "model/services/mediabins.h"

struct QZPROJECT;

// Makes a bin under the parent (appended; null parent: a detached bin, as the
// project's root). QZ_E_BINEXISTS when the parent has a sub-bin of that name
// (case ignored); E_INVALIDARG for a bin under a parent without a usable
// name; nothing is left behind on any failure.
// True when the name rules (`QzPrepareName`) leave something of the name: a
// bin in the tree takes only such a name (null, empty, blanks or control
// characters alone are none).
bool MediaPool_IsUsableBinName(const wchar_t* name);
HRESULT MediaPool_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin);
// Renames the bin (null, or a name that is not usable, clears the name of a
// detached bin; a bin under a parent keeps a usable name: E_INVALIDARG).
// E_OUTOFMEMORY keeps the old name.
HRESULT MediaPool_SetBinName(QZPROJECT* project, MediaBinEntry* bin, const wchar_t* name);
// Makes a reference to the media id at the index of the parent (-1 appends;
// null parent: detached, as search results keep them).
HRESULT MediaPool_AddMediaRef(QZPROJECT* project, MediaBinEntry* parent, int index, uint32_t mediaId,
                              MediaBinEntry** ref);
// Unlinks the reference from its parent and frees it.
HRESULT MediaPool_FreeMediaRef(QZPROJECT* project, MediaBinEntry* ref);
// Unlinks the bin from its parent and frees it with everything below it.
HRESULT MediaPool_DeleteBin(QZPROJECT* project, MediaBinEntry* bin);
// Stores the expanded flag of the bin's item in the bin tree.
HRESULT MediaPool_SetBinExpanded(QZPROJECT* project, MediaBinEntry* bin, BOOL expanded);
// The first direct sub-bin of that name (exact: case counts), or null.
MediaBinEntry* MediaPool_FindBinByName(QZPROJECT* project, const MediaBinEntry* parent, const wchar_t* name,
                                       BOOL exact);
// The bin itself or the first bin below it with the entry id, or null.
MediaBinEntry* MediaPool_FindBinById(QZPROJECT* project, MediaBinEntry* bin, uint32_t id);
// Whether the entry is the bin or lies below it. Pointers are compared only,
// so an entry taken before a change of the bins (which may have freed it) is
// never read.
bool MediaPool_HoldsEntry(QZPROJECT* project, const MediaBinEntry* bin, const MediaBinEntry* entry);
// Every reference in the subtree with the old media id gets the new one;
// gives how many changed.
int MediaPool_ReplaceMediaId(QZPROJECT* project, MediaBinEntry* bin, uint32_t oldId, uint32_t newId);
// Appends the entry ids of the subtree's expanded bins, parents first.
void MediaPool_CollectExpanded(const MediaBinEntry* bin, std::vector<uint32_t>* ids);
// Deletes every child of the bin (the bin itself stays).
void MediaPool_ClearBin(QZPROJECT* project, MediaBinEntry* bin);
