#include "effectsui/chainwindow/fxviewtext.h"

#include "kernel/text/qzprintf.h"

namespace {
// Indexed by FxStepKind. These names are the window's own: the string ids
// near them in the program's table name other things (the surround
// keyframe rows, event pitch and reverse steps), so they are not looked up.
constexpr const wchar_t* kSteps[] = {
    L"Add %s",    L"Remove %s", L"Move %s",   L"Bypass %s",
    L"Enable %s", L"%s Change", L"%s Preset", L"Apply FX Package %s",
};
constexpr int kStepTextChars = 260;
}  // namespace

std::wstring FxViewText_Step(FxStepKind kind, const wchar_t* plugInName) {
  wchar_t out[kStepTextChars];
  QzCchPrintF(out, kStepTextChars, 0, kSteps[kind], plugInName ? plugInName : L"");
  return out;
}
