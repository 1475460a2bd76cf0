// The frame's side of a preference commit: the main window (none when the
// program runs without one) and the shortcut texts of its menu; and the help
// skin images and help topics the pages of the Preferences ask for.
#pragma once

#include <windows.h>

class IPrefsCommitHost;
class IPrefsPageHost;

IPrefsCommitHost* PrefsCommitHost_Service();
// The pages' host (prefs/pages/prefspage.h): the frame's skin images, the
// program's help.
IPrefsPageHost* PrefsPageHost_Service();
