// The handlers the command table names, by menu group. Each takes the
// dispatch's call record (shell/commandtable.h).
#pragma once

#include "shell/commandtable.h"

// File (shell/filecommands.cpp).
HRESULT FileCommand_Cancel(CommandCall* call);
HRESULT FileCommand_New(CommandCall* call);
HRESULT FileCommand_Open(CommandCall* call);
HRESULT FileCommand_Close(CommandCall* call);
HRESULT FileCommand_NewQuick(CommandCall* call);
BOOL FileCommand_IsLegacyPathBehavior();  // File.New.Quick exists only with it
HRESULT FileCommand_Save(CommandCall* call);
HRESULT FileCommand_SaveAs(CommandCall* call);
HRESULT FileCommand_Exit(CommandCall* call);

// Edit (shell/editcommands.cpp).
HRESULT EditCommand_Undo(CommandCall* call);
HRESULT EditCommand_Clipboard(CommandCall* call);
BOOL EditCommand_HasFocusWindow();

// Preference switches and the grid (shell/preferencecommands.cpp).
HRESULT PreferenceCommand_Flip(CommandCall* call);
HRESULT PreferenceCommand_SetGrid(CommandCall* call);
HRESULT PreferenceCommand_BypassAudioFx(CommandCall* call);
HRESULT PreferenceCommand_Multicam(CommandCall* call);
HRESULT PreferenceCommand_DebugAllocFailures(CommandCall* call);

// Commands the main timeline carries out (shell/timelinecommands.cpp).
HRESULT TimelineCommand_Forward(CommandCall* call);
BOOL TimelineCommand_HasTimeline();

// The what's-this help mode (shell/contexthelp.cpp).
HRESULT HelpCommand_WhatsThis(CommandCall* call);
