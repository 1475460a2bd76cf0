#include "mediapool/binflatten.h"

#include <cwchar>
#include <vector>

#include "media/medialist.h"
#include "media/mediarecord.h"
#include "mediapool/binnode.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/edit/mediaadd.h"
#include "model/services/mediabins.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

size_t CountNodes(const MediaBinNode* node) {
  size_t n = 1;
  for (const MediaBinNode* child : node->children) n += CountNodes(child);
  return n;
}

bool HoldsBins(const MediaBinNode* node) {
  return node->kind == kBinNodeBin || node->kind == kBinNodeBinsRoot || node->kind == kBinNodeSearch;
}

void Write(const MediaBinNode* node, MediaBinRecord* records, size_t* at) {
  MediaBinRecord& r = records[(*at)++];
  r.tag = kMediaBinRecordTag;
  r.kind = kBinRecordMissing;
  if (HoldsBins(node)) {
    r.kind = kBinRecordBin;
    wcsncpy_s(r.text, node->name, _TRUNCATE);
    r.childCount = static_cast<int32_t>(node->children.size());
    for (const MediaBinNode* child : node->children) Write(child, records, at);
    return;
  }
  // A reference carries its media's path when the program knows the media.
  QZMEDIA* media = nullptr;
  MediaList* global = MediaList_GetGlobal();
  if (node->kind == kBinNodeMediaRef && node->data && global &&
      SUCCEEDED(global->FindById(static_cast<int32_t>(node->data->mediaId), &media)) && media) {
    r.kind = kBinRecordMedia;
    wcsncpy_s(r.text, media->path, _TRUNCATE);
  }
}

// The media of the path in the project's list, added when absent: one undo step of its own.
HRESULT FindOrAddMedia(QZPROJECT* project, const wchar_t* path, QZMEDIA** media) {
  *media = nullptr;
  HRESULT hr = UndoBegin(project, kUndoOpAddMediaFile, path);
  if (FAILED(hr)) return hr;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    hr = UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
    int added = 0;
    if (SUCCEEDED(hr)) hr = project->mediaList.FindOrCreate(path, nullptr, media, 0, &added, 0);
    if (SUCCEEDED(hr) && *media && added) {
      hr = UndoRecordMedia(project, kUndoKindMediaAdded, *media);
      if (SUCCEEDED(hr)) {
        (*media)->QueueOpenJob();
        Project_SetMediaChangedFlag(project, TRUE);
        UndoMarkModified(project);
      } else {
        project->mediaList.Release(*media, TRUE, nullptr, FALSE);
        *media = nullptr;
      }
    }
  }
  UndoEnd(project, FAILED(hr));
  return hr;
}

// Unflattens the record at *at (and, for a bin, its children) under the target.
HRESULT Read(QZPROJECT* project, MediaBinNode* target, const MediaBinRecord* records, size_t count, size_t* at,
             MediaBinNode** created) {
  if (*at >= count) return QZ_E_MALFORMED;
  const MediaBinRecord& r = records[(*at)++];
  wchar_t text[260] = {};
  wcsncpy_s(text, r.text, _TRUNCATE);  // a record without its terminator is cut, not overrun
  switch (r.kind) {
    case kBinRecordBin: {
      MediaBinNode* bin = nullptr;
      HRESULT hr = BinNode_CreateUniqueBin(project, target, text, &bin);
      if (FAILED(hr)) return hr;
      if (created && !*created) *created = bin;
      for (int32_t i = 0; i < r.childCount; ++i) {
        hr = Read(project, bin, records, count, at, nullptr);
        if (FAILED(hr)) return hr;
      }
      return S_OK;
    }
    case kBinRecordMedia: {
      // A path no file answers is dropped, as media the sender could not find
      // are: the drop goes on with the rest.
      QZMEDIA* media = nullptr;
      const HRESULT hr = FindOrAddMedia(project, text, &media);
      if (hr == E_OUTOFMEMORY) return hr;
      if (media) BinNode_AddMediaId(project, target, static_cast<uint32_t>(media->id));
      return S_OK;
    }
    default:
      return S_OK;  // media that could not be found travel as such and are dropped
  }
}

// True when the records from the first hold a whole subtree (each bin's
// children follow it) no deeper than a tree is: checked before anything is
// made, so that a damaged block makes nothing and no nesting runs the reader
// out of stack.
bool IsWholeSubtree(const MediaBinRecord* records, size_t count) {
  std::vector<int64_t> childrenLeft;  // per open bin, the records it still awaits
  size_t at = 0;
  do {
    if (at >= count) return false;
    const MediaBinRecord& r = records[at++];
    if (!childrenLeft.empty()) --childrenLeft.back();
    if (r.kind == kBinRecordBin && r.childCount > 0) {
      if (childrenLeft.size() >= static_cast<size_t>(kMediaBinMaxDepth)) return false;
      if (static_cast<uint64_t>(r.childCount) > count - at) return false;
      childrenLeft.push_back(r.childCount);
    }
    while (!childrenLeft.empty() && childrenLeft.back() == 0) childrenLeft.pop_back();
  } while (!childrenLeft.empty());
  return true;
}

}  // namespace

HGLOBAL BinNode_Flatten(const MediaBinNode* node) {
  if (!node || !HoldsBins(node)) return nullptr;
  const size_t count = CountNodes(node);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, count * sizeof(MediaBinRecord));
  if (!block) return nullptr;
  auto* records = static_cast<MediaBinRecord*>(GlobalLock(block));
  if (!records) {
    GlobalFree(block);
    return nullptr;
  }
  size_t at = 0;
  Write(node, records, &at);
  GlobalUnlock(block);
  return block;
}

HRESULT BinNode_Unflatten(QZPROJECT* project, MediaBinNode* target, const MediaBinRecord* records, size_t count,
                          MediaBinNode** created) {
  if (created) *created = nullptr;
  if (!project || !target || !records) return E_POINTER;
  if (count == 0 || records[0].tag != kMediaBinRecordTag) return E_INVALIDARG;
  if (!BinNode_GetBin(target)) return E_INVALIDARG;
  if (!IsWholeSubtree(records, count)) return QZ_E_MALFORMED;
  size_t at = 0;
  return Read(project, target, records, count, &at, created);
}
