/*
 * Gathers the settings for a new project, lets the user or installed answers change them, and
 * builds the project from the result. The usual order is fill, ask, create and free; the settings
 * own a summary handle from the fill until the free. Creation works through g_appPrefs: the
 * settings are saved as the defaults, the project is made from them, and the previous preferences
 * are put back.
 */
#include "shell/files/newprojectsheet.h"

#include <cstring>
#include <memory>
#include <new>

#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/edit/projectproperties.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "shell/files/newprojectchoice.h"
#include "shell/files/projectproperties/projectpropertiessheet.h"

namespace {

constexpr int kTextChars = 260;

void SetSummary(HQZSUMMARY summary, const char (&code)[5], const wchar_t* text) {
  // Null or empty text sets no item at all.
  if (text && text[0]) QzSummary_SetItem(summary, QzSummaryCode(code), text);
}

// This and InitNew are the apply and init callbacks the sheet gets for a new project; both work on
// the defaults instead of on an open project.
HRESULT ApplyNew(ProjectPropertiesWorkingCopy* work) { return ProjectProperties_ApplyToDefaults(work); }
HRESULT InitNew(ProjectPropertiesWorkingCopy* work) { return ProjectProperties_FillFromDefaults(work); }

// The settings as the New Project answers see them, and back.
void ToChoice(const NewProjectSettings& s, NewProjectChoice* c) {
  *c = NewProjectChoice{};
  c->width = s.video.width;
  c->height = s.video.height;
  c->frameRate = s.video.frameRate;
  c->sampleRate = s.audio.sampleRate;
  c->bitDepth = static_cast<int32_t>(s.audio.bitDepth);
  c->tempo = s.time.tempo;
  const wchar_t* title = QzSummary_GetItem(s.summary, QzSummaryCode("INAM"));
  const wchar_t* artist = QzSummary_GetItem(s.summary, QzSummaryCode("IART"));
  // An item the summary does not hold comes back as null and becomes an empty text.
  lstrcpynW(c->title, title ? title : L"", kTextChars);
  lstrcpynW(c->artist, artist ? artist : L"", kTextChars);
}

void FromChoice(const NewProjectChoice& c, NewProjectSettings* s) {
  s->video.width = c.width;
  s->video.height = c.height;
  s->video.frameRate = c.frameRate;
  // The choice has one frame rate, so the time settings get the same value as the video.
  s->time.frameRate = c.frameRate;
  s->audio.sampleRate = c.sampleRate;
  s->audio.bitDepth = static_cast<uint32_t>(c.bitDepth);
  s->time.tempo = c.tempo;
  // Title and artist are passed on even when empty, where SetSummary would leave the earlier item
  // in place.
  QzSummary_SetItem(s->summary, QzSummaryCode("INAM"), c.title);
  QzSummary_SetItem(s->summary, QzSummaryCode("IART"), c.artist);
}

}  // namespace

// Overwrites the structure without freeing it, so settings filled before must go through
// NewProject_FreeSettings first. On success the caller owns the summary and has to free it the
// same way.
HRESULT NewProject_FillDefaults(NewProjectSettings* s) {
  if (!s) return E_INVALIDARG;
  *s = NewProjectSettings{};
  const AppPrefs& prefs = g_appPrefs;
  s->audio.masterBusMode = prefs.defaultMasterBusMode;
  s->audio.busCount = prefs.defaultBusCount;
  s->audio.sampleRate = prefs.defaultSampleRate;
  s->audio.bitDepth = static_cast<uint32_t>(prefs.defaultBitDepth);
  s->surround = {prefs.audioEngineSetting, prefs.outputFilterSettings[0], prefs.outputFilterSettings[1],
                 prefs.outputFilterSettings[2]};
  s->time = prefs.defaultTime;
  lstrcpynW(s->recordPath, prefs.recordPath, kTextChars);
  lstrcpynW(s->prerenderPath, prefs.prerenderFolderPath, kTextChars);
  const AppVideoPrefs& v = prefs.video;
  ProjectPropsVideo& video = s->video;
  video.templateIndex = 0;
  video.pixelFormat = v.pixelFormat;
  video.width = v.width;
  video.height = v.height;
  video.rotation = v.rotation;
  video.frameRate = v.frameRate;
  video.fieldWord = v.fieldWord;
  video.pixelAspect = v.pixelAspect;
  video.extensionWord = v.extensionWord;
  video.compositingGamma = v.compositingGamma;
  video.idleQuality = v.idleQuality;
  video.playbackQuality = v.playbackQuality;
  // A stored quality that is not a valid one is replaced by good, so it does not reach the
  // project.
  video.renderQuality = RenderQuality_IsValid(v.renderQuality) ? v.renderQuality : kRenderQualityGood;
  std::memcpy(video.previewSwitches, v.previewSwitches, sizeof(video.previewSwitches));
  std::memcpy(video.quads, v.quads, sizeof(video.quads));
  video.motionBlurValue = v.motionBlurValue;
  video.motionBlurAmount = v.motionBlurAmount;
  video.motionBlurType = v.motionBlurType;
  video.stereoMode = v.stereoMode;
  std::memcpy(video.stereo, v.stereo, sizeof(video.stereo));
  s->cdFirstTrack = 1;
  HRESULT hr = QzSummary_Create(&s->summary);
  if (FAILED(hr)) return hr;
  SetSummary(s->summary, "IENG", prefs.summaryEngineer);
  SetSummary(s->summary, "INAM", prefs.summaryName);
  SetSummary(s->summary, "IART", prefs.summaryArtist);
  SetSummary(s->summary, "ICOP", prefs.summaryCopyright);
  SetSummary(s->summary, "ICMT", prefs.summaryComment);
  return S_OK;
}

