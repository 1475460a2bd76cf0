// The Project Properties sheet (File.Properties, and File.New on a new
// project's settings): Video, Audio, Ruler, Summary and Audio CD pages over
// one working copy (model/edit/projectpropswork.h), and the Internal page of
// folder settings when Shift is held as the sheet opens. The pages never touch
// the project; each page the user applies goes to the apply callback. For
// the current project the whole sheet runs inside one undo step, so Cancel
// leaves everything as it was and one Undo takes back what OK applied.
#pragma once

#include <windows.h>

#include "model/edit/projectpropswork.h"
#include "shell/files/projectproperties/projectpropertiesruler.h"

struct QZPROJECT;

// The pages' dialog templates, in sheet order.
enum : UINT {
  IDD_PROPS_VIDEO = 206,
  IDD_PROPS_AUDIO = 263,
  IDD_PROPS_RULER = 195,
  IDD_PROPS_SUMMARY = 177,
  IDD_PROPS_AUDIO_CD = 189,
};
enum ProjectPropsSheetPage : int {
  kSheetPageVideo = 0,
  kSheetPageAudio,
  kSheetPageRuler,
  kSheetPageSummary,
  kSheetPageAudioCd,
  kSheetPageInternal,  // only with Shift held
  kSheetPageCount
};

// Controls.
enum : int {
  IDC_PROPS_START_ALL_NEW = 1062,
  IDC_VIDEO_TEMPLATE = 1228,
  IDC_VIDEO_SAVE_TEMPLATE = 32791,
  IDC_VIDEO_DELETE_TEMPLATE = 32805,
  IDC_VIDEO_MATCH_MEDIA = 1769,
  IDC_VIDEO_WIDTH = 1504,
  IDC_VIDEO_HEIGHT = 1507,
  IDC_VIDEO_FIELD_ORDER = 1241,
  IDC_VIDEO_PIXEL_ASPECT = 1260,
  IDC_VIDEO_FRAME_RATE = 1505,
  IDC_VIDEO_ROTATION = 2073,
  IDC_STEREO_LABEL = 2208,
  IDC_STEREO_MODE = 2209,
  IDC_STEREO_SWAP = 2210,
  IDC_STEREO_CROSSTALK_LABEL = 2211,
  IDC_STEREO_CROSSTALK = 2212,
  IDC_STEREO_CROSSTALK_VALUE = 2213,
  IDC_STEREO_APPLY_WHEN_RENDERING = 2214,
  IDC_VIDEO_PIXEL_FORMAT = 1511,
  IDC_VIDEO_GAMMA = 1510,
  IDC_VIDEO_RENDER_QUALITY = 1294,
  IDC_VIDEO_MOTION_BLUR = 1218,
  IDC_VIDEO_DEINTERLACE = 1517,
  IDC_VIDEO_ADAPT_SOURCE = 1063,
  IDC_VIDEO_PRERENDER_FOLDER = 1056,
  IDC_VIDEO_PRERENDER_BROWSE = 1057,
  IDC_VIDEO_PRERENDER_FREE = 1058,
  IDC_AUDIO_MASTER_MODE = 1345,
  IDC_AUDIO_BUS_COUNT = 1350,
  IDC_AUDIO_BUS_SPIN = 1352,
  IDC_AUDIO_LFE_LOW_PASS = 1001,
  IDC_AUDIO_LFE_CUTOFF_LABEL = 1654,
  IDC_AUDIO_LFE_CUTOFF = 1117,
  IDC_AUDIO_LFE_QUALITY_LABEL = 1690,
  IDC_AUDIO_LFE_QUALITY = 1078,
  IDC_AUDIO_RECORD_FOLDER = 1317,
  IDC_AUDIO_RECORD_BROWSE = 1183,
  IDC_AUDIO_RECORD_FREE = 1455,
  IDC_AUDIO_SAMPLE_RATE = 1341,
  IDC_AUDIO_BIT_DEPTH = 1342,
  IDC_AUDIO_QUALITY = 1343,
  IDC_CD_UPC = 1355,
  IDC_CD_FIRST_TRACK = 1725,
};

// Messages of the Video page.
enum : UINT {
  IDS_TEMPLATE_NEEDS_NAME = 1578,
  IDS_TEMPLATE_RENAME_UNTITLED = 1579,
  IDS_TEMPLATE_BUILT_IN = 1580,
  IDS_TEMPLATE_SAME_AS_BUILT_IN = 1581,
  IDS_TEMPLATE_SAME_AS_USER = 1582,
  IDS_TEMPLATE_OVERWRITE = 1583,
  IDS_TEMPLATE_SAVE_FAILED = 1584,
  IDS_TEMPLATE_DELETE_BUILT_IN = 1585,
  IDS_TEMPLATE_DELETE_FAILED = 1586,
  IDS_MATCH_MEDIA_TITLE = 1592,
  IDS_MATCH_MEDIA_NO_VIDEO = 3801,
  IDS_TEMPLATE_UNTITLED = 17178,
  IDS_PRERENDER_FOLDER_TITLE = 16247,
  IDS_RECORD_FOLDER_TITLE = 16248,
  IDS_FOLDER_FREE_SPACE = 3833,   // "%s free"
};
// The pixel formats of the Video page's list: 8-bit, and 32-bit floating
// point with video levels (no compositing gamma) or full range.
enum : int { kPixelChoice8Bit = 0, kPixelChoiceFloatVideo, kPixelChoiceFloatFull };
constexpr int32_t kPixelType8Bit = 28;
constexpr double kVideoGamma = 1.0 / 0.45;
// The undo step the sheet runs in.
constexpr int kUndoOpProjectProperties = 170;

typedef HRESULT (*ProjectPropsCallback)(ProjectPropertiesWorkingCopy* work);

// Shows the sheet modally on `start` (a larger index opens the last page):
// 1 when the apply callback changed the target, else 0; 0 at once while
// another sheet is open or audio is recording. `project` is the project the
// pages describe (null in new-project mode, which has no Apply button and
// edits `newProject`). With the start-all-new box ticked on any page
// `saveDefaults` stores the settings (also after Cancel).
int ProjectProperties_ShowDialog(HWND owner, int start, ProjectPropsCallback init, ProjectPropsCallback apply,
                                 ProjectPropsCallback saveDefaults, QZPROJECT* project,
                                 NewProjectSettings* newProject);

// The callbacks for an open project: fill from it, write the pending page into it.
HRESULT ProjectProps_InitFromProject(ProjectPropertiesWorkingCopy* work);
HRESULT ProjectProps_Apply(ProjectPropertiesWorkingCopy* work);
// The start-all-new-projects box: the settings become the defaults for new projects.
HRESULT ProjectProps_SaveAsDefaults(ProjectPropertiesWorkingCopy* work);

// Answers the sheet in its place (the frame's tests): it gets the project
// and returns what the sheet would (0 nothing changed). Installing null
// brings the sheet back; the answers replaced are returned.
struct IProjectPropertiesAnswers {
  virtual int AnswerProjectProperties(QZPROJECT* project) = 0;

 protected:
  ~IProjectPropertiesAnswers() = default;
};
IProjectPropertiesAnswers* ProjectProperties_InstallAnswers(IProjectPropertiesAnswers* answers);

// The sheet while it is open (tests drive it by messages), else null.
HWND ProjectProperties_OpenSheet();

// The user video templates' store: a key of the program's settings (tests
// give one of their own; null takes the program's back).
void ProjectProperties_SetTemplateStore(const wchar_t* product);
