#include "effectsui/chainwindow/fxviewtext.h"

#include "effectsui/chains/fxviewcontext.h"
#include "kernel/text/qzprintf.h"

namespace {
struct StepText {
  UINT id;
  const wchar_t* fallback;
};
// Indexed by FxStepKind.
constexpr StepText kSteps[] = {
    {18110, L"Add %s"},    {18111, L"Remove %s"}, {18112, L"Move %s"},
    {18113, L"Bypass %s"}, {18114, L"Enable %s"}, {18115, L"%s Change"},
    {17211, L"%s Preset"}, {16237, L"Apply FX Package %s"},
};
}  // namespace

std::wstring FxViewText_Step(FxStepKind kind, const wchar_t* plugInName) {
  const StepText& step = kSteps[kind];
  wchar_t out[260];
  QzCchPrintF(out, 260, 0, FxText(step.id, step.fallback), plugInName ? plugInName : L"");
  return out;
}
