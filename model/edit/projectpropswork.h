// The working copy that the project-properties sheet edits, the settings
// record of a new project (File New) and a video format preset row.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzsummary.h"
#include "model/mixer/audioproperties.h"
#include "framework/appprefs.h"
#include "framework/videoprefs.h"

struct QZPROJECT;
struct QZMEDIA;

// The surround output settings of a project: resample quality, LFE low-pass
// on, LFE cutoff in Hz and the LFE filter quality (0 to 2).
struct ProjectSurroundSettings {
  int32_t resampleQuality;
  int32_t lfeLowPass;
  int32_t lfeCutoff;
  int32_t lfeQuality;
};
constexpr int32_t kLfeCutoffMin = 20;
constexpr int32_t kLfeCutoffMax = 240;
constexpr int32_t kLfeQualityMax = 2;

// The video format block: the active video context's format, preview and
// stereoscopic settings.
struct ProjectPropsVideo {
  int32_t templateIndex;
  int32_t pixelFormat;
  int32_t width;
  int32_t height;
  int32_t rotation;
  double frameRate;
  int32_t fieldWord;
  double pixelAspect;
  uint32_t extensionWord;
  double compositingGamma;
  int32_t idleQuality;
  int32_t playbackQuality;
  int32_t renderQuality;  // full-resolution rendering quality, 1 draft to 4 best
  int32_t previewSwitches[4];
  uint8_t quads[4][16];
  int32_t motionBlurValue;
  double motionBlurAmount;
  int32_t motionBlurType;
  int32_t deinterlaceMethod;
  int32_t adaptSourceMedia;
  int32_t stereoMode;
  QZSTEREOSETTINGS stereo[kStereoModeCount];
};

// Pages of the sheet, in the order their changes are applied.
enum ProjectPropsPage : int {
  kPropsPageAudio = 0,
  kPropsPageRender,
  kPropsPageTimeCode,
  kPropsPageSummary,
  kPropsPageNaming,
  kPropsPageOther,
  kPropsPageCount
};

// The folder kinds the sheet shows, in the order of `ProjectPropertiesWorkingCopy::folders`.
constexpr int kPropsFolderKinds[] = {0, 1, 2, 5, 3, 4, 16, 7, 6, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22};
constexpr int kPropsFolderCount = static_cast<int>(sizeof(kPropsFolderKinds) / sizeof(kPropsFolderKinds[0]));
// The folder classes whose subfolder names the sheet shows, in the order of
// `ProjectPropertiesWorkingCopy::folderNames`: media, generated music,
// rendered media, recordings, render, prerender, disc images, disc burn images.
constexpr int kPropsFolderNameClasses[] = {2, 3, 4, 6, 7, 5, 8, 9};
constexpr int kPropsFolderNameCount =
    static_cast<int>(sizeof(kPropsFolderNameClasses) / sizeof(kPropsFolderNameClasses[0]));
// The project's folder slot that holds the disc burn image's file name.
constexpr int kProjectSlotDiscImageName = 4;

// The settings a new project is created with (File New).
struct NewProjectSettings {
  QZAUDIOPROPS audio;
  HQZSUMMARY summary;                // owned
  ProjectSurroundSettings surround;
  QZTIMESETTINGS time;
  wchar_t recordPath[260];           // recorded files, used with separate folders
  wchar_t prerenderPath[260];
  int32_t recordFolderChosen;
  ProjectPropsVideo video;
  wchar_t cdText[260];
  int32_t cdFirstTrack;
  int32_t beingEdited;               // set while the sheet edits the record
};

struct ProjectPropertiesWorkingCopy {
  HWND owner;
  wchar_t title[32];
  QZPROJECT* project;                // target: an open project
  NewProjectSettings* newProject;    // target: the settings of a new project
  QZAUDIOPROPS audio;                // being edited
  QZAUDIOPROPS audioAtOpen;          // as they were when the sheet opened
  ProjectSurroundSettings surround;
  HQZSUMMARY summary;                // owned
  wchar_t cdText[260];
  int32_t cdFirstTrack;
  QZTIMESETTINGS time;
  wchar_t projectPath[260];
  wchar_t oldBaseFolder[260];
  wchar_t newBaseFolder[260];
  wchar_t folders[kPropsFolderCount][260];  // by kPropsFolderKinds
  wchar_t recordPath[260];
  wchar_t prerenderPath[260];
  int32_t recordFolderChosen;
  ProjectPropsVideo video;
  QZMEDIA* videoBusMedia;            // the first media of the video bus track, or null
  int32_t pageDirty[kPropsPageCount];
  int32_t pending;                   // a page holds changes not yet applied
  int32_t changed;                   // something was applied
  int32_t centred;                   // the sheet was centred on its owner
  // The internal folder settings (shown on request): subfolder names by
  // kPropsFolderNameClasses, the disc burn image's file name and the folders
  // an older project file named for prerendered and recorded files.
  wchar_t folderNames[kPropsFolderNameCount][260];
  wchar_t discImageName[260];
  wchar_t legacyPreviewPath[260];
  wchar_t legacyRecordPath[260];
};

// A built-in video format preset: a name resource, the frame size and rate.
struct QZVIDEOPRESET {
  UINT nameId;
  uint32_t width;
  uint32_t height;
  double frameRate;
};
