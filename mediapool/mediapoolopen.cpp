/*
 * Collects the paths of the selected online media and hands them to the Trimmer or to the
 * installed opener, as the double-click preference decides.
 */
#include "mediapool/mediapoolopen.h"

#include <vector>

#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "mediapool/mediapoolwindow.h"
#include "preview/trimmer/trimmerpane.h"

namespace {
// Borrowed, not owned: an opener must outlive its installation.
IMediaPoolFilesOpener* g_filesOpener = nullptr;
}  // namespace

IMediaPoolFilesOpener* MediaPool_InstallFilesOpener(IMediaPoolFilesOpener* opener) {
  IMediaPoolFilesOpener* old = g_filesOpener;
  g_filesOpener = opener;
  return old;
}

HRESULT MediaPool_OpenSelectedMedia(MediaPoolWindow* pool) {
  if (!pool) return E_INVALIDARG;
  std::vector<const wchar_t*> paths;
  for (QZMEDIA* m : MediaPool_GetSelectedMedia(pool))
    if (m && !(m->flags & QZMEDIA_F_OFFLINE)) paths.push_back(m->path);
  if (paths.empty()) return S_FALSE;
  // Comes after the empty test, so a selection with nothing to open leaves a running preview
  // alone.
  MediaPool_StopPreview(pool);
  const int count = static_cast<int>(paths.size());
  if (g_appPrefs.general.doubleClickLoadsTrimmer) return Trimmer_OpenMedia(paths.data(), count, TRUE, FALSE);
  return g_filesOpener ? g_filesOpener->OpenFiles(paths.data(), count) : S_FALSE;
}
