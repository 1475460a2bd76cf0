// What the root object (Tavro) asks of the main frame for scripts: a window
// layout file applied to it (`LoadWindowLayout(path)`), a help topic shown
// (`ShowHelp(topic)`) and the plug-in lists built again from the installed
// plug-ins (`RebuildPlugInLists()`), all through the program around the
// scripts.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

// The members' dispatch ids: after those of the stored settings.
constexpr DISPID kRootFrameFirstId = kFirstMemberId + 3200;

const ScriptMember* ScriptRootFrame_Members(int* count);
bool ScriptRootFrame_Owns(DISPID id);
// LoadWindowLayout: E_INVALIDARG for an empty path, else the load's result;
// ShowHelp: S_OK when the topic was shown, S_FALSE when it was not;
// RebuildPlugInLists: the program's answer (E_NOTIMPL without a program).
HRESULT ScriptRootFrame_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result);
