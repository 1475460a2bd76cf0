/*
 * Copies project settings field by field between a working copy and three places: an open project,
 * the record of a new project and the program preferences. A fill loads the working copy, edits
 * happen there, and the values are then applied page by page to the record or stored whole as
 * defaults. The working copy and the record each own their summary, so summaries are duplicated
 * and never shared between them. Folder paths of the record and the preferences take part only
 * while the separate-folders preference is on.
 */
#include "model/video/videocontextrender.h"
#include "model/edit/projectproperties.h"

#include <cstring>

#include "model/mixer/audiopropscompare.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "model/core/event.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/video/videocontext.h"

namespace {

// Counts the terminator, and must match the 260-character arrays of the working copy and the
// new-project record, since each bounded copy here relies on it.
constexpr int kProjectPropertiesPathChars = 260;

// The separate-folders preference: recorded and prerendered files in folders of the project's own.
bool SeparateFolders() { return g_appPrefs.useProjectFolderPrefs != 0; }

ProjectSurroundSettings SurroundOf(const QZPROJECT* project) {
  ProjectSurroundSettings s{project->audioEngineSetting, project->outputFilterSettings[0],
                            project->outputFilterSettings[1], project->outputFilterSettings[2]};
  // Out-of-range values are pulled to the nearest limit: a cutoff of 10 becomes 20 and one of 300
  // becomes 240. The quality is limited only from above.
  s.lfeCutoff = s.lfeCutoff < kLfeCutoffMin ? kLfeCutoffMin : s.lfeCutoff > kLfeCutoffMax ? kLfeCutoffMax : s.lfeCutoff;
  if (s.lfeQuality > kLfeQualityMax) s.lfeQuality = kLfeQualityMax;
  return s;
}

// The block is zeroed first, so a field without a source here, such as `templateIndex`, ends up 0.
void VideoFromSettings(const QZVIDEOCONTEXTSETTINGS& s, ProjectPropsVideo* video) {
  *video = {};
  video->pixelFormat = s.pixelFormat;
  video->width = s.width;
  video->height = s.height;
  video->rotation = s.rotation;
  video->frameRate = s.format.frameRate;
  video->fieldWord = s.format.fieldWord;
  video->pixelAspect = s.format.pixelAspect;
  video->extensionWord = s.format.reserved2;
  video->compositingGamma = VideoExtension_GetGamma(s.format);
  video->idleQuality = s.idleQuality;
  video->playbackQuality = s.playbackQuality;
  video->renderQuality = RenderQuality_IsValid(s.renderQuality) ? s.renderQuality : kRenderQualityGood;
  // Bits 1 to 4 go to switches 0 to 3, and bit 0 is not carried over. Flags of 18 (bits 1 and 4)
  // give 1, 0, 0, 1.
  for (int bit = 1; bit <= 4; ++bit) video->previewSwitches[bit - 1] = (s.previewFlags >> bit) & 1;
  std::memcpy(video->quads, s.quads, sizeof(video->quads));
  video->motionBlurValue = s.motionBlurValue;
  video->motionBlurAmount = s.motionBlurAmount;
  video->motionBlurType = s.motionBlurType;
  video->deinterlaceMethod = s.deinterlaceMethod;
  video->adaptSourceMedia = s.adaptSourceMedia;
  video->stereoMode = s.stereoMode;
  std::memcpy(video->stereo, s.stereo, sizeof(video->stereo));
}

// The counterpart for the preferences. A setting added to the video block must be added here as
// well as in VideoFromSettings, or it is lost when defaults are saved.
void VideoToPrefs(const ProjectPropsVideo& video, AppVideoPrefs* prefs) {
  prefs->pixelFormat = video.pixelFormat;
  prefs->width = video.width;
  prefs->height = video.height;
  prefs->rotation = video.rotation;
  prefs->frameRate = video.frameRate;
  prefs->fieldWord = video.fieldWord;
  prefs->pixelAspect = video.pixelAspect;
  prefs->extensionWord = video.extensionWord;
  prefs->compositingGamma = video.compositingGamma;
  prefs->idleQuality = video.idleQuality;
  prefs->playbackQuality = video.playbackQuality;
  prefs->renderQuality = video.renderQuality;
  std::memcpy(prefs->previewSwitches, video.previewSwitches, sizeof(prefs->previewSwitches));
  std::memcpy(prefs->quads, video.quads, sizeof(prefs->quads));
  prefs->motionBlurValue = video.motionBlurValue;
  prefs->motionBlurAmount = video.motionBlurAmount;
  prefs->motionBlurType = video.motionBlurType;
  prefs->deinterlaceMethod = video.deinterlaceMethod;
  prefs->adaptSourceMedia = video.adaptSourceMedia;
  prefs->stereoMode = video.stereoMode;
  std::memcpy(prefs->stereo, video.stereo, sizeof(prefs->stereo));
}

// Only the first event of the bus track counts; a missing track, list, event or active take gives
// null.
QZMEDIA* FirstVideoBusMedia(const QZPROJECT* project) {
  const QZTRACK* bus = project->videoBusTrack;
  if (!bus || !bus->events || bus->events->count == 0) return nullptr;
  const QZEVENT* event = *QzList_Item<QZEVENT*>(bus->events, 0);
  return event && event->activeTake ? event->activeTake->media : nullptr;
}

// A fresh copy of a summary replaces `target` only when the copy succeeds.
HRESULT ReplaceSummary(HQZSUMMARY source, HQZSUMMARY* target) {
  // Copying before destroying keeps `target` usable when the copy fails, and the old summary is
  // released exactly once.
  HQZSUMMARY copy = nullptr;
  HRESULT hr = QzSummary_Copy(source, &copy);
  if (FAILED(hr)) return hr;
  QzSummary_Destroy(*target);
  *target = copy;
  return S_OK;
}

// Returns 1 and not S_OK, so callers can tell an applied page from 0, nothing applied; FAILED
// treats both as success.
HRESULT Applied(ProjectPropertiesWorkingCopy* work) {
  work->pending = 0;
  work->changed = 1;
  return 1;
}

// lstrcpynW cuts at 259 characters and still terminates the text, so `to` must have room for 260.
void Copy260(wchar_t* to, const wchar_t* from) { lstrcpynW(to, from, kProjectPropertiesPathChars); }

}  // namespace

