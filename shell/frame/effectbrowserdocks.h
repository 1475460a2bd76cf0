// The Transitions, Video FX and Media Generators windows in the frame: the
// tool window of each View command holds its effect browser pane; the
// frame's refresh attaches the panes and reloads their presets when presets
// were saved or deleted.
#pragma once

#include <windows.h>

struct CommandCall;

HRESULT EffectBrowserDocks_Start();
void EffectBrowserDocks_Stop();
// Puts a pane into each open tool window of the three kinds that holds none.
void EffectBrowserDocks_Attach();
HRESULT EffectBrowserDocks_Toggle(CommandCall* call);
