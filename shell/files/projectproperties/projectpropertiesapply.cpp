// The Project Properties sheet's callbacks for an open project: the working
// copy filled from it, and each applied page written into it with the part
// it changes recorded in the sheet's undo step (the undo store records a
// part once per step however often the pages apply).
#include <cstring>
#include <string>

#include "audio/engine/metronome.h"
#include "audio/fxtempo.h"
#include "audio/outputformatcheck.h"
#include "audio/transportclient.h"
#include "audio/transportoperations.h"
#include "audio/transportrate.h"
#include "audio/transportengine.h"
#include "audio/transportresume.h"
#include "framework/engineprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "interchange/activeproject.h"
#include "kernel/vocabulary/refreshflags.h"
#include "model/video/videocontextrender.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/edit/projectproperties.h"
#include "model/mixer/audiopropscompare.h"
#include "model/mixersync/audiopropchanges.h"
#include "model/services/undorecorder.h"
#include "model/video/videocontext.h"
#include "preview/previewwindow/previewcalls.h"
#include "shell/files/projectproperties/projectpropertiessheet.h"
#include "timeline/headers/recordarmview.h"
#include "timeline/rulers/timerulermouse.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "model/core/tempomapstart.h"

namespace {

// The undo store's project parts.
enum : int {
  kPartAttributes = 23,  // the project record: ruler, CD information
  kPartSummary = 24,
  kPartMixer = 25,        // the audio properties with the buses
  kPartAudioLevels = 26,  // the audio properties without the buses
  kPartVideo = 27,
  kPartFolders = 31,
};

constexpr int32_t kProjectPropertiesApplyMasterModeSurround = 2;
constexpr UINT IDS_OUTPUT_FORMAT_REFUSED = 1598;    // the outputs cannot play %s
constexpr UINT IDS_AUDIO_PROPERTIES_FAILED = 1599;  // the audio engine did not take the properties

// Whether the audio outputs play the page's new rate and depth. When they do
// not, the user is told, the transport stops and the ports are let go while
// the program is in the background (so that another program may take them).
bool OutputsTakeFormat(const QZAUDIOPROPS& a) {
  const WAVEFORMATEX format = OutputFormat_Make(a.formatTag, static_cast<uint32_t>(a.sampleRate),
                                                static_cast<uint16_t>(a.bitDepth));
  const HRESULT hr = HostMixer_CheckOutputFormat(&format);
  if (SUCCEEDED(hr)) return true;
  TransportClient_StopAll(FALSE, FALSE, TRUE);
  g_enginePrefs.closePortsOnFocusLoss = 1;
  const std::wstring subject = std::to_wstring(a.sampleRate) + L" Hz, " + std::to_wstring(a.bitDepth) + L"-bit";
  QzErrorHandler_MsgBox(GetActiveWindow(), MB_ICONEXCLAMATION, IDS_OUTPUT_FORMAT_REFUSED, hr, subject.c_str(), 0);
  return false;
}
constexpr uint32_t kSurroundChannels = 6, kStereoChannels = 2;

// The first pending page slot, cleared; -1 when none.
int TakePending(ProjectPropertiesWorkingCopy* work) {
  for (int page = 0; page < kPropsPageCount; ++page) {
    if (!work->pageDirty[page]) continue;
    work->pageDirty[page] = 0;
    return page;
  }
  return -1;
}

// The armed tracks of the main timeline are disarmed before the engine takes
// a new format or mixer shape: their inputs are routed again for it.
void DisarmMainTimeline(QZPROJECT* project) {
  if (MainTimeline_Current && MainTimeline_Current->ctx && MainTimeline_Current->ctx->project == project)
    TrackView_DisarmAll(MainTimeline_Current->ctx);
}

bool ApplyAudio(ProjectPropertiesWorkingCopy* work, QZPROJECT* project) {
  bool wrote = false;
  QZAUDIOPROPS now{};
  const QZAUDIOPROPS& a = work->audio;
  const bool read = SUCCEEDED(Project_GetAudioProperties(project, &now));
  // A format the outputs cannot play is not taken: the project keeps its own.
  if (read && (now.sampleRate != a.sampleRate || now.bitDepth != a.bitDepth) && !OutputsTakeFormat(a)) {
    work->audio.sampleRate = now.sampleRate;
    work->audio.bitDepth = now.bitDepth;
  }
  if (read && (now.sampleRate != a.sampleRate || now.bitDepth != a.bitDepth || now.masterBusMode != a.masterBusMode ||
               now.busCount != a.busCount)) {
    // The mixer whole when buses come or go or the master changes shape.
    const bool buses = now.busCount != a.busCount || now.masterBusMode != a.masterBusMode;
    UndoRecordProjectPart(project, buses ? kPartMixer : kPartAudioLevels, FALSE);
    DisarmMainTimeline(project);
    QZAUDIOPROPS block = now;  // the project's block with the page's format
    block.sampleRate = a.sampleRate;
    block.bitDepth = a.bitDepth;
    block.masterBusMode = a.masterBusMode;
    block.outputChannelCount = a.masterBusMode == kProjectPropertiesApplyMasterModeSurround ? kSurroundChannels : kStereoChannels;
    block.busCount = a.busCount;
    const HRESULT hr = Project_SetAudioProperties(project, &block, TRUE);
    // The project may hold the new properties though the audio engine could
    // not take them: they are kept (and undone) as written, and the user told.
    QZAUDIOPROPS after{};
    wrote = SUCCEEDED(hr) || (SUCCEEDED(Project_GetAudioProperties(project, &after)) &&
                              (after.sampleRate != now.sampleRate || after.bitDepth != now.bitDepth ||
                               after.masterBusMode != now.masterBusMode || after.busCount != now.busCount));
    if (FAILED(hr)) QzErrorHandler_MsgBox(GetActiveWindow(), MB_ICONEXCLAMATION, IDS_AUDIO_PROPERTIES_FAILED, hr, nullptr, 0);
    // What plays goes on at the new rate: stopped now (the sheet may stay
    // open after Apply), started again once the frame has handled the stop.
    if (block.sampleRate != now.sampleRate) TransportClient_FollowProjectRate();
  }
  const ProjectSurroundSettings& s = work->surround;
  const int32_t filter[3] = {s.lfeLowPass, s.lfeCutoff, s.lfeQuality};
  if (project->audioEngineSetting != s.resampleQuality ||
      std::memcmp(project->outputFilterSettings, filter, sizeof(filter)) != 0) {
    UndoRecordProjectPart(project, kPartAttributes, FALSE);
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    project->audioEngineSetting = s.resampleQuality;
    std::memcpy(project->outputFilterSettings, filter, sizeof(filter));
    wrote = true;
  }
  wchar_t record[260] = {};
  Project_GetFolderPath(record, 260, project, FALSE, QZFOLDER_RECORD);
  if (work->recordPath[0] && lstrcmpiW(record, work->recordPath) != 0) {
    UndoRecordProjectPart(project, kPartFolders, FALSE);
    if (SUCCEEDED(Project_SetFolderPath(work->recordPath, project, QZFOLDER_RECORD))) wrote = true;
  }
  return wrote;
}

// The main timeline's ruler shows the project's time format, start time and
// frame rate.
void RulerFollowsProject(QZPROJECT* project) {
  if (MainTimeline_Current && MainTimeline_Current->ctx && MainTimeline_Current->ctx->project == project)
    TimeRuler_FollowProject(MainTimeline_Current->ctx);
}

bool ApplyVideo(ProjectPropertiesWorkingCopy* work, QZPROJECT* project) {
  const int active = Project_GetActiveVideoContext(project, FALSE);
  QZVIDEOCONTEXTSETTINGS settings{};
  if (!Project_GetOwnVideoContextSettings(project, active, &settings)) return false;
  const ProjectPropsVideo& v = work->video;
  tQZVIDEOEXTENSION format = settings.format;
  format.fieldWord = v.fieldWord;
  format.frameRate = v.frameRate;
  format.pixelAspect = v.pixelAspect;
  VideoExtension_SetGamma(format, v.compositingGamma);
  const bool sameFormat = settings.width == v.width && settings.height == v.height &&
                          settings.pixelFormat == v.pixelFormat &&
                          VideoExtension_GetGamma(settings.format) == v.compositingGamma &&
                          settings.format.fieldWord == v.fieldWord && settings.format.frameRate == v.frameRate &&
                          settings.format.pixelAspect == v.pixelAspect && settings.rotation == v.rotation &&
                          settings.stereoMode == v.stereoMode &&
                          std::memcmp(settings.stereo, v.stereo, sizeof(v.stereo)) == 0;
  const bool sameQuality = settings.renderQuality == v.renderQuality;
  const bool sameMotion = settings.motionBlurType == v.motionBlurType &&
                          settings.deinterlaceMethod == v.deinterlaceMethod &&
                          settings.adaptSourceMedia == v.adaptSourceMedia;
  wchar_t prerender[260] = {};
  Project_GetFolderPath(prerender, 260, project, FALSE, QZFOLDER_PRERENDER);
  const bool sameFolder = !work->prerenderPath[0] || lstrcmpW(prerender, work->prerenderPath) == 0;
  if (sameFormat && sameMotion && sameQuality && sameFolder) return false;
  UndoRecordProjectPart(project, kPartVideo, FALSE);
  if (!sameFormat) {
    const int32_t size[2] = {v.width, v.height};
    const HRESULT hr = Project_SetVideoFormat(project, active, v.pixelFormat, &format, size, &v.rotation,
                                              &v.stereoMode, v.stereo, v.frameRate);
    if (FAILED(hr)) return false;
    // The preview's outputs take the new format and its picture the new
    // shape, and it shows the cursor's frame in them.
    if (project == App_CurrentProject) {
      VideoPreview_SetProject(project, TRUE);
      VideoPreview_RefreshIfIdle();
    }
  }
  if (!sameMotion) {
    Project_SetMotionBlurSettings(project, active, settings.motionBlurValue, settings.motionBlurAmount,
                                  v.motionBlurType);
    Project_SetDeinterlaceMethod(project, active, v.deinterlaceMethod);
    Project_SetAdaptSourceMedia(project, active, v.adaptSourceMedia);
  }
  if (!sameQuality) Project_SetRenderQuality(project, active, v.renderQuality);
  if (!sameFolder) {
    // Kept with the project's record: the folders part holds it for undo.
    UndoRecordProjectPart(project, kPartFolders, FALSE);
    Project_SetFolderPath(work->prerenderPath, project, QZFOLDER_PRERENDER);
  }
  // The ruler's frames follow the project's frame rate.
  if (project->time.frameRate != v.frameRate) {
    UndoRecordProjectPart(project, kPartAttributes, FALSE);
    {
      ProjectLockGuard lock(project, QZLOCK_MODIFY);
      project->time.frameRate = v.frameRate;
    }
    RulerFollowsProject(project);
  }
  Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  return true;
}

// Playback stopped for a rebuild starts again from where it stood once its
// stop has run (a start before that is refused).
constexpr UINT kRestorePollMs = 20;
void CALLBACK RestoreWhenStopped(HWND, UINT, UINT_PTR timer, DWORD) {
  if (TransportState_IsPlayingAny() || InterlockedCompareExchange(&TransportClient_GetPlayContext()->stopPending, 0, 0))
    return;
  KillTimer(nullptr, timer);
  TransportClient_RestoreAfterEngine(0);
}

bool ApplyRuler(ProjectPropertiesWorkingCopy* work, QZPROJECT* project) {
  QZTIMESETTINGS time = work->time;
  time.frameRate = work->video.frameRate ? work->video.frameRate : project->time.frameRate;
  if (std::memcmp(&time, &project->time, sizeof(time)) == 0) return false;
  UndoRecordProjectPart(project, kPartAttributes, FALSE);
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    project->time = time;
    Project_TempoMapFollowTime(project);
  }
  if (project == App_CurrentProject) {
    RulerFollowsProject(project);
    // The clicks and the plug-ins follow a new tempo or meter: what plays is
    // suspended around the rebuild and plays on from where it stood.
    const bool playing = TransportState_IsPlayingAny() != FALSE;
    if (playing) TransportClient_SuspendForEngine();
    Metronome_OnTimeChanged();
    FxTempoHost_SyncWithProject(&project->tempoMap);
    if (playing && !SetTimer(nullptr, 0, kRestorePollMs, &RestoreWhenStopped)) TransportClient_RestoreAfterEngine(0);
    RefreshFlags_Or(REFRESH_WORD_PROJECT, QZCHANGE_EVENT_POSITION);
  }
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

// The Internal page: the folder of every kind and the subfolder names, each
// stored only where it differs from what the project gives now.
bool ApplyFolders(ProjectPropertiesWorkingCopy* work, QZPROJECT* project) {
  bool paths[kPropsFolderCount] = {}, names[kPropsFolderNameCount] = {};
  bool any = false;
  for (int i = 0; i < kPropsFolderCount; ++i) {
    wchar_t now[260] = {};
    Project_GetFolderPath(now, 260, project, FALSE, kPropsFolderKinds[i]);
    paths[i] = work->folders[i][0] && lstrcmpiW(now, work->folders[i]) != 0;
    any |= paths[i];
  }
  for (int i = 0; i < kPropsFolderNameCount; ++i) {
    wchar_t now[260] = {};
    ProjectFolders_GetName(project, kPropsFolderNameClasses[i], now);
    names[i] = work->folderNames[i][0] && lstrcmpiW(now, work->folderNames[i]) != 0;
    any |= names[i];
  }
  const bool image = lstrcmpW(project->folderSlots[kProjectSlotDiscImageName], work->discImageName) != 0;
  if (!any && !image) return false;
  UndoRecordProjectPart(project, kPartFolders, FALSE);
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int i = 0; i < kPropsFolderCount; ++i)
    if (paths[i]) Project_SetFolderPathRaw(work->folders[i], project, 1, kPropsFolderKinds[i]);
  for (int i = 0; i < kPropsFolderNameCount; ++i) {
    const int slot = FolderClass_ProjectSlot(kPropsFolderNameClasses[i]);
    if (names[i] && slot >= 0) lstrcpynW(project->folderSlots[slot], work->folderNames[i], 260);
  }
  if (image) lstrcpynW(project->folderSlots[kProjectSlotDiscImageName], work->discImageName, 260);
  return true;
}

}  // namespace

HRESULT ProjectProps_InitFromProject(ProjectPropertiesWorkingCopy* work) {
  // A project without an LFE cutoff of its own (its record reads a zero
  // cutoff as none stored) takes the least one, which is what its mix uses,
  // before the sheet's undo step keeps its settings: so Undo brings back
  // whatever the sheet changes there.
  if (work && work->project && work->project->outputFilterSettings[1] == 0)
    work->project->outputFilterSettings[1] = kLfeCutoffMin;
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
    case kPropsPageOther: wrote = ApplyFolders(work, project); break;
    default: break;
  }
  if (wrote) {
    work->changed = 1;
    Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
  }
  return 1;
}

HRESULT ProjectProps_SaveAsDefaults(ProjectPropertiesWorkingCopy* work) { return ProjectProperties_SaveAsDefaults(work); }
