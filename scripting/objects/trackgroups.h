// The members of Tavro.Track for the timeline's track groups: a group is
// named by the id of its header track (the first of its run of tracks).
// Its members (the header first), its name, and muting or soloing every
// member at once.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

// Their ids follow those of the track's mix.
constexpr DISPID kScriptTrackGroupsFirstId = kFirstMemberId + 200;

const ScriptMember* ScriptTrackGroups_Members(int* count);
bool ScriptTrackGroups_Owns(DISPID id);
// A read or change of the group headed by the track of argument 0:
// E_INVALIDARG when that track heads no group. `changed` is set when the
// project was changed (the caller then reports the change).
HRESULT ScriptTrackGroups_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result, bool* changed);
