// Media lists: media records keyed by path (case-insensitive) with a use count
// per entry. One list is program-wide; each project embeds one.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/qzresult.h"
#include "media/mediarecord.h"


struct MediaListTree;

// Zero-filled storage is a constructed, empty list; CreateTree must run before use.
struct MediaList {
  MediaListTree* tree;
  void* owner;

  HRESULT CreateTree(void* ownerObject);
  void DestroyTree();
  int GetCount() const;
  // Finds a record by path or creates one (an empty record until a reader opens it).
  HRESULT FindOrCreate(const wchar_t* path, const GUID* key, DWORD flags, QZMEDIA** media);
  HRESULT FindOrCreateByPath(const wchar_t* path, QZMEDIA** media) {
    return FindOrCreate(path, nullptr, 0, media);
  }
  HRESULT FindByPath(const wchar_t* path, QZMEDIA** media) const;
  HRESULT FindById(int32_t id, QZMEDIA** media) const;
  // Adds uses to the entry, listing the record when it is not listed yet.
  HRESULT AddRef(QZMEDIA* media, int count = 1);
  // Drops one use; the entry stays listed at 0.
  HRESULT Release(QZMEDIA* media);
  // Drops one use; at 0 removes the entry and destroys the record nobody lists.
  HRESULT ReleaseEntry(QZMEDIA* media);
  // Use count of the entry, -1 when the record is not listed.
  int GetRefCount(const QZMEDIA* media) const;
  // Removes every entry nobody uses.
  HRESULT Clear();
  // Drops every use and entry.
  HRESULT ReleaseAll();
  // Calls the function with every listed record, in path order.
  void ForEach(void (*function)(QZMEDIA* media, void* context), void* context) const;
};

MediaList* MediaList_GetGlobal();
