#include "shell/files/lastproject.h"

#include "framework/appprefs.h"
#include "kernel/fileio/qzpathname.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/files/projectfiles.h"

const wchar_t* App_LastProjectToReopen(const AppPrefs& prefs, BOOL otherInstanceRunning) {
  if (otherInstanceRunning || prefs.startup.showWelcomeScreen || !prefs.startup.openPreviousProject) return nullptr;
  if (!prefs.lastOpenProject[0]) return nullptr;
  // A project deleted or moved since the last run is not reopened.
  return QzDoesFileExist(prefs.lastOpenProject) ? prefs.lastOpenProject : nullptr;
}

HRESULT App_ReopenLastProject() {
  const wchar_t* path = App_LastProjectToReopen(g_appPrefs, g_appState.otherInstanceRunning);
  if (!path) return S_FALSE;
  // The open may replace the preference: keep the path for the open and its error box.
  wchar_t copy[MAX_PATH];
  lstrcpynW(copy, path, MAX_PATH);
  return App_OpenProjectFile(copy);
}

void App_QueuePreferredStartupCommands() {
  if (g_appPrefs.startup.showWelcomeScreen) {
    Frame_QueueStartupCommand(kCommandWelcomeScreen, 0);
  } else if (g_appPrefs.startup.showGettingStartedTutor) {
    Frame_QueueStartupCommand(kCommandGettingStartedTutorial, 1);
  }
}
