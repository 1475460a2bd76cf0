// At start-up, when the command line opened nothing: the previous project is
// opened again, as the preferences ask, and the start-up commands that the
// preferences ask for are queued.
#pragma once

#include <windows.h>

#include "kernel/vocabulary/commandids.h"

struct AppPrefs;

// The project to open again, or null: only when no other instance was up,
// the welcome screen is off, the preference to open the previous project is
// on and the previous project's file still exists.
const wchar_t* App_LastProjectToReopen(const AppPrefs& prefs, BOOL otherInstanceRunning);
// Opens that project (S_FALSE when there is none to open).
HRESULT App_ReopenLastProject();
// Queues the welcome screen (when on) or the tutorial (when on and the
// welcome screen is off) as start-up commands.
void App_QueuePreferredStartupCommands();

enum : unsigned {
  kCommandWelcomeScreen = CMD_HELP_WELCOME_SCREEN,
  kCommandGettingStartedTutorial = CMD_HELP_TUTORIAL,
};
