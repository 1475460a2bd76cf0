// Texts of the plug-in chain window: undo step names, the window's own
// formats with the plug-in's name.
#pragma once

#include <windows.h>

#include <string>

enum FxStepKind {
  kFxStepAdd,
  kFxStepRemove,
  kFxStepMove,
  kFxStepBypass,
  kFxStepEnable,
  kFxStepChange,
  kFxStepPreset,
  kFxStepPackage,
};

// The undo step text of an edit of the named plug-in, such as "Remove Gain".
std::wstring FxViewText_Step(FxStepKind kind, const wchar_t* plugInName);
