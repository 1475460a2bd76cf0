// What the model and the project file ask of the media pool's bin tree:
// creating, naming and deleting bins, media references in bins, keeping the
// references when media records go or are replaced, and the stored records
// of bins and references. The media pool implements it; start-up installs it.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"

struct QZPROJECT;
struct QZMEDIA;

// The two kinds of entry of the bin tree.
constexpr int32_t kMediaBinKindBin = 1;
constexpr int32_t kMediaBinKindRef = 2;
// How deep bins nest in a tree that is read from outside (stored records, a
// drop): a deeper one is damage.
constexpr int kMediaBinMaxDepth = 64;

// One entry of the project's media bin tree: a bin, or a reference to a media
// by its id (the project holds the root bin). Entries are owned by their
// parent's child list; references have no name and no children.
struct MediaBinEntry {
  int32_t kind;          // kMediaBinKindBin or kMediaBinKindRef
  MediaBinEntry* parent; // null for the root and for detached references
  uint32_t id;           // entry id of this run (one counter per kind)
  wchar_t* name;         // bin: its name (owned), null when it has none
  uint32_t mediaId;      // reference: the id of the media
  tQZLIST* children;     // bin: MediaBinEntry pointers in insertion order
  int32_t expanded;      // bin: its item is expanded in the bin tree pane
};

struct IModelMediaBins {
  virtual HRESULT CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin) = 0;
  virtual HRESULT DeleteBin(QZPROJECT* project, MediaBinEntry* bin) = 0;
  virtual HRESULT AddMediaRef(QZPROJECT* project, MediaBinEntry* parent, int index, uint32_t mediaId,
                              MediaBinEntry** ref) = 0;
  virtual HRESULT RemoveMedia(QZPROJECT* project, int32_t mediaId) = 0;
  virtual HRESULT ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project) = 0;
  virtual HRESULT AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media) = 0;
  virtual HRESULT WriteEntry(const MediaBinEntry* entry, uint32_t storedId, IStream* stream) = 0;
  virtual HRESULT ReadEntry(IStream* stream, QZPROJECT* project, MediaBinEntry* parent, MediaBinEntry** entry,
                            int32_t* childCount) = 0;
  virtual HRESULT WriteTree(const MediaBinEntry* bin, IStream* stream) = 0;
  virtual HRESULT ReadTree(IStream* stream, QZPROJECT* project, MediaBinEntry* bin) = 0;

 protected:
  ~IModelMediaBins() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each (a project without bins).
void ModelServices_SetMediaBins(IModelMediaBins* service);
IModelMediaBins* ModelServices_GetMediaBins();

// Creates a bin under the parent (null: a detached bin, the project's root).
// S_FALSE and a null bin without the media pool.
HRESULT MediaBins_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin);
// Deletes a bin with its sub-bins and media references; S_FALSE without the media pool.
HRESULT MediaBins_DeleteBin(QZPROJECT* project, MediaBinEntry* bin);
// Puts a reference to the media id into the parent at the index (-1 appends).
// S_FALSE and a null reference without the media pool.
HRESULT MediaBins_AddMediaRef(QZPROJECT* project, MediaBinEntry* parent, int index, uint32_t mediaId,
                              MediaBinEntry** ref);
// Removes the media id from every bin. S_FALSE when no bin held it or without the media pool.
HRESULT MediaBins_RemoveMedia(QZPROJECT* project, int32_t mediaId);
// Moves the references of the old media to the new one in the project's bins
// (null: the current project). S_FALSE when no bin held the old media or
// without the media pool.
HRESULT MediaBins_ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project);
// Puts the media into the media pool's current bin (the root bin until the
// pool window chooses another). S_FALSE when the bin holds it already or
// without the media pool.
HRESULT MediaBins_AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media);
// Writes the stored record of one entry (a bin with its name, or a
// reference) with the id it is stored under (readers give ids anew, so
// writers number the entries in the order they write them and a reopened
// project writes the same bytes); E_FAIL for another kind, S_FALSE without
// the media pool.
HRESULT MediaBins_WriteEntry(const MediaBinEntry* entry, uint32_t storedId, IStream* stream);
// Reads one stored record and makes its entry under the parent; the child
// count says how many stored entries follow for a bin. S_FALSE and nothing
// made without the media pool.
HRESULT MediaBins_ReadEntry(IStream* stream, QZPROJECT* project, MediaBinEntry* parent, MediaBinEntry** entry,
                            int32_t* childCount);
// The entries below the bin as one block (undo steps keep the bins this
// way), and the block read back in place of the bin's entries. S_FALSE
// without the media pool.
HRESULT MediaBins_WriteTree(const MediaBinEntry* bin, IStream* stream);
HRESULT MediaBins_ReadTree(IStream* stream, QZPROJECT* project, MediaBinEntry* bin);

// How many references to the media id the bin holds directly.
int MediaBins_CountRefs(const MediaBinEntry* bin, uint32_t mediaId);
// The bin's direct child at the index, or null.
inline MediaBinEntry* MediaBins_ChildAt(const MediaBinEntry* bin, int index) {
  if (!bin || !bin->children || index < 0 || index >= bin->children->count) return nullptr;
  return *QzList_Item<MediaBinEntry*>(bin->children, index);
}
inline int MediaBins_ChildCount(const MediaBinEntry* bin) { return bin && bin->children ? bin->children->count : 0; }
