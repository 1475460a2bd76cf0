// The Script Editor window in the frame: the tool window of View > Script
// Editor holds the script editor pane (scripting/editor/).
#pragma once

#include <windows.h>

struct CommandCall;

// Start-up step after the frame: the refresh receiver; an open Script
// Editor tool window gets its pane. The stop step takes all back.
HRESULT ScriptEditorPane_Start();
void ScriptEditorPane_Stop();
// Puts the editor into an open Script Editor tool window; true when it holds it.
bool ScriptEditorPane_Attach();
HRESULT ScriptEditorPane_Toggle(CommandCall* call);
// The run-script command: the script editor's script runs while the editor has the focus.
HRESULT ScriptEditorPane_RunScript(CommandCall* call);
