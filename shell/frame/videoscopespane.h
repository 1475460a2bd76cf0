// The video scopes in the frame: the tool window of the View command's kind
// holds the scopes window; the frame's refresh attaches it and keeps its
// frame tap in step with the Video Preview window opening and closing.
#pragma once

#include <windows.h>

struct CommandCall;

HRESULT VideoScopesPane_Start();
void VideoScopesPane_Stop();
// Puts the scopes window into an open tool window of the kind; true when it holds it.
bool VideoScopesPane_Attach();
HRESULT VideoScopesPane_Toggle(CommandCall* call);
