// The trimmer in the frame: the tool window of kind 2 holds the trimmer
// pane, the View command opens and closes it, the frame's refresh reaches it
// and the external editors serve its editor commands.
#pragma once

#include <windows.h>

struct CommandCall;
class ITrackViewTrimmerOpener;
struct ITrimmerShell;

// Start-up step after the frame (refresh receiver, the pane's drop
// handler); a tool window of the kind restored with the layout gets its
// content. The stop step takes all back.
HRESULT TrimmerDock_Start();
void TrimmerDock_Stop();
// Puts the trimmer pane into an open tool window of the kind; true when it holds it.
bool TrimmerDock_Attach();
HRESULT TrimmerDock_Toggle(CommandCall* call);
// The timeline's open-in-trimmer commands: the Trimmer window opens when
// closed (static; start-up installs it). While the dock's step has not run it
// opens nothing (S_FALSE).
ITrackViewTrimmerOpener* TrimmerDock_TrimmerOpener();
// The trimmer's shell: the audio and image editors and the sorting of
// dropped files (static; start-up installs it once).
ITrimmerShell* TrimmerDock_Shell();
