// The built-in command-name tables, each ended by a row whose name is null.
#pragma once

#include "ui/keymap/keybinding.h"

extern const KeyCommandDesc g_MainCommands[262];  // main
extern const KeyCommandDesc g_TimelineCommands[231];  // timeline
extern const KeyCommandDesc g_TrimmerCommands[112];  // trimmer
extern const KeyCommandDesc g_MixerCommands[14];  // mixer
extern const KeyCommandDesc g_EditDetailsCommands[9];  // edit details
extern const KeyCommandDesc g_TrackMotionCommands[18];  // track motion
extern const KeyCommandDesc g_ScriptEditorCommands[14];  // script editor

// Rows of a table before its end row.
int KeyCommandTable_Count(const KeyCommandDesc* table);
