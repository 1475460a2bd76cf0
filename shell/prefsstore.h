// Loading and saving the preference block through the settings store: the
// defaults first, then every stored value that is valid for its field (a
// damaged or foreign value is clamped to its range or left at its default),
// the version check, and on save only the values that differ from the
// defaults.
#pragma once

#include <windows.h>

#include "kernel/qzmetric.h"

struct AppPrefs;

// Loads `block` from `key` (the "Application" key). `reset` in: load the
// defaults; out: set when the block was reset (asked, the reset preference,
// or another version). Returns 1.
int AppPrefs_LoadFrom(HQZMETRIC key, AppPrefs* block, BOOL* reset);
// Writes the values that differ from the defaults and deletes the others
// (rows that are always written excepted); clears the running marker. 1.
int AppPrefs_SaveTo(HQZMETRIC key, AppPrefs* block);

// The program's block with the program's key.
int AppPrefs_Load(AppPrefs* block, BOOL* reset);
int AppPrefs_Save(AppPrefs* block);

// The defaults image.
const AppPrefs& AppPrefs_Defaults();
