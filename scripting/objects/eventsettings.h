// The members of Tavro.Event for an event's type settings: an audio event's
// phase, channel mapping and normalize state; a video event's undersample
// rate, aspect, flicker reduction and resampling; the curves of either's
// fades.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

struct ScriptEventKey;

// Their ids follow the event object's own.
constexpr DISPID kScriptEventSettingsFirstId = kFirstMemberId + 100;

const ScriptMember* ScriptEventSettings_Members(int* count);
bool ScriptEventSettings_Owns(DISPID id);
// A read or change of the found event. `changed` is set when the event was
// changed and marked (the caller then reports the change).
HRESULT ScriptEventSettings_Call(const ScriptEventKey& key, DISPID id, WORD flags, const ScriptArgs& args,
                                 VARIANT* result, bool* changed);
