#include "shell/frame/trimmeropen.h"

#include <new>

#include "framework/appprefs.h"
#include "interchange/open/openlist.h"
#include "interchange/open/openlisthost.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/opentypes.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "mediapool/mediaprops/mediaproperties.h"

namespace {

bool OpensAsProgram(int type) { return OpenType_IsProjectOrImport(type) || type == OPENTYPE_ARCHIVE; }

}  // namespace

void TrimmerOpen_Sort(const wchar_t* const* paths, int count, std::vector<std::wstring>* media, std::wstring* other) {
  if (!media || !other) return;
  media->clear();
  other->clear();
  OpenList* list = nullptr;
  for (int i = 0; paths && i < count; ++i)
    if (paths[i]) OpenList_Add(&list, paths[i]);
  if (OpenList_IsEmpty(list)) {
    OpenList_Free(list);
    return;
  }
  for (OpenListEntry& e : list->entries) {
    if (e.type != OPENTYPE_CDTRACK) continue;
    // A CD track opens as the audio file made of it; cancelled, it is left out.
    const HRESULT extracted = OpenList_Host().ExtractCdTrack(e.path, MAX_PATH);
    e.type = SUCCEEDED(extracted) ? OPENTYPE_FILE : OPENTYPE_UNKNOWN;
  }
  OpenList_Classify(list);
  try {
    for (const OpenListEntry& e : list->entries) {
      if (OpenType_IsMedia(e.type)) media->emplace_back(e.path);
      else if (OpensAsProgram(e.type) && other->empty()) other->assign(e.path);
    }
  } catch (const std::bad_alloc&) {
    media->clear();
    other->clear();
  }
  OpenList_Free(list);
}

HRESULT TrimmerOpen_Other(const wchar_t* path) {
  if (!path || !path[0]) return E_INVALIDARG;
  OpenList* list = nullptr;
  HRESULT hr = OpenList_Add(&list, path);
  if (FAILED(hr)) return hr;
  if (list->entries.front().type == OPENTYPE_PROJECT) {
    // The project's own open names it in its box when it fails.
    hr = OpenList_OpenFirstDirect(list);
    OpenList_Free(list);
    return hr;
  }
  QzErrorHandler_DetailsInit();
  hr = OpenList_OpenFiles(list);
  const OpenListEntry entry = list->entries.front();
  OpenList_Free(list);
  if (FAILED(hr) && hr != QZ_E_CANCELLED)
    QzErrorHandler_MsgBox(OpenList_Host().Frame(), MB_ICONERROR, 0, hr, entry.path, 0);
  QzErrorHandler_DetailsInit();
  return hr;
}

HRESULT TrimmerOpen_MediaProperties(HWND owner, QZMEDIA* media) {
  if (!media) return E_INVALIDARG;
  // A file the trimmer shows is the project's only once an add or a subclip
  // takes it there: until then its sheet records no undo step.
  auto* project = static_cast<QZPROJECT*>(MediaList_FindOwnerOf(media, App_CurrentProject));
  const HRESULT hr = project ? MediaProperties_ShowDialog(owner, media, TRUE, project)
                             : MediaProperties_ShowDialog(owner, media, FALSE, App_CurrentProject);
  if (FAILED(hr)) QzErrorHandler_MsgBox(owner, MB_ICONERROR, 0, hr, nullptr, 0);
  return hr;
}
