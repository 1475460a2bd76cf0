// The stored records of the bin tree, in project files and undo steps: a
// 28-byte little-endian header per entry (header size, name bytes, entry id,
// media id, 0, kind, child count), a bin's UTF-16 name after it. Writers put
// the root's children after the root, each bin followed by its own (parents
// first); readers make each entry under its parent as they go.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "model/services/mediabins.h"

struct QZPROJECT;

constexpr uint32_t kMediaBinRecordHeaderSize = 28;

// Writes the record of one bin (kind 1: name bytes with the NUL, 0 for no
// name) or reference (kind 2: its media id) under the stored id; E_FAIL for
// any other kind.
HRESULT MediaPool_WriteEntryRecord(const MediaBinEntry* entry, uint32_t storedId, IStream* stream);
// Reads one record and makes its entry under the parent: a bin whose name is
// taken gets "name (2)", "name (3)" ... and a detail line; a reference is
// appended. QZ_E_NOTPROJECTFILE for a header cut short or smaller than 28
// bytes, or a surplus or name larger than the stream holds, QZ_E_MALFORMED
// for a bin without a name; a name empty up to its first NUL is given the
// new-bin name (noted in framework/recordrepairs.h); an unknown kind makes
// nothing (null entry). Larger headers have their surplus skipped.
HRESULT MediaPool_ReadEntryRecord(IStream* stream, QZPROJECT* project, MediaBinEntry* parent, MediaBinEntry** entry,
                                  int32_t* childCount);
// The whole subtree below the bin (not the bin itself), parents first, as
// one block of records with a leading count of the bin's children.
HRESULT MediaPool_WriteSubtree(const MediaBinEntry* bin, IStream* stream);
// Replaces the bin's children by a block MediaPool_WriteSubtree wrote.
HRESULT MediaPool_ReadSubtree(IStream* stream, QZPROJECT* project, MediaBinEntry* bin);
