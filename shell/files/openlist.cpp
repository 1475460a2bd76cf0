#include "shell/files/openlist.h"

#include <new>

#include "kernel/ui/qzerrorbox.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "persistence/projectsave.h"
#include "shell/app/framecontext.h"
#include "shell/files/projectfiles.h"

namespace {

constexpr wchar_t kProjectExtension[] = L".tav";

bool HasExtension(const wchar_t* path, const wchar_t* extension) {
  const int length = lstrlenW(path), ext = lstrlenW(extension);
  return length > ext && lstrcmpiW(path + length - ext, extension) == 0;
}

int TypeByStreams(const wchar_t* path) {
  QZMEDIA* media = nullptr;
  const HRESULT hr = Media_Create(path, nullptr, &media, nullptr, 1);
  int type = OPEN_TYPE_UNOPENABLE;
  if (SUCCEEDED(hr) && media) {
    const bool audio = media->GetStreamOfType(2, 0) != nullptr;
    const bool video = media->GetStreamOfType(3, 0) != nullptr;
    type = audio && video ? OPEN_TYPE_MEDIA_AUDIO_VIDEO
           : audio        ? OPEN_TYPE_MEDIA_AUDIO
           : video        ? OPEN_TYPE_MEDIA_VIDEO
                          : OPEN_TYPE_MEDIA_NO_STREAMS;
  }
  if (media) Media_Destroy(media);
  return type;
}

}  // namespace

int GetFileOpenType(const wchar_t* path) {
  if (!path || !path[0]) return OPEN_TYPE_UNOPENABLE;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return OPEN_TYPE_UNOPENABLE;
  return HasExtension(path, kProjectExtension) ? OPEN_TYPE_PROJECT : OPEN_TYPE_MEDIA;
}

HRESULT OpenList_Add(OpenList** list, const wchar_t* path) {
  if (!list) return E_POINTER;
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH) return E_INVALIDARG;
  if (!*list) {
    *list = new (std::nothrow) OpenList;
    if (!*list) return E_OUTOFMEMORY;
  }
  OpenListEntry entry{};
  lstrcpynW(entry.path, path, MAX_PATH);
  entry.type = GetFileOpenType(path);
  try {
    (*list)->entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void OpenList_Free(OpenList* list) { delete list; }

bool OpenList_IsEmpty(const OpenList* list) { return !list || list->entries.empty(); }

uint32_t OpenList_Classify(OpenList* list) {
  uint32_t mask = 0;
  if (!list) return 0;
  for (OpenListEntry& e : list->entries) {
    if (e.type == OPEN_TYPE_MEDIA) e.type = TypeByStreams(e.path);
    mask |= OpenType_Bit(e.type);
  }
  return mask;
}

int OpenList_ProcessType7Entries(OpenList* list) {
  if (!list) return 0;
  std::erase_if(list->entries, [](const OpenListEntry& e) { return e.type == OPEN_TYPE_PLUGIN; });
  return 0;
}

HRESULT OpenList_OpenFirstDirect(OpenList* list) {
  if (!list) return 0;
  for (size_t i = 0; i < list->entries.size(); ++i) {
    if (list->entries[i].type != OPEN_TYPE_PROJECT) continue;
    const OpenListEntry entry = list->entries[i];
    list->entries.erase(list->entries.begin() + static_cast<ptrdiff_t>(i));
    const HRESULT hr = App_OpenProjectFile(entry.path);
    if (FAILED(hr)) {
      QzErrorHandler_MsgBox(Frame_GetWindow(), MB_ICONERROR, IDS_PROJECT_OPEN_FAILED, hr, entry.path, 0);
    }
    return hr;
  }
  return 0;
}
