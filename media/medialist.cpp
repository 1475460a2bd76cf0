#include "media/medialist.h"

#include <map>
#include <new>
#include <string>

struct MediaListTree {
  struct Entry {
    QZMEDIA* media;
    int count;
  };
  std::map<std::wstring, Entry> byPath;  // key: path in upper case
};

namespace {

std::wstring KeyOf(const wchar_t* path) {
  std::wstring key(path ? path : L"");
  if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

void Unlist(QZMEDIA* media) {
  if (--media->listUses <= 0) Media_Destroy(media);
}

}  // namespace

HRESULT MediaList::CreateTree(void* ownerObject) {
  if (tree) return S_FALSE;
  tree = new (std::nothrow) MediaListTree();
  if (!tree) return E_OUTOFMEMORY;
  owner = ownerObject;
  return S_OK;
}

void MediaList::DestroyTree() {
  ReleaseAll();
  delete tree;
  tree = nullptr;
}

void MediaList::ForEach(void (*function)(QZMEDIA*, void*), void* context) const {
  if (!tree || !function) return;
  for (auto& [key, entry] : tree->byPath) function(entry.media, context);
}

int MediaList::GetCount() const { return tree ? static_cast<int>(tree->byPath.size()) : 0; }

HRESULT MediaList::FindByPath(const wchar_t* path, QZMEDIA** media) const {
  if (!media) return E_POINTER;
  *media = nullptr;
  if (!tree) return QZ_E_NOLIST;
  auto it = tree->byPath.find(KeyOf(path));
  if (it == tree->byPath.end()) return QZ_E_NOTFOUND;
  *media = it->second.media;
  return S_OK;
}

HRESULT MediaList::FindById(int32_t id, QZMEDIA** media) const {
  if (!media) return E_POINTER;
  *media = nullptr;
  if (tree)
    for (auto& [key, entry] : tree->byPath)
      if (entry.media->id == id) {
        *media = entry.media;
        return S_OK;
      }
  return QZ_E_NOTFOUND;
}

HRESULT MediaList::FindOrCreate(const wchar_t* path, const GUID* /*key*/, DWORD /*flags*/, QZMEDIA** media) {
  if (!media) return E_POINTER;
  *media = nullptr;
  if (!path || !*path) return E_INVALIDARG;
  if (!tree) return QZ_E_NOLIST;
  if (SUCCEEDED(FindByPath(path, media))) return S_OK;
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* record = nullptr;
  if (global != this && global->tree) global->FindByPath(path, &record);
  bool created = false;
  if (!record) {
    record = Media_Create(path);
    if (!record) return E_OUTOFMEMORY;
    created = true;
  }
  HRESULT hr = AddRef(record, 0);
  if (SUCCEEDED(hr) && global != this && created) hr = global->AddRef(record, 0);
  if (FAILED(hr)) {
    if (created && record->listUses == 0) Media_Destroy(record);
    return hr;
  }
  *media = record;
  return S_OK;
}

HRESULT MediaList::AddRef(QZMEDIA* media, int count) {
  if (!media) return E_INVALIDARG;
  if (!tree) return QZ_E_NOLIST;
  auto [it, inserted] = tree->byPath.try_emplace(KeyOf(media->path), MediaListTree::Entry{media, 0});
  if (it->second.media != media) return E_INVALIDARG;  // another record owns the path here
  if (inserted) ++media->listUses;
  it->second.count += count;
  return S_OK;
}

HRESULT MediaList::Release(QZMEDIA* media) {
  if (!media) return E_INVALIDARG;
  if (!tree) return QZ_E_NOLIST;
  auto it = tree->byPath.find(KeyOf(media->path));
  if (it == tree->byPath.end() || it->second.media != media) return QZ_E_NOTFOUND;
  if (it->second.count > 0) --it->second.count;
  return S_OK;
}

HRESULT MediaList::ReleaseEntry(QZMEDIA* media) {
  HRESULT hr = Release(media);
  if (FAILED(hr)) return hr;
  auto it = tree->byPath.find(KeyOf(media->path));
  if (it->second.count == 0) {
    tree->byPath.erase(it);
    Unlist(media);
  }
  return S_OK;
}

int MediaList::GetRefCount(const QZMEDIA* media) const {
  if (!tree || !media) return -1;
  auto it = tree->byPath.find(KeyOf(media->path));
  return it == tree->byPath.end() || it->second.media != media ? -1 : it->second.count;
}

HRESULT MediaList::Clear() {
  if (!tree) return QZ_E_NOLIST;
  for (auto it = tree->byPath.begin(); it != tree->byPath.end();) {
    if (it->second.count > 0) {
      ++it;
      continue;
    }
    QZMEDIA* media = it->second.media;
    it = tree->byPath.erase(it);
    Unlist(media);
  }
  return S_OK;
}

HRESULT MediaList::ReleaseAll() {
  if (!tree) return S_FALSE;
  while (!tree->byPath.empty()) {
    QZMEDIA* media = tree->byPath.begin()->second.media;
    tree->byPath.erase(tree->byPath.begin());
    Unlist(media);
  }
  return S_OK;
}

MediaList* MediaList_GetGlobal() {
  static MediaList global{};
  if (!global.tree) global.CreateTree(nullptr);
  return &global;
}
