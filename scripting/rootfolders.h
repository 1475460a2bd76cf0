// What the root object (Tavro) offers of the folders the program uses: the
// current project's capture folder (kind 0) and render folder (kind 1), as
// the program resolves them and as they are kept, and setting one; the
// folder of undo and temporary files; the program's folder for a Windows
// special folder.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

// The members' dispatch ids: after those of the program's services.
constexpr DISPID kRootFoldersFirstId = kFirstMemberId + 3000;

// The kinds a script names.
constexpr LONG kScriptFolderCapture = 0, kScriptFolderRender = 1;

const ScriptMember* ScriptRootFolders_Members(int* count);
bool ScriptRootFolders_Owns(DISPID id);
// The project's folders: E_INVALIDARG for a kind other than 0 or 1, E_FAIL
// without a project.
HRESULT ScriptRootFolders_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result);
