// The question a start with Shift and Ctrl held asks before the settings are
// read: reset every preference to its default (No is the default button),
// with a check box that deletes all the settings the program keeps as well
// (the whole stored settings tree: placements, layouts, plug-in lists,
// devices' settings).
#pragma once

#include <windows.h>

enum class ResetChoice {
  kKeep,               // No, or the keys were not held
  kResetPreferences,   // Yes: the preference block loads as defaults
  kDeleteAllSettings,  // Yes with the check box ticked
};

// Asks when Shift and Ctrl are both held now and the program has a window
// (never in no-window mode). An installed question box answers Yes or No in
// place of the user (no check box then).
ResetChoice ResetQuestion_AskAtStart();
// Deletes every stored setting for kDeleteAllSettings; the other choices
// change nothing. Whether a reset of the preferences is to follow.
bool ResetQuestion_Apply(ResetChoice choice);
