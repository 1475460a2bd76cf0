#include "scripting/scriptoutput.h"

#include "kernel/base/qzservice.h"

namespace {

// No editor: nothing to print into.
struct QuietScriptOutput final : IScriptOutput {
  HRESULT Write(const wchar_t*) override { return S_FALSE; }
  HRESULT Clear() override { return S_FALSE; }
};

QzService<IScriptOutput, QuietScriptOutput> g_output;

}  // namespace

IScriptOutput* ScriptOutput_Install(IScriptOutput* output) { return g_output.Install(output); }
HRESULT ScriptOutput_Write(const wchar_t* text) { return g_output->Write(text); }
HRESULT ScriptOutput_Clear() { return g_output->Clear(); }
