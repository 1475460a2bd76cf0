// The frame's side of a preference commit: the main window (none when the
// program runs without one) and the shortcut texts of its menu.
#pragma once

class IPrefsCommitHost;

IPrefsCommitHost* PrefsCommitHost_Service();
