// Small routines the pages of the Preferences dialog call while they set up,
// read, validate and apply their controls: the Japanese locale check, the
// projects folder that must be writable, the default cap of the dynamic RAM
// preview, the recent-files controls of the General page, the full-screen
// video settings, the spinners of the Video and Editing pages and the list
// lookups of the Display page. They work on the dialog's working copy of the
// settings.
#pragma once

#include <windows.h>

#include <cstdint>

// The settings the routines touch (the working copy the dialog edits).
struct PrefsPageSettings {
  int32_t recentFilesMenu = 1;
  int32_t maxRecentFiles = 6;            // 1 to 9
  wchar_t projectsFolder[MAX_PATH] = {};
  wchar_t tempFolder[MAX_PATH] = {};
  uint32_t maxRamPreviewMB = 0;
  uint32_t maxRenderThreads = 4;         // 1 to 16
  double titleSafe = 0.1, actionSafe = 0.05;  // fractions; the page shows percent 0 to 40
  uint32_t gridDivisionsH = 0, gridDivisionsV = 0;  // 0 to 20
  int32_t fullScreenDisplay = 0;
  int32_t fullScreenMode = 1;            // 1 during playback only, 2 always
  uint32_t fullScreenWidth = 0, fullScreenHeight = 0, fullScreenBits = 0;  // bits 0: the current depth
  int32_t legacyPathBehavior = 1;
  int32_t changed = 0;
};

// Control ids of the pages.
enum : WORD {
  kPrefsRecentFilesBox = 1448, kPrefsRecentFilesEdit = 1450, kPrefsRecentFilesSpin = 1452,
  kPrefsTempFolderEdit = 1316, kPrefsTempFolderSpace = 1454,
  kPrefsFullScreenBox = 1622, kPrefsFullScreenDevices = 1613, kPrefsFullScreenPlayback = 1618,
  kPrefsFullScreenAlways = 1620, kPrefsFullScreenResolutions = 1616, kPrefsFullScreenCurrentDepth = 1392,
  kPrefsFullScreenLabel = 1623, kPrefsFullScreenResolutionLabel = 1624,
  kPrefsTitleSafeSpin = 1303, kPrefsActionSafeSpin = 1307, kPrefsGridVSpin = 1311, kPrefsGridHSpin = 1313,
  kPrefsRamPreviewSpin = 1315, kPrefsRenderThreadsSpin = 1316,
  kPrefsEnvelopeTypeList = 1852, kPrefsTrackList = 1853, kPrefsAlignmentList = 1989,
  kPrefsStillEdit = 1760, kPrefsStillSpin = 1761, kPrefsOverlapEdit = 1583, kPrefsOverlapSpin = 1596,
  kPrefsEnvelopeFadeEdit = 1584, kPrefsEnvelopeFadeSpin = 1597, kPrefsCdGapEdit = 1822, kPrefsCdGapSpin = 1825,
  kPrefsOverlapAlignList = 1601, kPrefsEnvelopeFadeAlignList = 1603, kPrefsShuttleSpeedList = 1602,
};
// The Editing page's lists: their first texts (three each, in order).
enum : UINT {
  kPrefsOverlapAlignTexts = 16878,       // before the cut, centred on it, after it
  kPrefsEnvelopeFadeAlignTexts = 17425,  // outside, centred, inside
  kPrefsShuttleSpeedTexts = 17833,       // slow, medium, fast
};

bool Prefs_IsJapaneseLocaleInstalled();
// Makes the folder writable: the folder itself, else the default project
// folder (`defaultFolder`, when given and the legacy behaviour is off), else
// `programFolder`, else the system's temporary folder.
void Prefs_ValidateProjectsFolder(wchar_t* path, int capacity, const PrefsPageSettings& settings,
                                  const wchar_t* defaultFolder, const wchar_t* programFolder);
bool Folder_IsWritable(const wchar_t* folder);
// The largest dynamic RAM preview offered by default, in MB: min(M / 4, (M - 384) / 2)
// held to 64..350, M the physical memory in MB capped at 2,048.
uint32_t Prefs_DefaultMaxRamPreview();
uint32_t Prefs_RamPreviewCapFor(uint32_t memoryMB);

void Prefs_InitRecentFilesControls(PrefsPageSettings* settings, HWND dialog);
// A scroll of the spinner (code SB_*; 8 and 9 read the edit first).
void Prefs_OnRecentFilesSpin(PrefsPageSettings* settings, int code, HWND spinner, HWND dialog);
void Prefs_ApplyRecentFiles(HWND dialog, PrefsPageSettings* settings);
// The full-screen dialog's controls; `devices` display devices listed.
void Prefs_UpdateFullScreenControls(PrefsPageSettings* settings, HWND dialog);
// The Video page's spinners: 1 always.
int Prefs_OnVideoPageSpin(HWND dialog, int code, HWND spinner, PrefsPageSettings* settings, uint32_t ramMaximum);
// The Editing page's spinners attached to their edits, from 0 to their
// maximum, at the default values' positions (the still image length, the
// cut-to-overlap conversion and the envelope fade in milliseconds, the pause
// between CD tracks in frames), and its three lists filled; a control the
// dialog lacks is left out.
void Prefs_InitEditingControls(HWND dialog);
// The index of the first item of the combo box whose item data is the value, or -1.
int Prefs_FindComboItem(HWND dialog, int comboId, LPARAM value);
// A resolution item's data: width in bits 0-12, height 13-25, bits per pixel 26-31.
LPARAM Prefs_ResolutionData(uint32_t width, uint32_t height, uint32_t bits);
