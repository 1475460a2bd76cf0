// The linked-project record in a chunked side file, for media whose format
// carries no metadata of its own: a 64-bit chunked file of the form
// kProjectLinkFormGuid holding one chunk per item the record has (the items
// of ProjectLinkItem, each as ProjectLink_WriteItemToStream writes it: texts
// with their terminator, the renderer's 16 bytes) and a 4-byte version chunk.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzlinkprojectinfo.h"

// The side file's name: the media file's name with this appended.
constexpr wchar_t kQzProjectLinkSuffix[] = L".qzl";

// {6B6E696C-5A3D-4C8E-9E61-1D3B7C5A2F10}
constexpr GUID kProjectLinkFormGuid = {0x6B6E696C, 0x5A3D, 0x4C8E, {0x9E, 0x61, 0x1D, 0x3B, 0x7C, 0x5A, 0x2F, 0x10}};
// The chunk of item i is this GUID with i added to its first word; the version
// chunk is the item count's.
constexpr GUID kProjectLinkItemGuidBase = {0x6B6E6900, 0x5A3D, 0x4C8E, {0x9E, 0x61, 0x1D, 0x3B, 0x7C, 0x5A, 0x2F, 0x11}};

// Writes the record to the file from offset 0 and cuts the file there. The
// caller writes to a temporary file and replaces the side file once it is
// whole, so a failed write never leaves a damaged link beside the media.
HRESULT ProjectLinkRiff_SaveInfo(HANDLE file, CQzLinkProjectInfo* info);
// Fills the record (emptied first) from the side file. QZ_E_NOTFOUND when the
// file is a link file without any item; QZ_E_BADCHUNK when it is not a link
// file, is cut short, or a chunk reaches past its end; QZ_E_MALFORMED for an
// item twice, a renderer or version of the wrong size, a text without its
// terminator, or an item larger than kProjectLinkItemLimit. On any failure
// the record is left empty. Chunks of other kinds are skipped.
HRESULT ProjectLinkRiff_LoadInfo(HANDLE file, CQzLinkProjectInfo* info);
// The same from a path (opened for reading, shared for reading).
HRESULT ProjectLinkRiff_LoadInfoFromFile(const wchar_t* path, CQzLinkProjectInfo* info);
