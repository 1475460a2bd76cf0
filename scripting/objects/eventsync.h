// The members of Tavro.Event for where an event sits against the events of
// the same media on other tracks: its inner offset (a place within the
// event kept across trims), the sync offset and partner event the project's
// sync pass finds, and bringing an out-of-sync event back in step by moving
// it or by shifting the media inside it, as the timeline's Synchronize
// commands do.
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

struct ScriptEventKey;

// Their ids follow those of the event's type settings.
constexpr DISPID kScriptEventSyncFirstId = kFirstMemberId + 200;

const ScriptMember* ScriptEventSync_Members(int* count);
bool ScriptEventSync_Owns(DISPID id);
// A read or change of the found event. `changed` is set when the project was
// changed and marked (the caller then reports the change).
HRESULT ScriptEventSync_Call(const ScriptEventKey& key, DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result,
                             bool* changed);
