// What the model asks of the media pool's bin tree: creating and deleting bins
// and keeping the bins' media references when media records go or are
// replaced. The media pool implements it; start-up installs it.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/vocabulary/results.h"

struct QZPROJECT;
struct QZMEDIA;

// One bin of the project's media bin tree (the project holds the root).
struct MediaBinEntry {
  wchar_t name[260];
  MediaBinEntry* parent;
  tQZLIST* children;  // MediaBinEntry pointers
  tQZLIST* media;     // media ids (int32)
};

struct IModelMediaBins {
  virtual HRESULT CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin) = 0;
  virtual HRESULT DeleteBin(QZPROJECT* project, MediaBinEntry* bin) = 0;
  virtual HRESULT RemoveMedia(QZPROJECT* project, int32_t mediaId) = 0;
  virtual HRESULT ReplaceMedia(QZMEDIA* oldMedia, QZMEDIA* newMedia, QZPROJECT* project) = 0;
  virtual HRESULT AddMediaToCurrentBin(QZPROJECT* project, QZMEDIA* media) = 0;

 protected:
  ~IModelMediaBins() = default;
};

// Installs the implementation (null takes it back). Without one, the calls
// below give the quiet answer stated beside each (a project without bins).
void ModelServices_SetMediaBins(IModelMediaBins* service);
IModelMediaBins* ModelServices_GetMediaBins();

// Creates a bin under the parent (null: the root of the project). S_FALSE
// and a null bin without the media pool.
HRESULT MediaBins_CreateBin(QZPROJECT* project, MediaBinEntry* parent, const wchar_t* name, MediaBinEntry** bin);
// Deletes a bin with its sub-bins and media references; S_FALSE without the media pool.
HRESULT MediaBins_DeleteBin(QZPROJECT* project, MediaBinEntry* bin);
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
