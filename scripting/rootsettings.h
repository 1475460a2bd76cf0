// What the root object (Tavro) keeps for scripts between runs of the
// program: two stored folders, a stored path, a stored text and a stored
// option, in the program's settings store (metrics of their own).
#pragma once

#include <windows.h>

#include "scripting/objectbase.h"

struct QZMETRICKEY;

// The members' dispatch ids: after those of the folders.
constexpr DISPID kRootSettingsFirstId = kFirstMemberId + 3100;

// The stored folders a script names by index.
constexpr LONG kScriptStoredFolders = 2;
// What each keeps, without its terminator.
constexpr int kScriptStoredPathChars = 259;
constexpr int kScriptStoredTextChars = 1023;
// Where they are kept.
enum : int {
  kMetricScriptFolderFirst = 3950,  // and 3951
  kMetricScriptPath = 3952,
  kMetricScriptText = 3953,
  kMetricScriptOption = 3954,
};

// The store the settings are read from and written to; null (the default):
// the program's settings key.
void ScriptStoredSettings_UseKey(QZMETRICKEY* key);

const ScriptMember* ScriptRootSettings_Members(int* count);
bool ScriptRootSettings_Owns(DISPID id);
// E_UNEXPECTED without a settings store; E_INVALIDARG for a folder index
// other than 0 or 1; E_POINTER for a null text put.
HRESULT ScriptRootSettings_Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result);
