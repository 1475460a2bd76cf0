// Loading and saving the preference block through the settings store: the
// defaults first, then every stored value of its field's kind (a damaged or
// foreign value is left at its default), the version check, then the
// validation, which holds every number in its range; each stored value not
// taken as it stood is named in a line of the debug output
// (shell/prefs/prefsloadlog.h). On save only the values that differ from the
// defaults.
#pragma once

#include <windows.h>

#include "kernel/base/qzmetric.h"
#include "prefs/validate/appprefsvalidate.h"  // AppPrefs_Defaults, the validation the load ends with

struct AppPrefs;

// The user colour sets' stored part (skins/skincolours.h): the standard
// colours' and the program scheme's.
constexpr int kPrefMetricStandardColourSet = 11103;
constexpr int kPrefMetricCustomColourSet = 11104;
// Reads both sets (a missing or foreign one, or a null key, gives the
// set's defaults).
void ColourSets_LoadFrom(HQZMETRIC key);
// Writes each set that differs from its defaults and deletes the others.
void ColourSets_SaveTo(HQZMETRIC key);

// Loads `block` from `key` (the "Application" key). `reset` in: load the
// defaults; out: set when the block was reset (asked, the reset preference,
// or another version). Returns 1.
int AppPrefs_LoadFrom(HQZMETRIC key, AppPrefs* block, BOOL* reset);
// The load of a start: AppPrefs_LoadFrom, then the colour sets; when the
// block was reset the sets take their defaults and the stored window
// placements and layouts go (shell/prefs/storedplacements.h).
int AppPrefs_LoadAndForget(HQZMETRIC key, AppPrefs* block, BOOL* reset);
// The save of a run: AppPrefs_SaveTo, then the colour sets.
int AppPrefs_SaveAll(HQZMETRIC key, AppPrefs* block);
// Writes the values that differ from the defaults and deletes the others
// (rows that are always written excepted); clears the running marker. 1.
int AppPrefs_SaveTo(HQZMETRIC key, AppPrefs* block);
// The block's checksum as the save stores it: the program's CRC-32 (start 0)
// of the start-up preferences from "Reset all settings on startup" on.
uint32_t AppPrefs_Checksum(const AppPrefs& block);
// The shell's preferences beside the block (shell/app/shellprefs.h); missing
// values keep their defaults, the checksum is always written.
struct ShellPrefs;
void ShellPrefs_LoadFrom(HQZMETRIC key, ShellPrefs* prefs);
void ShellPrefs_SaveTo(HQZMETRIC key, const ShellPrefs& prefs);

// The program's block (and the shell's preferences) with the program's key;
// the save stores the block's checksum.
int AppPrefs_Load(AppPrefs* block, BOOL* reset);
int AppPrefs_Save(AppPrefs* block);

// The colour scheme as its preferences (and a command-line colour option)
// ask, outside no-window mode; a missing or damaged skins file leaves the
// built-in scheme with an entry in the skin error log.
HRESULT AppPrefs_ApplyColourSet();