void ProjectFolders_GetName(const QZPROJECT* project, int folderClass, wchar_t* name) {
  name[0] = 0;
  const int slot = FolderClass_ProjectSlot(folderClass);
  // The project's own name wins only when its slot is filled. Without one the default comes from
  // the resources, and a class without a resource string leaves the name empty.
  if (project && slot >= 0 && project->folderSlots[slot][0]) return Copy260(name, project->folderSlots[slot]);
  if (const UINT id = FolderClass_SubfolderString(folderClass)) QzLoadString(nullptr, id, name, kProjectPropertiesPathChars);
}

// The steps that can return early, the audio properties and the summary copy, run into locals
// first. The working copy is written only after both succeed, so a failure never leaves it half
// filled.
HRESULT ProjectProperties_FillFromProject(ProjectPropertiesWorkingCopy* work) {
  if (!work || !work->project) return E_POINTER;
  QZPROJECT* project = work->project;
  QZAUDIOPROPS audio;
  HRESULT hr = Project_GetAudioProperties(project, &audio);
  if (FAILED(hr)) return hr;
  HQZSUMMARY summary = nullptr;
  hr = QzSummary_Copy(project->summary, &summary);
  if (FAILED(hr)) return hr;
  QZVIDEOCONTEXTSETTINGS settings{};
  const int active = Project_GetActiveVideoContext(project, FALSE);
  // The project's own format, also while a render shows the output's.
  if (!Project_GetOwnVideoContextSettings(project, active, &settings)) Project_ResetVideoContextSettings(&settings);

  work->audio = audio;
  work->audioAtOpen = audio;
  work->surround = SurroundOf(project);
  // The previous summary is released here, so `work->summary` must hold a valid or null handle
  // before the first fill.
  QzSummary_Destroy(work->summary);
  work->summary = summary;
  Copy260(work->cdText, project->cdLayoutText);
  // A stored 0 counts as not set and is shown as track 1.
  work->cdFirstTrack = project->cdFirstTrack ? project->cdFirstTrack : 1;
  work->time = project->time;
  Copy260(work->projectPath, project->path);
  Copy260(work->oldBaseFolder, project->oldBaseFolder);
  Copy260(work->newBaseFolder, project->newBaseFolder);
  // Each path is emptied before the call because the call's result is not checked; a path from an
  // earlier fill must not remain.
  for (int i = 0; i < kPropsFolderCount; ++i) {
    work->folders[i][0] = 0;
    Project_GetFolderPath(work->folders[i], kProjectPropertiesPathChars, project, FALSE, kPropsFolderKinds[i]);
  }
  work->recordPath[0] = work->prerenderPath[0] = 0;
  Project_GetFolderPath(work->recordPath, kProjectPropertiesPathChars, project, FALSE, QZFOLDER_RECORD);
  Project_GetFolderPath(work->prerenderPath, kProjectPropertiesPathChars, project, FALSE, QZFOLDER_PRERENDER);
  for (int i = 0; i < kPropsFolderNameCount; ++i) ProjectFolders_GetName(project, kPropsFolderNameClasses[i], work->folderNames[i]);
  Copy260(work->discImageName, project->folderSlots[kProjectSlotDiscImageName]);
  Copy260(work->legacyPreviewPath, project->loadedFolderKind4);
  Copy260(work->legacyRecordPath, project->loadedFolderKind5);
  VideoFromSettings(settings, &work->video);
  work->videoBusMedia = FirstVideoBusMedia(project);
  QzLoadString(nullptr, IDS_PROJECT_PROPERTIES, work->title, ARRAYSIZE(work->title));
  return 1;
}

