// The program's own preferences of the preference block: its version word,
// start-up, splash, the previous project, folders, autosave, the external
// editors and the periodic user-interface tick.
#pragma once

#include <cstdint>

constexpr int32_t kAppPrefsVersion = 408;

struct AppStartupPrefs {
  int32_t version = kAppPrefsVersion;
  int32_t resetOnStartup = 0;            // "Reset all settings on startup"
  int32_t hideSplash = 0;                // "Hide logo splash screen on startup"
  uint32_t minSplashTimeMs = 3000;       // "Min Splash Time (ms)"
  int32_t openPreviousProject = 1;       // open the previous project at start-up
  int32_t runningMarker = 0;             // set while the program runs; a crash leaves it set
  wchar_t tempFolder[260] = {};          // undo, preview and recovery files
  wchar_t projectsFolder[260] = {};      // "Projects Folder Path"
  wchar_t soundEditor[260] = {};         // "Sound Editor"
  int32_t soundEditorDirect = 0;         // open the audio editor in direct mode
  uint32_t maxRecentFiles = 6;           // "Maximum Recent Files in Menu"
  uint32_t skinId = 1;                   // "Skin ID (0 to 9)"
  int32_t enableAutoSave = 1;            // "Enable AutoSave"
  uint32_t autoSaveIntervalMs = 300000;  // "msAutoSaveInterval"
  int32_t createProjectBackups = 1;      // "Create project file backups (.tav.bak)"
  int32_t enableOrvikExplorer = 1;       // "Enable ORVIK Explorer"
  int32_t enableDeviceExplorer = 1;      // "Enable Device Explorer"
  // The Explorer pane's refreshes: after the program writes a file into a
  // folder (network folders only with the second switch), and when a disc
  // or other removable medium comes or goes.
  int32_t explorerAutoRefresh = 1;             // "Explorer Auto Refresh"
  int32_t explorerRefreshNetwork = 0;          // "Refresh network drive if auto-refresh on"
  int32_t explorerRefreshOnMediaChange = 1;    // "Refresh Explorer on Media Change"
  int32_t useMediaDatabase = 1;          // start the media database (takes effect after a restart)
  int32_t enableJoystick = 1;            // "Enable joystick support"
  int32_t checkFileAssociations = 1;     // check the project file associations at start-up
  int32_t showWelcomeScreen = 0;         // "Show Welcome Screen On Startup"
  int32_t showGettingStartedTutor = 0;   // "Show Getting Started Tutor"
  uint32_t maxStartupModalDialogs = 4;   // "Maximum Modal Dialogs Shown at App Init"
  int32_t releaseMediaWhenInactive = 0;  // close media files while another program is active
  uint32_t uiTickIntervalMs = 50;        // "UI Tick Interval (ms)": the periodic idle callback
  int32_t useMultiMonitorApis = 1;       // "Use Multi Monitor API's"
  wchar_t videoPluginPath[260] = L"Video Plug-Ins";  // "Video Plug-In Path"
  uint32_t maxTemplateMruEntries = 20;   // "cMaxTemplateMRUEntries"
  int32_t resetMarker = 0;               // the block was reset at this start (not stored)
  int32_t audioEditorKind = 0;           // of "Sound Editor", found by the validation (not stored): 0 another
                                         // program, 1 the maker's audio editor, 2 its build without direct mode
  int32_t audioEditorRecent = 0;         // the maker's audio editor is a recent release (not stored)
};
