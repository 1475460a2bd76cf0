// What the root object (Tavro) offers of the program around a script: a
// message box over the main frame, the open, save and folder dialogs over it
// (the file type the user chose kept for the script),
// detail lines for the next error box, the program's version text, file path
// and language, and the free and total space of a disk.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include "scripting/objectbase.h"

// The members' dispatch ids: after the root's own and its view members.
constexpr DISPID kRootServicesFirstId = kFirstMemberId + 2000;

// What a root keeps of these members between calls: the file type (0-based)
// of the last file chosen in the open or save dialog.
struct ScriptRootServicesState {
  LONG filterIndex = 0;
};

// The members as the root lists them.
const ScriptMember* ScriptRootServices_Members(int* count);
// One call of a member of the table; DISP_E_MEMBERNOTFOUND for other ids.
HRESULT ScriptRootServices_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result,
                                ScriptRootServicesState* state);