void NewProject_FreeSettings(NewProjectSettings* s) {
  if (!s) return;
  QzSummary_Destroy(s->summary);
  s->summary = nullptr;
}

// Returns 0 to go on and 1 for no project: null settings, a cancelled question or an answer with
// values out of range. With answers installed, no window opens, and the settings change only after
// the answer has passed the check.
int NewProject_AskSettings(HWND owner, NewProjectSettings* s) {
  if (!s) return 1;
  if (INewProjectAnswers* answers = NewProjectDialog_InstalledAnswers()) {
    NewProjectChoice choice;
    ToChoice(*s, &choice);
    if (answers->AnswerNewProject(&choice) != IDOK || !NewProjectChoice_IsValid(choice)) return 1;
    FromChoice(choice, s);
    if (choice.saveAsDefaults) {
      // The working copy points at the settings just changed, so what is saved as defaults
      // includes the choice.
      ProjectPropertiesWorkingCopy work{};
      work.newProject = s;
      ProjectProperties_FillFromDefaults(&work);
      ProjectProperties_SaveAsDefaults(&work);
      ProjectProperties_FreeWorkingCopy(&work);
    }
    return 0;
  }
  ProjectProperties_ShowDialog(owner, kSheetPageVideo, InitNew, ApplyNew, ProjectProps_SaveAsDefaults, nullptr, s);
  // The sheet's OK applies every page it showed, which ends the edit.
  return s->beingEdited ? 1 : 0;
}

QZPROJECT* NewProject_CreateFromSettings(const NewProjectSettings& settings) {
  // The project is made from the defaults for new projects: they are the
  // settings while it is made.
  std::unique_ptr<AppPrefs> saved(new (std::nothrow) AppPrefs(g_appPrefs));
  // Without a saved copy the preferences could not be restored, so it gives up before changing
  // them.
  if (!saved) return nullptr;
  // The working copy needs a pointer it may write through, and the caller's settings are const.
  NewProjectSettings copy = settings;
  ProjectPropertiesWorkingCopy work{};
  work.newProject = &copy;
  QZPROJECT* project = nullptr;
  if (SUCCEEDED(ProjectProperties_FillFromDefaults(&work))) {
    ProjectProperties_SaveAsDefaults(&work);
    // Set after the save so that it has the last word: the time frame rate follows the video's,
    // whatever the time settings hold.
    g_appPrefs.defaultTime.frameRate = settings.video.frameRate;
    project = Project_Create(TRUE, 0);
  }
  ProjectProperties_FreeWorkingCopy(&work);
  // Runs on success and on failure alike. The whole structure is replaced, so any other change
  // made to g_appPrefs during creation is lost too.
  g_appPrefs = *saved;
  if (project) {
    // The CD text and first track are written straight to the finished project. A first track of 0
    // counts as unset and becomes 1, while 5 stays 5.
    lstrcpynW(project->cdLayoutText, settings.cdText, kTextChars);
    project->cdFirstTrack = settings.cdFirstTrack ? settings.cdFirstTrack : 1;
  }
  return project;
}