HRESULT ProjectProperties_FillFromDefaults(ProjectPropertiesWorkingCopy* work) {
  if (!work || !work->newProject) return E_POINTER;
  NewProjectSettings* record = work->newProject;
  HRESULT hr = ReplaceSummary(record->summary, &work->summary);
  if (FAILED(hr)) return hr;
  // Marked only after the summary copy succeeded, so a failed fill does not leave the record
  // flagged as being edited.
  record->beingEdited = 1;
  work->audio = record->audio;
  work->audioAtOpen = record->audio;
  work->surround = record->surround;
  work->time = record->time;
  if (SeparateFolders()) {
    Copy260(work->recordPath, record->recordPath);
    Copy260(work->prerenderPath, record->prerenderPath);
    work->recordFolderChosen = record->recordFolderChosen;
  }
  work->video = record->video;
  Copy260(work->cdText, record->cdText);
  work->cdFirstTrack = record->cdFirstTrack;
  QzLoadString(nullptr, IDS_NEW_PROJECT, work->title, ARRAYSIZE(work->title));
  // Counts as changed from the start, even if no page is touched, unlike the fill from an open
  // project.
  work->changed = 1;
  return 1;
}

// Handles one page per call, the lowest dirty index first, so several dirty pages need several
// calls. The being-edited mark is cleared on each call, even when no page is dirty.
HRESULT ProjectProperties_ApplyToDefaults(ProjectPropertiesWorkingCopy* work) {
  if (!work || !work->newProject) return E_POINTER;
  NewProjectSettings* record = work->newProject;
  record->beingEdited = 0;
  int page = 0;
  while (page < kPropsPageCount && !work->pageDirty[page]) ++page;
  if (page == kPropsPageCount) return 0;
  // Cleared before the work is done, so a case that fails has to set it again, as the summary page
  // does.
  work->pageDirty[page] = 0;
  switch (page) {
    case kPropsPageAudio:
      if (AudioProps_Differ(&work->audio, &record->audio)) record->audio = work->audio;
      if (work->surround.resampleQuality != record->surround.resampleQuality)
        record->surround.resampleQuality = work->surround.resampleQuality;
      // Compared without regard to case, so a path differing only in case does not count as a new
      // choice. A real change also records that the folder was chosen.
      if (SeparateFolders() && lstrcmpiW(work->recordPath, record->recordPath) != 0) {
        Copy260(record->recordPath, work->recordPath);
        record->recordFolderChosen = 1;
      }
      return Applied(work);
    case kPropsPageRender:
      record->video = work->video;
      if (SeparateFolders() && lstrcmpW(work->prerenderPath, record->prerenderPath) != 0)
        Copy260(record->prerenderPath, work->prerenderPath);
      return Applied(work);
    case kPropsPageTimeCode:
      // A byte-for-byte comparison. Equal settings return 0 with this page's mark already cleared,
      // so 0 does not prove that later pages are free of changes.
      if (std::memcmp(&work->time, &record->time, sizeof(QZTIMESETTINGS)) == 0) return 0;
      record->time = work->time;
      return Applied(work);
    case kPropsPageSummary:
      if (QzSummary_Compare(work->summary, record->summary) != 0) {
        HRESULT hr = ReplaceSummary(work->summary, &record->summary);
        if (FAILED(hr)) {
          work->pageDirty[page] = 1;  // still to apply
          return hr;
        }
      }
      return Applied(work);
    case kPropsPageNaming:
      Copy260(record->cdText, work->cdText);
      record->cdFirstTrack = work->cdFirstTrack;
      return Applied(work);
    default:
      return Applied(work);
  }
}

