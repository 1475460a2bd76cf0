#include "disc/discprogram.h"

#include "kernel/base/qzservice.h"

namespace {

// Without a program: nothing is added to a project, no window comes up.
struct QuietDiscProgram final : IDiscProgram {
  HRESULT AddMediaToProject(const wchar_t*) override { return E_NOTIMPL; }
  void ShowProjectMedia() override {}
  void BeginBusy() override {}
  void EndBusy() override {}
  void RenderStarted() override {}
  void RenderFinished(HRESULT) override {}
};

QzService<IDiscProgram, QuietDiscProgram> g_program;

}  // namespace

IDiscProgram* Disc_InstallProgram(IDiscProgram* program) { return g_program.Install(program); }
IDiscProgram& Disc_Program() { return g_program.Get(); }
