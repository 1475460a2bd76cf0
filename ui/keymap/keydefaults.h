// The factory key bindings of the binding contexts, each table ended by key 0xFFFF.
#pragma once

#include "ui/keymap/keybinding.h"

extern const KeyBinding g_CommonDefaults[17];
extern const KeyBinding g_GlobalDefaults[77];
extern const KeyBinding g_TrackViewDefaults[158];
extern const KeyBinding g_TrackListDefaults[35];
extern const KeyBinding g_TrimmerDefaults[82];
extern const KeyBinding g_MixerDefaults[5];
extern const KeyBinding g_EditDetailsDefaults[2];
extern const KeyBinding g_TrackMotionDefaults[18];
extern const KeyBinding g_ScriptEditorDefaults[12];
