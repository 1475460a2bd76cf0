#include "shell/files/render/trimmerletgo.h"

#include <windows.h>

#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "model/services/trimmer.h"
#include "render/rendercore.h"

QZMEDIA* TrimmerLetGoOf(QZPROJECT* project, const wchar_t* path) {
  QZMEDIA* shown = Trimmer_GetMedia();
  if (!shown || !path || !path[0] || lstrcmpiW(shown->path, path) != 0) return nullptr;
  // The Trimmer's memory holds the record until it shows it again.
  Trimmer_SaveRestoreMedia(project, 0);
  Media_ReleaseReaders(shown, TRUE);
  return shown;
}

QZMEDIA* TrimmerLetGoOfRequest(QZPROJECT* project, const RenderRequest* request) {
  if (!request) return nullptr;
  if (QZMEDIA* shown = TrimmerLetGoOf(project, request->outputPath)) return shown;
  for (const RenderPass* pass = request->passes; pass; pass = pass->next)
    if (QZMEDIA* shown = TrimmerLetGoOf(project, pass->outputPath)) return shown;
  return nullptr;
}

void TrimmerShowAgain(QZPROJECT* project, QZMEDIA* shown) {
  // A render discarded at the program's end finds the media gone already.
  if (!shown || !MediaList_GetGlobal()) return;
  Media_Reopen(shown, TRUE);
  Trimmer_SaveRestoreMedia(project, 1);
}
