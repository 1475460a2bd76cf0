// The frame's side of a preference commit: the main window (none when the
// program runs without one) and the shortcut texts of its menu; and the help
// topic a page of the Preferences asks for.
#pragma once

#include <windows.h>

class IPrefsCommitHost;

IPrefsCommitHost* PrefsCommitHost_Service();
// A page's help topic through the program's help (prefs/pages/prefspage.h).
void PrefsHelp_ShowTopic(HWND page, int topic);
