// The script editor: a pane in its tool window with a toolbar (Open, Save,
// Save As, New Script with the template drop-down of its languages, Run,
// Compile, Swap Buffer (a second code buffer shown in place of the first)
// and Options (the stored options of every editor:
// editor/scripteditoroptions.h)), the file name and caret position, the
// script's argument line, the code pane (searched by the keys of its key
// list: editor/scriptsearch.h), the output pane scripts print into (the
// root's WriteOutput and ClearOutput) below a bar the user drags (its height
// kept for the run: editor/outputsplitter.h) and a status line that shows a
// failed run's line and the engine's text. One editor at a time.
#pragma once

#include <windows.h>

class IScriptOutput;

// Control ids of the pane's children.
enum : int {
  IDC_SCRIPT_TOOLBAR = 1001,
  IDC_SCRIPT_CODE = 1002,
  IDC_SCRIPT_HIDDEN_CODE = 1003,  // the second buffer's pane, hidden until swapped in
  IDC_SCRIPT_OUTPUT = 1004,
  IDC_SCRIPT_ARGUMENTS = 1005,
  IDC_SCRIPT_ARGUMENTS_LABEL = 1006,
  IDC_SCRIPT_FILE_NAME = 1007,
  IDC_SCRIPT_CARET = 1008,
  IDC_SCRIPT_STATUS = 1014,
  IDC_SCRIPT_OPTIONS = 1019,  // the toolbar's Options button (its other buttons have their commands' ids)
};

// The pane's window class.
inline constexpr wchar_t kScriptEditorClass[] = L"Tavro.ScriptEditor";

// Makes the pane in `parent` below `top` (the parent's header); null when it
// cannot be made or an editor exists already.
HWND ScriptEditor_Create(HWND parent, int top);
HWND ScriptEditor_Window();
// Fills the parent's client area below `top`.
void ScriptEditor_Fit(int top);

// Before the editor closes: unsaved text is saved (Yes), given up (No) or
// kept with the editor open (Cancel, or a save that did not happen); the
// hidden buffer's unsaved text is asked about after it is swapped in. True
// to go on closing; true without an editor.
bool ScriptEditor_PromptSaveChanges();
// A script file dropped on the editor: after the question about unsaved
// text, the file becomes the buffer (its text, path, encoding and language).
// S_FALSE when the user kept the buffer; a failure shows the error box.
HRESULT ScriptEditor_LoadFile(const wchar_t* path);

// A command of the editor's key list or the frame's (run, compile, new,
// open, save, the clipboard and undo of the focused pane, select all, the
// searches, the buffer swap) done in the editor: false when it is not one
// of them or no editor is open.
bool ScriptEditor_RunCommand(UINT command);
// The frame's Edit > Undo and Select All while the user types in the
// editor's code pane or argument line (and no script runs): the pane's own
// undo, the whole code pane selected. False: the command is the project's.
bool ScriptEditor_TakesFrameCommand(UINT command);
// The frame's Transport > Play and run-script commands while the editor has
// the focus: the editor's script runs in place of playback. False (the
// command is the frame's) while a run goes on or the commands its script
// posted are still to come, so that a Play the script asked for plays.
bool ScriptEditor_TakesRunCommand(UINT command);
// Whether the command would be the editor's now (for the Edit menu's state),
// and whether the pane the user types in has typing to undo.
bool ScriptEditor_TypingHasFrameCommand(UINT command);
bool ScriptEditor_TypingCanUndo();

// Appends a line to the output pane. Leading "#" puts the time and a space
// before the text, "~" continues the last line, "!", "@", "^" and "`" are
// skipped. S_FALSE without an editor.
HRESULT ScriptEditor_WriteOutput(const wchar_t* text);
// Where scripts print (scripting/scriptoutput.h), installed once at start-up:
// the open editor's output pane (S_FALSE while none is open).
IScriptOutput* ScriptEditor_Output();
HRESULT ScriptEditor_ClearOutput();

// The Run and Compile buttons: the buffer's file when it has one and is
// saved (a run of unsaved text saves it first with the option to), else
// the code pane's text; a failure shows the error box and the
// status line names the line and the engine's text.
HRESULT ScriptEditor_Run(bool compileOnly);
