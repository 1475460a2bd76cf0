#include "model/services/toolwindows.h"

#include "kernel/base/qzservice.h"

namespace {
// What the model gets without an installed implementation: no main frame and
// no tool window, so nothing is closed or told.
struct QuietToolWindows final : IModelToolWindows {
  HWND GetMainFrame() override { return nullptr; }
  void CloseProjectToolWindows() override {}
  void NotifyEventChanged(QZEVENT*) override {}
};

QzService<IModelToolWindows, QuietToolWindows> g_toolWindows;
}  // namespace

void ModelServices_SetToolWindows(IModelToolWindows* service) { g_toolWindows.Install(service); }
IModelToolWindows* ModelServices_GetToolWindows() { return g_toolWindows.Installed(); }

HWND ToolWindows_GetMainFrame() { return g_toolWindows->GetMainFrame(); }

void ToolWindows_CloseProjectWindows() { g_toolWindows->CloseProjectToolWindows(); }

void ToolWindows_NotifyEventChanged(QZEVENT* event) { g_toolWindows->NotifyEventChanged(event); }
