#include "model/services/toolwindows.h"

#include <atomic>

namespace {
std::atomic<IModelToolWindows*> g_toolWindows{nullptr};
}  // namespace

void ModelServices_SetToolWindows(IModelToolWindows* service) { g_toolWindows.store(service); }
IModelToolWindows* ModelServices_GetToolWindows() { return g_toolWindows.load(); }

HWND ToolWindows_GetMainFrame() {
  IModelToolWindows* windows = g_toolWindows.load();
  return windows ? windows->GetMainFrame() : nullptr;
}

void ToolWindows_CloseProjectWindows() {
  if (IModelToolWindows* windows = g_toolWindows.load()) windows->CloseProjectToolWindows();
}

void ToolWindows_NotifyEventChanged(QZEVENT* event) {
  if (IModelToolWindows* windows = g_toolWindows.load()) windows->NotifyEventChanged(event);
}