// Writes everything at once without looking at the dirty marks, and leaves the working copy as it
// is.
HRESULT ProjectProperties_SaveAsDefaults(const ProjectPropertiesWorkingCopy* work) {
  if (!work) return E_POINTER;
  AppPrefs& prefs = g_appPrefs;
  prefs.defaultMasterBusMode = work->audio.masterBusMode;
  prefs.defaultBusCount = work->audio.busCount;
  prefs.defaultSampleRate = work->audio.sampleRate;
  prefs.defaultBitDepth = static_cast<int32_t>(work->audio.bitDepth);
  prefs.audioEngineSetting = work->surround.resampleQuality;
  prefs.outputFilterSettings[0] = work->surround.lfeLowPass;
  prefs.outputFilterSettings[1] = work->surround.lfeCutoff;
  prefs.outputFilterSettings[2] = work->surround.lfeQuality;
  prefs.defaultTime = work->time;  // time code, tempo and meter
  VideoToPrefs(work->video, &prefs.video);
  // With the preference off, the stored folder paths keep their values.
  if (SeparateFolders()) {
    Copy260(prefs.recordPath, work->recordPath);
    Copy260(prefs.prerenderFolderPath, work->prerenderPath);
  }
  // The reference to an array of five accepts only four-character codes plus terminator; a code of
  // another length does not compile.
  const struct {
    const char (&code)[5];
    wchar_t* text;
  } items[] = {{"IENG", prefs.summaryEngineer},
               {"INAM", prefs.summaryName},
               {"IART", prefs.summaryArtist},
               {"ICOP", prefs.summaryCopyright},
               {"ICMT", prefs.summaryComment}};
  for (const auto& item : items) {
    const wchar_t* text = QzSummary_GetItem(work->summary, QzSummaryCode(item.code));
    // An item missing from the summary clears the stored default, so text from an earlier save
    // does not survive.
    Copy260(item.text, text ? text : L"");
  }
  return 1;
}

void ProjectProperties_FreeWorkingCopy(ProjectPropertiesWorkingCopy* work) {
  if (!work) return;
  QzSummary_Destroy(work->summary);
  // The structure itself stays the caller's; the null keeps a later fill or free from destroying
  // the same summary twice.
  work->summary = nullptr;
}

int VideoPreset_FormatName(wchar_t* destination, int capacity, const QZVIDEOPRESET* preset) {
  if (!destination || capacity <= 0) return 0;
  // Emptied before the remaining checks, so each later return of 0 leaves a terminated, empty
  // text.
  destination[0] = 0;
  if (!preset) return 0;
  const wchar_t* format = QzGetString(nullptr, IDS_VIDEO_PRESET_NAME);
  const wchar_t* name = QzGetString(nullptr, preset->nameId);
  if (!format || !*format) return 0;
  std::wstring text = QzFormat(format, name ? name : L"", preset->width, preset->height, preset->frameRate);
  lstrcpynW(destination, text.c_str(), capacity);
  // Measured after the cut: a capacity of 10 gives at most 9, even when the full text is longer.
  return lstrlenW(destination);
}
