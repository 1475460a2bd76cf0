// The project object's members for the timeline's track groups as a whole:
// how many there are, each group's header track by index, and grouping or
// ungrouping the selected tracks as the timeline's commands do.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

// Their ids follow those of the preview members.
constexpr DISPID kScriptProjectGroupsFirstId = kFirstMemberId + 200;

const ScriptMember* ScriptProjectGroups_Members(int* count);
bool ScriptProjectGroups_Owns(DISPID id);
// `changed` is set when the project was changed (the caller then reports it).
HRESULT ScriptProjectGroups_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed);
