#include "preview/previewwindow/snapshotoverwrite.h"

#include <cstdint>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "media/medialist.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "preview/previewwindow/previewwindow.h"

namespace {

// Which list holds a record let go: the project's or the program-wide one.
struct LetGoRecord {
  bool programWide;
  int32_t id;
};

// GUI thread only: the records let go for the snapshot on its way, and their project.
struct SnapshotOverwriteState {
  QZPROJECT* project = nullptr;
  std::vector<LetGoRecord> records;
};
SnapshotOverwriteState g_overwrite;

MediaList* ListOf(QZPROJECT* project, bool programWide) {
  return programWide ? MediaList_GetGlobal() : (project ? &project->mediaList : nullptr);
}

QZPROJECT* PreviewProject() {
  VideoPreviewWindow* w = VideoPreview_Get();
  return w ? w->ownerRecords[0].project : nullptr;
}

}  // namespace

void SnapshotOverwrite_LetGo(QZPROJECT* project, const wchar_t* path) {
  g_overwrite = SnapshotOverwriteState{};
  if (!path || !path[0] || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (project && FAILED(lock.Result())) return;
  for (const bool programWide : {false, true}) {
    MediaList* list = ListOf(project, programWide);
    QZMEDIA* media = nullptr;
    if (!list || FAILED(list->FindByPath(path, &media)) || !media) continue;
    // A busy record keeps its reader: the write may then fail, and its box says so.
    Media_ReleaseReaders(media, TRUE);
    g_overwrite.records.push_back(LetGoRecord{programWide, media->id});
  }
  if (!g_overwrite.records.empty()) g_overwrite.project = project;
}

void SnapshotOverwrite_TakeUp() {
  if (g_overwrite.records.empty()) return;
  const SnapshotOverwriteState taken = g_overwrite;
  g_overwrite = SnapshotOverwriteState{};
  // A project closed meanwhile took its records with it.
  if (taken.project && taken.project != PreviewProject()) return;
  {
    ProjectLockGuard lock(taken.project, QZLOCK_MODIFY);
    if (taken.project && FAILED(lock.Result())) return;
    for (const LetGoRecord& record : taken.records) {
      MediaList* list = ListOf(taken.project, record.programWide);
      QZMEDIA* media = nullptr;
      if (list && SUCCEEDED(list->FindById(record.id, &media)) && media) Media_Reopen(media, TRUE);
    }
  }
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
}
