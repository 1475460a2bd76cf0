// Dropping prerendered video files whose file date no longer matches the stored one.
#include "render/prerenderedfiles.h"

#include "model/core/project.h"

namespace {

// True when the file exists with the stored DOS date and time.
bool FileDateMatches(const PrerenderedSegment* segment) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(segment->path, GetFileExInfoStandard, &data)) return false;
  FILETIME local{};
  WORD date = 0, time = 0;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return false;
  return date == segment->dosDate && time == segment->dosTime;
}

}  // namespace

void PrerenderedFiles_RecheckFiles(QZPROJECT* project) {
  if (!project || !project->prerendered[0]) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  tQZLIST* valid = project->prerendered[0];
  bool changed = false;
  for (int i = valid->count - 1; i >= 0; --i) {
    PrerenderedSegment* segment = *QzList_Item<PrerenderedSegment*>(valid, i);
    if (!segment || !segment->path[0] || (segment->dosDate == 0 && segment->dosTime == 0)) continue;
    if (FileDateMatches(segment)) continue;
    PrerenderedFiles_ReleaseSegment(segment, FALSE);  // the file stays
    QzList_DeleteList(valid, i, 1, 0);                // the list owns the block
    changed = true;
  }
  if (changed) Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
}
