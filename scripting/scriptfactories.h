// The service objects scripts make through the root and the project object
// (Tavro.Track, Tavro.Event, Tavro.Project.Markers(kind), ...), by member
// name. The objects folder lists its factories in one table that start-up
// installs (scripting/objects/objectfactories.h); without it those members
// answer E_NOTIMPL.
#pragma once

#include <windows.h>

#include <oaidl.h>

class ScriptRoot;
class ScriptArgs;

struct ScriptObjectFactory {
  const wchar_t* member;  // the member's name as scripts spell it
  // A new object (count 1) for the call's arguments, or the failure.
  HRESULT (*create)(ScriptRoot* root, const ScriptArgs& args, IDispatch** out);
};

// The table stays the caller's (a constant table); null takes it back.
void ScriptFactories_Install(const ScriptObjectFactory* table, int count);
// The object of the member into the result (VT_DISPATCH), or the factory's failure.
HRESULT ScriptFactories_Create(const wchar_t* member, ScriptRoot* root, const ScriptArgs& args, VARIANT* result);
