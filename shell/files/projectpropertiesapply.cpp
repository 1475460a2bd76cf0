// The Project Properties sheet's callbacks for an open project: the working
// copy filled from it, and each applied page written into it with the part
// it changes recorded in the sheet's undo step (the undo store records a
// part once per step however often the pages apply).
#include <cstring>

#include "audio/fxtempo.h"
#include "interchange/activeproject.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/edit/projectproperties.h"
#include "model/mixer/audiopropscompare.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "shell/files/projectpropertiessheet.h"

namespace {

// The undo store's project parts.
enum : int {
  kPartAttributes = 23,  // the project record: ruler, CD information
  kPartSummary = 24,
  kPartAudioLevels = 26,  // the audio properties without the buses
  kPartVideo = 27,
};

// The first pending page slot, cleared; -1 when none.
int TakePending(ProjectPropertiesWorkingCopy* work) {
  for (int page = 0; page < kPropsPageCount; ++page) {
    if (!work->pageDirty[page]) continue;
    work->pageDirty[page] = 0;
    return page;
  }
  return -1;
}

bool ApplyAudio(ProjectPropertiesWorkingCopy* work, QZPROJECT* project) {
  bool wrote = false;
  QZAUDIOPROPS now{};
  if (SUCCEEDED(Project_GetAudioProperties(project, &now)) &&
      (now.sampleRate != work->audio.sampleRate || now.bitDepth != work->audio.bitDepth)) {
    UndoRecordProjectPart(project, kPartAudioLevels, FALSE);
    QZAUDIOPROPS block = now;  // the project's block with the page's format
    block.sampleRate = work->audio.sampleRate;
    block.bitDepth = work->audio.bitDepth;
    wrote = SUCCEEDED(Project_SetAudioProperties(project, &block, TRUE));
  }
  if (project->audioEngineSetting != work->surround.resampleQuality) {
    UndoRecordProjectPart(project, kPartAttributes, FALSE);
    project->audioEngineSetting = work->surround.resampleQuality;
    wrote = true;
  }
  return wrote;
}

bool ApplyVideo(ProjectPropertiesWorkingCopy* work, QZPROJECT* project) {
  const int active = Project_GetActiveVideoContext(project, FALSE);
  QZVIDEOCONTEXTSETTINGS settings{};
  if (QZVIDEOCONTEXT* context = Project_LockVideoContext(project, active, QZVCLOCK_READ)) {
    settings = context->settings;
    Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  } else {
    return false;
  }
  const ProjectPropsVideo& v = work->video;
  tQZVIDEOEXTENSION format = settings.format;
  format.fieldWord = v.fieldWord;
  format.frameRate = v.frameRate;
  format.pixelAspect = v.pixelAspect;
  const bool same = settings.width == v.width && settings.height == v.height &&
                    settings.format.fieldWord == v.fieldWord && settings.format.frameRate == v.frameRate &&
                    settings.format.pixelAspect == v.pixelAspect && settings.rotation == v.rotation &&
                    settings.stereoMode == v.stereoMode && std::memcmp(settings.stereo, v.stereo, sizeof(v.stereo)) == 0;
  if (same) return false;
  UndoRecordProjectPart(project, kPartVideo, FALSE);
  const int32_t size[2] = {v.width, v.height};
  const HRESULT hr = Project_SetVideoFormat(project, active, v.pixelFormat, &format, size, &v.rotation, &v.stereoMode,
                                            v.stereo, v.frameRate);
  if (FAILED(hr)) return false;
  // The ruler's frames follow the project's frame rate.
  if (project->time.frameRate != v.frameRate) {
    UndoRecordProjectPart(project, kPartAttributes, FALSE);
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    project->time.frameRate = v.frameRate;
  }
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  return true;
}

bool ApplyRuler(ProjectPropertiesWorkingCopy* work, QZPROJECT* project) {
  QZTIMESETTINGS time = work->time;
  time.frameRate = work->video.frameRate ? work->video.frameRate : project->time.frameRate;
  if (std::memcmp(&time, &project->time, sizeof(time)) == 0) return false;
  UndoRecordProjectPart(project, kPartAttributes, FALSE);
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    project->time = time;
  }
  if (project == App_CurrentProject) FxTempoHost_SyncWithProject(&project->tempoMap);
  return true;
}

bool ApplySummary(ProjectPropertiesWorkingCopy* work, QZPROJECT* project) {
  if (QzSummary_Compare(work->summary, project->summary) == 0) return false;
  HQZSUMMARY copy = nullptr;
  if (FAILED(QzSummary_Copy(work->summary, &copy))) return false;
  UndoRecordProjectPart(project, kPartSummary, FALSE);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  QzSummary_Destroy(project->summary);
  project->summary = copy;
  return true;
}

bool ApplyCd(ProjectPropertiesWorkingCopy* work, QZPROJECT* project) {
  if (lstrcmpW(work->cdText, project->cdLayoutText) == 0 && work->cdFirstTrack == project->cdFirstTrack) return false;
  // Kept with the project record, so that undo brings the old numbers back too.
  UndoRecordProjectPart(project, kPartAttributes, FALSE);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  lstrcpynW(project->cdLayoutText, work->cdText, 260);
  project->cdFirstTrack = work->cdFirstTrack;
  return true;
}

}  // namespace

HRESULT ProjectProps_InitFromProject(ProjectPropertiesWorkingCopy* work) {
  return ProjectProperties_FillFromProject(work);
}

HRESULT ProjectProps_Apply(ProjectPropertiesWorkingCopy* work) {
  if (!work || !work->project) return E_POINTER;
  QZPROJECT* project = work->project;
  if (!work->pending) {
    // Nothing typed on the page and nothing applied yet: nothing to write.
    TakePending(work);
    return 1;
  }
  bool wrote = false;
  switch (TakePending(work)) {
    case kPropsPageAudio: wrote = ApplyAudio(work, project); break;
    case kPropsPageRender: wrote = ApplyVideo(work, project); break;
    case kPropsPageTimeCode: wrote = ApplyRuler(work, project); break;
    case kPropsPageSummary: wrote = ApplySummary(work, project); break;
    case kPropsPageNaming: wrote = ApplyCd(work, project); break;
    default: break;
  }
  if (wrote) {
    work->changed = 1;
    Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  }
  return 1;
}

HRESULT ProjectProps_SaveAsDefaults(ProjectPropertiesWorkingCopy* work) { return ProjectProperties_SaveAsDefaults(work); }
