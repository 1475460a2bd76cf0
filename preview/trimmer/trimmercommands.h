// The trimmer's commands: one dispatcher for the context menu, the toolbar,
// the keys and the strip's host table, and the context menu itself with its
// stream and channel choices.
#pragma once

#include <windows.h>

#include "timeline/view/layout/trackviewtypes.h"

struct TrimmerPane;

const TrackViewHost* TrimmerCommands_HostTable();
// Runs a command; 0 when it was taken, else the id.
LRESULT Trimmer_OnCommand(TrimmerPane* pane, UINT id, UINT code, int hitRow);
// A key notification of the event area (the strip's key command or
// WM_KEYDOWN, translated through the key map's "Trimmer" context): 1 when the
// trimmer took it, 0 to leave it to the strip.
LRESULT TrimmerCommands_OnKey(TrimmerPane* pane, UINT code, WPARAM wparam, LPARAM lparam);
// Builds the context menu for a hit row (-2 none); the caller destroys it.
HMENU TrimmerCommands_BuildMenu(TrimmerPane* pane, int hitRow);
// Shows the context menu at a screen point and runs the chosen command.
void TrimmerCommands_ShowContextMenu(TrimmerPane* pane, POINT screen, int hitRow);

// What the trimmer asks of the program around it (the external editors);
// the shell installs it. Without it the editor commands do nothing.
struct ITrimmerShell {
  virtual BOOL OpenAudioEditor(const wchar_t* path, int64_t start, int64_t length, uint32_t channels) = 0;
  virtual BOOL OpenImageEditor(const wchar_t* path) = 0;

 protected:
  ~ITrimmerShell() = default;
};
void Trimmer_InstallShell(ITrimmerShell* shell);
ITrimmerShell* Trimmer_Shell();
