#include "scripting/scriptprogram.h"

#include "kernel/base/qzservice.h"

namespace {

// No program around the objects: nothing saves and there is no frame.
struct QuietScriptProgram final : IScriptProgram {
  HRESULT SaveProject(const wchar_t*) override { return E_UNEXPECTED; }
  HRESULT SaveProjectAs(const wchar_t*) override { return E_UNEXPECTED; }
  HRESULT SaveProjectCopy(const wchar_t*) override { return E_UNEXPECTED; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void WaitForJobs() override {}
  void AfterRun() override {}
  HWND FrameWindow() override { return nullptr; }
  HRESULT Render(const wchar_t*, const QZTEMPLATE*, int64_t, int64_t, const ScriptRenderOptions&) override { return E_UNEXPECTED; }
  HRESULT NewProject(bool) override { return E_UNEXPECTED; }
  // No one to ask: the text stays.
  int AskSaveScript(const wchar_t*) override { return IDCANCEL; }
};

QzService<IScriptProgram, QuietScriptProgram> g_program;

}  // namespace

IScriptProgram* ScriptProgram_Install(IScriptProgram* program) { return g_program.Install(program); }
IScriptProgram& ScriptProgram() { return g_program.Get(); }
