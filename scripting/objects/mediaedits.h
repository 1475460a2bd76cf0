// The members of Tavro.Media that change the project's media list: remove
// the media no event uses, remove one media, make every take of one media
// play another, the media's tape name, two video media paired as the views
// of one stereoscopic 3-D sub-clip, the media's time code in (set, or given
// back from the file) and out, the offline media opened again, and the media's
// metadata items (texts under a GUID key).
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

// Their ids follow the media object's own.
constexpr DISPID kScriptMediaEditsFirstId = kFirstMemberId + 100;

const ScriptMember* ScriptMediaEdits_Members(int* count);
bool ScriptMediaEdits_Owns(DISPID id);
struct QZMEDIA;

// A text of the media (argument 1) stored through the setter inside the
// script's change path, recorded for undo; the caller reports the change.
HRESULT ScriptMedia_SetText(QZMEDIA* media, const ScriptArgs& args, HRESULT (QZMEDIA::*setter)(const wchar_t*));
// `changed` is set when the project was changed (the caller then reports it).
HRESULT ScriptMediaEdits_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed);
