// The Plug-In Manager in the frame: the tool window of its View command
// holds the plug-in explorer over the whole plug-in tree; the frame's
// refresh attaches it, and closing the tool window closes the explorer
// (saving a changed tree).
#pragma once

#include <windows.h>

struct CommandCall;
struct IPlugInModalFrame;

// The plug-in chooser's modal frame: the floating tool windows are disabled
// while it runs (static; start-up installs it once).
IPlugInModalFrame* PlugInManagerPane_ModalFrame();

HRESULT PlugInManagerPane_Start();
void PlugInManagerPane_Stop();
// Puts the explorer into an open tool window of the kind; true when it holds it.
bool PlugInManagerPane_Attach();
HRESULT PlugInManagerPane_Toggle(CommandCall* call);
